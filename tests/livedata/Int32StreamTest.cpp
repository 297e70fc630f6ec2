/*
 * Checks the byte order and the error path of the 32-bit stream functions on in-memory streams.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "livedata/core/Int32Stream.h"
#include "platform/Exceptions.h"

using namespace live;

TEST(Int32Stream, LowByteFirstRoundTrip) {
    const int32_t values[] = {0, 1, -1, 255, 0x12345678, INT32_MIN, INT32_MAX};
    std::stringstream s;
    for (int32_t v : values) WriteInt32(s, v);
    std::string bytes = s.str();
    ASSERT_EQ(bytes.size(), 4 * std::size(values));
    // 0x12345678 is the fifth value, so it fills bytes 16 to 19, with 0x78 first.
    EXPECT_EQ(static_cast<uint8_t>(bytes[16]), 0x78);
    EXPECT_EQ(static_cast<uint8_t>(bytes[19]), 0x12);
    EXPECT_EQ(static_cast<uint8_t>(bytes[8]), 0xFF);  // -1 is four 0xFF
    for (int32_t v : values) EXPECT_EQ(ReadInt32(s), v);
}

TEST(Int32Stream, ShortStreamRaisesReadError) {
    // Three bytes are one short of a value; the explicit length fixes the count.
    std::stringstream s(std::string("\x01\x02\x03", 3));
    try {
        ReadInt32(s);
        FAIL() << "no error";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.Message(), "Stream read error");
        EXPECT_EQ(e.ClassName(), "EReadError");
    }
}
