// Hostile inputs: each is rendered by pelmorath-render in a child process that
// must end normally, quickly, with the expected messages.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iterator>
#include <stdlib.h>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

struct Result {
    bool exited = false;   // ended by itself (not killed, not timed out)
    int code = -1;
    std::string out, err;
};

// Runs argv with a time limit, collecting both output streams.
Result RunProcess(const std::vector<std::string>& args, int seconds) {
    Result r;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return r;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    bool timedOut = false;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        if (poll(fds, 2, static_cast<int>(left)) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[65536];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                std::string& s = i == 0 ? r.out : r.err;
                if (s.size() < (1u << 20)) s.append(buffer, static_cast<size_t>(n));
            }
        }
    }
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    for (pollfd& f : fds)
        if (f.fd >= 0) close(f.fd);
    r.exited = !timedOut && WIFEXITED(status);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

std::string Bytes(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

std::string Repeat(const std::string& piece, size_t times) {
    std::string s;
    s.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) s += piece;
    return s;
}

struct Row {
    const char* name;
    std::string (*script)();  // board script content, made only when the row runs
    std::string (*drill)();   // drill file content; nullptr: no drill file
    std::string (*err)();     // the messages expected, besides a missing drill file's
    const char* totals;       // part of the status line expected; nullptr: not checked
    bool traced = true;       // the workers test compares its drawing trace
};

class HostileScript : public ::testing::TestWithParam<int> {};

std::string Nothing() { return std::string(); }
std::string TwiceUnknown() { return "unknown command in script\nunknown command in script\n"; }

const char kSaturated[] = "total displacement = 2147483.647\", milled 2147483.647\"";
const char kEmpty[] = "total displacement = 0.000\", milled 0.000\"";

// A drill line is read whole, however long: "X1Y1X1Y1..." is one hole, what
// follows its first "X1Y1" is passed over, and the long "%" line is ignored.
std::string DrillLongLine() { return Repeat("X1Y1", 100000); }

// A wire of 120,000 points on one line of 3.5 megabytes, cutting 1,000 thou
// (26.416 mm, 25.4 scaled) there and back in numbers longer than the short
// scans take, then a wire whose one point is reached by a travel of 1,000
// thou, then a line that stops the reading: 120,000 inches in all, one less
// cut.
std::string MegabytesWire() {
    return "wire " + Repeat("(0.0000000000 0.0000000000) (26.4160000000 0.0000000000) ", 60000) +
           "\nwire (26.416 26.416)\noops\n";
}

const Row kRows[] = {
    {"RandomBytes", [] { return "\x01" + Bytes(1 << 20, 7); }, nullptr, TwiceUnknown, kEmpty},
    {"NulBytes", [] { return std::string(1 << 20, '\0'); }, nullptr, TwiceUnknown, kEmpty},
    // One wire of 17 million points, all at the corner (its last one without
    // the ")" its missing line feed takes).
    // The wire of 17 million points would trace 1.5 gigabytes a run.
    {"OneHundredMegabyteLine", [] { return "wire" + Repeat(" (1 2)", (100u << 20) / 6); }, nullptr, Nothing,
     kEmpty, false},
    {"MegabytesWire", MegabytesWire, [] { return std::string("%\n"); }, TwiceUnknown,
     "total displacement = 120000.000\", milled 119999.000\""},
    {"MillionEmptyWires", [] { return Repeat("wire\n", 1000000); }, [] { return std::string("%\n"); }, Nothing,
     kEmpty},
    {"HugeAndTinyNumbers",
     [] {
         return std::string(
             "wire (1e400 -1e400) (1e-400 123456789012345678901234567890) (-1e400 1e400)\n"
             "wire (1e308 1e308) (-1e308 -1e308)\n");
     },
     nullptr, Nothing, kSaturated},
    {"ThouBeyondThirtyTwoBits", [] { return std::string("wire (0 0) (1e9 1e9) (-1e9 -1e9) (0 0)\n"); }, nullptr,
     Nothing, kSaturated},
    {"DrillBeyondThirtyTwoBits", Nothing, [] { return std::string("T1\nX2147483648Y0\nX0Y0\n"); },
     [] { return std::string("bad format: 'X2147483648Y0\n'\n"); }, kEmpty},
    {"DrillFarNegative", Nothing, [] { return std::string("X-99999999999Y1\n"); },
     [] { return std::string("bad format: 'X-99999999999Y1\n'\n"); }, kEmpty},
    // The quoted line ends at its first NUL.
    {"DrillNulBytes", Nothing, [] { return std::string(100000, '\0'); },
     [] { return std::string("bad format: ''\n"); }, kEmpty},
    {"DrillLongLines", Nothing,
     [] { return "T1\n" + DrillLongLine() + "\n" + Repeat("%", 5000) + "\n"; },
     Nothing, kEmpty},
    // Ctrl-Z ends both files: neither the "garbage" nor the "M30" is read.
    {"CrLfAndCtrlZ", [] { return std::string("wire (0 0) (1 1)\r\nwire (2 2)\r\n\x1a" "garbage\n"); },
     [] { return std::string("T1\r\nX0Y0\r\n\x1aM30\n"); }, Nothing,
     "total displacement = 0.105\", milled 0.052\""},
};

