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
    std::string (*script)();   // board script content, made only when the row runs
    const char* drill;         // drill file content; nullptr: no drill file
    const char* expectedErr;   // a message expected on the standard error stream
    size_t expectedCount;      // how often it is expected
};

class HostileScript : public ::testing::TestWithParam<int> {};

std::string DrillLongLines() { return "T1\n" + Repeat("X1Y1", 100000) + "\n" + Repeat("%", 5000) + "\n"; }

const Row kRows[] = {
    {"RandomBytes", [] { return "\x01" + Bytes(1 << 20, 7); }, nullptr, "unknown command in script\n", 2},
    {"NulBytes", [] { return std::string(1 << 20, '\0'); }, nullptr, "unknown command in script\n", 2},
    {"OneHundredMegabyteLine", [] { return "wire" + Repeat(" (1 2)", (100u << 20) / 6); }, nullptr,
     "unknown command in script\n", 2},
    {"MillionEmptyWires", [] { return Repeat("wire\n", 1000000); }, "%\n", "", 0},
    {"HugeAndTinyNumbers",
     [] {
         return std::string(
             "wire (1e400 -1e400) (1e-400 123456789012345678901234567890) (-1e400 1e400)\n"
             "wire (1e308 1e308) (-1e308 -1e308)\n");
     },
     nullptr, "", 0},
    {"ThouBeyondThirtyTwoBits", [] { return std::string("wire (0 0) (1e9 1e9) (-1e9 -1e9) (0 0)\n"); }, nullptr,
     "", 0},
    {"DrillBeyondThirtyTwoBits", [] { return std::string(); }, "T1\nX2147483648Y0\nX0Y0\n",
     "bad format: 'X2147483648Y0\n'\n", 1},
    {"DrillFarNegative", [] { return std::string(); }, "X-99999999999Y1\n", "bad format: 'X-99999999999Y1\n'\n", 1},
    {"DrillLongLines", [] { return std::string(); }, nullptr, "", 0},
    {"CrLfAndCtrlZ", [] { return std::string("wire (0 0) (1 1)\r\nwire (2 2)\r\n\x1a" "garbage\n"); },
     "T1\r\nX0Y0\r\n\x1aM30\n", "", 0},
};

TEST_P(HostileScript, EndsNormallyWithTheExpectedMessages) {
    const Row& row = kRows[GetParam()];
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::string script = dir.Write("board.scr", row.script());
    const bool longDrill = std::string(row.name) == "DrillLongLines";
    if (row.drill != nullptr) dir.Write("board.drd", row.drill);
    if (longDrill) dir.Write("board.drd", DrillLongLines());
    const Result r = RunProcess({PELMORATH_RENDER, script, "--size", "320x240"}, 20);
    ASSERT_TRUE(r.exited) << "did not end by itself in time";
    EXPECT_EQ(r.code, 0) << r.err.substr(0, 2000);
    if (row.drill == nullptr && !longDrill) {
        EXPECT_EQ(Count(r.err, "couldn't get excellon file '" + dir.Path() + "/board.drd'\n"), 1u);
    }
    if (*row.expectedErr != '\0') {
        EXPECT_EQ(Count(r.err, row.expectedErr), row.expectedCount) << r.err.substr(0, 500);
    }
    // The status line and the readout are always printed.
    EXPECT_EQ(Count(r.out, " thou per pixel; drill offset ("), 1u) << r.out;
    EXPECT_EQ(Count(r.out, "(dx, dy) = ("), 1u);
    EXPECT_EQ(r.out.find("displacement = -"), std::string::npos) << "a total turned negative";
}

INSTANTIATE_TEST_SUITE_P(Inputs, HostileScript,
                         ::testing::Range(0, static_cast<int>(sizeof kRows / sizeof kRows[0])),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(kRows[info.param].name); });

TEST(HostilePath, DirectoryAsScript) {
    TempDir dir;
    const std::string path = dir.Path() + "/boards.scr";
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    const Result r = RunProcess({PELMORATH_RENDER, path}, 20);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(Count(r.err, "cannot open '" + path + "'\n"), 2u) << r.err;
}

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

TEST(HostilePath, MissingScriptAndDrill) {
    TempDir dir;
    const std::string path = dir.Path() + "/none.scr";
    const Result r = RunProcess({PELMORATH_RENDER, path}, 20);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "cannot open '" + path + "'\ncannot open '" + path + "'\ncouldn't get excellon file '" +
                         dir.Path() + "/none.drd'\n");
}

}  // namespace
