// The drill offset found from the pads: contours that are pads and those
// that are not, the fit on plain points, on generated boards through the
// files, on the bundled example, and through key G and pelmorath-render.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "render/drill_alignment.h"
#include "render/preview_state.h"
#include "shell/commands.h"
#include "support/generated_board.h"
#include "support/temp_dir.h"
#include "unit/shell/shell_fixture.h"

namespace {

const std::string ExampleScript = PELMORATH_FIXTURES "/../../examples/demo.scr";

std::vector<PlanePoint> Closed(std::vector<PlanePoint> points) {
    points.push_back(points.front());
    return points;
}

struct ContourCase {
    const char* Name;
    std::vector<PlanePoint> Points;
    bool Pad;
    PlanePoint Centre;
};

TEST(PadCentre, CompactSmallClosedWiresArePadsAtTheirAreaCentroid) {
    const ContourCase cases[] = {
        {"square", Closed({{0, 0}, {60, 0}, {60, 60}, {0, 60}}), true, {30, 30}},
        {"square, the other way round", Closed({{0, 0}, {0, 60}, {60, 60}, {60, 0}}), true, {30, 30}},
        {"octagon", Closed({{20, 0}, {40, 0}, {60, 20}, {60, 40}, {40, 60}, {20, 60}, {0, 40}, {0, 20}}), true, {30, 30}},
        {"2:1 rectangle", Closed({{100, 100}, {180, 100}, {180, 140}, {100, 140}}), true, {140, 120}},
        // Many corners along one side pull the mean of the points, not the centroid.
        {"square with a crowded side",
         Closed({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}, {60, 0}, {60, 60}, {0, 60}}), true, {30, 30}},
        // A square with a roof: 3600 square thou centred at 30 and 900 at 70.
        {"house", Closed({{0, 0}, {60, 0}, {60, 60}, {30, 90}, {0, 60}}), true, {30, 38}},
        {"right triangle, too pointed", Closed({{0, 0}, {90, 0}, {0, 90}}), false, {}},
        {"closed within two thou", {{0, 0}, {60, 0}, {60, 60}, {0, 60}, {0, 2}}, true, {30, 30}},
        {"three thou short of closed", {{0, 0}, {60, 0}, {60, 60}, {0, 60}, {0, 3}}, false, {}},
        {"open path", {{0, 0}, {60, 0}, {60, 60}}, false, {}},
        {"3:1 stretch of trace", Closed({{0, 0}, {150, 0}, {150, 50}, {0, 50}}), false, {}},
        {"long thin trace", Closed({{0, 0}, {1000, 0}, {1000, 30}, {0, 30}}), false, {}},
        {"board outline", Closed({{0, 0}, {4000, 0}, {4000, 3000}, {0, 3000}}), false, {}},
        {"square just too large", Closed({{0, 0}, {401, 0}, {401, 401}, {0, 401}}), false, {}},
        {"square just small enough", Closed({{0, 0}, {400, 0}, {400, 400}, {0, 400}}), true, {200, 200}},
        {"no area", Closed({{0, 0}, {60, 0}, {30, 0}}), false, {}},
        {"a point", {{5, 5}}, false, {}},
    };
    for (const ContourCase& c : cases) {
        SCOPED_TRACE(c.Name);
        PlanePoint centre{-1, -1};
        ASSERT_EQ(PadCentreOfContour(c.Points.data(), c.Points.size(), &centre), c.Pad);
        if (!c.Pad) continue;
        EXPECT_NEAR(centre.X, c.Centre.X, 1e-9);
        EXPECT_NEAR(centre.Y, c.Centre.Y, 1e-9);
    }
}

