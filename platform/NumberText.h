// Numbers in display texts: decimal, shortest form, no trailing zeros, the locale's
// decimal separator (UI-side counterpart of platform/Rounding.h).
#pragma once

#include <QString>

namespace plat {

QString NumText(double x);
// x rounded to `decimals` places, halves to even on its exact binary value.
QString NumText(double x, int decimals);
QString IntText(long long x);

}  // namespace plat
