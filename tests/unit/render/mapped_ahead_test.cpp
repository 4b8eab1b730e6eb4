// The board script's moves mapped on the reading's threads and the drill
// file's holes placed on a thread of its own draw exactly what the plain
// reading (PELMORATH_PARSE_WORKERS=0, its exact twin) draws: the same trace
// line for line, the same pixels, totals, pen and walk position, the same
// messages and outcomes, in every view, with one to many threads.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/pelmorath_platform.h"
#include "render/job_plotter.h"
#include "render/preview_state.h"
#include "support/generated_board.h"
#include "support/plot_support.h"
#include "support/temp_dir.h"
#include "support/trace_capture.h"

namespace {

struct Plotted {
    std::vector<std::string> Trace;
    std::vector<uint32_t> Pixels;
    std::string Errors;
    int Total = 0, Milled = 0;
    int64_t PenX = 0, PenY = 0;
    JobWalkPosition Walk;
    int DivisorScale = 0;
    int ToolIndex = 0;
    HPEN HolePen = nullptr;
    ReadOutcome Script, Drill;
};

class MappedAheadTest : public PlotStateTest {
protected:
    // One repaint's job in view with the given threads, from a cleared frame.
    Plotted PlotWith(int workers, const std::string& path, const View& view) {
        setenv("PELMORATH_PARSE_WORKERS", std::to_string(workers).c_str(), 1);
        PreviewStateRecord& s = PreviewState;
        s.View = view;
        s.Plot = PlotRecord{};
        DeleteMemoryDC(dc_);  // a black frame
        dc_ = CreateMemoryDC(Width, Height);
        s.Handles.DrawTarget = dc_;
        Plotted r;
        {
            TraceCapture trace;
            testing::internal::CaptureStderr();
            EXPECT_TRUE(PlotJob(path.c_str()));
            r.Errors = testing::internal::GetCapturedStderr();
            r.Trace = trace.Lines();
        }
        unsetenv("PELMORATH_PARSE_WORKERS");
        PlatformPixels px;
        EXPECT_TRUE(GetDCPixels(dc_, &px));
        for (int y = 0; y < px.Height; ++y)
            for (int x = 0; x < px.Width; ++x) r.Pixels.push_back(px.Pixels[y * px.Stride + x]);
        const PlotRecord& p = s.Plot;
        r.Total = p.TotalDisplacement;
        r.Milled = p.MilledLength;
        r.PenX = p.PenX;
        r.PenY = p.PenY;
        r.Walk = p.Walk;
        r.DivisorScale = p.Divisor.Scale;
        r.ToolIndex = p.ToolIndex;
        r.HolePen = p.HolePen;
        r.Script = s.Notes.Problems.Script;
        r.Drill = s.Notes.Problems.Drill;
        return r;
    }

    static void ExpectSame(const Plotted& plain, const Plotted& r, const std::string& what) {
        ASSERT_EQ(r.Trace.size(), plain.Trace.size()) << what;
        for (std::size_t i = 0; i < r.Trace.size(); ++i) ASSERT_EQ(r.Trace[i], plain.Trace[i]) << what << ", line " << i;
        EXPECT_TRUE(r.Pixels == plain.Pixels) << what;
        EXPECT_EQ(r.Errors, plain.Errors) << what;
        EXPECT_EQ(r.Total, plain.Total) << what;
        EXPECT_EQ(r.Milled, plain.Milled) << what;
        EXPECT_EQ(r.PenX, plain.PenX) << what;
        EXPECT_EQ(r.PenY, plain.PenY) << what;
        EXPECT_EQ(r.Walk.LastX, plain.Walk.LastX) << what;
        EXPECT_EQ(r.Walk.LastY, plain.Walk.LastY) << what;
        EXPECT_EQ(r.Walk.WireStart, plain.Walk.WireStart) << what;
        EXPECT_EQ(r.Walk.Milling, plain.Walk.Milling) << what;
        EXPECT_EQ(r.Walk.FirstHole, plain.Walk.FirstHole) << what;
        EXPECT_EQ(r.DivisorScale, plain.DivisorScale) << what;
        EXPECT_EQ(r.ToolIndex, plain.ToolIndex) << what;
        EXPECT_EQ(r.HolePen, plain.HolePen) << what;
        EXPECT_EQ(r.Script.End, plain.Script.End) << what;
        EXPECT_EQ(r.Script.Line, plain.Script.Line) << what;
        EXPECT_EQ(r.Drill.End, plain.Drill.End) << what;
        EXPECT_EQ(r.Drill.Line, plain.Drill.Line) << what;
    }

