// The main form's hot keys: a key press (its key code, or 0 and its character) to the
// action it runs. Key codes are tested first; a character key is told apart by its
// character, upper and lower case alike.
#pragma once

#include <cstdint>

namespace appcore {

enum class HotKey {
    None,
    Apply,        // Enter: apply the correction to the table
    Up,           // Up: the correction + 1
    Down,         // Down: the correction - 1
    MarkerDown,   // Space: the log marker held
    StartStop,    // S: start or stop the dashboard
    AutoCorr,     // A: autocorrection on or off
    Zero,         // Q: the correction := 0
    ClearWindow,  // W: clear the trained points in the MAF window
    ClearAll,     // E: clear every trained point
    StepIat,      // I: step the IAT correction
    StepEct,      // O: step the ECT correction
    Reset,        // R: reset the converter at once
};

// The key codes the form hands in for the keys that have one.
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyUp = 38;
inline constexpr int kKeyDown = 40;

HotKey HotKeyFor(int keyCode, char32_t character);

// Enter, Up and Down are consumed: the focused control does not see them.
bool HotKeyConsumes(HotKey key);

// The keys a box that takes typing edits with (Enter, Up, Down, digits, Backspace): while
// such a box has the keyboard they are its own and run no hot key.
bool EditsBox(int keyCode, char32_t character);

// A key release releases the marker only for the Space character.
bool ReleasesMarker(int keyCode, char32_t character);

}  // namespace appcore
