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
