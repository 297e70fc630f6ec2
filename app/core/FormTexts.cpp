#include "app/core/FormTexts.h"

#include <iterator>

namespace appcore {
namespace {

using namespace std::string_view_literals;

constexpr TextRow kMainFormTexts[] = {
    {"Bt_txt", "Bluetooth devices", "Bluetooth устройства"},
    {"TabExtrap_btn", "Extrapolation", "Экстраполяция"},
    {"LogExtrap_btn", "Extrapolation", "Экстраполяция"},
    {"DashExtrap_btn", "Extrapolation", "Экстраполяция"},
    {"TabInterp_btn", "Interpolation", "Интерполяция"},
    {"LogInterp_btn", "Interpolation", "Интерполяция"},
    {"DashInterp_btn", "Interpolation", "Интерполяция"},
    {"LabelSmooth", "Smoothing", "Сглаживание"},
    {"LabelEnrichment", "Enrichment", "Обогащение УН"},
    {"LabelTpsThreshold", "Table 2 threshold", "Переход на таб.№2"},
    {"LabelTpsThrhdValue", "TPS>", "при значении TPS>"},
    {"LabelMafTime", "MAF sampling 1/100sec *", "Выборка MAF 1/100сек *"},
    {"LabelThreshold", "Threshold", "Порог срабатывания"},
    {"LabelEnrichmentFactor", "Enrichment +%", "Обогащение +%"},
    {"LabelEnleanmentFactor", "Enleanment -%", "Спад обогащения -%"},
    {"Sensor_lbl", "Sensor:", "Датчик:"},
    {"Out_lbl", "Out:", "Выход:"},
    {"TpsSetup_lbl", "TPS Setup", "Насйтроки ДПДЗ"},
    {"Calibrate_btn", "Calibrate", "Калибровать"},
    {"RadioButton1", "Out", "Выход"},
    {"RadioButton2", "Offset°", "Смещение°"},
    {"TpsUnits_lbl", "Units", "Выводить в"},
    {"OsSettings_lbl", "O2 Sensor Setup", "Настройки лямбда зонда"},
    {"OsType_lbl", "Type ", "Тип ЛЗ "},
    {"O2Units_lbl", "Units", "Выводить в"},
    {"O2Offset_lbl", "Offset", "Смещение"},
    {"OsRefValues_lbl", "Reference values of O2S for autocorrection", "Опорные значения ЛЗ для автокоррекции"},
    {"OsTest_btn", "Test", "Тест на исправность"},
    {"FillO2RefGrid_btn", "Fill in the table", "Заполнить таблицу"},
    {"Corr_lbl", "Correction", "Коррекция"},
    {"Corr_btn", "Correction", "Коррекция"},
    {"AutocorrSetup_lbl", "Autocorrection setup", "Настройка автокоррекции"},
    {"VafMode1_lbl", "Factory airflow meter VAF characteristics ", "При увеличении расхода воздуха"},
    {"VafMode2_lbl", "when airflow rising -output voltage is", "напряжение штатного расходомера:"},
    {"VRise_rb", "Rising", "Увеличивается"},
    {"VFall_rb", "Falling(INVERT)", "Уменьшаяется"},
    {"MafPulsations_lbl", "Max. pulsations of MAF", "Мах. пульсации MAF"},
    {"AutocorrIntervals_lbl", "Autocorrection intervals(* 0.1 sec)", "Интервалы коррекции(* 0.1 сек)"},
    {"Fast_lbl", "Fast", "Быстрая"},
    {"Fine_lbl", "Fine", "Точная"},
    {"ForcedIdle_lbl", "Forced idle detector ", "Определение принудительного ХХ"},
    // The page bar.
    {"TabTabSel_rect", "Table", "Таблица"},
    {"LogTabSel_rect", "Log", "Лог"},
    {"DashTabSel_rect", "Dash", "Панель"},
    {"MoreTabSel_rect", "More", "Ещё"},
    // The file and transfer buttons of the table, log and dashboard pages.
    {"TabOpen_rect", "Open", "Откр."},
    {"TabSave_rect", "Save", "Сохр."},
    {"ReadTab_rect", "Read", "Чтение"},
    {"WriteTab_rect", "Write", "Запись"},
    {"LogOpen_rct", "Open", "Откр."},
    {"LogSave_rct", "Save", "Сохр."},
    {"DashReadTab_rect", "Read", "Чт."},
    {"DashWriteTab_rect", "Write", "Зап."},
    {"SaveAll_rect", "Save", "Сохр."},
    // The table page's curve button of the trained points.
    {"TrainedEdit_spbtn", "Trained", "Обуч."},
    // The dashboard: the idle switch, the MAF window and its buttons, the mini gauges' chart
    // button, the switch panels.
    {"IswOff_img", "Idle ○", "ХХ ○"},
    {"IswOn_img", "Idle ●", "ХХ ●"},
    {"ShowBordersSliders_rect", "MAF window", "Окно MAF"},
    {"ClearTrainedInWindow_sbtn", "Clear in window", "Сброс в окне"},
    {"ClearTrainedAll_sbtn", "Clear all", "Сброс всех"},
    {"SpeedButton3", "Chart", "График"},
    {"IswTitle_lbl", "Idle switch", "Концевик ХХ / Idle switch"},
    {"WotTitle_lbl", "WOT switch", "Концевик WOT / WOT switch"},
    {"IswInvert_chkbx", "Invert", "Инверсия / Invert"},
    {"WOTInvert_chkbx", "Invert", "Инверсия / Invert"},
    // The more page.
    {"FwUpd_rect", "Update firmware", "Обновить прошивку / Firmware"},
    {"TabReset_rect", "Reset converter", "Сброс конвертера / Reset"},
};

// The items need named arrays because a SelectorRow holds only spans, which own nothing. Both
// languages must list the same unit at the same index, since a selector keeps its index when it is
// refilled: index 1 is volts in either language.
constexpr std::string_view kComboBoxTpsSetupEnglish[] = {"Counts N"sv, "Volts V"sv};
constexpr std::string_view kComboBoxTpsSetupRussian[] = {"Отсчеты N"sv, "Вольты V"sv};
constexpr std::string_view kComboBoxO2OutputEnglish[] = {"Counts N"sv, "Volts V"sv, "AFR"sv};
constexpr std::string_view kComboBoxO2OutputRussian[] = {"Отсчеты N"sv, "Вольты V"sv, "AFR"sv};

constexpr std::string_view kComboBoxAutoCorrTypeEnglish[] = {"Tab"sv, "ECT"sv, "IAT"sv,
                                                             "Smoothing MAF"sv};
constexpr std::string_view kComboBoxAutoCorrTypeRussian[] = {"Tab"sv, "ECT"sv, "IAT"sv,
                                                             "Сглаживание/Smoothing MAF"sv};

constexpr SelectorRow kSelectors[] = {
    {"ComboBoxTpsSetup", kComboBoxTpsSetupEnglish, kComboBoxTpsSetupRussian},
    {"ComboBoxO2Output", kComboBoxO2OutputEnglish, kComboBoxO2OutputRussian},
    {"ComboBoxAutoCorrType", kComboBoxAutoCorrTypeEnglish, kComboBoxAutoCorrTypeRussian},
};

// The two help lists run in parallel: the line for 'Q' has index 7 in both. A line moved in one
// list has to move in the other.
constexpr std::string_view kHotKeysEnglish[] = {
    "Hot keys:"sv,
    ""sv,
    "'S'- Start and stop the dashboard"sv,
    "'Space'- Log marker"sv,
    ""sv,
    ""sv,
    "'Up/Down arrows'-Manual correction"sv,
    "'Q'- Correction=0"sv,
    "'Enter'- Apply correction to table"sv,
    "'I'- Apply correction to IAT table"sv,
    "'O'- Apply correction to ECT table"sv,
    ""sv,
    "'A'- Autocorrection on-off"sv,
    "'Z'- MAF Smoothing autocorection"sv,
    "'W'- Clear trained points in corr.window"sv,
    "'E'- Clear all trained points"sv,
    ""sv,
    "'R'- Reset converter"sv,
};
// The letters stay as they are in the English list, because HotKeyFor compares with Latin
// characters; a translated letter would name a key that does nothing.
constexpr std::string_view kHotKeysRussian[] = {
    "Горячие клавиши:"sv,
    ""sv,
    "'S'- Старт и стоп панели приборов"sv,
    "'Пробел'- Маркер лога"sv,
    ""sv,
    ""sv,
    "'Стрелки Верх/Вниз'-Ручная коррекция"sv,
    "'Q'- Коррекция=0"sv,
    "'Enter'-Внести  коррекцию в таблицу"sv,
    "'I'-Внести коррекцию в таблицу IAT"sv,
    "'O'-Внести коррекцию в таблицу ECT"sv,
    ""sv,
    "'A'- Автокоррекция вкл-выкл"sv,
    "'Z'-Аавтокоррекция сглаживания маф"sv,
    "'W'-Сброс обученных точек в окне коррекции"sv,
    "'E'-Сброс всех обученных точек"sv,
    ""sv,
    "'R'- Сброс конвертера"sv,
};
// Stops the build when either list gains or loses a line. It checks the counts only, not that the
// lines correspond.
static_assert(std::size(kHotKeysEnglish) == 18 && std::size(kHotKeysRussian) == 18);

}  // namespace

std::span<const TextRow> MainFormTexts() { return kMainFormTexts; }
std::span<const SelectorRow> SelectorTexts() { return kSelectors; }

// A linear search with an exact, case-sensitive comparison: "corr_lbl" does not find "Corr_lbl".
// The caller must test the pointer before using it.
const TextRow* FindMainFormText(std::string_view objectName) {
    for (const TextRow& row : kMainFormTexts)
        if (row.objectName == objectName) return &row;
    return nullptr;
}

const SelectorRow* FindSelector(std::string_view objectName) {
    for (const SelectorRow& row : kSelectors)
        if (row.objectName == objectName) return &row;
    return nullptr;
}

std::string_view DefaultsTextFor(uint8_t language) {
    return IsEnglish(language) ? "Defaults" : "Значения по умолчанию";
}

// The English value ends in a file name prefix, not in a folder: prompt 5 is "Sound/Ru/en5.mp3" in
// English and "Sound/Ru/5.mp3" in Russian. Adding a delimiter after it would break the English
// names.
std::string_view SoundDirFor(uint8_t language) {
    return IsEnglish(language) ? "Sound/Ru/en" : "Sound/Ru/";
}

std::span<const std::string_view> HotKeyLinesFor(uint8_t language) {
    if (IsEnglish(language)) return kHotKeysEnglish;
    return kHotKeysRussian;
}

std::string_view TrainedCurveTitleFor(uint8_t language) {
    return IsEnglish(language) ? "Trained" : "Обученные/Trained";
}

// Names the language passed in, not the one a switch would lead to.
std::string_view LanguageButtonFor(uint8_t language) { return IsEnglish(language) ? "En" : "Ru"; }

std::string_view LanguageToastFor(uint8_t language) {
    return IsEnglish(language) ? "English " : "Русский язык";
}

}  // namespace appcore
