// The page bar at the bottom of the window: its five buttons in page order within the
// window's width, in both languages, and the log page reached through it with its own
// controls (save, open and the drawing of a recording, the settings panel).
#include <QAbstractButton>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTemporaryDir>

#include "app/FileForm.h"
#include "livedata/core/Channels.h"
#include "platform/chart/Chart.h"
#include "tests/app/FormFixture.h"

namespace formtest {
namespace {

using Access = FormTestAccess;

class PageBar : public FormTest {
protected:
    QList<TapRect*> Buttons() const {
        return {form->BTTabSel_rect, form->TabTabSel_rect, form->LogTabSel_rect,
                form->DashTabSel_rect, form->MoreTabSel_rect};
    }

    // A tap where the user's finger lands: the window sends it to what lies there.
    void TapInWindow(QWidget* w) {
        const QPoint at = w->mapTo(form.get(), w->rect().center());
        QWidget* hit = form->childAt(at);
        EXPECT_TRUE(hit == w || w->isAncestorOf(hit))
            << w->objectName().toStdString() << " is not what lies there";
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, at);
    }

    bool ShowsPage(int page) {
        return testutil::PumpUntil([&] { return form->MTabControl->currentIndex() == page; },
                                   60000);
    }
};

TEST_F(PageBar, FiveButtonsInPageOrderFitTheWindowInBothLanguages) {
    // The captions as built, and the English ones of the same five pages.
    const QStringList built = [&] {
        QStringList l;
        for (TapRect* b : Buttons()) l << b->Text()->text();
        return l;
    }();
    const QStringList english{"Bluetooth", "Table", "Log", "Dashboard", "More"};
    for (const QStringList& captions : {built, english}) {
        SCOPED_TRACE(captions.join(' ').toStdString());
        const QList<TapRect*> buttons = Buttons();
        for (int i = 0; i < 5; ++i) buttons[i]->Text()->setText(captions[i]);
        testutil::Pump(20);  // the bar lays its buttons out again
        EXPECT_EQ(form->width(), 394);
        const QRect bar = form->Rectangle18->rect();
        for (int i = 0; i < 5; ++i) {
            TapRect* b = buttons[i];
            SCOPED_TRACE(b->objectName().toStdString());
            EXPECT_TRUE(b->isVisible());
            EXPECT_EQ(b->Tag(), i) << "the button of page " << i;
            EXPECT_TRUE(bar.contains(b->geometry())) << "inside the bar";
            if (i > 0) {
                EXPECT_GT(b->x(), buttons[i - 1]->geometry().right()) << "page order";
            }
            EXPECT_GE(b->width(), 44) << "a finger's width";
            const QLabel* text = b->Text();
            EXPECT_LE(text->fontMetrics().horizontalAdvance(text->text()),
                      text->contentsRect().width())
                << "the caption is not cut";
        }
    }
}

TEST_F(PageBar, TheLogPageIsReachedAndItsRecordingSavedOpenedAndDrawn) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Access::SetDataDir(*form, dir.path());
    TZelvoLog* log = Access::Log(*form);
    live::Channels recording;
    for (int i = 0; i < 300; ++i) {
        live::Sample s{};
        s[live::kConverter] = i % 200;
        s[live::kMaf] = (3 * i) % 256;
        s[live::kRpm] = 800 + 10 * i;
        recording.Append(s);
    }
    log->ReplaceChannels(recording);

    TapInWindow(form->LogTabSel_rect);
    ASSERT_TRUE(ShowsPage(2));

    auto browse = [&](TapRect* button, const QString& name) {
        TapInWindow(button);
        EXPECT_TRUE(testutil::PumpUntil([] { return File_frm->isVisible(); }, 60000));
        File_frm->FileNameEdit->setText(name);
        File_frm->Ok_btn->click();
    };
    browse(form->LogSave_rct, QStringLiteral("drive"));
    ASSERT_TRUE(QFile::exists(dir.filePath("drive.log")));
    log->ClearChannels();
    browse(form->LogOpen_rct, QStringLiteral("drive.log"));
    EXPECT_EQ(log->SampleCount(), 300u);
    const plat::ChartSeries* maf = form->ChartLog->Series(0);
    ASSERT_NE(maf, nullptr);
    EXPECT_GT(maf->Count(), 0) << "the loaded recording is drawn";
    EXPECT_GT(form->ChartO2->Series(0)->Count(), 0);
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('|').toStdString();

    // The log settings: the series buttons show and hide their curves.
    TapInWindow(form->LogSetup_rect);
    ASSERT_TRUE(testutil::PumpUntil([&] { return form->LogSetup_layt->isVisible(); }, 60000));
    EXPECT_EQ(form->MTabControl->currentIndex(), 2);
    QAbstractButton* mafButton = nullptr;
    for (QAbstractButton* b : form->Log_VScrlBox->findChildren<QAbstractButton*>())
        if (b->text() == QStringLiteral("MAF")) mafButton = b;
    ASSERT_NE(mafButton, nullptr);
    ASSERT_TRUE(maf->Active());
    TapInWindow(mafButton);
    EXPECT_FALSE(maf->Active()) << "the series button hides its curve";
}

}  // namespace
}  // namespace formtest
