#include "platform/SafeSave.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <cerrno>
#include <climits>

#include "platform/NativeName.h"

namespace plat {
namespace {

constexpr int kLinkDepth = 40;  // as the kernel's own limit
constexpr qsizetype kTempKeyLength = 8;
constexpr char kTempEnd[] = ".part";
// "." + stem + "." + key + ".part" within one name of the folder.
constexpr qsizetype kTempStemMax = NAME_MAX - 1 - 1 - kTempKeyLength - (sizeof kTempEnd - 1);

SaveResult Fail(SaveResult::Kind kind, int error) {
    if (error == ENAMETOOLONG) kind = SaveResult::NameTooLong;
    return {kind, qt_error_string(error)};
}

QByteArray FolderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return ".";
    if (slash == 0) return "/";
    return path.left(slash);
}

QByteArray NameOf(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

// ".<stem>." of the temporary files for the name.
QByteArray TempPrefix(const QByteArray& name) { return "." + name.left(kTempStemMax) + "."; }

bool IsTempOf(const QByteArray& entry, const QByteArray& prefix) {
    if (entry.size() != prefix.size() + kTempKeyLength + qsizetype(sizeof kTempEnd - 1) ||
        !entry.startsWith(prefix) || !entry.endsWith(kTempEnd))
        return false;
    for (qsizetype i = prefix.size(); i < prefix.size() + kTempKeyLength; ++i) {
        const char c = entry[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
    }
    return true;
}

// Removes what earlier saves of the name left in its folder: our own regular files of the
// exact pattern that no living save holds locked.
void RemoveLeftovers(const QByteArray& folder, const QByteArray& name) {
    const QByteArray prefix = TempPrefix(name);
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray entry(e->d_name);
        if (!IsTempOf(entry, prefix)) continue;
        const int fd = ::openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirFd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

}  // namespace

ReplacingFile::~ReplacingFile() { Discard(); }

SaveResult ReplacingFile::Open() {
    const QByteArray native = NativeFileName(path_);
    if (native.isEmpty() || native.endsWith('/')) return Fail(SaveResult::CantCreate, ENOENT);
    if (NameOf(native).size() > NAME_MAX) return Fail(SaveResult::NameTooLong, ENAMETOOLONG);

    // Follow links to what the name stands for.
    QByteArray target = native;
    struct stat st {};
    bool exists = false;
    for (int depth = 0;; ++depth) {
        if (::lstat(target.constData(), &st) != 0) {
            if (errno == ENAMETOOLONG) return Fail(SaveResult::NameTooLong, errno);
            break;  // nothing there yet: the new file is made (or fails to be made) there
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            break;
        }
        if (depth == kLinkDepth) return Fail(SaveResult::CantCreate, ELOOP);
        QByteArray link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(target.constData(), link.data(), link.size());
        if (n <= 0 || n >= link.size()) return Fail(SaveResult::CantCreate, n < 0 ? errno : EINVAL);
        link.resize(n);
        target = link.startsWith('/') ? link : FolderOf(target) + "/" + link;
    }
    if (exists && S_ISDIR(st.st_mode)) return Fail(SaveResult::CantReplace, EISDIR);
    // A FIFO, a device or a socket: replacing it would take it away, writing into it is
    // no save.
    if (exists && !S_ISREG(st.st_mode)) return {SaveResult::CantCreate, QStringLiteral("Not a regular file")};
    // An old file we may not write goes as deleting it would: a new file takes the name.
    const bool asNew = exists && ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0;
    target_ = asNew ? native : target;

    const QByteArray folder = FolderOf(target_);
    RemoveLeftovers(folder, NameOf(target_));
    const QByteArray prefix = (folder == "/" ? QByteArray("/") : folder + "/") + TempPrefix(NameOf(target_));
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        QByteArray key = QByteArray::number(QRandomGenerator::system()->generate64(), 36)
                             .rightJustified(kTempKeyLength, '0')
                             .right(kTempKeyLength);
        temp_ = prefix + key + kTempEnd;
        // 0666 before the umask: the permissions of any new file.
        fd_ = ::open(temp_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            error = errno;
            continue;
        }
        // Locked before anything is written; a cleaner that got in between the open and the
        // lock took the file away: then another name.
        struct stat mine {}, there {};
        if (::flock(fd_, LOCK_EX) == 0 && ::fstat(fd_, &mine) == 0 &&
            ::lstat(temp_.constData(), &there) == 0 && mine.st_ino == there.st_ino &&
            mine.st_dev == there.st_dev) {
            if (exists && !asNew) ::fchmod(fd_, st.st_mode & 07777);  // the old file's permissions
            return {};
        }
        ::close(fd_);
        fd_ = -1;
        error = EEXIST;
    }
    temp_.clear();
    // With an old file in place it is the old file that cannot be got out of the way (its
    // folder takes no new entry); without one, nothing can be written here.
    return Fail(exists ? SaveResult::CantReplace : SaveResult::CantCreate, error);
}

SaveResult ReplacingFile::WriteAndCommit(const uint8_t* data, int64_t size) {
    if (fd_ < 0) return Fail(SaveResult::CantCreate, EBADF);
    const char* p = reinterpret_cast<const char*>(data);
    int64_t left = size;
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            SaveResult r = Fail(SaveResult::WriteFailed, n < 0 ? errno : ENOSPC);
            Discard();
            return r;
        }
        p += n;
        left -= n;
    }
    if (::fsync(fd_) != 0) {
        SaveResult r = Fail(SaveResult::WriteFailed, errno);
        Discard();
        return r;
    }
    if (::rename(temp_.constData(), target_.constData()) != 0) {
        SaveResult r = Fail(SaveResult::CantReplace, errno);
        Discard();
        return r;
    }
    temp_.clear();
    ::close(fd_);  // the lock goes with it, after the rename
    fd_ = -1;
    return {};
}

void ReplacingFile::Discard() {
    if (!temp_.isEmpty()) ::unlink(temp_.constData());
    temp_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace plat
