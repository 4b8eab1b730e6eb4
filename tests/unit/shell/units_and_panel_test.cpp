// Key U and the measurement on the board, the panel of every key (F1, ?),
// and the replay's row and its speed keys, through the window procedure.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/test_hooks.h"
#include "render/frame_painter.h"
#include "render/preview_state.h"
#include "shell/shell.h"
#include "shell_fixture.h"
#include "support/temp_dir.h"
#include "support/trace_capture.h"

namespace {

std::string Readout(int x, int y) {
    char buffer[160];
    const int n = FormatReadout(buffer, sizeof buffer, x, y);
    std::string text(buffer, static_cast<size_t>(n));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

struct Point {
    int X, Y;
    bool operator==(const Point&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Point& p) { return out << "(" << p.X << ", " << p.Y << ")"; }

// The centres of the diagonal crosses in a trace (the mark: MoveToEx to
// four up and left, LineTo nine further down and right).
std::vector<Point> MarksIn(const std::vector<std::string>& trace) {
    std::vector<Point> marks;
    for (size_t i = 0; i + 1 < trace.size(); ++i) {
        int x = 0, y = 0, x2 = 0, y2 = 0;
        if (std::sscanf(trace[i].c_str(), "MoveToEx %d %d", &x, &y) == 2 &&
            std::sscanf(trace[i + 1].c_str(), "LineTo %d %d", &x2, &y2) == 2 && x2 == x + 9 && y2 == y + 9)
            marks.push_back({x + 4, y + 4});
    }
    return marks;
}

bool HasText(const std::vector<std::string>& trace, const std::string& prefix) {
    for (const std::string& line : trace)
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

class UnitsAndPanelTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Points (0, 0), (196, 0) and (196, 98) thou: 5.2 and 2.6 mm over 1.04.
        const std::string script = dir_.Write("board.scr", "wire (0 0) (5.2 0) (5.2 2.6)\n");
        dir_.Write("board.drd", "");
        std::snprintf(PreviewState.Board.ScriptPath, sizeof PreviewState.Board.ScriptPath, "%s", script.c_str());
        PreviewState.View.Mirrored = 0;
        PreviewState.View.XOffset = 50;
        PreviewState.View.YOffset = -500;
    }
    std::vector<std::string> Paint() {
        TraceCapture trace;
        MainWindowProc(window_, WM_PAINT, 0, 0);
        return trace.Lines();
    }
    void Key(WPARAM key) { MainWindowProc(window_, WM_KEYDOWN, key, 0); }
    void Click(int x, int y) { MainWindowProc(window_, WM_LBUTTONDOWN, 1, Position(x, y)); }
    TempDir dir_;
};

TEST_F(UnitsAndPanelTest, UStepsThouMmInchAndEachRepaints) {
    Paint();
    const int expected[] = {1, 2, 0, 1};
    for (const int units : expected) {
        Key('U');
        EXPECT_EQ(PreviewState.View.Units, units);
        EXPECT_TRUE(RepaintWaiting());
        Validate();
    }
    const std::vector<std::string> trace = Paint();
    EXPECT_TRUE(HasText(trace, "TextOutA 10 10 \"0.0254 mm per pixel; drill offset (0.0000,0.0000) mm; total displacement = "))
        << "the status line in mm";
}

// The end of the last line drawn before the mark: the wire's last corner.
Point LastLineBeforeMark(const std::vector<std::string>& trace) {
    Point last{-1, -1};
    for (size_t i = 0; i + 1 < trace.size(); ++i) {
        int x = 0, y = 0, x2 = 0, y2 = 0;
        if (std::sscanf(trace[i].c_str(), "MoveToEx %d %d", &x, &y) == 2 &&
            std::sscanf(trace[i + 1].c_str(), "LineTo %d %d", &x2, &y2) == 2 && x2 == x + 9 && y2 == y + 9)
            return last;
        if (std::sscanf(trace[i].c_str(), "LineTo %d %d", &x, &y) == 2) last = {x, y};
    }
    return last;
}

TEST_F(UnitsAndPanelTest, TheMarkStaysOnItsBoardPointThroughEveryViewChange) {
    PreviewState.View.Units = 1;  // mm
    Paint();
    // A click on the wire's last corner, (196, 98) thou, at client (266, 202).
    Click(266, 202);
    EXPECT_TRUE(RepaintWaiting()) << "the click marks the board: a repaint draws the mark";
    Validate();
    enum class Act { None, Key, WheelOut };
    struct Step {
        const char* name;
        Act act;
        WPARAM key;
        Point mark;  // where the corner is drawn now; {0, 0}: wherever F put it
        int scale;
        const char* rightAndUp;  // three pixels right of the mark and four up
    };
    const Step steps[] = {
        {"the click", Act::None, 0, {266, 202}, 1, "(dx, dy) = (0.0762, 0.1016) mm; distance 0.1270 mm"},
        {"Left", Act::Key, VK_LEFT, {286, 202}, 1, "(dx, dy) = (0.0762, 0.1016) mm; distance 0.1270 mm"},
        {"minus", Act::Key, VK_SUBTRACT, {188, 251}, 2, "(dx, dy) = (0.1524, 0.2032) mm; distance 0.2540 mm"},
        {"a wheel notch out at (300, 300)", Act::WheelOut, 0, {225, 268}, 3,
         "(dx, dy) = (0.2286, 0.3048) mm; distance 0.3810 mm"},
        {"plus", Act::Key, VK_ADD, {258, 251}, 2, "(dx, dy) = (0.1524, 0.2032) mm; distance 0.2540 mm"},
        // Mirrored, right on the screen is left on the board.
        {"M", Act::Key, 'M', {62, 251}, 2, "(dx, dy) = (-0.1524, 0.2032) mm; distance 0.2540 mm"},
        {"F", Act::Key, 'F', {0, 0}, 0, nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.act == Act::Key) Key(step.key);
        if (step.act == Act::WheelOut) {
            const WPARAM delta = static_cast<WPARAM>(static_cast<uint16_t>(-120)) << 16;
            MainWindowProc(window_, WM_MOUSEWHEEL, delta, Position(300 + 10, 300 + 10));
        }
        Validate();
        const std::vector<std::string> trace = Paint();
        const std::vector<Point> marks = MarksIn(trace);
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0], LastLineBeforeMark(trace)) << "the mark is on the wire's corner";
        if (!(step.mark == Point{0, 0})) {
            EXPECT_EQ(marks[0], step.mark);
        }
        EXPECT_EQ(Readout(marks[0].X, marks[0].Y), "(dx, dy) = (0.0000, 0.0000) mm; distance 0.0000 mm");
        if (step.rightAndUp != nullptr) {
            EXPECT_EQ(PreviewState.View.Scale, step.scale);
            EXPECT_EQ(Readout(marks[0].X + 3, marks[0].Y - 4), step.rightAndUp);
        }
    }
    EXPECT_EQ(PreviewState.View.Scale, 1) << "F zooms in to fit the small board";
    // A click in the mirrored view marks the board point under it: back
    // from the mirror, the mark is on the same corner.
    const Point corner = MarksIn(Paint()).at(0);
    Click(corner.X, corner.Y);
    Validate();
    Key('M');
    Validate();
    const std::vector<std::string> trace = Paint();
    ASSERT_EQ(MarksIn(trace).size(), 1u);
    EXPECT_EQ(MarksIn(trace)[0], LastLineBeforeMark(trace));
}

