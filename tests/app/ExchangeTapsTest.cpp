// Taps that arrive while an exchange holds the converter: every exchange's toast runs the
// pending events, so a tap queued meanwhile is handled inside it. Each case delivers one
// tap on a page-bar button or a command control inside one exchange's toast, and the
// exchange must end as it would without the tap: its own outcome, the converter holding
// and having received what the exchange alone gives it, the link up and no new search.
#include <QAbstractButton>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "platform/CommonTexts.h"
#include "platform/UiThread.h"
#include "tests/app/FormFixture.h"

namespace formtest {
namespace {

using Access = FormTestAccess;
using Bytes = std::vector<uint8_t>;

const QString kWaiting = QString::fromUtf8(texts::kWaitingForTransfer);
const QString kUpdated =
    QString::fromUtf8("Firmware updated successfully.\n\nПрошивка успешно обновлена");

// Three blocks of 10, 20 and 5 bytes, with their length bytes.
std::vector<Bytes> Blocks() {
    std::vector<Bytes> blocks;
    for (int len : {10, 20, 5}) {
        Bytes b{0, static_cast<uint8_t>(len)};
        for (int i = 0; i < len; ++i) b.push_back(static_cast<uint8_t>(0x40 + len + i));
        blocks.push_back(b);
    }
    return blocks;
}

class ExchangeTaps;

struct ExchangeCase {
    const char* name;
    // The toast to tap in: the lease held then and the text shown.
    TExchange holder;
    QString toast;
    bool workerToast;  // shown by a transfer thread, which waits for it meanwhile
    std::function<void(ExchangeTaps&)> run;
    std::function<bool(ExchangeTaps&)> over;
    // What the converter receives from the exchange alone.
    std::vector<std::string> commands;
    std::function<void(ExchangeTaps&)> intact;
};

struct ControlCase {
    const char* name;
    const char* animation;  // ended at once, so its handler runs inside the toast too
    int taps;                // the Bluetooth button's first tap only shows its page
    bool refused;            // answered with a refusal text
};

void PrintTo(const ExchangeCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }

class ExchangeTaps : public FormTest,
                     public ::testing::WithParamInterface<std::tuple<ExchangeCase, ControlCase>> {
public:
    ExchangeTaps() : FormTest(2) {}
    // For the cases' steps.
    using FormTest::converter;
    using FormTest::dialogs;
    using FormTest::form;
    using FormTest::table;

    TRXTX* RxTx() { return Access::RxTx(*form); }
    TBTMethod* Link() { return Access::Link(*form); }
    bool Running() { return form->Start_img->isHidden() && !form->Stop_img->isHidden(); }
    bool TransferOver() {
        return !table->TransferRunning() && !RxTx()->ExclusiveHeld();
    }

    void TapControl(const ControlCase& c) {
        QWidget* w = form->findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr) << c.name;
        for (int i = 0; i < c.taps; ++i) {
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                b->click();
            else
                Tap(w);
        }
        if (c.animation) {
            auto* a = form->findChild<FormAnimation*>(QString::fromLatin1(c.animation));
            ASSERT_NE(a, nullptr) << c.animation;
            emit a->Finished();
        }
    }

