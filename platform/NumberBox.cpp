/*
 * Formats the spin box value through NumText at the box's own precision.
 */
#include "platform/NumberBox.h"

#include "platform/NumberText.h"

namespace plat {

QString NumberBox::textFromValue(double value) const {
    if (value == 0) value = 0;  // no "-0"
    return NumText(value, decimals());
}

}  // namespace plat