TEST(FitDrillToPads, RoundsToTheWholeThouNearestTheMatchedHoles) {
    // Holes 0.4 thou short in X and 0.6 thou past in Y of (700, -300) from
    // their pads: the nearest whole offset is (700, -301).
    std::vector<PlanePoint> pads, holes;
    for (int i = 0; i < 12; ++i) {
        const PlanePoint pad{100.0 * i + 37 * (i % 3), 55.0 * (i % 4) + 900};
        pads.push_back(pad);
        holes.push_back({pad.X - 700 + 0.4, pad.Y + 300 + 0.6});
    }
    const DrillFit fit = FitDrillToPads(pads, holes);
    ASSERT_TRUE(fit.Found) << fit.Note;
    EXPECT_EQ(fit.XOffset, 700);
    EXPECT_EQ(fit.YOffset, -301);
    EXPECT_EQ(fit.Matched, 12);
    EXPECT_EQ(fit.Note, "drill alignment: drill offset (700,-301), 12 of 12 holes on pads");
}

TEST(FitDrillToPads, PadsAtOneSpotCountOnce) {
    // Pads of a part at whole and half thou, its holes (1200, -800) from them,
    // and a hole of its own at the pad at (0, 0).
    std::vector<PlanePoint> pads, holes;
    for (int i = 0; i < 40; ++i) {
        const PlanePoint pad{100.0 * (i % 10) + 0.5 * (i % 3), 300.0 * (i / 10) - 0.5 * (i % 2)};
        pads.push_back(pad);
        holes.push_back({pad.X - 1200, pad.Y + 800});
    }
    // Every pad three times over, as a pad milled in three passes; and 5,000
    // wires more at the first pad, within a hundredth of a thou of it, beside
    // a pad without a hole 15 thou from the second.
    std::vector<PlanePoint> repeated;
    for (int pass = 0; pass < 3; ++pass) repeated.insert(repeated.end(), pads.begin(), pads.end());
    std::vector<PlanePoint> crowded = pads;
    for (int i = 0; i < 5000; ++i) crowded.push_back({pads[0].X + 0.01 * (i % 71) / 71, pads[0].Y + 0.01 * (i % 67) / 67});
    crowded.push_back({pads[1].X - 15, pads[1].Y});
    for (const auto* board : {&pads, &repeated, &crowded}) {
        const DrillFit fit = FitDrillToPads(*board, holes);
        ASSERT_TRUE(fit.Found) << fit.Note;
        EXPECT_EQ(fit.XOffset, 1200);
        EXPECT_EQ(fit.YOffset, -800);
        EXPECT_EQ(fit.Matched, 40);
    }
}

struct DeclineCase {
    const char* Name;
    std::vector<PlanePoint> Pads;
    std::vector<PlanePoint> Holes;
    const char* Says;
};

TEST(FitDrillToPads, DeclinesWithAReason) {
    // One part's pattern of five holes, and two copies of its pads.
    const std::vector<PlanePoint> part{{0, 0}, {100, 0}, {200, 0}, {0, 300}, {250, 300}};
    std::vector<PlanePoint> twice;
    for (const PlanePoint& p : part) twice.push_back({p.X + 1000, p.Y + 1000});
    for (const PlanePoint& p : part) twice.push_back({p.X + 3000, p.Y + 1500});
    const DeclineCase cases[] = {
        {"no holes", part, {}, "the drill file has no holes"},
        {"no pads", {}, part, "no pads found in the milling path"},
        {"one hole, two pads", {{0, 0}, {500, 500}}, {{40, 40}}, "fit about equally well"},
        {"one part, two places", twice, part, "fit about equally well"},
        {"two of five holes on pads at best", {{0, 0}, {100, 0}}, part, "at best 2 of 5 holes fall on pads"},
    };
    for (const DeclineCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const DrillFit fit = FitDrillToPads(c.Pads, c.Holes);
        EXPECT_FALSE(fit.Found);
        EXPECT_NE(fit.Note.find(c.Says), std::string::npos) << fit.Note;
        EXPECT_NE(fit.Note.find("the drill offset is unchanged"), std::string::npos) << fit.Note;
    }
}

// The board in a folder of its own, as a user has it: script and drill file side by side.
class BoardFiles {
public:
    explicit BoardFiles(const GeneratedBoard& board) {
        script_ = dir_.Write("board.scr", board.Script);
        dir_.Write("board.drd", board.Drill);
    }
    const std::string& Script() const { return script_; }

private:
    TempDir dir_;
    std::string script_;
};

