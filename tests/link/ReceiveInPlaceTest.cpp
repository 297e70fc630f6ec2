// The buffered receive over a socket read that fills the buffer's own room, and the
// descriptor stream's read into a caller's buffer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>
#include <ostream>
#include <vector>

#include "link/FdStream.h"
#include "link/ReceiveBuffer.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "tests/common/CaseNames.h"

namespace {

// A peer that has `total` bytes 0, 1, 2, ... ready in pieces of `piece`; a read takes at
// most the room it is offered and leaves the rest of its piece for the next read, as a
// stream socket does. Without bytes it waits out the time-out.
class PiecePeer {
public:
    PiecePeer(size_t total, size_t piece) : total_(total), piece_(piece) {}

    int32_t Read(uint8_t* room, int32_t capacity, int32_t timeoutMs) {
        EXPECT_GT(capacity, 0);
        if (sent_ == total_) {
            plat::Clock::SleepMs(timeoutMs);
            return 0;
        }
        if (left_ == 0) left_ = std::min(piece_, total_ - sent_);
        const size_t n = std::min(left_, size_t(capacity));
        for (size_t i = 0; i < n; ++i) room[i] = uint8_t(sent_ + i);
        sent_ += n;
        left_ -= n;
        return int32_t(n);
    }

private:
    size_t total_, piece_;
    size_t sent_ = 0, left_ = 0;
};

struct PieceCase {
    size_t piece;  // bytes the peer has ready at a time
    int32_t count;  // bytes each receive asks for
};
void PrintTo(const PieceCase& c, std::ostream* os) {
    *os << "pieces of " << c.piece << ", receives of " << c.count;
}

class ReceiveInPlace : public ::testing::TestWithParam<PieceCase> {
protected:
    void SetUp() override { plat::Clock::SetStepped(true); }
    void TearDown() override { plat::Clock::SetStepped(false); }
};

// Whatever the pieces, the bytes come out whole and in order: those a read brought beyond
// a receive's count wait for the next one, also across the buffer moving them to its front
// or growing.
TEST_P(ReceiveInPlace, BytesComeOutWholeAndInOrder) {
    const PieceCase& c = GetParam();
    const size_t total = 20000;
    PiecePeer peer(total, c.piece);
    TReceiveBuffer buf;
    auto read = [&](uint8_t* room, int32_t capacity, int32_t t) {
        return peer.Read(room, capacity, t);
    };
    std::vector<uint8_t> out(size_t(c.count));
    size_t got = 0;
    while (got + size_t(c.count) <= total) {
        ASSERT_EQ(buf.ReceiveInPlace(out.data(), c.count, 1000, read), c.count) << "at " << got;
        for (int32_t i = 0; i < c.count; ++i)
            ASSERT_EQ(out[size_t(i)], uint8_t(got + size_t(i))) << "byte " << got + size_t(i);
        got += size_t(c.count);
    }
    // The tail is a short result: it stays at the head, unconsumed.
    const int32_t tail = int32_t(total - got);
    EXPECT_EQ(buf.ReceiveInPlace(out.data(), c.count, 1000, read), tail);
    EXPECT_EQ(buf.Pending(), tail);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReceiveInPlace,
                         ::testing::Values(PieceCase{1, 10}, PieceCase{10, 10}, PieceCase{4095, 10},
                                           PieceCase{9000, 10}, PieceCase{7, 392},
                                           PieceCase{5000, 3000}, PieceCase{64, 1}),
                         testutil::CaseNames<PieceCase>([](const PieceCase& c) {
                             return "pieces of " + testutil::N(int(c.piece)) + " read by " +
                                    testutil::N(c.count);
                         }));

TEST(FdStreamReceiveInto, TakesAtMostTheRoomAndLeavesTheRestForTheNextRead) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    bt::FdStream reader;
    reader.Attach(p[0]);
    std::vector<uint8_t> sent(10);
    std::iota(sent.begin(), sent.end(), uint8_t(0));
    ASSERT_EQ(write(p[1], sent.data(), sent.size()), 10);
    std::vector<uint8_t> got;
    for (size_t expected : {4u, 4u, 2u}) {
        uint8_t room[4] = {};
        ASSERT_EQ(reader.ReceiveInto(room, sizeof room, 1000), expected);
        got.insert(got.end(), room, room + expected);
    }
    EXPECT_EQ(got, sent);
    close(p[1]);
    uint8_t room[4];
    EXPECT_THROW(reader.ReceiveInto(room, sizeof room, 1000), plat::Exception);  // writer gone
}

}  // namespace
