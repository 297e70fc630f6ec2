// The language switch on the real form: every caption by object name in both languages,
// the unit selectors, the defaults text, the sound folder, the hot-key help, the language
// button and its toasts. The expected texts are written out here as the system shows them.
#include <QAbstractButton>

#include "app/widgets/Opacity.h"
#include "tests/app/FormFixture.h"

namespace formtest {
namespace {

using Access = FormTestAccess;

QString U(const char* s) { return QString::fromUtf8(s); }

struct Caption {
    const char* name;
    const char* english;
    const char* russian;
};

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
    {"OsRefValues_lbl", "Reference values of O2S for autocorrection",
     "Опорные значения ЛЗ для автокоррекции"},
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
    {"AutocorrIntervals_lbl", "Autocorrection intervals(* 0.1 sec)",
     "Интервалы коррекции(* 0.1 сек)"},
    {"Fast_lbl", "Fast", "Быстрая"},
    {"Fine_lbl", "Fine", "Точная"},
    {"ForcedIdle_lbl", "Forced idle detector ", "Определение принудительного ХХ"},
};

const char* const kHotKeysEnglish[18] = {
    "Hot keys:", "", "'S'- Start and stop the dashboard", "'Space'- Log marker", "", "",
    "'Up/Down arrows'-Manual correction", "'Q'- Correction=0",
    "'Enter'- Apply correction to table", "'I'- Apply correction to IAT table",
    "'O'- Apply correction to ECT table", "", "'A'- Autocorrection on-off",
    "'Z'- MAF Smoothing autocorection", "'W'- Clear trained points in corr.window",
    "'E'- Clear all trained points", "", "'R'- Reset converter"};
const char* const kHotKeysRussian[18] = {
    "Горячие клавиши:", "", "'S'- Старт и стоп панели приборов", "'Пробел'- Маркер лога", "", "",
    "'Стрелки Верх/Вниз'-Ручная коррекция", "'Q'- Коррекция=0",
    "'Enter'-Внести  коррекцию в таблицу", "'I'-Внести коррекцию в таблицу IAT",
    "'O'-Внести коррекцию в таблицу ECT", "", "'A'- Автокоррекция вкл-выкл",
    "'Z'-Аавтокоррекция сглаживания маф", "'W'-Сброс обученных точек в окне коррекции",
    "'E'-Сброс всех обученных точек", "", "'R'- Сброс конвертера"};

QString TextOf(TTabbedForm& f, const char* name) {
    QWidget* w = f.findChild<QWidget*>(QString::fromLatin1(name));
    if (!w) return QStringLiteral("<no control %1>").arg(QString::fromLatin1(name));
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    return QStringLiteral("<%1 has no caption>").arg(QString::fromLatin1(name));
}

QStringList Items(QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

class Language : public FormTest {
protected:
    // One tap on the language button, up to its outcome.
    void TapLanguage(const char* shows) {
        Tap(form->RoundRect1);
        ASSERT_TRUE(testutil::PumpUntil(
            [&] { return form->Lang_txt->text() == QLatin1String(shows); }, 60000));
    }

    void ExpectLanguage(bool english) {
        SCOPED_TRACE(english ? "English" : "Russian");
        for (const Caption& c : kCaptions)
            EXPECT_EQ(TextOf(*form, c.name), U(english ? c.english : c.russian)) << c.name;
        EXPECT_EQ(Items(form->ComboBoxTpsSetup),
                  english ? QStringList({"Counts N", "Volts V"})
                          : QStringList({U("Отсчеты N"), U("Вольты V")}));
        EXPECT_EQ(Items(form->ComboBoxO2Output),
                  english ? QStringList({"Counts N", "Volts V", "AFR"})
                          : QStringList({U("Отсчеты N"), U("Вольты V"), "AFR"}));
        const QString defaults = english ? QStringLiteral("Defaults") : U("Значения по умолчанию");
        EXPECT_EQ(DefaultsText, defaults);
        EXPECT_EQ(form->Defaults_rct->Text()->text(), defaults);
        EXPECT_EQ(Access::SoundDir(*form), english ? QStringLiteral("Sound/Ru/en") : U("Sound/Ru/"));
        QStringList lines;
        for (const char* line : english ? kHotKeysEnglish : kHotKeysRussian) lines << U(line);
        EXPECT_EQ(form->Memo1->toPlainText().split('\n'), lines);
        EXPECT_EQ(Access::Language(*form), english ? 1 : 0);
        EXPECT_EQ(form->Lang_txt->text(), english ? QStringLiteral("En") : QStringLiteral("Ru"));
    }
};

TEST_F(Language, FirstStartIsRussianAndTheButtonSwitchesEveryTextBothWays) {
    ExpectLanguage(false);

    TapLanguage("En");
    ExpectLanguage(true);
    EXPECT_EQ(form->MsgText->text(), QStringLiteral("English "));
    EXPECT_FALSE(form->ToastLayout->isHidden());
    EXPECT_TRUE(form->ToastAnimation->Running()) << "the name of the language fades";
    EXPECT_FALSE(form->LangAnimation->Running());

    TapLanguage("Ru");
    ExpectLanguage(false);
    EXPECT_EQ(form->MsgText->text(), U("Русский язык"));
    EXPECT_TRUE(testutil::PumpUntil([&] { return form->ToastLayout->isHidden(); }, 60000));
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('|').toStdString();
}

// The refill of the two unit selectors keeps the entry each had selected.
TEST_F(Language, UnitSelectorsKeepTheirEntries) {
    form->ComboBoxTpsSetup->setCurrentIndex(1);
    form->ComboBoxO2Output->setCurrentIndex(2);
    TapLanguage("En");
    EXPECT_EQ(form->ComboBoxTpsSetup->currentIndex(), 1);
    EXPECT_EQ(form->ComboBoxTpsSetup->currentText(), QStringLiteral("Volts V"));
    EXPECT_EQ(form->ComboBoxO2Output->currentIndex(), 2);
    form->ComboBoxO2Output->setCurrentIndex(1);
    TapLanguage("Ru");
    EXPECT_EQ(form->ComboBoxTpsSetup->currentIndex(), 1);
    EXPECT_EQ(form->ComboBoxO2Output->currentIndex(), 1);
    EXPECT_EQ(form->ComboBoxO2Output->currentText(), U("Вольты V"));
}

// The text inside the button takes the tap as the button's rim does.
TEST_F(Language, TheLabelInsideTheButtonTakesTheTapToo) {
    Tap(form->Lang_txt);
    EXPECT_TRUE(testutil::PumpUntil([&] { return form->Lang_txt->text() == QLatin1String("En"); },
                                    60000));
    EXPECT_EQ(DefaultsText, QStringLiteral("Defaults"));
}

}  // namespace
}  // namespace formtest
