// Arbitrary bytes through the decoders that read outside input: the .log codec, the frame
// reader and the grid's block. They must never crash or read out of bounds (ASan checks the
// latter in CI), and what they return must be consistent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "livedata/core/FrameReader.h"
#include "livedata/core/LogCodec.h"

namespace {

std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t n) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

TEST(CodecRobustness, ArbitraryLogFilesDecodeConsistently) {
    std::mt19937 rng(12345);
    for (int k = 0; k < 3000; ++k) {
        const size_t n = rng() % 700;
        std::vector<uint8_t> bytes = RandomBytes(rng, n);
        // Every third file carries the marker, so the marked forms are reached too.
        if (n >= 15 && k % 3 == 0) {
            std::memcpy(bytes.data() + 2, "ZeLvO", 5);
            bytes[7] = 0;
            bytes[10] = static_cast<uint8_t>(k % 6 == 0 ? live::kLogVersion : rng());
        }
        const live::LogDecodeResult r = live::DecodeLog(bytes.data(), bytes.size(), 1000);
        if (n < live::kLogHeaderSize) {
            EXPECT_EQ(r.status, live::LogDecodeResult::Status::TooShort) << n;
            continue;
        }
        if (r.status == live::LogDecodeResult::Status::TooShort) {
            // Refused only when no whole record of its form follows the header.
            const size_t header = live::kLogHeaderSize +
                                  (r.form == live::LogForm::OldMarked ? live::kLogOldExtraHeader : 0);
            const size_t record = r.form == live::LogForm::Current ? live::kLogRecordSize
                                                                   : live::kLogOldRecordSize;
            EXPECT_LT(n, header + record) << n;
            continue;
        }
        ASSERT_EQ(r.status, live::LogDecodeResult::Status::Ok) << n;
        const size_t samples = r.channels.Size();
        const size_t record = r.form == live::LogForm::Current ? live::kLogRecordSize
                                                               : live::kLogOldRecordSize;
        const size_t header = live::kLogHeaderSize +
                              (r.form == live::LogForm::OldMarked ? live::kLogOldExtraHeader : 0);
        EXPECT_LE(samples * record, n > header ? n - header : 0) << n;
        for (size_t c = 0; c < live::kChannelCount; ++c) {
            const size_t len = r.channels[c].size();
            EXPECT_TRUE(len == samples || len == 0) << "channel " << c << " of a " << n << "-byte file";
        }
    }
}

TEST(CodecRobustness, LogLargerThanTheLimitIsRefusedWhole) {
    std::vector<uint8_t> bytes(live::kLogHeaderSize + 11 * live::kLogOldRecordSize, 0x41);
    const live::LogDecodeResult r = live::DecodeLog(bytes.data(), bytes.size(), 10);
    EXPECT_EQ(r.status, live::LogDecodeResult::Status::TooLarge);
    EXPECT_EQ(r.channels.Size(), 0u);
}

// Random bytes, then one good frame: the reader never reads more than it asks for, and it
// either finds the good frame (realigning byte by byte) or declares the stream lost.
TEST(CodecRobustness, FrameReaderOverArbitraryStreams) {
    std::mt19937 rng(777);
    for (int k = 0; k < 500; ++k) {
        std::vector<uint8_t> stream = RandomBytes(rng, rng() % 300);
        live::Frame good{};
        for (int i = 0; i < 9; ++i) good[static_cast<size_t>(i)] = static_cast<uint8_t>(rng());
        good[9] = proto::LogFrameCrc(good.data(), 9);
        stream.insert(stream.end(), good.begin(), good.end());
        size_t pos = 0;
        live::ReadFn read = [&](uint8_t* buf, int count) {
            const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(count), stream.size() - pos));
            std::memcpy(buf, stream.data() + pos, static_cast<size_t>(n));
            pos += static_cast<size_t>(n);
            return n;
        };
        live::ReaderState state;
        live::Frame frame{};
        live::FrameResult result = live::FrameResult::Bad;
        for (int step = 0; step < 400 && result == live::FrameResult::Bad; ++step)
            result = live::NextFrame(state, read, frame);
        ASSERT_NE(result, live::FrameResult::Bad);
        EXPECT_LE(pos, stream.size());
        if (result == live::FrameResult::Good) {
            EXPECT_TRUE(proto::FrameCrcOk(frame.data()));
            const live::Sample s = live::DecodeFrame(frame, state, false, 0, k % 4);
            (void)s;
        }
    }
}

}  // namespace
