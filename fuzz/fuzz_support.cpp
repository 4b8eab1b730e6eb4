#include "fuzz_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/pelmorath_platform.h"
#include "render/preview_state.h"

namespace {
std::string Dir;
HDC Surface = nullptr;
PaletteObjects Palette;
}  // namespace

void FuzzInit() {
    if (!Dir.empty()) return;
    char pattern[] = "/tmp/pelmorath-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) abort();
    Dir = pattern;
    // Messages are part of the path under test but would flood the fuzzer's output.
    const int fd = open((Dir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        dup2(fd, 2);
        close(fd);
    }
    PreviewState = PreviewStateRecord{};
    CreatePalette();
    Palette = PreviewState.Palette;
    Surface = CreateMemoryDC(64, 48);
}

const std::string& FuzzDir() { return Dir; }

std::string FuzzWriteFile(const char* name, const uint8_t* data, size_t size) {
    const std::string path = Dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) abort();
    std::fclose(f);
    // Keep the capture file small: it only exists to swallow the messages.
    if (ftruncate(2, 0) != 0) {
    }
    lseek(2, 0, SEEK_SET);
    return path;
}

void FuzzResetPlot(int scale, int mirrored) {
    const HPEN holePen = PreviewState.HolePen;
    const HBRUSH holeBrush = PreviewState.HoleBrush;
    PreviewState = PreviewStateRecord{};
    PreviewState.Palette = Palette;
    PreviewState.HolePen = holePen;
    PreviewState.HoleBrush = holeBrush;
    PreviewState.Scale = scale < 1 ? 1 : scale;
    PreviewState.Mirrored = mirrored ? 1 : 0;
    PreviewState.DrawTarget = Surface;
}
