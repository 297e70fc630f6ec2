// The flags that the link object shares with the other subsystems (Qt-free).
//
// TBTMethod carries them; tests that use another byte link carry their own instance.
// Written on one thread and read on others, hence atomic.
#pragma once

#include <atomic>

struct TLinkState {
    std::atomic<bool> FConnected{false};         // a device has passed the probe
    std::atomic<bool> FReconnectRequest{false};  // the live stream broke; reconnect pending
    std::atomic<bool> FStreamActive{false};      // the live stream is meant to run
};
