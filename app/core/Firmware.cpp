#include "app/core/Firmware.h"

#include <utility>

namespace appcore {
namespace {

// The C library's white space.
constexpr bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bytes, and whether the reading went on to the end of the text (it did not stop at a
// character that is not a hex digit, nor at the limit).
struct HexRead {
    std::vector<uint8_t> bytes;
    bool reachedEnd = false;
};

HexRead ReadHex(std::string_view text, size_t limit) {
    HexRead r;
    std::vector<uint8_t>& bytes = r.bytes;
    size_t i = 0;
    while (bytes.size() <= limit) {
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (i == text.size()) {
            r.reachedEnd = true;
            break;
        }
        int high = HexValue(text[i]);
        if (high < 0) break;
        ++i;
        int value = high;
        if (i < text.size()) {
            int low = HexValue(text[i]);
            if (low >= 0) {
                value = high * 16 + low;
                ++i;
            }
        }
        bytes.push_back(static_cast<uint8_t>(value));
    }
    // Two digits cut apart by the end of a partial text would read as two bytes.
    if (i == text.size() && bytes.size() <= limit) r.reachedEnd = true;
    return r;
}

}  // namespace

std::vector<uint8_t> ReadFirmwareHex(std::string_view text, size_t limit) {
    return ReadHex(text, limit).bytes;
}

FirmwareImage ReadFirmwareImage(std::string_view text, bool textCut) {
    FirmwareImage image;
    HexRead read = ReadHex(text, kFirmwareMaxBytes);
    if (textCut && read.reachedEnd) {
        image.fault = FirmwareFault::kFileTooLarge;
        return image;
    }
    image.bytes = std::move(read.bytes);
    const std::vector<uint8_t>& b = image.bytes;
    if (b.empty()) {
        size_t i = 0;
        while (i < text.size() && IsSpace(text[i])) ++i;
        image.fault = i == text.size() ? FirmwareFault::kEmpty : FirmwareFault::kNotHex;
        return image;
    }
    if (b.size() > kFirmwareMaxBytes) {
        image.bytes.clear();
        image.fault = FirmwareFault::kTooLarge;
        return image;
    }
    size_t pos = 0;
    while (pos < b.size()) {
        if (b.size() - pos < 2) {
            image.fault = FirmwareFault::kBlockPastEnd;
            break;
        }
        size_t size = (size_t{b[pos]} << 8) + b[pos + 1] + 2;
        if (size > b.size() - pos) {
            image.fault = FirmwareFault::kBlockPastEnd;
            break;
        }
        image.blocks.push_back({pos, size});
        pos += size;
    }
    if (!image.ok()) image.blocks.clear();
    return image;
}

FirmwareFaultText FirmwareFaultTextFor(FirmwareFault fault) {
    switch (fault) {
    case FirmwareFault::kNone: return {};
    case FirmwareFault::kEmpty:
        return {"Error: The firmware file is empty.\nNothing was sent to the converter.\n\n",
                "Ошибка: файл прошивки пуст.\nКонвертеру ничего не отправлено."};
    case FirmwareFault::kNotHex:
        return {"Error: The firmware file does not begin with hexadecimal data.\n"
                "Nothing was sent to the converter.\n\n",
                "Ошибка: файл прошивки не начинается с шестнадцатеричных данных.\n"
                "Конвертеру ничего не отправлено."};
    case FirmwareFault::kTooLarge:
        return {"Error: The firmware image is larger than 262144 bytes.\n"
                "Nothing was sent to the converter.\n\n",
                "Ошибка: образ прошивки больше 262144 байт.\n"
                "Конвертеру ничего не отправлено."};
    case FirmwareFault::kBlockPastEnd:
        return {"Error: The firmware file is damaged: its last block is incomplete.\n"
                "Nothing was sent to the converter.\n\n",
                "Ошибка: файл прошивки повреждён: последний блок неполный.\n"
                "Конвертеру ничего не отправлено."};
    case FirmwareFault::kFileTooLarge:
        return {"Error: The firmware file is too large: its image goes on past 1048576 bytes "
                "of text.\nNothing was sent to the converter.\n\n",
                "Ошибка: файл прошивки слишком велик: образ продолжается дальше 1048576 байт "
                "текста.\nКонвертеру ничего не отправлено."};
    }
    return {};
}

}  // namespace appcore