TEST_F(UnitsAndPanelTest, InThouTheClickMarksNothingAndDoesNotRepaint) {
    Paint();
    Click(266, 202);
    EXPECT_FALSE(RepaintWaiting());
    EXPECT_TRUE(MarksIn(Paint()).empty());
    EXPECT_EQ(Readout(276, 192), "(dx, dy) = (10, -10) thou");
}

TEST_F(UnitsAndPanelTest, InchesBeforeAnyClickMeasureFromThePlotOrigin) {
    PreviewState.View.Units = 2;
    const std::vector<std::string> trace = Paint();
    EXPECT_TRUE(MarksIn(trace).empty()) << "no mark before a click";
    // The origin at client (70, 300); the corner (196, 98) at (266, 202).
    EXPECT_EQ(Readout(70, 300), "(dx, dy) = (0.000, 0.000) in; distance 0.000 in");
    EXPECT_EQ(Readout(266, 202), "(dx, dy) = (0.196, 0.098) in; distance 0.219 in");
}

TEST_F(UnitsAndPanelTest, F1ShowsThePanelAndTheNextKeyOnlyClosesIt) {
    Paint();
    Key(VK_F1);
    EXPECT_TRUE(RepaintWaiting());
    Validate();
    std::vector<std::string> trace = Paint();
    EXPECT_TRUE(HasText(trace, "TextOutA 18 18 \"Keys (any key or click closes)\"")) << "the 400x400 window's title";
    // Q closes the panel and does not quit; nothing else changes.
    const View before = PreviewState.View;
    Key('Q');
    const std::vector<UINT> waiting = Waiting();
    EXPECT_EQ(std::count(waiting.begin(), waiting.end(), UINT{WM_QUIT}), 0);
    EXPECT_NE(std::find(waiting.begin(), waiting.end(), UINT{WM_PAINT}), waiting.end());
    EXPECT_EQ(PreviewState.View, before);
    Validate();
    trace = Paint();
    EXPECT_FALSE(HasText(trace, "TextOutA 18 18 \"Keys"));
    // Shift alone leaves it, as it repaints nothing.
    Key(VK_F1);
    Key(VK_SHIFT);
    EXPECT_TRUE(PreviewState.KeyPanel.Shown);
    // A click closes it and sets no anchor.
    const ReadoutRecord readout = PreviewState.Readout;
    Click(123, 45);
    EXPECT_FALSE(PreviewState.KeyPanel.Shown);
    EXPECT_EQ(PreviewState.Readout.AnchorX, readout.AnchorX);
    EXPECT_EQ(PreviewState.Readout.AnchorY, readout.AnchorY);
    // The next key after that acts again.
    Key(VK_LEFT);
    EXPECT_EQ(PreviewState.View.XOffset, before.XOffset + 20);
}

