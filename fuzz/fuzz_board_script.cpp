// The board script reader, both passes, drawing into a small framebuffer,
// then the (missing) drill file, as one repaint does.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "input/board_script.h"
#include "render/frame_painter.h"
#include "render/preview_state.h"

namespace {

// The extent pass takes a road of its own for TrackExtent; any other point
// handler gets every point converted in full. Both must find the same corner.
double ReferenceMinX = 0.0;
double ReferenceMinY = 0.0;
void ReferenceExtent(double x, double y) {
    if (x < ReferenceMinX) ReferenceMinX = x;
    if (y < ReferenceMinY) ReferenceMinY = y;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInit();
    const std::string path = FuzzWriteFile("board.scr", data, size);
    FuzzResetPlot(data, size);
    PlotJob(path.c_str());
    // A complete pass always ends outside a wire.
    if (PreviewState.Milling != 0) __builtin_trap();
    // Totals saturate, and the milled moves are a part of all moves.
    if (PreviewState.TotalDisplacement < 0) __builtin_trap();
    if (PreviewState.MilledLength < 0 || PreviewState.MilledLength > PreviewState.TotalDisplacement)
        __builtin_trap();
    char status[256];
    FormatStatusLine(status, sizeof status);

    ReferenceMinX = ReferenceMinY = 30000.0;
    ReadBoardScript(path.c_str(), nullptr, ReferenceExtent, nullptr);
    if (!(ReferenceMinX == PreviewState.MinX) || !(ReferenceMinY == PreviewState.MinY)) __builtin_trap();
    return 0;
}
