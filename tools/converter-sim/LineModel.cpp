/*
 * Holds written bytes back until a line with latency, a limited rate and packets would have
 * delivered them. Push() fixes each chunk's start time, CopyDue() shows what is due without
 * removing it, and Drop() removes what the caller really used. Calls to CopyDue() without a Drop()
 * therefore return the same bytes again.
 */
#include "tools/converter-sim/LineModel.h"

#include <algorithm>
#include <cmath>

namespace sim {

void LineModel::Configure(double latencyMs, double bytesPerMs, size_t packetBytes) {
    latencyMs_ = std::max(0.0, latencyMs);
    bytesPerMs_ = std::max(0.0, bytesPerMs);
    packetBytes_ = std::max<size_t>(1, packetBytes);
}

void LineModel::Push(const uint8_t* data, size_t count, double nowMs) {
    if (count == 0) return;
    Chunk c;
    c.bytes.assign(data, data + count);
    // A chunk waits for the latency or for the previous chunk to end, whichever is later.
    c.startMs = std::max(nowMs + latencyMs_, lineFreeMs_);
    lineFreeMs_ = bytesPerMs_ > 0 ? c.startMs + static_cast<double>(count) / bytesPerMs_
                                  : c.startMs;
    size_ += count;
    chunks_.push_back(std::move(c));
}

size_t LineModel::DueIn(const Chunk& c, double nowMs) const {
    size_t total = c.bytes.size();
    if (bytesPerMs_ <= 0) return nowMs >= c.startMs ? total - c.pos : 0;
    // The small addition keeps rounding from holding back a byte that is due exactly now.
    double out = std::floor((nowMs - c.startMs) * bytesPerMs_ + 1e-9);
    if (out <= static_cast<double>(c.pos)) return 0;
    size_t n = out >= static_cast<double>(total) ? total : static_cast<size_t>(out);
    // With 64-byte packets, 70 elapsed bytes of a 100-byte chunk release 64; the other 36 come at
    // 100.
    if (n < total) n -= n % packetBytes_;  // only whole packets, except the write's last
    return n > c.pos ? n - c.pos : 0;
}

size_t LineModel::CopyDue(double nowMs, std::vector<uint8_t>& out, size_t max) const {
    size_t copied = 0;
    for (const Chunk& c : chunks_) {
        if (copied >= max) break;
        size_t n = std::min(DueIn(c, nowMs), max - copied);
        out.insert(out.end(), c.bytes.begin() + static_cast<std::ptrdiff_t>(c.pos),
                   c.bytes.begin() + static_cast<std::ptrdiff_t>(c.pos + n));
        copied += n;
        // A later chunk never comes out before the rest of this one.
        if (c.pos + n < c.bytes.size()) break;
    }
    return copied;
}

void LineModel::Drop(size_t count) {
    while (count > 0 && !chunks_.empty()) {
        Chunk& c = chunks_.front();
        size_t n = std::min(count, c.bytes.size() - c.pos);
        c.pos += n;
        count -= n;
        size_ -= n;
        if (c.pos == c.bytes.size()) chunks_.pop_front();
    }
}

double LineModel::NextDueMs() const {
    if (chunks_.empty()) return kNever;
    const Chunk& c = chunks_.front();
    if (bytesPerMs_ <= 0) return c.startMs;
    // The next packet boundary after pos, or the chunk's end if that comes first.
    size_t next = std::min(c.bytes.size(), (c.pos / packetBytes_ + 1) * packetBytes_);
    return c.startMs + static_cast<double>(next) / bytesPerMs_;
}

void LineModel::Clear() {
    chunks_.clear();
    size_ = 0;
    // Puts the line's busy time in the past, so the next Push() waits for the latency alone.
    lineFreeMs_ = -kNever;
}

}  // namespace sim
