/*
 * Tests the exchange layer over a scripted peer: what receives and purges do with buffered, late
 * and surplus bytes, who may use the converter, and which texts link errors give. Received bytes
 * pass from the script through the receive buffer, or past it for the single receive, while writes
 * are recorded in the order they arrive. Time is the program clock run at a higher speed, so
 * time-outs are measured with that clock. Ownership comes in three kinds: an exclusive exchange, a
 * command's group of sends, and the link flag for readers, each released by its lease object.
 */
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "link/ReceiveBuffer.h"
#include "link/RXTX.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "tests/link/ScriptedSocket.h"

namespace {

// A byte link over a scripted peer: the buffered receive over TReceiveBuffer, the single
// receive past it, and a record of the writes.
class ScriptedLink : public TByteLink {
public:
    void SendBuffer(const uint8_t* data, int32_t count) override {
        // exchange returns the old value, so a second writer that enters before the first has left
        // finds true and marks the overlap. The yield below gives another thread the chance to do
        // so.
        if (inSend.exchange(true)) overlapped = true;
        std::this_thread::yield();
        {
            // Protects just the list of writes. The overlap is detected before this lock, which
            // would otherwise hide it by making the writers wait.
            std::lock_guard lock(mutex);
            writes.emplace_back(data, data + count);
        }
        inSend = false;
    }
    int32_t ReceiveBuffer(uint8_t* buffer, int32_t count, int32_t timeoutMs) override {
        // Adds a byte before every receive, so the peer never seems silent. The sleep makes
        // program time advance, without which a bounded purge would hardly get nearer its limit.
        if (neverSilent) {
            plat::Clock::SleepMs(100);
            buf.Append({0xAA});
        }
        return buf.Receive(buffer, count, timeoutMs, [this](int32_t t) { return sock.Receive(t); });
    }
    int32_t ReceiveOnce(uint8_t* buffer, int32_t count, int32_t timeoutMs) override {
        auto got = sock.Receive(timeoutMs);
        int32_t n = std::min<int32_t>(count, int32_t(got.size()));
        std::copy(got.begin(), got.begin() + n, buffer);
        // Returns how many bytes arrived, not how many were copied, so the result can exceed
        // count: with three bytes and room for one, one is copied and 3 returned.
        return int32_t(got.size());
    }
    TReceiveBuffer buf;
    ScriptedSocket sock;
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> writes;
    std::atomic<bool> inSend{false};
    std::atomic<bool> overlapped{false};
    bool neverSilent = false;
};

class RXTXTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Program time runs twenty times as fast, so half a second of silence costs about 25 ms.
        // The clock is shared by the process, so TearDown must set the speed back.
        plat::Clock::SetSpeed(20);
        link.sock.Start();
    }
    void TearDown() override { plat::Clock::SetSpeed(1); }
    ScriptedLink link;
    std::atomic<bool> linkConnected{true};
    // Declared last because it keeps the addresses of the link and the flag, which must outlive
    // it.
    TRXTX rxtx{nullptr, &link, nullptr, &linkConnected};
};

TEST_F(RXTXTest, StartsFreeAndDisconnected) {
    EXPECT_TRUE(rxtx.FLinkFree.load());
    EXPECT_EQ(rxtx.FConnected.load(), 0);
}

// A receive that gets fewer bytes than asked for reports them but leaves them in the buffer. The
// first call returns 4 of 10; the second returns all 10, beginning with the same four.
TEST_F(RXTXTest, ShortReplyIsReturnedAgainWithWhatFollows) {
    link.buf.Append({1, 2, 3, 4});
    uint8_t out[10] = {};
    EXPECT_EQ(rxtx.Receive(out, 10), 4);
    EXPECT_EQ(out[3], 4);
    link.sock.Start();
    link.sock.Add(100, {5, 6, 7, 8, 9, 10});
    EXPECT_EQ(rxtx.Receive(out, 10), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], i + 1);
}

