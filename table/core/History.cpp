/*
 * Keeps a linear undo list whose position lives with the caller: Push cuts the list at pos before
 * appending, while Undo and Redo move pos and copy out a whole snapshot.
 */
#include "table/core/History.h"

#include <cstddef>

namespace tab {

void THistory::Push(int32_t& pos, const TTabSnapshot& snapshot) {
    entries_.resize(static_cast<size_t>(pos));
    entries_.push_back(snapshot);
    ++pos;
}

void THistory::Restart(int32_t& pos, const TTabSnapshot& snapshot) {
    entries_.clear();
    pos = 0;
    Push(pos, snapshot);
}

bool THistory::Undo(int32_t& pos, TTabSnapshot& state) const {
    if (pos <= 1) return false;
    --pos;
    // From pos 3, pos becomes 2 and entry 1 is restored.
    state = entries_[static_cast<size_t>(pos - 1)];
    return true;
}

bool THistory::Redo(int32_t& pos, TTabSnapshot& state) const {
    if (pos >= Count()) return false;
    state = entries_[static_cast<size_t>(pos)];
    ++pos;
    return true;
}

}  // namespace tab
