// The main window's hot keys. They belong to the form: a key goes to the hot keys when
// its receiver is on the main form (any page), and not while the file browser, a message
// box or the O2 reference grid has the keyboard, so typing there never resets the
// converter or starts the dashboard. The form sees a key before the focused control:
// Enter, Up and Down stop there; other keys go on to the control afterwards. A box that
// takes typing keeps the keys it edits with (Enter, Up, Down, digits, Backspace): an arrow
// steps the box, not the correction. Buttons, switches, selectors and dials take no
// keyboard focus (FormBuild.h), so no key ever acts on a tapped control.
//
// UI thread only.
#include <QApplication>
#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

#include "app/TabbedForm.h"
#include "app/core/HotKeys.h"
#include "livedata/Log_IAT_ECT_CORR.h"
#include "platform/Rounding.h"
#include "table/Table_IAT_ECT_CORR.h"

// Hands the application's key events to the form before their receiver sees them.
class HotKeyFilter : public QObject {
public:
    explicit HotKeyFilter(TTabbedForm* form) : QObject(form), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress) {
            form_->TapLeavesBox(watched, static_cast<QMouseEvent*>(e));
            return false;
        }
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
        return form_->HotKeyEvent(watched, e);
    }

private:
    TTabbedForm* form_;
};

namespace {

int KeyCode(const QKeyEvent* k) {
    switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return appcore::kKeyEnter;
        case Qt::Key_Up: return appcore::kKeyUp;
        case Qt::Key_Down: return appcore::kKeyDown;
        default: return 0;
    }
}

char32_t Character(const QKeyEvent* k) {
    const QList<uint> chars = k->text().toUcs4();
    return chars.size() == 1 ? static_cast<char32_t>(chars.front()) : 0;
}

// A box the user types into: a number box or a line edit (a number box's own included)
// that is not read-only.
bool TakesTyping(const QWidget* w) {
    if (auto* line = qobject_cast<const QLineEdit*>(w)) return !line->isReadOnly();
    if (auto* box = qobject_cast<const QAbstractSpinBox*>(w)) return !box->isReadOnly();
    return false;
}

}  // namespace

void TTabbedForm::ConnectHotKeys() { qApp->installEventFilter(new HotKeyFilter(this)); }

bool TTabbedForm::HotKeyEvent(QObject* receiver, QEvent* e) {
    if (e == FKeyForwarding) return false;  // on its way to the control, already seen
    auto* w = qobject_cast<QWidget*>(receiver);
    if (!w || w->window() != this) return false;
    // The grid's keys stay the grid's, also where they travel on to its parents.
    if (w == StringGrid2 || StringGrid2->isAncestorOf(w)) return ForwardKey(receiver, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const int code = KeyCode(k);
    const char32_t ch = Character(k);
    if (e->type() == QEvent::KeyRelease) {
        // A held key repeats as release and press pairs: the marker stays held.
        if (!k->isAutoRepeat()) FormKeyUp(code, ch);
        return false;
    }
    if (appcore::HotKeyFor(code, ch) == appcore::HotKey::None) return false;
    // The box's own keys go to it, and on past the form as it hands them to its parents
    // (a box passes Enter on once it has taken the value).
    if (TakesTyping(w) && appcore::EditsBox(code, ch)) return ForwardKey(receiver, e);
    const QPointer<QObject> alive = receiver;
    if (FormKeyDown(code, ch) || !alive) {
        e->accept();
        return true;
    }
    // The character goes on to its control now; the hot key must not run again as the
    // key travels up to the control's parents.
    return ForwardKey(receiver, e);
}

// Buttons take no focus, so a tap on one would leave the keyboard with the box the user
// typed in, its value unfinished: the tapped control would act on the old value and the
// next arrow would step the box. A tap outside the box leaves it, as a focus move would:
// the box takes its value first (once), then the tap acts.
void TTabbedForm::TapLeavesBox(QObject* receiver, const QMouseEvent* press) {
    QWidget* focused = focusWidget();
    auto* w = qobject_cast<QWidget*>(receiver);
    if (!focused || !w || w->window() != this) return;
    // A number box's line edit has the focus for its box.
    auto* box = qobject_cast<QAbstractSpinBox*>(focused);
    if (!box) box = qobject_cast<QAbstractSpinBox*>(focused->parentWidget());
    if (!box || box->isReadOnly()) return;
    // The press travels up to the parents of a control that ignores it: what counts is the
    // control under the pointer.
    QWidget* under = childAt(w->mapTo(this, press->position().toPoint()));
    if (under && (under == box || box->isAncestorOf(under))) return;
    box->interpretText();
    focused->clearFocus();
}

bool TTabbedForm::ForwardKey(QObject* receiver, QEvent* e) {
    const QEvent* outer = FKeyForwarding;
    FKeyForwarding = e;
    QCoreApplication::sendEvent(receiver, e);
    FKeyForwarding = outer;
    e->accept();
    return true;
}

bool TTabbedForm::FormKeyDown(int key, char32_t character) {
    using appcore::HotKey;
    const HotKey action = appcore::HotKeyFor(key, character);
    switch (action) {
        case HotKey::Apply: DashApplyToTable_rectClick(); break;
        case HotKey::Up: ButtonPlusClick(); break;
        case HotKey::Down: ButtonMinusClick(); break;
        case HotKey::MarkerDown: Marker_rectMouseDown(); break;
        case HotKey::StartStop: StartStop_rectClick(); break;
        case HotKey::AutoCorr: DashAutoRectClick(); break;
        case HotKey::Zero: Corr_numbox->setValue(0); break;
        case HotKey::ClearWindow: ClearTrainedInWindow_sbtnClick(); break;
        case HotKey::ClearAll: ClearTrainedAll_sbtnClick(); break;
        case HotKey::StepIat: StepTempCorrectionKey(false); break;
        case HotKey::StepEct: StepTempCorrectionKey(true); break;
        case HotKey::Reset: TabReset_aniFinish(); break;  // at once, without the animation
        case HotKey::None: break;
    }
    return appcore::HotKeyConsumes(action);
}

void TTabbedForm::FormKeyUp(int key, char32_t character) {
    if (!appcore::ReleasesMarker(key, character)) return;
    Marker_rect->SetGradient(0xFF041C51, 0xFF484F6E);
    FLog->FMarkerRequest = false;
}

void TTabbedForm::StepTempCorrectionKey(bool ect) {
    FTable->StepTempCorrection(static_cast<int32_t>(plat::Trunc(Corr_numbox->value())), ect);
    Corr_numbox->setValue(0);
    FLog->FCorrection = 0;
    FTable->SendToRam();
}