// What the last Align found, and its note.
DrillFit LastFit;
const char* AlignmentNote() { return LastFit.Note.c_str(); }

// AlignDrillOffset on a script with the view's other fields as a fresh start.
bool Align(const std::string& script, int mirrored, int startX = 17, int startY = -5) {
    PreviewState = PreviewStateRecord{};
    std::snprintf(PreviewState.Board.ScriptPath, sizeof PreviewState.Board.ScriptPath, "%s", script.c_str());
    PreviewState.View.Mirrored = mirrored;
    PreviewState.View.XDrillOffset = startX;
    PreviewState.View.YDrillOffset = startY;
    LastFit = AlignDrillOffset();
    return LastFit.Found;
}

TEST(AlignDrillOffset, FindsTheTrueOffsetOnEveryGeneratedBoard) {
    int boards = 0;
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        BoardRecipe recipe;
        recipe.Pads = 12 + static_cast<int>(seed * 7 % 150);
        const GeneratedBoard board = GenerateBoard(seed, recipe);
        if (board.Holes == 0) continue;
        const BoardFiles files(board);
        // Every pad and nothing else: the thin closed traces and the outline are not pads.
        EXPECT_EQ(ReadAlignmentInput(files.Script().c_str(), true).Pads.size(), static_cast<std::size_t>(board.Pads))
            << "seed " << seed;
        for (int mirrored = 0; mirrored <= 1; ++mirrored) {
            SCOPED_TRACE("seed " + std::to_string(seed) + (mirrored ? ", mirrored" : ", not mirrored"));
            ASSERT_TRUE(Align(files.Script(), mirrored)) << AlignmentNote();
            const int expectX = mirrored ? -board.TrueX : board.TrueX;
            EXPECT_LE(std::abs(PreviewState.View.XDrillOffset - expectX), 1) << AlignmentNote();
            EXPECT_LE(std::abs(PreviewState.View.YDrillOffset - board.TrueY), 1) << AlignmentNote();
        }
        ++boards;
    }
    EXPECT_GE(boards, 300);
}

// The fit of a generated board of parts, read from its files as G reads them.
DrillFit FitPartsBoard(const PartsBoard& board, int mirrored) {
    const BoardFiles files(board);
    const AlignmentInput input = ReadAlignmentInput(files.Script().c_str(), mirrored != 0);
    EXPECT_EQ(input.Pads.size(), static_cast<std::size_t>(board.Pads));
    EXPECT_EQ(input.Holes.size(), static_cast<std::size_t>(board.Holes));
    return FitDrillToPads(input.Pads, input.Holes);
}

struct PartsCase {
    const char* Name;
    uint64_t Seed;
    PartsRecipe Recipe;
    int Mirrored;
    // Found: the offset, the holes on pads, the note of a close runner-up.
    int X, Y, Matched;
    const char* AlsoClose;
    const char* Declines;  // not found: the whole note
};

const char* const Unchanged = "; the drill offset is unchanged";

