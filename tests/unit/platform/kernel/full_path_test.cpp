// GetFullPathNameA: a path made whole by its text alone, as Windows makes
// it: joined to the working folder, "." and ".." and repeated slashes taken
// out, the file part found, and the answers for a buffer too small.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "platform/win32.h"
#include "support/temp_dir.h"

namespace {

struct FullPathCase {
    const char* Given;
    const char* Whole;     // "@" stands for the working folder
    const char* FilePart;  // nullptr: the path names a folder
};

TEST(FullPath, JoinsTheWorkingFolderAndTakesOutDotsByTheTextAlone) {
    TempDir dir;
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    const FullPathCase cases[] = {
        {"/boards/a.scr", "/boards/a.scr", "a.scr"},
        {"/boards//x/./../a.scr", "/boards/a.scr", "a.scr"},
        {"/../../a.scr", "/a.scr", "a.scr"},
        {"/boards/", "/boards/", nullptr},
        {"/", "/", nullptr},
        {"a.scr", "@/a.scr", "a.scr"},
        {"./sub/../my board.scr", "@/my board.scr", "my board.scr"},
        {"sub/../../up.scr", "@/../up.scr", "up.scr"},
        // Not there, and links are not followed: the text decides.
        {"missing/b.scr", "@/missing/b.scr", "b.scr"},
    };
    for (const FullPathCase& c : cases) {
        std::string expected = c.Whole;
        if (expected[0] == '@') expected = std::string(here) + expected.substr(1);
        // One level up from the working folder, by its text.
        const size_t up = expected.find("/../");
        if (up != std::string::npos)
            expected = expected.substr(0, expected.rfind('/', up - 1)) + expected.substr(up + 3);
        char buffer[4096];
        LPSTR part = reinterpret_cast<LPSTR>(1);
        const DWORD length = GetFullPathNameA(c.Given, sizeof buffer, buffer, &part);
        EXPECT_EQ(std::string(buffer), expected) << c.Given;
        EXPECT_EQ(length, expected.size()) << c.Given;
        if (c.FilePart == nullptr) {
            EXPECT_EQ(part, nullptr) << c.Given;
        } else {
            ASSERT_NE(part, nullptr) << c.Given;
            EXPECT_STREQ(part, c.FilePart) << c.Given;
        }
    }
    ASSERT_EQ(chdir(saved), 0);
}

TEST(FullPath, ABufferTooSmallGetsTheRoomNeededWithItsNul) {
    char buffer[16] = "untouched";
    // "/boards/a.scr" has 13 characters: 14 bytes with its NUL.
    EXPECT_EQ(GetFullPathNameA("/boards/a.scr", 13, buffer, nullptr), 14u);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(GetFullPathNameA("/boards/a.scr", 0, nullptr, nullptr), 14u);
    EXPECT_EQ(GetFullPathNameA("/boards/a.scr", 14, buffer, nullptr), 13u);
    EXPECT_STREQ(buffer, "/boards/a.scr");
    EXPECT_EQ(GetFullPathNameA("", sizeof buffer, buffer, nullptr), 0u);
    EXPECT_EQ(GetFullPathNameA(nullptr, sizeof buffer, buffer, nullptr), 0u);
}

}  // namespace
