// The program's start-up and shutdown through the real form: the first state with and
// without config.cfg, the listener order, the close in its states (dashboard running or
// stopped, a search, a table transfer) and an exception escaping an event handler.
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <stdexcept>

#include "app/Application.h"
#include "app/core/ProgramState.h"
#include "platform/Exceptions.h"
#include "tests/app/FormFixture.h"

namespace formtest {
namespace {

using Access = FormTestAccess;

const QString kFile = QStringLiteral("config.cfg");

// Records the ids of every message after the form's own listeners.
struct IdRecorder : TListener {
    std::vector<int> ids;
    void Dispatch(TBroadcastMsg& msg) override { ids.push_back(msg.MsgID); }
    int Count(int id) const { return static_cast<int>(std::count(ids.begin(), ids.end(), id)); }
};

// ---- start-up --------------------------------------------------------------------------

struct StartCase {
    const char* name;
    int languageByte;  // -1: no config.cfg
    bool english;
};

class StartUp : public FormTest, public ::testing::WithParamInterface<StartCase> {
protected:
    void PrepareFolder() override {
        if (GetParam().languageByte < 0) return;
        appcore::ProgramState s;
        s.language = static_cast<uint8_t>(GetParam().languageByte);
        s.gridBlock.assign(appcore::kGridBlockSize, 0);
        s.gridBlock[4] = 255;  // TPS range 0..255
        s.deviceAddress = kConverterAddress;
        s.tpsMinPoint = 10;
        s.tpsMaxPoint = 200;
        s.kickDownPoint = 220;
        const std::vector<uint8_t> bytes = appcore::EncodeProgramState(s);
        QFile f(kFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qint64>(bytes.size())),
                  static_cast<qint64>(bytes.size()));
    }
};

TEST_P(StartUp, LanguageDataFolderGridAndPoints) {
    const StartCase& c = GetParam();
    TTabbedForm& f = *form;
    EXPECT_EQ(f.Lang_txt->text(), c.english ? QStringLiteral("En") : QStringLiteral("Ru"));
    EXPECT_EQ(f.Bt_txt->text(), c.english ? QStringLiteral("Bluetooth devices")
                                          : QString::fromUtf8("Bluetooth устройства"));
    EXPECT_EQ(Access::Language(f) == 1, c.english);
    if (c.languageByte < 0) {
        // A first start: the defaults.
        EXPECT_EQ(Access::DataDir(f), QDir::currentPath());
        TTabGrid* grid = Access::Grid(f);
        int notDefault = 0;
        for (int r = 0; r < grid->FGrid->rowCount() - 1; ++r)
            for (int col = 1; col < grid->FGrid->columnCount(); ++col)
                if (grid->CellText(r, col) != QStringLiteral("25")) ++notDefault;
        EXPECT_EQ(notDefault, 0);
    } else {
        // The file holds no data folder, and a complete file applies no defaults.
        EXPECT_TRUE(Access::DataDir(f).isEmpty());
        EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('|').toStdString();
    }
    EXPECT_EQ(Access::Grid(f)->FTpsMin, 0);
    EXPECT_EQ(Access::Grid(f)->FTpsMax, 255);
    // The points: 0/255/255 unless the file holds others.
    const bool file = c.languageByte >= 0;
    EXPECT_EQ(Access::TpsMinPoint(f), file ? 10 : 0);
    EXPECT_EQ(Access::TpsMaxPoint(f), file ? 200 : 255);
    EXPECT_EQ(Access::KickDownPoint(f), file ? 220 : 255);
    EXPECT_EQ(f.TextConnection->text(), QString());
    EXPECT_EQ(f.MTabControl->currentWidget(), f.TabItem1);
}

INSTANTIATE_TEST_SUITE_P(, StartUp,
                         ::testing::Values(StartCase{"NoStateFile", -1, false},
                                           StartCase{"LanguageByte1", 1, true},
                                           StartCase{"LanguageByte0", 0, false},
                                           StartCase{"LanguageByte7", 7, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a machine whose Bluetooth cannot be used ---------------------------------------------

// Message 12 texts, as the Bluetooth page shows them.
struct StatusTexts : TListener {
    QStringList texts;
    void Dispatch(TBroadcastMsg& msg) override {
        if (msg.MsgID == msgConnectionText) texts << static_cast<TConnectionTextMsg&>(msg).Text;
    }
    // The complete log of each attempt that has ended.
    QStringList Attempts() const {
        const QString start = QString::fromUtf8("\n\n\nПопытка подключения");
        QStringList out;
        for (int i = 1; i < texts.size(); ++i)
            if (texts[i].startsWith(start) && texts[i].count('\n') == 3) out << texts[i - 1];
        return out;
    }
};

struct NoBluetoothCase {
    const char* name;
    const char* cause;  // what the adapter raises when it is enabled
};

class StartWithoutBluetooth : public FormTest,
                              public ::testing::WithParamInterface<NoBluetoothCase> {
protected:
    void PrepareFolder() override {
        world->SetEnableError(GetParam().cause);
        // Whether the window was up when each box came.
        dialogs.SetWhileShown([this] { windowShownAtBox.push_back(form && form->isVisible()); });
    }
    std::vector<bool> windowShownAtBox;
    StatusTexts status;  // subscribed for the whole life of the form
};

TEST_P(StartWithoutBluetooth, TheCauseIsOnTheBluetoothPageAndInEachAttempt) {
    const QString cause = QString::fromUtf8(GetParam().cause);
    TTabbedForm& f = *form;
    EXPECT_EQ(f.TextConnection->text(), cause);
    // One box with the cause, over the window and not before it.
    ASSERT_TRUE(testutil::PumpUntil([&] { return dialogs.Texts().contains(cause); }, 60000));
    testutil::Pump(100);
    ASSERT_EQ(dialogs.Texts().count(cause), 1) << dialogs.Texts().join('|').toStdString();
    const int box = static_cast<int>(dialogs.Texts().indexOf(cause));
    EXPECT_TRUE(windowShownAtBox.at(static_cast<size_t>(box)));

    // The search says the cause at every attempt, never that nothing is paired.
    Access::Broadcaster(f)->Subscribe(&status);
    Tap(f.BTTabSel_rect);
    ASSERT_TRUE(testutil::PumpUntil([&] { return status.Attempts().size() >= 2; }, 60000));
    for (const QString& log : status.Attempts()) {
        EXPECT_TRUE(log.endsWith("\n" + cause)) << log.toStdString();
        EXPECT_FALSE(log.contains("Not found paired bluetooth devices!")) << log.toStdString();
    }
    // The page shows it too (at the end of an attempt: the next one starts on a fresh text).
    EXPECT_TRUE(testutil::PumpUntil([&] { return f.TextConnection->text().contains(cause); }, 60000));
    // Once Bluetooth is there, the next attempt connects.
    world->SetEnableError("");
    ASSERT_TRUE(testutil::PumpUntil([&] { return f.MTabControl->currentIndex() == 3; }, 60000));
    EXPECT_EQ(dialogs.Texts().count(cause), 1);
}

INSTANTIATE_TEST_SUITE_P(
    , StartWithoutBluetooth,
    ::testing::Values(
        NoBluetoothCase{"NoSystemBus",
                        "Bluetooth: the system bus is not available (Not connected to D-Bus "
                        "server)"},
        NoBluetoothCase{"NoBluetoothService",
                        "Bluetooth: the Bluetooth service (bluetoothd) is not available: The name "
                        "org.bluez was not provided by any .service files"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormTest, ListenersAreFormTransportLogger) {
    const std::vector<TListener*>& listeners = Access::Broadcaster(*form)->Listeners();
    ASSERT_EQ(listeners.size(), 3u);
    EXPECT_EQ(listeners[0], static_cast<TListener*>(form.get()));
    EXPECT_EQ(listeners[1], static_cast<TListener*>(Access::RxTx(*form)));
    EXPECT_EQ(listeners[2], static_cast<TListener*>(Access::Log(*form)));
}

// ---- shutdown --------------------------------------------------------------------------

// The close closes the program's shutdown gate; each test opens it again before the next.
class Shutdown : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        Access::Broadcaster(*form)->Subscribe(&messages);
        QFile::remove(kFile);  // the first start saved nothing yet; whatever is there goes
    }
    void TearDown() override {
        form.reset();
        plat::Clock::ResetShutdown();
        FormTest::TearDown();
    }

    // Closes the form as the window manager does; the close handler runs inside.
    void CloseForm() {
        ASSERT_TRUE(form->close());
        closed_ = true;
    }

    // What every close leaves: config.cfg written, no worker left to touch the graph.
    void ExpectClosedCleanly() {
        EXPECT_TRUE(plat::Clock::ShuttingDown());
        EXPECT_EQ(plat::Registry::LiveCount(), 0) << "the close waits for every worker";
        EXPECT_TRUE(QFileInfo(kFile).isFile());
        EXPECT_GT(QFileInfo(kFile).size(), 0);
        // The graph goes afterwards without anything reaching a freed object.
        form.reset();
        EXPECT_EQ(plat::Registry::LiveCount(), 0);
    }

    IdRecorder messages;
    bool closed_ = false;
};

TEST_F(Shutdown, WhileTheDashboardRunsStopsItCancelsAndSaves) {
    ASSERT_TRUE(Connect());
    form->StartStop_rectClick();
    ASSERT_TRUE(testutil::PumpUntil([&] { return Access::Log(*form)->SampleCount() > 5; }, 60000));
    const size_t stopsBefore = converter.CommandCount("fius");
    messages.ids.clear();
    CloseForm();
    EXPECT_EQ(messages.Count(msgLogStop), 1);
    EXPECT_TRUE(form->Stop_img->isHidden());
    EXPECT_FALSE(Access::Link(*form)->FStreamActive.load());
    ExpectClosedCleanly();
    EXPECT_TRUE(testutil::PumpUntil(
        [&] { return converter.CommandCount("fius") > stopsBefore; }, 60000))
        << "the converter was told to stop streaming";
}

TEST_F(Shutdown, WhileStoppedSendsNoStop) {
    ASSERT_TRUE(Connect());
    CloseForm();
    EXPECT_EQ(messages.Count(msgLogStop), 0);
    ExpectClosedCleanly();
    EXPECT_TRUE(dialogs.Entries().empty()) << dialogs.Texts().join('|').toStdString();
}

TEST_F(Shutdown, DuringABluetoothSearch) {
    converter.SetSilent(true);  // the probe fails and the search goes on
    Access::Link(*form)->ConnectToBtThroughTask();
    ASSERT_TRUE(testutil::PumpUntil([&] { return converter.CommandCount("fius") > 0; }, 60000));
    ASSERT_GT(plat::Registry::LiveCount(), 0);
    CloseForm();
    EXPECT_FALSE(form->TimerBT->isActive()) << "no new search after the close";
    ExpectClosedCleanly();
}

TEST_F(Shutdown, DuringATableTransfer) {
    ASSERT_TRUE(Connect());
    converter.SetLinkTiming(0, 0.02);  // a read that takes long enough to close during it
    table->ReadFromConverter();
    ASSERT_TRUE(testutil::PumpUntil(
        [&] { return Access::RxTx(*form)->ExclusiveHolder() == TExchange::TableRead; }, 60000));
    CloseForm();
    ExpectClosedCleanly();
}

// ---- an exception escaping an event handler ---------------------------------------------

TEST_F(FormTest, AnEscapedExceptionIsShownAndTheProgramGoesOn) {
    struct Case {
        std::function<void()> raise;
        QString shown;
    };
    const Case cases[] = {
        {[] { throw plat::Exception("Handler failed", "EComPort"); }, QStringLiteral("Handler failed")},
        {[] { throw std::runtime_error("out of range"); }, QStringLiteral("out of range")},
        {[] { throw 42; }, QStringLiteral("Unknown exception")},
    };
    for (const Case& c : cases) {
        dialogs.Clear();
        // Delivered as the application delivers every event: the handler's exception is
        // caught there and goes to the form's handler.
        const bool handled = ProgramApplication::Deliver([&] {
            c.raise();
            return true;
        });
        EXPECT_FALSE(handled);
        ASSERT_EQ(dialogs.Entries().size(), 1u) << c.shown.toStdString();
        EXPECT_EQ(dialogs.Entries()[0].kind, plat::DialogRecorder::Kind::Exception);
        EXPECT_EQ(dialogs.Entries()[0].text, c.shown);
    }
    // Events are still served: the page bar switches pages.
    form->BTTabSel_rectClick(form->TabTabSel_rect);
    EXPECT_TRUE(testutil::PumpUntil([&] { return form->MTabControl->currentIndex() == 1; }, 60000));
}

}  // namespace
}  // namespace formtest
