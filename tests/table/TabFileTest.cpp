/*
 * Checks decoding a table file into the 392-cell image, encoding the image as bytes, and
 * completing a file name. The length of the file decides which parts of the image are copied from
 * it, which are cleared, and whether the settings fall back to their defaults. The length cases
 * use a computed byte pattern, so the expected cell follows from its index.
 */
#include <gtest/gtest.h>

#include <vector>

#include "table/core/TabFile.h"
#include "tests/common/CaseNames.h"

namespace {

// Bytes 0..n-1 of a file whose byte i is (i * 7 + 3) & 0xFF.
std::vector<uint8_t> File(size_t n) {
    std::vector<uint8_t> f(n);
    for (size_t i = 0; i < n; ++i) f[i] = static_cast<uint8_t>((i * 7 + 3) & 0xFF);
    return f;
}
// The pattern repeats after 256 bytes and is 0 at just one index of each period, 219, so a cleared
// cell can be told from a copied one nearly everywhere.
int FileByte(int i) { return (i * 7 + 3) & 0xFF; }

enum class Part { FromFile, Zero, Default };

struct LengthCase {
    size_t n;
    Part curveTail;   // cells n..255 when n < 256 (else from the file)
    Part settings;    // cells 256..263 (Zero: from the file up to n, 0 after)
    Part corrections; // cells 264..391
};

class TabLoadLength : public ::testing::TestWithParam<LengthCase> {};

// Up to 256 bytes the settings are the defaults; in the longer cases they are read from the file.
// The corrections need at least 392 bytes, and a file of exactly 512 bytes leaves them at 0
// although it is long enough.
TEST_P(TabLoadLength, FollowsTheLengthRules) {
    const LengthCase& c = GetParam();
    std::vector<uint8_t> f = File(c.n);
    tab::TabImage image = tab::DecodeTabFile(f.data(), f.size());
    const size_t used = std::min<size_t>(c.n, 600);
    static const int kDefaults[8] = {4, 5, 128, 64, 128, 0, 128, 255};
    for (int i = 0; i < 392; ++i) {
        int expected;
        if (i < 256) {
            expected = size_t(i) < used ? FileByte(i) : 0;
        } else if (i < 264) {
            // Zero and FromFile share this branch: with n = 260, cells 256 to 259 come from the
            // file and 260 to 263 are 0.
            if (c.settings == Part::Default) expected = kDefaults[i - 256];
            else expected = size_t(i) < used ? FileByte(i) : 0;
        } else {
            expected = c.corrections == Part::FromFile ? FileByte(i) : 0;
        }
        ASSERT_EQ(image[i], expected) << "n=" << c.n << " cell " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, TabLoadLength,
    ::testing::Values(LengthCase{0, Part::Zero, Part::Default, Part::Zero},
                      LengthCase{100, Part::Zero, Part::Default, Part::Zero},
                      LengthCase{256, Part::FromFile, Part::Default, Part::Zero},
                      LengthCase{257, Part::FromFile, Part::Zero, Part::Zero},
                      LengthCase{260, Part::FromFile, Part::Zero, Part::Zero},
                      LengthCase{264, Part::FromFile, Part::FromFile, Part::Zero},
                      LengthCase{391, Part::FromFile, Part::FromFile, Part::Zero},
                      LengthCase{392, Part::FromFile, Part::FromFile, Part::FromFile},
                      LengthCase{400, Part::FromFile, Part::FromFile, Part::FromFile},
                      LengthCase{511, Part::FromFile, Part::FromFile, Part::FromFile},
                      LengthCase{512, Part::FromFile, Part::FromFile, Part::Zero},
                      LengthCase{513, Part::FromFile, Part::FromFile, Part::FromFile},
                      LengthCase{600, Part::FromFile, Part::FromFile, Part::FromFile},
                      LengthCase{2000, Part::FromFile, Part::FromFile, Part::FromFile}),
    testutil::CaseNames<LengthCase>([](const LengthCase& c) { return testutil::N(long(c.n)) + " bytes"; }));

TEST(TabFile, SaveWritesLowBytesAndLoadKeepsTheByteForm) {
    tab::TabImage image{};
    image[300] = 226;  // -30
    // Values outside a byte are cut to their low eight bits, so 0x1FF and -1 both become 0xFF.
    // Loading yields the unsigned byte, so the -30 in cell 300 comes back as 226 and its reader
    // has to apply the sign.
    image[10] = 0x1FF;
    image[11] = -1;
    tab::TabBytes bytes = tab::EncodeTabFile(image);
    EXPECT_EQ(bytes[300], 0xE2);
    EXPECT_EQ(bytes[10], 0xFF);
    EXPECT_EQ(bytes[11], 0xFF);
    tab::TabImage back = tab::DecodeTabFile(bytes.data(), bytes.size());
    EXPECT_EQ(back[300], 226);
    EXPECT_EQ(back[10], 255);
}

// The comparison is case-sensitive and looks at the very end of the name, dot included. That is
// why table.TAB, x.tab.bak and a bare tab still get the extension.
TEST(TabFile, NameGetsTheExtensionUnlessItEndsInIt) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {{"table", "table.tab"},      {"table.tab", "table.tab"},
                 {"table.TAB", "table.TAB.tab"}, {"/d/x.tab.bak", "/d/x.tab.bak.tab"},
                 {"", ".tab"},                {"tab", "tab.tab"},
                 {"/d/таблица", "/d/таблица.tab"}};
    for (auto c : cases) EXPECT_EQ(tab::TabFileName(c.in), c.out);
}

}  // namespace