TEST(FitDrillToPads, OnBoardsOfParts) {
    const std::string mirroredNote =
        std::string("drill alignment: the holes fit the board mirrored: the drill file may be for the other side") + Unchanged;
    const PartsCase cases[] = {
        // A pitch shift along the rows keeps all but each row's end on pads.
        {"headers along X and DIPs", 3, {.Headers = 6, .AllAlongX = true, .Dips = 2}, 1,
         469, 688, 233, "also close: (369,688), 223 of 237", nullptr},
        {"headers along X and DIPs, not mirrored", 4, {.Headers = 6, .AllAlongX = true, .Dips = 2}, 0,
         956, 1550, 160, "also close: (856,1550), 150 of 164", nullptr},
        // Two rows: the shift loses two holes, no more than a part twice may.
        {"two headers side by side", 5, {.Headers = 2, .AllAlongX = true, .Dips = 0, .SurfacePads = 0}, 1, 0, 0, 0, "",
         "drill alignment: (1787,604) and (1687,604) fit about equally well (50 and 48 of 54 holes on pads)"},
        {"headers both ways, DIPs, two-pad parts", 5, {.Headers = 4, .Dips = 2, .TwoPadParts = 8, .SurfacePads = 10}, 1,
         979, -96, 144, "", nullptr},
        {"more pads without holes than with", 6, {.Headers = 3, .SurfacePads = 150}, 1, -654, -1684, 123, "", nullptr},
        {"30 mounting holes", 7, {.Headers = 4, .MountingHoles = 30}, 1, 505, 1090, 106,
         "also close: (405,1090), 98 of 136", nullptr},
        {"a panel of the part twice, the holes of one", 8, {.Headers = 4, .Dips = 1, .TwoPadParts = 3, .Panel = true}, 1,
         0, 0, 0, "",
         "drill alignment: (-6998,-1528) and (-398,-1528) fit about equally well (161 and 161 of 165 holes on pads)"},
        {"a drill file for the other side", 9, {.Headers = 5, .Dips = 2, .MirroredDrill = true}, 1, 0, 0, 0, "", ""},
        {"a drill file for the other side, not mirrored", 9, {.Headers = 5, .Dips = 2, .MirroredDrill = true}, 0,
         0, 0, 0, "", ""},
        // 14 to 26 thou off: beyond the pad radius, within the first round's.
        {"70 of 127 holes off their pads", 10, {.Headers = 4, .Dips = 1, .MountingHoles = 0, .HolesOff = 70}, 1,
         0, 0, 0, "", "drill alignment: at best 57 of 127 holes fall on pads, at (-1798,-1033)"},
        {"20 holes off their pads", 11, {.Headers = 4, .Dips = 1, .HolesOff = 20}, 1, 1021, -827, 113, "", nullptr},
        {"exactly half of the holes on pads", 12, {.Headers = 4, .HalfPadless = true}, 1, 0, 0, 0, "",
         "drill alignment: at best 140 of 280 holes fall on pads, at (-1299,-360)"},
        // The runner-up the copy of a panel that lacks pads: 3 holes short
        // is clear, 2 are not; past 150 holes 2% more are needed as well.
        {"panel, copy 2 short", 13,
         {.Headers = 2, .Dips = 1, .TwoPadParts = 3, .Panel = true, .MissingInCopy = 2}, 1, 0, 0, 0, "",
         "drill alignment: (1545,-710) and (-5355,-710) fit about equally well (83 and 81 of 87 holes on pads)"},
        {"panel, copy 3 short", 13,
         {.Headers = 2, .Dips = 1, .TwoPadParts = 3, .Panel = true, .MissingInCopy = 3}, 1, 416, 73, 83,
         "also close: (-6484,73), 80 of 87", nullptr},
        {"panel of 204 holes on pads, copy 3 short", 307,
         {.Headers = 5, .Dips = 2, .TwoPadParts = 3, .Panel = true, .MissingInCopy = 3}, 1, 0, 0, 0, "",
         "drill alignment: (1441,1286) and (-5359,1286) fit about equally well (204 and 201 of 208 holes on pads)"},
        {"panel of 204 holes on pads, copy 4 short", 307,
         {.Headers = 5, .Dips = 2, .TwoPadParts = 3, .Panel = true, .MissingInCopy = 4}, 1, -893, 232, 204,
         "also close: (-7693,232), 200 of 208", nullptr},
    };
    for (const PartsCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const PartsBoard board = GeneratePartsBoard(c.Seed, c.Recipe);
        const DrillFit fit = FitPartsBoard(board, c.Mirrored);
        EXPECT_EQ(fit.Holes, board.Holes);
        if (c.Declines != nullptr) {
            EXPECT_FALSE(fit.Found);
            EXPECT_EQ(fit.Note, *c.Declines ? std::string(c.Declines) + Unchanged : mirroredNote);
            EXPECT_EQ(fit.AlsoCloseNote, "");
            continue;
        }
        ASSERT_TRUE(fit.Found) << fit.Note;
        // The numbers written are the board's own.
        EXPECT_EQ(c.X, c.Mirrored ? -board.TrueX : board.TrueX);
        EXPECT_EQ(c.Y, board.TrueY);
        EXPECT_EQ(c.Matched, board.HolesInPads);
        EXPECT_EQ(fit.XOffset, c.X);
        EXPECT_EQ(fit.YOffset, c.Y);
        EXPECT_EQ(fit.Matched, c.Matched);
        EXPECT_EQ(fit.AlsoCloseNote, c.AlsoClose);
    }
}

