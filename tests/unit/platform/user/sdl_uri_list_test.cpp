// The dropped file lists handed to SDL: only the lines it reads as meant.
#include "platform/user/sdl/sdl_uri_list.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using pelmorath::user::sdl::ReadableUriList;

// One row of the table: a dropped list and the exact text ReadableUriList must return for it, so
// order, dropped lines and line ends are all checked by a single string comparison.
struct ListCase {
    // Becomes the suffix of the generated test name, so it must be unique in the table and hold
    // only letters, digits or underscores.
    const char* Name;
    std::string Dropped;
    std::string Handed;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ListCase; without it, failures would print the struct's raw bytes.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.Name; }

class ReadableUriListTest : public testing::TestWithParam<ListCase> {};

TEST_P(ReadableUriListTest, KeepsTheFileUrisInTheirOrder) {
    EXPECT_EQ(ReadableUriList(GetParam().Dropped), GetParam().Handed);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ReadableUriListTest,
    testing::Values(
        ListCase{"Plain", "file:///home/a/board.scr\r\nfile:///home/a/b%20c.scr\r\n",
                 "file:///home/a/board.scr\r\nfile:///home/a/b%20c.scr\r\n"},
        ListCase{"CommentFirst", "# from a script\r\nfile:///home/a/board.scr\r\n",
                 "file:///home/a/board.scr\r\n"},
        ListCase{"CommentsBetweenAndLast", "file:///a/1.scr\r\n# two\r\nfile:///a/2.scr\r\n#\r\n",
                 "file:///a/1.scr\r\nfile:///a/2.scr\r\n"},
        ListCase{"OnlyComments", "# nothing here\r\n#\r\n", ""},
        ListCase{"BareLineEndsAndNoLastEnd", "file:///a/1.scr\nfile:///a/2.scr",
                 "file:///a/1.scr\r\nfile:///a/2.scr\r\n"},
        ListCase{"BlankLines", "\r\n\r\nfile:///a/1.scr\r\n\r\n", "file:///a/1.scr\r\n"},
        // Not a file, or too short to name one: SDL would pass over it or
        // read before it.
        ListCase{"OtherSchemesAndStrayText",
                 "https://example.org/x.scr\r\n/home/a/board.scr\r\nboard.scr\r\nfile:///a/1.scr\r\n",
                 "file:///a/1.scr\r\n"},
        ListCase{"TooShort", "file:/\r\nfile://\r\nfile:/a\r\nfile:///\r\n", "file:///\r\n"},
        ListCase{"HostName", "file://host/a/1.scr\r\n", "file://host/a/1.scr\r\n"},
        ListCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<ListCase>& info) { return std::string(info.param.Name); });

}  // namespace
