// TTabbedForm: the main window. One class, defined across TabbedForm<Concern>.cpp files:
//   TabbedForm.cpp            construction, destruction, the globals
//   TabbedFormLayout*.cpp     the five pages, the page bar, the toast and the overlays
//   TabbedFormStartup.cpp     the object graph (create, show, close)
//   TabbedFormLanguage.cpp    the language switch and the language button
//   TabbedFormState.cpp       config.cfg (load, save) and the defaults of a start without it
//   TabbedFormToasts.cpp      the two toasts
//   TabbedFormPanels.cpp      the slide panels and the about button
//   TabbedFormTable.cpp       the table page's buttons
//   TabbedFormSwitches.cpp    the idle-switch and WOT-switch panels, the O2 sensor settings
//   TabbedFormViews.cpp       the chart view controls (gestures, zoom, the O2 chart)
//   TabbedFormFiles.cpp       the open and save buttons, save-all, the file browser's answer
//   TabbedFormFirmware.cpp    the firmware update
//   TabbedFormLink.cpp        the link watchdog, the page bar and the converter commands
//   TabbedFormCorrection.cpp  the correction controls of the dashboard
//   TabbedFormHotKeys.cpp     the hot keys
//   TabbedFormSink.cpp        the message sink and the dashboard gauges
//
// Every control keeps its own name as its object name and its member name, so tests find
// it by name. The pages are the tabs of MTabControl: 0 Bluetooth, 1 table, 2 log,
// 3 dashboard, 4 more; the bottom bar Rectangle18 switches them.
//
// Threads: UI thread only. Workers reach the form through plat::Synchronize.
//
// Ownership: the form owns the object graph (grid, broadcaster, link, transport, table,
// logger) from its construction to its destruction, and frees it in the reverse order of
// creation before its controls go. The Bluetooth backend is the constructor's choice:
// BlueZ in the program, the simulated backend in tests.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QString>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <cstdint>
#include <exception>

#include "app/widgets/FormAnimation.h"
#include "app/widgets/Pictures.h"
#include "app/widgets/TapRect.h"
#include "link/Broadcaster.h"
#include "link/MyLib/Sw/Bluetooth/BTConfig.h"

class TRXTX;
class TTabGrid;
class Table;
class TZelvoLog;
class TFile_frm;
class QButtonGroup;
class QVBoxLayout;
class QHBoxLayout;
class QGridLayout;
class QMouseEvent;
namespace plat {
class Chart;
}
namespace appcore {
struct FirmwareImage;
}
struct TLiveDataMsg;
struct TAutoCorrMsg;
struct TMafSmoothingMsg;

// The gesture ids of the chart handlers.
inline constexpr int kGestureLongTap = 264;
inline constexpr int kGestureDoubleTap = 265;

// The text of the table page's defaults button in the current language.
extern QString DefaultsText;

class TTabbedForm : public QWidget, public TListener {
    Q_OBJECT
public:
    // Builds the controls, then the object graph (the create handler). `factory` makes the
    // link's Bluetooth adapter (empty: BlueZ).
    explicit TTabbedForm(TBTMethod::AdapterFactory factory = {}, QWidget* parent = nullptr);
    ~TTabbedForm() override;
    TTabbedForm(const TTabbedForm&) = delete;
    TTabbedForm& operator=(const TTabbedForm&) = delete;

    // The message sink: ids 3, 4, 6, 7, 8, 10, 11 and 12; every other id is ignored.
    void Dispatch(TBroadcastMsg& msg) override;

    // ---- start-up and shutdown (TabbedFormStartup.cpp) ----------------------------------
    // The application's handler of an exception that escaped an event handler (installed
    // by the create handler): shown in the exception box; the program goes on.
    void AppException(std::exception_ptr e);
    // How long the close waits (real ms) for the workers to end before the graph goes.
    static constexpr int64_t kShutdownWaitMs = 5000;

    // ---- toasts ------------------------------------------------------------------------
    // A toast that stays, then one that fades 0.5 s after it is shown, over 0.3 s. Both
    // run the pending UI events before they return.
    void ShowToastHold(const QString& text);
    void ShowToast(const QString& text);
    void ToastAnimationFinish();