TEST(FitDrillToPads, APitchShiftIsNotATieButAPartTwiceIs) {
    // Three rows or more along X: the shift by one pitch loses an end of each.
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("header board, seed " + std::to_string(seed));
        PartsRecipe recipe;
        recipe.Headers = 3 + static_cast<int>(seed % 5);
        recipe.AllAlongX = true;
        recipe.Dips = static_cast<int>(seed % 3);
        const PartsBoard board = GeneratePartsBoard(seed, recipe);
        const DrillFit fit = FitPartsBoard(board, static_cast<int>(seed % 2));
        ASSERT_TRUE(fit.Found) << fit.Note;
        EXPECT_EQ(fit.XOffset, seed % 2 ? -board.TrueX : board.TrueX);
        EXPECT_EQ(fit.YOffset, board.TrueY);
        EXPECT_EQ(fit.Matched, board.HolesInPads);
    }
    // The copy lacking up to two pads is still a tie, and either may come first.
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("panel, seed " + std::to_string(seed));
        PartsRecipe recipe;
        recipe.Headers = 2 + static_cast<int>(seed % 6);
        recipe.Dips = static_cast<int>(seed % 3);
        recipe.TwoPadParts = 4;
        recipe.Panel = true;
        recipe.MissingInCopy = static_cast<int>(seed % 3);
        const PartsBoard board = GeneratePartsBoard(seed, recipe);
        const DrillFit fit = FitPartsBoard(board, 1);
        EXPECT_FALSE(fit.Found);
        const std::string first = "(" + std::to_string(-board.TrueX) + "," + std::to_string(board.TrueY) + ")";
        const std::string copy = "(" + std::to_string(-board.CopyX) + "," + std::to_string(board.CopyY) + ")";
        const std::string counts = " fit about equally well (" + std::to_string(board.HolesInPads) + " and " +
                                   std::to_string(board.HolesInPads - recipe.MissingInCopy) + " of " +
                                   std::to_string(board.Holes) + " holes on pads)";
        const std::string a = "drill alignment: " + first + " and " + copy + counts + Unchanged;
        const std::string b = "drill alignment: " + copy + " and " + first + counts + Unchanged;
        EXPECT_TRUE(fit.Note == a || fit.Note == b) << fit.Note;
    }
    // A drill file for the other side, whatever the parts.
    for (uint64_t seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE("other side, seed " + std::to_string(seed));
        PartsRecipe recipe;
        recipe.Headers = 2 + static_cast<int>(seed % 6);
        recipe.Dips = static_cast<int>(seed % 3);
        recipe.MirroredDrill = true;
        const DrillFit fit = FitPartsBoard(GeneratePartsBoard(seed, recipe), static_cast<int>(seed % 2));
        EXPECT_FALSE(fit.Found);
        EXPECT_EQ(fit.Note, std::string("drill alignment: the holes fit the board mirrored: the drill file may be for "
                                        "the other side") + Unchanged);
    }
}

TEST(AlignDrillOffset, ChangesNothingWhenTheHolesMatchNoPads) {
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        BoardRecipe recipe;
        recipe.HolesMissPads = true;
        const BoardFiles files(GenerateBoard(seed, recipe));
        SCOPED_TRACE("seed " + std::to_string(seed));
        EXPECT_FALSE(Align(files.Script(), 1));
        EXPECT_EQ(PreviewState.View.XDrillOffset, 17);
        EXPECT_EQ(PreviewState.View.YDrillOffset, -5);
        EXPECT_NE(std::string(AlignmentNote()).find("the drill offset is unchanged"), std::string::npos)
            << AlignmentNote();
    }
}

