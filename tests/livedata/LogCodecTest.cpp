/*
 * Checks the log codec from both sides: synthetic channels are encoded and decoded again, and
 * hand-built byte arrays stand for the older forms that are only decoded here. The layout is
 * pinned by plain numbers, a 15-byte header followed by 15-byte records, or 8-byte records in the
 * older forms, so a change of format shows up as a failure. The remaining tests cut, overfill or
 * patch such files and check the status and the channel lengths. No state passes between tests.
 */
#include <gtest/gtest.h>

#include "livedata/core/LogCodec.h"

using namespace live;

namespace {

// Values differ between channels and mostly grow with i, so a swapped channel or record is
// noticed. The two corrections run in opposite directions, i - 2 and 2 - i, which puts both signs
// and zero into any set of four or more samples.
Sample MakeSample(int i) {
    Sample s{};
    s[kConverter] = 100 + i;
    s[kMarker] = i % 2 ? 128 : 0;
    s[kEnrichment] = 128 - i;
    s[kMaf] = 80 + i;
    s[kTps] = 20 + i;
    s[kRpm] = 800 + 100 * i;
    s[kO2] = 60 + i;
    s[kCorr] = i - 2;
    s[kIat] = 70;
    s[kEct] = 90;
    s[kIatCorr] = -3;
    s[kEctCorr] = 4;
    s[kO2Sm] = 55;
    s[kLogCorr] = 2 - i;
    return s;
}

Channels MakeChannels(int n) {
    Channels c;
    for (int i = 0; i < n; ++i) c.Append(MakeSample(i));
    return c;
}

// The RPM bytes 0x12 0x34 are high byte first and read as 4660. Only the first byte varies, which
// lets a test tell the records apart.
std::vector<uint8_t> OldRecord(uint8_t base) {
    return {base, 0, 128, 90, 20, 0x12, 0x34, 60};
}

}  // namespace

