// The simulated line: latency, byte rate and order.
#include <gtest/gtest.h>

#include "tools/converter-sim/LineModel.h"

namespace {

using sim::LineModel;

// Each call copies into a new vector, so the counts of separate calls do not add up. The cap of 1
// << 20 is far above what these tests push, which leaves time as the only limit. The line is const
// here: looking at due bytes does not remove them.
size_t DueAt(const LineModel& line, double t) {
    std::vector<uint8_t> out;
    return line.CopyDue(t, out, 1 << 20);
}

TEST(LineModelTest, BytesComeOutAfterTheLatencyAtTheByteRate) {
    LineModel line;
    line.Configure(5, 2);  // 5 ms, 2 bytes per ms
    const uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    line.Push(data, 10, 0);
    struct Row {
        double t;
        size_t due;
    };
    // Byte n, counted from 1, is due at 5 + n / 2 ms. At 9.4 ms the line has had 4.4 ms for
    // sending, 8.8 bytes' worth, and only the 8 whole ones count.
    for (Row r : {Row{0, 0}, Row{5, 0}, Row{5.5, 1}, Row{6, 2}, Row{9.4, 8}, Row{10, 10},
                  Row{100, 10}})
        EXPECT_EQ(DueAt(line, r.t), r.due) << "t=" << r.t;
    EXPECT_DOUBLE_EQ(line.NextDueMs(), 5.5);
}

TEST(LineModelTest, ALaterWriteWaitsForTheLineAndKeepsOrder) {
    LineModel line;
    line.Configure(0, 1);
    const uint8_t a[4] = {1, 2, 3, 4};
    const uint8_t b[2] = {9, 8};
    line.Push(a, 4, 0);
    line.Push(b, 2, 1);  // the line is busy until 4 ms
    std::vector<uint8_t> out;
    // The second write starts when the first ends at 4 ms, not at its own 1 ms, so 9 is due at 5
    // ms and 8 at 6 ms.
    EXPECT_EQ(line.CopyDue(5, out, 100), 5u);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 4, 9}));
    line.Drop(3);
    EXPECT_EQ(line.Size(), 3u);
    out.clear();
    EXPECT_EQ(line.CopyDue(6, out, 100), 3u);
    EXPECT_EQ(out, (std::vector<uint8_t>{4, 9, 8}));
}

TEST(LineModelTest, PacketsComeOutWhole) {
    LineModel line;
    line.Configure(0, 1, 4);  // 1 byte per ms, packets of 4
    std::vector<uint8_t> ten(10, 7);
    line.Push(ten.data(), ten.size(), 0);
    struct Row {
        double t;
        size_t due;
    };
    // A packet is due when its last byte is through: 3.9 ms gives nothing, 4 ms gives four bytes.
    for (Row r : {Row{3.9, 0}, Row{4, 4}, Row{7.9, 4}, Row{8, 8}, Row{9.9, 8}, Row{10, 10}})
        EXPECT_EQ(DueAt(line, r.t), r.due) << "t=" << r.t;
    EXPECT_DOUBLE_EQ(line.NextDueMs(), 4);
    line.Drop(4);
    EXPECT_DOUBLE_EQ(line.NextDueMs(), 8);
    line.Drop(4);
    EXPECT_DOUBLE_EQ(line.NextDueMs(), 10);  // the write's last, shorter packet
}

TEST(LineModelTest, UnlimitedRateDeliversAWholeWriteAtOnce) {
    LineModel line;
    line.Configure(2, 0);
    const uint8_t a[3] = {1, 2, 3};
    line.Push(a, 3, 10);
    EXPECT_EQ(DueAt(line, 11.9), 0u);
    EXPECT_EQ(DueAt(line, 12), 3u);
    std::vector<uint8_t> out;
    EXPECT_EQ(line.CopyDue(12, out, 2), 2u);  // the cap
    line.Clear();
    EXPECT_TRUE(line.Empty());
    EXPECT_EQ(line.NextDueMs(), LineModel::kNever);
}

}  // namespace
