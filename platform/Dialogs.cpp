/*
 * Shows modal boxes, or hands each call to the innermost DialogRecorder while one exists. The
 * recorder pointer is plain shared state without a lock, so both paths belong to one thread.
 */
#include "platform/Dialogs.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/Exceptions.h"

namespace plat {
namespace {

DialogRecorder* active = nullptr;

void Show(QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

// Recorders nest: each remembers the one it replaces, so they must be destroyed in reverse order
// of construction for the destructor to restore the right one.
DialogRecorder::DialogRecorder() : previous_(active) { active = this; }
DialogRecorder::~DialogRecorder() { active = previous_; }
DialogRecorder* DialogRecorder::Active() { return active; }

QStringList DialogRecorder::Texts() const {
    QStringList out;
    for (const auto& e : entries_) out << e.text;
    return out;
}

bool DialogRecorder::NextAnswer() {
    // Queued answers are used up in order, one per confirmation; the default is not used up.
    if (answers_.empty()) return defaultAnswer_;
    bool a = answers_.front();
    answers_.pop_front();
    return a;
}

namespace Dialogs {

void ShowMessage(const QString& text) {
    if (active) return active->Record(DialogRecorder::Kind::Message, text);
    Show(QMessageBox::Information, text);
}

bool Confirm(const QString& text) {
    if (active) {
        // Recording comes first, so a step run while shown can still queue the answer taken next.
        active->Record(DialogRecorder::Kind::Confirm, text);
        return active->NextAnswer();
    }
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    // Closing the box without choosing Yes counts as a refusal.
    return box.exec() == QMessageBox::Yes;
}

namespace {

void ShowExceptionText(const QString& text) {
    if (active) return active->Record(DialogRecorder::Kind::Exception, text);
    Show(QMessageBox::Critical, text);
}

}  // namespace

void ShowException(const std::exception& e) {
    ShowExceptionText(QString::fromStdString(ErrorText(e)));
}

void ShowException(std::exception_ptr e) {
    ShowExceptionText(QString::fromStdString(ErrorText(e)));
}

}  // namespace Dialogs
}  // namespace plat
