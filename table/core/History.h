// The undo history of the table state (Qt-free).
//
// An ordered list of snapshots without a size limit; Pos() is the number of entries up to
// and including the one that matches the state shown. After every operation
// 1 <= Pos() <= Count() (once anything was pushed), and entry Pos() - 1 is the state last
// stored or restored.
#pragma once

#include <cstddef>
#include <vector>

#include "table/core/TabImage.h"

namespace tab {

class THistory {
public:
    // Drops the redo entries (every entry when Pos() is 0) and appends the snapshot.
    void Push(const TTabSnapshot& snapshot);
    // Empties the history and stores the snapshot as its only entry.
    void Restart(const TTabSnapshot& snapshot);
    // Steps back (undo) or forward (redo) and copies the entry into `state`; false, with
    // `state` untouched, when there is nothing to step to.
    bool Undo(TTabSnapshot& state);
    bool Redo(TTabSnapshot& state);

    int Pos() const { return pos_; }
    int Count() const { return static_cast<int>(entries_.size()); }
    const TTabSnapshot& Entry(int i) const { return entries_.at(static_cast<size_t>(i)); }

private:
    std::vector<TTabSnapshot> entries_;
    int pos_ = 0;
};

}  // namespace tab
