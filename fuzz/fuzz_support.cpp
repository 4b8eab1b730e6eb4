#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/pelmorath_platform.h"
#include "render/preview_state.h"
#include "render/screen_mapping.h"

namespace {
constexpr int SurfaceWidth = 96;
constexpr int SurfaceHeight = 64;
std::string Dir;
HDC Surface = nullptr;
PaletteObjects Palette;

void RemoveDir() {
    std::error_code ignored;
    std::filesystem::remove_all(Dir, ignored);
}
}  // namespace

void FuzzInit() {
    if (!Dir.empty()) return;
    // Memory-backed when there is such a folder: every input becomes a file.
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/pelmorath-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) abort();
    Dir = pattern;
    std::atexit(RemoveDir);
    // The messages are part of the path under test but would flood the
    // fuzzer's output. The stream the code writes to is replaced, not the
    // descriptor: the fuzzer keeps its own stream, the sanitizers write to
    // the descriptor, so their reports still reach the terminal.
    FILE* sink = std::fopen("/dev/null", "w");
    if (sink == nullptr) abort();
    stderr = sink;
    PreviewState = PreviewStateRecord{};
    CreatePalette();
    Palette = PreviewState.Handles.Palette;
    Surface = CreateMemoryDC(SurfaceWidth, SurfaceHeight);
}

const std::string& FuzzDir() { return Dir; }

std::string FuzzWriteFile(const char* name, const uint8_t* data, size_t size) {
    const std::string path = Dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) abort();
    std::fclose(f);
    return path;
}

void FuzzResetPlot(const uint8_t* data, size_t size) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    const int scale = 1 + static_cast<int>(hash % 40);
    const int mirrored = static_cast<int>((hash >> 8) & 1);
    const HPEN holePen = PreviewState.Plot.HolePen;
    const HBRUSH holeBrush = PreviewState.Plot.HoleBrush;
    PreviewState = PreviewStateRecord{};
    PreviewState.Handles.Palette = Palette;
    PreviewState.Plot.HolePen = holePen;
    PreviewState.Plot.HoleBrush = holeBrush;
    PreviewState.View.Scale = scale;
    PreviewState.View.Mirrored = mirrored;
    // The plot origin near the surface's lower left corner, so small boards
    // are drawn inside it and large ones cross its edges.
    PreviewState.View.YOffset = SurfaceHeight - 8 - PlotOriginY;
    PreviewState.Handles.DrawTarget = Surface;
}
