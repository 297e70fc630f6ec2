// Synchronous dialogs: message box, confirmation and the application's exception box.
//
// Call on the UI thread only (workers hand over through plat::Synchronize). Texts are
// shown as plain text: device names, file names and error texts come from outside and are
// never read as markup.
//
// Every box has the look of its own (dark, light text, large buttons), whatever window
// it is shown over: the windows' style sheets are scoped to their own controls.
//
// Tests install a DialogRecorder: while one exists, no dialog is shown; each call is
// recorded and confirmations take the queued answers (then the default answer).
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QMessageBox;

namespace plat {

namespace Dialogs {
// The two buttons of a confirmation; the first one answers true.
enum class Buttons { YesNo, OkCancel };

void ShowMessage(const QString& text);
// True for the first button (Yes, OK); false for the second or when the box is closed.
bool Confirm(const QString& text, Buttons buttons = Buttons::YesNo);
// The application's exception box: the message text of a framework exception, or the
// what() text of any other exception.
void ShowException(const std::exception& e);
void ShowException(std::exception_ptr e);
}  // namespace Dialogs

class DialogRecorder {
public:
    enum class Kind { Message, Confirm, Exception };
    struct Entry {
        Kind kind;
        QString text;
        // The buttons a confirmation offered (confirmations only).
        Dialogs::Buttons buttons = Dialogs::Buttons::YesNo;
    };

    DialogRecorder();
    ~DialogRecorder();
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    static DialogRecorder* Active();

    void QueueAnswer(bool yes) { answers_.push_back(yes); }
    void SetDefaultAnswer(bool yes) { defaultAnswer_ = yes; }

    const std::vector<Entry>& Entries() const { return entries_; }
    QStringList Texts() const;
    void Clear() { entries_.clear(); }

    // Run with each recorded dialog, where a real box would run the pending events.
    void SetWhileShown(std::function<void()> step) { whileShown_ = std::move(step); }

    // Used by the dialogs layer.
    void Record(Kind kind, const QString& text,
                Dialogs::Buttons buttons = Dialogs::Buttons::YesNo) {
        entries_.push_back({kind, text, buttons});
        if (whileShown_) whileShown_();
    }
    bool NextAnswer();

private:
    std::vector<Entry> entries_;
    std::deque<bool> answers_;
    bool defaultAnswer_ = true;
    std::function<void()> whileShown_;
    DialogRecorder* previous_ = nullptr;
};

namespace Dialogs {
// The box a dialog of this kind shows, made over the active window but not shown (also
// while a recorder is active): for pictures of the boxes and for tests of their look.
std::unique_ptr<QMessageBox> MakeBox(DialogRecorder::Kind kind, const QString& text,
                                     Buttons buttons = Buttons::YesNo);
}  // namespace Dialogs

}  // namespace plat
