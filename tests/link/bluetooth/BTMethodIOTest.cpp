// The link object's byte operations, its receive buffer and the paired-device list, over
// a scripted backend.
#include <gtest/gtest.h>

#include "link/MyLib/Sw/Bluetooth/BTConfig.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "tests/link/bluetooth/BtTestUtil.h"

namespace {

using bttest::ScriptAdapter;
using bttest::StepSocket;
using Bytes = std::vector<uint8_t>;

// Values wrap at 256, since each one is cut to a byte: Range(254, 4) gives 254, 255, 0, 1.
Bytes Range(uint8_t from, int n) {
    Bytes b;
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(from + i));
    return b;
}

// Each test builds one link over a shared script state. Changing `state` or a socket's `steps` in
// mid-test therefore changes what the same link meets next.
class BTMethodIOTest : public ::testing::Test {
  protected:
    // Stepped time: the scripted socket's delays and time-outs jump program time instead of
    // sleeping, so the receive loop's outcome does not depend on the machine.
    void SetUp() override {
        plat::Clock::SetStepped(true);
        // Open() takes element 0 of this list, so the device has to be there before a test opens a
        // socket.
        state->devices->push_back(std::make_shared<bttest::ScriptDevice>());
        link = std::make_unique<TBTMethod>(nullptr, &broadcaster, ScriptAdapter::Factory(state));
    }
    void TearDown() override {
        // The link goes while time is still stepped, so its destructor runs under the same clock
        // as the test.
        link.reset();
        plat::Clock::SetStepped(false);
    }
    // Opens a scripted socket as the link's current one.
    std::shared_ptr<StepSocket> Open(std::deque<StepSocket::Step> steps = {}) {
        // The returned pointer is shared with the script state, so a test can refill `steps` and
        // read `calls` or `sent` after the link has taken the socket.
        auto s = std::make_shared<StepSocket>();
        s->steps = std::move(steps);
        state->sockets.push_back(s);
        link->CreateClientSocket((*state->devices)[0], bt::kSerialPortUuid, false);
        return s;
    }
    // The buffer has four spare bytes and the result is cut to the count the link returns. A count
    // above the one asked for thus shows as a longer vector in the comparison, and a negative one
    // becomes an empty vector.
    Bytes Receive(int32_t count, int32_t timeoutMs = 1000) {
        Bytes b(size_t(count) + 4, 0xEE);
        int32_t n = link->ReceiveBuffer(b.data(), count, timeoutMs);
        b.resize(size_t(std::max(n, 0)));
        return b;
    }

    // Declared ahead of the link, so boxes shown while the link is being constructed are recorded
    // too.
    plat::DialogRecorder dialogs;
    std::shared_ptr<ScriptAdapter::State> state = std::make_shared<ScriptAdapter::State>();
    TZelvoBroadcaster broadcaster;
    // The link is given the broadcaster's address, so it stands after it: members are destroyed in
    // reverse order.
    std::unique_ptr<TBTMethod> link;
};

TEST_F(BTMethodIOTest, FreshObjectHasItsInitialValues) {
    EXPECT_EQ(link->FDeviceAddress.Get(), "UNKNOWN_ADDRESS");
    EXPECT_EQ(link->FAttemptCount.load(), 1);
    EXPECT_FALSE(link->FConnected.load());
    EXPECT_FALSE(link->FReconnectRequest.load());
    EXPECT_FALSE(link->FStreamActive.load());
    EXPECT_EQ(link->FDeviceIndex, 0);
    EXPECT_TRUE(link->FStatusLog.isEmpty());
    EXPECT_FALSE(link->HasSocket());
    EXPECT_EQ(link->FPairedDevices, nullptr);
    EXPECT_TRUE(dialogs.Entries().empty());
}

TEST_F(BTMethodIOTest, ByteOperationsWithoutSocketRaise) {
    uint8_t b[4] = {};
    EXPECT_THROW(link->SendBuffer(b, 4), plat::Exception);
    EXPECT_THROW(link->ReceiveBuffer(b, 1, 100), plat::Exception);
    EXPECT_THROW(link->ReceiveOnce(b, 1, 100), plat::Exception);
    link->CloseSocket();  // nothing to close: no effect
}

