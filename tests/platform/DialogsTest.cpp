/*
 * Checks that dialogs are caught by a recorder while one is alive, and that without one a real
 * modal message box appears. In the recorder tests, answers are queued before the call and the
 * entries are read back afterwards. In the real-box test the call blocks, so a zero-interval timer
 * started beforehand finds the box from inside its event loop and clicks a button. The remaining
 * tests cover number formatting under the default locale and the way failed checks print Qt
 * strings.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <stdexcept>

#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"

namespace {

TEST(Dialogs, RecorderTakesTextsAndAnswers) {
    plat::DialogRecorder rec;
    // A queued answer serves one confirmation: "Sure?" takes this false, and "Again?" finds the
    // queue empty.
    rec.QueueAnswer(false);
    plat::Dialogs::ShowMessage("<b>device</b>");
    EXPECT_FALSE(plat::Dialogs::Confirm("Sure?"));
    EXPECT_TRUE(plat::Dialogs::Confirm("Again?"));  // default answer
    plat::Dialogs::ShowException(plat::Exception("Socket closed", "EBluetooth"));
    plat::Dialogs::ShowException(plat::TextError("ErrorConnect"));
    plat::Dialogs::ShowException(std::make_exception_ptr(std::runtime_error("raw")));
    // Messages, confirmations and exceptions share one list in call order, which is why "Sure?" is
    // entry 1 below.
    EXPECT_EQ(rec.Texts(), QStringList({"<b>device</b>", "Sure?", "Again?", "Socket closed",
                                        "ErrorConnect", "raw"}));
    EXPECT_EQ(rec.Entries()[1].kind, plat::DialogRecorder::Kind::Confirm);
}

TEST(Dialogs, TheRecorderKeepsTheButtonsAConfirmationOffered) {
    plat::DialogRecorder rec;
    plat::Dialogs::Confirm("Sure?");
    plat::Dialogs::Confirm("Delete?", plat::Dialogs::Buttons::OkCancel);
    ASSERT_EQ(rec.Entries().size(), 2u);
    EXPECT_EQ(rec.Entries()[0].buttons, plat::Dialogs::Buttons::YesNo);
    EXPECT_EQ(rec.Entries()[1].buttons, plat::Dialogs::Buttons::OkCancel);
}

// Runs `answer` on the box that the next dialog shows, once it is up, and closes it.
class BoxAnswer {
public:
    // Must be constructed before the dialog call, which does not return until the box is closed.
    explicit BoxAnswer(std::function<void(QMessageBox&)> answer) : answer_(std::move(answer)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The timer may fire before the box is up; returning here leaves it running, so the
            // next pass of the event loop tries again.
            if (!box || !box->isVisible()) return;
            // Stopped first so that the answer runs once, even if the click lets more events
            // through.
            timer_.stop();
            answer_(*box);
        });
        timer_.start();
    }

private:
    std::function<void(QMessageBox&)> answer_;
    QTimer timer_;
};

// Without a recorder: the real box, with the buttons the caller names.
TEST(Dialogs, AConfirmationShowsTheButtonsTheCallerNames) {
    using B = plat::Dialogs::Buttons;
    const struct {
        B buttons;
        QMessageBox::StandardButtons shown;
        QMessageBox::StandardButton click;
        bool answer;
    } cases[] = {
        {B::YesNo, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, true},
        {B::YesNo, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, false},
        {B::OkCancel, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, true},
        {B::OkCancel, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.click));
        QMessageBox::StandardButtons shown;
        QString text;
        // Made anew for each case, since its timer stops after one box.
        BoxAnswer answer([&](QMessageBox& box) {
            shown = box.standardButtons();
            text = box.text();
            if (QAbstractButton* b = box.button(c.click)) b->click();
        });
        EXPECT_EQ(plat::Dialogs::Confirm(QString::fromUtf8("Delete/Удалить?"), c.buttons),
                  c.answer);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(text, QString::fromUtf8("Delete/Удалить?"));
    }
    // A message box has the one button OK.
    QMessageBox::StandardButtons shown;
    BoxAnswer answer([&](QMessageBox& box) {
        shown = box.standardButtons();
        box.button(QMessageBox::Ok)->click();
    });
    plat::Dialogs::ShowMessage("Done");
    EXPECT_EQ(shown, QMessageBox::StandardButtons(QMessageBox::Ok));
}

TEST(Dialogs, RecordersNest) {
    plat::DialogRecorder outer;
    {
        // The inner recorder takes "a" alone; when its scope ends the outer one receives again, so
        // "b" lands there.
        plat::DialogRecorder inner;
        plat::Dialogs::ShowMessage("a");
        EXPECT_EQ(inner.Texts().size(), 1);
    }
    plat::Dialogs::ShowMessage("b");
    EXPECT_EQ(outer.Texts(), QStringList({"b"}));
}

TEST(NumberText, UsesTheLocaleSeparator) {
    // The default locale is shared by the whole process, so it is kept here and put back at the
    // end for later tests.
    QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // 0.625 is exact in binary, so this is a true tie and goes to the even digit: 0,62, not 0,63.
    // 1.875 below is also a tie and goes to 1.88.
    EXPECT_EQ(plat::NumText(0.625, 2), "0,62");
    EXPECT_EQ(plat::NumText(2.5), "2,5");
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(plat::NumText(1.875, 2), "1.88");
    EXPECT_EQ(plat::NumText(3.0), "3");
    QLocale::setDefault(saved);
}

}  // namespace

namespace {

// A failed check on texts shows the texts themselves.
TEST(TestPrinters, QtTextsPrintAsText) {
    EXPECT_EQ(::testing::PrintToString(QString::fromUtf8("Ошибка/Error")), "\"Ошибка/Error\"");
    EXPECT_EQ(::testing::PrintToString(QStringList{"OK", QString::fromUtf8("Считываю")}),
              "{\"OK\", \"Считываю\"}");
    EXPECT_EQ(::testing::PrintToString(QStringList{}), "{}");
}

}  // namespace
