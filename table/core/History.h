// The undo history of the table state (Qt-free).
//
// An ordered list of snapshots without a size limit. The position belongs to the owner
// (the table's FUndoPos) and is passed in: the number of entries up to and including the
// one that matches the state shown. After every operation 1 <= pos <= Count() (once
// anything was pushed), and entry pos - 1 is the state last stored or restored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "table/core/TabImage.h"

namespace tab {

class THistory {
public:
    // Drops the redo entries (every entry when pos is 0) and appends the snapshot.
    void Push(int32_t& pos, const TTabSnapshot& snapshot);
    // Empties the history and stores the snapshot as its only entry.
    void Restart(int32_t& pos, const TTabSnapshot& snapshot);
    // Steps back (undo) or forward (redo) and copies the entry into `state`; false, with
    // `state` and pos untouched, when there is nothing to step to.
    bool Undo(int32_t& pos, TTabSnapshot& state) const;
    bool Redo(int32_t& pos, TTabSnapshot& state) const;

    int Count() const { return static_cast<int>(entries_.size()); }
    const TTabSnapshot& Entry(int i) const { return entries_.at(static_cast<size_t>(i)); }

private:
    std::vector<TTabSnapshot> entries_;
};

}  // namespace tab
