// The firmware image (.enc) as the update sends it (Qt-free).
//
// The file is text of hexadecimal bytes: white space is skipped, then one or two hex
// digits (either case) make one byte, so "ABC" gives 0xAB 0x0C and digit pairs may stand
// with or without blanks between them. Reading ends at the end of the text or at the
// first character after white space that is not a hex digit; the rest is ignored. No
// sign and no "0x" prefix is taken: "+1" ends the reading, "0x12" reads as the byte 0x00.
//
// The bytes are a chain of blocks, each a 2-byte length L (high byte first) followed by L
// bytes; a block goes to the converter whole, its length bytes included.
//
// The update checks the image before it sends "fiud", so that a file it could not use
// never leaves the converter in its update mode: an empty image, text that is not
// hexadecimal from its start, more than kFirmwareMaxBytes bytes, and a chain whose last
// block runs past the image's end (or ends in a lone length byte) are refused. The caller
// shows the refusal's English text followed by its Russian one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace appcore {

// The update's image buffer.
inline constexpr size_t kFirmwareMaxBytes = 262144;
// How much of a .enc file the update reads: the text of a full image when every byte is
// written as two digits and a separator of up to two characters (a blank, or a line end
// of CR LF after each byte).
inline constexpr size_t kFirmwareMaxTextBytes = 4 * kFirmwareMaxBytes;

enum class FirmwareFault : uint8_t {
    kNone,
    kEmpty,        // no byte at all: an empty file or white space only
    kNotHex,       // the first text after white space is not a hex digit
    kTooLarge,     // more than kFirmwareMaxBytes bytes
    kBlockPastEnd, // a block (or its second length byte) runs past the image's end
    kFileTooLarge  // more than kFirmwareMaxTextBytes of text, and the image goes on past them
};

// One block of the chain: where it starts in the image and its size with both length
// bytes (L + 2).
struct FirmwareBlock {
    size_t offset = 0;
    size_t size = 0;
};

struct FirmwareImage {
    std::vector<uint8_t> bytes;          // the image as read (empty when too large)
    std::vector<FirmwareBlock> blocks;   // the checked chain; empty on any fault
    FirmwareFault fault = FirmwareFault::kNone;
    bool ok() const { return fault == FirmwareFault::kNone; }
};

// The hexadecimal reading alone: the bytes up to where reading ends, at most `limit` + 1
// of them (one more than the limit shows that the image is too large).
std::vector<uint8_t> ReadFirmwareHex(std::string_view text, size_t limit = kFirmwareMaxBytes);

// The text of a .enc file -> its image and block chain, or what is wrong with it.
// `textCut`: the file holds more text after `text` (the caller read at most
// kFirmwareMaxTextBytes). The image stands when its reading ended inside `text` (what
// follows is ignored anyway); when it runs on to the cut, the file is refused as too large.
FirmwareImage ReadFirmwareImage(std::string_view text, bool textCut = false);

// A refusal's message, English then Russian (UTF-8). Empty texts for kNone.
struct FirmwareFaultText {
    std::string_view english;
    std::string_view russian;
};
FirmwareFaultText FirmwareFaultTextFor(FirmwareFault fault);

}  // namespace appcore