TEST(AlignDrillOffset, MissingFilesChangeNothing) {
    TempDir dir;
    const std::string script = dir.Write("pads.scr", "wire (1 1) (3 1) (3 3) (1 3) (1 1)\n");
    EXPECT_FALSE(Align(script, 1));
    EXPECT_EQ(std::string(AlignmentNote()), "drill alignment: the drill file has no holes; the drill offset is unchanged");
    EXPECT_FALSE(Align(dir.Path() + "/none.scr", 0));
    EXPECT_EQ(PreviewState.View.XDrillOffset, 17);
    EXPECT_EQ(PreviewState.View.YDrillOffset, -5);
}

TEST(AlignDrillOffset, TheBundledExampleMirroredAndNot) {
    ASSERT_TRUE(Align(ExampleScript, 1)) << AlignmentNote();
    EXPECT_EQ(PreviewState.View.XDrillOffset, -454);
    EXPECT_EQ(PreviewState.View.YDrillOffset, 378);
    // 24 holes in pads; the four mounting holes in the corners have none.
    EXPECT_EQ(std::string(AlignmentNote()), "drill alignment: drill offset (-454,378), 24 of 28 holes on pads");
    ASSERT_TRUE(Align(ExampleScript, 0)) << AlignmentNote();
    EXPECT_EQ(PreviewState.View.XDrillOffset, 454);
    EXPECT_EQ(PreviewState.View.YDrillOffset, 378);
}

class AlignKeyTest : public ShellTest {};

// Taken while a pitch shift came close: the row names the runner-up until
// the view changes.
TEST_F(AlignKeyTest, AnOffsetTakenBesideACloseOneSaysSoUntilTheViewChanges) {
    PartsRecipe recipe;
    recipe.Headers = 6;
    recipe.AllAlongX = true;
    recipe.Dips = 2;
    const BoardFiles files(GeneratePartsBoard(3, recipe));
    std::snprintf(PreviewState.Board.ScriptPath, sizeof PreviewState.Board.ScriptPath, "%s", files.Script().c_str());
    EXPECT_EQ(KeyCommand(window_, 'G'), 1);
    EXPECT_EQ(PreviewState.View.XDrillOffset, 469);
    EXPECT_EQ(PreviewState.View.YDrillOffset, 688);
    ASSERT_NE(CurrentViewNote(), nullptr);
    EXPECT_STREQ(CurrentViewNote(),
                 "drill alignment: drill offset (469,688), 233 of 237 holes on pads; also close: (369,688), 223 of 237");
    EXPECT_EQ(KeyCommand(window_, 'D'), 1);
    EXPECT_EQ(CurrentViewNote(), nullptr);
}

TEST_F(AlignKeyTest, GSetsTheOffsetAndRepaints) {
    std::snprintf(PreviewState.Board.ScriptPath, sizeof PreviewState.Board.ScriptPath, "%s", ExampleScript.c_str());
    PreviewState.View.XDrillOffset = 3;
    PreviewState.View.YDrillOffset = 4;
    EXPECT_EQ(KeyCommand(window_, 'G'), 1);
    EXPECT_EQ(PreviewState.View.XDrillOffset, -454);
    EXPECT_EQ(PreviewState.View.YDrillOffset, 378);
    EXPECT_TRUE(RepaintWaiting());
    // A, D, W and S fine-tune from there.
    EXPECT_EQ(KeyCommand(window_, 'D'), 1);
    EXPECT_EQ(PreviewState.View.XDrillOffset, -452);
}

