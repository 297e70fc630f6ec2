// A socket that only gives vectors (the scripted and non-converter sockets) serves the read
// into a buffer without losing what does not fit.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "link/bluetooth/Bluetooth.h"

namespace {

class VectorSocket : public bt::Socket {
public:
    void Connect() override {}
    void Close() override {}
    void SendData(const std::vector<uint8_t>&) override {}
    std::vector<uint8_t> ReceiveData(int32_t) override {
        ++calls;
        if (pieces.empty()) return {};
        std::vector<uint8_t> p = pieces.front();
        pieces.pop_front();
        return p;
    }
    std::deque<std::vector<uint8_t>> pieces;
    int calls = 0;
};

TEST(SocketReceiveInto, BytesBeyondTheRoomComeWithTheNextReadsBeforeTheSocketIsAskedAgain) {
    VectorSocket s;
    s.pieces = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {11}};
    std::vector<uint8_t> got;
    for (int32_t expected : {4, 4, 2, 1, 0}) {
        uint8_t room[4] = {};
        ASSERT_EQ(s.ReceiveInto(room, 4, 100), expected);
        got.insert(got.end(), room, room + expected);
    }
    EXPECT_EQ(got, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(s.calls, 3);
}

}  // namespace
