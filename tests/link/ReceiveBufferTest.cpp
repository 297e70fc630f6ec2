#include <gtest/gtest.h>

#include <numeric>

#include "link/ReceiveBuffer.h"
#include "platform/Clock.h"
#include "tests/link/ScriptedSocket.h"

namespace {

std::vector<uint8_t> Seq(int from, int n) {
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), uint8_t(from));
    return v;
}

class ReceiveBufferTest : public ::testing::Test {
protected:
    // Stepped time: every wait of the scripted socket jumps to its event or its time-out,
    // so each case has one outcome whatever the machine does meanwhile.
    void SetUp() override {
        plat::Clock::SetStepped(true);
        sock.Start();
    }
    void TearDown() override { plat::Clock::SetStepped(false); }
    int32_t Receive(uint8_t* out, int32_t n, int32_t timeout = 1000) {
        return buf.Receive(out, n, timeout, [this](int32_t t) { return sock.Receive(t); });
    }
    TReceiveBuffer buf;
    ScriptedSocket sock;
};

TEST_F(ReceiveBufferTest, BufferedBytesServeWithoutTheSocket) {
    buf.Append(Seq(0, 25));
    uint8_t out[10];
    EXPECT_EQ(Receive(out, 10), 10);
    EXPECT_EQ(out[9], 9);
    EXPECT_EQ(Receive(out, 10), 10);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(sock.Calls(), 0);
    EXPECT_EQ(buf.Pending(), 5);
}

TEST_F(ReceiveBufferTest, ShortReadStaysAtTheHeadAndComesFirstAgain) {
    buf.Append(Seq(0, 4));
    sock.Add(10, Seq(4, 3));
    uint8_t out[10] = {};
    EXPECT_EQ(Receive(out, 10), 7);
    EXPECT_EQ(out[6], 6);
    EXPECT_EQ(buf.Pending(), 7);  // nothing consumed
    sock.Add(0, Seq(7, 3));       // already due at the next call
    EXPECT_EQ(Receive(out, 10), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], i);
    EXPECT_EQ(buf.Pending(), 0);
}

TEST_F(ReceiveBufferTest, SlowPiecesEachWithinTheTimeOutMakeAWholeReply) {
    // 392 bytes in 49 pieces of 8, 999 ms apart: each just inside the time-out, far longer
    // than one time-out in all.
    for (int k = 0; k < 49; ++k) sock.Add(999 * (k + 1), Seq(k * 8, 8));
    std::vector<uint8_t> out(392);
    EXPECT_EQ(Receive(out.data(), 392), 392);
    EXPECT_EQ(out[391], uint8_t(391));
}

TEST_F(ReceiveBufferTest, ReceiveLastingTheTimeOutEndsTheWaitButItsBytesCount) {
    sock.Add(1000, Seq(0, 3));  // arrives at the very end of the first receive
    sock.Add(1500, Seq(3, 7));  // would complete the read, but the wait has ended
    uint8_t out[10];
    EXPECT_EQ(Receive(out, 10), 3);
}

TEST_F(ReceiveBufferTest, NothingComesGivesZero) {
    uint8_t out[1];
    const int64_t t0 = plat::Clock::NowMs();
    EXPECT_EQ(Receive(out, 1, 500), 0);
    EXPECT_EQ(sock.Calls(), 1);
    EXPECT_EQ(plat::Clock::NowMs() - t0, 500);  // one time-out, not more
}

}  // namespace