TEST_F(AlignKeyTest, ADecliningGChangesNothingAndRepaints) {
    TempDir dir;
    const std::string script = dir.Write("traces.scr", "wire (0 0) (40 0) (40 1) (0 1) (0 0)\n");
    dir.Write("traces.drd", "T1\nX100Y100\nX300Y100\n");
    std::snprintf(PreviewState.Board.ScriptPath, sizeof PreviewState.Board.ScriptPath, "%s", script.c_str());
    PreviewState.View.XDrillOffset = 3;
    PreviewState.View.YDrillOffset = 4;
    const int scale = PreviewState.View.Scale;
    EXPECT_EQ(KeyCommand(window_, 'G'), 1);
    EXPECT_EQ(PreviewState.View.XDrillOffset, 3);
    EXPECT_EQ(PreviewState.View.YDrillOffset, 4);
    EXPECT_EQ(PreviewState.View.Scale, scale);
    EXPECT_TRUE(RepaintWaiting());
    ASSERT_NE(CurrentViewNote(), nullptr);
    EXPECT_NE(std::string(CurrentViewNote()).find("no pads found"), std::string::npos) << CurrentViewNote();
}

struct Outcome {
    int Code = -1;
    std::string Out, Err;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Outcome Render(const std::string& args) {
    TempDir dir;
    const std::string command = "'" PELMORATH_BINARY_DIR "/tools/pelmorath-render' " + args + " >'" + dir.Path() +
                                "/out' 2>'" + dir.Path() + "/err'";
    const int status = std::system(command.c_str());
    Outcome o;
    o.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.Out = Slurp(dir.Path() + "/out");
    o.Err = Slurp(dir.Path() + "/err");
    return o;
}

TEST(RenderAlign, PrintsTheStatusLineAtTheOffsetFound) {
    const std::string example = "'" + ExampleScript + "'";
    const char* readout = "(dx, dy) = (0, 0) thou                  \n";
    const struct {
        std::string Args;
        std::string Status;
    } cases[] = {
        {example + " --align",
         "1 thou per pixel; drill offset (-454,378); total displacement = 48.572\", milled 20.720\"; mirrored\n"},
        // The other options first, wherever they stand: the offset given is replaced.
        {"--align " + example + " --drill-offset 5,5 --mirrored 0 --scale 3",
         "3 thou per pixel; drill offset (454,378); total displacement = 48.572\", milled 20.720\"; not mirrored\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args);
        const Outcome o = Render(c.Args);
        EXPECT_EQ(o.Code, 0);
        EXPECT_EQ(o.Out, c.Status + readout);
        EXPECT_EQ(o.Err, "");
    }
}

TEST(RenderAlign, TakesNoValue) {
    const Outcome o = Render("'" + ExampleScript + "' --align=1");
    EXPECT_EQ(o.Code, 2);
    EXPECT_EQ(o.Out, "");
    EXPECT_EQ(o.Err.rfind("pelmorath-render: --align takes no value; usage: ", 0), 0u) << o.Err;
    EXPECT_EQ(o.Err.find('\n'), o.Err.size() - 1) << o.Err;
}

TEST(RenderAlign, TheFrameIsTheOneAtThatOffset) {
    TempDir dir;
    const std::string example = "'" + ExampleScript + "'";
    const Outcome aligned = Render(example + " --align --trace '" + dir.Path() + "/aligned'");
    const Outcome given = Render(example + " --drill-offset -454,378 --trace '" + dir.Path() + "/given'");
    ASSERT_EQ(aligned.Code, 0);
    ASSERT_EQ(given.Code, 0);
    EXPECT_EQ(aligned.Out, given.Out);
    const std::string trace = Slurp(dir.Path() + "/aligned");
    EXPECT_FALSE(trace.empty());
    EXPECT_EQ(trace, Slurp(dir.Path() + "/given"));
}

TEST(RenderAlign, DecliningSaysWhyInOneLineAndKeepsTheOffset) {
    TempDir dir;
    const std::string script = dir.Write("traces.scr", "wire (0 0) (40 0) (40 1) (0 1) (0 0)\n");
    dir.Write("traces.drd", "T1\nX100Y100\nX300Y100\n");
    const Outcome o = Render("'" + script + "' --drill-offset 12,-7 --align");
    EXPECT_EQ(o.Code, 0);
    EXPECT_EQ(o.Out.substr(0, o.Out.find(';', o.Out.find(';') + 1)), "1 thou per pixel; drill offset (12,-7)");
    EXPECT_EQ(o.Err, "drill alignment: no pads found in the milling path; the drill offset is unchanged\n");
}

}  // namespace