    // ---- language and program state (TabbedFormLanguage.cpp, TabbedFormState.cpp) ----
    // language: 1 English, anything else Russian.
    void SetLanguage(int language);
    void Lang_txtClick();
    void LangAnimationFinish();
    // config.cfg: load applies each field through its control in file order and returns
    // false on a missing or short file (the fields read stay); save writes beside the old
    // file and replaces it only when complete.
    bool LoadProgramState(const QString& fileName);
    void SaveProgramState(const QString& fileName);
    // What a start without a complete state file applies: Russian, the current folder as
    // data folder, the O2 grid defaults, the TPS range 0..255.
    void ApplyDefaults();

    // ---- link watchdog, page bar and converter commands (TabbedFormLink.cpp) ------------
    // The dashboard runs while its start picture is hidden.
    bool DashboardRunning() const;
    void TimerBTTimer();
    void BTTabSel_rectClick(TapRect* sender);
    void BTTabSel_aniFinish(FormAnimation* sender);
    void ReadTab_rectClick(TapRect* sender);
    void ReadTab_aniFinish(FormAnimation* sender);
    void StartStop_rectClick();
    void TabReset_rectClick();
    void TabReset_aniFinish();
    void Calibrate_btnClick(QPushButton* sender);
    void DashAutoRectClick();
    // The O2 reference for a volts item of the TPS setup ("4.8" -> 245.76), in the
    // single precision the value is held in.
    static float O2RefForVolts(const QString& item);

    // ---- slide panels and the about button -------------------------------------------
    void TabMore_rectClick();
    void TabMoreImg_aniFinish();
    void TabMoreLayout_aniFinish();
    void LogSetup_rectClick();
    void LogSetup_aniFinish();
    void LogSetupLayout_aniFinish();
    void CorrSetup_rectClick();
    void CorrSetup_aniFinish();
    void Corr_Setup_aniFinish();
    void OxBase_rectClick();
    void Ox_aniFinish();
    void OS_Setup_aniFinish();
    void Throttle_rectClick();
    void Throttle_aniFinish();
    void TPS_Setup_aniFinish();
    void BtnOkClosesViewClick();
    void About_ImageButtonClick();
    void About_BitAniFinish();
    // The dashboard page's icon flash (tag 0, 0.3 s delay): no panel opens.
    void FlashDashboardIcons();

    // ---- table page ------------------------------------------------------------------------
    void OneToOne_txtClick();
    void OneToOne_aniFinish();
    void Defaults_rctClick();
    void Defaults_aniFinish();
    void TabExtrap_btnClick(QAbstractButton* sender);
    void TabInterp_btnClick(QAbstractButton* sender);
    void TabUndo_btnClick();
    void TabRedo_btnClick();
    void TabEdit_spbtnClick();
    void IatCorrEdit_spbtnClick();
    void EctCorrEdit_spbtnClick();
    void TrainedEdit_spbtnClick();

    // ---- switch-threshold panels ---------------------------------------------------------
    void ShowIswThresholds();
    void ShowWotThresholds();
    void DashISW_rectClick();
    void DashWotSw_rectClick();
    void HystMin_btnClick();
    void HystMax_btnClick();
    void HystWOTMin_btnClick();
    void HystWOTMax_btnClick();
    void IswMinDecrease_btnClick();
    void IswMinIncrease_btnClick();
    void IswMaxDecrease_btnClick();
    void IswMaxIncrease_btnClick();
    void WotMinDecrease_btnClick();
    void WotMinIncrease_btnClick();
    void WotMaxDecrease_btnClick();
    void WotMaxIncrease_btnClick();
    void IswMin_numboxChange();
    void IswMax_numboxChange();
    void WotMin_numboxChange();
    void WotMax_numboxChange();
    void IswInvert_chkbxChange();
    void WOTInvert_chkbxChange();

    // ---- O2 sensor settings --------------------------------------------------------------
    void ComboBoxO2Change();
    void FillO2RefGrid_btnClick();
    void OffsetO2_dialChange();
    void ComboBoxAutoCorrTypeChange();

    // ---- chart view controls ---------------------------------------------------------------
    void TableChartGesture(int gesture);
    void ChartLogGesture(int gesture);
    void DashChartGesture(int gesture);
    void SpeedButton3Click();
    void DashChartClick();
    void ZoomMoveTable_sbtnClick();
    void ZoomMoveLog_sbtnClick();
    void ZoomMoveDashChart_sbtnClick();
    void ChartLogScroll();

