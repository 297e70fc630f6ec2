/*
 * Converts service UUIDs between short numbers, canonical text and the 16 big-endian bytes that
 * all the functions here share. Parse and ToString use the same byte order, so text that parses
 * comes back unchanged except for lower case.
 */
#include <cctype>
#include <cstdio>

#include "link/bluetooth/Bluetooth.h"

namespace bt {

uint32_t Uuid::Data1() const {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
           uint32_t(bytes[3]);
}

uint16_t Uuid::Data2() const {
    return uint16_t(bytes[4] << 8 | bytes[5]);
}

uint16_t Uuid::Data3() const {
    return uint16_t(bytes[6] << 8 | bytes[7]);
}

Uuid Uuid::FromShort(uint32_t value) {
    // The Bluetooth base UUID 00000000-0000-1000-8000-00805F9B34FB.
    Uuid u;
    u.bytes = {0, 0, 0, 0, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};
    // The short value fills the first four bytes, high byte first: 0x1101 gives 00 00 11 01, hence
    // 00001101-0000-1000-8000-00805f9b34fb.
    u.bytes[0] = uint8_t(value >> 24);
    u.bytes[1] = uint8_t(value >> 16);
    u.bytes[2] = uint8_t(value >> 8);
    u.bytes[3] = uint8_t(value);
    return u;
}

bool Uuid::Parse(const std::string& text, Uuid& out) {
    if (text.size() != 36) return false;
    Uuid u;
    size_t b = 0;
    for (size_t i = 0; i < text.size();) {
        // The hyphens split the text into groups of 8, 4, 4, 4 and 12 digits. All are even, so
        // text[i + 1] stays inside the 36 characters and exactly 16 bytes are written.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return false;
            ++i;
            continue;
        }
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            c = char(std::tolower(static_cast<unsigned char>(c)));
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            return -1;
        };
        int hi = hex(text[i]), lo = hex(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        u.bytes[b++] = uint8_t(hi << 4 | lo);
        i += 2;
    }
    // Assigned only on success; a malformed text leaves out untouched.
    out = u;
    return true;
}

std::string Uuid::ToString() const {
    char s[40];
    std::snprintf(s, sizeof s,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return s;
}

}  // namespace bt
