// Ours: the two passes of the board script, the drill file and whole
// repaints of a 1920x1080 offscreen window, each on the same inputs as the
// floors.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <string>

#include "benchmarks.h"
#include "floors.h"
#include "input/board_script.h"
#include "input/drill_file.h"
#include "platform/pelmorath_platform.h"
#include "render/frame_painter.h"
#include "render/job_plotter.h"
#include "render/preview_state.h"

namespace {

constexpr int FrameWidth = 1920;
constexpr int FrameHeight = 1080;

struct Stage {
    bool Ready = false;
    bool Failed = false;
    HWND Window = nullptr;
    HDC Memory = nullptr;  // the framebuffer of the pass benchmarks
};
Stage TheStage;

LRESULT CALLBACK BenchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// The platform, the palette and one window whose client area is exactly
// 1920x1080, made once for all benchmarks.
bool PrepareStage() {
    if (TheStage.Ready) return !TheStage.Failed;
    TheStage.Ready = true;
    TheStage.Failed = true;
    if (!SelectWindowBackend(WindowBackend::Offscreen)) return false;
    CreatePalette();

    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = BenchWindowProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "PelmorathBench";
    RegisterClassExA(&wc);
    HWND window = CreateWindowExA(0, "PelmorathBench", "bench", 0, 0, 0, FrameWidth, FrameHeight, nullptr,
                                  nullptr, nullptr, nullptr);
    if (window == nullptr) return false;
    RECT client{};
    GetClientRect(window, &client);
    const int dw = FrameWidth - (client.right - client.left);
    const int dh = FrameHeight - (client.bottom - client.top);
    if (dw != 0 || dh != 0) MoveWindow(window, 0, 0, FrameWidth + dw, FrameHeight + dh, FALSE);
    PlatformPixels pixels;
    if (!GetWindowPixels(window, &pixels) || pixels.Width != FrameWidth || pixels.Height != FrameHeight) {
        std::fprintf(stderr, "pelmorath-bench: the offscreen window is not %dx%d\n", FrameWidth, FrameHeight);
        return false;
    }
    TheStage.Window = window;
    TheStage.Memory = CreateMemoryDC(FrameWidth, FrameHeight);
    if (TheStage.Memory == nullptr) return false;
    TheStage.Failed = false;
    return true;
}

// The view of every benchmark: no pan, no drill offset, not animated.
void ResetView(int scale) {
    PreviewStateRecord& s = PreviewState;
    s.View.Scale = scale;
    s.View.XOffset = 0;
    s.View.YOffset = 0;
    s.View.XDrillOffset = 0;
    s.View.YDrillOffset = 0;
    s.View.Mirrored = 0;
    s.Animation.Painting = 0;
    s.Plot.PenX = s.Plot.PenY = 0;
    s.Plot.Walk.LastX = s.Plot.Walk.LastY = 0;
    s.Plot.Walk.Milling = 0;
    s.Plot.Walk.WireStart = 0;
    s.Plot.TotalDisplacement = 0;
    s.Plot.MilledLength = 0;
    s.Plot.ToolIndex = 0;
    s.Plot.MarkDrillStart = 0;
    s.Readout.AnchorX = s.Readout.AnchorY = 0;
    s.Readout.MouseX = s.Readout.MouseY = 0;
}

bool SetScriptPath(const std::string& path) {
    if (path.size() >= sizeof PreviewState.Board.ScriptPath) return false;
    std::snprintf(PreviewState.Board.ScriptPath, sizeof PreviewState.Board.ScriptPath, "%s", path.c_str());
    return true;
}

// Keeps a result alive through a copy: this library's DoNotOptimize may pass
// a double through a general register and write it back changed, so it is
// never pointed at the state itself.
template <typename T>
void Keep(T value) {
    benchmark::DoNotOptimize(value);
}

void ExtentPass(const char* path) {
    PreviewState.Plot.Walk.MinX = 30000.0;
    PreviewState.Plot.Walk.MinY = 30000.0;
    ReadBoardExtent(path, &PreviewState.Plot.Walk.MinX, &PreviewState.Plot.Walk.MinY);
}

void SetScriptCounters(benchmark::State& state, const BenchInput& input) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.ScriptBytes));
    state.counters["file_bytes"] = static_cast<double>(input.ScriptBytes);
    state.counters["points"] = static_cast<double>(input.Points);
}