    // ---- controls (object name = member name) ----------------------------------------------
    // Window and page bar.
    QTabWidget* MTabControl;
    QWidget *TabItem1, *TabItem2, *TabItem3, *TabItem4, *TabItem5;
    TapRect* Rectangle18;
    TapRect *BTTabSel_rect, *TabTabSel_rect, *LogTabSel_rect, *DashTabSel_rect, *MoreTabSel_rect;
    FormAnimation *BTTabSel_ani, *TabTabSel_ani, *LogTabSel_ani, *DashTabSel_ani, *MoreTabSel_ani;
    QWidget* ToastLayout;
    TapRect* MessageRect;
    QLabel* MsgText;
    FormAnimation* ToastAnimation;
    TapRect* BtAniRect;
    TapRect* BtAniIndicator;
    QLabel* BtTime_lbl;
    QTimer* TimerBT;

    // Bluetooth page.
    TapRect* RoundRect1;
    QLabel* Lang_txt;
    FormAnimation* LangAnimation;
    QLabel* Bt_txt;
    QLabel* TextConnection;
    QToolButton* About_ImageButton;
    FormAnimation* About_BitAni;
    QWidget* Hotkeys_layout;
    QPlainTextEdit* Memo1;

    // Table page.
    TapRect* TabTopRectangle;
    TapRect *TabOpen_rect, *TabSave_rect, *ReadTab_rect, *WriteTab_rect, *TabMore_rect, *RoundRect8;
    FormAnimation *TabOpen_ani, *TabSave_ani, *ReadTab_ani, *WriteTab_ani, *TabMoreImg_ani;
    FormAnimation* TabMoreRect_ani;
    QToolButton *TabUndo_btn, *TabRedo_btn;
    QTabWidget* Table_tabcontrol;
    plat::Chart* TableChart;
    QToolButton* ZoomMoveTable_sbtn;
    QLabel* TabChartCurve_lbl;
    TapRect* Rectangle8;
    QToolButton *TabEdit_spbtn, *IatCorrEdit_spbtn, *EctCorrEdit_spbtn, *TrainedEdit_spbtn;
    QButtonGroup* SelectChart;
    QToolButton *TabExtrap_btn, *TabInterp_btn;
    QWidget* TabMore_layt;
    FormAnimation* TabMoreLayout_ani;
    QLabel *LabelSmooth, *LabelEnrichment, *LabelTpsThreshold, *LabelTpsThrhdValue, *LabelMafTime,
        *LabelThreshold, *LabelEnrichmentFactor, *LabelEnleanmentFactor;
    QSpinBox *SmoothMaf_nb, *SmoothRpm_nb, *MafTime_nb, *Treshold_nb, *EnrichmentFactor_nb,
        *EnleanmentFactor_nb, *TpsThreshold_nb;
    QDoubleSpinBox* SmoothTps_nb;
    TapRect* OneToOne_rndrect;
    QLabel* OneToOne_txt;
    FormAnimation* OneToOne_ani;
    TapRect* Defaults_rct;
    FormAnimation* Defaults_ani;

    // Log page.
    TapRect* LogTop_rect;
    TapRect *LogOpen_rct, *LogSave_rct, *LogSetup_rect;
    FormAnimation *LogOpen_ani, *LogSave_ani, *LogSetup_ani, *LogSetupRect_ani;
    QToolButton *LogUndoBtn, *LogRedo_btn;
    plat::Chart *ChartLog, *ChartO2;
    QToolButton* ZoomMoveLog_sbtn;
    TapRect* Rectangle9;
    QToolButton *LogExtrap_btn, *LogInterp_btn;
    QWidget* LogSetup_layt;
    FormAnimation* LogSetupLayout_ani;
    QScrollArea* Log_VScrlBox;

