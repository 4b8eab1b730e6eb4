// What a file looks like, from its first lines and from the file itself,
// and the problem row a board script of those bytes gets.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "input/file_kind.h"
#include "render/job_problems.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInit();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const FileKind kind = SniffText(text);
    const std::string path = FuzzWriteFile("board.scr", data, size);
    // The file is read from its start, at most 4 KiB: the same kind for a short file.
    if (size <= 4096 && SniffFile(path.c_str()) != kind) __builtin_trap();
    JobProblem problem;
    problem.File = ProblemFile::Script;
    problem.Outcome = {ReadEnd::BadLine, 1};
    const std::string row = ProblemRowText(path.c_str(), problem);
    if (row.empty() || row.find('\n') != std::string::npos) __builtin_trap();
    return 0;
}
