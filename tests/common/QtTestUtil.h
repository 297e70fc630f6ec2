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

}  // namespace testutil
