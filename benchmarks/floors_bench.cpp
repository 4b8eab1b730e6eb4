// The floors: limit, peer and the number library passes.
#include <benchmark/benchmark.h>

#include <string>

#include "benchmarks.h"
#include "floors.h"

namespace {

void SetFileCounters(benchmark::State& state, const BenchInput& input) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.ScriptBytes));
    state.counters["file_bytes"] = static_cast<double>(input.ScriptBytes);
    state.counters["points"] = static_cast<double>(input.Points);
}

void Limit(benchmark::State& state, const BenchInput& input) {
    long lines = 0;
    for (auto _ : state) {
        lines = LimitLineFeeds(input.ScriptPath.c_str());
        benchmark::DoNotOptimize(lines);
    }
    if (lines < 0) state.SkipWithError("cannot open the board script");
    state.counters["lines"] = static_cast<double>(lines);
    SetFileCounters(state, input);
}

// The limit of a whole repaint's reading: the board script twice (its two
// passes) and the drill file once.
void LimitJob(benchmark::State& state, const BenchInput& input) {
    long lines = 0;
    for (auto _ : state) {
        lines = LimitLineFeeds(input.ScriptPath.c_str()) + LimitLineFeeds(input.ScriptPath.c_str()) +
                LimitLineFeeds(input.DrillPath.c_str());
        benchmark::DoNotOptimize(lines);
    }
    if (lines < 0) state.SkipWithError("cannot open the board script or the drill file");
    const int64_t bytes = 2 * static_cast<int64_t>(input.ScriptBytes) + static_cast<int64_t>(input.DrillBytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    state.counters["file_bytes"] = static_cast<double>(bytes);
}

void Peer(benchmark::State& state, const BenchInput& input) {
    long points = 0;
    for (auto _ : state) {
        double minX = 30000.0;
        double minY = 30000.0;
        points = PeerExtent(input.ScriptPath.c_str(), &minX, &minY);
        benchmark::DoNotOptimize(minX);
        benchmark::DoNotOptimize(minY);
    }
    if (points != input.Points) state.SkipWithError("the peer did not read every point");
    SetFileCounters(state, input);
}

template <NumberPass (*Pass)(const char*)>
void NumberFloor(benchmark::State& state, const BenchInput& input) {
    NumberPass pass;
    for (auto _ : state) {
        pass = Pass(input.ScriptPath.c_str());
        benchmark::DoNotOptimize(pass.Sum);
    }
    if (pass.Numbers < 2 * input.Points) state.SkipWithError("the number pass missed numbers");
    state.counters["numbers"] = static_cast<double>(pass.Numbers);
    SetFileCounters(state, input);
}

}  // namespace

void RegisterFloorBenchmarks(const BenchInput& input) {
    const std::string suffix = "/" + input.Name;
    benchmark::RegisterBenchmark(("limit" + suffix).c_str(), Limit, input)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(("limit_job" + suffix).c_str(), LimitJob, input)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(("peer" + suffix).c_str(), Peer, input)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(("floor_from_chars" + suffix).c_str(), NumberFloor<FromCharsPass>, input)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(("floor_fast_float" + suffix).c_str(), NumberFloor<FastFloatPass>, input)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
}
