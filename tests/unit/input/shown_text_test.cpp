// Paths shown to a person: control characters escaped, nothing else changed.
#include <gtest/gtest.h>

#include <string>

#include "input/shown_text.h"

namespace {

TEST(ShownText, ControlsAndDeleteAreEscapedAndNothingElse) {
    const struct {
        std::string Text;
        std::string Shown;
    } cases[] = {
        {"boards/board.scr", "boards/board.scr"},
        {"C:\\boards\\my board.scr", "C:\\boards\\my board.scr"},  // backslashes and blanks stay
        {"a\x1b[2Jb.scr", "a\\x1b[2Jb.scr"},
        {"tab\there", "tab\\x09here"},
        {"line\nfeed", "line\\x0afeed"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"bell\a", "bell\\x07"},
        {"del\x7f", "del\\x7f"},
        {"unit\x1f", "unit\\x1f"},
        {"space ~", "space ~"},
        {"\xc3\xa9t\xc3\xa9.scr", "\xc3\xa9t\xc3\xa9.scr"},  // UTF-8 and other high bytes stay
        {"\x80\xff", "\x80\xff"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ShownText(c.Text), c.Shown) << c.Shown;
    EXPECT_EQ(ShownText(static_cast<const char*>(nullptr)), "");
}

}  // namespace
