// config.cfg: the user's settings from one run to the next, as appcore's ProgramState
// record. The file is opened by the bare name the caller gives, so it lives in the current
// folder. Load applies each field through its control in file order, so the controls'
// change handlers run as after a user's change.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <exception>

#include "app/TabbedForm.h"
#include "app/core/FormTexts.h"
#include "app/core/ProgramState.h"
#include "link/MyLib/Sw/Bluetooth/BTConfig.h"
#include "livedata/TabGrid.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/NativeName.h"
#include "platform/SafeLoad.h"
#include "platform/SafeSave.h"
#include "platform/chart/Chart.h"

using appcore::StateField;

namespace {

QString Text(const char* s) { return QString::fromUtf8(s); }

// An integer number box's value; a box with decimals takes the integer as it is.
void SetNumber(QAbstractSpinBox* box, int32_t value) {
    if (auto* s = qobject_cast<QSpinBox*>(box))
        s->setValue(value);
    else if (auto* d = qobject_cast<QDoubleSpinBox*>(box))
        d->setValue(value);
}

double NumberOf(const QAbstractSpinBox* box) {
    if (auto* s = qobject_cast<const QSpinBox*>(box)) return s->value();
    if (auto* d = qobject_cast<const QDoubleSpinBox*>(box)) return d->value();
    return 0;
}

}  // namespace

void TTabbedForm::ShowTpsRange() {
    TpsMin_lbl->setText(QStringLiteral("Min=") + QString::number(FTabGrid->FTpsMin));
    TpsMax_lbl->setText(QStringLiteral("Max=") + QString::number(FTabGrid->FTpsMax));
}

void TTabbedForm::ApplyDefaults() {
    FLanguage = appcore::kRussian;
    Lang_txt->setText(QString::fromUtf8(appcore::LanguageButtonFor(FLanguage).data()));
    SetLanguage(FLanguage);
    FDataDir = plat::CurrentFolder();
    FTabGrid->FillDefaults(25, 6500, 100);
    FTabGrid->FTpsMin = 0;
    FTabGrid->FTpsMax = 255;
    // A short file may have set the labels from a range that is no longer the grid's.
    ShowTpsRange();
}

void TTabbedForm::SaveProgramState(const QString& fileName) {
    appcore::ProgramState s;
    s.language = FLanguage;
    s.comboBoxO2 = ComboBoxO2->currentIndex();
    s.comboBoxO2Output = ComboBoxO2Output->currentIndex();
    s.comboBoxAutoCorrType = ComboBoxAutoCorrType->currentIndex();
    s.comboBoxTpsSetup = ComboBoxTpsSetup->currentIndex();
    s.vFallChecked = VFall_rb->isChecked();
    s.mafPulsations = NumberOf(MafPulsations_nbox);
    s.fast = NumberOf(Fast_nbox);
    s.fine = NumberOf(Fine_nbox);
    s.forcedIdleRpm = NumberOf(ForcedIdleRpm_nbox);
    s.forcedIdleTps = NumberOf(ForcedIdleTps_nbox);
    s.o2Ref = NumberOf(O2Ref_numbox);
    s.o2Offset = NumberOf(O2Offset_numbox);
    // The chart's own flag: the page it sits on may not be shown.
    s.dashChartVisible = !DashChart->isHidden();
    QBuffer grid;
    grid.open(QIODevice::WriteOnly);
    FTabGrid->SaveToStream(grid);
    s.gridBlock.assign(grid.data().cbegin(), grid.data().cend());
    s.deviceAddress = FBTMethod->FDeviceAddress.Get().toLatin1().toStdString();
    s.tpsMinPoint = FTpsMinPoint;
    s.tpsMaxPoint = FTpsMaxPoint;
    s.kickDownPoint = FKickDownPoint;
    s.minComboBox = Min_ComboBox->currentIndex();
    s.maxComboBox = Max_ComboBox->currentIndex();
    const std::vector<uint8_t> bytes = appcore::EncodeProgramState(s);

    // The new file goes beside the old one and takes its place only when complete, so a
    // failed save keeps the settings of the last good one.
    const bool existed = QFileInfo::exists(fileName);
    const plat::SaveResult r =
        plat::SaveReplacing(fileName, bytes.data(), static_cast<int64_t>(bytes.size()));
    if (r.ok()) return;
    if (r.kind == plat::SaveResult::CantReplace && existed)
        plat::Dialogs::ShowMessage(Text(appcore::kSaveError1));
    else
        plat::Dialogs::ShowMessage(Text(appcore::kSaveError2) + r.error);
}

