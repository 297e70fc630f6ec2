// The senders that run on the UI thread, against a link that records each write.
#include <QTimer>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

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

// The RAM upload's error box runs the pending events; a command among them goes out.
TEST_F(TableSend, ACommandFromTheBoxOfAFailedUploadGoesOut) {
    SpoilSmoothTps();
    dialogs.SetWhileShown([&] { table->SendTpsSmoothing(3); });
    table->SendToRam();
    EXPECT_EQ(link.writes, (std::vector<Bytes>{B("fiub"), {3}}));
    EXPECT_EQ(dialogs.Texts(), QStringList{"'abc' is not a valid floating point value"});
}

// Each of the senders, one call, with the writes it gives when it may send.
struct Sender {
    const char* name;
    std::function<void(Table&)> send;
    std::vector<Bytes> writes;  // the RAM upload's image: its size only
};

std::vector<Sender> Senders() {
    return {
        {"ram upload", [](Table& t) { t.SendToRam(); }, {B("fiut"), Bytes(392)}},
        {"correction", [](Table& t) { t.SendCorrection(-5, 0, 0, 1); }, {B("fiuc"), {5, 1}}},
        {"maf window", [](Table& t) { t.SendCorrection(0, 0, 0, 2); }, {B("fiug"), {0, 0xFF}}},
        {"tps smoothing", [](Table& t) { t.SendTpsSmoothing(25); }, {B("fiub"), {25}}},
        {"switch threshold", [](Table& t) { t.SetWotMax(200); }, {B("fiut"), Bytes(392)}},
    };
}

std::vector<Bytes> Shapes(std::vector<Bytes> writes) {
    for (Bytes& w : writes)
        if (w.size() == 392) w.assign(392, 0);
    return writes;
}

// Who holds the converter, and what a sender then does: refused with the text that
// names the exchange (told once per exchange), or sends.
struct HolderCase {
    const char* name;
    TExchange holder;
    const char* refusal;  // the start of the text; null: the senders send
};

class SenderRefusals : public TableSend, public ::testing::WithParamInterface<HolderCase> {};

TEST_P(SenderRefusals, FollowTheHolderOfTheConverter) {
    for (int lease = 0; lease < 2; ++lease) {
        SCOPED_TRACE(lease);
        dialogs.Clear();
        {
            TRXTX::TExclusive exchange = rxtx.TryExclusive(GetParam().holder);
            ASSERT_TRUE(exchange);
            for (const Sender& s : Senders()) {
                SCOPED_TRACE(s.name);
                link.writes.clear();
                s.send(*table);
                if (GetParam().refusal)
                    EXPECT_TRUE(link.writes.empty());
                else
                    EXPECT_EQ(Shapes(link.writes), Shapes(s.writes));
            }
        }
        if (GetParam().refusal) {
            ASSERT_EQ(dialogs.Texts().size(), 1u) << "once for every sender of one exchange";
            EXPECT_TRUE(dialogs.Texts()[0].startsWith(GetParam().refusal))
                << dialogs.Texts()[0].toStdString();
        } else {
            EXPECT_TRUE(dialogs.Entries().empty());
        }
        // The exchange over, every sender goes out again.
        for (const Sender& s : Senders()) {
            link.writes.clear();
            s.send(*table);
            EXPECT_EQ(Shapes(link.writes), Shapes(s.writes)) << s.name;
        }
    }
}

const char* const kWriteRefusal = "The table is being written to the converter";
const char* const kBusyRefusal = "The converter is busy with another exchange";

INSTANTIATE_TEST_SUITE_P(
    Cases, SenderRefusals,
    ::testing::Values(HolderCase{"TableWrite", TExchange::TableWrite, kWriteRefusal},
                      HolderCase{"FirmwareUpdate", TExchange::FirmwareUpdate, kBusyRefusal},
                      HolderCase{"Reset", TExchange::Reset, kBusyRefusal},
                      HolderCase{"TpsCalibration", TExchange::TpsCalibration, kBusyRefusal},
                      HolderCase{"TableRead", TExchange::TableRead, kBusyRefusal},
                      HolderCase{"LiveStart", TExchange::LiveStart, nullptr},
                      HolderCase{"LiveStop", TExchange::LiveStop, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A link whose next write blocks until the test lets it through.
class GatedLink : public RecordingLink {
public:
    void SendBuffer(const uint8_t* data, int32_t count) override {
        if (gated.exchange(false)) {
            entered = true;
            while (!open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        RecordingLink::SendBuffer(data, count);
    }
    std::atomic<bool> gated{true}, entered{false}, open{false};
};

// Another thread's write in flight (a command of its own) is no reason to drop a
// command: the sender waits for it, then sends.
TEST_F(TableSend, ASenderWaitsForAWriteInFlight) {
    GatedLink gate;
    TRXTX rx{nullptr, &gate, nullptr, &linkConnected};
    rx.FConnected = 1;
    table->SetRxTx(&rx);
    std::thread reader([&] { rx.Transmit(reinterpret_cast<const uint8_t*>("fiur"), 4); });
    while (!gate.entered) std::this_thread::yield();
    // Lets the write through some time after the sender has begun to wait for it; the
    // outcome does not depend on when.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        gate.open = true;
    });
    table->SendCorrection(-5, 0, 0, 1);
    opener.join();
    reader.join();
    EXPECT_EQ(gate.writes, (std::vector<Bytes>{B("fiur"), B("fiuc"), {5, 1}}));
    EXPECT_TRUE(dialogs.Entries().empty()) << dialogs.Texts().join(" | ").toStdString();
}

// The main form's firmware update, reset and calibration run on the UI thread, and their
// toasts process the pending events: a command started meanwhile runs on the same thread,
// inside the exchange, and must still stay off the wire.
TEST_F(TableSend, ACommandRunFromAToastOfAUiThreadExchangeIsRefused) {
    TRXTX::TExclusive firmware = rxtx.TryExclusive(TExchange::FirmwareUpdate);
    ASSERT_TRUE(firmware);
    rxtx.Transmit(reinterpret_cast<const uint8_t*>("fiud"), 4);
    bool ran = false;
    QTimer::singleShot(0, [&] {
        table->SendCorrection(-5, 0, 0, 1);  // a correction slider moved meanwhile
        ran = true;
    });
    ASSERT_TRUE(testutil::PumpUntil([&] { return ran; }, 30000));  // the toast's event processing
    const Bytes block{0x3A, 0x10, 0x00};
    rxtx.Transmit(block.data(), static_cast<int32_t>(block.size()));
    firmware.Release();
    EXPECT_EQ(link.writes, (std::vector<Bytes>{B("fiud"), block}));
    ASSERT_EQ(dialogs.Texts().size(), 1u);
    EXPECT_TRUE(dialogs.Texts()[0].startsWith("The converter is busy with another exchange"));
    EXPECT_EQ(table->Correction(), -5);  // kept, as when not connected
}

}  // namespace
