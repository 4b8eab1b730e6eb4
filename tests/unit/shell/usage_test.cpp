// --help and --version: only a tail of exactly one of them is answered (on
// the standard output); every other tail is left to be a board script path.
#include <gtest/gtest.h>

#include <string>

#include "pelmorath_version.h"
#include "shell/usage.h"

namespace {

struct TailCase {
    const char* tail;
    bool answered;
    const char* printedStart;  // what the standard output starts with
};

const TailCase TailCases[] = {
    {"--version", true, "pelmorath-preview " PELMORATH_VERSION "\n"},
    {"--help", true, "Usage: pelmorath-preview BOARD.scr\n"},
    // Paths that only look like the options.
    {"--help me", false, ""},
    {"--version ", false, ""},
    {" --help", false, ""},
    {"--versions", false, ""},
    {"--HELP", false, ""},
    {"-h", false, ""},
    {"./--help", false, ""},
    {"", false, ""},
    {"board.scr", false, ""},
};

TEST(UsageTest, OnlyAWholeTailOfHelpOrVersionIsAnswered) {
    for (const TailCase& c : TailCases) {
        SCOPED_TRACE(std::string("tail '") + c.tail + "'");
        testing::internal::CaptureStdout();
        const bool answered = AnswerInfoRequest(c.tail);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(answered, c.answered);
        EXPECT_EQ(printed.substr(0, std::string(c.printedStart).size()), c.printedStart);
        if (!c.answered) {
            EXPECT_EQ(printed, "");
        }
    }
    EXPECT_FALSE(AnswerInfoRequest(nullptr));
}

TEST(UsageTest, HelpNamesEveryKey) {
    const std::string help = ViewerUsageText();
    for (const char* key : {"Left", "Right", "Up", "Down", "Home", "A D W S", "Z", "G", "F", "+ -", "M", "P", "Q",
                            "Escape", "T ", "Shift", "left click", "mouse move", "mouse wheel",
                            "right/middle drag", "--help", "--version"}) {
        EXPECT_NE(help.find(key), std::string::npos) << key;
    }
    EXPECT_EQ(help.back(), '\n');
}

}  // namespace

namespace {

TEST(UsageTest, HelpNamesTheUnitsThePanelAndTheReplayKeys) {
    const std::string help = ViewerUsageText();
    for (const char* key : {"  U  ", "thou, mm, inch", "F1 or ?", "Page Up, Page Down"})
        EXPECT_NE(help.find(key), std::string::npos) << key;
    // Each line fits a terminal of 80 columns.
    std::size_t start = 0;
    while (start < help.size()) {
        const std::size_t end = help.find('\n', start);
        EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
        start = end + 1;
    }
}

}  // namespace
