// Ours: the viewer's start-up load of the settings (the five view settings
// and the four edges of the placement) from stores of 1,000 / 10,000 /
// 100,000 deletion lines, each load starting afresh as a new run does.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "benchmarks.h"
#include "platform/test_hooks.h"
#include "render/preview_state.h"
#include "settings/registry_settings.h"

namespace {

constexpr const char* KeyName = "Pelmorath Preview";

// Half the lines delete values set above them, half delete keys made
// above them; the viewer's values come last.
std::string StoreText(int deletions) {
    const int half = deletions / 2;
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n";
    for (int i = 0; i < half; ++i) text += "[HKEY_CURRENT_USER\\Software\\Gone " + std::to_string(i) + "]\r\n";
    const std::string section = "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n";
    text += section;
    for (int i = 0; i < half; ++i) text += "\"Old " + std::to_string(i) + "\"=dword:00000001\r\n";
    for (int i = 0; i < half; ++i) text += "\"Old " + std::to_string(i) + "\"=-\r\n";
    for (int i = 0; i < deletions - half; ++i)
        text += "[-HKEY_CURRENT_USER\\Software\\Gone " + std::to_string(i) + "]\r\n";
    text += section;
    for (const char* name : {"XOffset", "YOffset", "XDrillOffset", "YDrillOffset", "Scale", "MainWindow_left",
                             "MainWindow_right", "MainWindow_top", "MainWindow_bottom", "MainWindow_maximized"})
        text += "\"" + std::string(name) + "\"=dword:00000002\r\n";
    return text;
}

// The store in a configuration folder of its own, saved an hour ago as by
// an earlier run. Answers the configuration folder, or "" on failure.
std::string WriteStore(const std::string& dir, int deletions, uint64_t* bytes) {
    const std::string config = dir + "/store-" + std::to_string(deletions);
    const std::string folder = config + "/pelmorath-preview";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    chmod(config.c_str(), 0700);
    chmod(folder.c_str(), 0700);
    const std::string path = folder + "/registry.reg";
    const std::string text = StoreText(deletions);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) return std::string();
    }
    chmod(path.c_str(), 0600);
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    utimensat(AT_FDCWD, path.c_str(), times, 0);
    *bytes = text.size();
    return config;
}

void StartUpLoad(benchmark::State& state, std::string dir, int deletions) {
    uint64_t bytes = 0;
    const std::string config = WriteStore(dir, deletions, &bytes);
    if (config.empty()) {
        state.SkipWithError("cannot write the store");
        return;
    }
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const size_t parsedBefore = pelmorath::registry::StoreParseCountForTest();
    for (auto _ : state) {
        pelmorath::registry::ResetStoreForTest();  // as a new run starts
        PreviewState = PreviewStateRecord{};
        PreviewState.View = LoadViewSettings(KeyName, PreviewState.View);
        int edges = 0;
        for (const char* name : {"MainWindow_left", "MainWindow_right", "MainWindow_top", "MainWindow_bottom"})
            edges += LoadSetting(0, KeyName, name);
        benchmark::DoNotOptimize(edges);
    }
    if (PreviewState.View.Scale != 2) state.SkipWithError("the store's values did not load");
    state.counters["file_bytes"] = static_cast<double>(bytes);
    // Parses per load: 1 when the reads of one start-up share the parse.
    state.counters["parses"] =
        static_cast<double>(pelmorath::registry::StoreParseCountForTest() - parsedBefore) /
        static_cast<double>(state.iterations());
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace

void RegisterStoreBenchmarks(const std::string& dir) {
    for (const int deletions : {1000, 10000, 100000}) {
        benchmark::RegisterBenchmark(("store_load/" + std::to_string(deletions)).c_str(), StartUpLoad, dir,
                                     deletions)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}
