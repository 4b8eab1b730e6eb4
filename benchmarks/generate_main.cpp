// pelmorath-bench-inputs DIR: writes the benchmark boards and drill files
// into DIR and lists them with their sizes.
#include <cstdio>

#include "inputs.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pelmorath-bench-inputs DIR\n");
        return 2;
    }
    std::vector<BenchInput> inputs = BenchInputs(argv[1]);
    if (!WriteBenchInputs(inputs)) return 1;
    for (const BenchInput& in : inputs) {
        std::printf("%s %ld %llu %s %ld %llu\n", in.ScriptPath.c_str(), in.Points,
                    static_cast<unsigned long long>(in.ScriptBytes), in.DrillPath.c_str(), in.Holes,
                    static_cast<unsigned long long>(in.DrillBytes));
    }
    return 0;
}
