// One start-close cycle of the whole program: config.cfg of the previous cycle is in the
// current folder; the form must come up with that cycle's settings, then this cycle
// changes them through the controls and closes. The settings of cycle i are a fixed
// function of i, so cycle i + 1 knows what to find.
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSpinBox>
#include <QVariant>
#include <cstdio>

#include "app/core/ProgramState.h"
#include "platform/Clock.h"
#include "platform/CommonTexts.h"
#include "platform/Thread.h"
#include "platform/chart/Chart.h"
#include "tools/reliability/Harness.h"
#include "tools/reliability/Runs.h"

namespace rel {
namespace {

const QString kStateFile = QString::fromLatin1(texts::kStateFileName);

// A value of the box's own range picked by `n`.
int InRange(const QSpinBox* box, int n) {
    const int span = box->maximum() - box->minimum() + 1;
    return box->minimum() + (n % span + span) % span;
}
int InRange(const QDoubleSpinBox* box, int n) {
    const int lo = static_cast<int>(box->minimum()), hi = static_cast<int>(box->maximum());
    const int span = hi - lo + 1;
    return lo + (n % span + span) % span;
}
int ItemOf(const QComboBox* box, int n) {
    return box->count() ? n % box->count() : -1;
}

// What cycle i leaves behind.
struct CycleSettings {
    bool english;
    int comboO2, comboO2Output, autoCorrType, tpsSetup, minCombo, maxCombo;
    bool vFall;
    bool dashChart;  // the dashboard's chart shown (else the mini gauges)
    int mafPulsations, fast, fine, forcedIdleRpm, forcedIdleTps, o2Offset, o2Ref;
    int gridRow, gridCol;
    QString gridText;
    uint8_t tpsMin, tpsMax, kickDown;
    bool connects;  // the cycle searches and connects: the converter's address is saved
};

CycleSettings SettingsOf(TTabbedForm& f, int i) {
    CycleSettings s;
    s.english = i % 2 == 1;
    s.comboO2 = ItemOf(f.ComboBoxO2, i);
    s.comboO2Output = ItemOf(f.ComboBoxO2Output, i / 2);
    s.autoCorrType = ItemOf(f.ComboBoxAutoCorrType, i / 3);
    s.tpsSetup = ItemOf(f.ComboBoxTpsSetup, i / 5);
    s.minCombo = ItemOf(f.Min_ComboBox, i / 7);
    s.maxCombo = ItemOf(f.Max_ComboBox, i / 11);
    s.vFall = (i / 4) % 2 == 1;
    s.dashChart = (i / 3) % 2 == 0;
    s.mafPulsations = InRange(f.MafPulsations_nbox, 3 + i);
    s.fast = InRange(f.Fast_nbox, 7 * i + 1);
    s.fine = InRange(f.Fine_nbox, 5 * i + 2);
    s.forcedIdleRpm = InRange(f.ForcedIdleRpm_nbox, 37 * i + 700);
    s.forcedIdleTps = InRange(f.ForcedIdleTps_nbox, 3 * i + 1);
    s.o2Offset = InRange(f.O2Offset_numbox, 11 * i - 50);
    s.o2Ref = InRange(f.O2Ref_numbox, 13 * i + 20);
    s.gridRow = (7 * i) % (f.StringGrid2->rowCount() - 1);
    s.gridCol = 1 + (3 * i) % (f.StringGrid2->columnCount() - 1);
    s.gridText = QString::number(10 + (i * 17) % 190);
    s.tpsMin = static_cast<uint8_t>(i % 60);
    s.tpsMax = static_cast<uint8_t>(150 + i % 70);
    s.kickDown = static_cast<uint8_t>(220 + i % 30);
    s.connects = i % 10 == 5;
    return s;
}

// Each change as the user makes it: the language button, the boxes and buttons, an edit
// of a cell of the O2 grid. The TPS points are captured from live data by the program;
// here they are set as such a capture leaves them.
bool Apply(Harness& h, const CycleSettings& s, Checks& c) {
    TTabbedForm& f = h.Form();
    if ((FormTestAccess::Language(f) == 1) != s.english) {
        f.Lang_txtClick();
        const QString want = s.english ? QStringLiteral("En") : QStringLiteral("Ru");
        if (!c.Check(PumpUntil([&] { return f.Lang_txt->text() == want; }),
                     QStringLiteral("the language button did not switch to ") + want))
            return false;
    }
    f.ComboBoxO2->setCurrentIndex(s.comboO2);  // fills the grid
    f.ComboBoxO2Output->setCurrentIndex(s.comboO2Output);
    f.ComboBoxAutoCorrType->setCurrentIndex(s.autoCorrType);
    f.ComboBoxTpsSetup->setCurrentIndex(s.tpsSetup);
    f.Min_ComboBox->setCurrentIndex(s.minCombo);
    f.Max_ComboBox->setCurrentIndex(s.maxCombo);
    (s.vFall ? f.VFall_rb : f.VRise_rb)->setChecked(true);
    if (s.dashChart)
        f.SpeedButton3Click();
    else
        f.DashChartGesture(kGestureLongTap);
    f.MafPulsations_nbox->setValue(s.mafPulsations);
    f.Fast_nbox->setValue(s.fast);
    f.Fine_nbox->setValue(s.fine);
    f.ForcedIdleRpm_nbox->setValue(s.forcedIdleRpm);
    f.ForcedIdleTps_nbox->setValue(s.forcedIdleTps);
    f.O2Offset_numbox->setValue(s.o2Offset);
    f.O2Ref_numbox->setValue(s.o2Ref);
    f.FillO2RefGrid_btn->click();  // the whole grid to the reference
    FormTestAccess::Grid(f)->SetCellText(s.gridRow, s.gridCol, s.gridText);
    FormTestAccess::TpsMinPointField(f) = s.tpsMin;
    FormTestAccess::TpsMaxPointField(f) = s.tpsMax;
    FormTestAccess::KickDownPointField(f) = s.kickDown;
    if (s.connects) {
        // The user's search: the watchdog sees the connection, reads the table and opens
        // the dashboard.
        h.StartSearch();
        if (!c.Check(PumpUntil([&] {
                         return f.MTabControl->currentIndex() == 3 && !f.TimerBT->isActive() &&
                                h.toasts->Has(QStringLiteral("OK"));
                     }),
                     QStringLiteral("the search did not end in a connection and a table read")))
            return false;
    }
    return true;
}

// The form as cycle i left it.
void ExpectRestored(Harness& h, const CycleSettings& s, Checks& c) {
    TTabbedForm& f = h.Form();
    auto eq = [&](auto got, auto want, const char* what) {
        c.Check(got == want, QStringLiteral("%1: restored %2, expected %3")
                                 .arg(QString::fromLatin1(what))
                                 .arg(QVariant::fromValue(got).toString())
                                 .arg(QVariant::fromValue(want).toString()));
    };
    eq(FormTestAccess::Language(f) == 1, s.english, "language");
    eq(f.Lang_txt->text(), s.english ? QStringLiteral("En") : QStringLiteral("Ru"),
       "language button");
    eq(f.ComboBoxO2->currentIndex(), s.comboO2, "O2 sensor type");
    eq(f.ComboBoxO2Output->currentIndex(), s.comboO2Output, "O2 output");
    eq(f.ComboBoxAutoCorrType->currentIndex(), s.autoCorrType, "correction type");
    eq(f.ComboBoxTpsSetup->currentIndex(), s.tpsSetup, "TPS setup");
    eq(f.Min_ComboBox->currentIndex(), s.minCombo, "TPS min volts");
    eq(f.Max_ComboBox->currentIndex(), s.maxCombo, "TPS max volts");
    eq(f.VFall_rb->isChecked(), s.vFall, "falling voltage");
    eq(!f.DashChart->isHidden(), s.dashChart, "dashboard chart shown");
    eq(f.MafPulsations_nbox->value(), s.mafPulsations, "MAF pulsations");
    eq(f.Fast_nbox->value(), s.fast, "fast");
    eq(f.Fine_nbox->value(), s.fine, "fine");
    eq(f.ForcedIdleRpm_nbox->value(), s.forcedIdleRpm, "forced idle rpm");
    eq(f.ForcedIdleTps_nbox->value(), s.forcedIdleTps, "forced idle TPS");
    eq(f.O2Offset_numbox->value(), s.o2Offset, "O2 offset");
    eq(static_cast<int>(f.O2Ref_numbox->value()), s.o2Ref, "O2 reference");
    TTabGrid* grid = FormTestAccess::Grid(f);
    eq(grid->CellText(s.gridRow, s.gridCol), s.gridText, "edited O2 grid cell");
    // Another cell of the grid holds the reference the whole grid was filled with.
    const int otherRow = (s.gridRow + 1) % (f.StringGrid2->rowCount() - 1);
    eq(grid->CellText(otherRow, s.gridCol), QString::number(s.o2Ref), "filled O2 grid cell");
    eq(static_cast<int>(FormTestAccess::TpsMinPoint(f)), static_cast<int>(s.tpsMin),
       "TPS min point");
    eq(static_cast<int>(FormTestAccess::TpsMaxPoint(f)), static_cast<int>(s.tpsMax),
       "TPS max point");
    eq(static_cast<int>(FormTestAccess::KickDownPoint(f)), static_cast<int>(s.kickDown),
       "kick-down point");
}

}  // namespace

int RunCycle(int index) {
    Checks c;
    const bool first = index == 0;
    const QByteArray before = ReadAll(kStateFile);
    c.Check(first || !before.isEmpty(),
            QStringLiteral("config.cfg of the previous cycle is missing"));
    Harness h(HarnessOptions{});
    if (!c.Check(h.Start(), QStringLiteral("the form was not shown"))) return 1;
    TTabbedForm& f = h.Form();
    const QStringList startDialogs = h.dialogs.Texts();
    if (first) {
        c.Check(startDialogs == QStringList{QString::fromUtf8(appcore::kLoadFileNotExist)},
                QStringLiteral("first start: ") + startDialogs.join('|'));
    } else {
        c.Check(startDialogs.isEmpty(), QStringLiteral("start: ") + startDialogs.join('|'));
        ExpectRestored(h, SettingsOf(f, index - 1), c);
        // Every field: what the restored form saves is what the last close saved.
        f.SaveProgramState(QStringLiteral("restored.cfg"));
        c.Check(ReadAll(QStringLiteral("restored.cfg")) == before,
                QStringLiteral("the restored form saves other bytes than the last close saved"));
        QFile::remove(QStringLiteral("restored.cfg"));
        if (SettingsOf(f, index - 1).connects || index > 5)
            c.Check(FormTestAccess::Link(f)->FDeviceAddress.Get() ==
                        QString::fromStdString(kConverterAddress),
                    QStringLiteral("the converter's address was not kept: ") +
                        FormTestAccess::Link(f)->FDeviceAddress.Get());
    }
    h.dialogs.Clear();
    Apply(h, SettingsOf(f, index), c);
    const int64_t closeMs = h.Close();
    std::printf("close-ms: %lld\n", static_cast<long long>(closeMs));
    QString why;
    c.Check(StateFileComplete(kStateFile, &why),
            QStringLiteral("config.cfg after the close: ") + why);
    c.Check(plat::Registry::LiveCount() == 0, QStringLiteral("a worker outlived the close"));
    c.Check(h.dialogs.Texts().isEmpty(), QStringLiteral("dialogs: ") + h.dialogs.Texts().join('|'));
    h.Destroy();
    return c.Failures() ? 1 : 0;
}

}  // namespace rel
