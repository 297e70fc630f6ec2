// ConverterSim: the live stream, its frames and the frame faults.
#include <algorithm>

#include "tools/converter-sim/ConverterSimImpl.h"

namespace sim {

namespace {
// Bytes the line may hold before a due frame waits: a frame or two on a rate-limited
// line; more when only the socket limits the stream.
constexpr size_t kPacedBacklog = 2 * proto::kFrameSize;
constexpr size_t kFreeBacklog = 4096;
}  // namespace

void ConverterSim::Impl::StartStream(double now) {
    streaming = true;
    stopping = false;
    streamFrames = 0;
    nextFrameMs = now;
}

void ConverterSim::Impl::RequestStop(double now) {
    // A stop during the tail changes nothing: the frame in progress went out already.
    if (!streaming || neverStops || stopping) return;
    // The frame in progress still goes out, and the stream runs on for the tail.
    EmitFrame(now);
    stopping = true;
    stopAtMs = now + stopTailMs;
}

void ConverterSim::Impl::FinishStop() {
    if (neverStops) return;
    streaming = false;
    stopping = false;
}

bool ConverterSim::Impl::Unpaced() const {
    // Frames go out as fast as the socket takes them; without a peer (or when silent)
    // the stream keeps the default pace so that it does not spin.
    return streaming && framePeriodMs <= 0 && simFd >= 0 && !silent;
}

void ConverterSim::Impl::GenerateFrames(double now) {
    if (!streaming) return;
    if (stopping && now >= stopAtMs) {
        FinishStop();
        return;
    }
    if (Unpaced()) {
        for (int guard = 0; guard < 1000 && streaming && out.Size() < kFreeBacklog; ++guard)
            EmitFrame(now);
        return;
    }
    double period = framePeriodMs > 0 ? framePeriodMs : 10.0;
    size_t backlog = bytesPerMs > 0 ? kPacedBacklog : kFreeBacklog;
    for (int guard = 0; guard < 1000 && streaming && now >= nextFrameMs; ++guard) {
        if (out.Size() > backlog) break;
        EmitFrame(now);
        nextFrameMs += period;
    }
    // A converter that could not send for a while does not catch up in a burst.
    if (nextFrameMs < now - 2 * period) nextFrameMs = now;
}

FrameData ConverterSim::Impl::ModelFrame() {
    EngineSample s = engine.Step();
    lastTps = s.tps;
    int output = std::clamp(working[static_cast<size_t>(s.maf)] + correction, 0, 255);
    uint8_t o2 = engine.O2(output, s.maf);
    int iatCell = s.iat >> 2;
    // The first six cells of the IAT curve are the switch cells: no correction there.
    int iatCorr = iatCell >= 6 ? static_cast<int8_t>(working[264 + static_cast<size_t>(iatCell)]) : 0;
    int ectCorr = static_cast<int8_t>(working[328 + static_cast<size_t>(s.ect >> 2)]);
    uint8_t sel = selector;
    selector = static_cast<uint8_t>((selector + 1) & 3);
    uint8_t slow = 0;
    switch (sel) {
    // The IAT curve goes by the code's upper six bits; the two lowest carry the switches.
    case proto::kIat:
        slow = static_cast<uint8_t>((s.iat & ~3) | EngineModel::SwitchBits(s.tps, working));
        break;
    case proto::kEct: slow = static_cast<uint8_t>(s.ect); break;
    case proto::kIatCorrection: slow = static_cast<uint8_t>(iatCorr); break;
    default: slow = static_cast<uint8_t>(ectCorr); break;
    }
    return FrameData{static_cast<uint8_t>(output), sel, 0, static_cast<uint8_t>(s.maf),
                     static_cast<uint8_t>(s.tps), static_cast<uint8_t>(s.rpm >> 8),
                     static_cast<uint8_t>(s.rpm & 0xFF), o2, slow};
}

void ConverterSim::Impl::EmitFrame(double now) {
    uint64_t index = streamFrames;
    FrameData d = frameSource ? frameSource(index) : ModelFrame();
    uint8_t frame[proto::kFrameSize];
    std::copy(d.begin(), d.end(), frame);
    frame[proto::kCrc] = proto::LogFrameCrc(frame, proto::kFrameSize - 1);
    for (const auto& [first, count] : corruptRanges)
        if (index >= first && index - first < count) frame[proto::kCrc] ^= 0xFF;
    size_t size = proto::kFrameSize;
    for (const auto& [f, byteIndex] : droppedBytes) {
        if (f != index || size < proto::kFrameSize) continue;
        std::copy(frame + byteIndex + 1, frame + proto::kFrameSize, frame + byteIndex);
        size = proto::kFrameSize - 1;
    }
    Emit(frame, size, now);
    ++streamFrames;
    ++framesSent;
    if (dropAfterFrames >= 0 && simFd >= 0 &&
        streamFrames >= static_cast<uint64_t>(dropAfterFrames)) {
        dropAtByte = static_cast<int64_t>(connPushed);
        dropAfterFrames = -1;
    }
}

}  // namespace sim
