/*
 * Builds display text from the rounding helpers' output, replacing '.' with the default locale's
 * decimal point, read anew on each call. Integers get no group separators.
 */
#include "platform/NumberText.h"

#include <QLocale>

#include "platform/Rounding.h"

namespace plat {
namespace {
QString WithSeparator(const std::string& s) {
    QString t = QString::fromStdString(s);
    QString sep = QLocale().decimalPoint();
    if (sep != ".") t.replace('.', sep);
    return t;
}
}  // namespace

QString NumText(double x) { return WithSeparator(ShortestText(x)); }
QString NumText(double x, int decimals) { return WithSeparator(DecimalsText(x, decimals)); }
QString IntText(long long x) { return QString::number(x); }

}  // namespace plat
