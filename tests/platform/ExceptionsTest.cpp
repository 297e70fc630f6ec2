/*
 * Runs ErrorText over a table of thrown things: each is raised, caught as an exception pointer and
 * turned into text, then thrown again so that the std::exception overload is checked against the
 * same text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "platform/Exceptions.h"

namespace {

struct ErrorTextCase {
    const char* name;
    std::function<void()> raise;
    std::string text;
};

TEST(ErrorTextTest, EachKindOfExceptionGivesItsText) {
    const ErrorTextCase cases[] = {
        {"framework", [] { throw plat::Exception("Порт закрыт", "EComPort"); }, "Порт закрыт"},
        {"transfer", [] { throw plat::TextError("ErrorConnect="); }, "ErrorConnect="},
        {"standard", [] { throw std::runtime_error("disk full"); }, "disk full"},
        {"not an exception class", [] { throw 42; }, "Unknown exception"},
    };
    for (const auto& c : cases) {
        std::exception_ptr caught;
        try {
            c.raise();
        } catch (...) {
            caught = std::current_exception();
        }
        EXPECT_EQ(plat::ErrorText(caught), c.text) << c.name;
        // The thrown 42 is no std::exception, so it ends in the empty catch-all and only the
        // pointer overload is checked for it.
        try {
            std::rethrow_exception(caught);
        } catch (const std::exception& e) {
            EXPECT_EQ(plat::ErrorText(e), c.text) << c.name;
        } catch (...) {
        }
    }
    // A null pointer gives an empty text, not "Unknown exception".
    EXPECT_EQ(plat::ErrorText(std::exception_ptr()), "");
}

}  // namespace
