// Opening and reading a user's file for a load without ever blocking or running out of
// memory on something that is not a file.
//
// Only a regular file (links followed) is opened: a FIFO, a device or a folder is refused
// at once, and the open never waits for a writer. Reads stop one byte past the caller's
// limit. No dialogs here: the caller makes its own message. UI thread or any other.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

namespace plat {

// Opens path read-only into file (which must be closed). False, with the system's text
// in error, when it cannot be opened or is not a regular file.
bool OpenForLoad(QFile& file, const QString& path, QString& error);

struct LoadedBytes {
    QByteArray bytes;   // what was read, also before a read error
    bool tooLarge = false;  // more than the limit was there (bytes then hold limit + 1)
    bool failed = false;    // a read failed; see error
    QString error;
};

// Reads from the device's position to its end, at most limit + 1 bytes.
LoadedBytes ReadAtMost(QIODevice& in, qint64 limit);

}  // namespace plat