TEST_F(UnitsAndPanelTest, QuestionMarkShowsThePanelAndItsOwnKeyClosesIt) {
    // "?" comes as Shift, the slash key, then its character.
    Key(VK_SHIFT);
    Key(VK_OEM_2);
    EXPECT_FALSE(PreviewState.KeyPanel.Shown);
    EXPECT_EQ(MainWindowProc(window_, WM_CHAR, '?', 0), 0);
    EXPECT_TRUE(PreviewState.KeyPanel.Shown);
    Validate();
    // While it is shown, the readout does not draw over it.
    TraceCapture trace;
    MainWindowProc(window_, WM_MOUSEMOVE, 0, Position(100, 100));
    EXPECT_TRUE(trace.Lines().empty());
    EXPECT_EQ(PreviewState.Readout.MouseX, 100);
    // "?" again: its key closes the panel and its character does not open it.
    Key(VK_SHIFT);
    Key(VK_OEM_2);
    MainWindowProc(window_, WM_CHAR, '?', 0);
    EXPECT_FALSE(PreviewState.KeyPanel.Shown);
    // Other characters are no command.
    MainWindowProc(window_, WM_CHAR, 'x', 0);
    EXPECT_FALSE(PreviewState.KeyPanel.Shown);
}

TEST_F(UnitsAndPanelTest, TheNoBoardFrameNamesF1BesideTheReadout) {
    PreviewState.Board.ScriptPath[0] = '\0';
    testing::internal::CaptureStderr();
    const std::vector<std::string> trace = Paint();
    testing::internal::GetCapturedStderr();
    int hints = 0;
    for (const std::string& line : trace) hints += line.find("\"F1: all keys\"") != std::string::npos;
    EXPECT_EQ(hints, 1);
    EXPECT_TRUE(HasText(trace, "TextOutA 10 70 \"(dx, dy) = (0, 0) thou"));
}

