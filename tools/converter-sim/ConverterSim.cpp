// ConverterSim: lifecycle, the worker loop and the simulator's end of the connection.
#include "tools/converter-sim/ConverterSim.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/Clock.h"
#include "tools/converter-sim/ConverterSimImpl.h"

namespace sim {
namespace {

// Room of each socket buffer: small, like a serial module's, so that a reader that lags
// does not find seconds of old frames waiting.
constexpr int kSocketBuffer = 32 * 1024;

// ReadInput reads until the descriptor reports EAGAIN. On a blocking descriptor that last read
// would hang the worker with the mutex held.
void SetNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// The caller owns both descriptors. Either end is closed on exec, and a failing socketpair throws
// before there is anything to close.
std::pair<int, int> MakePair() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        throw std::runtime_error(std::string("socketpair: ") + std::strerror(errno));
    for (int fd : fds) {
        int size = kSocketBuffer;
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    // The program's end keeps its default blocking mode; a link that wants it otherwise has to set
    // that itself.
    SetNonBlocking(fds[0]);
    return {fds[0], fds[1]};  // simulator's end, program's end
}

}  // namespace

// Cells 0..255 are the identity curve, 256..263 the settings and 264..269 the switch cells. The
// value initialisation leaves the cells from 270 on at zero.
Table DefaultTable() {
    Table t{};
    for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    const uint8_t settings[8] = {4, 5, 128, 64, 128, 0, 128, 255};
    std::copy(settings, settings + 8, t.begin() + 256);
    const uint8_t switches[6] = {20, 40, 0, 200, 230, 0};
    std::copy(switches, switches + 6, t.begin() + 264);
    return t;
}

ConverterSim::Impl::Impl() : stored(DefaultTable()), working(DefaultTable()) {
    wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) throw std::runtime_error("eventfd failed");
    in.Configure(latencyMs, bytesPerMs, kPacketBytes);
    out.Configure(latencyMs, bytesPerMs, kPacketBytes);
}

// Runs after ~ConverterSim has called Stop(), so no worker is still using these descriptors. A
// pending end that was never adopted is closed here too.
ConverterSim::Impl::~Impl() {
    if (simFd >= 0) close(simFd);
    if (pendingSimFd >= 0) close(pendingSimFd);
    for (int fd : handedOut) close(fd);
    if (wakeFd >= 0) close(wakeFd);
}

// Adds to the eventfd counter, which ends the worker's ppoll early. It needs no lock: Stop() calls
// it without the mutex, DropConnection() with it.
void ConverterSim::Impl::Wake() const {
    uint64_t one = 1;
    ssize_t r = write(wakeFd, &one, sizeof one);
    (void)r;  // a full counter already wakes the worker
}

// Unrounded: the line's byte times are fractions of a millisecond (11.52 bytes a ms), and a
// whole-millisecond clock would hold every byte back to the next millisecond.
double ConverterSim::Impl::Now() const { return plat::Clock::NowPreciseMs(); }

// Expects the mutex to be held once the worker exists. Bytes still travelling in either direction
// are lost, while mode and stream state stay as they are. Calling it without a connection does no
// harm, as Adopt may do.
void ConverterSim::Impl::Disconnect() {
    if (simFd >= 0) close(simFd);
    simFd = -1;
    out.Clear();
    in.Clear();
    cv.notify_all();
}

void ConverterSim::Impl::Adopt(int fd) {
    Disconnect();
    simFd = fd;
    // These counters belong to one connection. Flush compares connWritten with dropAtByte, so a
    // byte limit starts again from 0 on the new link.
    connPushed = 0;
    connWritten = 0;
}

// The drop comes before the adoption: if both are waiting, the old connection is closed and the
// new one survives. In the other order the fresh connection would be lost.
void ConverterSim::Impl::HandleRequests() {
    if (dropRequested) {
        Disconnect();
        dropRequested = false;
        cv.notify_all();
    }
    if (pendingSimFd >= 0) {
        Adopt(pendingSimFd);
        pendingSimFd = -1;
        cv.notify_all();
    }
}

// Queues bytes on the outgoing line; Flush writes them once they are due. Without a connection, or
// while silent, they are discarded and not counted.
void ConverterSim::Impl::Emit(const uint8_t* bytes, size_t count, double now) {
    if (silent || simFd < 0 || count == 0) return;
    out.Push(bytes, count, now);
    connPushed += count;
}

