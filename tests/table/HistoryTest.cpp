/*
 * Checks the undo history through a position and a snapshot that the caller owns: Restart and Push
 * record states, while Undo and Redo move the position and write the state they reach into the
 * snapshot. The position is the number of the current entry counted from 1, so a step that would
 * leave 1..Count() fails and leaves the snapshot as it was.
 */
#include <gtest/gtest.h>

#include "table/core/History.h"

namespace {

// Marks one cell in each of four arrays of the snapshot, so a comparison also notices an array
// that was not stored or restored.
tab::TTabSnapshot State(int v) {
    tab::TTabSnapshot s;
    s.FTabImage[0] = v;
    s.FEditMarks[391] = v;
    s.FTrainedMarks[1] = v;
    s.FTrained[255] = v;
    return s;
}

TEST(History, PushesCountAndDropRedoEntries) {
    tab::THistory h;
    int32_t pos = 0;
    h.Restart(pos, State(0));
    for (int v = 1; v <= 3; ++v) h.Push(pos, State(v));
    EXPECT_EQ(h.Count(), 4);
    EXPECT_EQ(pos, 4);
    tab::TTabSnapshot s = State(3);
    ASSERT_TRUE(h.Undo(pos, s));
    ASSERT_TRUE(h.Undo(pos, s));
    EXPECT_EQ(s, State(1));
    // Two undos from entry 4 end at entry 2, so this push drops states 2 and 3 and becomes entry
    // 3, index 2.
    h.Push(pos, State(9));
    EXPECT_EQ(h.Count(), 3);
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(h.Entry(2), State(9));
}

TEST(History, UndoAndRedoOnePressAtATime) {
    tab::THistory h;
    int32_t pos = 0;
    h.Restart(pos, State(0));
    for (int v = 1; v <= 3; ++v) h.Push(pos, State(v));
    tab::TTabSnapshot s = State(3);
    // Each row: redo?, expected success, expected state afterwards.
    struct Step {
        bool redo;
        bool ok;
        int state;
    } steps[] = {{false, true, 2}, {false, true, 1}, {false, true, 0}, {false, false, 0},
                 {true, true, 1},  {true, true, 2},  {true, true, 3},  {true, false, 3},
                 {false, true, 2}};
    for (const Step& st : steps) {
        EXPECT_EQ(st.redo ? h.Redo(pos, s) : h.Undo(pos, s), st.ok);
        EXPECT_EQ(s, State(st.state));
        EXPECT_GE(pos, 1);
        EXPECT_LE(pos, h.Count());
    }
}

TEST(History, RestartLeavesOneEntry) {
    tab::THistory h;
    int32_t pos = 0;
    h.Push(pos, State(1));
    h.Push(pos, State(2));
    h.Restart(pos, State(5));
    EXPECT_EQ(h.Count(), 1);
    EXPECT_EQ(pos, 1);
    tab::TTabSnapshot s = State(7);
    EXPECT_FALSE(h.Undo(pos, s));
    EXPECT_FALSE(h.Redo(pos, s));
    EXPECT_EQ(s, State(7));
}

}  // namespace