// Four cutting moves, each followed by a pause of the replay.
class ReplayTest : public UnitsAndPanelTest {
protected:
    void SetUp() override {
        UnitsAndPanelTest::SetUp();
        const std::string script = dir_.Write("path.scr", "wire (0 0) (1.04 0) (2.08 0) (3.12 0) (4.16 0)\n");
        dir_.Write("path.drd", "");
        std::snprintf(PreviewState.Board.ScriptPath, sizeof PreviewState.Board.ScriptPath, "%s", script.c_str());
    }
    // The replay's rows of an animated repaint with these keys waiting.
    std::vector<std::string> ReplayWith(std::initializer_list<WPARAM> keys) {
        for (WPARAM key : keys) QueueInputForTest(window_, WM_KEYDOWN, key, 1);
        PreviewState.Animation.Painting = 1;
        InvalidateRect(window_, nullptr, TRUE);
        std::vector<std::string> rows;
        for (const std::string& line : Paint()) {
            if (line.rfind("TextOutA 10 90 \"", 0) != 0) continue;
            std::string text = line.substr(16, line.size() - 17);
            while (!text.empty() && text.back() == ' ') text.pop_back();
            rows.push_back(text);
        }
        return rows;
    }
};

TEST_F(ReplayTest, TheRowCountsTheMovesAndPageDownAndUpChangeTheWait) {
    const std::string keys = " (Page Up faster, Page Down slower, Escape the rest at once)";
    // Page Down is taken in the first pause, Page Up twice in the next two.
    EXPECT_EQ(ReplayWith({VK_NEXT, VK_PRIOR, VK_PRIOR}),
              (std::vector<std::string>{"move 1 of 4, 50 ms a move" + keys, "move 2 of 4, 100 ms a move" + keys,
                                        "move 3 of 4, 50 ms a move" + keys, "move 4 of 4, 25 ms a move" + keys}));
    EXPECT_EQ(PreviewState.Animation.Wait, 25);
    // The row is no part of the frame: a plain repaint follows, without it.
    EXPECT_TRUE(RepaintWaiting());
    Validate();
    for (const std::string& line : Paint()) EXPECT_EQ(line.rfind("TextOutA 10 90", 0), std::string::npos) << line;
    // Each replay starts at 50 ms again; with no key pressed, it is the row
    // that asks for the plain repaint.
    EXPECT_EQ(ReplayWith({}).front(), "move 1 of 4, 50 ms a move" + keys);
    EXPECT_TRUE(RepaintWaiting());
    Validate();
    // Outside a replay Page Up and Page Down change nothing but repaint.
    PreviewState.Animation.Wait = 50;
    Key(VK_PRIOR);
    Key(VK_NEXT);
    EXPECT_EQ(PreviewState.Animation.Wait, 50);
    EXPECT_TRUE(RepaintWaiting());
}

TEST_F(ReplayTest, EscapeStillEndsTheReplay) {
    const std::vector<std::string> rows = ReplayWith({VK_ESCAPE});
    // The first pause takes Escape; the rest is drawn without pauses or rows.
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(PreviewState.Animation.Painting, 0);
}

}  // namespace

namespace {

// Turned one notch at a time at one pointer, the wheel comes back to the
// view it started from; the keys' zoom steps and any other change start anew.
class WheelBurstTest : public ShellTest {
protected:
    void Notch(int delta, int x, int y) {
        const WPARAM keysAndDelta = static_cast<WPARAM>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16;
        MainWindowProc(window_, WM_MOUSEWHEEL, keysAndDelta, Position(x + 10, y + 10));
    }
};

TEST_F(WheelBurstTest, OutAndBackAtOnePointerReturnsToTheView) {
    const struct {
        int notches, x, y;
    } cases[] = {{10, 300, 200}, {100, 300, 200}, {10, 37, 391}, {60, 200, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.notches) + " notches at " + std::to_string(c.x) + "," + std::to_string(c.y));
        PreviewState.Gestures = GestureRecord{};
        PreviewState.View.Scale = 1;
        PreviewState.View.XOffset = 123;
        PreviewState.View.YOffset = -45;
        for (int i = 0; i < c.notches; ++i) Notch(-120, c.x, c.y);
        EXPECT_GT(PreviewState.View.Scale, c.notches);
        // The readout follows the mouse meanwhile: no change of the view.
        MainWindowProc(window_, WM_MOUSEMOVE, 0, Position(c.x, c.y));
        for (int i = 0; i < c.notches; ++i) Notch(120, c.x, c.y);
        EXPECT_EQ(PreviewState.View.Scale, 1);
        EXPECT_EQ(PreviewState.View.XOffset, 123);
        EXPECT_EQ(PreviewState.View.YOffset, -45);
        Validate();
    }
}

}  // namespace
