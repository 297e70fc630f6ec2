// Socket lifetime: a close wakes a blocked receive, closing or replacing the link's
// socket while other threads send and receive neither crashes nor leaks.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

#include "link/MyLib/Sw/Bluetooth/BTConfig.h"
#include "link/FdStream.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "tests/link/bluetooth/BtTestUtil.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A socket over one end of a socket pair; the test keeps the other end as the peer.
class PairSocket : public bt::Socket {
  public:
    // The stream takes over the first descriptor and this object owns the second. If the pair
    // cannot be made, peer stays -1, which a test can check before using it.
    PairSocket() {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
            stream.Attach(fds[0]);
            peer = fds[1];
        }
    }
    // A test that closes the peer itself must set it to -1. Otherwise this would close the same
    // number again, and by then it may belong to another descriptor.
    ~PairSocket() override {
        if (peer >= 0) ::close(peer);
    }
    void Connect() override {}
    void Close() override { stream.Close(); }
    void SendData(const Bytes& b) override { stream.Send(b, 2000); }
    Bytes ReceiveData(int32_t t) override { return stream.Receive(t); }

    bt::FdStream stream;
    int peer = -1;
};

// Reads the steady clock directly, so the measured wait is real time whatever mode the program
// clock is in.
int64_t RealMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

TEST(FdStreamTest, ReceiveReturnsWhatArrivedOrNothingAfterTheTimeOut) {
    PairSocket s;
    ASSERT_GE(s.peer, 0);
    const uint8_t b[] = {1, 2, 3};
    ASSERT_EQ(::write(s.peer, b, 3), 3);
    EXPECT_EQ(s.ReceiveData(1000), (Bytes{1, 2, 3}));
    int64_t t0 = plat::Clock::NowMs();
    EXPECT_TRUE(s.ReceiveData(200).empty());
    EXPECT_GE(plat::Clock::NowMs() - t0, 200);
    s.SendData({7, 8});
    uint8_t got[2] = {};
    ASSERT_EQ(::read(s.peer, got, 2), 2);
    EXPECT_EQ(got[1], 8);
}

TEST(FdStreamTest, PeerThatHangsUpRaises) {
    PairSocket s;
    ::close(s.peer);
    s.peer = -1;
    EXPECT_THROW(s.ReceiveData(1000), plat::Exception);
    // The failed send must arrive as an exception. A plain write to a socket whose peer is gone
    // raises SIGPIPE, which by default ends the process.
    EXPECT_THROW(s.SendData(Bytes(100000, 1)), plat::Exception);
}

TEST(FdStreamTest, CloseWakesABlockedReceiveAndFurtherCallsRaise) {
    PairSocket s;
    // The thread returns how long the receive was blocked before it raised, or -1 if it came back
    // normally. With a time-out of 60000 ms, a result below 5000 shows that the close woke it and
    // not the time-out.
    auto blocked = std::async(std::launch::async, [&] {
        int64_t t0 = RealMs();
        try {
            s.ReceiveData(60000);
        } catch (const plat::Exception&) {
            return RealMs() - t0;
        }
        return int64_t(-1);
    });
    // Gives the thread time to enter the receive. If it is slower than that, it meets a closed
    // stream, which raises as well, so the result does not depend on this pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    s.Close();
    int64_t took = blocked.get();
    EXPECT_GE(took, 0) << "the receive returned instead of raising";
    EXPECT_LT(took, 5000);
    EXPECT_THROW(s.SendData({1}), plat::Exception);
    EXPECT_THROW(s.ReceiveData(10), plat::Exception);
    s.Close();  // a second close does nothing
}

// Here the link works over real descriptors and program time is not stepped, because a receive has
// to block truly in one thread while another closes the socket.
class LinkSocketTest : public ::testing::Test {
  protected:
    void SetUp() override {
        state->devices->push_back(std::make_shared<bttest::ScriptDevice>());
        link = std::make_unique<TBTMethod>(nullptr, nullptr, bttest::ScriptAdapter::Factory(state));
    }
    std::shared_ptr<PairSocket> Open() {
        auto s = std::make_shared<PairSocket>();
        state->sockets.push_back(s);
        link->CreateClientSocket((*state->devices)[0], bt::kSerialPortUuid, false);
        return s;
    }

    plat::DialogRecorder dialogs;
    std::shared_ptr<bttest::ScriptAdapter::State> state =
        std::make_shared<bttest::ScriptAdapter::State>();
    std::unique_ptr<TBTMethod> link;
};

TEST_F(LinkSocketTest, CloseOrReplaceWakesAReceiverInAnotherThread) {
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replace" : "close");
        // The test holds the first socket only weakly. It can then count the owners and see the
        // socket freed without keeping it alive itself.
        std::weak_ptr<PairSocket> first = Open();
        // The owners before the reader starts. ReceiveBuffer holds a reference of its own while it
        // blocks, so a higher count shows that the reader has this socket.
        const long owners = first.use_count();
        std::atomic<bool> raised{false};
        std::thread reader([&] {
            uint8_t b[10];
            try {
                link->ReceiveBuffer(b, 10, 60000);
            } catch (const plat::Exception&) {
                raised = true;
            }
        });
        // The close or replace must come once the reader holds the first socket: earlier,
        // the reader would block on the second one.
        while (first.use_count() <= owners) std::this_thread::yield();
        std::shared_ptr<PairSocket> second;
        if (replace)
            second = Open();
        else
            link->CloseSocket();
        // The reader's reference is gone only after the join, so expired() may not be checked
        // earlier.
        reader.join();
        EXPECT_TRUE(raised.load());
        if (replace) {
            // The replaced socket was closed and freed once nobody held it.
            EXPECT_TRUE(first.expired());
            // The new socket must be unharmed by the closing of the old one: a byte written by its
            // peer still reaches the link.
            const uint8_t b[] = {5};
            ASSERT_EQ(::write(second->peer, b, 1), 1);
            uint8_t got = 0;
            EXPECT_EQ(link->ReceiveBuffer(&got, 1, 1000), 1);
            EXPECT_EQ(got, 5);
        }
    }
}

TEST_F(LinkSocketTest, ReplacingWhileOthersSendAndReceiveIsSafe) {
    Open();
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    // Exceptions are counted and not treated as failures, since an operation may well meet the
    // moment without an open socket. The short receive time-out of 5 ms lets the loop look at stop
    // often.
    auto worker = [&](bool send) {
        uint8_t b[16] = {};
        while (!stop.load()) {
            try {
                if (send)
                    link->SendBuffer(b, 16);
                else
                    link->ReceiveOnce(b, 16, 5);
            } catch (const plat::Exception&) {
                ++failures;
            }
        }
    };
    std::thread sender(worker, true), receiver(worker, false);
    for (int i = 0; i < 200; ++i) {
        // Odd rounds close the socket before opening the next, even rounds replace it while it is
        // open, so both paths run against the two workers.
        if (i % 2) link->CloseSocket();
        Open();
    }
    // The flag must be set before the joins, because the workers loop until they see it.
    stop = true;
    sender.join();
    receiver.join();
    // How many operations fail depends on thread timing, so the number is reported and not
    // checked. The test passes by getting here.
    SUCCEED() << failures.load() << " operations met a closed socket";
}

}  // namespace
