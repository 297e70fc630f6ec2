/*
 * Scripted byte streams go through NextFrame, and built frames through DecodeFrame. A Script keeps
 * its read position between calls, so repeated NextFrame calls walk one stream in order.
 * ReaderState also lives across calls: it carries the count of failed frames for the reader, and
 * for the decoder the slow values that arrive one per frame. Tests that need a clean start make a
 * new state, and others preset a field to show whether a call touches it.
 */
#include <gtest/gtest.h>

#include "livedata/core/FrameReader.h"
#include "livedata/core/O2.h"
#include "tests/livedata/FrameHelpers.h"

using namespace live;
using testlive::FrameFields;
using testlive::MakeFrame;
using testlive::Put;
using testlive::Script;

TEST(FrameReader, AllZeroDataHasKnownCrc) {
    // The converter protocol's own check value: nine zero bytes give 0x2D.
    Frame f{};
    // The CRC sits in the last of the ten bytes and covers the nine before it.
    f[9] = 0x2D;
    EXPECT_TRUE(proto::FrameCrcOk(f.data()));
}

TEST(FrameReader, RealignsByOneBytePerBadFrame) {
    // k stray bytes before the frames: the reader needs k bad steps (each drops 11 bytes,
    // one more than a frame) and then reads the frames that start at k + 10 * k.
    for (int k : {1, 3, 9}) {
        // With k = 3 the bad reads start at bytes 0, 11 and 22; the fourth starts at 33 = 3 + 3 *
        // 10, where frame 3 begins.
        SCOPED_TRACE(k);
        Script s;
        s.bytes.assign(static_cast<size_t>(k), 0x55);
        // The longest case, k = 9, reads frames 9 and 10, so the stream must hold at least 11
        // frames.
        for (int i = 0; i < 14; ++i) {
            FrameFields fields;
            // The frame's number travels in its first byte, so f[0] tells which frame was found.
            fields.out = static_cast<uint8_t>(i);
            Put(s.bytes, MakeFrame(fields));
        }
        ReaderState st;
        Frame f{};
        int bad = 0;
        FrameResult r;
        while ((r = NextFrame(st, s.Reader(), f)) == FrameResult::Bad) ++bad;
        ASSERT_EQ(r, FrameResult::Good);
        EXPECT_EQ(bad, k);
        EXPECT_EQ(f[0], k);  // frame k is the first one read whole
        EXPECT_EQ(st.failures, 0);
        // A good frame uses up exactly ten bytes. If an eleventh were dropped here too, this read
        // would be out of step.
        ASSERT_EQ(NextFrame(st, s.Reader(), f), FrameResult::Good);
        EXPECT_EQ(f[0], k + 1);
    }
}

TEST(FrameReader, GoodFrameResetsFailureCounter) {
    Script s;
    Frame bad = MakeFrame({});
    // One flipped bit in the CRC byte is enough to make the frame bad while its data stays the
    // same.
    bad[9] ^= 1;
    Put(s.bytes, bad);
    s.bytes.push_back(0);  // the byte dropped after the bad frame
    Put(s.bytes, MakeFrame({}));
    ReaderState st;
    Frame f{};
    EXPECT_EQ(NextFrame(st, s.Reader(), f), FrameResult::Bad);
    EXPECT_EQ(st.failures, 1);
    EXPECT_EQ(NextFrame(st, s.Reader(), f), FrameResult::Good);
    EXPECT_EQ(st.failures, 0);
}

TEST(FrameReader, TwoHundredBadFramesThenTheNextReadIsDroppedAsLost) {
    Script s;
    // The 50 spare bytes show that the loss comes from the failure count and not from the end of
    // the data.
    s.bytes.assign(200 * 11 + 10 + 50, 0);  // zeros never carry their CRC 0x2D
    ReaderState st;
    Frame f{};
    for (int i = 0; i < 200; ++i) ASSERT_EQ(NextFrame(st, s.Reader(), f), FrameResult::Bad) << i;
    EXPECT_EQ(st.failures, 200);
    EXPECT_EQ(NextFrame(st, s.Reader(), f), FrameResult::LinkLost);
    // 200 bad frames take 11 bytes each; the last read adds 10 and drops no extra byte, which
    // gives 2210.
    EXPECT_EQ(s.pos, 200u * 11 + 10);  // the 201st read took its 10 bytes
}

