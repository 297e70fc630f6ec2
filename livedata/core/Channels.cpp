/*
 * Copies, moves, empties and compares the block storage behind one channel. Values are found by
 * index arithmetic over the blocks, so the operations keep the sample count and the block list in
 * step. Cells past the count may never have been written, so copying and comparing stop at the
 * count.
 */
#include "livedata/core/Channels.h"

#include <cstring>

namespace live {

Column::Column(const Column& other) : type_(other.type_), width_(other.width_), size_(other.size_) {
    blocks_.reserve(other.blocks_.size());
    size_t left = size_;
    for (const Block& b : other.blocks_) {
        blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(kBlockSamples * width_));
        const size_t n = left < kBlockSamples ? left : kBlockSamples;
        // Only counted cells are copied: 10000 samples take 8192 from the first block and 1808
        // from the second.
        std::memcpy(blocks_.back().get(), b.get(), n * width_);
        left -= n;
    }
}

Column& Column::operator=(const Column& other) {
    // The copy is complete before the move replaces anything, so a failed allocation leaves this
    // column as it was.
    if (this != &other) *this = Column(other);
    return *this;
}

Column::Column(Column&& other) noexcept
    : type_(other.type_), width_(other.width_), size_(std::exchange(other.size_, 0)),
      blocks_(std::move(other.blocks_)) {
    other.blocks_.clear();
}

Column& Column::operator=(Column&& other) noexcept {
    if (this != &other) {
        type_ = other.type_;
        width_ = other.width_;
        size_ = std::exchange(other.size_, 0);
        blocks_ = std::move(other.blocks_);
        // Assignment may leave a moved-from vector in an unspecified state; with size 0 and no
        // blocks the source can take values again.
        other.blocks_.clear();
    }
    return *this;
}

void Column::clear() {
    size_ = 0;
    blocks_.clear();
    blocks_.shrink_to_fit();
}

// The new block is not zero-filled: every cell is written before it is counted.
void Column::AddBlock() {
    blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(kBlockSamples * width_));
}

bool Column::Fits(CellType type, int32_t v) {
    switch (type) {
        case CellType::U8: return v >= 0 && v <= 255;
        case CellType::I8: return v >= -128 && v <= 127;
        case CellType::U16: return v >= 0 && v <= 65535;
        case CellType::I16: return v >= -32768 && v <= 32767;
    }
    return false;
}

bool operator==(const Column& a, const Column& b) {
    if (a.size_ != b.size_) return false;
    if (a.type_ == b.type_) {
        size_t left = a.size_;
        for (size_t k = 0; left > 0; ++k) {
            const size_t n = left < Column::kBlockSamples ? left : Column::kBlockSamples;
            if (std::memcmp(a.blocks_[k].get(), b.blocks_[k].get(), n * a.width_) != 0) return false;
            left -= n;
        }
        return true;
    }
    for (size_t i = 0; i < a.size_; ++i)
        if (a.Get(i) != b.Get(i)) return false;
    return true;
}

}  // namespace live
