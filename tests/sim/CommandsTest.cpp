// The simulator's answer to each command of the protocol.
#include <algorithm>
#include <numeric>

#include "tests/sim/SimFixture.h"

namespace simtest {
namespace {

using sim::Table;

// Drives a started converter simulator over its byte link and checks its answers, its records and
// its state. Where a command brings answer bytes, the tests receive them; where it brings none,
// they wait on the simulator's command counts or state before checking, since a send alone does
// not show that the command was handled. Table contents come from Ramp, whose cells step by one
// and wrap at 256 (Ramp(100) has 255 in cell 155 and 0 in cell 156), so a shifted or lost cell
// shows up. WriteTable passes its count of early progress bytes on to ReceiveProgress. Tests that
// wait out a time-out speed up the clock, which TearDown sets back.
Table Ramp(int start) {
    Table t{};
    for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<uint8_t>(start + static_cast<int>(i));
    return t;
}

TEST_F(SimTest, VersionDefaultsTo23AndIsSettable) {
    Send(proto::kStopVersion);
    EXPECT_EQ(Receive(1), std::vector<uint8_t>{23});
    sim.SetVersion(5);
    Send(proto::kStopVersion);
    EXPECT_EQ(Receive(1), std::vector<uint8_t>{5});
    // One kStopVersion holds two commands, so the two sends leave four names.
    EXPECT_EQ(sim.CommandNames(), (std::vector<std::string>{"fius", "fiuv", "fius", "fiuv"}));
}

TEST_F(SimTest, ReadAnswersTheWorkingTable) {
    sim.SetWorkingTable(Ramp(7));
    Send(proto::kReadTable);
    std::vector<uint8_t> got = Receive(proto::kTableSize);
    Table want = Ramp(7);
    EXPECT_EQ(got, std::vector<uint8_t>(want.begin(), want.end()));
    // 100 ms of silence shows that the answer ends with the table's last cell.
    EXPECT_TRUE(Drain(100).empty());
}

TEST_F(SimTest, GarbageBeforeACommandIsSkipped) {
    // The "fx" is a false start that must not swallow the real "fi" behind it, and the command
    // itself is split over two sends.
    Send(std::vector<uint8_t>{0x00, 'f', 'x', 'f', 'i'});
    Send("uv");
    EXPECT_EQ(Receive(1), std::vector<uint8_t>{23});
}

TEST_F(SimTest, RamUploadReplacesTheWorkingTableOnly) {
    Send(proto::kToRam);
    Table t = Ramp(100);
    Send(std::vector<uint8_t>(t.begin(), t.end()));
    // The upload is not answered, so there is no byte to wait for; the command count tells when
    // the table is in.
    ASSERT_TRUE(sim.WaitForCommand("fiut"));
    EXPECT_EQ(sim.WorkingTable(), t);
    EXPECT_EQ(sim.StoredTable(), sim::DefaultTable());
    EXPECT_TRUE(Drain(100).empty());
}

// data is the magnitude followed by a sign flag, where 1 means negative: {5, 1} gives -5.
struct CorrectionCase {
    std::vector<uint8_t> data;
    int expected;
};

TEST_F(SimTest, CorrectionTakesMagnitudeThenSign) {
    for (const CorrectionCase& c : {CorrectionCase{{5, 1}, -5}, CorrectionCase{{5, 0}, 5},
                                    CorrectionCase{{0, 0}, 0}, CorrectionCase{{44, 0}, 44}}) {
        // The count is taken before the send because earlier passes have already counted a "fiuc".
        // Waiting for just one would return at once on the second pass, with the correction still
        // at -5 instead of 5.
        size_t before = sim.CommandCount("fiuc");
        Send(proto::kCorrection);
        Send(c.data);
        ASSERT_TRUE(sim.WaitForCommand("fiuc", before + 1));
        EXPECT_EQ(sim.LiveCorrection(), c.expected);
        // The record holds the two data bytes without the four letters of the command.
        EXPECT_EQ(sim.Commands().back().data, c.data);
    }
}

TEST_F(SimTest, MafWindowAndTpsSmoothingTakeTheirBytes) {
    Send(proto::kMafWindow);
    Send(std::vector<uint8_t>(proto::kMafWindowData.begin(), proto::kMafWindowData.end()));
    Send(proto::kTpsSmoothing);
    Send(std::vector<uint8_t>{25});
    ASSERT_TRUE(sim.WaitForCommand("fiub"));
    EXPECT_EQ(sim.LastMafWindowData(), (std::vector<uint8_t>{0x00, 0xFF}));
    // The smoothing byte has no field of its own to read back: it lands in cell 261 of the working
    // table.
    EXPECT_EQ(sim.WorkingTable()[261], 25);
    EXPECT_TRUE(Drain(100).empty());
}

TEST_F(SimTest, DataThatStallsIsDroppedAndCommandsGoOn) {
    // At speed 20 the 300 ms time-out set below passes in about 15 ms of real time.
    plat::Clock::SetSpeed(20);
    sim.SetDataTimeoutMs(300);
    Send(proto::kCorrection);
    // Only the magnitude is sent; the sign byte that would complete the command never comes.
    Send(std::vector<uint8_t>{9});
    ASSERT_TRUE(sim.WaitFor([&] {
        // The emptiness check must come first, as back() on an empty list is undefined and the
        // poll may run before anything is recorded.
        auto c = sim.Commands();
        return !c.empty() && c.back().name == "fiuc" && !c.back().complete;
    }));
    // The lone magnitude 9 must not be applied as a correction.
    EXPECT_EQ(sim.LiveCorrection(), 0);
    Send(proto::kStopVersion);
    EXPECT_EQ(Receive(1), std::vector<uint8_t>{23});
}

// Writes every cell as the table write does, each after the echo of the one before.
// Returns how many progress bytes came with the last echo.
size_t WriteTable(sim::SimByteLink& link, const Table& table) {
    size_t early = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        link.SendBuffer(&table[i], 1);
        uint8_t echo = 0;
        // n counts all the bytes the receive brought, although only the first is stored in echo.
        // For the last cell the check below accepts n of 1 or more, because max(n, 1) then equals
        // n; for the other cells it must be exactly 1.
        const int n = link.ReceiveOnce(&echo, 1, LongMs());
        // The last echo may arrive together with the first EEPROM progress bytes.
        EXPECT_EQ(n, i + 1 < table.size() ? 1 : std::max(n, 1)) << "cell " << i;
        EXPECT_EQ(echo, table[i]) << "cell " << i;
        // After a failed cell the rest would be out of step, or would each wait out the long
        // time-out, so the loop ends here. The last cell is exempt because n above 1 is normal
        // there.
        if (n != 1 && i + 1 < table.size()) break;
        // With the last echo and a burst of 8 in one receive, n is 9 and early becomes 8. The max
        // keeps a failed receive from turning into a huge unsigned count.
        early += static_cast<size_t>(std::max(n - 1, 0));
    }
    return early;
}

TEST_F(SimTest, TableWriteEchoesEachByteThenReportsEepromProgressAndStores) {
    sim.SetEepromProgress(392, 8, 1);
    Send(proto::kStopWrite);
    Table t = Ramp(3);
    const size_t early = WriteTable(*link, t);
    // WriteTable reports with EXPECT, which does not stop its caller; without this check a broken
    // write would go on to wait for progress that may never come.
    ASSERT_FALSE(HasFailure());
    // Counting starts at early, since those bytes have already been taken off the link. A receive
    // that ran past 392 would leave a larger last total, so too many bytes fail here as well.
    EXPECT_EQ(ReceiveProgress(392, early).back(), 392u);
    // The simulator may still be finishing the command when the last progress byte has been read,
    // so the flag is polled.
    ASSERT_TRUE(sim.WaitFor([&] { return sim.Commands().back().complete; }));
    EXPECT_EQ(sim.CommandNames(), (std::vector<std::string>{"fius", "fiuw"}));
    EXPECT_EQ(sim.StoredTable(), t);
    EXPECT_EQ(sim.WorkingTable(), t);
    EXPECT_EQ(sim.Commands().back().data, std::vector<uint8_t>(t.begin(), t.end()));
}

TEST_F(SimTest, EepromBurstsArriveWhole) {
    sim.SetEepromProgress(398, 8, 20);
    Send(proto::kStopWrite);
    const size_t early = WriteTable(*link, sim::DefaultTable());
    ASSERT_FALSE(HasFailure());
    // A busy reader may find two bursts waiting at once, but never part of one: every
    // receive ends where a burst ends (49 of 8, then 6).
    const std::vector<size_t> totals = ReceiveProgress(398, early);
    EXPECT_EQ(totals.back(), 398u);
    // A total of 16 (two bursts at once) or 398 passes, while 12 would mean a split burst. A
    // non-zero early is the first total in the list, so the bytes that came with the last echo are
    // checked too.
    for (size_t got : totals)
        EXPECT_TRUE(got % 8 == 0 || got == 398) << "a receive ended at byte " << got;
}

TEST_F(SimTest, TableWriteThatStallsStoresNothing) {
    plat::Clock::SetSpeed(20);
    // 500 ms at speed 20 is about 25 ms of real time.
    sim.SetWriteStallMs(500);
    Send(proto::kStopWrite);
    Send(std::vector<uint8_t>{1, 2, 3});
    // The echoes must be read off first, or they would be taken for the version answer further
    // down.
    EXPECT_EQ(Receive(3, LongMs()), (std::vector<uint8_t>{1, 2, 3}));  // the echoes
    ASSERT_TRUE(sim.WaitForCommand("fiuw"));
    // Once the write is abandoned the converter takes commands again.
    ASSERT_TRUE(sim.WaitFor([&] { return !sim.WritingTable(); }));
    EXPECT_EQ(sim.Commands().back().data, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(sim.Commands().back().complete);
    Send(proto::kStopVersion);
    // The version is the next byte: the abandoned write sent nothing more.
    EXPECT_EQ(Receive(1, LongMs()), std::vector<uint8_t>{23});
    // The three cells received must not reach the stored table, not even in part.
    EXPECT_EQ(sim.StoredTable(), sim::DefaultTable());
}

TEST_F(SimTest, ResetRestoresTheStoredTableStopsTheStreamAndClearsCorrection) {
    sim.SetWorkingTable(Ramp(50));
    sim.SetLiveCorrection(-4);
    Send(proto::kStopStream);
    // One whole frame proves that the stream runs before the reset; otherwise the check that it
    // stopped would prove nothing.
    ASSERT_EQ(Receive(proto::kFrameSize).size(), size_t{proto::kFrameSize});
    Send(proto::kReset);
    ASSERT_TRUE(sim.WaitForCommand("fiuk"));
    EXPECT_FALSE(sim.Streaming());
    // No table write took place here, so the stored table that the reset brings back is still the
    // default one.
    EXPECT_EQ(sim.WorkingTable(), sim::DefaultTable());
    EXPECT_EQ(sim.LiveCorrection(), 0);
}

TEST_F(SimTest, TpsCalibrationTakesTheCurrentThrottleCode) {
    // -1 stands for "not calibrated yet", a value no throttle byte can have.
    EXPECT_EQ(sim.TpsCalibratedCode(), -1);
    Send(proto::kStopStream);
    // The throttle code is taken from a live frame instead of being written down as a number, so
    // the test does not depend on the model's idle value.
    std::vector<uint8_t> frame = Receive(proto::kFrameSize);
    ASSERT_EQ(frame.size(), size_t{proto::kFrameSize});
    Send(proto::kStop);
    Drain();
    Send(proto::kTpsCalibrate);
    ASSERT_TRUE(sim.WaitForCommand("fiuz"));
    // The default cycle starts at idle: closed throttle.
    EXPECT_EQ(sim.TpsCalibratedCode(), frame[proto::kTps]);
}

TEST_F(SimTest, FirmwareBlocksAreKeptAndAcknowledged) {
    Send(proto::kFirmware);
    // A block opens with its data length in two bytes, high byte first: 0x00 0x03 announces three
    // bytes.
    std::vector<uint8_t> block1 = {0x00, 0x03, 0xA1, 0xA2, 0xA3};
    std::vector<uint8_t> block2(258, 0x5C);
    // 0x01 0x00 is a length of 256, which makes 258 bytes with the header. It shows that the high
    // byte counts.
    block2[0] = 0x01;
    block2[1] = 0x00;
    Send(block1);
    EXPECT_EQ(Receive(1), std::vector<uint8_t>{proto::kFirmwareAck});
    Send(block2);
    EXPECT_EQ(Receive(1), std::vector<uint8_t>{proto::kFirmwareAck});
    // Blocks are kept with their two length bytes, not just their data.
    EXPECT_EQ(sim.FirmwareBlocks(), (std::vector<std::vector<uint8_t>>{block1, block2}));
    EXPECT_TRUE(sim.InFirmwareMode());
}

TEST_F(SimTest, FirmwareModeEndsAfterSilence) {
    plat::Clock::SetSpeed(20);
    sim.SetFirmwareIdleMs(1000);
    Send(proto::kFirmware);
    Send(std::vector<uint8_t>{0x00, 0x01, 0x42});
    EXPECT_EQ(Receive(1), std::vector<uint8_t>{proto::kFirmwareAck});
    // Sent too early, the version command would be read as a block header: 'f' 'i' is 0x66 0x69, a
    // length of 26217. The mode must have ended first.
    ASSERT_TRUE(sim.WaitFor([&] { return !sim.InFirmwareMode(); }));
    Send(proto::kStopVersion);
    EXPECT_EQ(Receive(1), std::vector<uint8_t>{23});
}

TEST_F(SimTest, EverythingReceivedIsRecorded) {
    Send(proto::kStopVersion);
    Receive(1);
    Send(proto::kCorrection);
    Send(std::vector<uint8_t>{1, 0});
    ASSERT_TRUE(sim.WaitForCommand("fiuc"));
    // The raw record holds commands and their data alike, in order of arrival.
    std::vector<uint8_t> want = {'f', 'i', 'u', 's', 'f', 'i', 'u', 'v',
                                 'f', 'i', 'u', 'c', 1, 0};
    EXPECT_EQ(sim.ReceivedBytes(), want);
    sim.ClearRecords();
    EXPECT_TRUE(sim.ReceivedBytes().empty());
    EXPECT_TRUE(sim.Commands().empty());
}

// An owner that runs for hours keeps no records: after a stream, the live corrections of
// an autocorrection, a table write and a firmware block nothing is kept, the counts are
// right and every answer is as with records.
TEST_F(SimTest, WithRecordsOffNothingIsKeptWhileCountsAndAnswersGoOn) {
    Send(proto::kStopVersion);
    EXPECT_EQ(Receive(1), std::vector<uint8_t>{23});
    sim.SetRecording(false);  // what was kept goes too
    EXPECT_TRUE(sim.ReceivedBytes().empty());
    EXPECT_TRUE(sim.Commands().empty());

    Send(proto::kStopStream);
    for (int i = 0; i < 20; ++i) {
        const std::vector<uint8_t> frame = Receive(proto::kFrameSize);
        // The length is asserted before the CRC check, which reads a whole frame from the pointer.
        ASSERT_EQ(frame.size(), size_t{proto::kFrameSize});
        EXPECT_TRUE(proto::FrameCrcOk(frame.data())) << "frame " << i;
    }
    constexpr int kCorrections = 300;
    for (int i = 1; i <= kCorrections; ++i) {
        // Odd steps are negative and even ones positive, with magnitudes from 0 to 39.
        const auto data = proto::CorrectionData(i % 2 ? -(i % 40) : i % 40);
        Send(proto::kCorrection);
        Send(std::vector<uint8_t>(data.begin(), data.end()));
    }
    ASSERT_TRUE(sim.WaitForCommand("fiuc", kCorrections));
    // 300 % 40 is 20, and step 300 is even, so the last correction is +20. An odd kCorrections
    // would need the negative value here.
    EXPECT_EQ(sim.LiveCorrection(), kCorrections % 40);
    Send(proto::kStop);
    // Frames left on the link would otherwise be read as echoes by WriteTable.
    Drain();

    sim.SetEepromProgress(8, 8, 1, 0);
    Send(proto::kStopWrite);
    const Table t = Ramp(9);
    const size_t early = WriteTable(*link, t);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(ReceiveProgress(8, early).back(), 8u);
    // With records off there is no last command whose complete flag could be polled, so the test
    // watches the write state.
    ASSERT_TRUE(sim.WaitFor([&] { return !sim.WritingTable(); }));
    EXPECT_EQ(sim.StoredTable(), t);
    Send(proto::kFirmware);
    Send(std::vector<uint8_t>{0x00, 0x02, 0xA1, 0xA2});
    EXPECT_EQ(Receive(1), std::vector<uint8_t>{proto::kFirmwareAck});

    EXPECT_TRUE(sim.ReceivedBytes().empty());
    EXPECT_TRUE(sim.Commands().empty());
    EXPECT_TRUE(sim.CommandNames().empty());
    EXPECT_TRUE(sim.FirmwareBlocks().empty());
    EXPECT_EQ(sim.FirmwareBlockCount(), 1u);
    // "fius" counts four times: once each in the version, stream, stop and write sequences. The
    // first of them came before recording was switched off, so doing that does not reset the
    // counts.
    const std::pair<const char*, size_t> counts[] = {
        {"fius", 4}, {"fiuv", 1}, {"fiul", 1}, {"fiuc", kCorrections}, {"fiuw", 1}, {"fiud", 1},
        {"fiur", 0}};
    for (const auto& [name, n] : counts) EXPECT_EQ(sim.CommandCount(name), n) << name;
}

TEST_F(SimTest, FirmwareBlockContentIsNeverTakenAsACommand) {
    Send(proto::kFirmware);
    // A block whose content spells "fiur", "fiuk" and "fiud": kept as firmware, one answer.
    const std::string text = "fiurfiukfiud";
    // The text has 12 characters, so the header is 0x00 0x0C.
    std::vector<uint8_t> block = {0x00, static_cast<uint8_t>(text.size())};
    block.insert(block.end(), text.begin(), text.end());
    Send(block);
    EXPECT_EQ(Receive(1), std::vector<uint8_t>{proto::kFirmwareAck});
    EXPECT_EQ(sim.FirmwareBlocks(), std::vector<std::vector<uint8_t>>{block});
    EXPECT_EQ(sim.CommandNames(), std::vector<std::string>{"fiud"});
    // Nothing follows the answer: the table was not sent.
    Send(std::vector<uint8_t>{0x00, 0x00});
    // A block of length zero is acknowledged and kept too. Had "fiur" inside the block been
    // obeyed, table bytes would stand in front of this answer.
    EXPECT_EQ(Receive(1), std::vector<uint8_t>{proto::kFirmwareAck});
    EXPECT_EQ(sim.FirmwareBlocks().size(), 2u);
}

TEST_F(SimTest, FirmwareModeStopsTheStreamSoThatAPurgeEnds) {
    Send(proto::kStopStream);
    ASSERT_EQ(Receive(proto::kFrameSize).size(), size_t{proto::kFrameSize});
    Send(proto::kFirmware);
    ASSERT_TRUE(sim.WaitForCommand("fiud"));
    // The frames in flight end; a converter that went on streaming would never fall
    // silent (the loop stops at a bound instead of running forever).
    size_t tail = 0;
    // Drain has no upper limit and would hang on an endless stream, hence the hand-written loop,
    // which reads single bytes until 300 ms pass without one.
    uint8_t b = 0;
    while (tail < 10000 && link->ReceiveBuffer(&b, 1, 300) == 1) ++tail;
    EXPECT_LT(tail, 10000u);
    EXPECT_FALSE(sim.Streaming());
    EXPECT_TRUE(sim.InFirmwareMode());
    Send(std::vector<uint8_t>{0x00, 0x01, 0x42});
    EXPECT_EQ(Receive(1), std::vector<uint8_t>{proto::kFirmwareAck});
}

}  // namespace
}  // namespace simtest
