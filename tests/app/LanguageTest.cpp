// The language switch on the real form: every caption by object name in both languages,
// the unit selectors, the defaults text, the sound folder, the hot-key help, the language
// button and its toasts.
#include <QAbstractButton>
#include <QRegularExpression>

#include "platform/chart/Chart.h"

#include "app/core/FormTexts.h"
#include "app/widgets/Opacity.h"
#include "tests/app/FormFixture.h"

namespace formtest {
namespace {

using Access = FormTestAccess;

QString U(const char* s) { return QString::fromUtf8(s); }
QString U(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QString TextOf(TTabbedForm& f, std::string_view name) {
    const QString n = U(name);
    QWidget* w = f.findChild<QWidget*>(n);
    if (!w) return QStringLiteral("<no control %1>").arg(n);
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* r = qobject_cast<TapRect*>(w)) return r->Text()->text();
    return QStringLiteral("<%1 has no caption>").arg(n);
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
        // The rows themselves are checked against the language table in the core's tests.
        const uint8_t language = english ? appcore::kEnglish : appcore::kRussian;
        for (const appcore::TextRow& row : appcore::MainFormTexts())
            EXPECT_EQ(TextOf(*form, row.objectName), U(row.For(language))) << row.objectName;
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
        for (std::string_view line : appcore::HotKeyLinesFor(language)) lines << U(line);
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

// Every caption a user can read in English mode, control by control: the texts of labels,
// buttons and selectors, the hot-key help and the charts' axis titles, on every page and
// in every panel. Each is named "object: text" so that a failure says where it is.
QStringList CyrillicCaptions(TTabbedForm& f) {
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    QStringList found;
    auto check = [&](const QObject* o, const QString& text) {
        // The text inside a rectangle button goes by the button's name.
        const QString name = o->objectName().isEmpty() ? o->parent()->objectName() : o->objectName();
        if (text.contains(cyrillic)) found << name + QStringLiteral(": ") + text;
    };
    for (QWidget* w : f.findChildren<QWidget*>()) {
        if (w->window() != &f) continue;  // message boxes and the file browser have their own
        if (auto* l = qobject_cast<QLabel*>(w)) check(l, l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) check(b, b->text());
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i) check(c, c->itemText(i));
        if (auto* m = qobject_cast<QPlainTextEdit*>(w)) check(m, m->toPlainText());
        if (auto* chart = qobject_cast<plat::Chart*>(w)) {
            check(chart, chart->LeftAxis().Title());
            check(chart, chart->BottomAxis().Title());
        }
    }
    return found;
}

TEST_F(Language, EnglishModeShowsNoRussianCaption) {
    TapLanguage("En");
    ASSERT_TRUE(testutil::PumpUntil([&] { return form->ToastLayout->isHidden(); }, 60000));
    // The trained points' curve names itself in the chart's corner.
    Tap(form->TrainedEdit_spbtn);
    EXPECT_EQ(form->TabChartCurve_lbl->text(), QStringLiteral("Trained"));
    // Each page in turn, and its panels open, so that every control has been laid out as
    // a user sees it.
    for (int page = 0; page < form->MTabControl->count(); ++page) {
        form->MTabControl->setCurrentIndex(page);
        SCOPED_TRACE(page);
        EXPECT_EQ(CyrillicCaptions(*form), QStringList());
    }
    for (QWidget* panel : {form->Hotkeys_layout, form->TabMore_layt, form->LogSetup_layt,
                           form->Corr_Setup_layout, form->Oxygen_Sensor_layout,
                           form->TPS_Setup_layout, form->ISW_layout, form->WotSw_layout,
                           static_cast<QWidget*>(form->Borders_rect),
                           form->DashMiniGauges})
        panel->show();
    EXPECT_EQ(CyrillicCaptions(*form), QStringList());

    // Back in Russian, the curve title and the axis titles are the Russian ones again.
    TapLanguage("Ru");
    EXPECT_EQ(form->TabChartCurve_lbl->text(), U("Обученные/Trained"));
    EXPECT_EQ(form->TableChart->LeftAxis().Title(), U("Выход конв."));
    EXPECT_EQ(form->TableChart->BottomAxis().Title(), U("Датчик/Sensor"));
    EXPECT_EQ(form->ChartLog->LeftAxis().Title(), U("Уровень сигнала"));
    EXPECT_EQ(form->ChartLog->BottomAxis().Title(), U("Время"));
    EXPECT_EQ(form->CorrType_lbl->text(), QStringLiteral("Tab"));
}

// The table chart's curve title is on one line, whole, beside the zoom button, in both
// languages.
TEST_F(Language, TrainedCurveTitleFitsInBothLanguages) {
    form->MTabControl->setCurrentIndex(1);
    for (const char* shows : {"Ru", "En"}) {
        SCOPED_TRACE(shows);
        if (form->Lang_txt->text() != QLatin1String(shows)) TapLanguage(shows);
        Tap(form->TrainedEdit_spbtn);
        QLabel* title = form->TabChartCurve_lbl;
        const QFontMetrics metrics(title->font());
        EXPECT_LE(metrics.horizontalAdvance(title->text()), title->contentsRect().width())
            << title->text().toStdString();
        EXPECT_LE(metrics.height(), title->contentsRect().height());
        EXPECT_LT(title->geometry().right(), form->ZoomMoveTable_sbtn->geometry().left());
        Tap(form->TabEdit_spbtn);
    }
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
