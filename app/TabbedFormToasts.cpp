// The toasts: a text in a box in the middle of the window that stays (progress) or fades
// (result). Both let the pending UI events run, so the toast is painted while the caller
// goes on working, and other handlers may run inside the call.
#include <QCoreApplication>

#include "app/TabbedForm.h"
#include "app/widgets/Opacity.h"

void TTabbedForm::ShowToastHold(const QString& text) {
    ToastLayout->show();
    ToastLayout->raise();
    const int h = ToastLayout->height();
    ToastLayout->setGeometry(0, (height() - h) / 2, width(), h);
    ToastAnimation->Stop();
    MsgText->setText(text);
    formui::SetOpacity(ToastLayout, 1.0);
    QCoreApplication::processEvents();
}

void TTabbedForm::ShowToast(const QString& text) {
    ToastLayout->show();
    ToastLayout->raise();
    formui::SetOpacity(ToastLayout, 1.0);
    MsgText->setText(text);
    // A fade already under way goes on with the new text.
    if (!ToastAnimation->Running()) ToastAnimation->Start();
    QCoreApplication::processEvents();
}

void TTabbedForm::ToastAnimationFinish() { ToastLayout->hide(); }
