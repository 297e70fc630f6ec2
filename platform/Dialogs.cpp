#include "platform/Dialogs.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/Exceptions.h"

namespace plat {
namespace {

DialogRecorder* active = nullptr;

QString ExceptionText(const std::exception& e) {
    if (auto* fe = dynamic_cast<const Exception*>(&e)) return QString::fromStdString(fe->Message());
    if (auto* te = dynamic_cast<const TextError*>(&e)) return QString::fromStdString(te->Text());
    return QString::fromUtf8(e.what());
}

void Show(QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

DialogRecorder::DialogRecorder() : previous_(active) { active = this; }
DialogRecorder::~DialogRecorder() { active = previous_; }
DialogRecorder* DialogRecorder::Active() { return active; }

QStringList DialogRecorder::Texts() const {
    QStringList out;
    for (const auto& e : entries_) out << e.text;
    return out;
}

bool DialogRecorder::NextAnswer() {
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
        active->Record(DialogRecorder::Kind::Confirm, text);
        return active->NextAnswer();
    }
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

void ShowException(const std::exception& e) {
    QString text = ExceptionText(e);
    if (active) return active->Record(DialogRecorder::Kind::Exception, text);
    Show(QMessageBox::Critical, text);
}

void ShowException(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        ShowException(ex);
    } catch (...) {
        ShowException(Exception("Unknown exception"));
    }
}

}  // namespace Dialogs
}  // namespace plat
