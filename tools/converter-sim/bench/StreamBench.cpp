// Streams N frames from the simulator through SimByteLink as fast as both sides go and
// prints frames per second and bytes per second (also the share of frames whose CRC
// matched, which must be all of them).
//
// usage: sim_stream_bench [frames]   (default 200000)
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "link/Protocol.h"
#include "tools/converter-sim/ConverterSim.h"
#include "tools/converter-sim/SimByteLink.h"

int main(int argc, char** argv) {
    long frames = argc > 1 ? std::atol(argv[1]) : 200000;
    if (frames <= 0) return 2;

    sim::ConverterSim converter;
    converter.SetFrameRate(0);
    converter.SetLinkTiming(0, 0);
    converter.Start();
    sim::SimByteLink link(converter.ProgramFd());

    link.SendCommand(proto::kStopStream);
    uint8_t frame[proto::kFrameSize];
    long good = 0;
    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < frames; ++i) {
        if (link.ReceiveBuffer(frame, proto::kFrameSize, 1000) != proto::kFrameSize) {
            std::fprintf(stderr, "stream stalled after %ld frames\n", i);
            return 1;
        }
        if (proto::FrameCrcOk(frame)) ++good;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    link.SendCommand(proto::kStop);
    converter.Stop();

    std::printf("frames: %ld in %.3f s\n", frames, seconds);
    std::printf("frames/s: %.0f\n", frames / seconds);
    std::printf("bytes/s: %.0f\n", frames * proto::kFrameSize / seconds);
    std::printf("good CRC: %ld of %ld\n", good, frames);
    return good == frames ? 0 : 1;
}
