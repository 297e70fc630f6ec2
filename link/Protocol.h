// The converter protocol: command bytes, the live frame layout and its CRC-8 (Qt-free).
//
// Commands are four ASCII bytes without terminator; "fiusfiuv", "fiusfiul" and "fiusfiuw"
// are two commands in one 8-byte write. Data of a command always goes in writes of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace proto {

inline constexpr std::string_view kStop = "fius";
inline constexpr std::string_view kStopVersion = "fiusfiuv";
inline constexpr std::string_view kStopStream = "fiusfiul";
inline constexpr std::string_view kReadTable = "fiur";
inline constexpr std::string_view kStopWrite = "fiusfiuw";
inline constexpr std::string_view kToRam = "fiut";
inline constexpr std::string_view kCorrection = "fiuc";
inline constexpr std::string_view kMafWindow = "fiug";
inline constexpr std::string_view kTpsSmoothing = "fiub";
inline constexpr std::string_view kReset = "fiuk";
inline constexpr std::string_view kTpsCalibrate = "fiuz";
inline constexpr std::string_view kFirmware = "fiud";

inline const uint8_t* Bytes(std::string_view cmd) {
    return reinterpret_cast<const uint8_t*>(cmd.data());
}

// Number of cells of the table image; every table transfer carries one byte per cell.
inline constexpr int kTableSize = 392;

// The live frame.
inline constexpr int kFrameSize = 10;
enum FrameByte : int {
    kOutput = 0,
    kSelector = 1,
    kEnrichment = 2,
    kMaf = 3,
    kTps = 4,
    kRpmHigh = 5,
    kRpmLow = 6,
    kO2 = 7,
    kSlowValue = 8,
    kCrc = 9,
};
// What byte 8 carries, by the selector's low two bits.
enum SlowValue : int { kIat = 0, kEct = 1, kIatCorrection = 2, kEctCorrection = 3 };

// The converter's answer to a firmware block that it took.
inline constexpr uint8_t kFirmwareAck = 0x11;

// The frame check: an 8-bit register started at 0xFF; the bits of `count` bytes, each most
// significant bit first, then eight 0 bits, are shifted in at the bottom; a 1 shifted out
// at the top XORs the register with 0x07. No reflection, no final XOR.
uint8_t LogFrameCrc(const uint8_t* data, size_t count);

// True when byte 9 of the frame is the CRC of bytes 0..8.
inline bool FrameCrcOk(const uint8_t* frame) {
    return LogFrameCrc(frame, kFrameSize - 1) == frame[kCrc];
}

// The two data bytes of "fiuc": the magnitude of c (low 8 bits), then 1 when c < 0.
std::array<uint8_t, 2> CorrectionData(int c);

// The two data bytes of "fiug", always the same.
inline constexpr std::array<uint8_t, 2> kMafWindowData = {0x00, 0xFF};

// The data byte of "fiub": the setting times 10, truncated toward zero, low 8 bits.
uint8_t TpsSmoothingData(double setting);

}  // namespace proto
