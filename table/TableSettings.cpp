// The settings cells and their boxes, cell reads, and the history entries.
#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QLocale>
#include <QSpinBox>

#include "platform/Exceptions.h"
#include "table/Table_IAT_ECT_CORR.h"
#include "table/core/Settings.h"

namespace {

// The box's text without prefix and suffix; an absent box reads as empty.
QString BoxText(const QAbstractSpinBox* box) {
    if (!box) return QString();
    // cleanText belongs to the two concrete spin box classes and not to their base, hence the
    // casts; another kind of box gives its full text.
    if (auto* d = qobject_cast<const QDoubleSpinBox*>(box)) return d->cleanText();
    if (auto* i = qobject_cast<const QSpinBox*>(box)) return i->cleanText();
    return box->text();
}

// A null box fails both casts and is skipped. An integer box drops the fraction, so 3.7 is shown
// as 3, and Qt holds the value within the box's own limits.
void SetBox(QAbstractSpinBox* box, double value) {
    if (auto* d = qobject_cast<QDoubleSpinBox*>(box))
        d->setValue(value);
    else if (auto* i = qobject_cast<QSpinBox*>(box))
        i->setValue(static_cast<int>(value));
}

// An absent box passes an empty string to the parser.
int32_t BoxInteger(const QAbstractSpinBox* box) {
    // The text goes through the system's 8-bit form, as the integer parsing expects.
    return tab::ParseBoxInteger(BoxText(box).toLocal8Bit().toStdString());
}

}  // namespace

void Table::SetRxTx(TRXTX* rxtx) { FRxTx = rxtx; }

void Table::SetDefaultSettings(int32_t) { tab::SetDefaultSettings(FTabImage); }

// Fills the boxes from the table, the opposite direction to CollectSettings. LoadTabFile calls it
// once the new image is in place.
void Table::ShowSettings(int32_t) {
    const tab::ShownSettings s = tab::ShowSettings(FTabImage);
    SetBox(FMafTimeBox, static_cast<double>(s.mafTime));
    SetBox(FTresholdBox, static_cast<double>(s.treshold));
    SetBox(FEnrichmentBox, static_cast<double>(s.enrichment));
    SetBox(FEnleanmentBox, static_cast<double>(s.enleanment));
    SetBox(FSmoothMafBox, static_cast<double>(s.smoothMaf));
    SetBox(FSmoothTpsBox, s.smoothTps);
    SetBox(FSmoothRpmBox, static_cast<double>(s.smoothRpm));
    SetBox(FTpsThresholdBox, static_cast<double>(s.tpsThreshold));
    if (FIswInvertBox) FIswInvertBox->setChecked(s.iswInvert);
    if (FWotInvertBox) FWotInvertBox->setChecked(s.wotInvert);
}

// Writes the boxes back into the table. The integer boxes are read before the call, while the TPS
// smoothing box is read through the callback, when tab::CollectSettings asks for it. SaveTabFile
// calls this before encoding, so an exception from here stops the save before anything is
// committed.
void Table::CollectSettings(int32_t) {
    const tab::IntegerBoxes boxes{BoxInteger(FMafTimeBox),    BoxInteger(FTresholdBox),
                                  BoxInteger(FEnrichmentBox), BoxInteger(FEnleanmentBox),
                                  BoxInteger(FSmoothMafBox),  BoxInteger(FSmoothRpmBox)};
    tab::CollectSettings(FTabImage, boxes, [this] {
        const QString text = BoxText(FSmoothTpsBox);
        bool ok = false;
        // Parsed by the application's default locale: where the comma is the decimal sign, "0,5"
        // reads as 0.5.
        const double v = QLocale().toDouble(text.trimmed(), &ok);
        // Empty text does not parse either, so an absent box ends in this exception too.
        if (!ok)
            throw plat::Exception(
                QStringLiteral("'%1' is not a valid floating point value").arg(text).toStdString(),
                "EConvertError");
        return v;
    });
}

// An index that is no cell reads as 0, the same as a cell holding 0. The check comes before the
// cast, which would turn a negative index into a huge one.
int32_t Table::GetCell(int32_t index, int32_t) const {
    return tab::IsCell(index) ? FTabImage[static_cast<size_t>(index)] : 0;
}

// These four getters return the cell's low byte only: 300 would come back as 44 and -1 as 255.
uint8_t Table::GetIswMin() const { return static_cast<uint8_t>(FTabImage[tab::kIswMin] & 0xFF); }
uint8_t Table::GetIswMax() const { return static_cast<uint8_t>(FTabImage[tab::kIswMax] & 0xFF); }
uint8_t Table::GetWotMin() const { return static_cast<uint8_t>(FTabImage[tab::kWotMin] & 0xFF); }
uint8_t Table::GetWotMax() const { return static_cast<uint8_t>(FTabImage[tab::kWotMax] & 0xFF); }

// Hands over the current state, so whether the call stands before or after a change decides what
// the entry holds: the edits push afterwards, InterpolateClick pushes before it clears the marks.
void Table::PushHistory() { FUndoHistory.Push(FUndoPos, State()); }

// LoadTabFile calls this in place of PushHistory, once the loaded table is the current state.
void Table::RestartHistory() { FUndoHistory.Restart(FUndoPos, State()); }
