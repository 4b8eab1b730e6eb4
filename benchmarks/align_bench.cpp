// The drill alignment (key G, --align) against one plain repaint of the same
// board: a generated board of 20,000 pads and about 10,000 holes (from a fixed
// seed), and a dense one of 100,000 small closed wires at one spot with
// 100,000 holes at one spot. Each is written once into a folder of its own.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "../tests/support/generated_board.h"
#include "platform/pelmorath_platform.h"
#include "render/drill_alignment.h"
#include "render/frame_painter.h"
#include "render/preview_state.h"
#include "shell/shell.h"

namespace {

constexpr int FrameWidth = 1920;
constexpr int FrameHeight = 1080;

struct AlignStage {
    bool Tried = false;
    std::string Folder;
    std::string Script;
    HWND Window = nullptr;
    int Pads = 0;
    int Holes = 0;
    bool Known = false;  // the true offset is known: TrueX, TrueY
    int TrueX = 0;
    int TrueY = 0;
    ~AlignStage() {
        std::error_code ignored;
        if (!Folder.empty()) std::filesystem::remove_all(Folder, ignored);
    }
};
AlignStage TheAlignStage;
AlignStage TheDenseStage;

// The offscreen platform's window of 1920x1080, made once.
HWND FrameWindow() {
    static HWND window = [] {
        if (!SelectWindowBackend(WindowBackend::Offscreen)) return HWND{nullptr};
        CreatePalette();
        RegisterWindowClass();
        return CreateWindowExA(0, "Pelmorath", "Pelmorath Preview", 0, 0, 0, FrameWidth, FrameHeight, nullptr,
                               nullptr, nullptr, nullptr);
    }();
    return window;
}

// The board's files in a folder of their own and the window; false if either
// cannot be made.
bool WriteStage(AlignStage& a, const std::string& script, const std::string& drill) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelmorath-align-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return false;
    a.Folder = pattern;
    a.Script = a.Folder + "/board.scr";
    std::ofstream(a.Script, std::ios::binary) << script;
    std::ofstream(a.Folder + "/board.drd", std::ios::binary) << drill;
    if (a.Script.size() >= sizeof PreviewState.Board.ScriptPath) return false;
    a.Window = FrameWindow();
    return a.Window != nullptr;
}

bool PrepareAlignStage() {
    AlignStage& a = TheAlignStage;
    if (a.Tried) return a.Window != nullptr;
    a.Tried = true;
    BoardRecipe recipe;
    recipe.Pads = 20000;
    recipe.HolelessPads = 0.55;
    recipe.Cell = 150;
    recipe.MinPad = 40;
    recipe.MaxPad = 100;
    recipe.Traces = 2000;
    const GeneratedBoard board = GenerateBoard(20, recipe);
    a.Pads = board.Pads;
    a.Holes = board.Holes;
    a.Known = true;
    a.TrueX = board.TrueX;
    a.TrueY = board.TrueY;
    return WriteStage(a, board.Script, board.Drill);
}

bool PrepareDenseStage() {
    AlignStage& a = TheDenseStage;
    if (a.Tried) return a.Window != nullptr;
    a.Tried = true;
    constexpr int Count = 100000;
    std::string script = "layer 16\n";
    std::string drill = "%\n%\nT1\n";
    for (int i = 0; i < Count; ++i) {
        script += "wire (1 1) (3 1) (3 3) (1 3) (1 1)\n";
        drill += "X1000Y1000\n";
    }
    a.Pads = Count;
    a.Holes = Count;
    return WriteStage(a, script, drill);
}

// The view of a first run, not mirrored, on the board; the palette stays.
void StartView(const AlignStage& a) {
    const PaletteObjects palette = PreviewState.Handles.Palette;
    PreviewState = PreviewStateRecord{};
    PreviewState.Handles.Palette = palette;
    PreviewState.View.Mirrored = 0;
    PreviewState.Handles.WindowHandle = a.Window;
    std::snprintf(PreviewState.Board.ScriptPath, sizeof PreviewState.Board.ScriptPath, "%s", a.Script.c_str());
}

void SetBoardCounters(benchmark::State& state, const AlignStage& a) {
    state.counters["pads"] = a.Pads;
    state.counters["holes"] = a.Holes;
}

void Align(benchmark::State& state, AlignStage* a, bool (*prepare)()) {
    if (!prepare()) {
        state.SkipWithError("the board or the offscreen window could not be made");
        return;
    }
    StartView(*a);
    DrillFit fit;
    for (auto _ : state) {
        PreviewState.View.XDrillOffset = 0;
        PreviewState.View.YDrillOffset = 0;
        fit = AlignDrillOffset();
        benchmark::DoNotOptimize(fit.Found);
    }
    // Every hole of the dense board lies at every pad at one offset.
    if (!fit.Found ||
        (a->Known && (PreviewState.View.XDrillOffset != a->TrueX || PreviewState.View.YDrillOffset != a->TrueY))) {
        std::fprintf(stderr, "align: %s, not (%d,%d)\n", fit.Note.c_str(), a->TrueX, a->TrueY);
        state.SkipWithError("the offset found is not the board's");
    }
    SetBoardCounters(state, *a);
}

void AlignRepaint(benchmark::State& state, AlignStage* a, bool (*prepare)()) {
    if (!prepare()) {
        state.SkipWithError("the board or the offscreen window could not be made");
        return;
    }
    StartView(*a);
    for (auto _ : state) {
        InvalidateRect(a->Window, nullptr, TRUE);
        PaintFrame(a->Window);
        benchmark::DoNotOptimize(PreviewState.Plot.TotalDisplacement);
    }
    SetBoardCounters(state, *a);
}

const bool Registered = [] {
    benchmark::RegisterBenchmark("align", Align, &TheAlignStage, PrepareAlignStage)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("align_repaint", AlignRepaint, &TheAlignStage, PrepareAlignStage)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("align_dense", Align, &TheDenseStage, PrepareDenseStage)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("align_dense_repaint", AlignRepaint, &TheDenseStage, PrepareDenseStage)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return true;
}();

}  // namespace
