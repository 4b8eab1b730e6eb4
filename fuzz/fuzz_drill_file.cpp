// The drill file reader with the plotter.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "input/drill_file.h"
#include "render/frame_painter.h"
#include "render/move_plotter.h"
#include "render/preview_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInit();
    const int scale = size > 0 ? 1 + data[0] % 40 : 1;
    FuzzWriteFile("board.drd", data, size);
    const std::string script = FuzzDir() + "/board.scr";
    FuzzResetPlot(scale, size > 1 ? data[1] & 1 : 1);
    ApplyDrillOffset();
    ReadDrillFile(script.c_str());
    if (PreviewState.ToolIndex < 0 || PreviewState.ToolIndex > 3) __builtin_trap();
    if (PreviewState.MilledLength != 0) __builtin_trap();
    return 0;
}
