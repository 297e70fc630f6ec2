/*
 * Paints a circle with a bar through its centre, turned by the stored angle; setting the angle
 * schedules a repaint.
 */
#include "app/widgets/Pictures.h"

#include <QPainter>

ThrottlePicture::ThrottlePicture(QWidget* parent, const QString& name) : QWidget(parent) {
    setObjectName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ThrottlePicture::SetRotationAngle(double degrees) {
    angle_ = degrees;
    update();
}

void ThrottlePicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 100 x 60 widget gives 56: the radius is 28 and the 2-pixel pen reaches 29, inside the 30
    // available.
    const double side = std::min(width(), height()) - 4;
    p.translate(width() / 2.0, height() / 2.0);
    p.setPen(QPen(QColor(0x9a, 0xa4, 0xb8), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0, 0), side / 2, side / 2);
    p.rotate(angle_);
    p.setPen(QPen(QColor(0xff, 0xf8, 0xdc), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(-side / 2 + 3, 0), QPointF(side / 2 - 3, 0));
    p.setBrush(QColor(0xff, 0xf8, 0xdc));
    p.drawEllipse(QPointF(0, 0), 3, 3);
}
