/*
 * Feeds hexadecimal text to the firmware readers and checks the bytes, blocks and faults that come
 * back. ReadFirmwareHex is tested first as the plain step from text to bytes, then
 * ReadFirmwareImage, which also splits the bytes into a chain of blocks. Each block starts with a
 * two-byte length, high byte first, followed by that many data bytes. A text that gives no
 * complete chain, or too large a one, must yield a fault and no blocks. HexOf and ChainOf build
 * the long texts needed around the size limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/Firmware.h"

using namespace appcore;

namespace {

using Bytes = std::vector<uint8_t>;

// The text is a std::string and not a char pointer, so that a case can carry a zero byte inside
// it.
struct HexCase {
    const char* name;
    std::string text;
    Bytes bytes;
};

TEST(FirmwareHex, ReadsOneOrTwoDigitsAByteAndSkipsWhiteSpace) {
    // Two adjacent digits make one byte and a digit left alone makes a byte of its own, so "ABC"
    // gives AB and 0C, and "0x12" gives 00 before the x ends the reading. In the zero byte case
    // the literal is split because "\034" would be a single octal escape; the length 5 keeps the
    // text from ending at the zero when the string is built.
    const HexCase cases[] = {
        {"pairs with blanks", "00 03 A1 a2 Ff", {0x00, 0x03, 0xA1, 0xA2, 0xFF}},
        {"pairs run together", "0003A1A2", {0x00, 0x03, 0xA1, 0xA2}},
        {"three digits", "ABC", {0xAB, 0x0C}},
        {"single digits between blanks", "A B\tC", {0x0A, 0x0B, 0x0C}},
        {"every C white space", " \t\n\v\f\r12\r\n34", {0x12, 0x34}},
        {"ends at the first non-hex text", "12 34 zz 56", {0x12, 0x34}},
        {"a lone digit before non-hex", "1G", {0x01}},
        {"no sign", "+1 22", {}},
        {"no minus either", "12 -1", {0x12}},
        {"no 0x prefix", "0x12", {0x00}},
        {"nothing", "", {}},
        {"non-hex first", "; firmware\n0012", {}},
        {"a zero byte ends it", std::string("12\0" "34", 5), {0x12}},
    };
    for (const HexCase& c : cases) EXPECT_EQ(ReadFirmwareHex(c.text), c.bytes) << c.name;
}

TEST(FirmwareHex, StopsOneByteAfterTheLimit) {
    // With a limit of 2, three bytes come back and the last two are left unread. The extra byte
    // lets a caller tell a text that just fills the limit from one that goes past it.
    EXPECT_EQ(ReadFirmwareHex("01 02 03 04 05", 2), (Bytes{0x01, 0x02, 0x03}));
}

// A block's offset points at its length bytes and its size includes them: "00 03 A1 A2 A3"
// followed by "00 01 42" gives {0, 5} and {5, 3}. A case with a fault expects an empty list.
struct ImageCase {
    const char* name;
    std::string text;
    FirmwareFault fault;
    std::vector<FirmwareBlock> blocks;
};

// The count is in bytes, so the text has twice as many characters and no blanks.
std::string HexOf(size_t count, const char* pair = "5A") {
    std::string s;
    s.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) s += pair;
    return s;
}

// A chain of 258-byte blocks (length bytes 01 00) of `total` bytes in all.
std::string ChainOf(size_t blocks) {
    std::string s;
    // The argument counts blocks: each turn adds two length bytes and 256 data bytes, which is 516
    // digits.
    for (size_t i = 0; i < blocks; ++i) s += "0100" + HexOf(256);
    return s;
}

TEST(FirmwareImage, ChecksTheBlockChainBeforeAnythingIsSent) {
    // The division rounds down and leaves 16 bytes of the buffer free, which the end of this test
    // fills with a shorter block.
    const size_t fullChain = kFirmwareMaxBytes / 258;  // 1016 blocks, 262128 bytes
    // A broken chain discards the good blocks before the break: "0001 42 0005 01 02" starts with a
    // whole block, then promises five bytes where two are left. The size fault comes before the
    // chain fault, since an odd number of zero bytes also ends in half a length.
    const ImageCase cases[] = {
        {"two blocks", "00 03 A1 A2 A3\n00 01 42", FirmwareFault::kNone, {{0, 5}, {5, 3}}},
        {"a block of 0x0100 is 258 bytes", "0100" + HexOf(256), FirmwareFault::kNone,
         {{0, 258}}},
        {"an empty block", "0000 0001 7F", FirmwareFault::kNone, {{0, 2}, {2, 3}}},
        {"text after the image is ignored", "0001 42 ; notes", FirmwareFault::kNone, {{0, 3}}},
        {"empty file", "", FirmwareFault::kEmpty, {}},
        {"white space only", " \r\n\t", FirmwareFault::kEmpty, {}},
        {"not hexadecimal from its start", "image 0001 42", FirmwareFault::kNotHex, {}},
        {"signed first byte", "+0 01 42", FirmwareFault::kNotHex, {}},
        {"last block runs past the end", "0001 42 0005 01 02", FirmwareFault::kBlockPastEnd,
         {}},
        {"first block runs past the end", "FFFF 00", FirmwareFault::kBlockPastEnd, {}},
        {"a lone last length byte", "0001 42 00", FirmwareFault::kBlockPastEnd, {}},
        {"a single byte", "7", FirmwareFault::kBlockPastEnd, {}},
        {"one byte over the buffer", HexOf(kFirmwareMaxBytes + 1, "00"),
         FirmwareFault::kTooLarge, {}},
        {"far over the buffer", HexOf(kFirmwareMaxBytes * 2, "00"), FirmwareFault::kTooLarge,
         {}},
    };
    for (const ImageCase& c : cases) {
        FirmwareImage image = ReadFirmwareImage(c.text);
        EXPECT_EQ(image.fault, c.fault) << c.name;
        // Stops the test on a different count, because the loop below indexes both lists.
        ASSERT_EQ(image.blocks.size(), c.blocks.size()) << c.name;
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            EXPECT_EQ(image.blocks[i].offset, c.blocks[i].offset) << c.name << " block " << i;
            EXPECT_EQ(image.blocks[i].size, c.blocks[i].size) << c.name << " block " << i;
        }
    }
    // Exactly the buffer's size is taken: 1016 blocks of 258 bytes and one of 16.
    std::string full = ChainOf(fullChain) + "000E" + HexOf(14);
    FirmwareImage image = ReadFirmwareImage(full);
    ASSERT_TRUE(image.ok());
    EXPECT_EQ(image.bytes.size(), kFirmwareMaxBytes);
    ASSERT_EQ(image.blocks.size(), fullChain + 1);
    // The last block starts at 262128 and has 2 + 14 bytes, so it ends exactly at 262144.
    EXPECT_EQ(image.blocks.back().offset + image.blocks.back().size, kFirmwareMaxBytes);
}

TEST(FirmwareImage, KeepsTheBlockBytesAsStored) {
    // The length bytes stay in the image, which is why block offsets can index it directly. Upper
    // and lower case digits may be mixed.
    FirmwareImage image = ReadFirmwareImage("0003 a1B2c3 0001 0F");
    ASSERT_TRUE(image.ok());
    EXPECT_EQ(image.bytes, (Bytes{0x00, 0x03, 0xA1, 0xB2, 0xC3, 0x00, 0x01, 0x0F}));
}

TEST(FirmwareImage, EveryRefusalHasBothTexts) {
    // The faults are listed by hand, so a new one is covered only once it is added here.
    for (FirmwareFault f : {FirmwareFault::kEmpty, FirmwareFault::kNotHex,
                            FirmwareFault::kTooLarge, FirmwareFault::kBlockPastEnd,
                            FirmwareFault::kFileTooLarge}) {
        FirmwareFaultText t = FirmwareFaultTextFor(f);
        EXPECT_TRUE(t.english.starts_with("Error: ")) << static_cast<int>(f);
        EXPECT_TRUE(t.russian.starts_with("Ошибка: ")) << static_cast<int>(f);
    }
    EXPECT_TRUE(FirmwareFaultTextFor(FirmwareFault::kNone).english.empty());
}

// Only the first kFirmwareMaxTextBytes of a file are read: what the image is stands when
// its reading ends inside them; an image that may go on past them is refused.
TEST(FirmwareImage, TextCutAtTheReadLimit) {
    struct Case {
        const char* name;
        std::string text;  // what was read; the file goes on after it
        FirmwareFault fault;
        size_t bytes;
    };
    // A cut right after a digit or a pair leaves open whether more bytes follow, so even the
    // complete block "00 01 AA" is refused. A non-hex character settles the end of the image, and
    // too many bytes settle the size, whatever comes after the cut.
    const Case cases[] = {
        {"ends at a text that is no digit", "00 01 AA ; more", FirmwareFault::kNone, 3},
        {"ends at the cut after blanks", "00 01 AA   ", FirmwareFault::kFileTooLarge, 0},
        {"ends at the cut after a digit", "00 01 A", FirmwareFault::kFileTooLarge, 0},
        {"ends at the cut after a pair", "00 01 AA", FirmwareFault::kFileTooLarge, 0},
        {"blanks only", std::string(64, ' '), FirmwareFault::kFileTooLarge, 0},
        {"too large before the cut", std::string(2 * (kFirmwareMaxBytes + 1), '0'),
         FirmwareFault::kTooLarge, 0},
    };
    for (const Case& c : cases) {
        // The second argument says that the text was cut at the read limit.
        const FirmwareImage image = ReadFirmwareImage(c.text, true);
        EXPECT_EQ(image.fault, c.fault) << c.name;
        EXPECT_EQ(image.bytes.size(), c.bytes) << c.name;
        EXPECT_EQ(image.ok(), !image.blocks.empty()) << c.name;
    }
    // Read whole, the same texts are what they are.
    EXPECT_TRUE(ReadFirmwareImage("00 01 AA   ").ok());
    // The same 64 blanks give kFileTooLarge when cut, as an image might still follow them.
    EXPECT_EQ(ReadFirmwareImage(std::string(64, ' ')).fault, FirmwareFault::kEmpty);
}

}  // namespace
