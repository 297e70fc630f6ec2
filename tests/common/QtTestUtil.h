// Helpers for tests that run under the QApplication of TestMainQt.
#pragma once

#include <cstdint>
#include <functional>

namespace testutil {

// Runs the UI event loop (hand-overs, timers) until pred() holds or realMs real
// milliseconds pass; returns pred()'s last value.
bool PumpUntil(const std::function<bool()>& pred, int64_t realMs = 5000);

// Runs the UI event loop for realMs real milliseconds.
void Pump(int64_t realMs);

// While it lives, files of this process may grow to `bytes` only: a longer write fails
// (for root too), which is how the tests make a save fail half-way.
class FileSizeLimit {
public:
    explicit FileSizeLimit(uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    uint64_t savedLimit_ = 0;
    void (*savedHandler_)(int) = nullptr;
};

}  // namespace testutil
