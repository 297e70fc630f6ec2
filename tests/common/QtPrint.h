// GoogleTest printers for Qt's text types, so that a failed check on a QString or a
// QStringList shows the text (Cyrillic included) instead of bytes. Included into every Qt
// test source by the build, so every check sees the same printer.
#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0) *os << ", ";
        PrintTo(list[i], os);
    }
    *os << '}';
}
