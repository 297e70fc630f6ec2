// The channels' block storage and the .log decoder that fills it piece by piece.
#include <gtest/gtest.h>

#include <vector>

#include "livedata/core/FrameReader.h"
#include "livedata/core/LogCodec.h"
#include "livedata/core/O2.h"
#include "link/Protocol.h"

using namespace live;

namespace {

// The tests pick indexes around multiples of this, where a sample passes from one block to the
// next.
constexpr size_t kBlock = Column::kBlockSamples;

// A sample whose every channel is at the low or the high end of what may be put there.
Sample Extreme(bool high) {
    Sample s{};
    for (int c : {kConverter, kMarker, kMaf, kTps, kO2, kIat, kEct, kO2Sm}) s[c] = high ? 255 : 0;
    // A sum of one byte and two signed bytes: 509 at the top, -256 at the bottom, so no 8-bit type
    // holds it. kRpm needs all of an unsigned 16 bits, and the channels reaching 255 either way
    // need a sign on top of eight bits.
    s[kEnrichment] = high ? 255 + 127 + 127 : 0 - 128 - 128;
    s[kRpm] = high ? 65535 : 0;
    s[kCorr] = high ? 255 : -255;
    s[kLogCorr] = high ? 255 : -255;
    s[kIatCorr] = high ? 127 : -128;
    s[kEctCorr] = high ? 127 : -128;
    return s;
}

// Gathers one sample back from the separate columns, so that a single comparison covers all
// channels.
Sample At(const Channels& c, size_t i) {
    Sample s{};
    for (int k = 0; k < kChannelCount; ++k) s[k] = c[k][i];
    return s;
}

}  // namespace

