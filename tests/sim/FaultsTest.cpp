// Each fault of the simulator does what it says, and only that.
#include <chrono>
#include <thread>

#include "platform/Exceptions.h"
#include "tests/sim/SimFixture.h"

namespace simtest {
namespace {

// Writes cells 0..n-1 as the table write does and returns, per cell, what one receive
// brought: its count and first byte.
std::vector<std::pair<int, uint8_t>> WriteCells(sim::SimByteLink& link, int n,
                                                int timeoutMs = 300) {
    // Cell i carries i * 3, so neighbouring cells differ and an echo of the wrong cell is noticed.
    // A missing echo gives a count of 0 and leaves the byte at 0. Nothing is checked here: the
    // caller knows which cell is meant to fail.
    std::vector<std::pair<int, uint8_t>> echoes;
    for (int i = 0; i < n; ++i) {
        uint8_t b = static_cast<uint8_t>(i * 3);
        link.SendBuffer(&b, 1);
        uint8_t echo = 0;
        int got = link.ReceiveOnce(&echo, 1, timeoutMs);
        echoes.emplace_back(got, echo);
    }
    return echoes;
}

// One kind of echo fault with what the reader should see at that cell: how many bytes come, and
// whether the first of them is the true echo.
struct EchoCase {
    sim::EchoFault kind;
    int expectedCount;  // what the receive at the faulty cell brings
    bool firstIsEcho;
};

TEST_F(SimTest, EchoFaultsAtCellK) {
    const int k = 10;
    // Must stay longer than the 300 ms that WriteCells waits for a missing echo. With a shorter
    // stall the simulator would abandon the write before cell k + 1 is sent.
    sim.SetWriteStallMs(1000);
    for (const EchoCase& c : {EchoCase{sim::EchoFault::kMissing, 0, false},
                              EchoCase{sim::EchoFault::kWrong, 1, false},
                              EchoCase{sim::EchoFault::kWithExtraBytes, 3, true}}) {
        // Cell 10 really carries 30, so the false echo 0x77 cannot be mistaken for it.
        sim.SetEchoFault(k, c.kind, 0x77);
        Send(proto::kStopWrite);
        auto echoes = WriteCells(*link, k + 2);
        for (int i = 0; i < k; ++i) {
            ASSERT_EQ(echoes[static_cast<size_t>(i)].first, 1) << "cell " << i;
            ASSERT_EQ(echoes[static_cast<size_t>(i)].second, static_cast<uint8_t>(i * 3));
        }
        auto [count, first] = echoes[static_cast<size_t>(k)];
        EXPECT_EQ(count, c.expectedCount) << static_cast<int>(c.kind);
        if (c.kind == sim::EchoFault::kWrong) {
            EXPECT_EQ(first, 0x77);
        }
        if (c.firstIsEcho) {
            EXPECT_EQ(first, static_cast<uint8_t>(k * 3));
        }
        EXPECT_EQ(echoes[static_cast<size_t>(k + 1)].first, 1);  // the cells after are echoed
        auto commands = sim.Commands();
        ASSERT_EQ(commands.back().name, "fiuw");
        // All 12 bytes sent are recorded, the faulty cell's too: the fault touches the echo, not
        // what the simulator takes in.
        EXPECT_EQ(commands.back().data.size(), size_t{k + 2});
        // Let the simulator abandon this write before the next case.
        EXPECT_TRUE(sim.WritingTable());
        // The write still waits for the rest of the table, and only the stall limit ends it. The
        // faster clock cuts that second to about 50 ms; speed 1 must be back before the next case,
        // whose receive timeouts are meant as real time.
        plat::Clock::SetSpeed(20);
        ASSERT_TRUE(sim.WaitFor([&] { return !sim.WritingTable(); }));
        plat::Clock::SetSpeed(1);
        // Bytes or records left over from this case would be read as part of the next.
        Drain(50);
        sim.ClearRecords();
    }
}

TEST_F(SimTest, TableReplyFaults) {
    sim::Table t = sim::DefaultTable();
    struct Case {
        sim::TableReplyFault kind;
        int count;
        size_t expectedSize;
    };
    // To the reader a short reply of 0 bytes looks the same as a missing one, while 391 stops one
    // cell before the end. The corrupt reply keeps its full length, and only cell 300 changes, to
    // 0xEE.
    for (const Case& c : {Case{sim::TableReplyFault::kMissing, 0, 0},
                          Case{sim::TableReplyFault::kShort, 391, 391},
                          Case{sim::TableReplyFault::kShort, 0, 0},
                          Case{sim::TableReplyFault::kCorruptCell, 0, 392}}) {
        sim.SetTableReplyFault(c.kind, c.count, 300, 0xEE);
        Send(proto::kReadTable);
        std::vector<uint8_t> got = Receive(proto::kTableSize, 300);
        ASSERT_EQ(got.size(), c.expectedSize) << static_cast<int>(c.kind);
        for (size_t i = 0; i < got.size(); ++i) {
            uint8_t want = (c.kind == sim::TableReplyFault::kCorruptCell && i == 300) ? 0xEE : t[i];
            ASSERT_EQ(got[i], want) << "cell " << i;
        }
        Drain(50);  // a short reply leaves its bytes at the buffer's head
    }
}

TEST_F(SimTest, TableReplyFaultAfterGoodReplies) {
    // The skip of 1 lets the first reply through whole; the second is cut at 100 bytes.
    sim.SetTableReplyFault(sim::TableReplyFault::kShort, 100, 0, 0, /*skip=*/1);
    Send(proto::kReadTable);
    EXPECT_EQ(Receive(proto::kTableSize).size(), 392u);
    Send(proto::kReadTable);
    EXPECT_EQ(Receive(proto::kTableSize, 300).size(), 100u);
    Drain(50);
    sim.ClearFaults();
    Send(proto::kReadTable);
    EXPECT_EQ(Receive(proto::kTableSize).size(), 392u);
}

// Reads `n` frames' worth of bytes and tells, per 10-byte window, whether its CRC matched.
std::vector<bool> CrcPerFrame(sim::SimByteLink& link, int n) {
    // Windows are counted from where reading starts, so entry i stands for frame i only as long as
    // no byte is lost. A short read ends the loop early, so callers check the size before they
    // index.
    std::vector<bool> ok;
    uint8_t f[proto::kFrameSize];
    for (int i = 0; i < n; ++i) {
        if (link.ReceiveBuffer(f, proto::kFrameSize, 1000) != proto::kFrameSize) break;
        ok.push_back(proto::FrameCrcOk(f));
    }
    return ok;
}

TEST_F(SimTest, CorruptedFramesFailTheirCrcAndNoOthers) {
    // Real time, the frames as fast as the line takes them: a receive's second of silence
    // stays a second on a busy machine.
    sim.SetFrameRate(0);
    struct Range {
        uint64_t first, count;
    };
    // Frames are counted from 0 and each range stops before first + count: {10, 5} spoils 10 to
    // 14, and {20, 200} spoils 20 to 219. That leaves 220 to 239 to show that the stream is good
    // again.
    const Range ranges[] = {{3, 1}, {10, 5}, {20, 200}};
    for (const Range& r : ranges) sim.CorruptFrames(r.first, r.count);
    Send(proto::kStopStream);
    std::vector<bool> ok = CrcPerFrame(*link, 240);
    ASSERT_EQ(ok.size(), 240u);
    for (size_t i = 0; i < ok.size(); ++i) {
        bool bad = false;
        for (const Range& r : ranges) bad = bad || (i >= r.first && i < r.first + r.count);
        EXPECT_EQ(ok[i], !bad) << "frame " << i;
    }
}

TEST_F(SimTest, DroppedByteMisalignsTheStream) {
    // Frame 2 loses one byte, so six frames make 59 bytes and frame 3 starts at 29 instead of 30.
    // The window at 20 therefore ends with the first byte of frame 3, and its CRC fails.
    sim.DropFrameByte(2, 4);
    Send(proto::kStopStream);
    std::vector<uint8_t> bytes = Receive(6 * proto::kFrameSize - 1);
    ASSERT_EQ(bytes.size(), size_t{6 * proto::kFrameSize - 1});
    EXPECT_TRUE(proto::FrameCrcOk(bytes.data() + 10));
    EXPECT_FALSE(proto::FrameCrcOk(bytes.data() + 20));
    // One byte later every frame is whole again.
    for (int f = 3; f < 6; ++f) EXPECT_TRUE(proto::FrameCrcOk(bytes.data() + f * 10 - 1)) << f;
}

TEST_F(SimTest, ConnectionDropsAfterNFrames) {
    sim.DropAfterFrames(7);
    Send(proto::kStopStream);
    EXPECT_EQ(Receive(7 * proto::kFrameSize).size(), size_t{7 * proto::kFrameSize});
    uint8_t b = 0;
    // The seven frames sent before the drop are still delivered; the loss shows only at the next
    // read, as an exception.
    EXPECT_THROW(link->ReceiveBuffer(&b, 1, 1000), plat::Exception);
    EXPECT_FALSE(sim.Connected());
}

TEST_F(SimTest, ConnectionDropsAfterNBytesMidReply) {
    sim.DropAfterBytes(100);
    Send(proto::kReadTable);
    std::vector<uint8_t> got;
    try {
        // Bytes are kept as they come, so those received before the drop are still there when the
        // exception ends the loop.
        for (;;) {
            std::vector<uint8_t> more = link->ReceiveData(1000);
            if (more.empty()) break;
            got.insert(got.end(), more.begin(), more.end());
        }
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.ClassName(), "ESimLink");
    }
    EXPECT_EQ(got.size(), 100u);
    EXPECT_FALSE(sim.Connected());
}

TEST_F(SimTest, SilentConverterAnswersNothingButRecords) {
    sim.SetSilent(true);
    Send(proto::kStopVersion);
    Send(proto::kReadTable);
    Send(proto::kStopStream);
    EXPECT_TRUE(Receive(1, 300).empty());
    EXPECT_EQ(sim.CommandCount("fiur"), 1u);
    sim.SetSilent(false);
    Send(proto::kStopVersion);
    EXPECT_FALSE(Drain(100).empty());
}

TEST_F(SimTest, NeverStoppingConverterIgnoresStop) {
    sim.SetNeverStops(true);
    // The setting starts the stream by itself: no stream command has been sent at this point.
    EXPECT_TRUE(sim.Streaming());
    EXPECT_EQ(Receive(proto::kFrameSize).size(), size_t{proto::kFrameSize});
    Send(proto::kStop);
    Send(proto::kReset);
    // The reset was sent after the stop, so once it is recorded both have been received, and the
    // 30 frames below come in spite of them.
    ASSERT_TRUE(sim.WaitForCommand("fiuk"));
    EXPECT_EQ(Receive(30 * proto::kFrameSize).size(), size_t{30 * proto::kFrameSize});
    EXPECT_TRUE(sim.Streaming());
    sim.SetNeverStops(false);
    Send(proto::kStop);
    Drain(100);
    EXPECT_FALSE(sim.Streaming());
}

TEST_F(SimTest, ScriptedFirmwareAnswers) {
    // The -1 leaves the second block without an answer. Four blocks are sent against three
    // scripted answers, and the fourth gets 0x11. All four are kept, answered or not.
    sim.SetFirmwareAnswers({0x22, -1, 0x11});
    Send(proto::kFirmware);
    const std::vector<uint8_t> block = {0x00, 0x02, 0xAB, 0xCD};
    std::vector<int> answers;
    for (int i = 0; i < 4; ++i) {
        Send(block);
        std::vector<uint8_t> a = Receive(1, 300);
        answers.push_back(a.empty() ? -1 : a[0]);
    }
    EXPECT_EQ(answers, (std::vector<int>{0x22, -1, 0x11, 0x11}));
    EXPECT_EQ(sim.FirmwareBlocks().size(), 4u);
}

TEST_F(SimTest, LinkLossThenReconnectFindsTheConverterStillStreaming) {
    Send(proto::kStopStream);
    ASSERT_EQ(Receive(proto::kFrameSize).size(), size_t{proto::kFrameSize});
    sim.DropConnection();
    EXPECT_FALSE(sim.Connected());
    uint8_t b = 0;
    // Frames sent before the drop may still be waiting, so the loop reads on until a read throws.
    EXPECT_THROW(
        {
            for (;;) link->ReceiveBuffer(&b, 1, 1000);
        },
        plat::Exception);
    int fd = sim.Reconnect();
    EXPECT_EQ(fd, sim.ProgramFd());
    EXPECT_TRUE(sim.Connected());
    // The old link belongs to the lost connection, so it is replaced by one on the descriptor that
    // Reconnect returned. No stream command follows: the frames below come from the stream started
    // before the loss.
    link = std::make_unique<sim::SimByteLink>(fd);
    std::vector<uint8_t> frames = Receive(3 * proto::kFrameSize);
    ASSERT_EQ(frames.size(), size_t{3 * proto::kFrameSize});
    // The probe's drain, then the version.
    for (;;) {
        // Stop is repeated until 200 ms pass without a byte. If frames were still coming, the read
        // after the version command would take a frame byte for the version.
        Send(proto::kStop);
        if (Receive(1, 200).empty()) break;
        Drain(0);
    }
    Send(proto::kStopVersion);
    EXPECT_EQ(Receive(1), std::vector<uint8_t>{23});
}

TEST_F(SimTest, ProgramClosingItsEndIsALinkLoss) {
    link->Close();
    // The simulator notices the closed end in its own time, hence the wait.
    EXPECT_TRUE(sim.WaitFor([&] { return !sim.Connected(); }));
    EXPECT_THROW(Send(proto::kStop), plat::Exception);
}

TEST_F(SimTest, ASilentConverterKeepsFirmwareBlocksButAnswersNone) {
    Send(proto::kFirmware);
    // Silence is switched on only after the command is taken, so firmware mode is certain to be on
    // when the block arrives.
    ASSERT_TRUE(sim.WaitForCommand("fiud"));
    sim.SetSilent(true);
    const std::vector<uint8_t> block = {0x00, 0x02, 0xAB, 0xCD};
    Send(block);
    // The block must be taken in while the silence lasts; if it ended sooner, this block could
    // still get an answer.
    ASSERT_TRUE(sim.WaitFor([&] { return sim.FirmwareBlocks().size() == 1; }));
    sim.SetSilent(false);
    Send(block);
    // The first byte to come is the second block's answer: the first got none.
    EXPECT_EQ(Receive(1), std::vector<uint8_t>{proto::kFirmwareAck});
    EXPECT_EQ(sim.FirmwareBlocks().size(), 2u);
}

}  // namespace
}  // namespace simtest
