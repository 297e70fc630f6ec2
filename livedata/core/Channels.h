// The fourteen sample channels of the live data (Qt-free).
//
// One sample is one value per channel; while the stream runs every channel has the same
// length and index i of every channel belongs to the same frame. A loaded .log file leaves
// the two correction channels empty. Not thread-safe: the logger guards it with its lock.
//
// Storage: each channel keeps its values in fixed-size blocks, so an append never moves
// what was recorded (hours of stream are appended under the logger's lock while the tick
// waits for it), and in the narrowest type that holds every value put there:
//   converter, marker, MAF, TPS, O2, IAT, ECT, O2SM   0..255 (frame and .log bytes; the
//                                                     O2 filter gives at most 223; the
//                                                     MAF analysis writes MAF codes)
//   enrichment       -256..509  (a byte plus the two signed slow corrections)
//   RPM              0..65535   (two bytes)
//   Corr, LogCorr    -255..255  (the correction box's range; a .log magnitude byte and
//                                sign; LogCorr holds converter codes, 50, MAF averages)
//   IAT, ECT corr.   -128..127  (signed slow values)
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace live {

enum Channel : int {
    kConverter = 0,
    kMarker,
    kEnrichment,
    kMaf,
    kTps,
    kRpm,
    kO2,
    kCorr,
    kIat,
    kEct,
    kIatCorr,
    kEctCorr,
    kO2Sm,
    kLogCorr,
    kChannelCount
};

using Sample = std::array<int32_t, kChannelCount>;

// Marker value of the filler samples that stand for a lost stretch of the stream.
inline constexpr int32_t kFillerMarker = 50;
inline constexpr int kFillerSamples = 6;

enum class CellType : uint8_t { U8, I8, U16, I16 };

inline constexpr std::array<CellType, kChannelCount> kChannelCells = {
    CellType::U8,   // converter
    CellType::U8,   // marker
    CellType::I16,  // enrichment
    CellType::U8,   // MAF
    CellType::U8,   // TPS
    CellType::U16,  // RPM
    CellType::U8,   // O2
    CellType::I16,  // Corr
    CellType::U8,   // IAT
    CellType::U8,   // ECT
    CellType::I8,   // IAT correction
    CellType::I8,   // ECT correction
    CellType::U8,   // O2SM
    CellType::I16,  // LogCorr
};

template <CellType> struct CellOf;
template <> struct CellOf<CellType::U8> { using type = uint8_t; };
template <> struct CellOf<CellType::I8> { using type = int8_t; };
template <> struct CellOf<CellType::U16> { using type = uint16_t; };
template <> struct CellOf<CellType::I16> { using type = int16_t; };
// The C++ type of channel c's values.
template <int C> using ChannelValue = typename CellOf<kChannelCells[C]>::type;

// One channel: values of one cell type in blocks of kBlockSamples. Reads give int32_t;
// a write must hold a value of the channel's range.
class Column {
public:
    static constexpr size_t kBlockShift = 13;
    static constexpr size_t kBlockSamples = size_t(1) << kBlockShift;  // 82 s of stream
    static constexpr size_t kBlockMask = kBlockSamples - 1;

    class Ref;
    template <class C, class V> class Iter;
    using value_type = int32_t;
    using size_type = size_t;
    using iterator = Iter<Column, Ref>;
    using const_iterator = Iter<const Column, int32_t>;

    explicit Column(CellType type) : type_(type), width_(Width(type)) {}
    Column(const Column& other);
    Column& operator=(const Column& other);
    Column(Column&& other) noexcept;
    Column& operator=(Column&& other) noexcept;
    ~Column() = default;

    CellType Type() const { return type_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    int32_t operator[](size_t i) const { return Get(i); }
    Ref operator[](size_t i);
    int32_t back() const { return Get(size_ - 1); }

    const_iterator begin() const;
    const_iterator end() const;
    iterator begin();
    iterator end();

    void push_back(int32_t v) {
        if ((size_ & kBlockMask) == 0 && size_ >> kBlockShift == blocks_.size()) AddBlock();
        Put(size_++, v);
    }
    // Drops every value and frees the blocks.
    void clear();

    // Bulk fills: the free cells at the end of the last block (a new block when it is
    // full), `room` of them, of the channel's cell type T; Commit(n) counts the first n
    // as written.
    template <class T>
    T* OpenRun(size_t& room) {
        assert(sizeof(T) == width_);
        if ((size_ & kBlockMask) == 0 && size_ >> kBlockShift == blocks_.size()) AddBlock();
        room = kBlockSamples - (size_ & kBlockMask);
        return reinterpret_cast<T*>(blocks_.back().get()) + (size_ & kBlockMask);
    }
    void Commit(size_t n) { size_ += n; }
    // Bulk reads: block k's cells, of the channel's cell type T (values up to size()).
    template <class T>
    const T* BlockData(size_t k) const {
        assert(sizeof(T) == width_ && k < blocks_.size());
        return reinterpret_cast<const T*>(blocks_[k].get());
    }
    // Block k's cells to rewrite in place (values up to size()).
    template <class T>
    T* BlockData(size_t k) {
        assert(sizeof(T) == width_ && k < blocks_.size());
        return reinterpret_cast<T*>(blocks_[k].get());
    }

    // Bytes held: the blocks and their index.
    size_t CapacityBytes() const {
        return blocks_.size() * kBlockSamples * width_ + blocks_.capacity() * sizeof(Block);
    }

    static bool Fits(CellType type, int32_t v);

    friend bool operator==(const Column& a, const Column& b);

private:
    using Block = std::unique_ptr<std::byte[]>;

    static constexpr uint8_t Width(CellType t) {
        return t == CellType::U8 || t == CellType::I8 ? 1 : 2;
    }
    void AddBlock();
    std::byte* At(size_t i) const {
        return blocks_[i >> kBlockShift].get() + (i & kBlockMask) * width_;
    }
    int32_t Get(size_t i) const {
        assert(i < size_);
        const std::byte* p = At(i);
        switch (type_) {
            case CellType::U8: return *reinterpret_cast<const uint8_t*>(p);
            case CellType::I8: return *reinterpret_cast<const int8_t*>(p);
            case CellType::U16: return *reinterpret_cast<const uint16_t*>(p);
            case CellType::I16: return *reinterpret_cast<const int16_t*>(p);
        }
        return 0;
    }
    void Put(size_t i, int32_t v) {
        assert(i < size_ && Fits(type_, v));
        std::byte* p = At(i);
        switch (type_) {
            case CellType::U8: *reinterpret_cast<uint8_t*>(p) = static_cast<uint8_t>(v); break;
            case CellType::I8: *reinterpret_cast<int8_t*>(p) = static_cast<int8_t>(v); break;
            case CellType::U16: *reinterpret_cast<uint16_t*>(p) = static_cast<uint16_t>(v); break;
            case CellType::I16: *reinterpret_cast<int16_t*>(p) = static_cast<int16_t>(v); break;
        }
    }

    CellType type_;
    uint8_t width_;
    size_t size_ = 0;
    std::vector<Block> blocks_;
};

// A writable value of a column: reads and assigns as an int32_t.
class Column::Ref {
public:
    Ref(Column& c, size_t i) : c_(&c), i_(i) {}
    Ref(const Ref&) = default;
    operator int32_t() const { return c_->Get(i_); }
    Ref& operator=(int32_t v) {
        c_->Put(i_, v);
        return *this;
    }
    Ref& operator=(const Ref& other) { return *this = static_cast<int32_t>(other); }

private:
    Column* c_;
    size_t i_;
};

template <class C, class V>
class Column::Iter {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = int32_t;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = V;

    Iter(C* c, size_t i) : c_(c), i_(i) {}
    V operator*() const { return (*c_)[i_]; }
    Iter& operator++() {
        ++i_;
        return *this;
    }
    Iter operator++(int) {
        Iter old = *this;
        ++i_;
        return old;
    }
    friend bool operator==(const Iter& a, const Iter& b) { return a.i_ == b.i_ && a.c_ == b.c_; }

private:
    C* c_;
    size_t i_;
};

inline Column::Ref Column::operator[](size_t i) { return Ref(*this, i); }
inline Column::const_iterator Column::begin() const { return {this, 0}; }
inline Column::const_iterator Column::end() const { return {this, size_}; }
inline Column::iterator Column::begin() { return {this, 0}; }
inline Column::iterator Column::end() { return {this, size_}; }

// A column holds these values, in order.
inline bool operator==(const Column& a, const std::vector<int32_t>& values) {
    if (a.size() != values.size()) return false;
    for (size_t i = 0; i < values.size(); ++i)
        if (a[i] != values[i]) return false;
    return true;
}

namespace detail {
template <size_t... I>
std::array<Column, kChannelCount> MakeColumns(std::index_sequence<I...>) {
    return {Column(kChannelCells[I])...};
}
}  // namespace detail

struct Channels {
    std::array<Column, kChannelCount> ch = detail::MakeColumns(std::make_index_sequence<kChannelCount>());

    // The number of samples: the converter channel's length.
    size_t Size() const { return ch[kConverter].size(); }
    bool Empty() const { return ch[kConverter].empty(); }

    Column& operator[](int c) { return ch[static_cast<size_t>(c)]; }
    const Column& operator[](int c) const { return ch[static_cast<size_t>(c)]; }

    void Append(const Sample& s) {
        for (size_t c = 0; c < ch.size(); ++c) ch[c].push_back(s[c]);
    }
    void Clear() {
        for (auto& v : ch) v.clear();
    }
    // Bytes held by the channels' storage.
    size_t CapacityBytes() const {
        size_t b = 0;
        for (const auto& v : ch) b += v.CapacityBytes();
        return b;
    }
};

inline Sample FillerSample() {
    Sample s{};
    s[kMarker] = kFillerMarker;
    return s;
}

}  // namespace live