// Neighbours hold opposite ends, so a value that is cut short, loses its sign or comes from the
// sample beside it shows as a mismatch. The 3 extra samples reach into a third block.
TEST(ChannelStorage, HoldsEveryChannelsRangeExactlyAcrossBlocks) {
    // Samples around two block boundaries, alternating the two ends of every range.
    Channels c;
    const size_t n = 2 * kBlock + 3;
    for (size_t i = 0; i < n; ++i) c.Append(Extreme(i % 2 == 1));
    ASSERT_EQ(c.Size(), n);
    for (size_t i : {size_t(0), size_t(1), kBlock - 1, kBlock, kBlock + 1, 2 * kBlock, n - 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(At(c, i), Extreme(i % 2 == 1));
    }
    // Writes in place, in the later blocks too.
    c[kEnrichment][kBlock] = -256;
    c[kRpm][2 * kBlock + 1] = 65535;
    c[kLogCorr][kBlock - 1] = -255;
    EXPECT_EQ(c[kEnrichment][kBlock], -256);
    EXPECT_EQ(c[kRpm][2 * kBlock + 1], 65535);
    EXPECT_EQ(c[kLogCorr][kBlock - 1], -255);
}

// Checks storage, not decoding: the expected values are what DecodeFrame itself returned. One
// ReaderState serves all eight frames of a case, since a frame brings a single slow value chosen
// by its selector.
TEST(ChannelStorage, DecodedFramesAreStoredAsDecoded) {
    // Frames at both ends of every byte, with the slow values at the ends of their ranges.
    struct Case { const char* name; uint8_t fill; uint8_t slow; int o2Type; };
    const Case cases[] = {{"all 0xFF, +127", 0xFF, 0x7F, kO2Volt1}, {"all 0x00, -128", 0x00, 0x80, kO2Volt1},
                          {"all 0xFF, MTX", 0xFF, 0x7F, kO2Mtx}, {"all 0xFF, AEM", 0xFF, 0x80, kO2Aem}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ReaderState st;
        Channels c;
        std::vector<Sample> decoded;
        for (uint8_t selector = 0; selector < 8; ++selector) {
            Frame f{};
            // Has to come first, because it overwrites the selector and slow-value bytes set next.
            f.fill(k.fill);
            f[proto::kSelector] = selector;  // IAT, ECT, then both corrections
            // Selectors 0, 1, 4 and 5 take the fill byte; 2, 3, 6 and 7 take the signed end, where
            // 0x7F is +127 and 0x80 is -128.
            f[proto::kSlowValue] = selector % 4 < 2 ? k.fill : k.slow;
            decoded.push_back(DecodeFrame(f, st, true, selector % 2 ? 255 : -255, k.o2Type));
            c.Append(decoded.back());
        }
        for (size_t i = 0; i < decoded.size(); ++i) EXPECT_EQ(At(c, i), decoded[i]) << i;
    }
}

TEST(ChannelStorage, CopiesAndComparesWholeColumns) {
    Channels a;
    for (size_t i = 0; i < kBlock + 10; ++i) {
        Sample s{};
        s[kRpm] = static_cast<int32_t>(i % 65536);
        // Runs from -255 to 255 and starts over after 511 samples.
        s[kCorr] = static_cast<int32_t>(i % 511) - 255;
        a.Append(s);
    }
    Channels b = a;
    EXPECT_EQ(b[kRpm], a[kRpm]);
    EXPECT_EQ(b[kCorr], a[kCorr]);
    b[kCorr][kBlock + 9] = 0;  // the copy is its own
    EXPECT_FALSE(b[kCorr] == a[kCorr]);
    // Relies on a holding something other than 0 here, which is so unless (kBlock + 9) % 511 is
    // 255; a new block size has to respect that.
    EXPECT_NE(a[kCorr][kBlock + 9], 0);

    Channels moved = std::move(b);
    EXPECT_EQ(moved.Size(), kBlock + 10);
    EXPECT_EQ(b.Size(), 0u);  // NOLINT: a moved-from recording is empty, not half there
    // The emptied object must stay usable, and an append starts it again at one sample.
    b.Append(Sample{});
    EXPECT_EQ(b.Size(), 1u);
}

// Every file decoded in pieces gives what it gives whole: every form, records and headers
// split at every offset.
TEST(LogDecoder, PiecesDecodeAsTheWholeFile) {
    Channels rec;
    for (int i = 0; i < 40; ++i) {
        Sample s = Extreme(i % 3 == 0);
        // The record number makes a lost, doubled or shifted record visible.
        s[kConverter] = i;
        s[kIatCorr] = s[kEctCorr] = 0;
        rec.Append(s);
    }
    std::vector<uint8_t> current = EncodeLog(rec, 3, 250);
    // With 15-byte records this leaves 39 whole ones and 11 bytes of the fortieth, which decoding
    // drops without an error.
    current.resize(current.size() - 4);  // a partial last record
    std::vector<uint8_t> marked = {1, 2, 'Z', 'e', 'L', 'v', 'O', 0, 0, 0, 2, 0, 0, 0, 0};
    // Nine more bytes bring this header to 24. Were they read as records, the 250 bytes after the
    // first 15 would give 31 records of 8 bytes and not the expected 30.
    marked.insert(marked.end(), 9, 0xEE);
    std::vector<uint8_t> plain = {1, 2, 'X', 'X', 'X', 'X', 'X', 0, 0, 0, 1, 0, 0, 0, 0};
    for (auto* f : {&marked, &plain})
        for (uint8_t i = 0; i < 30; ++i) f->insert(f->end(), {i, 1, 2, 3, 4, 0xFF, 0xFE, 5});
    // A single stray byte after the last record, dropped like the cut record above.
    marked.push_back(9);

    struct Case { const char* name; const std::vector<uint8_t>& bytes; LogForm form; size_t samples; };
    const Case cases[] = {{"current", current, LogForm::Current, 39},
                          {"older, marked", marked, LogForm::OldMarked, 30},
                          {"older, plain", plain, LogForm::OldPlain, 30}};
    for (const auto& k : cases) {
        // The whole decode is the yardstick for the pieces, so its status, form and size are
        // checked against fixed values first.
        const LogDecodeResult whole = DecodeLog(k.bytes.data(), k.bytes.size());
        ASSERT_EQ(whole.status, LogDecodeResult::Status::Ok) << k.name;
        ASSERT_EQ(whole.form, k.form) << k.name;
        ASSERT_EQ(whole.channels.Size(), k.samples) << k.name;
        // The sizes lie on and around the 8-byte and 15-byte records and the 15-byte and 24-byte
        // headers; 1 splits everything, and 100 brings several records in one call.
        for (size_t piece : {1, 2, 7, 8, 14, 15, 16, 23, 24, 100}) {
            SCOPED_TRACE(std::string(k.name) + ", pieces of " + std::to_string(piece));
            LogDecoder d;
            for (size_t at = 0; at < k.bytes.size(); at += piece)
                ASSERT_TRUE(d.Feed(k.bytes.data() + at, std::min(piece, k.bytes.size() - at)));
            const LogDecodeResult r = d.Finish();
            ASSERT_EQ(r.status, LogDecodeResult::Status::Ok);
            EXPECT_EQ(r.form, whole.form);
            EXPECT_EQ(r.tpsMin, whole.tpsMin);
            EXPECT_EQ(r.tpsMax, whole.tpsMax);
            for (int c = 0; c < kChannelCount; ++c) EXPECT_EQ(r.channels[c], whole.channels[c]) << c;
        }
    }
    // The comparisons above would miss an error common to both ways of decoding, so two values are
    // checked outright: record 0 was made from the high end, record 1 from the low.
    EXPECT_EQ(DecodeLog(current.data(), current.size()).channels[kCorr][0], 255);
    EXPECT_EQ(DecodeLog(current.data(), current.size()).channels[kLogCorr][1], -255);
}

// Feed returns false once the 12 records exceed the limit of 10, and Finish then gives TooLarge
// with no samples, not the first 10.
TEST(LogDecoder, TooManyRecordsStopTheFeedAndLeaveNothing) {
    Channels rec;
    for (int i = 0; i < 12; ++i) rec.Append(Sample{});
    const std::vector<uint8_t> bytes = EncodeLog(rec, 0, 255);
    for (size_t piece : {size_t(15), size_t(16), bytes.size()}) {
        SCOPED_TRACE(piece);
        LogDecoder d(10);
        bool fed = true;
        for (size_t at = 0; at < bytes.size() && fed; at += piece)
            fed = d.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
        EXPECT_FALSE(fed);
        const LogDecodeResult r = d.Finish();
        EXPECT_EQ(r.status, LogDecodeResult::Status::TooLarge);
        EXPECT_EQ(r.channels.Size(), 0u);
    }
    // The limit is inclusive: 12 records fit a limit of 12.
    LogDecoder exact(12);
    EXPECT_TRUE(exact.Feed(bytes.data(), bytes.size()));
    EXPECT_EQ(exact.Finish().channels.Size(), 12u);
}

// The converter channel alone sets the record count, here 3. The bytes also pin the layout: kRpm
// goes high byte first, and -7 in kCorr becomes the magnitude 7 with 0x80 in the byte after it.
TEST(LogEncoder, ChannelsShorterThanTheConverterChannelSaveAsZero) {
    Channels c;
    // Pushing into single columns, not through Append, is what makes their lengths differ: 3, 1
    // and 2 samples.
    for (int i = 0; i < 3; ++i) c[kConverter].push_back(10 + i);
    c[kCorr].push_back(-7);
    c[kRpm].push_back(0x1234);
    c[kRpm].push_back(0x5678);
    const std::vector<uint8_t> bytes = EncodeLog(c, 0, 255);
    ASSERT_EQ(bytes.size(), kLogHeaderSize + 3 * kLogRecordSize);
    const uint8_t* r = bytes.data() + kLogHeaderSize;
    EXPECT_EQ(std::vector<uint8_t>(r, r + 3 * kLogRecordSize),
              (std::vector<uint8_t>{10, 0, 0, 0, 0, 0x12, 0x34, 0, 7, 0x80, 0, 0, 0, 0, 0,
                                    11, 0, 0, 0, 0, 0x56, 0x78, 0, 0, 0, 0, 0, 0, 0, 0,
                                    12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}