    // Dashboard page: buttons.
    TapRect* StartStop_rect;
    QLabel *Start_img, *Stop_img;
    TapRect *DashReadTab_rect, *DashWriteTab_rect;
    FormAnimation *DashReadTab_ani, *DashWriteTab_ani;
    TapRect* DashAutoRect;
    QLabel *DashAutoDisabled_img, *DashAutoEnabled_img;
    TapRect* DashApplyToTable_rect;
    FormAnimation* DashApplyToTable_ani;
    TapRect* Marker_rect;
    TapRect* SaveAll_rect;
    FormAnimation *SaveAll_ani, *BitmapAnimation2;
    TapRect* DashEngineTemp_rect;
    QLabel *DashEngineTemp_img, *ECT_txt;
    FormAnimation* DashEngineTemp_ani;
    // The hidden twins and the second start/stop button.
    QWidget* Layout35;
    TapRect *RoundRect5, *RoundRect6, *RoundRect7, *RoundRect9, *RoundRect10, *RoundRect11,
        *RoundRect12;
    TapRect* GStartStop_rct;
    QLabel *GStart_img, *GStop_img;
    // Dashboard page: gauges.
    TapRect* Throttle_rect;
    TapRect* ThrottleMeter_rect;
    ThrottlePicture* Throttle_img;
    QLabel* ThrottleValue_lbl;
    QDoubleSpinBox* TPSAngle_numbox;
    FormAnimation* Throttle_ani;
    TapRect* RpmBase_layt;
    TapRect* RpmMeter_rect;
    QLabel* RPMValue_lbl;
    TapRect* OxBase_rect;
    TapRect* OxMeter_rect;
    QLabel* OxValue_lbl;
    FormAnimation* Ox_ani;
    QLabel *Sensor_lbl, *SensorN_lbl, *SensorV_lbl, *Out_lbl, *OutN_lbl, *OutV_lbl;
    TapRect* DashISW_rect;
    QLabel *IswOn_img, *IswOff_img;
    TapRect* DashWotSw_rect;
    QLabel *WotOn_img, *WotOff_img;
    // Dashboard page: chart and the mini gauges that stand in for it.
    QWidget* DashChartFrame;
    plat::Chart* DashChart;
    QToolButton *ZoomMoveDashChart_sbtn, *SpeedButton3;
    QLabel* Corr_txt;
    FormAnimation* CorrTxt_ani;
    QWidget* DashMiniGauges;
    TapRect *DashMafBase_rect, *DashMafMeter_rect, *DashIatBase_rect, *DashIatMeter_rect,
        *DashEctBase_rect, *DashEctMeter_rect;
    QLabel *DashMaf_lbl, *DashIat_lbl, *DashEct_lbl, *DashIatCorr_lbl, *DashEctCorr_lbl;
    // Dashboard page: correction.
    QDial* Corr_dial;
    QDoubleSpinBox* Corr_numbox;
    QPushButton *ButtonPlus, *ButtonMinus;
    QRadioButton *RadioButton1, *RadioButton2, *RadioButton3, *RadioButton4;
    QLabel* Corr_lbl;
    QPushButton* Corr_btn;
    TapRect* CorrSetup_rect;
    FormAnimation* CorrSetup_ani;
    TapRect* ShowBordersSliders_rect;
    TapRect* Borders_rect;
    QSlider *TrackBarMafNach, *TrackBarMafKon;
    QSpinBox *MafBeg_nbox, *MafEnd_nbox;
    QLabel* Pulsations_lbl;
    QToolButton *ClearTrainedInWindow_sbtn, *ClearTrainedAll_sbtn;
    QPushButton* KickDown_switch;
    QToolButton *DashExtrap_btn, *DashInterp_btn;
    // Dashboard page: switch panels.
    QWidget* ISW_layout;
    QSpinBox *IswMin_numbox, *IswMax_numbox;
    QPushButton *IswMinDecrease_btn, *IswMinIncrease_btn, *IswMaxDecrease_btn, *IswMaxIncrease_btn,
        *HystMin_btn, *HystMax_btn;
    QCheckBox* IswInvert_chkbx;
    QLabel* SensorN_TpsCorTab_lbl;
    QWidget* WotSw_layout;
    QSpinBox *WotMin_numbox, *WotMax_numbox;
    QPushButton *WotMinDecrease_btn, *WotMinIncrease_btn, *WotMaxDecrease_btn, *WotMaxIncrease_btn,
        *HystWOTMin_btn, *HystWOTMax_btn;
    QCheckBox* WOTInvert_chkbx;
    QLabel* SensorN_TpsWOT_lbl;
    // Dashboard page: the autocorrection settings panel.
    QWidget* Corr_Setup_layout;
    FormAnimation* Corr_Setup_ani;
    QLabel *AutocorrSetup_lbl, *CorrType_lbl, *VafMode1_lbl, *VafMode2_lbl, *MafPulsations_lbl,
        *AutocorrIntervals_lbl, *Fast_lbl, *Fine_lbl, *ForcedIdle_lbl;
    QComboBox* ComboBoxAutoCorrType;
    QRadioButton *VRise_rb, *VFall_rb;
    QSpinBox *MafPulsations_nbox, *Fast_nbox, *Fine_nbox, *ForcedIdleRpm_nbox, *ForcedIdleTps_nbox;
    QPushButton* Button6;
    // Dashboard page: the O2 sensor panel.
    QWidget* Oxygen_Sensor_layout;
    FormAnimation* OS_Setup_ani;
    QLabel *OsSettings_lbl, *OsType_lbl, *O2Units_lbl, *O2Offset_lbl, *OsRefValues_lbl;
    QComboBox *ComboBoxO2, *ComboBoxO2Output;
    QDial* OffsetO2_dial;
    QSpinBox* O2Offset_numbox;
    QTableWidget* StringGrid2;
    QDoubleSpinBox* O2Ref_numbox;
    QPushButton *FillO2RefGrid_btn, *OsTest_btn, *BtnOkClosesView;
    // Dashboard page: the TPS setup panel.
    QWidget* TPS_Setup_layout;
    FormAnimation* TPS_Setup_ani;
    QLabel *TpsSetup_lbl, *TpsUnits_lbl, *TpsMin_lbl, *TpsMax_lbl;
    QPushButton *Calibrate_btn, *Min_btn, *Max_btn, *KickDown_btn, *Button4;
    QComboBox *Min_ComboBox, *Max_ComboBox, *ComboBoxTpsSetup;

