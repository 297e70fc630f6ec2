/*
 * Checks that a recorder takes over message and question dialogs, that number texts follow the
 * default locale, and that Qt strings print readably in failed checks. While a DialogRecorder is
 * in scope it collects the texts of the static Dialogs calls in call order and answers the
 * questions. The default locale is shared by the whole process, so the test that changes it puts
 * the saved one back at its end.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <stdexcept>

#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"

namespace {

TEST(Dialogs, RecorderTakesTextsAndAnswers) {
    plat::DialogRecorder rec;
    // One queued answer serves one question: the first Confirm gets false, the second finds none
    // left.
    rec.QueueAnswer(false);
    plat::Dialogs::ShowMessage("<b>device</b>");
    EXPECT_FALSE(plat::Dialogs::Confirm("Sure?"));
    EXPECT_TRUE(plat::Dialogs::Confirm("Again?"));  // default answer
    plat::Dialogs::ShowException(plat::Exception("Socket closed", "EBluetooth"));
    plat::Dialogs::ShowException(plat::TextError("ErrorConnect"));
    plat::Dialogs::ShowException(std::make_exception_ptr(std::runtime_error("raw")));
    EXPECT_EQ(rec.Texts(), QStringList({"<b>device</b>", "Sure?", "Again?", "Socket closed",
                                        "ErrorConnect", "raw"}));
    EXPECT_EQ(rec.Entries()[1].kind, plat::DialogRecorder::Kind::Confirm);
}

TEST(Dialogs, RecordersNest) {
    plat::DialogRecorder outer;
    {
        plat::DialogRecorder inner;
        plat::Dialogs::ShowMessage("a");
        EXPECT_EQ(inner.Texts().size(), 1);
    }
    // The inner recorder is gone, so the outer one takes calls again; "a" never reached it.
    plat::Dialogs::ShowMessage("b");
    EXPECT_EQ(outer.Texts(), QStringList({"b"}));
}

TEST(NumberText, UsesTheLocaleSeparator) {
    QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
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
