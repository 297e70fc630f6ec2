// The byte stream under a socket that rests on a file descriptor (an RFCOMM socket, or
// the program side of a simulator's socket pair; a descriptor that is no socket, such
// as a pipe or terminal, is read and written plainly). Qt-free.
//
// Waits are poll-based and measured in program time (plat::Clock): a wait of t program
// milliseconds lasts t / Clock::Speed() real milliseconds (on stepped time a wait that finds
// nothing jumps program time to its deadline at once). Close() may come from any
// thread: it shuts the connection down at once and wakes every wait, which then raises;
// the descriptor itself is released by the destructor, when nobody uses it any more, so
// it can never be reused under a running call.
//
// Failures raise plat::Exception. Sends are serialised; one receiver at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace bt {

class FdStream {
  public:
    FdStream();
    ~FdStream();
    FdStream(const FdStream&) = delete;
    FdStream& operator=(const FdStream&) = delete;

    // Takes the descriptor over (made non-blocking; closed by the destructor). At most once.
    void Attach(int fd);
    int Fd() const { return fd_.load(); }
    bool Closed() const { return closed_.load(); }

    // Waits until fd is ready for `events` (POLLIN/POLLOUT) or timeoutMs pass (no limit
    // when negative).
    // True when ready, false on time-out; raises when closed meanwhile, when the calling
    // task is cancelled or when the program is closing.
    bool Wait(int fd, short events, int32_t timeoutMs);

    // Sends every byte; a wait for room lasts at most timeoutMs (no limit when negative).
    void Send(const std::vector<uint8_t>& bytes, int32_t timeoutMs);
    void Send(const uint8_t* data, size_t count, int32_t timeoutMs);
    std::vector<uint8_t> Receive(int32_t timeoutMs);
    // Waits up to timeoutMs for bytes, then reads once into buffer (at most capacity
    // bytes; the rest stays in the socket for the next call). 0 when none came.
    size_t ReceiveInto(uint8_t* buffer, size_t capacity, int32_t timeoutMs);
    void Close();

    // Raises plat::Exception("<what>: <errno text>").
    [[noreturn]] static void RaiseErrno(const std::string& what, int err);

  private:
    void CheckOpen() const;
    // Wait up to a deadline in program time (kNoDeadline: none); `now` is the caller's
    // reading of the clock, used for the first look. Each clock reading counts on a
    // stream read a hundred times a second.
    bool WaitUntil(int fd, short events, int64_t deadline, int64_t now);

    std::atomic<int> fd_{-1};
    int wakeFd_ = -1;
    std::atomic<bool> closed_{false};
    std::atomic<bool> isSocket_{true};
    std::mutex sendLock_;
};

}  // namespace bt
