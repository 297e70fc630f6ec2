// Opacity of a widget, held by a QGraphicsOpacityEffect made on first use, so that a fade
// animation can run on the effect's "opacity" property; a FadeLabel holds its own.
//
// UI thread only.
#pragma once

#include <QGraphicsOpacityEffect>
#include <QWidget>

#include "app/widgets/FadeLabel.h"

namespace formui {

inline QGraphicsOpacityEffect* OpacityEffect(QWidget* w) {
    auto* e = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    if (!e) {
        e = new QGraphicsOpacityEffect(w);
        e->setOpacity(1.0);
        w->setGraphicsEffect(e);  // the widget owns it
    }
    return e;
}

// What a fade animation runs "opacity" on: a FadeLabel itself, any other widget its effect.
inline QObject* FadeTarget(QWidget* w) {
    if (auto* f = qobject_cast<FadeLabel*>(w)) return f;
    return OpacityEffect(w);
}

inline void SetOpacity(QWidget* w, double opacity) {
    if (auto* f = qobject_cast<FadeLabel*>(w))
        f->SetOpacity(opacity);
    else
        OpacityEffect(w)->setOpacity(opacity);
}

inline double Opacity(QWidget* w) {
    if (auto* f = qobject_cast<FadeLabel*>(w)) return f->Opacity();
    auto* e = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    return e ? e->opacity() : 1.0;
}

}  // namespace formui