TEST_F(RXTXTest, ReceiveOnceGoesPastTheBufferAndLosesTheExtraBytes) {
    link.buf.Append({0x55});
    link.sock.Add(50, {7, 8, 9});
    uint8_t out[1] = {};
    EXPECT_EQ(rxtx.ReceiveOnce(out, 1), 3);
    EXPECT_EQ(out[0], 7);
    // The buffered byte is still there for Receive; 8 and 9 are gone.
    uint8_t rest[3] = {};
    EXPECT_EQ(rxtx.Receive(rest, 3), 1);
    EXPECT_EQ(rest[0], 0x55);
    // The surplus bytes went with the earlier call, so nothing is left on the socket side.
    EXPECT_EQ(rxtx.ReceiveOnce(out, 1), 0);
}

TEST_F(RXTXTest, PurgeConsumesBufferedAndLateBytesThenWaitsForSilence) {
    std::vector<uint8_t> pending(25, 0x11);
    link.buf.Append(pending);
    link.sock.Add(300, {1, 2});
    link.sock.Add(700, {3});
    int64_t t0 = plat::Clock::NowMs();
    EXPECT_TRUE(rxtx.Purge());
    int64_t took = plat::Clock::NowMs() - t0;
    // The last byte comes at 700 ms and the purge ends after a further 500 ms of silence, so it
    // cannot take less than 1200 ms.
    EXPECT_GE(took, 700 + 500);
    EXPECT_EQ(link.buf.Pending(), 0);
}

TEST_F(RXTXTest, PurgeWithSilenceLastsAtLeastHalfASecond) {
    int64_t t0 = plat::Clock::NowMs();
    EXPECT_TRUE(rxtx.Purge());
    EXPECT_GE(plat::Clock::NowMs() - t0, 500);
}

TEST_F(RXTXTest, PurgeOfAPeerThatNeverFallsSilentIsBounded) {
    link.neverSilent = true;
    int64_t t0 = plat::Clock::NowMs();
    // False tells the caller that the line did not fall silent and the purge gave up at its bound.
    EXPECT_FALSE(rxtx.Purge());
    int64_t took = plat::Clock::NowMs() - t0;
    EXPECT_GE(took, TRXTX::kPurgeBoundMs);
    // The margin covers the receive in progress when the bound is reached and delays in
    // scheduling; 2000 ms of program time is about 100 ms of real time.
    EXPECT_LT(took, TRXTX::kPurgeBoundMs + 2000);
}

// The command must reach the link in a single write, not in pieces that another sender could come
// between.
TEST_F(RXTXTest, TransmitReturnsTheCountAsOneWrite) {
    const uint8_t cmd[] = {'f', 'i', 'u', 's', 'f', 'i', 'u', 'v'};
    EXPECT_EQ(rxtx.Transmit(cmd, 8), 8);
    ASSERT_EQ(link.writes.size(), 1u);
    EXPECT_EQ(link.writes[0].size(), 8u);
}

TEST_F(RXTXTest, WritesFromTwoThreadsNeverInterleave) {
    auto sender = [this](uint8_t b) {
        uint8_t data[8];
        std::fill(std::begin(data), std::end(data), b);
        for (int i = 0; i < 500; ++i) rxtx.Transmit(data, 8);
    };
    std::thread a(sender, 1), b(sender, 2);
    a.join();
    b.join();
    EXPECT_FALSE(link.overlapped.load());
    // Two threads with 500 sends each. The list is read without its lock, which is fine once both
    // threads have been joined.
    EXPECT_EQ(link.writes.size(), 1000u);
}

