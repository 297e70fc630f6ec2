// The program's end of a simulated connection that a reconnection replaces, as the link
// object swaps its socket: forwards to the current SimByteLink.
#pragma once

#include <atomic>
#include <memory>

#include "tools/converter-sim/ConverterSim.h"
#include "tools/converter-sim/SimByteLink.h"

namespace testlive {

class SwitchLink : public TByteLink {
public:
    explicit SwitchLink(sim::ConverterSim& sim) : sim_(sim) { Use(sim.ProgramFd()); }

    // A new connection to the same converter; the old one is closed.
    void Reconnect() {
        auto old = current_;
        Use(sim_.Reconnect());
        retired_.push_back(old);
    }
    sim::SimByteLink& Current() { return *current_; }

    void SendBuffer(const uint8_t* d, int32_t n) override { Link()->SendBuffer(d, n); }
    int32_t ReceiveBuffer(uint8_t* b, int32_t n, int32_t t) override { return Link()->ReceiveBuffer(b, n, t); }
    int32_t ReceiveOnce(uint8_t* b, int32_t n, int32_t t) override { return Link()->ReceiveOnce(b, n, t); }

private:
    void Use(int fd) {
        current_ = std::make_shared<sim::SimByteLink>(fd);
        std::atomic_store(&shared_, current_);
    }
    std::shared_ptr<sim::SimByteLink> Link() { return std::atomic_load(&shared_); }

    sim::ConverterSim& sim_;
    std::shared_ptr<sim::SimByteLink> current_, shared_;
    std::vector<std::shared_ptr<sim::SimByteLink>> retired_;
};

}  // namespace testlive
