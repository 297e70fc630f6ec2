// Opacity of a widget, held by a QGraphicsOpacityEffect made on first use, so that a fade
// animation can run on the effect's "opacity" property.
//
// UI thread only.
#pragma once

#include <QGraphicsOpacityEffect>
#include <QWidget>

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

inline void SetOpacity(QWidget* w, double opacity) { OpacityEffect(w)->setOpacity(opacity); }

inline double Opacity(QWidget* w) {
    auto* e = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    return e ? e->opacity() : 1.0;
}

}  // namespace formui
