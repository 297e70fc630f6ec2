// The converter's table image and the table object's editable state (Qt-free).
//
// TabImage: 392 cells. Cells 0..255 are the main curve (output code per MAF code),
// 256..263 the eight settings, 264..327 the IAT correction curve (its first six cells
// double as the idle-switch and WOT-switch cells), 328..391 the ECT correction curve.
// Signed values (the corrections and the TPS smoothing cell) are held in byte form: v for
// v >= 0, 256 + v for v < 0; whoever interprets such a cell takes its low 8 bits as a signed
// byte. Transfers and .tab files carry the low 8 bits of every cell, cell 0 first.
#pragma once

#include <array>
#include <cstdint>

namespace tab {

inline constexpr int kCells = 392;
inline constexpr int kCurveCells = 256;
inline constexpr int kCorrCells = 64;
inline constexpr int kIatFirst = 264;
inline constexpr int kEctFirst = 328;

enum Cell : int {
    kMafTime = 256,
    kTreshold = 257,
    kEnrichment = 258,
    kEnleanment = 259,
    kSmoothMaf = 260,
    kSmoothTps = 261,
    kSmoothRpm = 262,
    kTpsThreshold = 263,
    kIswMin = 264,
    kIswMax = 265,
    kIswInvert = 266,
    kWotMin = 267,
    kWotMax = 268,
    kWotInvert = 269,
};

using TabImage = std::array<int32_t, kCells>;
using CurveList = std::array<int32_t, kCurveCells>;
using TabBytes = std::array<uint8_t, kCells>;

// One undo entry, and at the same time the four lists the table object edits:
// the image, its edit marks (255 = anchor set by the user), the trained-range bounds and
// the trained values (0 = untrained) of the main curve. A value: copying it is a snapshot.
struct TTabSnapshot {
    TabImage FTabImage{};
    TabImage FEditMarks{};
    CurveList FTrainedMarks{};
    CurveList FTrained{};
    bool operator==(const TTabSnapshot&) const = default;
};

// The low 8 bits of a cell read as a signed byte.
inline int32_t Signed8(int32_t cell) { return static_cast<int8_t>(static_cast<uint8_t>(cell & 0xFF)); }
// The byte form of a signed value.
inline int32_t ByteForm(int32_t v) { return v & 0xFF; }

inline bool IsCell(int64_t i) { return i >= 0 && i < kCells; }
inline bool IsCurveCell(int64_t i) { return i >= 0 && i < kCurveCells; }

// The low byte of every cell, as it goes to the converter or into a .tab file.
inline TabBytes ImageBytes(const TabImage& image) {
    TabBytes out{};
    for (int i = 0; i < kCells; ++i) out[i] = static_cast<uint8_t>(image[i] & 0xFF);
    return out;
}

}  // namespace tab
