// Files that a load must refuse and saves that an old file blocks, for the .tab and .log
// file tests.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>

#include <QDir>
#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace testutil {

// While it lives, a load that blocks in open() on the FIFO is let go after a long while
// (the writing end is opened and closed), so that the faulty load fails its test instead
// of hanging the suite.
class FifoRelease {
public:
    explicit FifoRelease(const QString& path)
        : thread_([this, native = QFile::encodeName(path)] {
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
              while (!done_.load()) {
                  if (std::chrono::steady_clock::now() > deadline) {
                      const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK);
                      if (fd >= 0) ::close(fd);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          }) {}
    ~FifoRelease() {
        done_ = true;
        thread_.join();
    }
    FifoRelease(const FifoRelease&) = delete;
    FifoRelease& operator=(const FifoRelease&) = delete;

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

struct NotAFile {
    const char* what;
    QString path;
};

// A FIFO without a writer, endless and empty devices and a folder, made in dir. Each is
// named with the load's extension (ext), as a user could pick it.
inline std::vector<NotAFile> NotRegularFiles(const QDir& dir, const QString& ext) {
    const QString fifo = dir.filePath("fifo" + ext);
    ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
    const QString folder = dir.filePath("folder" + ext);
    dir.mkdir("folder" + ext);
    return {{"a FIFO", fifo},
            {"/dev/zero", QStringLiteral("/dev/zero")},
            {"/dev/urandom", QStringLiteral("/dev/urandom")},
            {"/dev/null", QStringLiteral("/dev/null")},
            {"a folder", folder}};
}

// While it lives, the process acts as an unprivileged user, so that file permissions hold
// (root ignores them). The folder is handed to that user first. Nothing changes when the
// tests do not run as root.
class Unprivileged {
public:
    explicit Unprivileged(const QString& folder) {
        if (::geteuid() != 0) return;
        constexpr uid_t kNobody = 65534;
        if (::chown(QFile::encodeName(folder).constData(), kNobody, kNobody) != 0) return;
        // The saved ids stay 0, so that the destructor can come back.
        if (::setresgid(kNobody, kNobody, 0) != 0) return;
        active_ = ::setresuid(kNobody, kNobody, 0) == 0;
        if (!active_) {
            [[maybe_unused]] const int g = ::setresgid(0, 0, 0);
        }
    }
    ~Unprivileged() {
        if (!active_) return;
        [[maybe_unused]] int u = ::setresuid(0, 0, 0);
        [[maybe_unused]] int g = ::setresgid(0, 0, 0);
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

private:
    bool active_ = false;
};

// Save targets whose old file or folder is in the way, made in dir (under Unprivileged):
// a read-only file in a writable folder, which a save replaces as a new file; an old
// file in a read-only folder, which cannot be deleted; and a new name in that folder.
struct SaveTarget {
    const char* what;
    QString path;
    const char* text;  // the message, or nullptr when the save succeeds
};

class BlockedSaves {
public:
    static constexpr const char* kCantDelete = "Can't delete file before saving";
    static constexpr const char* kNoPermission =
        "Error: You don't have permissions to write files in this directory.";
    static inline const QByteArray kOld = "old content";

    BlockedSaves(const QDir& dir, const QString& ext) : locked_(dir.filePath("locked")) {
        const QString readOnly = dir.filePath("readonly" + ext);
        Put(readOnly);
        QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        dir.mkdir("locked");
        const QString old = locked_ + "/old" + ext;
        Put(old);
        ::chmod(QFile::encodeName(locked_).constData(), 0555);
        cases = {{"a read-only file", readOnly, nullptr},
                 {"a file in a read-only folder", old, kCantDelete},
                 {"a new file in a read-only folder", locked_ + "/new" + ext, kNoPermission}};
    }
    ~BlockedSaves() { ::chmod(QFile::encodeName(locked_).constData(), 0755); }
    BlockedSaves(const BlockedSaves&) = delete;
    BlockedSaves& operator=(const BlockedSaves&) = delete;

    static QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    std::vector<SaveTarget> cases;

private:
    static void Put(const QString& path) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(kOld);
    }
    QString locked_;
};

}  // namespace testutil