    // More page.
    TapRect *O2Base_rect, *ConvBase_rect, *TPSBase_rect, *MafBase_rect, *IatBase_rect, *EctBase_rect;
    TapRect *O2Meter_rect, *ConvMeter_rect, *TPSMeter_rect, *MafMeter_rect, *IatMeter_rect,
        *EctMeter_rect;
    TapRect* FwUpd_rect;
    TapRect* TabReset_rect;
    FormAnimation* TabReset_ani;

    // ---- file commands and the firmware update (TabbedFormFiles.cpp, TabbedFormFirmware.cpp)
    // Links the file browser to the form: its broadcaster, data folder and language.
    void ConnectFileForm(TFile_frm* fileForm);
    // The four open and save buttons (told apart by their Tag) and their animations.
    void TabOpen_rectClick(TapRect* sender);
    void TabOpen_aniFinish(FormAnimation* sender);
    void SaveAll_rectClick();
    void SaveAll_aniFinish();
    void FwUpd_rectClick();
    void UpdateFirmware(const QString& path);

    // ---- correction controls and hot keys (TabbedFormCorrection.cpp, TabbedFormHotKeys.cpp)
    // Apply to table: the tap (and Enter, and message 7 with Apply) starts the 0.4 s
    // animation; its end applies the correction by the dial type and the correction type.
    void DashApplyToTable_rectClick();
    void DashApplyToTable_aniFinish();
    void Marker_rectMouseDown();
    void Marker_rectMouseUp();
    void Corr_dialChange();
    void Corr_numboxChange();
    void ButtonPlusClick();
    void ButtonMinusClick();
    void RadioButton1Change();
    void SmoothTps_nbChange();
    void TrackBarMafNachChange(QObject* sender);
    void ShowBordersSliders_rectClick();
    void ClearTrainedInWindow_sbtnClick();
    void ClearTrainedAll_sbtnClick();
    void KickDown_switchClick();
    // The hot keys of the main window: `key` is 13 (Enter), 38 (Up), 40 (Down) or 0 for a
    // character key. FormKeyDown returns true when the key is consumed.
    bool FormKeyDown(int key, char32_t character);
    void FormKeyUp(int key, char32_t character);
private:
    friend class HotKeyFilter;
    void ConnectCorrection();
    void ConnectHotKeys();
    // A key event of the application: true when the form has consumed it.
    bool HotKeyEvent(QObject* receiver, QEvent* e);
    // Delivers a key event to its receiver (and its parents) past the hot keys.
    bool ForwardKey(QObject* receiver, QEvent* e);
    // A mouse press: outside the box that has the keyboard, it leaves the box.
    void TapLeavesBox(QObject* receiver, const QMouseEvent* press);
    void StepTempCorrectionKey(bool ect);
    double FCorrDialPos = 0;                // the dial's position at its last change
    const QEvent* FKeyForwarding = nullptr;  // the key event handed on to its receiver
private:
    enum class FirmwareOutcome { NotStarted, Updated, NoResponse, CrcError };
    void ConnectFiles();
    void FileChosen(const TFileChosenMsg& msg);
    void ShowFileForm(const QString& ext, bool save);
    FirmwareOutcome SendFirmware(const appcore::FirmwareImage& image);

