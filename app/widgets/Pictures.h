// Small pictures the form draws itself.
//
// UI thread only.
#pragma once

#include <QWidget>

// The throttle plate seen from the end of its shaft, turned by a rotation angle in degrees.
class ThrottlePicture : public QWidget {
    Q_OBJECT
public:
    ThrottlePicture(QWidget* parent, const QString& name);
    double RotationAngle() const { return angle_; }
    void SetRotationAngle(double degrees);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    double angle_ = 0;
};
