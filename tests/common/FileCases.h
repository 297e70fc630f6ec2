// Files that a load must refuse, for the .tab and .log load tests.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace testutil