TEST(FrameReader, ShortReadIsLinkLoss) {
    // Nothing at all, a single byte, and one byte less than a whole frame.
    for (size_t have : {0, 1, 9}) {
        Script s;
        Frame good = MakeFrame({});
        s.bytes.assign(good.begin(), good.begin() + static_cast<ptrdiff_t>(have));
        ReaderState st;
        // Starting from a count other than 0 makes both a reset and an increment visible.
        st.failures = 3;
        Frame f{};
        EXPECT_EQ(NextFrame(st, s.Reader(), f), FrameResult::LinkLost) << have;
        EXPECT_EQ(st.failures, 3) << "the caller resets it after the loss";
    }
}

TEST(FrameDecode, SelectorRefreshesOneSlowValue) {
    // One state serves all the steps, so a value set by one row must still be there in the later
    // rows.
    ReaderState st;
    // The four expected numbers are the full set of slow values after the step, not just the one
    // that changed.
    struct Step { uint8_t sel, slow; int iat, ect, iatCorr, ectCorr; };
    const Step steps[] = {
        {0x00, 77, 77, 0, 0, 0},
        {0xFD, 200, 77, 200, 0, 0},  // only the low two bits select
        {0x02, 0xE2, 77, 200, -30, 0},
        {0x03, 0x05, 77, 200, -30, 5},
        {0x00, 78, 78, 200, -30, 5},
    };
    // Selector 0 sets ECT, 1 IAT, 2 the IAT correction and 3 the ECT correction. The corrections
    // are signed bytes: 0xE2 is 226 - 256 = -30.
    for (const auto& step : steps) {
        FrameFields fields;
        fields.sel = step.sel;
        fields.slow = step.slow;
        Sample smp = DecodeFrame(MakeFrame(fields), st, false, 0, kO2Volt1);
        EXPECT_EQ(smp[kIat], step.iat);
        EXPECT_EQ(smp[kEct], step.ect);
        EXPECT_EQ(smp[kIatCorr], step.iatCorr);
        EXPECT_EQ(smp[kEctCorr], step.ectCorr);
        // Both corrections are added to the raw 128: after the last step 128 - 30 + 5 = 103.
        EXPECT_EQ(smp[kEnrichment], 128 + step.iatCorr + step.ectCorr);
    }
}

TEST(FrameDecode, EnrichmentSumMayGoNegative) {
    ReaderState st;
    // This correction comes from the state, the other from the frame itself, so a new slow value
    // must count in the same sample. The sum is -23 and is not cut at 0.
    st.ectCorr = -3;
    FrameFields fields;
    fields.sel = 2;
    fields.slow = 0xE2;  // IAT correction -30
    fields.enr = 10;
    Sample s = DecodeFrame(MakeFrame(fields), st, false, 0, kO2Volt1);
    EXPECT_EQ(s[kEnrichment], 10 - 30 - 3);
}

TEST(FrameDecode, FieldsOfTheSample) {
    ReaderState st;
    FrameFields fields;
    fields.out = 201;
    fields.maf = 87;
    fields.tps = 250;
    fields.rpmHi = 0x12;
    fields.rpmLo = 0x34;
    fields.o2 = 255;
    Sample s = DecodeFrame(MakeFrame(fields), st, true, -7, kO2Mtx);
    EXPECT_EQ(s[kConverter], 201);
    EXPECT_EQ(s[kMarker], 128);
    EXPECT_EQ(s[kMaf], 87);
    EXPECT_EQ(s[kTps], 250);
    // The high byte comes first: 0x12 * 256 + 0x34 = 4660.
    EXPECT_EQ(s[kRpm], 4660);
    // O2 is converted by the sensor type passed in, so the raw 255 does not come through
    // unchanged.
    EXPECT_EQ(s[kO2], 223);
    EXPECT_EQ(s[kCorr], -7);
    // Decoding leaves these two channels at 0.
    EXPECT_EQ(s[kO2Sm], 0);
    EXPECT_EQ(s[kLogCorr], 0);
    EXPECT_EQ(DecodeFrame(MakeFrame(fields), st, false, 0, kO2Volt1)[kMarker], 0);
}

TEST(FrameDecode, FillerSampleHoldsMarkerOnly) {
    Sample s = FillerSample();
    for (int c = 0; c < kChannelCount; ++c) EXPECT_EQ(s[static_cast<size_t>(c)], c == kMarker ? 50 : 0);
}
