// The main form over the simulated Bluetooth backend: one paired converter simulator.
// Message boxes are recorded. The clock runs twice as fast: the form's animations end
// sooner, while the link's time-outs (500 ms and more) stay far above the stalls of a busy
// machine.
// Every wait is for an event, with a long real-time limit.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/FileForm.h"
#include "app/FormTestAccess.h"
#include "app/TabbedForm.h"
#include "app/core/ProgramState.h"
#include "link/RXTX.h"
#include "tools/converter-sim/bluetooth/SimBluetooth.h"
#include "livedata/Log_IAT_ECT_CORR.h"
#include "livedata/TabGrid.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Thread.h"
#include "table/Table_IAT_ECT_CORR.h"
#include "tests/common/QtTestUtil.h"
#include "tools/converter-sim/ConverterSim.h"

namespace formtest {

inline const std::string kConverterAddress = "00:1A:7D:DA:71:13";

class FormTest : public ::testing::Test {
protected:
    explicit FormTest(double speed = 2) : speed_(speed) {}

    void SetUp() override {
        // config.cfg lives in the current folder: each test starts in its own empty one
        // (a first start), and what the form saves there goes with it.
        ASSERT_TRUE(folder.isValid());
        savedFolder_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(folder.path()));
        PrepareFolder();
        plat::Clock::SetSpeed(speed_);
        converter.Start();
        world->AddConverter("Converter", kConverterAddress, &converter);
        form = std::make_unique<TTabbedForm>(world->Factory());
        // As the program main: the file browser after the main form, linked to it.
        File_frm = new TFile_frm(form.get());
        form->ConnectFileForm(File_frm);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), 60000));
        table = FormTestAccess::TableOf(*form);
        // A first start reports the missing file; nothing else is expected here.
        if (dialogs.Texts() == QStringList{QString::fromUtf8(appcore::kLoadFileNotExist)})
            dialogs.Clear();
    }

    // Runs in the test's folder before the form is made (a config.cfg to start with).
    virtual void PrepareFolder() {}

    void TearDown() override {
        form.reset();
        converter.Stop();
        EXPECT_TRUE(testutil::PumpUntil([] { return plat::Registry::LiveCount() == 0; }, 30000));
        plat::Clock::SetSpeed(1);
        QDir::setCurrent(savedFolder_);
    }

    // Connects over the simulated link and hands the transport to the table, as the link
    // watchdog does when it sees the connection.
    bool Connect() {
        TBTMethod* link = FormTestAccess::Link(*form);
        link->ConnectToBtThroughTask();
        if (!testutil::PumpUntil([link] { return link->FConnected.load(); }, 60000)) return false;
        FormTestAccess::RxTx(*form)->FConnected = 1;
        table->SetRxTx(FormTestAccess::RxTx(*form));
        return true;
    }

    // A "fiub" sent now that has arrived: the converter has everything sent before it.
    bool SentinelArrived() {
        const size_t before = converter.CommandCount("fiub");
        table->SendTpsSmoothing(1);
        return testutil::PumpUntil([&] { return converter.CommandCount("fiub") > before; }, 60000);
    }

    template <class T>
    T* Find(const char* name) {
        return form->findChild<T*>(QString::fromLatin1(name));
    }

    static void Tap(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

    double speed_;
    QTemporaryDir folder;
    QString savedFolder_;
    plat::DialogRecorder dialogs;
    sim::ConverterSim converter;
    std::shared_ptr<bt::sim::SimWorld> world = std::make_shared<bt::sim::SimWorld>();
    std::unique_ptr<TTabbedForm> form;
    Table* table = nullptr;
};

}  // namespace formtest
