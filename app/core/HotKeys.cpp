#include "app/core/HotKeys.h"

namespace appcore {

HotKey HotKeyFor(int keyCode, char32_t character) {
    switch (keyCode) {
        case kKeyEnter: return HotKey::Apply;
        case kKeyUp: return HotKey::Up;
        case kKeyDown: return HotKey::Down;
        case 0: break;
        // Any other non-zero code ends the search, whatever the character: code 65 with 'a' gives
        // None.
        default: return HotKey::None;
    }
    switch (character) {
        case U' ': return HotKey::MarkerDown;
        case U'S': case U's': return HotKey::StartStop;
        case U'A': case U'a': return HotKey::AutoCorr;
        case U'Q': case U'q': return HotKey::Zero;
        case U'W': case U'w': return HotKey::ClearWindow;
        case U'E': case U'e': return HotKey::ClearAll;
        case U'I': case U'i': return HotKey::StepIat;
        case U'O': case U'o': return HotKey::StepEct;
        case U'R': case U'r': return HotKey::Reset;
        default: return HotKey::None;
    }
}

bool HotKeyConsumes(HotKey key) {
    return key == HotKey::Apply || key == HotKey::Up || key == HotKey::Down;
}

bool EditsBox(int keyCode, char32_t character) {
    if (keyCode == kKeyEnter || keyCode == kKeyUp || keyCode == kKeyDown) return true;
    if (keyCode != 0) return false;
    return (character >= U'0' && character <= U'9') || character == U'\b';
}

// Mirrors the condition under which HotKeyFor gives MarkerDown; if they differed, a held marker
// could miss its release.
bool ReleasesMarker(int keyCode, char32_t character) { return keyCode == 0 && character == U' '; }

}  // namespace appcore