    void ExpectSameWithEveryThreadCount(const std::string& path, const View& view, const std::string& what) {
        const Plotted plain = PlotWith(0, path, view);
        EXPECT_GT(plain.Trace.size(), 10u) << what;
        for (int workers : {1, 2, 3, 8}) ExpectSame(plain, PlotWith(workers, path, view), what + ", " + std::to_string(workers) + " workers");
    }
};

std::string Millimetres(double mm) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", mm);
    return text;
}

// A script of many blocks: pads and traces near the window, points so far
// off that their lines are cut to the drawable range (and thou that
// saturate), wires of one point and of none, lines passed by, CR LF, pairs
// that are not plain; stopped by a bad line when asked.
std::string HostileScript(std::mt19937& random, std::size_t bytes, bool stopped) {
    std::string s = "layer 1\n";
    while (s.size() < bytes) {
        const unsigned kind = random() % 40;
        if (kind == 0) {
            s += "set x\n";
            continue;
        }
        if (kind == 1) {
            s += "wire\n";
            continue;
        }
        s += "wire";
        const int points = kind == 2 ? 1 : 2 + static_cast<int>(random() % 40);
        const double baseX = static_cast<double>(random() % 600) - 20.0;
        const double baseY = static_cast<double>(random() % 400) - 20.0;
        for (int i = 0; i < points; ++i) {
            double x = baseX + (random() % 4000) / 1000.0;
            double y = baseY + (random() % 4000) / 1000.0;
            const unsigned far = random() % 300;
            if (far == 0) x = (random() % 2 ? 1 : -1) * 4.0e6;   // beyond the drawable range at Scale 1
            if (far == 1) y = (random() % 2 ? 1 : -1) * 9.0e7;   // thou that saturate
            if (far == 2) x = 3.5e6 + (random() % 1000);          // far, and a long way between
            if (random() % 50 == 0) {
                s += " ( " + Millimetres(x) + "e0 " + Millimetres(y) + " )";  // not the plain form
            } else {
                s += " (" + Millimetres(x) + " " + Millimetres(y) + ")";
            }
        }
        s += random() % 10 == 0 ? "\r\n" : "\n";
    }
    s += "wire (10.4 10.4) (20.8 10.4)\n";  // the pen ends near, so the holes are drawn where they are seen
    if (stopped) s += "oops\nwire (1 2) (3 4)\n";
    return s;
}

// Holes tool by tool, near and far, a tool line before the first hole or
// not, a bad line to stop it when asked.
std::string HostileDrill(std::mt19937& random, int holes, bool toolFirst, bool stopped) {
    std::string s = "%\n";
    if (toolFirst) s += "T1\n";
    for (int i = 0; i < holes; ++i) {
        if (random() % 500 == 0) s += "T" + std::to_string(2 + random() % 5) + "\n";
        long x = static_cast<long>(random() % 200000);
        long y = static_cast<long>(random() % 150000);
        if (random() % 400 == 0) x = -2000000000L;
        if (random() % 400 == 0) y = 2100000000L;
        s += "X" + std::to_string(x) + "Y" + std::to_string(y) + (random() % 10 == 0 ? "\r\n" : "\n");
    }
    if (stopped) s += "X12Z5\nX1Y1\n";
    return s;
}

View MakeView(int scale, int xOffset, int yOffset, int mirrored, int travel, int drillX = 0, int drillY = 0) {
    View v;
    v.Scale = scale;
    v.XOffset = xOffset;
    v.YOffset = yOffset;
    v.Mirrored = mirrored;
    v.TravelMoves = travel;
    v.XDrillOffset = drillX;
    v.YDrillOffset = drillY;
    return v;
}

