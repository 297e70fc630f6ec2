// The language switch on the real form: every caption by object name in both languages,
// the unit selectors, the defaults text, the sound folder, the hot-key help, the language
// button and its toasts.
#include <QAbstractButton>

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
