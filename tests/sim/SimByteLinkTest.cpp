// SimByteLink: program-time waits, the single receive, close from another thread and a
// peer that goes away.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/Exceptions.h"
#include "tests/sim/SimFixture.h"

namespace simtest {
namespace {

// Connected socket pair: the tests give fds[0] to the link and play the peer on fds[1]. TearDown
// closes only the peer's end.
class PairTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
    void TearDown() override {
        if (fds[1] >= 0) close(fds[1]);
        // The clock speed is shared by the whole process, so a test that changes it must not pass
        // it on to the next.
        plat::Clock::SetSpeed(1);
    }
    void PeerWrite(std::vector<uint8_t> b) {
        ASSERT_EQ(write(fds[1], b.data(), b.size()), static_cast<ssize_t>(b.size()));
    }
    int fds[2] = {-1, -1};
};

// Measures with steady_clock, which the speed set on plat::Clock does not touch, so program time
// can be compared with real time.
double RealMsOf(const std::function<void()>& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

TEST_F(PairTest, TimeOutIsProgramTime) {
    sim::SimByteLink link(fds[0], true);
    plat::Clock::SetSpeed(50);
    uint8_t b[4];
    int got = -1;
    // 1000 program ms at speed 50 are 20 real ms; the bound of 600 leaves room for a slow machine.
    double ms = RealMsOf([&] { got = link.ReceiveBuffer(b, 4, 1000); });
    EXPECT_EQ(got, 0);
    EXPECT_LT(ms, 600);  // 1000 program ms at fifty times the speed
    plat::Clock::SetSpeed(1);
    ms = RealMsOf([&] { got = link.ReceiveBuffer(b, 4, 200); });
    EXPECT_GE(ms, 190);
}

TEST_F(PairTest, ReceiveOnceReportsEveryByteOfOneReceiveAndKeepsOnlyTheFirst) {
    sim::SimByteLink link(fds[0], true);
    PeerWrite({1, 2, 3});
    ASSERT_TRUE(plat::Clock::SleepMs(20));
    uint8_t b = 0;
    // The result counts all bytes taken from the socket, 3, although the buffer holds one. Bytes 2
    // and 3 are gone afterwards: nothing is pending and the next call times out with 0.
    EXPECT_EQ(link.ReceiveOnce(&b, 1, 1000), 3);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(link.Pending(), 0);
    EXPECT_EQ(link.ReceiveOnce(&b, 1, 50), 0);
}

TEST_F(PairTest, ShortReceiveLeavesItsBytesForTheNext) {
    sim::SimByteLink link(fds[0], true);
    PeerWrite({1, 2, 3, 4});
    uint8_t b[10] = {};
    // Ten bytes are asked for and four come before the time-out. They stay with the link, so the
    // next call returns them again in front of the six new ones.
    EXPECT_EQ(link.ReceiveBuffer(b, 10, 100), 4);
    PeerWrite({5, 6, 7, 8, 9, 10});
    EXPECT_EQ(link.ReceiveBuffer(b, 10, 1000), 10);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[9], 10);
}

TEST_F(PairTest, CloseWakesAWaitingReceiveAndLaterCallsRaise) {
    sim::SimByteLink link(fds[0], true);
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        link.Close();
    });
    uint8_t b = 0;
    // The time-out is a minute, so an end within 5 s shows that Close woke the receive and not the
    // time-out.
    double ms = RealMsOf([&] { EXPECT_THROW(link.ReceiveBuffer(&b, 1, 60000), plat::Exception); });
    closer.join();
    EXPECT_LT(ms, 5000);
    EXPECT_TRUE(link.Closed());
    EXPECT_THROW(link.SendBuffer(&b, 1), plat::Exception);
    EXPECT_THROW(link.ReceiveOnce(&b, 1, 10), plat::Exception);
}

TEST_F(PairTest, PeerGoneRaisesOnReceiveAndSend) {
    sim::SimByteLink link(fds[0], true);
    close(fds[1]);
    // Marks the descriptor as closed, or TearDown would close the same number a second time.
    fds[1] = -1;
    uint8_t b = 0;
    try {
        link.ReceiveBuffer(&b, 1, 1000);
        FAIL() << "no exception";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.ClassName(), "ESimLink");
    }
    EXPECT_THROW(link.SendBuffer(&b, 1), plat::Exception);
}

}  // namespace
}  // namespace simtest
