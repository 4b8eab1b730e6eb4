// The board script reader, both passes, drawing into a small framebuffer,
// then the (missing) drill file, as one repaint does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "input/board_script.h"
#include "render/frame_painter.h"
#include "render/job_plotter.h"
#include "render/preview_state.h"

namespace {

// The bits of every value handed on, and the wire starts and ends, in order.
uint64_t Folded = 0;
void Mix(uint64_t v) { Folded = (Folded ^ v) * 0x100000001B3ull + (Folded >> 29); }
void FoldStart(void*) { Mix(1); }
void FoldEnd(void*) { Mix(2); }
void FoldPoints(void*, const double* xs, const double* ys, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint64_t bits;
        std::memcpy(&bits, &xs[i], 8);
        Mix(bits);
        std::memcpy(&bits, &ys[i], 8);
        Mix(bits);
    }
}

uint64_t FoldedReading(const char* path, const char* workers, ReadOutcome* outcome) {
    setenv("PELMORATH_PARSE_WORKERS", workers, 1);
    Folded = 0;
    BoardScriptHandlers handlers;
    handlers.WireStart = FoldStart;
    handlers.Points = FoldPoints;
    handlers.WireEnd = FoldEnd;
    *outcome = ReadBoardScript(path, handlers);
    unsetenv("PELMORATH_PARSE_WORKERS");
    return Folded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInit();
    const std::string path = FuzzWriteFile("board.scr", data, size);
    FuzzResetPlot(data, size);
    PlotJob(path.c_str());
    // A complete pass always ends outside a wire.
    if (PreviewState.Plot.Walk.Milling != 0) __builtin_trap();
    // Totals saturate, and the milled moves are a part of all moves.
    if (PreviewState.Plot.TotalDisplacement < 0) __builtin_trap();
    if (PreviewState.Plot.MilledLength < 0 || PreviewState.Plot.MilledLength > PreviewState.Plot.TotalDisplacement)
        __builtin_trap();
    char status[256];
    FormatStatusLine(status, sizeof status);

    // The extent pass converts only what can lower the corner; its exact
    // twin converts every number. Both must find the same corner.
    double exactX = 30000.0, exactY = 30000.0;
    ReadBoardExtentExact(path.c_str(), &exactX, &exactY);
    if (!(exactX == PreviewState.Plot.Walk.MinX) || !(exactY == PreviewState.Plot.Walk.MinY)) __builtin_trap();

    // The numbers converted on other threads reach the handlers as the plain
    // reading hands them, and the reading ends on the same line.
    ReadOutcome plain, threaded;
    const uint64_t plainSum = FoldedReading(path.c_str(), "0", &plain);
    const uint64_t threadedSum = FoldedReading(path.c_str(), "2", &threaded);
    if (plainSum != threadedSum || plain.End != threaded.End || plain.Line != threaded.Line) __builtin_trap();
    return 0;
}