void Extent(benchmark::State& state, const BenchInput& input) {
    if (!PrepareStage()) {
        state.SkipWithError("the offscreen platform did not start");
        return;
    }
    const char* path = input.ScriptPath.c_str();
    for (auto _ : state) {
        ExtentPass(path);
        Keep(PreviewState.Plot.Walk.MinX + PreviewState.Plot.Walk.MinY);
    }
    // Same corner as the peer, to the last bit.
    double peerX = 30000.0;
    double peerY = 30000.0;
    PeerExtent(path, &peerX, &peerY);
    state.counters["min_x"] = PreviewState.Plot.Walk.MinX;
    state.counters["min_y"] = PreviewState.Plot.Walk.MinY;
    state.counters["peer_agrees"] = (PreviewState.Plot.Walk.MinX == peerX && PreviewState.Plot.Walk.MinY == peerY) ? 1 : 0;
    if (PreviewState.Plot.Walk.MinX != peerX || PreviewState.Plot.Walk.MinY != peerY) {
        std::fprintf(stderr, "extent/%s: ours (%.17g, %.17g), the peer (%.17g, %.17g)\n", input.Name.c_str(),
                     PreviewState.Plot.Walk.MinX, PreviewState.Plot.Walk.MinY, peerX, peerY);
        state.SkipWithError("the extent differs from the peer's");
    }
    SetScriptCounters(state, input);
}

void Draw(benchmark::State& state, const BenchInput& input) {
    if (!PrepareStage()) {
        state.SkipWithError("the offscreen platform did not start");
        return;
    }
    const char* path = input.ScriptPath.c_str();
    ResetView(1);
    ExtentPass(path);
    PreviewState.Handles.DrawTarget = TheStage.Memory;
    for (auto _ : state) {
        PreviewState.Plot.PenX = PreviewState.Plot.PenY = 0;
        PreviewState.Plot.Walk.LastX = PreviewState.Plot.Walk.LastY = 0;
        PreviewState.Plot.TotalDisplacement = 0;
        PreviewState.Plot.MilledLength = 0;
        PlotWires(path);
        Keep(PreviewState.Plot.TotalDisplacement);
    }
    state.counters["total_thou"] = PreviewState.Plot.TotalDisplacement;
    state.counters["milled_thou"] = PreviewState.Plot.MilledLength;
    // Same totals as the plain way, to the last thou.
    double peerX = 30000.0;
    double peerY = 30000.0;
    PeerExtent(path, &peerX, &peerY);
    const PeerTotals peer = PeerDrawTotals(path, peerX, peerY);
    const bool agrees =
        peer.TotalDisplacement == PreviewState.Plot.TotalDisplacement && peer.MilledLength == PreviewState.Plot.MilledLength;
    state.counters["peer_agrees"] = agrees ? 1 : 0;
    if (!agrees) {
        std::fprintf(stderr, "draw/%s: ours total %d milled %d, the peer total %d milled %d\n", input.Name.c_str(),
                     PreviewState.Plot.TotalDisplacement, PreviewState.Plot.MilledLength, peer.TotalDisplacement,
                     peer.MilledLength);
        state.SkipWithError("the draw totals differ from the peer's");
    }
    SetScriptCounters(state, input);
}

void Drill(benchmark::State& state, const BenchInput& input) {
    if (!PrepareStage()) {
        state.SkipWithError("the offscreen platform did not start");
        return;
    }
    ResetView(1);
    PreviewState.Handles.DrawTarget = TheStage.Memory;
    for (auto _ : state) {
        PreviewState.Plot.PenX = PreviewState.Plot.PenY = 0;
        PreviewState.Plot.ToolIndex = 0;
        PreviewState.Plot.MarkDrillStart = 1;
        PreviewState.Plot.TotalDisplacement = 0;
        PlotDrillFile(input.ScriptPath.c_str());
        Keep(PreviewState.Plot.TotalDisplacement);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.DrillBytes));
    state.counters["file_bytes"] = static_cast<double>(input.DrillBytes);
    state.counters["holes"] = static_cast<double>(input.Holes);
    state.counters["total_thou"] = PreviewState.Plot.TotalDisplacement;
}

// The number of workers the board script reader may use, for one scope:
// "0" is the reading of a machine with one core.
class WorkerOverride {
public:
    explicit WorkerOverride(const char* workers) : set_(workers != nullptr) {
        if (set_) setenv("PELMORATH_PARSE_WORKERS", workers, 1);
    }
    ~WorkerOverride() {
        if (set_) unsetenv("PELMORATH_PARSE_WORKERS");
    }
    WorkerOverride(const WorkerOverride&) = delete;
    WorkerOverride& operator=(const WorkerOverride&) = delete;

private:
    bool set_;
};