    QString firmwarePath;
    sim::Table written{};
};

TEST_P(ExchangeTaps, LeaveTheExchangeAndTheConverterAsWithoutTheTap) {
    const ExchangeCase& ex = std::get<0>(GetParam());
    const ControlCase& control = std::get<1>(GetParam());
    ASSERT_TRUE(Connect());
    {
        QFile fw(folder.filePath(QStringLiteral("fw.enc")));
        ASSERT_TRUE(fw.open(QIODevice::WriteOnly));
        for (const Bytes& b : Blocks())
            for (uint8_t v : b) fw.write(QByteArray::number(v, 16).rightJustified(2, '0') + ' ');
        firmwarePath = fw.fileName();
    }
    form->MTabControl->setCurrentIndex(3);
    dialogs.Clear();
    converter.ClearRecords();
    const sim::Table working = converter.WorkingTable();

    bool tapped = false;
    QTimer inside;  // fires at every event processing, a toast's included
    inside.setInterval(0);
    QObject::connect(&inside, &QTimer::timeout, [&] {
        if (tapped || RxTx()->ExclusiveHolder() != ex.holder) return;
        if (ex.workerToast && !plat::InHandOverStep()) return;
        if (form->ToastLayout->isHidden() || form->MsgText->text() != ex.toast) return;
        tapped = true;
        TapControl(control);
    });
    inside.start();
    ex.run(*this);
    ASSERT_TRUE(testutil::PumpUntil([&] { return ex.over(*this); }, 60000));
    inside.stop();
    ASSERT_TRUE(tapped) << "no toast of the exchange showed " << ex.toast.toStdString();

    ex.intact(*this);
    // Everything sent before it has reached the converter once it has seen this.
    RxTx()->TransmitCommand(proto::kStopVersion);
    ASSERT_TRUE(converter.WaitForCommand("fiuv", 1, 60000));
    std::vector<std::string> expected = ex.commands;
    expected.insert(expected.end(), {"fius", "fiuv"});
    EXPECT_EQ(converter.CommandNames(), expected);
    EXPECT_EQ(converter.LiveCorrection(), 0);
    if (std::string(ex.name) != "TableWrite") {
        EXPECT_EQ(converter.StoredTable(), sim::DefaultTable());
        EXPECT_EQ(converter.WorkingTable(), working);
    }
    // The link stays up and no new search began.
    EXPECT_TRUE(Link()->FConnected.load());
    EXPECT_FALSE(Link()->LinkClosed());
    EXPECT_EQ(RxTx()->FConnected.load(), 1);
    EXPECT_FALSE(form->TimerBT->isActive());

    const QStringList allowed{kWaiting, kUpdated,
                              QString::fromUtf8("The converter is busy with another exchange"),
                              QString::fromUtf8("The table is being written to the converter")};
    bool refusal = false;
    for (const QString& text : dialogs.Texts()) {
        EXPECT_TRUE(std::any_of(allowed.begin(), allowed.end(),
                                [&](const QString& a) { return text.startsWith(a); }))
            << text.toStdString();
        refusal = refusal || text != kUpdated;
    }
    EXPECT_EQ(refusal, control.refused) << dialogs.Texts().join(" | ").toStdString();
}

const ExchangeCase kExchanges[] = {
    {"TableRead", TExchange::TableRead, QString::fromUtf8("Считываю/Reading..."), true,
     [](ExchangeTaps& t) { t.table->ReadFromConverter(); },
     [](ExchangeTaps& t) { return t.TransferOver(); },
     {"fiur"},
     [](ExchangeTaps& t) {
         EXPECT_EQ(t.form->MsgText->text(), QStringLiteral("OK"));
         for (int i = 0; i < 256; ++i)
             ASSERT_EQ(t.table->FTabImage[static_cast<size_t>(i)],
                       t.converter.WorkingTable()[static_cast<size_t>(i)])
                 << i;
     }},
    {"TableWrite", TExchange::TableWrite, QStringLiteral("RAM 50%"), true,
     [](ExchangeTaps& t) {
         for (int i = 0; i < 256; ++i) t.table->FTabImage[static_cast<size_t>(i)] = 255 - i;
         t.table->WriteToConverter();
     },
     [](ExchangeTaps& t) { return t.TransferOver(); },
     {"fius", "fiuw", "fiur"},
     [](ExchangeTaps& t) {
         EXPECT_EQ(t.form->MsgText->text(), QStringLiteral("OK"));
         const sim::Table stored = t.converter.StoredTable();
         for (int i = 0; i < 256; ++i) ASSERT_EQ(stored[static_cast<size_t>(i)], 255 - i) << i;
     }},
    {"FirmwareUpdate", TExchange::FirmwareUpdate, QStringLiteral("29%"), false,
     [](ExchangeTaps& t) { t.form->UpdateFirmware(t.firmwarePath); },
     [](ExchangeTaps& t) { return !t.RxTx()->ExclusiveHeld(); },
     {"fiud"},
     [](ExchangeTaps& t) {
         EXPECT_EQ(t.converter.FirmwareBlocks(), Blocks());
         EXPECT_TRUE(t.dialogs.Texts().contains(kUpdated));
         t.converter.LeaveFirmwareMode();
     }},
    // The reset holds the converter through fixed waits without events; the taps that
    // queue meanwhile are handled in the toast of the read it starts.
    {"Reset", TExchange::TableRead, QString::fromUtf8("Считываю/Reading..."), true,
     [](ExchangeTaps& t) { t.form->TabReset_aniFinish(); },
     [](ExchangeTaps& t) { return t.TransferOver(); },
     {"fiuk", "fiur"},
     [](ExchangeTaps& t) { EXPECT_EQ(t.form->MsgText->text(), QStringLiteral("OK")); }},
    {"TpsCalibration", TExchange::TpsCalibration, QString::fromUtf8("Калибровать..."), false,
     [](ExchangeTaps& t) { t.form->Calibrate_btnClick(t.form->Calibrate_btn); },
     [](ExchangeTaps& t) { return !t.RxTx()->ExclusiveHeld(); },
     {"fiuz", "fius", "fiul", "fius"},
     [](ExchangeTaps& t) {
         EXPECT_TRUE(t.Running()) << "the calibration starts the dashboard";
         EXPECT_NE(t.converter.TpsCalibratedCode(), -1);
         t.form->StartStop_rectClick();
     }},
};

const ControlCase kControls[] = {
    {"BTTabSel_rect", nullptr, 2, false},
    {"TabTabSel_rect", "TabTabSel_ani", 1, false},
    {"LogTabSel_rect", "LogTabSel_ani", 1, false},
    {"DashTabSel_rect", "DashTabSel_ani", 1, false},
    {"MoreTabSel_rect", "MoreTabSel_ani", 1, false},
    {"ReadTab_rect", "ReadTab_ani", 1, true},
    {"WriteTab_rect", "WriteTab_ani", 1, true},
    {"DashReadTab_rect", "DashReadTab_ani", 1, true},
    {"DashWriteTab_rect", "DashWriteTab_ani", 1, true},
    {"StartStop_rect", nullptr, 1, true},
    {"GStartStop_rct", nullptr, 1, true},
    {"TabReset_rect", "TabReset_ani", 1, true},
    {"Calibrate_btn", nullptr, 1, true},
    {"Max_btn", nullptr, 1, true},
    {"Min_btn", nullptr, 1, true},
    {"KickDown_btn", nullptr, 1, true},
    {"ButtonPlus", nullptr, 1, true},              // a live correction, "fiuc"
    {"DashApplyToTable_rect", "DashApplyToTable_ani", 1, true},  // the RAM upload
    {"HystMin_btn", nullptr, 1, true},             // a switch threshold, uploaded
};

INSTANTIATE_TEST_SUITE_P(
    Form, ExchangeTaps, ::testing::Combine(::testing::ValuesIn(kExchanges), ::testing::ValuesIn(kControls)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
}  // namespace formtest
