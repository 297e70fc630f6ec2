// The message boxes and the file browser read as well as the main window: each text stands
// out from its background by a contrast ratio of at least 4.5:1 (relative luminance), in
// pictures of the real windows over the real main form.
#include <QFile>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <memory>

#include "FormFixture.h"
#include "app/core/FileNames.h"

namespace {

using formtest::FormTest;
using Kind = plat::DialogRecorder::Kind;

double Channel(int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(QRgb p) {
    return 0.2126 * Channel(qRed(p)) + 0.7152 * Channel(qGreen(p)) + 0.0722 * Channel(qBlue(p));
}

double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text in `area` of `picture`: the background is the area's most
// frequent colour, the text the colour that stands out most from it among the colours
// that cover a few pixels at least (the strokes of the glyphs, not a stray edge pixel).
double TextContrast(const QImage& picture, const QRect& area) {
    QHash<QRgb, int> counts;
    const QRect inside = area & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[picture.pixel(x, y) | 0xFF000000u];
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() >= 4) best = std::max(best, Contrast(it.key(), background));
    return best;
}

// A text of a window: where it lies in the window's picture.
struct TextArea {
    const char* what;
    QRect area;
};

QRect AreaOf(QWidget* window, QWidget* w, int inset = 0) {
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size()).adjusted(inset, inset, -inset, -inset);
}

void ExpectReadable(QWidget* window, const std::vector<TextArea>& texts) {
    const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(picture.isNull());
    for (const TextArea& t : texts)
        EXPECT_GE(TextContrast(picture, t.area), 4.5)
            << window->metaObject()->className() << ": " << t.what;
}

class ReadableWindows : public FormTest {
protected:
    // A box as the dialogs layer shows it, shown over the active window.
    std::unique_ptr<QMessageBox> Box(
        Kind kind, const QString& text,
        plat::Dialogs::Buttons buttons = plat::Dialogs::Buttons::YesNo) {
        auto box = plat::Dialogs::MakeBox(kind, text, buttons);
        box->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box.get(), 60000));
        return box;
    }

    void ExpectBoxReadable(QMessageBox* box,
                           std::initializer_list<QMessageBox::StandardButton> buttons) {
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        std::vector<TextArea> texts{{"text", AreaOf(box, label)}};
        for (QMessageBox::StandardButton b : buttons) {
            ASSERT_NE(box->button(b), nullptr) << b;
            texts.push_back({"button", AreaOf(box, box->button(b), 4)});
        }
        ExpectReadable(box, texts);
    }
};

TEST_F(ReadableWindows, MessageBoxesOverTheMainWindow) {
    const struct {
        Kind kind;
        const char* text;
    } cases[] = {
        {Kind::Message, "Firmware updated successfully.\n\nПрошивка успешно обновлена"},
        {Kind::Exception, "Socket closed"},
        {Kind::Confirm, "Delete/Удалить?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), 60000));
        ASSERT_EQ(QApplication::activeWindow(), form.get());
        auto box = Box(c.kind, QString::fromUtf8(c.text));
        EXPECT_EQ(box->parentWidget(), form.get());
        if (c.kind == Kind::Confirm)
            ExpectBoxReadable(box.get(), {QMessageBox::Yes, QMessageBox::No});
        else
            ExpectBoxReadable(box.get(), {QMessageBox::Ok});
    }
}

// The browser with files listed, one of them selected and its name in the name box, and
// the Delete confirmation over it.
TEST_F(ReadableWindows, FileBrowserAndItsDeleteConfirmation) {
    for (const char* name : {"firmware.enc", "older.enc"}) {
        QFile f(folder.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    File_frm->ShowOpenDialog("enc");  // file items without a picture: only their text
    ASSERT_TRUE(QTest::qWaitForWindowExposed(File_frm, 60000));
    ASSERT_TRUE(QTest::qWaitForWindowActive(File_frm, 60000));
    QListWidget* list = File_frm->FilesListBox;
    auto row = [list](const char* text) {
        const auto found = list->findItems(QString::fromLatin1(text), Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    };
    ASSERT_NE(row("firmware.enc"), nullptr);
    ASSERT_NE(row("older.enc"), nullptr);
    list->setCurrentItem(row("firmware.enc"));
    File_frm->ItemMouseUp();
    ASSERT_EQ(File_frm->FileNameEdit->text(), "firmware.enc");
    File_frm->Ok_btn->setFocus();  // no text cursor in the name box
    auto itemArea = [&](const char* text) {
        const QRect r = list->visualItemRect(row(text));
        return QRect(list->viewport()->mapTo(File_frm, r.topLeft()), r.size());
    };
    ExpectReadable(File_frm, {
                                 {"list item", itemArea("older.enc")},
                                 {"selected list item", itemArea("firmware.enc")},
                                 {"name box", AreaOf(File_frm, File_frm->FileNameEdit, 3)},
                                 {"caption", AreaOf(File_frm, File_frm->Text1)},
                                 {"path", AreaOf(File_frm, File_frm->Path_txt)},
                                 {"Cancel", AreaOf(File_frm, File_frm->Cancel_btn, 4)},
                                 {"OK", AreaOf(File_frm, File_frm->Ok_btn, 4)},
                             });

    ASSERT_EQ(QApplication::activeWindow(), File_frm);
    auto box = Box(Kind::Confirm, QString::fromUtf8(appcore::kDeleteConfirmText),
                   plat::Dialogs::Buttons::OkCancel);
    EXPECT_EQ(box->parentWidget(), File_frm);
    ExpectBoxReadable(box.get(), {QMessageBox::Ok, QMessageBox::Cancel});
}

class BrowserDelete : public FormTest {};

// The browser's Delete asks "Delete/Удалить?" with OK and Cancel; Cancel keeps the file.
TEST_F(BrowserDelete, AsksWithOkAndCancel) {
    const QString path = folder.path() + "/old.tab";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    File_frm->ShowOpenDialog("tab");
    File_frm->FileNameEdit->setText("old.tab");
    dialogs.Clear();
    dialogs.QueueAnswer(false);
    Tap(File_frm->DeleteFile_btn);
    ASSERT_EQ(dialogs.Entries().size(), 1u);
    EXPECT_EQ(dialogs.Entries()[0].kind, Kind::Confirm);
    EXPECT_EQ(dialogs.Entries()[0].text, QString::fromUtf8(appcore::kDeleteConfirmText));
    EXPECT_EQ(dialogs.Entries()[0].buttons, plat::Dialogs::Buttons::OkCancel);
    EXPECT_TRUE(QFile::exists(path));
    dialogs.QueueAnswer(true);
    Tap(File_frm->DeleteFile_btn);
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
