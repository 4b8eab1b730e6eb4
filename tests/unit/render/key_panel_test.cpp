// The F1 panel: every key of the README's table in it, laid out for the
// client area it is drawn in, nothing drawn outside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "render/key_panel.h"
#include "render/preview_state.h"
#include "support/trace_capture.h"
#include "support/viewer_window.h"

namespace {

struct DrawnText {
    int X, Y;
    std::string Text;
};

// The TextOutA lines of a trace (texts without quotes or backslashes).
std::vector<DrawnText> TextsOf(const std::vector<std::string>& trace) {
    std::vector<DrawnText> texts;
    for (const std::string& line : trace) {
        int x = 0, y = 0, used = 0;
        if (std::sscanf(line.c_str(), "TextOutA %d %d \"%n", &x, &y, &used) != 2 || used == 0) continue;
        texts.push_back({x, y, line.substr(static_cast<size_t>(used), line.size() - used - 1)});
    }
    return texts;
}

struct Drawn {
    std::vector<DrawnText> Texts;
    std::vector<std::string> Trace;
};

class KeyPanelTest : public ::testing::Test {
protected:
    Drawn Draw(int width, int height) {
        window_ = OpenViewerWindowForTest("KeyPanelTest", width, height);
        EXPECT_NE(window_, nullptr);
        dc_ = GetDC(window_);
        TraceCapture trace;
        DrawKeyPanel(dc_, width, height);
        Drawn drawn;
        drawn.Trace = trace.Lines();
        drawn.Texts = TextsOf(drawn.Trace);
        return drawn;
    }
    int Width(const std::string& text) {
        SIZE size{};
        GetTextExtentPoint32A(dc_, text.c_str(), static_cast<int>(text.size()), &size);
        return static_cast<int>(size.cx);
    }
    void ExpectInside(const Drawn& drawn, int width, int height) {
        for (const DrawnText& t : drawn.Texts) {
            EXPECT_GE(t.X, 0) << t.Text;
            EXPECT_GE(t.Y, 0) << t.Text;
            EXPECT_LE(t.X + Width(t.Text), width) << t.Text << " at " << t.X << "," << t.Y;
            EXPECT_LE(t.Y + 16, height) << t.Text << " at " << t.X << "," << t.Y;
        }
    }
    void TearDown() override {
        if (dc_ != nullptr) ReleaseDC(window_, dc_);
    }
    HWND window_ = nullptr;
    HDC dc_ = nullptr;
};

// The keys and mouse actions of the README's key table: each key of a cell
// (split at "," and " or ", backticks and "(...)" dropped), and for a mouse
// cell the action it names.
std::vector<std::string> ReadmeKeys() {
    std::ifstream in(std::string(PELMORATH_FIXTURES) + "/../../README.md");
    std::string line;
    bool inTable = false;
    std::vector<std::string> keys;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) inTable = line == "## Keys and mouse";
        if (!inTable || line.rfind("| ", 0) != 0 || line.rfind("| Key |", 0) == 0) continue;
        std::string cell = line.substr(2, line.find(" |", 2) - 2);
        for (const char* mouse : {"click", "wheel", "drag", "held", "dropped", "move"}) {
            if (cell.find(mouse) == std::string::npos) continue;
            const std::string m = mouse;
            keys.push_back(m == "click" ? "left click" : m == "move" ? "mouse move" : m == "held" ? "drag"
                                                      : m == "dropped" ? "drop a file" : m);
            cell.clear();
            break;
        }
        std::string cleaned;
        for (size_t i = 0; i < cell.size(); ++i) {
            if (cell[i] == '(') break;
            if (cell[i] != '`') cleaned += cell[i];
        }
        for (const std::string& separator : {std::string(" or "), std::string(",")}) {
            size_t at;
            while ((at = cleaned.find(separator)) != std::string::npos) cleaned.replace(at, separator.size(), "|");
        }
        std::string key;
        for (const char c : cleaned + "|") {
            if (c != '|') {
                key += c;
                continue;
            }
            while (!key.empty() && key.front() == ' ') key.erase(key.begin());
            while (!key.empty() && key.back() == ' ') key.pop_back();
            // "closing the window" is no key of the panel's: Q is.
            if (!key.empty() && key != "closing the window") keys.push_back(key);
            key.clear();
        }
    }
    return keys;
}

TEST(KeyPanelReadme, TheKeyTableIsRead) {
    const std::vector<std::string> keys = ReadmeKeys();
    // The table as it stands: its first and last keys, and the new ones.
    ASSERT_GE(keys.size(), 25u);
    EXPECT_EQ(keys.front(), "Left");
    EXPECT_EQ(keys.back(), "drop a file");
    for (const char* key : {"+", "-", "Page Up", "U", "F1", "?", "Q", "wheel", "drag"})
        EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
}

