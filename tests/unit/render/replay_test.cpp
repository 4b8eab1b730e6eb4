// The replay's wait and its row.
#include <gtest/gtest.h>

#include <climits>

#include "render/replay.h"

namespace {

TEST(ReplayWait, PageUpHalvesAndPageDownDoublesWithinOneTo800Milliseconds) {
    EXPECT_EQ(ReplayStartWait, 50);
    const struct {
        int wait, faster, slower;
    } cases[] = {
        {50, 25, 100}, {25, 12, 50}, {12, 6, 24}, {6, 3, 12}, {3, 1, 6}, {2, 1, 4}, {1, 1, 2},
        {100, 50, 200}, {400, 200, 800}, {800, 400, 800}, {799, 399, 800},
        // Outside the bounds (never set so, but kept safe): first brought in.
        {0, 1, 2}, {-7, 1, 2}, {INT_MIN, 1, 2}, {801, 400, 800}, {INT_MAX, 400, 800},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FasterReplayWait(c.wait), c.faster) << c.wait;
        EXPECT_EQ(SlowerReplayWait(c.wait), c.slower) << c.wait;
    }
    // From the start, Page Up reaches the shortest wait and stays there, and
    // Page Down the longest.
    int wait = ReplayStartWait;
    for (int i = 0; i < 20; ++i) wait = FasterReplayWait(wait);
    EXPECT_EQ(wait, 1);
    for (int i = 0; i < 20; ++i) wait = SlowerReplayWait(wait);
    EXPECT_EQ(wait, 800);
}

TEST(ReplayWait, TheRowSaysHowFarItIsAndWhichKeysChangeIt) {
    EXPECT_EQ(ReplayProgressText(120, 276, 50),
              "move 120 of 276, 50 ms a move (Page Up faster, Page Down slower, Escape the rest at once)");
    EXPECT_EQ(ReplayProgressText(1, 1, 800),
              "move 1 of 1, 800 ms a move (Page Up faster, Page Down slower, Escape the rest at once)");
    EXPECT_EQ(ReplayProgressText(2147483647LL, 2147483647LL, 1),
              "move 2147483647 of 2147483647, 1 ms a move (Page Up faster, Page Down slower, Escape the rest at once)");
}

}  // namespace
