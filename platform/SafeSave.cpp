#include "platform/SafeSave.h"

#include <QFileInfo>

namespace plat {

SaveResult ReplacingFile::Open() {
    if (QFileInfo(path_).isDir()) return {SaveResult::CantReplace, QStringLiteral("Is a directory")};
    // Unbuffered, so that every short write is seen here and not lost in a later flush.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return {SaveResult::CantCreate, file_.errorString()};
    return {};
}

SaveResult ReplacingFile::WriteAndCommit(const uint8_t* data, int64_t size) {
    const char* p = reinterpret_cast<const char*>(data);
    int64_t left = size;
    while (left > 0) {
        const qint64 n = file_.write(p, left);
        if (n <= 0) {
            SaveResult r{SaveResult::WriteFailed, file_.errorString()};
            file_.cancelWriting();
            return r;
        }
        p += n;
        left -= n;
    }
    // commit() syncs the new file to disk, then renames it over the old one.
    if (!file_.commit()) return {SaveResult::CantReplace, file_.errorString()};
    return {};
}

}  // namespace plat
