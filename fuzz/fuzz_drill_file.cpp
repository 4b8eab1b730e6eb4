// The drill file reader with the plotter, after the drill offset as a
// repaint applies it; the board script beside it is missing.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "render/frame_painter.h"
#include "render/job_plotter.h"
#include "render/preview_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInit();
    FuzzWriteFile("board.drd", data, size);
    const std::string script = FuzzDir() + "/board.scr";
    FuzzResetPlot(data, size);
    ApplyDrillOffset();
    PlotDrillFile(script.c_str());
    if (PreviewState.Plot.ToolIndex < 0 || PreviewState.Plot.ToolIndex > 3) __builtin_trap();
    // Holes are not cutting moves.
    if (PreviewState.Plot.MilledLength != 0 || PreviewState.Plot.TotalDisplacement < 0) __builtin_trap();
    return 0;
}
