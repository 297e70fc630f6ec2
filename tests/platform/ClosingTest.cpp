#include <gtest/gtest.h>

#include <memory>

#include "platform/Closing.h"

namespace {

TEST(ClosingFlag, ATokenReadsClosingOnceItsObjectClosesOrIsGone) {
    auto flag = std::make_unique<plat::ClosingFlag>();
    const plat::ClosingFlag::Token queued = flag->Share();
    EXPECT_FALSE(queued.IsSet());
    flag->Set();
    EXPECT_TRUE(queued.IsSet());

    // An owner that goes without setting it: its hand-overs still see it closing.
    auto other = std::make_unique<plat::ClosingFlag>();
    const plat::ClosingFlag::Token late = other->Share();
    other.reset();
    EXPECT_TRUE(late.IsSet());

    EXPECT_TRUE(plat::ClosingFlag::Token().IsSet());  // belongs to nothing
}

}  // namespace