TEST_P(HostileScript, EndsNormallyWithTheExpectedMessages) {
    const Row& row = kRows[GetParam()];
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::string script = dir.Write("board.scr", row.script());
    if (row.drill != nullptr) dir.Write("board.drd", row.drill());
    const Result r = RunProcess({PELMORATH_RENDER, script, "--size", "320x240"}, 20);
    ASSERT_TRUE(r.exited) << "did not end by itself in time";
    EXPECT_EQ(r.code, 0);
    std::string expected = row.err();
    if (row.drill == nullptr) expected += "couldn't get excellon file '" + dir.Path() + "/board.drd'\n";
    EXPECT_EQ(r.err, expected);
    // The status line and the readout are always printed.
    EXPECT_EQ(Count(r.out, " thou per pixel; drill offset ("), 1u) << r.out;
    EXPECT_EQ(Count(r.out, "(dx, dy) = ("), 1u);
    if (row.totals != nullptr) {
        EXPECT_EQ(Count(r.out, row.totals), 1u) << r.out;
    }
}

// The fit reads both files once more and --strict lists what went wrong:
// neither may hang or crash, and the exit code says whether anything did.
TEST_P(HostileScript, FitAndStrictEndNormally) {
    const Row& row = kRows[GetParam()];
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::string script = dir.Write("board.scr", row.script());
    if (row.drill != nullptr) dir.Write("board.drd", row.drill());
    const Result r = RunProcess({PELMORATH_RENDER, script, "--size", "320x240", "--fit", "--strict"}, 40);
    ASSERT_TRUE(r.exited) << "did not end by itself in time";
    const bool problems = row.drill == nullptr || !row.err().empty();
    EXPECT_EQ(r.code, problems ? 3 : 0) << r.err.substr(0, 2000);
    EXPECT_EQ(Count(r.out, " thou per pixel; drill offset ("), 1u) << r.out;
    if (row.drill == nullptr) {
        EXPECT_NE(r.err.find(dir.Path() + "/board.drd: no drill file\n"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, HostileScript,
                         ::testing::Range(0, static_cast<int>(sizeof kRows / sizeof kRows[0])),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(kRows[info.param].name); });

TEST(HostilePath, UnreadableFile) {
    TempDir dir;
    const std::string path = dir.Write("locked.scr", "wire (0 0) (1 1)\n");
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    const Result r = RunProcess({PELMORATH_RENDER, path}, 20);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, 0);
    if (geteuid() == 0) {
        // Permissions do not bind root: the board is read as usual.
        EXPECT_EQ(Count(r.err, "cannot open"), 0u) << r.err;
    } else {
        EXPECT_EQ(Count(r.err, "cannot open '" + path + "'\n"), 2u) << r.err;
    }
}

TEST(HostilePath, BlanksQuotesAndBytesThatAreNotUtf8) {
    TempDir dir;
    const std::string name = "my \"board\" 'v2' \xff\xfe\x80.scr";
    const std::string path = dir.Write(name, "wire (0 0) (10.4 0)\n");
    const std::string drill = path.substr(0, path.size() - 3) + "drd";
    {
        std::ofstream(drill) << "T1\nX0Y0\n";
    }
    const Result r = RunProcess({PELMORATH_RENDER, path}, 20);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("total displacement = 0.393\", milled 0.393\""), std::string::npos) << r.out;
}