TEST_F(BTMethodIOTest, SendIsOneWriteOfTheBytes) {
    auto s = Open();
    const uint8_t cmd[] = {'f', 'i', 'u', 's', 'f', 'i', 'u', 'v'};
    link->SendBuffer(cmd, 8);
    // A single entry shows that the eight bytes were not split over several writes.
    ASSERT_EQ(s->sent.size(), 1u);
    EXPECT_EQ(s->sent[0], Bytes(cmd, cmd + 8));
}

TEST_F(BTMethodIOTest, BufferedBytesServeReadsWithoutSocketCalls) {
    auto s = Open({{0, Range(1, 25)}});
    // Asking for 30 when 25 come makes the link read the whole piece and keep it. The reads of 10,
    // 10 and 5 below then use up exactly those 25, and the unchanged call count shows that the
    // socket was left alone.
    EXPECT_EQ(Receive(30), Range(1, 25));  // short: nothing consumed
    int calls = s->calls;
    EXPECT_EQ(Receive(10), Range(1, 10));
    EXPECT_EQ(Receive(10), Range(11, 10));
    EXPECT_EQ(Receive(5), Range(21, 5));
    EXPECT_EQ(s->calls, calls);
}

TEST_F(BTMethodIOTest, ShortReadLeavesBytesAtTheHead) {
    // 4 buffered, 3 more arrive, then silence: 7 come back and stay; the next call finds
    // 3 more and consumes all 10.
    auto s = Open({{0, Range(1, 4)}});
    // One byte more than the script holds is asked for, so the result is short and the four bytes
    // stay buffered.
    EXPECT_EQ(Receive(5), Range(1, 4));
    s->steps = {{100, Range(5, 3)}};
    EXPECT_EQ(Receive(10), Range(1, 7));
    s->steps = {{100, Range(8, 3)}};
    EXPECT_EQ(Receive(10), Range(1, 10));
    s->steps = {{0, {99}}};
    // Getting 99 proves that the full read of 10 emptied the buffer; a byte left over would come
    // first.
    EXPECT_EQ(Receive(1), Bytes{99});
}