// fresh: every repaint reads both passes, as the first after a save does
// (nothing is kept from the repaint before).
void Paint(benchmark::State& state, const BenchInput& input, int scale, const char* workers,
           bool fresh) {
    const WorkerOverride override(workers);
    if (!PrepareStage()) {
        state.SkipWithError("the offscreen platform did not start");
        return;
    }
    if (!SetScriptPath(input.ScriptPath)) {
        state.SkipWithError("the board script path is too long");
        return;
    }
    ResetView(scale);
    PreviewState.Handles.WindowHandle = TheStage.Window;
    for (auto _ : state) {
        if (fresh) PreviewState.Board.Extent = KeptExtent{};
        InvalidateRect(TheStage.Window, nullptr, TRUE);
        PaintFrame(TheStage.Window);
        Keep(PreviewState.Plot.TotalDisplacement);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(2 * input.ScriptBytes + input.DrillBytes));
    state.counters["file_bytes"] = static_cast<double>(input.ScriptBytes);
    state.counters["points"] = static_cast<double>(input.Points);
    state.counters["total_thou"] = PreviewState.Plot.TotalDisplacement;
    state.counters["milled_thou"] = PreviewState.Plot.MilledLength;
}

// The peer's whole repaint, one core, beside ours: the same totals as one
// repaint of ours at the same scale, to the last thou.
void PeerPaint(benchmark::State& state, const BenchInput& input, int scale) {
    if (!PrepareStage()) {
        state.SkipWithError("the offscreen platform did not start");
        return;
    }
    PeerFrame frame;
    PeerTotals peer;
    for (auto _ : state) {
        peer = PeerRepaint(input.ScriptPath.c_str(), input.DrillPath.c_str(), scale, frame);
        Keep(peer.TotalDisplacement);
        benchmark::DoNotOptimize(frame.Pixels.data());
    }
    if (peer.Points != input.Points) {
        state.SkipWithError("the peer did not read every point");
        return;
    }
    if (!SetScriptPath(input.ScriptPath)) {
        state.SkipWithError("the board script path is too long");
        return;
    }
    ResetView(scale);
    PreviewState.Handles.WindowHandle = TheStage.Window;
    InvalidateRect(TheStage.Window, nullptr, TRUE);
    PaintFrame(TheStage.Window);
    const bool agrees =
        peer.TotalDisplacement == PreviewState.Plot.TotalDisplacement && peer.MilledLength == PreviewState.Plot.MilledLength;
    state.counters["peer_agrees"] = agrees ? 1 : 0;
    state.counters["total_thou"] = peer.TotalDisplacement;
    state.counters["milled_thou"] = peer.MilledLength;
    if (!agrees) {
        std::fprintf(stderr, "peer_repaint/%s: ours total %d milled %d, the peer total %d milled %d\n",
                     input.Name.c_str(), PreviewState.Plot.TotalDisplacement, PreviewState.Plot.MilledLength,
                     peer.TotalDisplacement, peer.MilledLength);
        state.SkipWithError("the repaint totals differ from the peer's");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(2 * input.ScriptBytes + input.DrillBytes));
    state.counters["file_bytes"] = static_cast<double>(input.ScriptBytes);
}

}  // namespace

void RegisterOursBenchmarks(const BenchInput& input) {
    const std::string suffix = "/" + input.Name;
    // The extent pass of a large script reads it on other threads too.
    benchmark::RegisterBenchmark(("extent" + suffix).c_str(), Extent, input)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
    // Draw passes and repaints may convert numbers on other threads: their
    // CPU time is the whole process's.
    benchmark::RegisterBenchmark(("draw" + suffix).c_str(), Draw, input)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark(("drill" + suffix).c_str(), Drill, input)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(("paint_scale1" + suffix).c_str(), Paint, input, 1, nullptr, false)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark(("paint_scale40" + suffix).c_str(), Paint, input, 40, nullptr, false)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark(("paint_one_core_scale1" + suffix).c_str(), Paint, input, 1, "0", false)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(("paint_one_core_scale40" + suffix).c_str(), Paint, input, 40, "0", false)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(("paint_fresh_scale40" + suffix).c_str(), Paint, input, 40, nullptr, true)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark(("paint_fresh_one_core_scale40" + suffix).c_str(), Paint, input, 40, "0", true)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(("peer_repaint_scale1" + suffix).c_str(), PeerPaint, input, 1)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(("peer_repaint_scale40" + suffix).c_str(), PeerPaint, input, 40)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
}

void RegisterEmptyFrameBenchmark(const BenchInput& empty) {
    benchmark::RegisterBenchmark("paint_empty", Paint, empty, 1, nullptr, false)->Unit(benchmark::kMillisecond)->UseRealTime();
}
