/*
 * Checks how the settings cells from 256 on turn into the numbers shown in the boxes and back, and
 * how a box text is read as an integer. ShowSettings divides the percentage cells by 1.28 and
 * CollectSettings multiplies by it, rounding both times, so a trip through the boxes can move a
 * cell by one. CollectSettings writes the cells before smoothTps, then asks a callback for that
 * number and goes on with the rest, which matters when the callback throws.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "table/core/Settings.h"
#include "tests/common/CaseNames.h"

namespace {

using tab::TabImage;

TabImage Defaults() {
    TabImage image{};
    tab::SetDefaultSettings(image);
    return image;
}

TEST(Settings, DefaultsShowTheirBoxTexts) {
    TabImage image = Defaults();
    EXPECT_EQ((std::vector<int>(image.begin() + 256, image.begin() + 264)),
              (std::vector<int>{4, 5, 128, 64, 128, 0, 128, 255}));
    // The percentages are the cell divided by 1.28: 64 gives 50 and 128 gives 100. Enrichment is
    // measured from 128, so its default of 128 shows 0 and lower cells show negative numbers.
    tab::ShownSettings s = tab::ShowSettings(image);
    EXPECT_EQ(s.mafTime, 4);
    EXPECT_EQ(s.treshold, 5);
    EXPECT_EQ(s.enrichment, 0);
    EXPECT_EQ(s.enleanment, 50);
    EXPECT_EQ(s.smoothMaf, 100);
    EXPECT_EQ(s.smoothTps, 0.0);
    EXPECT_EQ(s.smoothRpm, 100);
    EXPECT_EQ(s.tpsThreshold, 255);
    EXPECT_FALSE(s.iswInvert);
    EXPECT_FALSE(s.wotInvert);
}

// A cell value through the box and back.
struct RoundTrip {
    int cell;
    int value;
    int64_t shown;
    int collected;
};

class SettingsRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(SettingsRoundTrip, ShowsAndCollects) {
    const RoundTrip& c = GetParam();
    TabImage image = Defaults();
    image[c.cell] = c.value;
    tab::ShownSettings s = tab::ShowSettings(image);
    // Cells other than the three named end up at smoothRpm, so a case for another cell needs its
    // own branch here.
    int64_t shown = c.cell == tab::kEnrichment   ? s.enrichment
                    : c.cell == tab::kEnleanment ? s.enleanment
                    : c.cell == tab::kSmoothMaf  ? s.smoothMaf
                                                 : s.smoothRpm;
    EXPECT_EQ(shown, c.shown);

    // The boxes stand in the order of their cells, with smoothTps, cell 261, left out; that value
    // is a double and travels through the callback.
    tab::IntegerBoxes boxes{int32_t(s.mafTime),    int32_t(s.treshold),  int32_t(s.enrichment),
                            int32_t(s.enleanment), int32_t(s.smoothMaf), int32_t(s.smoothRpm)};
    TabImage back{};
    tab::CollectSettings(back, boxes, [&] { return s.smoothTps; });
    EXPECT_EQ(back[c.cell], c.collected);
}

// The columns are the cell before, the box, and the cell after. For enrichment 0 the box shows (0
// - 128) / 1.28 = -100, and -100 * 1.28 + 128 leads back to 0; for 161 it shows 25.78 rounded to
// 26, and 161.28 rounds back to 161.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsRoundTrip,
    ::testing::Values(
        RoundTrip{tab::kEnrichment, 162, 27, 163},  // 26.5625 shows 27; 27 * 1.28 + 128 = 162.56
        RoundTrip{tab::kEnrichment, 161, 26, 161},
        // 48 / 1.28 is 37.5 in decimal but just below it with the double factor in long double
        RoundTrip{tab::kEnrichment, 176, 37, 175},
        RoundTrip{tab::kEnrichment, 0, -100, 0},
        RoundTrip{tab::kEnleanment, 255, 199, 255},  // 199 * 1.28 = 254.72
        RoundTrip{tab::kEnleanment, 64, 50, 64},
        RoundTrip{tab::kSmoothMaf, 128, 100, 128},
        RoundTrip{tab::kSmoothMaf, 1, 1, 1},
        RoundTrip{tab::kSmoothRpm, 2, 2, 3}),  // 1.5625 -> 2; 2.56 -> 3
    testutil::CaseNames<RoundTrip>([](const RoundTrip& c) {
        return "cell " + testutil::N(c.cell) + " value " + testutil::N(c.value);
    }));

struct TpsCase {
    int cell;
    double shown;
    int collected;
};

class SmoothTpsRoundTrip : public ::testing::TestWithParam<TpsCase> {};

// The cell is a signed byte counting tenths: 243 means 243 - 256 = -13 and shows -1.3, and
// collecting -1.3 stores -13 in its byte form, 243 again. Cell 128 is the lowest value, -12.8.
TEST_P(SmoothTpsRoundTrip, SignedTenths) {
    TabImage image = Defaults();
    image[tab::kSmoothTps] = GetParam().cell;
    double shown = tab::ShowSettings(image).smoothTps;
    EXPECT_DOUBLE_EQ(shown, GetParam().shown);
    TabImage back{};
    tab::CollectSettings(back, {}, [&] { return shown; });
    EXPECT_EQ(back[tab::kSmoothTps], GetParam().collected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SmoothTpsRoundTrip,
                         ::testing::Values(TpsCase{243, -1.3, 243}, TpsCase{125, 12.5, 125},
                                           TpsCase{3, 0.3, 3},  // 0.3 * 10 in double is 3
                                           TpsCase{128, -12.8, 128}, TpsCase{0, 0, 0}),
                         testutil::CaseNames<TpsCase>([](const TpsCase& c) {
                             return "cell " + testutil::N(c.cell);
                         }));

TEST(Settings, CollectScalesTheIntegerBoxesAndFixesTheThreshold) {
    TabImage image{};
    // The threshold has no box to be collected from: the cell ends at 255 whatever it held, here
    // 7.
    image[tab::kTpsThreshold] = 7;
    tab::CollectSettings(image, {7, 9, 27, 199, 100, 100}, [] { return 2.57; });
    EXPECT_EQ(image[256], 7);
    EXPECT_EQ(image[257], 9);
    EXPECT_EQ(image[258], 163);
    EXPECT_EQ(image[259], 255);
    EXPECT_EQ(image[260], 128);
    EXPECT_EQ(image[261], 25);  // 25.7 truncated
    EXPECT_EQ(image[262], 128);
    EXPECT_EQ(image[263], 255);
}

TEST(Settings, ASmoothTpsFailureKeepsTheCellsBeforeIt) {
    TabImage image = Defaults();
    // The callback fails when cell 261 is due. The cells before it already hold the new box
    // values, while 261 and 262 keep their defaults, so a caller that needs all or nothing has to
    // collect into a copy.
    EXPECT_THROW(tab::CollectSettings(image, {9, 9, 9, 9, 9, 9},
                                      []() -> double { throw std::runtime_error("no number"); }),
                 std::runtime_error);
    EXPECT_EQ(image[256], 9);
    EXPECT_EQ(image[260], 12);   // R(9 * 1.28) = R(11.52)
    EXPECT_EQ(image[261], 0);    // not reached
    EXPECT_EQ(image[262], 128);  // not reached
}

TEST(Settings, InvertBoxesFollowAnyNonZeroCell) {
    TabImage image = Defaults();
    image[tab::kIswInvert] = 1;
    image[tab::kWotInvert] = 128;
    tab::ShownSettings s = tab::ShowSettings(image);
    EXPECT_TRUE(s.iswInvert);
    EXPECT_TRUE(s.wotInvert);
}

struct ParseCase {
    const char* text;
    int32_t value;
};

class BoxIntegerParse : public ::testing::TestWithParam<ParseCase> {};

// Leading spaces and tabs and a single sign are accepted, then digits up to the first other
// character. A text without digits gives 0 instead of an error, and numbers beyond 32 bits stop at
// the nearest limit. That lower limit is written as -2147483647 - 1 because 2147483648 does not
// fit an int.
TEST_P(BoxIntegerParse, ReadsLeadingDigits) {
    EXPECT_EQ(tab::ParseBoxInteger(GetParam().text), GetParam().value) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoxIntegerParse,
    ::testing::Values(ParseCase{"12.7", 12}, ParseCase{"7.9", 7}, ParseCase{"-5", -5},
                      ParseCase{"  +3x", 3}, ParseCase{"\t42", 42}, ParseCase{"", 0},
                      ParseCase{"abc", 0}, ParseCase{"-", 0}, ParseCase{"--5", 0},
                      ParseCase{"7,9", 7}, ParseCase{"99999999999", 2147483647},
                      ParseCase{"-99999999999", -2147483647 - 1}),
    testutil::CaseNames<ParseCase>([](const ParseCase& c) {
        // GoogleTest names are limited to letters, digits and underscores, so spaces, tabs and
        // plus signs are spelled out and the empty text gets a word of its own.
        std::string t;
        for (const char* p = c.text; *p; ++p)
            t += *p == ' '    ? std::string("space ")
                 : *p == '\t' ? std::string("tab ")
                 : *p == '+'  ? std::string("plus")
                              : std::string(1, *p);
        return "text " + (t.empty() ? std::string("empty") : t);
    }));

}  // namespace
