/*
 * Rounds numbers and writes them as short plain decimals; both text functions finish in
 * StripZeros, so they share one form.
 */
#include "platform/Rounding.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace plat {

long double RoundHalfEven(long double x) {
    long double r = std::nearbyintl(x);  // default rounding mode: to nearest, ties to even
    return r;
}

int64_t RoundToInt(long double x) { return static_cast<int64_t>(RoundHalfEven(x)); }

int64_t Trunc(long double x) { return static_cast<int64_t>(std::truncl(x)); }

namespace {

// Zeros go only after a '.', so "100" stays, "1.50" becomes "1.5", and "-0.00" shrinks to "-0" and
// then "0".
std::string StripZeros(std::string s) {
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

}  // namespace

double RoundToDecimals(double x, int decimals) {
    if (!std::isfinite(x)) return x;
    // glibc's printf rounds the exact binary value half to even at the requested place.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
    // Reading the text back gives the double nearest the rounded decimal: 0.125 at 2 places
    // becomes "0.12", then 0.12.
    return std::strtod(buf, nullptr);
}

std::string ShortestText(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x < 0 ? "-INF" : "INF";
    char buf[512];
    // Without a precision, to_chars writes just enough digits to read back as x.
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    return StripZeros(std::string(buf, res.ptr));
}

std::string DecimalsText(double x, int decimals) {
    if (!std::isfinite(x)) return ShortestText(x);
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
    return StripZeros(buf);
}

}  // namespace plat
