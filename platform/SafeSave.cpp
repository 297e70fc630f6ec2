#include "platform/SafeSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>

namespace plat {

ReplacingFile::~ReplacingFile() { DiscardAsNew(); }

SaveResult ReplacingFile::Open() {
    const QFileInfo target(path_);
    const bool exists = target.exists();
    if (exists && target.isDir()) return {SaveResult::CantReplace, QStringLiteral("Is a directory")};
    if (exists && !target.isWritable()) return OpenAsNew();
    // Unbuffered, so that every short write is seen here and not lost in a later flush.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        // With an old file in place it is the old file that cannot be got out of the way
        // (its folder takes no new entry); without one, nothing can be written here.
        return {exists ? SaveResult::CantReplace : SaveResult::CantCreate, file_.errorString()};
    return {};
}

SaveResult ReplacingFile::OpenAsNew() {
    const QFileInfo target(path_);
    const QString stem = target.absolutePath() + QStringLiteral("/.") + target.fileName();
    for (int attempt = 0; attempt < 100; ++attempt) {
        newPath_ = QFile::encodeName(
            stem + QStringLiteral(".") +
            QString::number(QRandomGenerator::global()->generate(), 36));
        // 0666 before the umask: the permissions of any new file.
        newFd_ = ::open(newPath_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (newFd_ >= 0) return {};
        if (errno != EEXIST) break;
    }
    const QString error = qt_error_string(errno);
    newPath_.clear();
    // The old file is there and its folder takes no new file: deleting it would fail too.
    return {SaveResult::CantReplace, error};
}

SaveResult ReplacingFile::WriteAndCommit(const uint8_t* data, int64_t size) {
    if (newFd_ >= 0) return CommitAsNew(data, size);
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

SaveResult ReplacingFile::CommitAsNew(const uint8_t* data, int64_t size) {
    const char* p = reinterpret_cast<const char*>(data);
    int64_t left = size;
    while (left > 0) {
        const ssize_t n = ::write(newFd_, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            SaveResult r{SaveResult::WriteFailed, qt_error_string(n < 0 ? errno : ENOSPC)};
            DiscardAsNew();
            return r;
        }
        p += n;
        left -= n;
    }
    if (::fsync(newFd_) != 0) {
        SaveResult r{SaveResult::WriteFailed, qt_error_string(errno)};
        DiscardAsNew();
        return r;
    }
    ::close(newFd_);
    newFd_ = -1;
    if (::rename(newPath_.constData(), QFile::encodeName(path_).constData()) != 0) {
        SaveResult r{SaveResult::CantReplace, qt_error_string(errno)};
        ::unlink(newPath_.constData());
        newPath_.clear();
        return r;
    }
    newPath_.clear();
    return {};
}

void ReplacingFile::DiscardAsNew() {
    if (newFd_ >= 0) ::close(newFd_);
    newFd_ = -1;
    if (!newPath_.isEmpty()) ::unlink(newPath_.constData());
    newPath_.clear();
}

}  // namespace plat
