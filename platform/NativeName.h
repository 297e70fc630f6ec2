// File names between the file system and Qt.
//
// Linux names are bytes. A name in UTF-8 becomes the same text as QFile::decodeName gives;
// a byte that is no part of valid UTF-8 is kept as the lone surrogate U+DC80..U+DCFF, so
// the name comes back byte for byte (QFile::encodeName would turn it into U+FFFD and the
// file could not be opened again). Qt's own file classes take only UTF-8 names; what must
// reach any name goes through these two and the system calls. Any thread.
#pragma once

#include <QByteArray>
#include <QString>

namespace plat {

QString FileNameFromNative(const QByteArray& native);
QByteArray NativeFileName(const QString& name);

// The process's current folder, as FileNameFromNative gives its path (QDir::currentPath
// loses the bytes of a name that is not UTF-8).
QString CurrentFolder();

}  // namespace plat
