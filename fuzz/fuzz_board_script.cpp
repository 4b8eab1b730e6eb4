// The board script reader, both passes, drawing into a small framebuffer,
// then the (missing) drill file, as one repaint does.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "input/board_script.h"
#include "render/frame_painter.h"
#include "render/job_plotter.h"
#include "render/preview_state.h"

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
    return 0;
}
