// A table object set up on its own form-less widgets, with recorded toasts and dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/NumberBox.h"
#include "platform/chart/Chart.h"
#include "table/Table_IAT_ECT_CORR.h"
#include "tests/common/QtTestUtil.h"

// Sets up a Table on real widgets that belong to no form and keeps what it reports, so that tests
// can drive it and read the outcome back. Build makes the charts and input boxes, hands them to
// Setup and routes progress texts and toasts into string lists. SetUp builds with the trained
// curve shown. A test may call Build again for another setup; this replaces the table, charts and
// boxes, so pointers taken before it must not be used afterwards.
class TableFixture : public ::testing::Test {
protected:
    void SetUp() override { Build(true); }
    void TearDown() override {
        table.reset();
        // The speed is set through a static call, so a test that changed it would alter the timing
        // of the next one.
        plat::Clock::SetSpeed(1);
    }

    QSpinBox* IntBox() {
        auto* b = new QSpinBox(&host);
        // A QSpinBox starts with the range 0..99 and clamps, so a cell value of 255 would show as
        // 99.
        b->setRange(-100000, 100000);
        return b;
    }

    void Build(bool showTrained) {
        // The old table goes first because it was given raw pointers to the chart replaced below.
        table.reset();
        tableChart.reset(new plat::Chart);
        tableChart->resize(800, 600);
        tableChart->show();
        dashChart.reset(new plat::Chart);
        dashChart->resize(800, 600);
        smoothMaf = IntBox();
        smoothRpm = IntBox();
        mafTime = IntBox();
        treshold = IntBox();
        enrichment = IntBox();
        enleanment = IntBox();
        tpsThreshold = IntBox();
        smoothTps = new plat::NumberBox(&host);
        smoothTps->setDecimals(1);
        // The range of a signed byte in tenths: -128 gives -12.8 and 127 gives 12.7.
        smoothTps->setRange(-12.8, 12.7);
        iswInvert = new QCheckBox(&host);
        wotInvert = new QCheckBox(&host);
        table.reset(new Table);
        table->Setup(tableChart.get(), showTrained, true, iswInvert, wotInvert,
                     QStringLiteral("Tab1"), 0xFFFF0000, QStringLiteral("Tab2"), 0xFF0000FF,
                     smoothMaf, smoothTps, smoothRpm, mafTime, treshold, enrichment, enleanment,
                     tpsThreshold, [this](const QString& t) { progress << t; },
                     [this](const QString& t) {
                         messages << t;
                         if (onMessage) onMessage(t);
                     });
        testutil::Pump(20);  // lay the chart out
    }

    QStringList BoxTexts() const {
        // In the order of the image cells 256..263, so the list can be compared with the cells
        // directly.
        return {mafTime->text(),    treshold->text(),  enrichment->text(), enleanment->text(),
                smoothMaf->text(),  smoothTps->text(), smoothRpm->text(),  tpsThreshold->text()};
    }

    // Types a text that is no number into the TPS smoothing box.
    void SpoilSmoothTps() { smoothTps->findChild<QLineEdit*>()->setText(QStringLiteral("abc")); }

    plat::DialogRecorder dialogs;
    QWidget host;
    std::unique_ptr<plat::Chart> tableChart, dashChart;
    QSpinBox *smoothMaf, *smoothRpm, *mafTime, *treshold, *enrichment, *enleanment, *tpsThreshold;
    plat::NumberBox* smoothTps;
    QCheckBox *iswInvert, *wotInvert;
    QStringList progress, messages;
    // Run inside the fading toast, as the pending events a toast processes.
    std::function<void(const QString&)> onMessage;
    // Declared last and so destroyed first, while the charts, boxes and lists it was given still
    // exist.
    std::unique_ptr<Table> table;
};
