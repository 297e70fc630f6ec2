/*
 * Compares the form's text tables with expected copies kept here, in English and Russian. Captions
 * and selector items are looked up by object name and then asked for one language, while hot keys
 * and the other values come from functions that take the language directly. The size checks tie
 * both sides together, so a row added to or removed from the application's tables needs the same
 * change here. Texts are compared exactly, including blanks at their ends.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/FormTexts.h"

using namespace appcore;

namespace {

// The object name is the key for the lookup, so several rows may share a caption, as the three
// "Extrapolation" buttons do, but not a name.
struct Caption {
    const char* objectName;
    const char* english;
    const char* russian;
};

// Each row as the language table lists it: {object name, English, Russian}.
const Caption kCaptions[] = {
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
    // Captions of the form beyond that table: the Russian ones as the form has them, an
    // English one for the English mode.
    {"TabTabSel_rect", "Table", "Таблица"},
    {"LogTabSel_rect", "Log", "Лог"},
    {"DashTabSel_rect", "Dash", "Панель"},
    {"MoreTabSel_rect", "More", "Ещё"},
    {"TabOpen_rect", "Open", "Откр."},
    {"TabSave_rect", "Save", "Сохр."},
    {"ReadTab_rect", "Read", "Чтение"},
    {"WriteTab_rect", "Write", "Запись"},
    {"LogOpen_rct", "Open", "Откр."},
    {"LogSave_rct", "Save", "Сохр."},
    {"DashReadTab_rect", "Read", "Чт."},
    {"DashWriteTab_rect", "Write", "Зап."},
    {"SaveAll_rect", "Save", "Сохр."},
    {"TrainedEdit_spbtn", "Trained", "Обуч."},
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
    {"FwUpd_rect", "Update firmware", "Обновить прошивку / Firmware"},
    {"TabReset_rect", "Reset converter", "Сброс конвертера / Reset"},
};

// Copies the views into a vector of strings, because std::span has no equality operator and a
// vector can be compared with the expected lists in one step. Order and empty items are kept, so
// both count in the comparison.
std::vector<std::string> Strings(std::span<const std::string_view> items) {
    return std::vector<std::string>(items.begin(), items.end());
}

}  // namespace

// Goes from the expected rows to the application's table, which finds missing or changed captions.
// The size check at the end covers the other direction: together with the unique names checked in
// the next test, equal counts leave no room for a row that is not listed here.
TEST(FormTexts, EveryCaptionInBothLanguages) {
    for (const Caption& c : kCaptions) {
        const TextRow* row = FindMainFormText(c.objectName);
        // Ends the test at a missing name, since the row is dereferenced right below.
        ASSERT_NE(row, nullptr) << c.objectName;
        EXPECT_EQ(row->For(kEnglish), c.english) << c.objectName;
        EXPECT_EQ(row->For(kRussian), c.russian) << c.objectName;
    }
    // Nothing beyond the table.
    EXPECT_EQ(MainFormTexts().size(), std::size(kCaptions));
}

// The insert reports false in its second member when the name is already in the set, so a
// duplicate fails at its second row and is named in the message.
TEST(FormTexts, ObjectNamesAreUniquePerKind) {
    std::set<std::string_view> captions, selectors;
    for (const TextRow& row : MainFormTexts())
        EXPECT_TRUE(captions.insert(row.objectName).second) << row.objectName;
    for (const SelectorRow& row : SelectorTexts())
        EXPECT_TRUE(selectors.insert(row.objectName).second) << row.objectName;
    // A name must not be in both tables either, so an object gets its texts either as a caption or
    // as a list of items.
    for (std::string_view name : selectors) EXPECT_FALSE(captions.count(name)) << name;
}

TEST(FormTexts, SelectorItemsPerLanguage) {
    struct Case {
        const char* objectName;
        std::vector<std::string> english, russian;
    };
    // The items are listed in the order of their index in the box. A swap of two items therefore
    // fails even though the same words are present, and entries that read the same in both
    // languages, such as "AFR", must still appear in both lists.
    const Case cases[] = {
        {"ComboBoxTpsSetup", {"Counts N", "Volts V"}, {"Отсчеты N", "Вольты V"}},
        {"ComboBoxO2Output", {"Counts N", "Volts V", "AFR"}, {"Отсчеты N", "Вольты V", "AFR"}},
        {"ComboBoxAutoCorrType",
         {"Tab", "ECT", "IAT", "Smoothing MAF"},
         {"Tab", "ECT", "IAT", "Сглаживание/Smoothing MAF"}},
    };
    // Equal counts make sure that no selector of the application goes without a case below.
    ASSERT_EQ(SelectorTexts().size(), std::size(cases));
    for (const Case& c : cases) {
        const SelectorRow* row = FindSelector(c.objectName);
        ASSERT_NE(row, nullptr) << c.objectName;
        EXPECT_EQ(Strings(row->For(kEnglish)), c.english) << c.objectName;
        EXPECT_EQ(Strings(row->For(kRussian)), c.russian) << c.objectName;
        // Same count in both, so a box keeps its selected index across a switch.
        EXPECT_EQ(row->english.size(), row->russian.size());
    }
    // This name exists, but as a caption, so the selector lookup must not find it.
    EXPECT_EQ(FindSelector("Bt_txt"), nullptr);
}

// Compares the whole list in each language, line by line.
TEST(FormTexts, HotKeyLines) {
    // The empty strings are blank lines that separate the groups of keys. They are part of the
    // result, so dropping one fails the test just as a changed text does.
    const std::vector<std::string> english = {
        "Hot keys:", "", "'S'- Start and stop the dashboard", "'Space'- Log marker", "", "",
        "'Up/Down arrows'-Manual correction", "'Q'- Correction=0",
        "'Enter'- Apply correction to table", "'I'- Apply correction to IAT table",
        "'O'- Apply correction to ECT table", "", "'A'- Autocorrection on-off",
        "'Z'- MAF Smoothing autocorection", "'W'- Clear trained points in corr.window",
        "'E'- Clear all trained points", "", "'R'- Reset converter"};
    // Has 18 entries like the English list, with the blank ones at the same places, so a key has
    // the same line number in both languages. A key added to one list should go into the other at
    // the same position.
    const std::vector<std::string> russian = {
        "Горячие клавиши:", "", "'S'- Старт и стоп панели приборов", "'Пробел'- Маркер лога", "",
        "", "'Стрелки Верх/Вниз'-Ручная коррекция", "'Q'- Коррекция=0",
        "'Enter'-Внести  коррекцию в таблицу", "'I'-Внести коррекцию в таблицу IAT",
        "'O'-Внести коррекцию в таблицу ECT", "", "'A'- Автокоррекция вкл-выкл",
        "'Z'-Аавтокоррекция сглаживания маф", "'W'-Сброс обученных точек в окне коррекции",
        "'E'-Сброс всех обученных точек", "", "'R'- Сброс конвертера"};
    EXPECT_EQ(Strings(HotKeyLinesFor(kEnglish)), english);
    EXPECT_EQ(Strings(HotKeyLinesFor(kRussian)), russian);
}

// The per-language values; a language byte other than 1 counts as Russian.
TEST(FormTexts, LanguageValues) {
    // One row holds what each function returns for a language byte. The byte is a plain uint8_t so
    // that values outside the two known languages can be passed too.
    struct Case {
        uint8_t language;
        const char* defaults;
        const char* soundDir;
        const char* button;
        const char* toast;
        const char* firstHotKey;
        const char* caption;  // Bt_txt
    };
    // The rows for 0 and 7 expect the same texts: 0 is the usual Russian value and 7 stands for
    // any stray byte. A function that tested for 0 instead of for 1 would pass the first two rows
    // and fail the third.
    const Case cases[] = {
        {1, "Defaults", "Sound/Ru/en", "En", "English ", "Hot keys:", "Bluetooth devices"},
        {0, "Значения по умолчанию", "Sound/Ru/", "Ru", "Русский язык", "Горячие клавиши:",
         "Bluetooth устройства"},
        {7, "Значения по умолчанию", "Sound/Ru/", "Ru", "Русский язык", "Горячие клавиши:",
         "Bluetooth устройства"},
    };
    for (const Case& c : cases) {
        // The cast makes the trace show a number; a uint8_t would be printed as a character, which
        // is unreadable for 0 and 7.
        SCOPED_TRACE(int(c.language));
        EXPECT_EQ(DefaultsTextFor(c.language), c.defaults);
        EXPECT_EQ(SoundDirFor(c.language), c.soundDir);
        EXPECT_EQ(LanguageButtonFor(c.language), c.button);
        EXPECT_EQ(LanguageToastFor(c.language), c.toast);
        // The first line is enough to tell which list was chosen, as HotKeyLines checks the full
        // contents.
        EXPECT_EQ(HotKeyLinesFor(c.language).front(), c.firstHotKey);
        EXPECT_EQ(FindMainFormText("Bt_txt")->For(c.language), c.caption);
        // The expected title is worked out here from the same rule: 1 gives the English one, while
        // 0 and 7 give the one with both languages.
        EXPECT_EQ(TrainedCurveTitleFor(c.language),
                  c.language == 1 ? "Trained" : "Обученные/Trained");
    }
}
