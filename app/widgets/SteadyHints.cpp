/*
 * Swallows a container's LayoutRequest when both size hints equal those of the last request let
 * through; the first one passes because seen_ is still false.
 */
#include "app/widgets/SteadyHints.h"

#include <QEvent>
#include <QWidget>

SteadyHints::SteadyHints(QWidget* container) : QObject(container) {
    container->installEventFilter(this);
}

bool SteadyHints::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::LayoutRequest || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    const QSize hint = w->sizeHint(), minimumHint = w->minimumSizeHint();
    if (seen_ && hint == hint_ && minimumHint == minimumHint_) return true;
    seen_ = true;
    hint_ = hint;
    minimumHint_ = minimumHint;
    return false;
}
