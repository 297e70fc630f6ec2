/*
 * Shows the program's boxes modally, or hands each call to a recorder when one is active.
 * ShowMessage, Confirm and both ShowException overloads test the shared pointer to the active
 * recorder first; with none, MakeBox builds the styled box and exec() holds the caller until it is
 * closed. Confirm also turns the clicked button, or the recorder's next answer, into a bool.
 */
#include "platform/Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/Exceptions.h"

namespace plat {
namespace {

// The newest recorder, not owned; null means that real boxes are shown. It has no lock, so it
// relies on the UI-thread rule.
DialogRecorder* active = nullptr;

// The boxes' own look, in the colours of the main window: set on each box, so that no
// window it is shown over decides how it reads.
const char* const kBoxStyle = R"(
QMessageBox { background: #1a1e27; }
QMessageBox QLabel { color: #e8e8e8; background: transparent;
  font-family: "Roboto", "DejaVu Sans"; font-size: 15px; }
QMessageBox QPushButton { color: #f2f2f2;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #041C51, stop:1 #484F6E);
  border: 1px solid #5a6488; border-radius: 6px; padding: 4px 16px; min-width: 80px;
  min-height: 36px; font-family: "Roboto", "DejaVu Sans"; font-size: 15px; }
QMessageBox QPushButton:focus { border: 2px solid #a9b6e6; }
QMessageBox QPushButton:pressed { background: #2a3350; }
)";

// Must name a button that Pair offers for the same choice, since Confirm looks it up in the
// finished box.
QMessageBox::StandardButton FirstButton(Dialogs::Buttons buttons) {
    return buttons == Dialogs::Buttons::OkCancel ? QMessageBox::Ok : QMessageBox::Yes;
}

QMessageBox::StandardButtons Pair(Dialogs::Buttons buttons) {
    return buttons == Dialogs::Buttons::OkCancel ? QMessageBox::Ok | QMessageBox::Cancel
                                                 : QMessageBox::Yes | QMessageBox::No;
}

}  // namespace

// Recorders nest: each remembers the one before it and puts it back when it goes, so they must be
// destroyed in reverse order. With A and then B alive, calls go to B; once B is gone, to A again.
DialogRecorder::DialogRecorder() : previous_(active) { active = this; }
DialogRecorder::~DialogRecorder() { active = previous_; }
DialogRecorder* DialogRecorder::Active() { return active; }

QStringList DialogRecorder::Texts() const {
    QStringList out;
    for (const auto& e : entries_) out << e.text;
    return out;
}

// Queued answers are used up in the order they were queued, the default is not: after
// QueueAnswer(false) alone, the first confirmation gets false and later ones the default.
bool DialogRecorder::NextAnswer() {
    if (answers_.empty()) return defaultAnswer_;
    bool a = answers_.front();
    answers_.pop_front();
    return a;
}

namespace Dialogs {

// A plain message keeps the information icon and the single OK button; `buttons` counts only for a
// confirmation. The caller owns the box.
std::unique_ptr<QMessageBox> MakeBox(DialogRecorder::Kind kind, const QString& text,
                                     Buttons buttons) {
    QMessageBox::Icon icon = QMessageBox::Information;
    QMessageBox::StandardButtons offered = QMessageBox::Ok;
    if (kind == DialogRecorder::Kind::Confirm) {
        icon = QMessageBox::Question;
        offered = Pair(buttons);
    } else if (kind == DialogRecorder::Kind::Exception) {
        icon = QMessageBox::Critical;
    }
    auto box = std::make_unique<QMessageBox>(icon, QApplication::applicationDisplayName(), text,
                                             offered, QApplication::activeWindow());
    // Qt's default, Qt::AutoText, would guess from the content whether the text is rich text.
    box->setTextFormat(Qt::PlainText);
    box->setStyleSheet(QString::fromLatin1(kBoxStyle));
    return box;
}

void ShowMessage(const QString& text) {
    if (active) return active->Record(DialogRecorder::Kind::Message, text);
    MakeBox(DialogRecorder::Kind::Message, text)->exec();
}

bool Confirm(const QString& text, Buttons buttons) {
    if (active) {
        // Recording comes first: it runs the while-shown step, which can thus still queue the
        // answer taken on the next line.
        active->Record(DialogRecorder::Kind::Confirm, text, buttons);
        return active->NextAnswer();
    }
    auto box = MakeBox(DialogRecorder::Kind::Confirm, text, buttons);
    box->exec();
    // Compares button pointers, not exec()'s result. With OkCancel only a click on OK gives true;
    // no clicked button at all gives false.
    return box->clickedButton() != nullptr &&
           box->clickedButton() == box->button(FirstButton(buttons));
}

namespace {

void ShowExceptionText(const QString& text) {
    if (active) return active->Record(DialogRecorder::Kind::Exception, text);
    MakeBox(DialogRecorder::Kind::Exception, text)->exec();
}

}  // namespace

void ShowException(const std::exception& e) {
    ShowExceptionText(QString::fromStdString(ErrorText(e)));
}

// For a handler that has only std::current_exception(), or an exception carried over from
// elsewhere.
void ShowException(std::exception_ptr e) {
    ShowExceptionText(QString::fromStdString(ErrorText(e)));
}

}  // namespace Dialogs
}  // namespace plat
