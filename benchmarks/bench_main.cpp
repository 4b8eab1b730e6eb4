// pelmorath-bench: the repaint's passes against their floors, size by size.
//   pelmorath-bench [--inputs=DIR] [Google Benchmark options]
// Without --inputs it writes the inputs to a temporary folder of its own and
// removes it at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "benchmarks.h"
#include "inputs.h"

int main(int argc, char** argv) {
    std::string dir;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strncmp(argv[i], "--inputs=", 9) == 0) {
            dir = argv[i] + 9;
        } else {
            args.push_back(argv[i]);
        }
    }

    std::string ownDir;
    if (dir.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelmorath-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("cannot make a temporary folder");
            return 1;
        }
        ownDir = dir = pattern;
    }

    std::vector<BenchInput> inputs = BenchInputs(dir);
    const BenchInput empty = EmptyInput(dir);
    bool missing = !std::filesystem::exists(empty.ScriptPath) || !std::filesystem::exists(empty.DrillPath);
    for (const BenchInput& in : inputs) missing = missing || in.ScriptBytes == 0 || in.DrillBytes == 0;
    if (missing && !WriteBenchInputs(inputs)) return 1;

    for (const BenchInput& in : inputs) {
        RegisterFloorBenchmarks(in);
#ifdef PELMORATH_BENCH_OURS
        RegisterOursBenchmarks(in);
#endif
    }
#ifdef PELMORATH_BENCH_OURS
    RegisterEmptyFrameBenchmark(empty);
    RegisterStoreBenchmarks(dir);
#endif

    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (!ownDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(ownDir, ignored);
    }
    return 0;
}