    // ---- message sink and dashboard gauges (TabbedFormSink.cpp) ---------------------------
    // Every id but 10 (the file browser's answer, FileChosen).
    void SinkDispatch(TBroadcastMsg& msg);
    // The table buttons and the O2 sensor type box, off while the dashboard runs.
    void SetTableButtonsEnabled(bool on);
    void ShowLiveSample(const TLiveDataMsg& m);
    void ShowEngineTemp(int32_t ect);
    // The engine temperature's warning: a blinking icon, shown whole again when it stops.
    void SetEngineTempBlink(bool on);
    // The stream has ended (message 4), whoever ended it: the window shows it stopped.
    void ShowStreamEnded();
    void ShowSwitches(int32_t bits);
    void ShowAutoCorrStatus(const TAutoCorrMsg& m);
    void ShowMafSmoothing(const TMafSmoothingMsg& m);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend struct FormTestAccess;

    // Layout: each page and overlay, in TabbedFormLayout*.cpp.
    void BuildControls();
    QWidget* BuildBluetoothPage();
    QWidget* BuildTablePage();
    QWidget* BuildLogPage();
    QWidget* BuildDashboardPage();
    void BuildDashboardPanels(QWidget* page);
    QWidget* BuildMorePage();
    void BuildPageBar();
    void BuildToast();
    void PlaceOverlays();
    void ConnectPanels();
    void ConnectTable();
    void ConnectSwitches();
    void ConnectViews();
    // Language and program state.
    void ConnectLanguage();
    void SetMainFormTexts(uint8_t language);
    void SetMessageTexts(uint8_t language);
    void SetSoundFolder(uint8_t language);
    void SetHotKeysText(uint8_t language);
    void ShowTpsRange();
    void ConnectLink();
    void StartLinkWatchdog();
    void WatchExchangeEnds();
    void ExchangeEnded();
    bool ClosedLinkShownConnected() const;

    // Start-up and shutdown (TabbedFormStartup.cpp).
    void FormCreate();
    void FormShow();
    void FormClose();

    // One bar toggle of the chart long tap: all hidden when the first is shown.
    void ToggleBars(QWidget* top, QWidget* bottom);
    // The panel opened by a dashboard icon animation: shown at opacity 0, then faded in.
    void OpenDashPanel(QWidget* panel, FormAnimation* fade);
    void StepBox(QAbstractSpinBox* box, int step);
    bool SendLiveCorrection(int32_t value);
    // The settings of an image that undo or redo restored, shown without a change handler.
    void ShowRestoredSettings();

    // ---- private state (first values: zero and empty; the create handler sets the rest) ----
    TRXTX* FRxTx = nullptr;
    QString FSoundDir;
    TTabGrid* FTabGrid = nullptr;
    uint8_t FLanguage = 0;
    TBTMethod* FBTMethod = nullptr;
    QString FDataDir;
    uint8_t FTpsMinPoint = 0;
    uint8_t FTpsMaxPoint = 0;
    uint8_t FKickDownPoint = 0;
    uint8_t FTpsN = 0;
    int32_t FBtCountdown = 0;
    TZelvoBroadcaster* FBroadcaster = nullptr;
    Table* FTable = nullptr;
    TZelvoLog* FLog = nullptr;

    // The link watchdog: the no-connection signal is given once between two connections.
    bool BadSoundArmed = true;
    // The watchdog runs for one tick to notice a link closed under an exchange.
    bool FLinkCheckArmed = false;

    TBTMethod::AdapterFactory FAdapterFactory;
    int FOffsetO2DialPos = 0;  // the offset dial's position at its last change
    bool FShown = false;
    bool FBuilt = false;  // every control exists
};

// The program's one main form and one file browser form.
extern TTabbedForm* TabbedForm;
extern TFile_frm* File_frm;
