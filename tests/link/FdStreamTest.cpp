// The byte stream over a descriptor that is no socket, a send without a time-out, and its
// waits on stepped time.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "link/FdStream.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"

namespace {

TEST(FdStreamPipe, ReadsAndWritesADescriptorThatIsNoSocket) {
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    bt::FdStream reader, writer;
    reader.Attach(in[0]);
    writer.Attach(out[1]);
    const uint8_t sent[] = {1, 2, 3};
    ASSERT_EQ(write(in[1], sent, 3), 3);
    EXPECT_EQ(reader.Receive(1000), (std::vector<uint8_t>{1, 2, 3}));
    writer.Send(sent, 3, 1000);
    uint8_t got[3] = {};
    EXPECT_EQ(read(out[0], got, 3), 3);
    EXPECT_EQ(got[2], 3);
    close(in[1]);
    EXPECT_THROW(reader.Receive(1000), plat::Exception);  // the writer went away
    close(out[0]);
}

TEST(FdStreamPipe, SendWithoutATimeOutWaitsForRoomUntilThePeerReads) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    bt::FdStream writer;
    writer.Attach(p[1]);
    const int size = fcntl(p[1], F_GETPIPE_SZ);
    ASSERT_GT(size, 0);
    std::vector<uint8_t> bytes(size_t(size) * 2, 7);
    std::thread peer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::vector<uint8_t> sink(bytes.size());
        size_t done = 0;
        while (done < sink.size()) {
            ssize_t n = read(p[0], sink.data() + done, sink.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        EXPECT_EQ(done, sink.size());
    });
    EXPECT_NO_THROW(writer.Send(bytes, -1));
    peer.join();
    close(p[0]);
}

// On stepped time a receive that finds nothing ends at its deadline in program time at
// once; bytes that are there come without time passing.
TEST(FdStreamPipe, SteppedReceiveJumpsToItsDeadline) {
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    bt::FdStream reader;
    reader.Attach(in[0]);
    plat::Clock::SetStepped(true);
    const int64_t t0 = plat::Clock::NowMs();
    EXPECT_TRUE(reader.Receive(60000).empty());
    EXPECT_EQ(plat::Clock::NowMs() - t0, 60000);
    const uint8_t sent[] = {4, 5};
    ASSERT_EQ(write(in[1], sent, 2), 2);
    EXPECT_EQ(reader.Receive(1000), (std::vector<uint8_t>{4, 5}));
    EXPECT_EQ(plat::Clock::NowMs() - t0, 60000);
    plat::Clock::SetStepped(false);
    close(in[1]);
}

}  // namespace
