/*
 * Converts file names between the bytes of the file system and QString so that they survive the
 * round trip. Both directions walk the name in runs: valid text goes through Qt's UTF-8
 * conversion, and each byte that fits no valid sequence is mapped to a lone low surrogate and
 * back. CurrentFolder sends the result of getcwd through the same mapping.
 */
#include "platform/NativeName.h"

#include <unistd.h>

#include <QDir>
#include <climits>

namespace plat {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // a kept byte b is U+DC00 + b (b >= 0x80)

// The length of the valid UTF-8 sequence at s[i] (shortest form, no surrogates, at most
// U+10FFFF), or 0.
int Utf8Length(const QByteArray& s, qsizetype i) {
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    if (c < 0x80) return 1;
    int n = 0;
    char32_t min = 0, v = 0;
    // C0, C1 and F5 upward begin no valid sequence. `min` is the smallest value that needs n
    // bytes, which exposes longer forms: E0 80 AF gives 0x2F, below 0x800, and is refused.
    if (c >= 0xC2 && c <= 0xDF) { n = 2; min = 0x80; v = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 3; min = 0x800; v = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 4; min = 0x10000; v = c & 0x07; }
    else return 0;
    if (i + n > s.size()) return 0;
    for (int k = 1; k < n; ++k) {
        const unsigned char t = at(i + k);
        if ((t & 0xC0) != 0x80) return 0;
        v = (v << 6) | (t & 0x3F);
    }
    // Refusing surrogates keeps the mapping reversible: ED B2 80 would decode to U+DC80 and come
    // back as the single byte 80. Refused, its three bytes are kept one by one.
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

QString FileNameFromNative(const QByteArray& native) {
    QString out;
    out.reserve(native.size());
    qsizetype i = 0;
    while (i < native.size()) {
        qsizetype j = i;
        // Takes the longest valid run, then at most one bad byte, so every round moves on: 61 FF
        // 62 becomes "a", U+DCFF, "b".
        for (int n; j < native.size() && (n = Utf8Length(native, j)) > 0;) j += n;
        if (j > i) out += QString::fromUtf8(native.constData() + i, j - i);
        if (j < native.size()) {
            out += QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(native[j])));
            ++j;
        }
        i = j;
    }
    return out;
}

QByteArray NativeFileName(const QString& name) {
    QByteArray out;
    out.reserve(name.size());
    qsizetype i = 0;
    while (i < name.size()) {
        qsizetype j = i;
        // A kept byte is a low surrogate with no high surrogate before it.
        auto kept = [&](qsizetype k) {
            // The look back matters for real pairs: U+1F480 is D83D DC80, and its second half lies
            // in the range of kept bytes but must stay with the first for toUtf8.
            const char16_t c = name[k].unicode();
            return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF &&
                   (k == 0 || !name[k - 1].isHighSurrogate());
        };
        while (j < name.size() && !kept(j)) ++j;
        if (j > i) out += QStringView(name).mid(i, j - i).toUtf8();
        for (; j < name.size() && kept(j); ++j)
            out += static_cast<char>(name[j].unicode() - kEscapeBase);
        i = j;
    }
    return out;
}

QString CurrentFolder() {
    QByteArray path(PATH_MAX, '\0');
    if (!::getcwd(path.data(), static_cast<size_t>(path.size()))) return QDir::currentPath();
    // getcwd fills only the start of the buffer; the zeros after it would otherwise become
    // characters of the path.
    path.resize(static_cast<qsizetype>(qstrlen(path.constData())));
    return FileNameFromNative(path);
}

}  // namespace plat
