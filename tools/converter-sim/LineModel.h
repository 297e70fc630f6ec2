// One direction of the simulated serial line (Qt-free, not thread-safe).
//
// Bytes enter the line at a program time and come out after the latency at the byte
// rate, in the order they entered. A byte rate of 0 means no limit. Like a Bluetooth
// serial module, the line hands each write on in packets: a packet of up to packetBytes
// comes out whole once its last byte is due, so a short write arrives in one piece.
// Times are program milliseconds (plat::Clock), as doubles for sub-millisecond rates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

namespace sim {

class LineModel {
public:
    static constexpr double kNever = std::numeric_limits<double>::infinity();

    void Configure(double latencyMs, double bytesPerMs, size_t packetBytes = 1);

    // Bytes written into the line at nowMs.
    void Push(const uint8_t* data, size_t count, double nowMs);

    // Appends to `out` at most `max` of the bytes that have come out by nowMs, without
    // removing them; Drop() removes them once they have been used.
    size_t CopyDue(double nowMs, std::vector<uint8_t>& out, size_t max) const;
    void Drop(size_t count);

    // When the next byte comes out (kNever for an empty line).
    double NextDueMs() const;
    size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    void Clear();

private:
    struct Chunk {
        std::vector<uint8_t> bytes;
        size_t pos = 0;      // bytes already taken
        double startMs = 0;  // byte i comes out at startMs + (i + 1) / rate
    };
    size_t DueIn(const Chunk& c, double nowMs) const;

    double latencyMs_ = 0;
    double bytesPerMs_ = 0;
    size_t packetBytes_ = 1;
    double lineFreeMs_ = -kNever;
    std::deque<Chunk> chunks_;
    size_t size_ = 0;
};

}  // namespace sim
