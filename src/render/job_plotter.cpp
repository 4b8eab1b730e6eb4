#include "render/job_plotter.h"

#include <cstdint>

#include "input/board_script.h"
#include "input/drill_file.h"
#include "render/job_problems.h"
#include "render/move_plotter.h"
#include "render/preview_state.h"
#include "render/screen_mapping.h"

namespace {

// Only the differences between holes place them.
bool FirstHole = true;

void PlotDrillHole(double x, double y) {
    PreviewStateRecord& s = PreviewState;
    const int thouX = SaturateToInt(x);
    const int thouY = SaturateToInt(y);
    if (FirstHole) {
        s.LastX = thouX;
        s.LastY = thouY;
        FirstHole = false;
    }
    MirrorMove(int64_t{thouX} - s.LastX, int64_t{thouY} - s.LastY);
    PlotHole();
    s.LastX = thouX;
    s.LastY = thouY;
}

[[gnu::always_inline]] inline void PlotPoint(double x, double y) {
    PreviewStateRecord& s = PreviewState;
    const int thouX = SaturateToInt((x - s.MinX) * ThouPerMillimetre);
    const int thouY = SaturateToInt((y - s.MinY) * ThouPerMillimetre);
    MirrorMove(int64_t{thouX} - s.LastX, int64_t{thouY} - s.LastY);
    s.LastX = thouX;
    s.LastY = thouY;
    if (s.WireStart) {
        StartMilling();
        s.WireStart = 0;
    }
}

}  // namespace

void PlotJob(const char* path) {
    PlotBoardScript(path);
    ApplyDrillOffset();
    PlotDrillFile(path);
}

void PlotBoardScript(const char* path) {
    PreviewStateRecord& s = PreviewState;
    s.MinX = 30000.0;
    s.MinY = 30000.0;
    s.LastX = 0;
    s.LastY = 0;
    ReadBoardExtent(path, &s.MinX, &s.MinY);
    PlotWires(path);
}

void PlotWires(const char* path) {
    BoardScriptHandlers wires;
    wires.WireStart = BeginWire;
    wires.Points = PlotScriptPoints;
    wires.WireEnd = EndWire;
    JobProblems.Script = ReadBoardScript(path, wires);
}

void PlotDrillFile(const char* scriptPath) {
    FirstHole = true;
    DrillFileHandlers holes;
    holes.Tool = NextToolColour;
    holes.Hole = PlotDrillHole;
    JobProblems.Drill = ReadDrillFile(scriptPath, holes);
}

void ApplyDrillOffset() {
    PreviewStateRecord& s = PreviewState;
    s.MarkDrillStart = 1;
    s.PenX += s.XDrillOffset;
    s.PenY += s.YDrillOffset;
}

void BeginWire() { PreviewState.WireStart = 1; }

[[gnu::flatten]] void PlotScriptPoint(double x, double y) { PlotPoint(x, y); }

[[gnu::flatten]] void PlotScriptPoints(const double* xs, const double* ys, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) PlotPoint(xs[i], ys[i]);
}

void EndWire() { StopMilling(); }