// Taking and giving up the converter each signal one change; refusals, moves and releases of an
// empty lease signal none. So the count goes 1 on taking, 2 on release, and 4 after the scoped
// lease has come and gone.
TEST_F(RXTXTest, TheConverterHasOneOwnerAtATimeAndTellsEveryChange) {
    int changes = 0;
    QObject::connect(&rxtx, &TRXTX::ExclusiveChanged, [&] { ++changes; });
    EXPECT_FALSE(rxtx.ExclusiveHeld());
    TRXTX::TExclusive read = rxtx.TryExclusive(TExchange::TableRead);
    ASSERT_TRUE(read);
    EXPECT_EQ(rxtx.ExclusiveHolder(), TExchange::TableRead);
    EXPECT_EQ(changes, 1);
    // Every kind is refused while one is held, the holder's own kind included: the lease is not
    // re-entrant.
    for (TExchange other : {TExchange::TableRead, TExchange::TableWrite, TExchange::LiveStart,
                            TExchange::LiveStop, TExchange::FirmwareUpdate, TExchange::Reset,
                            TExchange::TpsCalibration})
        EXPECT_FALSE(rxtx.TryExclusive(other)) << int(other);
    EXPECT_EQ(changes, 1);  // a refusal changes nothing
    TRXTX::TExclusive moved = std::move(read);  // as a transfer thread takes it over
    EXPECT_FALSE(read);
    EXPECT_TRUE(moved);
    EXPECT_EQ(rxtx.ExclusiveHolder(), TExchange::TableRead);
    read.Release();  // the moved-from lease holds nothing
    EXPECT_EQ(rxtx.ExclusiveHolder(), TExchange::TableRead);
    moved.Release();
    EXPECT_EQ(rxtx.ExclusiveHolder(), TExchange::None);
    EXPECT_EQ(changes, 2);
    moved.Release();
    EXPECT_EQ(changes, 2);
    {
        TRXTX::TExclusive scoped = rxtx.TryExclusive(TExchange::FirmwareUpdate);
        EXPECT_TRUE(scoped);
    }
    EXPECT_FALSE(rxtx.ExclusiveHeld());
    EXPECT_EQ(changes, 4);
}

// A command's writes go out together: an exchange begins before or after them, never
// between; while one that shuts commands out runs, a command is refused whole.
TEST_F(RXTXTest, AnExchangeNeverCutsACommandInTwo) {
    std::atomic<bool> done{false};
    std::thread commands([&] {
        const uint8_t a[] = {'A'};
        while (!done) {
            // The lease lives until the end of the whole if statement, so both sends fall under
            // it, and it can still be asked in the else branch who shut it out.
            if (TRXTX::TSends sends = rxtx.TrySends()) {
                sends.Transmit(a, 1);
                // Yields between the two sends on purpose, to give an exchange the best chance of
                // cutting in.
                std::this_thread::yield();
                sends.Transmit(a, 1);
            } else {
                EXPECT_EQ(sends.ShutOutBy(), TExchange::TableWrite);
            }
        }
    });
    const uint8_t b[] = {'B'};
    for (int i = 0; i < 300; ++i) {
        // The lease ends with each turn of the loop, which lets the command thread in again before
        // the next exchange.
        TRXTX::TExclusive write;
        while (!(write = rxtx.TryExclusive(TExchange::TableWrite))) std::this_thread::yield();
        rxtx.Transmit(b, 1);
        std::this_thread::yield();
        rxtx.Transmit(b, 1);
    }
    done = true;
    commands.join();
    std::string wire;
    for (const auto& w : link.writes) wire += char(w[0]);
    // Uncut pairs keep every even position equal to the one after it: AABBAA passes, while ABBA
    // fails at position 0.
    for (size_t i = 0; i + 1 < wire.size(); i += 2)
        ASSERT_EQ(wire[i], wire[i + 1]) << "a pair cut at " << i << ": " << wire.substr(i, 8);
    // 300 exchanges of two writes each; the number of A bytes depends on timing and is not
    // checked.
    EXPECT_EQ(std::count(wire.begin(), wire.end(), 'B'), 600);
}

TEST_F(RXTXTest, LinkFreeFlagIsTakenByOneThreadAtATime) {
    std::atomic<int> inside{0}, maxInside{0};
    auto reader = [&] {
        for (int i = 0; i < 200; ++i) {
            TRXTX::TLinkHold hold = rxtx.TakeLink();
            ASSERT_TRUE(hold);
            // Counts the threads between taking and freeing the flag. The highest value seen must
            // stay 1, though three readers compete and yield while inside.
            int now = ++inside;
            maxInside = std::max(maxInside.load(), now);
            std::this_thread::yield();
            --inside;
        }
    };
    std::thread a(reader), b(reader), c(reader);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(maxInside.load(), 1);
    TRXTX::TLinkHold hold = rxtx.TryTakeLink();
    EXPECT_TRUE(hold);
    // TryTakeLink does not wait: with the flag held, even by the same thread, it comes back empty.
    EXPECT_FALSE(rxtx.TryTakeLink());
}