bool TTabbedForm::LoadProgramState(const QString& fileName) {
    if (!QFileInfo::exists(fileName)) {
        plat::Dialogs::ShowMessage(Text(appcore::kLoadFileNotExist));
        return false;
    }
    QString error;
    try {
        // Only a regular file, and only as much of it as a record can take: a FIFO would
        // hold the start in open(), a huge file would be read whole.
        QFile file;
        if (!plat::OpenForLoad(file, fileName, error)) {
            plat::Dialogs::ShowMessage(Text(appcore::kLoadError2) + error);
            return false;
        }
        const plat::LoadedBytes read = plat::ReadAtMost(file, appcore::kStateFileReadLimit);
        file.close();
        if (read.failed) {
            plat::Dialogs::ShowMessage(Text(appcore::kLoadError2) + read.error);
            return false;
        }
        // Bytes after a complete record are ignored, so the first kStateFileReadLimit
        // bytes are all a record can need.
        const QByteArray data = read.bytes.left(appcore::kStateFileReadLimit);
        const int cells = StringGrid2->rowCount() * StringGrid2->columnCount();
        const appcore::DecodeResult decoded = appcore::DecodeProgramState(
            reinterpret_cast<const uint8_t*>(data.constData()), static_cast<size_t>(data.size()),
            8 + 2 * static_cast<size_t>(cells - 1));

        for (const appcore::FieldValue& v : decoded.fields) {
            const QString name = QString::fromUtf8(appcore::NameOf(v.field).data());
            switch (v.field) {
                case StateField::FLanguage: FLanguage = static_cast<uint8_t>(v.number); break;
                case StateField::VFall_rb:
                    // The pair is exclusive: unchecking one means checking its partner.
                    (v.number ? VFall_rb : VRise_rb)->setChecked(true);
                    break;
                case StateField::DashChart: DashChart->setVisible(v.number != 0); break;
                case StateField::FTabGrid: {
                    QByteArray block(reinterpret_cast<const char*>(v.bytes.data()),
                                     static_cast<qsizetype>(v.bytes.size()));
                    QBuffer in(&block);
                    in.open(QIODevice::ReadOnly);
                    FTabGrid->LoadFromStream(in);
                    ShowTpsRange();
                    break;
                }
                case StateField::FDeviceAddress:
                    FBTMethod->FDeviceAddress = QString::fromLatin1(
                        reinterpret_cast<const char*>(v.bytes.data()),
                        static_cast<qsizetype>(v.bytes.size()));
                    break;
                case StateField::FTpsMinPoint: FTpsMinPoint = static_cast<uint8_t>(v.number); break;
                case StateField::FTpsMaxPoint: FTpsMaxPoint = static_cast<uint8_t>(v.number); break;
                case StateField::FKickDownPoint:
                    FKickDownPoint = static_cast<uint8_t>(v.number);
                    break;
                default:
                    switch (appcore::KindOf(v.field)) {
                        case appcore::FieldKind::ItemIndex:
                            findChild<QComboBox*>(name)->setCurrentIndex(v.number);
                            break;
                        case appcore::FieldKind::Number:
                            SetNumber(findChild<QAbstractSpinBox*>(name), v.number);
                            break;
                        default: break;
                    }
            }
        }
        if (!decoded.failure) return true;
        error = QString::fromStdString(decoded.failure->error);
    } catch (const plat::Exception& e) {
        error = QString::fromStdString(e.Message());
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    plat::Dialogs::ShowMessage(Text(appcore::kLoadError2) + error);
    return false;
}