TEST_F(BTMethodIOTest, ReceiveThatLastsTheTimeOutEndsTheLoopButItsBytesCount) {
    struct Case {
        const char* what;
        std::deque<StepSocket::Step> steps;
        Bytes expected;
    };
    // Receive() uses a time-out of 1000 here. Two gaps of 999 add up to 1998 and still give all
    // six bytes, while one gap of exactly 1000 ends the wait at four, although the next piece has
    // no delay.
    const Case cases[] = {
        // Data well inside the time-out keeps the loop going, however long in all.
        {"slow pieces", {{0, {1, 2}}, {999, {3, 4}}, {999, {5, 6}}}, {1, 2, 3, 4, 5, 6}},
        // A receive that lasts the time-out ends the wait, with its bytes.
        {"piece at the time-out", {{0, {1, 2}}, {1000, {3, 4}}, {0, {5, 6}}}, {1, 2, 3, 4}},
        {"late piece", {{0, {1, 2}}, {1200, {3, 4}}, {0, {5, 6}}}, {1, 2, 3, 4}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A short result stays buffered, so each case needs a new link; otherwise the 1, 2, 3, 4
        // of one case would lead the next. The reset destroys the old link before the new one is
        // constructed.
        link.reset();
        link = std::make_unique<TBTMethod>(nullptr, &broadcaster, ScriptAdapter::Factory(state));
        Open(c.steps);
        EXPECT_EQ(Receive(6), c.expected);
    }
}

TEST_F(BTMethodIOTest, ReceiveOnceGoesPastTheBuffer) {
    auto s = Open({{0, {1, 2, 3}}});
    EXPECT_EQ(Receive(4), (Bytes{1, 2, 3}));  // buffered, unconsumed
    s->steps = {{0, {10, 11, 12, 13, 14}}};
    uint8_t one[2] = {0, 0xEE};
    // The result is the number of bytes that arrived, 5, not the number stored: one byte is
    // copied, and the 0xEE after it shows that the write stopped at the room given.
    EXPECT_EQ(link->ReceiveOnce(one, 1, 1000), 5);
    EXPECT_EQ(one[0], 10);
    EXPECT_EQ(one[1], 0xEE);
    EXPECT_EQ(Receive(3), (Bytes{1, 2, 3}));  // the buffer is as it was
    uint8_t none = 0;
    EXPECT_EQ(link->ReceiveOnce(&none, 1, 200), 0);
}

TEST_F(BTMethodIOTest, PairedDevicesAreListedWithDiscoveryAndSocketTimeOut) {
    auto list = link->GetPairedDevices();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(link->FPairedDevices, list);
    EXPECT_EQ(state->discoveries, 1);
    EXPECT_EQ(state->socketTimeout, 2000);
    EXPECT_TRUE(dialogs.Entries().empty());
}

TEST_F(BTMethodIOTest, AdapterOffOrNoListGivesNoneAndKeepsTheLastList) {
    auto first = link->GetPairedDevices();
    ASSERT_NE(first, nullptr);
    state->on = false;
    EXPECT_EQ(link->GetPairedDevices(), nullptr);
    // A failed listing returns null but leaves the field on the earlier list, so the field alone
    // does not tell whether the latest call succeeded.
    EXPECT_EQ(link->FPairedDevices, first);
    EXPECT_EQ(state->discoveries, 1);  // off: nothing else is asked
    // With the adapter on again, the null result now comes from the missing list, a different path
    // from the one above.
    state->on = true;
    state->noList = true;
    EXPECT_EQ(link->GetPairedDevices(), nullptr);
    EXPECT_EQ(link->FPairedDevices, first);
    EXPECT_TRUE(dialogs.Entries().empty());
}

// The exception raised while listing does not reach the caller: its text goes into one dialog and
// the result is null.
TEST_F(BTMethodIOTest, ListingFailureIsShownAndGivesNone) {
    state->pairedRaises = true;
    EXPECT_EQ(link->GetPairedDevices(), nullptr);
    EXPECT_EQ(dialogs.Texts(), QStringList{"Listing failed"});
}

TEST_F(BTMethodIOTest, AdapterThatCannotBeEnabledIsReportedAndTheObjectWorks) {
    // Both flags are set before `other` is constructed, because the failure has to happen inside
    // its constructor.
    state->enableRaises = true;
    state->on = false;
    TBTMethod other(nullptr, &broadcaster, ScriptAdapter::Factory(state));
    // Kept for the owner to show over its window; the constructor shows no box.
    EXPECT_EQ(other.EnableError(), "No Bluetooth adapter found");
    EXPECT_TRUE(dialogs.Entries().empty());
    EXPECT_EQ(other.FDeviceAddress.Get(), "UNKNOWN_ADDRESS");
    EXPECT_EQ(other.GetPairedDevices(), nullptr);
    EXPECT_TRUE(dialogs.Entries().empty());
}

// UuidText is called without an object, so no fixture is needed. It separates the parts with
// spaces, whereas ToString gives lower case with hyphens.
TEST(BTMethodUuidText, WritesThePartsInUpperCaseHex) {
    EXPECT_EQ(TBTMethod::UuidText(bt::kSerialPortUuid), "00001101 0000 1000 8000 00805F9B34FB");
    bt::Uuid u;
    ASSERT_TRUE(bt::Uuid::Parse("0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3", u));
    EXPECT_EQ(TBTMethod::UuidText(u), "0A1B2C3D 4E5F 6A7B 8C9D AEBFC0D1E2F3");
    EXPECT_EQ(u.ToString(), "0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3");
    // The three rejected texts each break one rule: a digit short at the end, a plus sign in place
    // of a hyphen, and a letter that is not hexadecimal.
    EXPECT_FALSE(bt::Uuid::Parse("0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f", u));
    EXPECT_FALSE(bt::Uuid::Parse("0a1b2c3d+4e5f-6a7b-8c9d-aebfc0d1e2f3", u));
    EXPECT_FALSE(bt::Uuid::Parse("0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2g3", u));
}

}  // namespace
