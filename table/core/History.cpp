#include "table/core/History.h"

#include <cstddef>

namespace tab {

void THistory::Push(const TTabSnapshot& snapshot) {
    entries_.resize(static_cast<size_t>(pos_));
    entries_.push_back(snapshot);
    ++pos_;
}

void THistory::Restart(const TTabSnapshot& snapshot) {
    entries_.clear();
    pos_ = 0;
    Push(snapshot);
}

bool THistory::Undo(TTabSnapshot& state) {
    if (pos_ <= 1) return false;
    --pos_;
    state = entries_[static_cast<size_t>(pos_ - 1)];
    return true;
}

bool THistory::Redo(TTabSnapshot& state) {
    if (pos_ >= Count()) return false;
    state = entries_[static_cast<size_t>(pos_)];
    ++pos_;
    return true;
}

}  // namespace tab
