// Number helpers shared by every subsystem (Qt-free).
//
// Rounding goes to the nearest value with halves to even, computed in extended precision
// (`long double`); truncation goes toward zero.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// Nearest integer, halves to even, in extended precision.
long double RoundHalfEven(long double x);
int64_t RoundToInt(long double x);

// x rounded to `decimals` places, halves to even on the exact binary value of x.
double RoundToDecimals(double x, int decimals);

// Truncation toward zero (the value must fit an int64).
int64_t Trunc(long double x);

// The shortest decimal text that reads back as x, without trailing zeros, with '.' as
// the decimal separator ("1.5", "2", "-0.25", "1e+20" is written out as "100000000000000000000").
std::string ShortestText(double x);

// x rounded to `decimals` places (halves to even on the exact value) in the shortest
// text, with '.' as separator: 0.625 with 2 decimals gives "0.62", 1.0 gives "1".
std::string DecimalsText(double x, int decimals);

}  // namespace plat