void ConverterSim::Impl::ReadInput(double now) {
    uint8_t buf[4096];
    while (simFd >= 0) {
        ssize_t n = read(simFd, buf, sizeof buf);
        if (n > 0) {
            in.Push(buf, static_cast<size_t>(n), now);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // Also reached when read returns 0, the end of file. Disconnect sets simFd to -1, which
        // ends the loop.
        Disconnect();  // the program closed its end, or the link broke
    }
}

// Writes what is due by now. True means the descriptor had no room for the rest, so the caller
// should wait for POLLOUT; false means nothing more is due or the connection is gone.
bool ConverterSim::Impl::Flush(double now) {
    if (simFd < 0) {
        out.Clear();
        return false;
    }
    std::vector<uint8_t> due;
    for (;;) {
        if (dropAtByte >= 0 && connWritten >= static_cast<uint64_t>(dropAtByte)) {
            dropAtByte = -1;
            Disconnect();
            return false;
        }
        // Stops a write from passing the drop point. With dropAtByte 100 and connWritten 96, at
        // most 4 bytes go out, and the next pass of the loop disconnects.
        size_t limit = dropAtByte >= 0 ? static_cast<size_t>(dropAtByte) - connWritten : 65536;
        due.clear();
        size_t n = out.CopyDue(now, due, std::min<size_t>(limit, 65536));
        if (n == 0) return false;
        ssize_t w = isSocket ? send(simFd, due.data(), n, MSG_NOSIGNAL | MSG_DONTWAIT)
                             : write(simFd, due.data(), n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
            Disconnect();
            return false;
        }
        // Removes just the bytes the descriptor accepted. After a short write the remainder stays
        // queued in order for the next Flush.
        out.Drop(static_cast<size_t>(w));
        connWritten += static_cast<uint64_t>(w);
        bytesSent += static_cast<uint64_t>(w);
        if (static_cast<size_t>(w) < n) return true;
    }
}

// Finds the earliest program time at which the worker has something to do. Times already past
// become now, so the wait is never negative.
double ConverterSim::Impl::NextEventMs(double now, bool blocked) const {
    double next = LineModel::kNever;
    // While blocked, the due time has already passed and would make the wait zero over and over;
    // POLLOUT ends the wait instead.
    if (!blocked && simFd >= 0) next = std::min(next, out.NextDueMs());
    if (mode != Mode::kEeprom) next = std::min(next, in.NextDueMs());
    if (streaming && !Unpaced()) next = std::min(next, nextFrameMs);
    if (stopping) next = std::min(next, stopAtMs);
    switch (mode) {
    case Mode::kData: next = std::min(next, lastInMs + dataTimeoutMs); break;
    case Mode::kTableWrite: next = std::min(next, lastInMs + writeStallMs); break;
    case Mode::kFirmware: next = std::min(next, lastInMs + firmwareIdleMs); break;
    case Mode::kEeprom: next = std::min(next, eepromNextMs); break;
    case Mode::kCommand: break;
    }
    return std::max(next, now);
}

// The mutex is held for a whole pass except during ppoll, so other threads see the state between
// passes. One time value serves the entire pass, and flushing comes last so that replies and
// frames made in it can leave at once if due.
void ConverterSim::Impl::Run() {
    std::unique_lock lock(mu);
    while (!stopRequested) {
        HandleRequests();
        double now = Now();
        ReadInput(now);
        ProcessInput(now);
        RunTimers(now);
        GenerateFrames(now);
        bool blocked = Flush(now);
        double next = NextEventMs(now, blocked);

        // Program time to real time; a bounded slice so a changed clock speed is seen.
        double realMs = (next - now) / plat::Clock::Speed();
        // A gap of 10 program ms at speed 4 gives 2.5 real ms. A tiny positive gap is raised to
        // 0.05 ms to avoid spinning, an event due now gives 0, and a far one is cut to 20 ms.
        realMs = std::clamp(realMs, next > now ? 0.05 : 0.0, 20.0);
        pollfd fds[2] = {{wakeFd, POLLIN, 0}, {simFd, POLLIN, 0}};
        // An unpaced stream is paced by the socket: wait for room, not for a timer.
        if (blocked || Unpaced()) fds[1].events |= POLLOUT;
        nfds_t count = simFd >= 0 ? 2 : 1;
        // ppoll takes nanoseconds, which keeps waits below a millisecond: 2.5 ms becomes 0 s and
        // 2,500,000 ns.
        timespec ts{static_cast<time_t>(realMs / 1000.0),
                    static_cast<long>(std::fmod(realMs, 1000.0) * 1e6)};
        lock.unlock();
        ppoll(fds, count, &ts, nullptr);
        if (fds[0].revents & POLLIN) {
            uint64_t v;
            // Reading resets the counter, so several wakes collapse into one. Left unread, it
            // would make every later ppoll return at once.
            ssize_t r = read(wakeFd, &v, sizeof v);
            (void)r;
        }
        lock.lock();
    }
}

// --- ConverterSim ------------------------------------------------------------------------

ConverterSim::ConverterSim() : impl_(std::make_unique<Impl>()) {
    auto [simEnd, programEnd] = MakePair();
    impl_->simFd = simEnd;
    impl_->programFd = programEnd;
    impl_->handedOut.push_back(programEnd);
}

// The ordinary constructor makes a socket pair first, which is closed again here. No lock is taken
// because the object has not been handed to anyone and no worker runs yet.
std::unique_ptr<ConverterSim> ConverterSim::OverFd(int fd) {
    std::unique_ptr<ConverterSim> s(new ConverterSim());
    Impl& d = *s->impl_;
    close(d.simFd);
    for (int f : d.handedOut) close(f);
    d.handedOut.clear();
    d.programFd = -1;
    d.simFd = fd;
    d.overFd = true;
    // Makes Flush use write, since send works on sockets alone. write has no MSG_DONTWAIT, so the
    // descriptor itself must be non-blocking.
    d.isSocket = false;
    SetNonBlocking(fd);
    return s;
}

ConverterSim::~ConverterSim() { Stop(); }

// A second call while running does nothing. After Stop() it starts a new worker on the state the
// last one left.
void ConverterSim::Start() {
    std::lock_guard lock(impl_->mu);
    if (impl_->running) return;
    impl_->stopRequested = false;
    impl_->running = true;
    impl_->worker = std::thread([d = impl_.get()] { d->Run(); });
}

void ConverterSim::Stop() {
    std::thread worker;
    {
        std::lock_guard lock(impl_->mu);
        if (!impl_->running) return;
        impl_->stopRequested = true;
        // The thread is moved out so that it can be joined without the mutex. Run needs that mutex
        // to leave its loop, so joining under the lock would deadlock.
        worker = std::move(impl_->worker);
    }
    impl_->Wake();
    worker.join();
    std::lock_guard lock(impl_->mu);
    impl_->running = false;
    // Serves a drop or reconnect posted after the worker's last pass, so that its caller, waiting
    // on cv, is released.
    impl_->HandleRequests();
}

int ConverterSim::ProgramFd() const {
    std::lock_guard lock(impl_->mu);
    return impl_->programFd;
}

// With a worker running, the close is left to that thread, because it may be polling simFd without
// the lock. The call then waits until the request is served.
void ConverterSim::DropConnection() {
    std::unique_lock lock(impl_->mu);
    if (!impl_->running) {
        impl_->Disconnect();
        return;
    }
    impl_->dropRequested = true;
    impl_->Wake();
    impl_->cv.wait(lock, [&] { return !impl_->dropRequested || !impl_->running; });
}

int ConverterSim::Reconnect() {
    std::unique_lock lock(impl_->mu);
    if (impl_->overFd) throw std::logic_error("Reconnect needs a socket pair");
    auto [simEnd, programEnd] = MakePair();
    impl_->programFd = programEnd;
    // Earlier program ends stay in this list and stay open until destruction, so a link still
    // holding one cannot find its number reused by a new socket.
    impl_->handedOut.push_back(programEnd);
    if (!impl_->running) {
        impl_->Adopt(simEnd);
        return programEnd;
    }
    // If two calls come before the worker's next pass, the newer pair wins and the unused
    // simulator end of the earlier one is closed.
    if (impl_->pendingSimFd >= 0) close(impl_->pendingSimFd);
    impl_->pendingSimFd = simEnd;
    impl_->Wake();
    impl_->cv.wait(lock, [&] { return impl_->pendingSimFd < 0 || !impl_->running; });
    return programEnd;
}

// Reports the simulator's end alone: a close by the program shows up after the worker has read the
// end of file.
bool ConverterSim::Connected() const {
    std::lock_guard lock(impl_->mu);
    return impl_->simFd >= 0;
}

}  // namespace sim
