// The table object: the converter's 392-cell table image with its settings, editing and
// undo history, the table and dashboard charts, .tab files and the transfers.
//
// Threads: every method runs on the UI thread. The transfer threads (TableTransferThreads.h)
// reach the table only through plat::Synchronize and never outlive it: the destructor asks
// them to stop and waits for them (bounded), running their pending hand-overs meanwhile.
//
// Ownership: the charts, boxes and check boxes handed to Setup / SetupDashChart belong to
// the form and must outlive the table; the series and the hidden curve buttons belong to
// their chart. The transport (SetRxTx) is not owned and must outlive the table.
//
// Public state: the four lists of tab::TTabSnapshot (FTabImage, FEditMarks, FTrainedMarks,
// FTrained) are public for the main form and the logger; write them on the UI thread only.
#pragma once

#include <QObject>
#include <QRgb>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "link/RXTX.h"
#include "platform/Closing.h"
#include "table/core/Editing.h"
#include "table/core/History.h"
#include "table/core/TabImage.h"

class QAbstractButton;
class QAbstractSpinBox;
class QToolButton;

namespace plat {
class Chart;
class ChartSeries;
class Thread;
}  // namespace plat

class Table : public QObject, public tab::TTabSnapshot {
public:
    using TextCallback = std::function<void(const QString&)>;

    explicit Table(QObject* owner = nullptr);
    ~Table() override;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // ---- image, settings, history --------------------------------------------------
    void SetRxTx(TRXTX* rxtx);
    // `table` is the table number: every caller passes 1, the only table.
    void SetDefaultSettings(int32_t table);
    void ShowSettings(int32_t table);
    // The boxes into cells 256..263. Throws plat::Exception (class "EConvertError") when the
    // TPS smoothing box holds no number; cells 256..260 then keep their new values.
    void CollectSettings(int32_t table);
    // Cell `index` (0 outside 0..391); `code` is ignored.
    int32_t GetCell(int32_t index, int32_t code) const;
    uint8_t GetIswMin() const;
    uint8_t GetIswMax() const;
    uint8_t GetWotMin() const;
    uint8_t GetWotMax() const;
    void PushHistory();
    int32_t UndoPos() const { return FUndoPos; }
    int32_t HistoryCount() const { return FUndoHistory.Count(); }

    // ---- editing ---------------------------------------------------------------------
    void EditPoint(float x, float y);
    // Double click on the table chart: the point under the last mouse-down.
    void EditPointAtCursor();
    void TableChartMouseDown(QObject* sender, Qt::MouseButton button,
                             Qt::KeyboardModifiers shift, float x, float y);
    void Interpolate(int32_t extrapolate, int32_t x);
    void SetCell(int32_t index, int32_t value, int32_t code, bool mark);
    void ApplyCorrection(int32_t delta, int32_t start, int32_t end, int32_t mode);
    void StepTempCorrection(int32_t delta, bool ect);
    void ClearTrained(int32_t from, int32_t to);
    // The interpolation switch: `button`'s pressed state becomes the switch.
    void InterpolateClick(QAbstractButton* button);
    void SetExtrapolation(int32_t flag);
    void CopyTab(int32_t table, int32_t source, int32_t destination);
    void UndoRedo(bool redo);
    bool InterpolationOn() const { return FInterpolationOn; }
    int32_t ExtrapolationOn() const { return FExtrapolationOn; }

    // ---- charts ----------------------------------------------------------------------
    // Binds the table chart, the settings controls and the two toast callbacks (progress:
    // a toast that stays; message: one that fades), creates the chart's series and the
    // hidden curve buttons, and gives the table its first state. Once, before anything
    // else. `hideInterpolate` (the form passes true) changes nothing: the Interpolate button
    // is always hidden. `title2` and `color2` are not used.
    void Setup(plat::Chart* tableChart, bool showTrained, bool hideInterpolate,
               QAbstractButton* iswInvertBox, QAbstractButton* wotInvertBox,
               const QString& title1, QRgb color1, const QString& title2, QRgb color2,
               QAbstractSpinBox* smoothMafBox, QAbstractSpinBox* smoothTpsBox,
               QAbstractSpinBox* smoothRpmBox, QAbstractSpinBox* mafTimeBox,
               QAbstractSpinBox* tresholdBox, QAbstractSpinBox* enrichmentBox,
               QAbstractSpinBox* enleanmentBox, QAbstractSpinBox* tpsThresholdBox,
               TextCallback onProgress, TextCallback onMessage);
    void DrawTableChart();
    // Once, after Setup.
    void SetupDashChart(plat::Chart* dashChart);
    void DrawDashChart();
    // The newest live sample (corrections as signed 8-bit values); redraws the dashboard.
    void UpdateDashValues(int32_t maf, int32_t output, int32_t tps, int32_t iat, int32_t ect,
                          int32_t iatCorr, int32_t ectCorr);
    void SetDashGradientColor(QRgb colour);