TEST_F(RXTXTest, LinkHoldFreesTheFlagOnceWhateverEndsIt) {
    try {
        TRXTX::TLinkHold hold = rxtx.TryTakeLink();
        ASSERT_TRUE(hold);
        // Unwinding destroys the lease, so a failed receive cannot leave the link taken for good.
        throw std::runtime_error("receive failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(rxtx.FLinkFree.load());

    TRXTX::TLinkHold first = rxtx.TryTakeLink();
    TRXTX::TLinkHold moved = std::move(first);
    first.Release();  // moved from: holds nothing
    EXPECT_FALSE(rxtx.FLinkFree.load());
    moved.Release();
    EXPECT_TRUE(rxtx.FLinkFree.load());
    TRXTX::TLinkHold other = rxtx.TryTakeLink();
    moved.Release();  // a second release must not free another reader's flag
    EXPECT_FALSE(rxtx.FLinkFree.load());

    // A cancelled wait for a held flag comes back empty and leaves the holder's flag alone.
    std::atomic<bool> cancel{true};
    EXPECT_FALSE(rxtx.TakeLink(&cancel));
    EXPECT_FALSE(rxtx.FLinkFree.load());
    // Assigning an empty lease over a full one frees the flag the old one held.
    other = TRXTX::TLinkHold();
    EXPECT_TRUE(rxtx.FLinkFree.load());
}

// The error's name selects the outcome. ErrorConnect= marks the link as lost and shows the counts,
// 120 of 392; VerificationError shows its text without counts and keeps the link; other names, the
// empty one included, show nothing.
TEST_F(RXTXTest, LinkErrorTexts) {
    plat::DialogRecorder rec;
    const int32_t counts[2] = {120, 392};
    rxtx.ShowLinkError("ErrorConnect=", counts);
    EXPECT_FALSE(linkConnected.load());
    ASSERT_EQ(rec.Texts().size(), 1);
    EXPECT_EQ(rec.Texts()[0],
              QString::fromUtf8(
                  "Converter doesn't respond. Please check supply voltage,COM port cable, "
                  "Bluetooth adapter.\n\nКонвертер не отвечает. Проверьте наличие питания, "
                  "кабель COM порта, адаптер Bluetooth\n\n\n120 of/из 392 Recieved/Получено"));

    // Set again so that the next check shows that a verification error leaves it alone.
    linkConnected = true;
    rxtx.ShowLinkError("VerificationError", counts);
    EXPECT_TRUE(linkConnected.load());
    EXPECT_EQ(rec.Texts()[1], QString::fromUtf8("Verification error.\n\nОшибка верификации.\n\n\n"));

    rxtx.ShowLinkError("Other", counts);
    rxtx.ShowLinkError("", counts);
    EXPECT_EQ(rec.Texts().size(), 2);
}

// The class name given with the exception decides: EComPort gets a fixed text in place of its own
// "port busy", while the other two are shown with their own message.
TEST_F(RXTXTest, PortExceptionTexts) {
    plat::DialogRecorder rec;
    rxtx.ShowPortException(plat::Exception("port busy", "EComPort"));
    rxtx.ShowPortException(plat::Exception("Socket closed", "EBluetoothSocketException"));
    rxtx.ShowPortException(std::runtime_error("plain"));
    ASSERT_EQ(rec.Entries().size(), 3u);
    EXPECT_EQ(rec.Texts()[0], QString::fromUtf8(
                                  "COM port doesn't open or used by other application \n"
                                  "COM порт не выбран или используется  другим приложением"));
    EXPECT_EQ(rec.Entries()[1].kind, plat::DialogRecorder::Kind::Exception);
    EXPECT_EQ(rec.Texts()[1], "Socket closed");
    EXPECT_EQ(rec.Texts()[2], "plain");
}

}  // namespace
