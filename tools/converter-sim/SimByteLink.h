// A byte link over a file descriptor: the program's end of a ConverterSim connection
// (Qt-free).
//
// SendBuffer writes all bytes or raises plat::Exception (class "ESimLink") when the link
// is closed or broken. ReceiveBuffer is the buffered receive of TReceiveBuffer over
// ReceiveData(); ReceiveOnce is one ReceiveData() past that buffer. Time-outs are program
// time (plat::Clock), and Close() from another thread wakes a waiting receive at once:
// the waits are those of bt::FdStream.
//
// Threads: one receiver at a time and any number of senders; Close() from any thread.
// The fd is not closed unless ownsFd; Close() shuts the connection down instead, so the
// descriptor number is never reused under a waiting receiver.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "link/ByteLink.h"
#include "link/FdStream.h"
#include "link/ReceiveBuffer.h"

namespace sim {

class SimByteLink : public TByteLink {
public:
    explicit SimByteLink(int fd, bool ownsFd = false);
    ~SimByteLink() override = default;
    SimByteLink(const SimByteLink&) = delete;
    SimByteLink& operator=(const SimByteLink&) = delete;

    void SendBuffer(const uint8_t* data, int32_t count) override;
    int32_t ReceiveBuffer(uint8_t* buffer, int32_t count, int32_t timeoutMs) override;
    int32_t ReceiveOnce(uint8_t* buffer, int32_t count, int32_t timeoutMs) override;

    // One socket receive: the bytes there are as soon as there are any, waiting up to
    // timeoutMs of program time; empty when none came. Raises when the link is closed
    // or broken (also when the peer closed its end).
    std::vector<uint8_t> ReceiveData(int32_t timeoutMs);

    void Close();
    bool Closed() const { return stream_.Closed(); }
    int Fd() const { return fd_; }
    // Bytes in the receive buffer not yet consumed.
    int64_t Pending() const;

private:
    int fd_;
    // Works on a duplicate unless ownsFd, so the stream may close what it holds while
    // the caller's descriptor stays open.
    bt::FdStream stream_;
    mutable std::mutex receiveLock_;
    TReceiveBuffer buffer_;
};

}  // namespace sim