// Every key and mouse action of the README's table, as the panel names them.
void ExpectEveryKey(const Drawn& drawn) {
    std::set<std::string> words;
    std::string all;
    for (const DrawnText& t : drawn.Texts) {
        all += t.Text + "\n";
        std::string token;
        for (const char c : t.Text + " ") {
            if (c == ' ' || c == ',' || c == ':') {
                if (!token.empty()) words.insert(token);
                token.clear();
            } else {
                token += c;
            }
        }
    }
    for (const char* key : {"Left", "Right", "Up", "Down", "Home", "A", "D", "W", "S", "Z", "G", "F", "+", "-", "M",
                            "P", "Escape", "T", "Q", "U", "F1", "?"})
        EXPECT_EQ(words.count(key), 1u) << "key " << key << " missing from:\n" << all;
    for (const char* phrase :
         {"Page Up", "Page Down", "left click", "mouse move", "wheel", "right or middle drag", "drop a file"})
        EXPECT_NE(all.find(phrase), std::string::npos) << phrase << " missing from:\n" << all;
    // And whatever the README's table lists.
    for (const std::string& key : ReadmeKeys()) {
        const bool word = words.count(key) == 1;
        const bool phrase = key.find(' ') != std::string::npos && all.find(key) != std::string::npos;
        const bool mouse = (key == "wheel" || key == "drag") && all.find(key) != std::string::npos;
        EXPECT_TRUE(word || phrase || mouse) << "the README's " << key << " missing from:\n" << all;
    }
}

TEST_F(KeyPanelTest, TheFirstWindowGetsEveryKeyInsideItsClientArea) {
    const Drawn drawn = Draw(400, 400);
    ExpectEveryKey(drawn);
    ExpectInside(drawn, 400, 400);
}

TEST_F(KeyPanelTest, ALargeWindowGetsTheFullTextsInsideItsClientArea) {
    const Drawn drawn = Draw(1920, 1080);
    ExpectEveryKey(drawn);
    ExpectInside(drawn, 1920, 1080);
    bool full = false;
    for (const DrawnText& t : drawn.Texts) full = full || t.Text == "slide the drill pattern by 2 thou (20 with Shift)";
    EXPECT_TRUE(full) << "the full texts fit a 1920x1080 window";
    // The frame's own font and colours: white on black, the text font.
    EXPECT_EQ(drawn.Trace.at(0), "SetBkColor 0 0 0");
    EXPECT_EQ(drawn.Trace.at(1), "SetTextColor 255 255 255");
    EXPECT_EQ(drawn.Trace.at(2), "SelectObject font");
}

TEST_F(KeyPanelTest, NarrowAndLowWindowsWrapOrLeaveRowsOutButNeverDrawOutside) {
    const struct {
        int width, height;
    } sizes[] = {{400, 400}, {300, 600}, {200, 400}, {120, 300}, {400, 120}, {60, 60}, {30, 30}, {1920, 1080}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const Drawn drawn = Draw(size.width, size.height);
        ExpectInside(drawn, size.width, size.height);
        if (size.width >= 60 && size.height >= 60) {
            EXPECT_FALSE(drawn.Texts.empty());
        }
    }
}

TEST(KeyPanelLayout, TheBoxIsCoveredByBlanksAndHoldsItsTexts) {
    // Every character 7 pixels wide, cells 16 high.
    const TextWidthOf widthOf = [](const std::string& text) { return static_cast<int>(text.size()) * 7; };
    const KeyPanelLayout layout = LayOutKeyPanel(400, 400, 16, widthOf);
    ASSERT_FALSE(layout.Texts.empty());
    EXPECT_EQ(layout.Left, 10);
    EXPECT_EQ(layout.Top, 10);
    EXPECT_EQ(layout.Right, 400);
    EXPECT_LE(layout.Bottom, 390);
    // Blanks from the top of the box to its bottom, without a gap.
    int covered = layout.Top;
    for (const KeyPanelText& b : layout.Backing) {
        EXPECT_LE(b.X + widthOf(b.Text), layout.Right);
        if (b.X != layout.Left) {
            // The right end of the row before: the last pixels to the edge.
            EXPECT_EQ(b.X + widthOf(b.Text), layout.Right);
            continue;
        }
        EXPECT_LE(b.Y, covered);
        covered = b.Y + 16;
    }
    EXPECT_EQ(covered, layout.Bottom);
    for (const KeyPanelText& t : layout.Texts) {
        EXPECT_GE(t.X, layout.Left);
        EXPECT_LE(t.X + widthOf(t.Text), layout.Right) << t.Text;
        EXPECT_LE(t.Y + 16, layout.Bottom) << t.Text;
    }
    // At 400x400 the short texts: 17 rows, the title's and 16 entries'.
    EXPECT_EQ(layout.Texts.front().Text, "Keys (any key or click closes)");
    EXPECT_EQ(layout.Texts.back().Y, 10 + 8 + 16 * 20);
}

}  // namespace
