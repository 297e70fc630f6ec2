// The byte stream over a descriptor that is no socket, and a send without a time-out.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "link/FdStream.h"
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

}  // namespace