// A name that leads to a folder, a FIFO nothing writes to or a device, as the
// board or as its drill file: never opened (a FIFO would hold the reading
// until somebody writes to it, /dev/zero would never end), said on the
// standard error stream at each reading and in the problem row, and the
// other file drawn as usual.
TEST(HostilePath, NotARegularFile) {
    enum Kind { Folder, Fifo, DevNull, DevZero };
    const struct {
        const char* Name;
        Kind What;
        bool AsDrill;  // the drill file is the odd one, the board a real one
    } cases[] = {
        {"folder as board", Folder, false},   {"FIFO as board", Fifo, false},
        {"/dev/null as board", DevNull, false}, {"/dev/zero as board", DevZero, false},
        {"folder as drill file", Folder, true}, {"FIFO as drill file", Fifo, true},
        {"/dev/zero as drill file", DevZero, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const std::string script = dir.Path() + "/board.scr";
        const std::string drill = dir.Path() + "/board.drd";
        const std::string odd = c.AsDrill ? drill : script;
        if (c.AsDrill) dir.Write("board.scr", "wire (0 0) (1 1)\n");
        else dir.Write("board.drd", "T1\nX0Y0\n");
        switch (c.What) {
        case Folder: ASSERT_EQ(mkdir(odd.c_str(), 0700), 0); break;
        case Fifo: ASSERT_EQ(mkfifo(odd.c_str(), 0600), 0); break;
        case DevNull: ASSERT_EQ(symlink("/dev/null", odd.c_str()), 0); break;
        case DevZero: ASSERT_EQ(symlink("/dev/zero", odd.c_str()), 0); break;
        }
        const Result r = RunProcess({PELMORATH_RENDER, script, "--strict"}, 20);
        ASSERT_TRUE(r.exited) << "the reader waited on it";
        EXPECT_EQ(r.code, 3);
        const std::string said = std::string(c.AsDrill ? "drill file '" : "board script '") + odd +
                                 "' is not a regular file (a device, a FIFO or a folder): not opened\n";
        // The board is read twice (the extent, then the drawing), the drill file once.
        EXPECT_EQ(Count(r.err, said), c.AsDrill ? 1u : 2u) << r.err;
        EXPECT_EQ(Count(r.err, odd + ": not a regular file (a device, a FIFO or a folder): not opened\n"), 1u) << r.err;
        EXPECT_EQ(Count(r.err, "cannot open"), 0u) << r.err;
        EXPECT_EQ(Count(r.err, "couldn't get excellon file"), 0u) << r.err;
        EXPECT_NE(r.out.find(c.AsDrill ? "total displacement = 0.052\", milled 0.052\""
                                       : "total displacement = 0.000\", milled 0.000\""),
                  std::string::npos)
            << r.out;
    }
}

TEST(HostilePath, MissingScriptAndDrill) {
    TempDir dir;
    const std::string path = dir.Path() + "/none.scr";
    const Result r = RunProcess({PELMORATH_RENDER, path}, 20);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "cannot open '" + path + "'\ncannot open '" + path + "'\ncouldn't get excellon file '" +
                         dir.Path() + "/none.drd'\n");
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A board of a few megabytes, as boards come: wires of 2 to 60 plain points,
// now and then a number of another form, a CR LF or a "layer" line.
std::string LargeBoard() {
    std::mt19937 gen(18);
    std::string s = "layer 1\n";
    char text[64];
    while (s.size() < (3u << 20)) {
        s += "wire";
        const int points = 2 + static_cast<int>(gen() % 59);
        for (int i = 0; i < points; ++i) {
            if (gen() % 500 == 0) {
                s += " (1.5e1 -.25)";
                continue;
            }
            std::snprintf(text, sizeof text, " (%.4f %.4f)", static_cast<double>(gen() % 1620000) / 10000.0 - 2.0,
                          static_cast<double>(gen() % 1620000) / 10000.0 - 2.0);
            s += text;
        }
        s += gen() % 10 == 0 ? "\r\n" : "\n";
        if (gen() % 50 == 0) s += "set wire_bend 2\n";
    }
    return s;
}

// The numbers of the board script converted on other cores: every hostile
// input and a large board give the same picture, trace, status line and
// messages as the plain reading, with one, two and many workers.
TEST(HostileWorkers, SameFrameTraceAndMessagesAsThePlainReading) {
    struct Input {
        const char* Name;
        std::string Script, Drill;
        bool Trace = true;
    };
    std::vector<Input> inputs;
    // A row not traced has its frame, status line and messages compared.
    for (const Row& row : kRows) inputs.push_back({row.name, row.script(), row.drill ? row.drill() : "", row.traced});
    inputs.push_back({"LargeBoard", LargeBoard(), "T1\nX0Y0\nX1040Y2080\n"});
    inputs.push_back({"LargeBoardThenUnknown", LargeBoard() + "oops\n" + LargeBoard().substr(0, 100000), ""});
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.Name);
        TempDir dir;
        const std::string script = dir.Write("board.scr", input.Script);
        if (!input.Drill.empty()) dir.Write("board.drd", input.Drill);
        std::string plainTrace, plainPng;
        Result plain;
        for (int workers : {0, 1, 2, 8}) {
            const std::string trace = dir.Path() + "/trace-" + std::to_string(workers) + ".txt";
            const std::string png = dir.Path() + "/frame-" + std::to_string(workers) + ".png";
            setenv("PELMORATH_PARSE_WORKERS", std::to_string(workers).c_str(), 1);
            std::vector<std::string> args = {PELMORATH_RENDER, script, "--size", "640x480", "--scale", "3", "--png", png};
            if (input.Trace) args.insert(args.end(), {"--trace", trace});
            const Result r = RunProcess(args, 60);
            unsetenv("PELMORATH_PARSE_WORKERS");
            ASSERT_TRUE(r.exited) << workers << " workers";
            EXPECT_EQ(r.code, 0) << workers << " workers";
            if (workers == 0) {
                plain = r;
                plainTrace = ReadWhole(trace);
                plainPng = ReadWhole(png);
                EXPECT_EQ(plainTrace.empty(), !input.Trace);
                EXPECT_FALSE(plainPng.empty());
                continue;
            }
            EXPECT_EQ(r.out, plain.out) << workers << " workers";
            EXPECT_EQ(r.err, plain.err) << workers << " workers";
            EXPECT_TRUE(ReadWhole(trace) == plainTrace) << workers << " workers: the traces differ";
            EXPECT_TRUE(ReadWhole(png) == plainPng) << workers << " workers: the frames differ";
        }
    }
}

}  // namespace
