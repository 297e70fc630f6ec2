// O2 sensor conversion for the UI: O2Filter turns a frame's O2 byte into the O2 channel
// value, O2Convert turns that value into the dashboard's gauge value, colour and text
// (with the locale's decimal separator). Any thread; no state.
#pragma once

#include <QString>
#include <cstdint>

#include "livedata/core/O2.h"

using live::O2Filter;

// Writes nothing for a type outside 0..3.
void O2Convert(int32_t v, int32_t type, int32_t& gauge, uint32_t& colour, QString& text);
