// The language switch: every language-dependent text of the main form from appcore's
// text table, the sound folder, the hot-key help, and the language button.
#include <QColor>

#include "app/FileForm.h"
#include "app/TabbedForm.h"
#include "app/core/FormTexts.h"
#include "platform/CommonTexts.h"
#include "platform/chart/Chart.h"

namespace {

QString Utf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Any value other than kEnglish counts as Russian, so the text tables are asked for one of these
// two languages only.
uint8_t LanguageOf(int language) {
    return language == appcore::kEnglish ? appcore::kEnglish : appcore::kRussian;
}

// The colour of the language button's text, a property so that the button's animation
// can run on it.
class TextColor : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor color READ Color WRITE SetColor)
public:
    // The label is the parent, so this object lives exactly as long as the label it paints. The
    // style must carry a %1, where SetColor puts the colour.
    TextColor(QLabel* label, const QString& style) : QObject(label), label_(label), style_(style) {}
    QColor Color() const { return color_; }
    void SetColor(const QColor& c) {
        color_ = c;
        // The whole sheet is set anew at each animation step, so font rules must be in style_ too
        // or they would be lost.
        label_->setStyleSheet(style_.arg(c.name()));
    }

private:
    QLabel* label_;
    QString style_;
    QColor color_{Qt::white};
};

}  // namespace

QString DefaultsText = Utf8(appcore::DefaultsTextFor(appcore::kRussian));

// Changes the texts but stores nothing in FLanguage and leaves the caption of the language button
// alone; LangAnimationFinish does both.
void TTabbedForm::SetLanguage(int language) {
    const uint8_t lang = LanguageOf(language);
    SetMainFormTexts(lang);
    SetMessageTexts(lang);
    SetSoundFolder(lang);
    SetHotKeysText(lang);
    // The file browser reads it at its next showing.
    if (File_frm) File_frm->SetLanguage(lang);
}

void TTabbedForm::SetMainFormTexts(uint8_t language) {
    for (const appcore::TextRow& row : appcore::MainFormTexts()) {
        // Rows are matched to controls by object name: after a rename the row is skipped silently
        // and the control keeps its old text.
        QWidget* w = findChild<QWidget*>(Utf8(row.objectName));
        if (!w) continue;
        // A rectangle button's caption is the text inside it.
        if (auto* button = qobject_cast<TapRect*>(w))
            button->Text()->setText(Utf8(row.For(language)));
        else
            w->setProperty("text", Utf8(row.For(language)));
    }
    const bool english = appcore::IsEnglish(language);
    TableChart->LeftAxis().SetTitle(
        QString::fromUtf8(english ? texts::kTableAxisOutputEnglish : texts::kTableAxisOutput));
    TableChart->BottomAxis().SetTitle(
        QString::fromUtf8(english ? texts::kTableAxisSensorEnglish : texts::kTableAxisSensor));
    ChartLog->LeftAxis().SetTitle(
        QString::fromUtf8(english ? texts::kLogAxisLevelEnglish : texts::kLogAxisLevel));
    ChartLog->BottomAxis().SetTitle(
        QString::fromUtf8(english ? texts::kLogAxisTimeEnglish : texts::kLogAxisTime));
    // The label is retitled only while trained editing is on; otherwise its present text stays.
    if (TrainedEdit_spbtn->isChecked()) {
        TabChartCurve_lbl->setText(Utf8(appcore::TrainedCurveTitleFor(language)));
        TabChartCurve_lbl->adjustSize();
    }
    for (const appcore::SelectorRow& row : appcore::SelectorTexts()) {
        auto* box = findChild<QComboBox*>(Utf8(row.objectName));
        if (!box) continue;
        // Taken before clear(), which drops the selection to -1. With item 2 selected, the refill
        // alone would end on item 0. The items must keep the same order in both languages, since
        // only the index is carried over.
        const int index = box->currentIndex();
        // The refill passes through other indexes; the box's handlers see only the end.
        const bool blocked = box->blockSignals(true);
        box->clear();
        for (std::string_view item : row.For(language)) box->addItem(Utf8(item));
        box->setCurrentIndex(index);
        // Puts back the earlier state, not plain false, so a block set by a caller survives.
        box->blockSignals(blocked);
    }
    // The box's signals were blocked during the refill, so the label is brought up to date by
    // hand.
    CorrType_lbl->setText(ComboBoxAutoCorrType->currentText());
}

void TTabbedForm::SetMessageTexts(uint8_t language) {
    DefaultsText = Utf8(appcore::DefaultsTextFor(language));
    Defaults_rct->Text()->setText(DefaultsText);
}

void TTabbedForm::SetSoundFolder(uint8_t language) { FSoundDir = Utf8(appcore::SoundDirFor(language)); }

void TTabbedForm::SetHotKeysText(uint8_t language) {
    // Lines are appended below, so without this each switch would add another copy of the help.
    Memo1->clear();
    for (std::string_view line : appcore::HotKeyLinesFor(language)) Memo1->appendPlainText(Utf8(line));
}

void TTabbedForm::ConnectLanguage() {
    auto* color = new TextColor(
        Lang_txt, QStringLiteral("color: %1; font-size: 20px; font-weight: bold;"));
    // The name must match the Q_PROPERTY of TextColor, through which the animation sets the
    // colour.
    LangAnimation->SetTarget(color, "color", QColor(Qt::white), QColor(0xFF, 0xE4, 0xC4));
    connect(RoundRect1, &TapRect::Clicked, this, [this] { Lang_txtClick(); });
    connect(LangAnimation, &FormAnimation::Finished, this, [this] { LangAnimationFinish(); });
}

void TTabbedForm::Lang_txtClick() { LangAnimation->Start(); }

void TTabbedForm::LangAnimationFinish() {
    // The button's caption is the state that decides the switch: "Ru" leads to English, any other
    // text to Russian. The caption for Russian must therefore stay exactly "Ru", or the button
    // could no longer reach English.
    const uint8_t language =
        Lang_txt->text() == QLatin1String("Ru") ? appcore::kEnglish : appcore::kRussian;
    FLanguage = language;
    SetLanguage(language);
    Lang_txt->setText(Utf8(appcore::LanguageButtonFor(language)));
    const QString name = Utf8(appcore::LanguageToastFor(language));
    ShowToastHold(name);
    ShowToast(name);
    LangAnimation->Stop();
}

#include "TabbedFormLanguage.moc"
