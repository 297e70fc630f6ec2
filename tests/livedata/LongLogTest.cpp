// Hours of recording through the logger's save and load.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "livedata/core/LogCodec.h"
#include "tests/livedata/LogFixture.h"

using namespace live;
using testlive::LogFixture;

namespace {

using LongLog = LogFixture;

// Sample i of a recording: every stored channel walks its whole range at its own pace, so
// the values at the block boundaries differ from their neighbours.
Sample Recorded(size_t i) {
    Sample s{};
    const auto k = static_cast<int32_t>(i % 1000003);
    s[kConverter] = k % 256;
    s[kMarker] = (k / 3) % 256;
    s[kEnrichment] = k % 766 - 256;  // -256..509
    s[kMaf] = (k / 5) % 256;
    s[kTps] = (k / 7) % 256;
    s[kRpm] = k % 65536;
    s[kO2] = (k / 11) % 224;
    s[kCorr] = k % 511 - 255;
    s[kIat] = (k / 13) % 256;
    s[kEct] = (k / 17) % 256;
    s[kIatCorr] = k % 256 - 128;
    s[kEctCorr] = (k / 2) % 256 - 128;
    s[kO2Sm] = (k / 19) % 256;
    s[kLogCorr] = (k / 3) % 511 - 255;
    return s;
}

}  // namespace

TEST_F(LongLog, HoursOfRecordingComeBackFromTheirFile) {
    constexpr size_t kSamples = 3 * 3600 * 100 + 4321;  // three hours and a bit
    Channels rec;
    for (size_t i = 0; i < kSamples; ++i) rec.Append(Recorded(i));
    log->ReplaceChannels(rec);
    log->FLogTpsMin = 7;
    log->FLogTpsMax = 201;
    QTemporaryDir dir;
    const QString path = dir.filePath("long.log");
    log->SaveLog(path);
    ASSERT_TRUE(dialogs.Entries().empty()) << dialogs.Texts().join('|').toStdString();

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_EQ(static_cast<size_t>(bytes.size()), kLogHeaderSize + kSamples * kLogRecordSize);
    // Records as the format has them, around block boundaries and at the end.
    for (size_t i : {size_t(0), Column::kBlockSamples - 1, Column::kBlockSamples, 100 * Column::kBlockSamples + 1,
                     kSamples - 1}) {
        SCOPED_TRACE(i);
        const Sample s = Recorded(i);
        const auto* r = reinterpret_cast<const uint8_t*>(bytes.constData()) + kLogHeaderSize + i * kLogRecordSize;
        auto low = [](int32_t v) { return static_cast<uint8_t>(v & 0xFF); };
        auto magnitude = [](int32_t v) { return static_cast<uint8_t>((v < 0 ? -v : v) & 0xFF); };
        const std::vector<uint8_t> expected = {
            low(s[kConverter]), low(s[kMarker]), low(s[kEnrichment]), low(s[kMaf]), low(s[kTps]),
            low(s[kRpm] >> 8), low(s[kRpm]), low(s[kO2]), magnitude(s[kCorr]),
            static_cast<uint8_t>(s[kCorr] < 0 ? 0x80 : 0), low(s[kIat]), low(s[kEct]), low(s[kO2Sm]),
            magnitude(s[kLogCorr]), static_cast<uint8_t>(s[kLogCorr] < 0 ? 0x80 : 0)};
        EXPECT_EQ(std::vector<uint8_t>(r, r + kLogRecordSize), expected);
    }

    log->ClearChannels();
    log->LoadLog(path);
    ASSERT_TRUE(dialogs.Entries().empty()) << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(log->FLogTpsMin, 7);
    EXPECT_EQ(log->FLogTpsMax, 201);
    log->WithChannels([&](const Channels& c) {
        ASSERT_EQ(c.Size(), kSamples);
        EXPECT_TRUE(c[kIatCorr].empty());  // not stored
        EXPECT_TRUE(c[kEctCorr].empty());
        for (int ch : {kConverter, kMarker, kMaf, kTps, kRpm, kO2, kCorr, kIat, kEct, kO2Sm, kLogCorr})
            EXPECT_TRUE(c[ch] == rec[ch]) << "channel " << ch;
        // The enrichment comes back as its byte.
        size_t wrong = 0;
        for (size_t i = 0; i < kSamples; ++i) wrong += c[kEnrichment][i] != (rec[kEnrichment][i] & 0xFF);
        EXPECT_EQ(wrong, 0u);
    });
}
