#include <gtest/gtest.h>

#include "table/core/History.h"

namespace {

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
    h.Restart(State(0));
    for (int v = 1; v <= 3; ++v) h.Push(State(v));
    EXPECT_EQ(h.Count(), 4);
    EXPECT_EQ(h.Pos(), 4);
    tab::TTabSnapshot s = State(3);
    ASSERT_TRUE(h.Undo(s));
    ASSERT_TRUE(h.Undo(s));
    EXPECT_EQ(s, State(1));
    h.Push(State(9));
    EXPECT_EQ(h.Count(), 3);
    EXPECT_EQ(h.Pos(), 3);
    EXPECT_EQ(h.Entry(2), State(9));
}

TEST(History, UndoAndRedoOnePressAtATime) {
    tab::THistory h;
    h.Restart(State(0));
    for (int v = 1; v <= 3; ++v) h.Push(State(v));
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
        EXPECT_EQ(st.redo ? h.Redo(s) : h.Undo(s), st.ok);
        EXPECT_EQ(s, State(st.state));
        EXPECT_GE(h.Pos(), 1);
        EXPECT_LE(h.Pos(), h.Count());
    }
}

TEST(History, RestartLeavesOneEntry) {
    tab::THistory h;
    h.Push(State(1));
    h.Push(State(2));
    h.Restart(State(5));
    EXPECT_EQ(h.Count(), 1);
    EXPECT_EQ(h.Pos(), 1);
    tab::TTabSnapshot s = State(7);
    EXPECT_FALSE(h.Undo(s));
    EXPECT_FALSE(h.Redo(s));
    EXPECT_EQ(s, State(7));
}

}  // namespace
