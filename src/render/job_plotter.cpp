#include "render/job_plotter.h"

#include <cstdint>

#include "render/move_plotter.h"
#include "render/preview_state.h"

namespace {

// The walk drawn by the move plotter, its position kept in the record.
struct PlotterSink {
    [[gnu::always_inline]] void Move(int64_t dx, int64_t dy, bool cutting) { PlotMoveOfKind(dx, dy, cutting); }
    void WireEnd() {}
    void DrillOffset(int64_t dx, int64_t dy) {
        PlotRecord& plot = PreviewState.Plot;
        plot.MarkDrillStart = 1;
        plot.PenX += dx;
        plot.PenY += dy;
    }
    void Tool() { NextToolColour(); }
    void Hole(int64_t dx, int64_t dy, bool cutting) {
        PlotMoveOfKind(dx, dy, cutting);
        PlotHole();
    }
};

// The plotter has no state of its own: its walk stands in the record.
struct PlotterWalk {
    PlotterSink Sink;
    JobWalk<PlotterSink> Walk{PreviewState.View, PreviewState.Plot.Walk, Sink};
};

}  // namespace

void PlotJob(const char* path) {
    PlotBoardScript(path);
    ApplyDrillOffset();
    PlotDrillFile(path);
}

void PlotBoardScript(const char* path) {
    AnimationRecord& a = PreviewState.Animation;
    if (a.Painting) {
        PlotterWalk().Walk.ExtentCountingCuts(path, &a.Moves);
    } else {
        PlotterWalk().Walk.Extent(path);
    }
    PlotWires(path);
}

void PlotWires(const char* path) { PreviewState.Notes.Problems.Script = PlotterWalk().Walk.Wires(path); }

void PlotDrillFile(const char* scriptPath) { PreviewState.Notes.Problems.Drill = PlotterWalk().Walk.Holes(scriptPath); }

void ApplyDrillOffset() { PlotterWalk().Walk.DrillOffset(); }

void PlotScriptPoint(double x, double y) { PlotterWalk().Walk.Point(x, y); }