TEST(LogCodec, HeaderOfTheCurrentForm) {
    auto bytes = EncodeLog(Channels{}, 0, 0);
    const std::vector<uint8_t> header = {0, 0, 'Z', 'e', 'L', 'v', 'O', 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(bytes, header);  // a recording before any load: range 0 and 0
    // The range takes one byte per limit, so 300 is stored as 44.
    EXPECT_EQ(EncodeLog(Channels{}, 300, 201)[0], 300 & 0xFF);
}

TEST(LogCodec, RoundTripOfTheCurrentForm) {
    Channels c = MakeChannels(5);
    c[kEnrichment][0] = -30;
    c[kRpm][1] = 4660;
    c[kCorr][2] = -5;
    auto bytes = EncodeLog(c, 12, 240);
    ASSERT_EQ(bytes.size(), 15u + 5 * 15);
    const uint8_t* r0 = &bytes[15];
    EXPECT_EQ(r0[2], 226);  // -30 as a byte
    // Record 1 starts at byte 30, and its RPM 4660 takes offsets 5 and 6, high byte first.
    EXPECT_EQ(bytes[15 + 15 + 5], 0x12);
    EXPECT_EQ(bytes[15 + 15 + 6], 0x34);
    // A correction is stored as magnitude, then sign byte: -5 in record 2 becomes 5 and 0x80.
    EXPECT_EQ(bytes[15 + 30 + 8], 5);
    EXPECT_EQ(bytes[15 + 30 + 9], 0x80);

    LogDecodeResult d = DecodeLog(bytes.data(), bytes.size());
    ASSERT_EQ(d.status, LogDecodeResult::Status::Ok);
    EXPECT_EQ(d.form, LogForm::Current);
    EXPECT_EQ(d.tpsMin, 12);
    EXPECT_EQ(d.tpsMax, 240);
    ASSERT_EQ(d.channels.Size(), 5u);
    // The record has no room for these two, so they come back empty although the source had five
    // values in each.
    EXPECT_TRUE(d.channels[kIatCorr].empty());
    EXPECT_TRUE(d.channels[kEctCorr].empty());
    // Enrichment is left out because its -30 does not survive the trip.
    for (int ch : {kConverter, kMarker, kMaf, kTps, kRpm, kO2, kCorr, kIat, kEct, kO2Sm, kLogCorr})
        EXPECT_EQ(d.channels[ch], c[ch]) << ch;
    EXPECT_EQ(d.channels[kEnrichment][0], 226);  // loads back as the byte
    EXPECT_EQ(d.channels[kCorr][2], -5);
}

TEST(LogCodec, AnyNonZeroSignByteIsNegative) {
    auto bytes = EncodeLog(MakeChannels(1), 0, 255);
    bytes[15 + 8] = 7;
    bytes[15 + 9] = 0x01;
    bytes[15 + 13] = 9;
    bytes[15 + 14] = 0xFF;
    auto d = DecodeLog(bytes.data(), bytes.size());
    EXPECT_EQ(d.channels[kCorr][0], -7);
    EXPECT_EQ(d.channels[kLogCorr][0], -9);
}

TEST(LogCodec, OlderForms) {
    struct Case { const char* name; std::vector<uint8_t> header; LogForm form; };
    std::vector<uint8_t> marked2 = {3, 250, 'Z', 'e', 'L', 'v', 'O', 0, 0, 0, 2, 0, 0, 0, 0};
    // If these were read as records, the first converter value would be 238 instead of 0.
    marked2.insert(marked2.end(), 9, 0xEE);  // the further header bytes, skipped
    const Case cases[] = {
        {"marked, version 2", marked2, LogForm::OldMarked},
        {"no marker", {3, 250, 'z', 'e', 'L', 'v', 'O', 0, 0, 0, 1, 0, 0, 0, 0}, LogForm::OldPlain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = c.header;
        for (uint8_t i = 0; i < 3; ++i) {
            auto r = OldRecord(i);
            bytes.insert(bytes.end(), r.begin(), r.end());
        }
        // Must be dropped: the size stays at 3.
        bytes.push_back(9);  // a partial record
        auto d = DecodeLog(bytes.data(), bytes.size());
        ASSERT_EQ(d.status, LogDecodeResult::Status::Ok);
        EXPECT_EQ(d.form, c.form);
        EXPECT_EQ(d.tpsMin, 3);
        EXPECT_EQ(d.tpsMax, 250);
        ASSERT_EQ(d.channels.Size(), 3u);
        EXPECT_EQ(d.channels[kConverter], (std::vector<int32_t>{0, 1, 2}));
        EXPECT_EQ(d.channels[kRpm][2], 4660);
        EXPECT_EQ(d.channels[kO2][1], 60);
        // Channels the 8-byte record lacks are filled with zeros to the common length.
        for (int ch : {kCorr, kIat, kEct, kO2Sm, kLogCorr})
            EXPECT_EQ(d.channels[ch], (std::vector<int32_t>{0, 0, 0})) << ch;
        EXPECT_TRUE(d.channels[kIatCorr].empty());
    }
}

TEST(LogCodec, TruncatedAndShortFiles) {
    auto bytes = EncodeLog(MakeChannels(4), 0, 255);
    struct Case { size_t size; LogDecodeResult::Status status; size_t samples; };
    const Case cases[] = {
        {0, LogDecodeResult::Status::TooShort, 0},
        {14, LogDecodeResult::Status::TooShort, 0},
        {15, LogDecodeResult::Status::TooShort, 0},  // a header and no record
        {15 + 14, LogDecodeResult::Status::TooShort, 0},
        {15 + 15 * 3 + 7, LogDecodeResult::Status::Ok, 3},
        {15 + 15 * 4, LogDecodeResult::Status::Ok, 4},
    };
    for (const auto& c : cases) {
        auto d = DecodeLog(bytes.data(), c.size);
        EXPECT_EQ(d.status, c.status) << c.size;
        EXPECT_EQ(d.channels.Size(), c.samples) << c.size;
    }
    // A marked old-version header cut inside its 9 further bytes holds no record.
    std::vector<uint8_t> marked = {0, 0, 'Z', 'e', 'L', 'v', 'O', 0, 0, 0, 2, 0, 0, 0, 0, 1, 2};
    auto d = DecodeLog(marked.data(), marked.size());
    EXPECT_EQ(d.status, LogDecodeResult::Status::TooShort);
    EXPECT_EQ(d.channels.Size(), 0u);
}

// The limit is inclusive: ten records pass with a limit of 10 and fail with 9.
TEST(LogCodec, TooManyRecordsAreRefused) {
    auto bytes = EncodeLog(MakeChannels(10), 0, 255);
    EXPECT_EQ(DecodeLog(bytes.data(), bytes.size(), 9).status, LogDecodeResult::Status::TooLarge);
    EXPECT_EQ(DecodeLog(bytes.data(), bytes.size(), 10).status, LogDecodeResult::Status::Ok);
}

TEST(LogCodec, NeverReadsPastTheEndOfAnyPrefix) {
    // Every prefix of every form decodes without reading out of bounds (checked under ASan).
    std::vector<std::vector<uint8_t>> files = {EncodeLog(MakeChannels(6), 1, 2)};
    std::vector<uint8_t> marked = {0, 0, 'Z', 'e', 'L', 'v', 'O', 0, 0, 0, 7, 0, 0, 0, 0};
    // Nine further header bytes up to 24, then five records of 8.
    marked.resize(24 + 8 * 5, 0x42);
    files.push_back(marked);
    for (const auto& f : files)
        for (size_t n = 0; n <= f.size(); ++n) {
            // The copy ends where the prefix ends. Decoding from f itself would let an overrun
            // land in the file's remaining bytes, unseen by ASan.
            std::vector<uint8_t> exact(f.begin(), f.begin() + static_cast<ptrdiff_t>(n));
            auto d = DecodeLog(exact.data(), exact.size());
            if (d.status != LogDecodeResult::Status::Ok) continue;
            for (int ch = 0; ch < kChannelCount; ++ch) {
                if (ch != kIatCorr && ch != kEctCorr) {
                    EXPECT_EQ(d.channels[ch].size(), d.channels.Size());
                }
            }
        }
}
