/*
 * An opacity change asks for a repaint of the ink rectangle alone. paintEvent then leaves full
 * opacity to QLabel, draws nothing at zero, and in between draws a cached pixmap through the
 * painter's opacity. That pixmap is rendered again only when the text, font, colour, size or pixel
 * ratio differs from the one it was made with.
 */
#include "app/widgets/FadeLabel.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>

void FadeLabel::SetOpacity(double opacity) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    // Compared after clamping, so 1.2 on a fully opaque label schedules no repaint.
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update(InkRect());
}

int FadeLabel::TextFlags() const {
    int flags = QStyle::visualAlignment(layoutDirection(), alignment());
    if (wordWrap()) flags |= Qt::TextWordWrap;
    return flags;
}

QRect FadeLabel::InkRect() const {
    const QRect ink = fontMetrics().boundingRect(contentsRect(), TextFlags(), text());
    return ink.adjusted(-2, -2, 2, 2) & rect();
}

const QPixmap& FadeLabel::Picture() {
    const QColor colour = palette().color(foregroundRole());
    const qreal dpr = devicePixelRatioF();
    // The pixmap is measured in device pixels: a 100 x 20 label at ratio 1.5 needs 150 x 30.
    if (picture_.isNull() || pictureText_ != text() || pictureFont_ != font() ||
        pictureColour_ != colour || picture_.size() != size() * dpr ||
        picture_.devicePixelRatio() != dpr) {
        picture_ = QPixmap(size() * dpr);
        picture_.setDevicePixelRatio(dpr);
        picture_.fill(Qt::transparent);
        QPainter p(&picture_);
        p.setFont(font());
        style()->drawItemText(&p, contentsRect(), TextFlags(), palette(), isEnabled(), text(),
                              foregroundRole());
        pictureText_ = text();
        pictureFont_ = font();
        pictureColour_ = colour;
    }
    return picture_;
}

void FadeLabel::paintEvent(QPaintEvent* e) {
    if (opacity_ >= 1.0) {
        QLabel::paintEvent(e);
        return;
    }
    if (opacity_ <= 0.0) return;
    const QPixmap& picture = Picture();
    QPainter p(this);
    p.setOpacity(opacity_);
    p.setClipRegion(e->region());
    p.drawPixmap(0, 0, picture);
}
