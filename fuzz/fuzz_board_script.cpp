// The board script reader, both passes, drawing into a small framebuffer.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz_support.h"
#include "input/board_script.h"
#include "render/frame_painter.h"
#include "render/preview_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInit();
    // The first byte picks the zoom and the mirror, so both vary with the input.
    const int scale = size > 0 ? 1 + data[0] % 40 : 1;
    const int mirrored = size > 0 ? data[0] >> 7 : 1;
    const std::string path = FuzzWriteFile("board.scr", data, size);
    FuzzResetPlot(scale, mirrored);
    PreviewState.MinX = PreviewState.MinY = 30000.0;
    ReadBoardScript(path.c_str(), nullptr, TrackExtent, nullptr);
    ReadBoardScript(path.c_str(), BeginWire, PlotScriptPoint, EndWire);
    // A complete pass always ends outside a wire.
    if (PreviewState.Milling != 0) __builtin_trap();
    if (PreviewState.MilledLength > PreviewState.TotalDisplacement) __builtin_trap();
    char status[256];
    FormatStatusLine(status, sizeof status);
    return 0;
}
