/*
 * Opens a regular file through a system descriptor and reads it in chunks up to a limit.
 * OpenForLoad checks the opened descriptor before handing it to the QFile; ReadAtMost then works
 * on any open QIODevice and reports excess size and read errors in its result.
 */
#include "platform/SafeLoad.h"

#include "platform/NativeName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace plat {

bool OpenForLoad(QFile& file, const QString& path, QString& error) {
    // Without O_NONBLOCK a FIFO with no writer would hold the caller in open() for ever.
    const QByteArray native = NativeFileName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = qt_error_string(errno);
        return false;
    }
    // Checks the descriptor, not the path, so the answer holds for the very file that was opened
    // even if the name changes meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = QStringLiteral("Not a regular file");
        return false;
    }
    // Non-blocking mode was needed only for the open; the reads get an ordinary descriptor.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // From a successful open on, the QFile owns the descriptor and closes it.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        error = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

LoadedBytes ReadAtMost(QIODevice& in, qint64 limit) {
    constexpr qint64 kChunk = 64 * 1024;
    LoadedBytes r;
    const qint64 expected = in.size() - in.pos();
    // The reported size only sizes the buffer, capped by the limit; the loop itself reads until
    // the end, whatever size was given.
    if (expected > 0) r.bytes.reserve(std::min(expected, limit) + 1);
    for (;;) {
        const qint64 have = r.bytes.size();
        // The one byte extra tells a full file from one too large: with limit 10, a file of 10
        // bytes passes, while a longer one stops at 11 and sets tooLarge.
        const qint64 want = std::min(kChunk, limit + 1 - have);
        if (want <= 0) break;
        r.bytes.resize(have + want);
        const qint64 n = in.read(r.bytes.data() + have, want);
        // Cuts the buffer back to what arrived; an error's -1 counts as 0, so earlier bytes stay.
        r.bytes.resize(have + std::max<qint64>(n, 0));
        if (n < 0) {
            r.failed = true;
            r.error = in.errorString();
            break;
        }
        if (n == 0) break;
    }
    r.tooLarge = r.bytes.size() > limit;
    return r;
}

}  // namespace plat
