// The drill alignment (key G, --align) on a board of 20,000 pads and about
// 10,000 holes, against one plain repaint of the same board, written once
// from a fixed seed into a folder of its own.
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
    GeneratedBoard Board;
    ~AlignStage() {
        std::error_code ignored;
        if (!Folder.empty()) std::filesystem::remove_all(Folder, ignored);
    }
};
AlignStage TheAlignStage;

// The board's files and a viewer window of 1920x1080 on the offscreen
// platform; false if either cannot be made.
bool PrepareAlignStage() {
    AlignStage& a = TheAlignStage;
    if (a.Tried) return a.Window != nullptr;
    a.Tried = true;
    std::string pattern = (std::filesystem::temp_directory_path() / "pelmorath-align-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return false;
    a.Folder = pattern;
    BoardRecipe recipe;
    recipe.Pads = 20000;
    recipe.HolelessPads = 0.55;
    recipe.Cell = 150;
    recipe.MinPad = 40;
    recipe.MaxPad = 100;
    recipe.Traces = 2000;
    a.Board = GenerateBoard(20, recipe);
    a.Script = a.Folder + "/board.scr";
    std::ofstream(a.Script, std::ios::binary) << a.Board.Script;
    std::ofstream(a.Folder + "/board.drd", std::ios::binary) << a.Board.Drill;
    if (a.Script.size() >= sizeof PreviewState.Board.ScriptPath) return false;

    if (!SelectWindowBackend(WindowBackend::Offscreen)) return false;
    CreatePalette();
    RegisterWindowClass();
    a.Window = CreateWindowExA(0, "Pelmorath", "Pelmorath Preview", 0, 0, 0, FrameWidth, FrameHeight, nullptr,
                               nullptr, nullptr, nullptr);
    return a.Window != nullptr;
}

// The view of a first run, not mirrored, on the board; the palette stays.
void StartView() {
    const PaletteObjects palette = PreviewState.Handles.Palette;
    PreviewState = PreviewStateRecord{};
    PreviewState.Handles.Palette = palette;
    PreviewState.View.Mirrored = 0;
    PreviewState.Handles.WindowHandle = TheAlignStage.Window;
    std::snprintf(PreviewState.Board.ScriptPath, sizeof PreviewState.Board.ScriptPath, "%s", TheAlignStage.Script.c_str());
}

void SetBoardCounters(benchmark::State& state) {
    state.counters["pads"] = TheAlignStage.Board.Pads;
    state.counters["holes"] = TheAlignStage.Board.Holes;
}

void Align(benchmark::State& state) {
    if (!PrepareAlignStage()) {
        state.SkipWithError("the board or the offscreen window could not be made");
        return;
    }
    StartView();
    DrillFit fit;
    for (auto _ : state) {
        PreviewState.View.XDrillOffset = 0;
        PreviewState.View.YDrillOffset = 0;
        fit = AlignDrillOffset();
        benchmark::DoNotOptimize(fit.Found);
    }
    const GeneratedBoard& b = TheAlignStage.Board;
    if (!fit.Found || PreviewState.View.XDrillOffset != b.TrueX || PreviewState.View.YDrillOffset != b.TrueY) {
        std::fprintf(stderr, "align: %s, not (%d,%d)\n", fit.Note.c_str(), b.TrueX, b.TrueY);
        state.SkipWithError("the offset found is not the board's");
    }
    SetBoardCounters(state);
}

void AlignRepaint(benchmark::State& state) {
    if (!PrepareAlignStage()) {
        state.SkipWithError("the board or the offscreen window could not be made");
        return;
    }
    StartView();
    for (auto _ : state) {
        InvalidateRect(TheAlignStage.Window, nullptr, TRUE);
        PaintFrame(TheAlignStage.Window);
        benchmark::DoNotOptimize(PreviewState.Plot.TotalDisplacement);
    }
    SetBoardCounters(state);
}

const bool Registered = [] {
    benchmark::RegisterBenchmark("align", Align)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("align_repaint", AlignRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();
    return true;
}();

}  // namespace
