#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "link/Protocol.h"

namespace {

// The common byte-wise CRC-8 (poly 0x07, MSB first, no reflection, no final XOR).
uint8_t ByteWiseCrc8(const uint8_t* d, size_t n, uint8_t init) {
    uint8_t crc = init;
    for (size_t i = 0; i < n; ++i) {
        crc ^= d[i];
        for (int b = 0; b < 8; ++b) crc = (crc & 0x80) ? uint8_t((crc << 1) ^ 0x07) : uint8_t(crc << 1);
    }
    return crc;
}

TEST(LogFrameCrc, KnownAnswers) {
    const uint8_t abc[] = {'a', 'b', 'c'};
    const uint8_t zeros[9] = {};
    EXPECT_EQ(proto::LogFrameCrc(abc, 3), 0x8E);
    EXPECT_EQ(proto::LogFrameCrc(zeros, 9), 0x2D);
    EXPECT_EQ(proto::LogFrameCrc(nullptr, 0), 0xF3);
}

// The register algorithm with eight trailing zero bits equals the byte-wise CRC started from
// 0xF3, and differs from the one started from 0xFF: checked over many random frames.
TEST(LogFrameCrc, MatchesByteWiseFromF3) {
    std::mt19937 rng(7);
    int differsFromFF = 0;
    for (int k = 0; k < 2000; ++k) {
        uint8_t frame[9];
        for (auto& b : frame) b = uint8_t(rng());
        EXPECT_EQ(proto::LogFrameCrc(frame, 9), ByteWiseCrc8(frame, 9, 0xF3));
        differsFromFF += proto::LogFrameCrc(frame, 9) != ByteWiseCrc8(frame, 9, 0xFF);
    }
    EXPECT_GT(differsFromFF, 1900);
}

TEST(LogFrameCrc, WholeFrames) {
    uint8_t frame[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x2D};
    EXPECT_TRUE(proto::FrameCrcOk(frame));
    frame[9] = 0x2C;
    EXPECT_FALSE(proto::FrameCrcOk(frame));
    uint8_t live[10] = {120, 0x02, 10, 130, 40, 0x0B, 0xB8, 90, 0xFB, 0};
    live[9] = proto::LogFrameCrc(live, 9);
    EXPECT_TRUE(proto::FrameCrcOk(live));
    live[3] ^= 0x10;  // a single flipped bit is always caught
    EXPECT_FALSE(proto::FrameCrcOk(live));
}

TEST(ProtocolData, CorrectionBytes) {
    struct Case { int c; uint8_t magnitude, negative; };
    for (Case k : {Case{-5, 0x05, 1}, Case{5, 0x05, 0}, Case{0, 0, 0}, Case{300, 0x2C, 0},
                   Case{-256, 0x00, 1}, Case{-30, 30, 1}}) {
        auto d = proto::CorrectionData(k.c);
        EXPECT_EQ(d[0], k.magnitude) << k.c;
        EXPECT_EQ(d[1], k.negative) << k.c;
    }
}

TEST(ProtocolData, TpsSmoothingByte) {
    EXPECT_EQ(proto::TpsSmoothingData(2.5), 25);
    EXPECT_EQ(proto::TpsSmoothingData(2.57), 25);
    EXPECT_EQ(proto::TpsSmoothingData(0.3), 3);
    EXPECT_EQ(proto::TpsSmoothingData(25.6), 0);  // 256, low 8 bits
    EXPECT_EQ(proto::TpsSmoothingData(-0.5), 0xFB);
}

TEST(ProtocolData, CommandBytes) {
    EXPECT_EQ(proto::kStopVersion.size(), 8u);
    EXPECT_EQ(std::memcmp(proto::Bytes(proto::kStopStream), "\x66\x69\x75\x73\x66\x69\x75\x6C", 8), 0);
    EXPECT_EQ(std::string(proto::kReadTable), "fiur");
    EXPECT_EQ(proto::kMafWindowData[0], 0x00);
    EXPECT_EQ(proto::kMafWindowData[1], 0xFF);
}

}  // namespace
