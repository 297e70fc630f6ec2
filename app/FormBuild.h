// Helpers that make the main form's controls: each gets its object name, its first text
// and a touch-sized minimum. Used by the TabbedFormLayout*.cpp files only.
//
// The keyboard belongs to the hot keys and the boxes: buttons, switches, selectors and dials
// take no keyboard focus (a tapped "+" would take Space, a tapped selector a letter), and a
// box acts once per finished value (Enter, leaving it, an arrow step, the wheel), not once
// per keystroke.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringList>
#include <QToolButton>

#include "app/widgets/FadeLabel.h"
#include "app/widgets/TapRect.h"
#include "platform/NumberBox.h"

namespace formui {

// Touch size: nothing a finger taps is smaller than this.
inline constexpr int kTouch = 44;
// The buttons' dark blue gradient and the bars' black.
inline constexpr QRgb kButtonFrom = 0xFF041C51;
inline constexpr QRgb kButtonTo = 0xFF484F6E;

template <class L = QLabel>
inline L* Label(QWidget* parent, const char* name, const QString& text = {}) {
    auto* l = new L(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    return l;
}

// A label that fades in and out by itself (see FadeLabel).
inline FadeLabel* FadingLabel(QWidget* parent, const char* name, const QString& text = {}) {
    return Label<FadeLabel>(parent, name, text);
}

inline QToolButton* Tool(QWidget* parent, const char* name, const QString& text,
                         bool checkable = false) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setCheckable(checkable);
    b->setMinimumSize(kTouch, kTouch);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

inline QPushButton* Push(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumHeight(kTouch);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

inline QSpinBox* Spin(QWidget* parent, const char* name, int min, int max, int value) {
    auto* b = new QSpinBox(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setRange(min, max);
    b->setValue(value);
    b->setMinimumHeight(kTouch);
    b->setAlignment(Qt::AlignCenter);
    b->setKeyboardTracking(false);
    return b;
}

// Boxes with decimals show the shortest form of their value, as every number the program shows.
inline QDoubleSpinBox* Decimal(QWidget* parent, const char* name, double min, double max,
                               double value, int decimals) {
    auto* b = new plat::NumberBox(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setDecimals(decimals);
    b->setRange(min, max);
    b->setValue(value);
    b->setMinimumHeight(kTouch);
    b->setAlignment(Qt::AlignCenter);
    b->setKeyboardTracking(false);
    return b;
}

inline QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items, int index) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    c->setCurrentIndex(index);
    c->setMinimumHeight(kTouch);
    c->setFocusPolicy(Qt::NoFocus);
    return c;
}

inline QRadioButton* Radio(QWidget* parent, const char* name, const QString& text) {
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(QString::fromLatin1(name));
    r->setMinimumHeight(kTouch);
    r->setFocusPolicy(Qt::NoFocus);
    return r;
}

inline QCheckBox* Check(QWidget* parent, const char* name, const QString& text) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setMinimumHeight(kTouch);
    c->setFocusPolicy(Qt::NoFocus);
    return c;
}

// A rotary dial of -180..180 degrees that wraps, with 45-degree detents.
inline QDial* Dial(QWidget* parent, const char* name) {
    auto* d = new QDial(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setRange(-180, 180);
    d->setWrapping(true);
    d->setNotchTarget(45.0 / 8);
    d->setNotchesVisible(true);
    d->setValue(0);
    d->setFocusPolicy(Qt::NoFocus);
    return d;
}

// A rectangle button with the dark blue gradient.
inline TapRect* Button(QWidget* parent, const char* name, const QString& text = {}) {
    auto* r = new TapRect(parent, QString::fromLatin1(name), text);
    r->SetGradient(kButtonFrom, kButtonTo);
    r->setMinimumSize(kTouch, kTouch);
    return r;
}

// A bar or frame that takes no taps.
inline TapRect* Bar(QWidget* parent, const char* name, QRgb fill) {
    auto* r = new TapRect(parent, QString::fromLatin1(name));
    r->SetFill(fill);
    r->SetTappable(false);
    r->SetRadius(0);
    return r;
}

inline QWidget* Panel(QWidget* parent, const char* name) {
    auto* w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setAttribute(Qt::WA_StyledBackground, true);
    return w;
}

}  // namespace formui
