// The box of a hole's ellipse, as a repaint hands it to the platform: the
// radius is Scale thou, at least 8, and each side is mapped as any point is
// (thou truncated toward zero by Scale, then the pan), so the box is a pixel
// narrower or wider where the truncation falls. A table of the scales where
// the box changes, with pens on both sides of the origin, mirrored or not.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/test_hooks.h"
#include "render/preview_state.h"
#include "support/temp_dir.h"
#include "support/viewer_window.h"

namespace {

struct Box {
    int Left, Top, Right, Bottom;
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "(" << b.Left << "," << b.Top << ")-(" << b.Right << "," << b.Bottom << ")";
}

class HoleBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = OpenViewerWindowForTest("HoleBoxTest", 1200, 900);
        ASSERT_NE(window_, nullptr);
        // No milling path: the first hole lies at the drill offset; the
        // second 1000 thou right of it (left when mirrored) and 2000 up.
        const std::string script = dir_.Write("board.scr", "");
        dir_.Write("board.drd", "T1\nX0Y0\nX1040Y2080\n");
        std::snprintf(PreviewState.Board.ScriptPath, sizeof PreviewState.Board.ScriptPath, "%s", script.c_str());
    }
    void TearDown() override {
        PreviewState = PreviewStateRecord{};
        ResetWindowsForTest();
    }

    // The boxes of one repaint's ellipses, in the order drawn.
    std::vector<Box> Boxes() {
        const TracedRepaint repaint = RepaintTracedForTest(window_);
        std::vector<Box> boxes;
        for (const std::string& line : repaint.Trace) {
            Box b{};
            if (std::sscanf(line.c_str(), "Ellipse %d %d %d %d", &b.Left, &b.Top, &b.Right, &b.Bottom) == 4) {
                boxes.push_back(b);
            }
        }
        return boxes;
    }

    TempDir dir_;
    HWND window_ = nullptr;
};

struct HoleCase {
    const char* Name;
    int Scale, Mirrored, XDrillOffset, YDrillOffset, XOffset, YOffset;
    Box First, Second;
};

TEST_F(HoleBoxTest, TheBoxIsThePenPlusAndMinusTheRadiusMapped) {
    const HoleCase cases[] = {
        // Scale 1: 8 thou each way, 16 pixels across, about (20, 800).
        {"scale 1 at the origin", 1, 0, 0, 0, 0, 0, {12, 808, 28, 792}, {1012, -1192, 1028, -1208}},
        {"scale 1 mirrored", 1, 1, 0, 0, 0, 0, {12, 808, 28, 792}, {-988, -1192, -972, -1208}},
        {"scale 1, negative pen", 1, 0, -300, -50, 0, 0, {-288, 858, -272, 842}, {712, -1142, 728, -1158}},
        {"scale 1, panned", 1, 1, 100, 200, 400, -300, {512, 308, 528, 292}, {-488, -1692, -472, -1708}},
        // Scale 7: still 8 thou, a pixel and a seventh each way. Truncated
        // toward zero, a box is 3 pixels across at (1000, 2000) (141 to 144)
        // and only 1 where it spans the origin at 3 thou (0 to 1).
        {"scale 7 at the origin", 7, 0, 0, 0, 0, 0, {19, 801, 21, 799}, {161, 516, 164, 514}},
        {"scale 7, a pen of 3 thou", 7, 0, 3, 3, 0, 0, {20, 800, 21, 799}, {162, 515, 164, 513}},
        {"scale 7, a pen of -3 thou", 7, 1, -3, -3, 0, 0, {19, 801, 20, 800}, {-124, 516, -122, 514}},
        {"scale 7, positive pen", 7, 0, 100, 100, 0, 0, {33, 787, 35, 785}, {176, 502, 178, 499}},
        {"scale 7, negative pen", 7, 1, -100, -100, 0, 0, {5, 815, 7, 813}, {-138, 530, -136, 528}},
        // Scale 8: the radius is Scale from here on.
        {"scale 8 at the origin", 8, 0, 0, 0, 0, 0, {19, 801, 21, 799}, {144, 551, 146, 549}},
        {"scale 8, negative pen", 8, 1, -100, -100, 0, 0, {7, 813, 9, 811}, {-118, 564, -116, 562}},
        // At the origin a radius of 8 thou would map to no pixel at all.
        {"scale 9 at the origin", 9, 0, 0, 0, 0, 0, {19, 801, 21, 799}, {130, 579, 132, 577}},
        {"scale 9, positive pen", 9, 0, 100, 100, 0, 0, {30, 790, 32, 788}, {141, 568, 143, 566}},
        {"scale 9, negative pen", 9, 1, -100, -100, 0, 0, {8, 812, 10, 810}, {-103, 590, -101, 588}},
        {"scale 16 at the origin, mirrored", 16, 1, 0, 0, 0, 0, {19, 801, 21, 799}, {-43, 676, -41, 674}},
        {"scale 16, positive pen", 16, 0, 100, 100, 0, 0, {25, 795, 27, 793}, {87, 670, 89, 668}},
        {"scale 16, negative pen", 16, 1, -100, -100, 0, 0, {13, 807, 15, 805}, {-49, 683, -47, 681}},
        {"scale 40, panned", 40, 1, 100, -100, -30, 25, {-9, 828, -7, 826}, {-33, 779, -31, 777}},
        {"scale 40, negative pen", 40, 0, -100, -100, 0, 0, {17, 803, 19, 801}, {41, 754, 43, 752}},
        // A thousand thou per pixel: boxes 1 and 2 pixels across.
        {"scale 1000 across the origin", 1000, 0, 999, -1001, 0, 0, {20, 802, 21, 800}, {20, 800, 22, 799}},
    };
    for (const HoleCase& c : cases) {
        SCOPED_TRACE(c.Name);
        View& view = PreviewState.View;
        view.Scale = c.Scale;
        view.Mirrored = c.Mirrored;
        view.XDrillOffset = c.XDrillOffset;
        view.YDrillOffset = c.YDrillOffset;
        view.XOffset = c.XOffset;
        view.YOffset = c.YOffset;
        EXPECT_EQ(Boxes(), (std::vector<Box>{c.First, c.Second}));
    }
}

}  // namespace