const View Views[] = {
    MakeView(1, 0, 0, 0, 1),
    MakeView(1, -200, 300, 1, 1, 500, -700),
    MakeView(3, 40, -60, 1, 0),
    MakeView(40, 0, 0, 0, 1),
    MakeView(7, 2000000000, -2000000000, 0, 1),  // the whole job far off: every line cut
    MakeView(2, -1300000, 0, 1, 1),              // lines from far points across the window
};

TEST_F(MappedAheadTest, HostileBoardsInEveryView) {
    std::mt19937 random(2027);
    TempDir dir;
    struct Case {
        std::size_t ScriptBytes;
        int Holes;
        bool ToolFirst, ScriptStopped, DrillStopped, DrillMissing;
    };
    const Case cases[] = {
        {300000, 3500, true, false, false, false},
        {200000, 2100, false, true, true, false},  // both readings stopped part way
        {150000, 0, true, false, false, false},     // a drill file with no hole
        {260000, 1024, true, false, false, true},   // no drill file
        {100, 5, false, false, false, false},       // one block each
    };
    for (std::size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
        const Case& k = cases[c];
        const std::string script = dir.Write("board" + std::to_string(c) + ".scr",
                                             HostileScript(random, k.ScriptBytes, k.ScriptStopped));
        if (!k.DrillMissing)
            dir.Write("board" + std::to_string(c) + ".drd", HostileDrill(random, k.Holes, k.ToolFirst, k.DrillStopped));
        for (std::size_t v = 0; v < sizeof Views / sizeof Views[0]; ++v)
            ExpectSameWithEveryThreadCount(script, Views[v], "case " + std::to_string(c) + ", view " + std::to_string(v));
    }
}

// A board like a real one (pads as closed contours, traces, an outline,
// holes tool by tool), large enough for many blocks of both files.
TEST_F(MappedAheadTest, GeneratedBoard) {
    BoardRecipe recipe;
    recipe.Pads = 2500;
    recipe.Traces = 800;
    const GeneratedBoard board = GenerateBoard(31, recipe);
    ASSERT_GT(board.Script.size(), 200000u);
    ASSERT_GT(board.Holes, 1500);
    TempDir dir;
    const std::string script = dir.Write("generated.scr", board.Script);
    dir.Write("generated.drd", board.Drill);
    ExpectSameWithEveryThreadCount(script, MakeView(1, 0, 0, 1, 1), "mirrored");
    ExpectSameWithEveryThreadCount(script, MakeView(5, 100, 200, 0, 0, board.TrueX, board.TrueY), "aligned");
}

// The pen where an earlier job left it (the plot need not start at the
// origin) and the previous repaint's hole colours: carried the same way.
TEST_F(MappedAheadTest, StateCarriedIntoTheJob) {
    std::mt19937 random(77);
    TempDir dir;
    const std::string script = dir.Write("carried.scr", HostileScript(random, 200000, false));
    dir.Write("carried.drd", HostileDrill(random, 2000, false, false));
    const View view = MakeView(2, 10, 10, 1, 1);
    const Plotted first = PlotWith(0, script, view);
    const auto again = [&](int workers) {
        PreviewState.View = view;
        PreviewState.Plot = PlotRecord{};
        PreviewState.Plot.PenX = first.PenX;
        PreviewState.Plot.PenY = first.PenY;
        PreviewState.Plot.HolePen = first.HolePen;
        setenv("PELMORATH_PARSE_WORKERS", std::to_string(workers).c_str(), 1);
        TraceCapture trace;
        EXPECT_TRUE(PlotJob(script.c_str()));
        unsetenv("PELMORATH_PARSE_WORKERS");
        std::vector<std::string> lines = trace.Lines();
        lines.push_back("pen " + std::to_string(PreviewState.Plot.PenX) + " " + std::to_string(PreviewState.Plot.PenY));
        return lines;
    };
    EXPECT_NE(first.PenX, 0);
    EXPECT_EQ(again(2), again(0));
}

}  // namespace
