// Readable, stable names for the cases of a parameterised test (Qt-free):
//   INSTANTIATE_TEST_SUITE_P(Cases, Suite, Values(...), testutil::CaseNames<T>(name));
// where name(param) gives the words of the case ("cell 256 value 162", "text -5"); they
// become an identifier ("cell_256_value_162", "text_m5"). No bytes, no addresses.
#pragma once

#include <cctype>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace testutil {

inline std::string Identifier(const std::string& words) {
    std::string out;
    for (char c : words) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u)) {
            out += c;
        } else if (c == '-') {
            out += 'm';  // a minus sign
        } else if (c == '.') {
            out += 'p';  // a decimal point
        } else if (!out.empty() && out.back() != '_') {
            out += '_';
        }
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out.empty() ? "empty" : out;
}

template <typename T>
std::function<std::string(const ::testing::TestParamInfo<T>&)> CaseNames(
    std::function<std::string(const T&)> name) {
    return [name](const ::testing::TestParamInfo<T>& info) { return Identifier(name(info.param)); };
}

inline std::string N(long long v) { return std::to_string(v); }

}  // namespace testutil
