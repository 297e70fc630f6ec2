/*
 * Paints and runs a rectangle that behaves as a button, and tells taps from long holds on a
 * watched widget. The look setters store their values and ask for a repaint, where paintEvent
 * reads them together with the down_ flag kept by the mouse handlers. A change of the enabled
 * state goes through PlaceDimmer, which lays a veil over the children. The long-tap filter stands
 * apart from the rectangle: a left press starts its timer, and the timeout, a movement or the
 * release decides the outcome.
 */
#include "app/widgets/TapRect.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QStyleHints>
#include <QTimer>
#include <QVBoxLayout>

TapRect::TapRect(QWidget* parent, const QString& name, const QString& text) : QFrame(parent) {
    setObjectName(name);
    setAttribute(Qt::WA_StyledBackground, false);
    if (!text.isEmpty()) Text()->setText(text);
}

QLabel* TapRect::Text(const QString& name) {
    if (!text_) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 2, 4, 2);
        text_ = new QLabel(this);
        text_->setAlignment(Qt::AlignCenter);
        text_->setWordWrap(true);
        // Mouse events pass through the text to the rectangle, so a tap on the words counts as a
        // tap on the button.
        text_->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(text_);
    }
    if (!name.isEmpty()) text_->setObjectName(name);
    return text_;
}

void TapRect::SetFillColor(const QColor& c) {
    fill_ = c;
    gradient_ = false;
    update();
}

void TapRect::SetRadialGradient(QRgb from, QRgb to) {
    SetGradient(from, to);
    // Set after SetGradient, which clears it; the other order would leave a linear gradient.
    radial_ = true;
}

void TapRect::SetGradient(QRgb from, QRgb to) {
    gradient_ = true;
    radial_ = false;
    from_ = from;
    to_ = to;
    update();
}

void TapRect::SetBorder(QRgb argb, int width) {
    border_ = argb;
    borderWidth_ = width;
    update();
}

void TapRect::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the shape is inset by half the border: a width of 4 moves
    // each side in by 2 and the whole stroke stays inside the widget.
    const QRectF r = QRectF(rect()).adjusted(borderWidth_ / 2.0, borderWidth_ / 2.0,
                                             -borderWidth_ / 2.0, -borderWidth_ / 2.0);
    if (gradient_ && radial_) {
        // In bounding-box units 0.5 is half the width and half the height, so the gradient
        // stretches to an ellipse when the rectangle is not square.
        QRadialGradient g(0.5, 0.5, 0.5);
        g.setCoordinateMode(QGradient::ObjectBoundingMode);
        g.setColorAt(0, QColor::fromRgba(from_));
        g.setColorAt(1, QColor::fromRgba(to_));
        p.setBrush(g);
    } else if (gradient_) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor::fromRgba(from_));
        g.setColorAt(1, QColor::fromRgba(to_));
        p.setBrush(g);
    } else {
        p.setBrush(fill_);
    }
    if (borderWidth_ > 0)
        p.setPen(QPen(QColor::fromRgba(border_), borderWidth_));
    else
        p.setPen(Qt::NoPen);
    p.drawRoundedRect(r, radius_, radius_);
    if (down_) {  // a pressed button darkens
        p.setBrush(QColor(0, 0, 0, 70));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(r, radius_, radius_);
    }
}

namespace {

// The veil over a disabled rectangle: it darkens the fill and whatever the rectangle
// holds (its text, its pictures), in the rectangle's own rounded shape.
class Dimmer : public QWidget {
public:
    // Keeps the address of the owner's radius, not a copy, so the veil follows a later SetRadius.
    Dimmer(QWidget* parent, const int* radius) : QWidget(parent), radius_(radius) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QString());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x10, 0x10, 0x10, 150));
        p.drawRoundedRect(QRectF(rect()), *radius_, *radius_);
    }

private:
    const int* radius_;
};

}  // namespace

void TapRect::PlaceDimmer() {
    if (isEnabled()) {
        if (dimmer_) dimmer_->hide();
        return;
    }
    if (!dimmer_) dimmer_ = new Dimmer(this, &radius_);
    dimmer_->setGeometry(rect());
    dimmer_->raise();  // above the children added since
    dimmer_->show();
}

void TapRect::changeEvent(QEvent* e) {
    QFrame::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) PlaceDimmer();
}

void TapRect::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    if (dimmer_) dimmer_->setGeometry(rect());
}

void TapRect::mousePressEvent(QMouseEvent* e) {
    if (!tappable_ || e->button() != Qt::LeftButton) return QFrame::mousePressEvent(e);
    down_ = true;
    update();
    emit Pressed();
}

void TapRect::mouseReleaseEvent(QMouseEvent* e) {
    if (!tappable_ || e->button() != Qt::LeftButton) return QFrame::mouseReleaseEvent(e);
    // A widget keeps receiving the mouse until release, so the pointer may have left by now.
    // Released is emitted either way, Clicked only for a release inside.
    const bool inside = rect().contains(e->position().toPoint());
    down_ = false;
    update();
    emit Released();
    // The enabled state is read after Released, so a handler of that signal that disables the
    // button also prevents the click.
    if (inside && isEnabled()) emit Clicked();
}

LongTapFilter::LongTapFilter(QWidget* watched) : QObject(watched), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] {
        // Cleared before the signal, so the release that ends a long tap does not also count as a
        // tap.
        pressed_ = false;
        emit LongTap();
    });
    watched->installEventFilter(this);
}

bool LongTapFilter::eventFilter(QObject*, QEvent* e) {
    switch (e->type()) {
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(e);
            // buttons() holds everything currently down: a left press while the right button is
            // held fails the second test, and a right press during a left hold fails the first.
            // Both cancel.
            pressed_ = m->button() == Qt::LeftButton && m->buttons() == Qt::LeftButton;
            if (pressed_) {
                pressPos_ = m->position().toPoint();
                timer_->start(QGuiApplication::styleHints()->mousePressAndHoldInterval());
            } else {
                timer_->stop();
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(e);
            // The distance is the sum of both axes: with a drag distance of 10, a move of 6 across
            // and 5 down gives 11 and cancels.
            if ((m->position().toPoint() - pressPos_).manhattanLength() >
                QApplication::startDragDistance()) {
                timer_->stop();
                pressed_ = false;
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(e);
            timer_->stop();
            const bool tap = pressed_ && m->button() == Qt::LeftButton &&
                             (m->position().toPoint() - pressPos_).manhattanLength() <=
                                 QApplication::startDragDistance();
            pressed_ = false;
            if (tap) emit Tapped();
            break;
        }
        // The second press of a double click arrives as this event, so its release emits no second
        // Tapped. Hiding the widget stops the timer, so no long tap fires from a hidden one.
        case QEvent::MouseButtonDblClick:
        case QEvent::Hide:
            timer_->stop();
            pressed_ = false;
            break;
        default:
            break;
    }
    // Nothing is consumed; the watched widget still handles its own mouse events.
    return false;
}
