// A number box for values with decimals whose text is the shortest form of its value
// ("0", "12", "-1.5"), with the locale's decimal separator, as every number the program
// shows. The value is still held to decimals() places.
#pragma once

#include <QDoubleSpinBox>

namespace plat {

class NumberBox : public QDoubleSpinBox {
public:
    explicit NumberBox(QWidget* parent = nullptr) : QDoubleSpinBox(parent) {}

    QString textFromValue(double value) const override;
};

}  // namespace plat
