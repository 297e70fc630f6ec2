#include "app/widgets/FadeLabel.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>

void FadeLabel::SetOpacity(double opacity) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();
}

void FadeLabel::paintEvent(QPaintEvent* e) {
    if (opacity_ >= 1.0) {
        QLabel::paintEvent(e);
        return;
    }
    if (opacity_ <= 0.0) return;
    QPainter p(this);
    p.setOpacity(opacity_);
    int flags = QStyle::visualAlignment(layoutDirection(), alignment());
    if (wordWrap()) flags |= Qt::TextWordWrap;
    style()->drawItemText(&p, contentsRect(), flags, palette(), isEnabled(), text(), foregroundRole());
}
