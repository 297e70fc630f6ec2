// The senders that run on the UI thread, against a link that records each write.
#include <mutex>

#include "link/RXTX.h"
#include "tests/table/TableFixture.h"
#include "tests/common/CaseNames.h"

namespace {

class RecordingLink : public TByteLink {
public:
    void SendBuffer(const uint8_t* data, int32_t count) override {
        std::lock_guard lock(mutex);
        writes.emplace_back(data, data + count);
    }
    int32_t ReceiveBuffer(uint8_t*, int32_t, int32_t) override { return 0; }
    int32_t ReceiveOnce(uint8_t*, int32_t, int32_t) override { return 0; }
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> writes;
};

using Bytes = std::vector<uint8_t>;
Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

class TableSend : public TableFixture {
protected:
    void SetUp() override {
        TableFixture::SetUp();
        rxtx.FConnected = 1;
        table->SetRxTx(&rxtx);
        table->SetupDashChart(dashChart.get());
    }
    RecordingLink link;
    std::atomic<bool> linkConnected{true};
    TRXTX rxtx{nullptr, &link, nullptr, &linkConnected};
};

struct CorrectionCase {
    int correction, mode;
    std::vector<Bytes> writes;
};

class CorrectionBytes : public TableSend, public ::testing::WithParamInterface<CorrectionCase> {};

TEST_P(CorrectionBytes, GoOutAsCommandThenData) {
    table->SendCorrection(GetParam().correction, 10, 20, GetParam().mode);
    EXPECT_EQ(link.writes, GetParam().writes);
    EXPECT_EQ(table->Correction(), GetParam().correction);
    EXPECT_EQ(table->MafWindowBegin(), 10);
    EXPECT_EQ(table->MafWindowEnd(), 20);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CorrectionBytes,
    ::testing::Values(CorrectionCase{-5, 1, {B("fiuc"), {0x05, 0x01}}},
                      CorrectionCase{5, 1, {B("fiuc"), {0x05, 0x00}}},
                      CorrectionCase{300, 1, {B("fiuc"), {0x2C, 0x00}}},
                      CorrectionCase{-256, 1, {B("fiuc"), {0x00, 0x01}}},
                      CorrectionCase{-5, 2, {B("fiug"), {0x00, 0xFF}}},
                      CorrectionCase{7, 3, {}}),
    testutil::CaseNames<CorrectionCase>([](const CorrectionCase& c) {
        return "correction " + testutil::N(c.correction) + " mode " + testutil::N(c.mode);
    }));

TEST_F(TableSend, NotConnectedSendsNothingButKeepsTheWindow) {
    rxtx.FConnected = 0;
    table->SendCorrection(-5, 30, 40, 1);
    table->SendToRam();
    table->SendTpsSmoothing(25);
    table->SetIswMin(10);
    EXPECT_TRUE(link.writes.empty());
    EXPECT_TRUE(dialogs.Entries().empty());
    EXPECT_EQ(table->MafWindowBegin(), 30);
    EXPECT_NEAR(dashChart->Series(4)->Points()[0].x(), 30 * 100.0 / 255, 1e-9);
}

TEST_F(TableSend, TpsSmoothingIsOneByteAfterItsCommand) {
    table->SendTpsSmoothing(0x19);
    EXPECT_EQ(link.writes, (std::vector<Bytes>{B("fiub"), {0x19}}));
}

TEST_F(TableSend, RamUploadCollectsTheBoxesThenSendsTheImage) {
    enrichment->setValue(27);
    table->FTabImage[300] = 226;
    table->SendToRam();
    ASSERT_EQ(link.writes.size(), 2u);
    EXPECT_EQ(link.writes[0], B("fiut"));
    ASSERT_EQ(link.writes[1].size(), 392u);
    EXPECT_EQ(link.writes[1][258], 163);
    EXPECT_EQ(link.writes[1][300], 0xE2);
}

TEST_F(TableSend, SwitchSettersUploadTheImage) {
    table->SetIswMin(static_cast<uint8_t>(300));
    ASSERT_EQ(link.writes.size(), 2u);
    EXPECT_EQ(link.writes[1][264], 44);
    table->SetWotInvert(true);
    ASSERT_EQ(link.writes.size(), 4u);
    EXPECT_EQ(link.writes[3][269], 128);
}

TEST_F(TableSend, ATpsTextThatIsNoNumberLeavesTheConverterUntouched) {
    SpoilSmoothTps();
    table->SendToRam();
    EXPECT_TRUE(link.writes.empty());  // no lone "fiut"
    EXPECT_EQ(dialogs.Texts(), QStringList{"'abc' is not a valid floating point value"});
}

TEST_F(TableSend, SendersWaitForNoExchangeButSendNothingAndSayItOnceDuringOne) {
    std::atomic<bool> held{false}, release{false};
    std::thread writer([&] {
        auto lock = rxtx.HoldSends();
        held = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!held) std::this_thread::yield();
    table->SendToRam();
    table->SendCorrection(-5, 0, 0, 1);
    table->SendTpsSmoothing(1);
    release = true;
    writer.join();
    EXPECT_TRUE(link.writes.empty());
    ASSERT_EQ(dialogs.Texts().size(), 1u);
    EXPECT_TRUE(dialogs.Texts()[0].startsWith("The table is being written to the converter"));
    table->SendTpsSmoothing(1);
    EXPECT_EQ(link.writes.size(), 2u);
    EXPECT_EQ(dialogs.Texts().size(), 1u);
}

}  // namespace
