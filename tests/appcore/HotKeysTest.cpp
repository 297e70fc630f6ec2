/*
 * Checks how a key event, given as a key code plus a character, maps to a hot key, which hot keys
 * swallow the event, and what lets the marker go. The code is looked at first, and only a code of
 * 0 leaves the choice to the character. The tests are independent and share no state.
 */
#include <gtest/gtest.h>

#include "app/core/HotKeys.h"

using namespace appcore;

namespace {

struct KeyCase {
    int code;
    char32_t character;
    HotKey expected;
};

TEST(HotKeys, KeyCodesFirstThenCharactersInEitherCase) {
    const KeyCase cases[] = {
        {kKeyEnter, 0, HotKey::Apply},
        {kKeyUp, 0, HotKey::Up},
        {kKeyDown, 0, HotKey::Down},
        // A key code wins over whatever character comes with it.
        {kKeyEnter, U'R', HotKey::Apply},
        {kKeyDown, U'S', HotKey::Down},
        // Another key code is no hot key, even with a hot key's character.
        {37, U'R', HotKey::None},
        {39, 0, HotKey::None},
        {0, U' ', HotKey::MarkerDown},
        {0, U'S', HotKey::StartStop}, {0, U's', HotKey::StartStop},
        {0, U'A', HotKey::AutoCorr},  {0, U'a', HotKey::AutoCorr},
        {0, U'Q', HotKey::Zero},      {0, U'q', HotKey::Zero},
        {0, U'W', HotKey::ClearWindow}, {0, U'w', HotKey::ClearWindow},
        {0, U'E', HotKey::ClearAll},  {0, U'e', HotKey::ClearAll},
        {0, U'I', HotKey::StepIat},   {0, U'i', HotKey::StepIat},
        {0, U'O', HotKey::StepEct},   {0, U'o', HotKey::StepEct},
        {0, U'R', HotKey::Reset},     {0, U'r', HotKey::Reset},
        {0, U'X', HotKey::None},      {0, U'1', HotKey::None},
        {0, 0, HotKey::None},
        // Cyrillic letters on the same keys are other characters.
        {0, U'К', HotKey::None},      {0, U'ы', HotKey::None},
    };
    // The character is printed as a number, so a failing Cyrillic case shows its code point and
    // cannot be mistaken for a Latin look-alike.
    for (const KeyCase& c : cases)
        EXPECT_EQ(HotKeyFor(c.code, c.character), c.expected)
            << "code " << c.code << " character " << static_cast<uint32_t>(c.character);
}

TEST(HotKeys, OnlyEnterUpAndDownAreConsumed) {
    for (HotKey k : {HotKey::Apply, HotKey::Up, HotKey::Down}) EXPECT_TRUE(HotKeyConsumes(k));
    // Together the two lists hold every value the mapping table expects. A new hot key has to be
    // added to one of them by hand.
    for (HotKey k : {HotKey::None, HotKey::MarkerDown, HotKey::StartStop, HotKey::AutoCorr,
                     HotKey::Zero, HotKey::ClearWindow, HotKey::ClearAll, HotKey::StepIat,
                     HotKey::StepEct, HotKey::Reset})
        EXPECT_FALSE(HotKeyConsumes(k));
}

TEST(HotKeys, OnlyTheSpaceCharacterReleasesTheMarker) {
    EXPECT_TRUE(ReleasesMarker(0, U' '));
    EXPECT_FALSE(ReleasesMarker(0, U'S'));
    // A space that arrives with a key code does not count, the same precedence as in the mapping.
    EXPECT_FALSE(ReleasesMarker(kKeyEnter, U' '));
    EXPECT_FALSE(ReleasesMarker(0, 0));
}

}  // namespace