    plat::Chart* TableChart() const { return FTableChart; }
    plat::Chart* DashChart() const { return FDashChart; }
    bool DashDrawOn() const { return FDashDrawOn; }

    // ---- .tab files --------------------------------------------------------------------
    void SaveTabFile(const QString& path, int32_t table);
    void LoadTabFile(const QString& path, int32_t table);

    // ---- transfers -----------------------------------------------------------------------
    // Start a transfer thread and return at once; refused (with a message box) while not
    // connected, while another exchange holds the converter or another reader the link.
    void ReadFromConverter();
    void WriteToConverter();
    // The three senders send nothing while not connected. While a table write (or another
    // exchange that shuts commands out) runs they send nothing either (their bytes would
    // land among its bytes) and say so in one message box per exchange; otherwise they
    // wait only for the write in flight. Link exceptions of SendCorrection and
    // SendTpsSmoothing reach the caller; SendToRam reports its own.
    void SendToRam();
    // mode 1: live correction ("fiuc"); mode 2: the MAF window moved ("fiug").
    void SendCorrection(int32_t correction, int32_t begin, int32_t end, int32_t mode);
    void SendTpsSmoothing(uint8_t value);
    void SetIswMin(uint8_t value);
    void SetIswMax(uint8_t value);
    void SetWotMin(uint8_t value);
    void SetWotMax(uint8_t value);
    void SetIswInvert(bool flag);
    void SetWotInvert(bool flag);
    // True while a transfer thread of this table runs.
    bool TransferRunning() const;

    int32_t Correction() const { return FCorrection; }
    int32_t MafWindowBegin() const { return FMafWindowBegin; }
    int32_t MafWindowEnd() const { return FMafWindowEnd; }

    // The curve buttons (main curve, IAT, ECT, trained values; group "1") and last the
    // Interpolate button, all hidden; the main form presses them to choose the curve.
    std::vector<QToolButton*> FCurveButtons;
    // Always 0 (read by the 1:1 table).
    int32_t FDescending = 0;
    bool FShowTrained = false;

    // Used by the transfer threads on the UI thread.
    struct TransferAccess;

private:
    friend struct TransferAccess;
    tab::TTabSnapshot& State() { return *this; }
    tab::Curve SelectedCurve() const;
    bool Connected() const;
    void RestartHistory();
    void AcceptReadTable(const uint8_t* bytes);
    void FillCurves(plat::ChartSeries* main, plat::ChartSeries* iat, plat::ChartSeries* ect,
                    plat::ChartSeries* trained);
    void FollowWindow();
    void SetSwitchCell(int cell, int32_t value);
    void TrackTransfer(std::weak_ptr<plat::Thread> thread);
    template <class T>
    void StartTransfer(TExchange kind);
    // The sends for one of the UI-thread senders; empty, with the user told, while an
    // exchange that shuts commands out owns the converter.
    TRXTX::TSends SendsOrTell();

    TRXTX* FRxTx = nullptr;
    TextCallback FOnProgress;
    TextCallback FOnMessage;
    QAbstractButton* FIswInvertBox = nullptr;
    QAbstractButton* FWotInvertBox = nullptr;
    plat::Chart* FTableChart = nullptr;
    QAbstractSpinBox* FSmoothTpsBox = nullptr;
    QAbstractSpinBox* FSmoothMafBox = nullptr;
    QAbstractSpinBox* FSmoothRpmBox = nullptr;
    QAbstractSpinBox* FMafTimeBox = nullptr;
    QAbstractSpinBox* FTresholdBox = nullptr;
    QAbstractSpinBox* FEnrichmentBox = nullptr;
    QAbstractSpinBox* FEnleanmentBox = nullptr;
    QAbstractSpinBox* FTpsThresholdBox = nullptr;
    plat::ChartSeries* FTabSeries[4] = {};  // main, IAT, ECT, trained
    int FFirstSeries = 0;
    tab::THistory FUndoHistory;
    int32_t FUndoPos = 0;  // the undo position in FUndoHistory
    float FMouseX = 0, FMouseY = 0;
    int32_t FExtrapolationOn = 0;
    bool FInterpolationOn = false;
    bool FDashDrawOn = false;
    int32_t FCorrection = 0, FMafWindowBegin = 0, FMafWindowEnd = 0;
    int32_t FLiveMaf = 0, FLiveOutput = 0, FLiveIat = 0, FLiveEct = 0;
    int32_t FLiveIatCorr = 0, FLiveEctCorr = 0;
    plat::Chart* FDashChart = nullptr;
    plat::ChartSeries* FDashSeries[9] = {};

    // Shared with the transfer threads' hand-overs: set once the table is going away.
    plat::ClosingFlag FClosing;
    std::vector<std::weak_ptr<plat::Thread>> FTransfers;
    uint64_t FToldLease = 0;  // the exchange whose refusals the user has been told of
};
