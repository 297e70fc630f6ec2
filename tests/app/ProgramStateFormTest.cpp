// config.cfg through the real form: what a save writes from the controls, what a load
// applies to them in file order (their change handlers running), short files, and a save
// that fails without losing the old file. Each test runs in its own empty current folder.
#include <QFile>
#include <QFileInfo>

#include "app/core/ProgramState.h"
#include "livedata/core/Int32Stream.h"
#include "platform/chart/Chart.h"
#include "tests/app/FormFixture.h"

namespace formtest {
namespace {

using Access = FormTestAccess;

// Relative name, so saves and loads land in the current folder that each test gets for itself.
const QString kFile = QStringLiteral("config.cfg");
constexpr size_t kGrid = appcore::kGridBlockSize;  // the form's 100 x 15 grid
// The 38 bytes ahead of the grid are six one-byte settings, seven four-byte integers (28 bytes)
// and a four-byte chart flag: 6 + 28 + 4.
constexpr size_t kAddressAt = 38 + kGrid;

// An unopenable file yields a marker instead of an empty array, so a missing file cannot pass for
// a zero-length one.
QByteArray ReadAll(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The ASSERT macros need a void function and leave only this helper, so the calling test runs on
// after a failure here. The file is closed by the destructor on return, which makes the bytes
// ready for a load straight away.
void WriteAll(const QString& name, const QByteArray& bytes) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// One value for every field of the file, none of them a design value.
struct Settings {
    uint8_t language;
    int o2Type, o2Output, corrType, tpsSetup;
    bool vFall;
    int pulsations, fast, fine, idleRpm, idleTps, o2Ref, o2Offset;
    bool dashChart;
    int tpsMin, tpsMax;
    QString cell;  // one reference cell of the grid
    QString address;
    uint8_t minPoint, maxPoint, kickDown;
    int minVolts, maxVolts;
};

// Differs from kB in every field, so a field that a load skips or misplaces shows up. The cell
// "77" also differs from the fills 25 and 147 that the sensor type handler writes.
const Settings kA{1,  2,  1,     1,    1,    true, 33,  7,   9,   1234, 5,   40,
                  -3, false, 12, 200, "77", "AA:BB:CC:DD:EE:FF", 11, 222, 233, 1, 2};
// Repeats the values a fresh form holds, as the first-start test pins them in bytes.
const Settings kB{0,  0,   0,    0,  0, false, 10,  2,  4,   1500, 2,  25,
                  0,  true, 0,  255, "25", "UNKNOWN_ADDRESS", 0, 255, 255, 3, 6};

// Set puts a whole Settings into the live form and Expect compares the form with one. The usual
// pattern is to save one set, put the other in the controls, load, and expect the first again.
class ProgramStateForm : public FormTest {
protected:
    TTabGrid* Grid() { return Access::Grid(*form); }

    void Set(const Settings& s) {
        TTabbedForm& f = *form;
        Access::LanguageField(f) = s.language;
        f.ComboBoxO2->setCurrentIndex(s.o2Type);
        f.ComboBoxO2Output->setCurrentIndex(s.o2Output);
        f.ComboBoxAutoCorrType->setCurrentIndex(s.corrType);
        f.ComboBoxTpsSetup->setCurrentIndex(s.tpsSetup);
        (s.vFall ? f.VFall_rb : f.VRise_rb)->setChecked(true);
        f.MafPulsations_nbox->setValue(s.pulsations);
        f.Fast_nbox->setValue(s.fast);
        f.Fine_nbox->setValue(s.fine);
        f.ForcedIdleRpm_nbox->setValue(s.idleRpm);
        f.ForcedIdleTps_nbox->setValue(s.idleTps);
        f.O2Ref_numbox->setValue(s.o2Ref);
        f.O2Offset_numbox->setValue(s.o2Offset);
        f.DashChart->setVisible(s.dashChart);
        Grid()->FTpsMin = s.tpsMin;
        Grid()->FTpsMax = s.tpsMax;
        // Must come after the ComboBoxO2 change above, because that handler refills the whole grid
        // and would overwrite this cell.
        Grid()->SetCellText(3, 4, s.cell);
        Access::Link(f)->FDeviceAddress = s.address;
        Access::TpsMinPointField(f) = s.minPoint;
        Access::TpsMaxPointField(f) = s.maxPoint;
        Access::KickDownPointField(f) = s.kickDown;
        f.Min_ComboBox->setCurrentIndex(s.minVolts);
        f.Max_ComboBox->setCurrentIndex(s.maxVolts);
    }

    // The fields in file order; `upTo` ends the check before that field (a short file).
    void Expect(const Settings& s, appcore::StateField upTo = appcore::StateField::Max_ComboBox,
                bool includingLast = true) {
        using F = appcore::StateField;
        TTabbedForm& f = *form;
        // Relies on StateField being declared in file order. With upTo at FTabGrid and
        // includingLast left true, everything through the grid is compared and the address and
        // later fields are skipped.
        auto in = [&](F field) { return field < upTo || (field == upTo && includingLast); };
        if (in(F::FLanguage)) { EXPECT_EQ(Access::Language(f), s.language); }
        if (in(F::ComboBoxO2)) { EXPECT_EQ(f.ComboBoxO2->currentIndex(), s.o2Type); }
        if (in(F::ComboBoxO2Output)) { EXPECT_EQ(f.ComboBoxO2Output->currentIndex(), s.o2Output); }
        if (in(F::ComboBoxAutoCorrType)) { EXPECT_EQ(f.ComboBoxAutoCorrType->currentIndex(), s.corrType); }
        if (in(F::ComboBoxTpsSetup)) { EXPECT_EQ(f.ComboBoxTpsSetup->currentIndex(), s.tpsSetup); }
        if (in(F::VFall_rb)) {
            // Set only checks one of the two buttons and leaves the other to their mutual
            // exclusion, so both states are compared.
            EXPECT_EQ(f.VFall_rb->isChecked(), s.vFall);
            EXPECT_EQ(f.VRise_rb->isChecked(), !s.vFall);
        }
        if (in(F::MafPulsations_nbox)) { EXPECT_EQ(f.MafPulsations_nbox->value(), s.pulsations); }
        if (in(F::Fast_nbox)) { EXPECT_EQ(f.Fast_nbox->value(), s.fast); }
        if (in(F::Fine_nbox)) { EXPECT_EQ(f.Fine_nbox->value(), s.fine); }
        if (in(F::ForcedIdleRpm_nbox)) { EXPECT_EQ(f.ForcedIdleRpm_nbox->value(), s.idleRpm); }
        if (in(F::ForcedIdleTps_nbox)) { EXPECT_EQ(f.ForcedIdleTps_nbox->value(), s.idleTps); }
        if (in(F::O2Ref_numbox)) { EXPECT_EQ(f.O2Ref_numbox->value(), s.o2Ref); }
        if (in(F::O2Offset_numbox)) { EXPECT_EQ(f.O2Offset_numbox->value(), s.o2Offset); }
        // isHidden tells whether the chart itself was hidden. isVisible would also be false
        // whenever a parent window is not on screen.
        if (in(F::DashChart)) { EXPECT_EQ(!f.DashChart->isHidden(), s.dashChart); }
        if (in(F::FTabGrid)) {
            EXPECT_EQ(Grid()->FTpsMin, s.tpsMin);
            EXPECT_EQ(Grid()->FTpsMax, s.tpsMax);
            EXPECT_EQ(Grid()->CellText(3, 4), s.cell);
        }
        if (in(F::FDeviceAddress)) { EXPECT_EQ(Access::Link(f)->FDeviceAddress.Get(), s.address); }
        if (in(F::FTpsMinPoint)) { EXPECT_EQ(Access::TpsMinPoint(f), s.minPoint); }
        if (in(F::FTpsMaxPoint)) { EXPECT_EQ(Access::TpsMaxPoint(f), s.maxPoint); }
        if (in(F::FKickDownPoint)) { EXPECT_EQ(Access::KickDownPoint(f), s.kickDown); }
        if (in(F::Min_ComboBox)) { EXPECT_EQ(f.Min_ComboBox->currentIndex(), s.minVolts); }
        if (in(F::Max_ComboBox)) { EXPECT_EQ(f.Max_ComboBox->currentIndex(), s.maxVolts); }
    }

    // The text expected when a file exists but ends too early, a zero-length one included. A
    // missing file has a different text.
    QString LoadError() {
        return QString::fromUtf8(appcore::kLoadError2) + QStringLiteral("Stream read error");
    }
};

// The design values of a first start, byte for byte as the record lays them out.
TEST_F(ProgramStateForm, FirstStartSavesTheDesignValues) {
    form->SaveProgramState(kFile);
    const QByteArray b = ReadAll(kFile);
    // The 44 is the 38 bytes before the grid, one terminator after the address and five closing
    // bytes. The 15 is the length of UNKNOWN_ADDRESS.
    ASSERT_EQ(static_cast<size_t>(b.size()), 44 + kGrid + 15);
    // Six zero bytes for the one-byte settings, then seven little-endian integers: 10, 2, 4, 1500
    // (0x05dc, stored as dc 05 00 00), 2, 25 and 0.
    const QByteArray head = QByteArray::fromHex(
        "000000000000" "0a000000" "02000000" "04000000" "dc050000" "02000000" "19000000"
        "00000000");
    EXPECT_EQ(b.left(34).toHex(' '), head.toHex(' '));
    EXPECT_EQ(b.mid(34, 4).toHex(), QByteArray("01000000")) << "the dashboard chart is shown";
    // Sixteen bytes take in the literal's own terminating zero, so the terminator in the file is
    // checked along with the 15 characters.
    EXPECT_EQ(b.mid(kAddressAt, 16), QByteArray("UNKNOWN_ADDRESS", 16));
    EXPECT_EQ(b.right(5).toHex(), QByteArray("00ffff0306")) << "points 0/255/255, then 3 and 6";
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('|').toStdString();
}

TEST_F(ProgramStateForm, EveryFieldRoundTripsAndTwoSavesAreIdentical) {
    Set(kA);
    form->SaveProgramState(kFile);
    const QByteArray first = ReadAll(kFile);
    form->SaveProgramState(kFile);
    EXPECT_EQ(ReadAll(kFile), first);
    // The offset is the seventh integer: 6 one-byte settings plus 6 integers of 4 bytes put it at
    // byte 30. It is negative to show that the sign survives.
    EXPECT_EQ(first.mid(30, 4).toHex(), QByteArray("fdffffff")) << "an offset of -3";

    Set(kB);
    // Proves that the controls have really left kA. Without this, a load that did nothing could
    // still pass the check after it.
    Expect(kB);
    ASSERT_TRUE(form->LoadProgramState(kFile));
    Expect(kA);
    // Set(kB) left the range at 0 and 255, so labels showing 12 and 200 mean that the load
    // refreshes them together with the range.
    EXPECT_EQ(form->TpsMin_lbl->text(), QStringLiteral("Min=12"));
    EXPECT_EQ(form->TpsMax_lbl->text(), QStringLiteral("Max=200"));
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('|').toStdString();

    // And back: the design values survive a trip too (the empty address included).
    Set(kB);
    Access::Link(*form)->FDeviceAddress = QString();
    form->SaveProgramState(kFile);
    // An empty address takes only its terminator, which leaves the 44 fixed bytes and the grid.
    EXPECT_EQ(ReadAll(kFile).size(), static_cast<qsizetype>(44 + kGrid));
    Set(kA);
    ASSERT_TRUE(form->LoadProgramState(kFile));
    Settings noAddress = kB;
    // Set(kA) put a real address in the link before the load, so an empty one here means the load
    // cleared it. QString compares null and empty as equal.
    noAddress.address = QString();
    Expect(noAddress);
}

// Loading runs the controls' handlers as a user's change would: the sensor type refills
// the grid, and the grid block, read later, replaces that fill.
TEST_F(ProgramStateForm, ChangeHandlersRunInFileOrder) {
    Set(kA);  // sensor type 2, cell (3,4) "77"
    form->SaveProgramState(kFile);
    const QByteArray whole = ReadAll(kFile);

    // A combo box signals a change only when its index really changes, so this moves away from the
    // file's 1 to make the load run the handler. The sensor type is moved from 2 to 1 below for
    // the same reason.
    form->ComboBoxAutoCorrType->setCurrentIndex(0);
    WriteAll(QStringLiteral("short.cfg"), whole.left(4));  // through the correction type
    form->ComboBoxO2->setCurrentIndex(1);                  // fills the grid with 147
    EXPECT_EQ(Grid()->CellText(3, 4), QStringLiteral("147"));
    // The four bytes are language, sensor type, output and correction type. The load reports
    // failure at the missing fifth byte, yet the four already read have been applied.
    EXPECT_FALSE(form->LoadProgramState(QStringLiteral("short.cfg")));
    EXPECT_EQ(Grid()->CellText(3, 4), QStringLiteral("25")) << "type 2 fills with 25";
    EXPECT_EQ(form->CorrType_lbl->text(), form->ComboBoxAutoCorrType->itemText(1));

    ASSERT_TRUE(form->LoadProgramState(kFile));
    EXPECT_EQ(Grid()->CellText(3, 4), QStringLiteral("77")) << "the file's grid comes last";
}

TEST_F(ProgramStateForm, FileEndingInsideTheAddressKeepsWhatWasReadAndFails) {
    Set(kA);
    form->SaveProgramState(kFile);
    const QByteArray whole = ReadAll(kFile);
    // Leaves "AA:BB" with no terminator, so the grid block is complete and the address is not.
    WriteAll(kFile, whole.left(static_cast<qsizetype>(kAddressAt + 5)));
    Set(kB);
    dialogs.Clear();
    EXPECT_FALSE(form->LoadProgramState(kFile));
    EXPECT_EQ(dialogs.Texts(), QStringList{LoadError()});
    // Everything up to and including the grid now comes from the file. The checks below show that
    // the address and what follows it still hold kB.
    Expect(kA, appcore::StateField::FTabGrid);
    EXPECT_EQ(Access::Link(*form)->FDeviceAddress.Get(), kB.address) << "a cut address is no address";
    EXPECT_EQ(Access::TpsMinPoint(*form), kB.minPoint);
    EXPECT_EQ(form->Min_ComboBox->currentIndex(), kB.minVolts);
}

TEST_F(ProgramStateForm, ZeroLengthFileAppliesNothing) {
    WriteAll(kFile, QByteArray());
    // Puts non-default values in the controls, so resetting them to defaults would be noticed as
    // well as loading something.
    Set(kA);
    EXPECT_FALSE(form->LoadProgramState(kFile));
    EXPECT_EQ(dialogs.Texts(), QStringList{LoadError()});
    Expect(kA);
}

TEST_F(ProgramStateForm, MissingFileIsReported) {
    EXPECT_FALSE(form->LoadProgramState(QStringLiteral("none.cfg")));
    EXPECT_EQ(dialogs.Texts(), QStringList{QString::fromUtf8(appcore::kLoadFileNotExist)});
}

// A save that cannot complete leaves the last good file as it was.
TEST_F(ProgramStateForm, FailedSaveKeepsTheOldFile) {
    Set(kA);
    form->SaveProgramState(kFile);
    const QByteArray old = ReadAll(kFile);
    Set(kB);
    {
        // The inner block ends the limit's life right after the save, before the checks that
        // follow.
        testutil::FileSizeLimit limit(1000);  // the write fails half-way
        form->SaveProgramState(kFile);
    }
    EXPECT_EQ(ReadAll(kFile), old);
    // An ASSERT, because the next check indexes the first text and must not run on an empty list.
    ASSERT_EQ(dialogs.Texts().size(), 1);
    EXPECT_TRUE(dialogs.Texts()[0].startsWith(QString::fromUtf8(appcore::kSaveError2)))
        << dialogs.Texts()[0].toStdString();
    // Hidden files are listed too, so a leftover temporary file with a hidden name would also be
    // found.
    EXPECT_EQ(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{kFile})
        << "no half-written file is left beside it";
}

// What cannot be replaced is reported with the text for an old file that cannot go, and
// stays as it was.
TEST_F(ProgramStateForm, SaveOverADirectoryLeavesItAndSaysSo) {
    // A directory holding the file's name is something a save cannot replace with a file.
    ASSERT_TRUE(QDir().mkdir(kFile));
    form->SaveProgramState(kFile);
    EXPECT_EQ(dialogs.Texts(), QStringList{QString::fromUtf8(appcore::kSaveError1)});
    EXPECT_TRUE(QFileInfo(kFile).isDir());
    EXPECT_EQ(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{kFile});
}

// A file that ends after the grid block: what was read stays, the defaults replace the
// language, the grid and its TPS range, and the range labels follow the range.
class ShortStateAtStart : public ProgramStateForm {
protected:
    // The test body never calls LoadProgramState: the form reads this file by itself as it starts,
    // so the file has to be in place before the form exists.
    void PrepareFolder() override {
        appcore::ProgramState s;
        s.language = 1;
        s.comboBoxAutoCorrType = 1;
        s.fast = 7;
        s.dashChartVisible = true;
        // The range opens the grid block as two four-byte integers, which is why the cell loop
        // below starts at byte 8.
        for (int32_t v : {12, 200}) {
            auto b = live::PackInt32(v);
            s.gridBlock.insert(s.gridBlock.end(), b.begin(), b.end());
        }
        // Each cell takes two bytes. The value 30 is not the default 25, so the test can tell a
        // replaced grid from a loaded one.
        for (size_t i = 8; i < kGrid; i += 2) s.gridBlock.insert(s.gridBlock.end(), {0, 30});
        s.deviceAddress = "AA:BB:CC:DD:EE:FF";
        // A full record is encoded first and then cut three characters into the address, which
        // keeps every earlier field valid.
        const std::vector<uint8_t> bytes = appcore::EncodeProgramState(s);
        WriteAll(kFile, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<qsizetype>(kAddressAt + 3)));
    }
};

TEST_F(ShortStateAtStart, DefaultsReplaceLanguageGridAndRangeOnly) {
    EXPECT_EQ(Access::Language(*form), 0);
    EXPECT_EQ(form->Lang_txt->text(), QStringLiteral("Ru"));
    EXPECT_EQ(form->Bt_txt->text(), QString::fromUtf8("Bluetooth устройства"));
    EXPECT_EQ(Grid()->FTpsMin, 0);
    EXPECT_EQ(Grid()->FTpsMax, 255);
    EXPECT_EQ(form->TpsMin_lbl->text(), QStringLiteral("Min=0"));
    EXPECT_EQ(form->TpsMax_lbl->text(), QStringLiteral("Max=255"));
    EXPECT_EQ(Grid()->CellText(3, 4), QStringLiteral("25"));
    // The data folder becomes the current one on this path, whereas a complete file leaves it
    // empty, as the English start below shows.
    EXPECT_EQ(Access::DataDir(*form), QDir::currentPath());
    // This and the next value were in the file and differ from the design values 0 and 2, so they
    // show that the defaults do not touch every setting.
    EXPECT_EQ(form->ComboBoxAutoCorrType->currentIndex(), 1);
    EXPECT_EQ(form->Fast_nbox->value(), 7);
    EXPECT_EQ(Access::Link(*form)->FDeviceAddress.Get(), QStringLiteral("UNKNOWN_ADDRESS"));
}

// A complete file whose language byte is 1 starts in English; the data folder stays empty.
class EnglishStateAtStart : public ProgramStateForm {
protected:
    void PrepareFolder() override {
        appcore::ProgramState s;
        s.language = 1;
        s.comboBoxTpsSetup = 1;
        s.gridBlock.assign(kGrid, 0);
        // Byte 4 is the low byte of the little-endian upper limit, and the four zeros before it
        // are the lower one.
        s.gridBlock[4] = 255;  // TPS range 0..255
        s.deviceAddress = kConverterAddress;
        s.minComboBox = 3;
        s.maxComboBox = 6;
        const std::vector<uint8_t> bytes = appcore::EncodeProgramState(s);
        WriteAll(kFile, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<qsizetype>(bytes.size())));
    }
};

TEST_F(EnglishStateAtStart, StartsInEnglishWithTheValuesRead) {
    EXPECT_EQ(Access::Language(*form), 1);
    EXPECT_EQ(form->Lang_txt->text(), QStringLiteral("En"));
    EXPECT_EQ(form->Bt_txt->text(), QStringLiteral("Bluetooth devices"));
    // Index 1 came from the file, and its text must be the English item, so this checks the
    // selection and the translation together.
    EXPECT_EQ(form->ComboBoxTpsSetup->currentText(), QStringLiteral("Volts V"));
    EXPECT_TRUE(Access::DataDir(*form).isEmpty());
    EXPECT_EQ(Access::Link(*form)->FDeviceAddress.Get(), QString::fromStdString(kConverterAddress));
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('|').toStdString();
}

}  // namespace
}  // namespace formtest
