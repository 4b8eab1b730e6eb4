// The problem rows of the frame: what a broken board script or drill file
// shows under the readout, read back from the drawing trace, with the
// standard error stream exactly the readers' own messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/pelmorath_platform.h"
#include "platform/test_hooks.h"
#include "render/frame_painter.h"
#include "render/job_problems.h"
#include "render/preview_state.h"
#include "support/temp_dir.h"
#include "support/trace_capture.h"
#include "support/viewer_window.h"

namespace {

// Repaints a real test window over board and drill files written to temporary folders, then checks
// the warning rows that the trace shows at y 90 and below, and the text the repaint sent to the
// standard error stream. The script's path travels through the global PreviewState, so a test sets
// it first, then repaints, then filters the trace down to the rows. The drill file is not set
// anywhere: its name follows from the script's path. Notes on the view share the same rows, after
// the problems. The tests near the middle and at the end call the functions that word and count
// the rows directly, without a repaint.
const char GoodScript[] = "layer 1\nwire (0 0) (10.4 0) (10.4 5.2)\nwire (2.08 2.08) (4 4)\n";
// Two coordinate lines make two holes, which is the number of Ellipse lines a later test counts in
// the trace.
const char GoodDrill[] = "%\nT1\nX1040Y2080\nX2080Y2080\n";

// The window and dir_ live for one test, while PreviewState is global and is put back in TearDown.
// Tests that loop over sets of files make a TempDir inside the loop instead of using dir_, since a
// file left by one case would be found by the next, where it should be missing.
class ProblemRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = OpenViewerWindowForTest("ProblemRowTest", 800, 600);
        // A fatal failure in SetUp keeps the test body from running, so the tests may use window_
        // without checking it.
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        // The path, the offsets and the scale set by a test would otherwise still be there for the
        // next one in the same process.
        PreviewState = PreviewStateRecord{};
        ResetWindowsForTest();
    }
    void SetScript(const std::string& path) {
        // Strictly less, to leave room for the terminating zero: snprintf would cut a longer path
        // without a word, and the repaint would look for another file. Printing through "%s" keeps
        // a percent sign in the path from being read as a format.
        ASSERT_LT(path.size(), sizeof PreviewState.Board.ScriptPath);
        std::snprintf(PreviewState.Board.ScriptPath, sizeof PreviewState.Board.ScriptPath, "%s", path.c_str());
    }
    // One repaint: its trace, and what it wrote to the standard error stream.
    std::vector<std::string> Repaint(std::string* err) {
        // The caller's string is overwritten, not appended to, so after several repaints it holds
        // the messages of the last one alone.
        TracedRepaint repaint = RepaintTracedForTest(window_);
        *err = repaint.Errors;
        return repaint.Trace;
    }
    TempDir dir_;
    HWND window_ = nullptr;
};

// The TextOutA lines at the problem rows (y 90 and below), as traced.
std::vector<std::string> RowTexts(const std::vector<std::string>& trace) {
    // Keeps the order of the trace, so comparing the result with a list also checks which row was
    // drawn first.
    std::vector<std::string> rows;
    for (const std::string& line : trace) {
        int x = 0, y = 0, n = 0;
        // %n is not counted in sscanf's result, hence 2 and not 3. The blank before it skips the
        // space after y, so n is the offset of the opening quote: in a line that begins TextOutA
        // 10 90 it is 15, and the row keeps its quotes. The help lines at y 10, 30 and 50 and the
        // readout at 70 fall below the limit; a line of another call fails to match and is passed
        // over before y is looked at.
        if (std::sscanf(line.c_str(), "TextOutA %d %d %n", &x, &y, &n) == 2 && y >= 90)
            rows.push_back(line.substr(static_cast<size_t>(n)));
    }
    return rows;
}

// Adds the quotes that RowTexts leaves on, but escapes nothing: an expected text with a backslash
// must already be written as the trace shows it.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

TEST_F(ProblemRowTest, EachBrokenInputNamesFileLineAndWhatWasWrong) {
    // The expected messages carry placeholders because the folder's name is not known until the
    // loop has made it.
    struct Case {
        const char* name;
        const char* script;  // null: no board script
        const char* drill;   // null: no drill file
        std::vector<std::string> rows;
        std::string err;  // with PATH for the script's path, DRILL for the drill file's
    };
    // The stream is expected to hold the script's message twice for one repaint and the drill
    // file's once, while the frame shows a single row for either file. The cases below therefore
    // add this string to itself.
    const std::string unknown = "unknown command in script\n";
    const Case cases[] = {
        {"a typo line",
         "layer 1\nwire (0 0) (1 1)\nwrie (1 1) (2 2)\nwire (2 2) (3 3)\n",
         GoodDrill,
         {"board.scr line 3: unknown command in script (the rest of the file is not drawn)"},
         unknown + unknown},
        {"a blank line in the middle",
         "wire (0 0) (1 1)\nwire (1 1) (2 2)\n\nwire (2 2) (3 3)\n",
         GoodDrill,
         {"board.scr line 3: unknown command in script (the rest of the file is not drawn)"},
         unknown + unknown},
        {"a line beginning with a blank, CR LF line ends",
         "wire (0 0) (1 1)\r\nlayer 2\r\n wire (1 1) (2 2)\r\n",
         GoodDrill,
         {"board.scr line 3: unknown command in script (the rest of the file is not drawn)"},
         unknown + unknown},
        {"a missing script",
         nullptr,
         GoodDrill,
         {"board.scr: cannot open the board script"},
         "cannot open 'PATH'\ncannot open 'PATH'\n"},
        {"a missing drill file", GoodScript, nullptr, {"board.drd: no drill file"}, "couldn't get excellon file 'DRILL'\n"},
        {"a bad drill line",
         GoodScript,
         "%\nT1\nX1040Y2080\nM30\nX0Y0\n",
         {"board.drd line 4: bad format in drill file (the rest of the file is not drawn)"},
         "bad format: 'M30\n'\n"},
        {"a bad last drill line without its line feed",
         GoodScript,
         "T1\nX1Y1\nX2Y",
         {"board.drd line 3: bad format in drill file (the rest of the file is not drawn)"},
         "bad format: 'X2Y'\n"},
        {"both files broken: one row each, the script's first",
         "wire (0 0) (1 1)\nset x\nvia (1 1)\n",
         "T1\nX1Y1\nG04\n",
         {"board.scr line 3: unknown command in script (the rest of the file is not drawn)",
          "board.drd line 3: bad format in drill file (the rest of the file is not drawn)"},
         unknown + unknown + "bad format: 'G04\n'\n"},
        {"neither file there",
         nullptr,
         nullptr,
         {"board.scr: cannot open the board script", "board.drd: no drill file"},
         "cannot open 'PATH'\ncannot open 'PATH'\ncouldn't get excellon file 'DRILL'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so that a file whose content is null really is absent.
        TempDir dir;
        const std::string path = dir.Path() + "/board.scr";
        const std::string drill = dir.Path() + "/board.drd";
        if (c.script != nullptr) dir.Write("board.scr", c.script);
        if (c.drill != nullptr) dir.Write("board.drd", c.drill);
        SetScript(path);
        std::string err;
        const std::vector<std::string> trace = Repaint(&err);

        std::vector<std::string> expected;
        // An extra row fails the comparison as well as a missing one, because the whole list is
        // compared.
        for (const std::string& row : c.rows) expected.push_back(Quoted(row));
        EXPECT_EQ(RowTexts(trace), expected);
        // Every row in the warning colour, at x 10, one every 20 pixels from 90.
        std::vector<std::string> texts;
        // Gathers the text drawn before the readout, which should be the three help lines followed
        // by the problem rows. A row drawn after the readout would be left out and make the count
        // too small.
        for (size_t i = 0; i < trace.size(); ++i) {
            if (trace[i].rfind("TextOutA 10 70 ", 0) == 0) break;  // the readout, after the rows
            if (trace[i].rfind("TextOutA", 0) == 0) texts.push_back(trace[i]);
        }
        // Must be an ASSERT: the lines below index texts from 3 on. Each case here has at least
        // one row, so texts[3] exists too.
        ASSERT_EQ(texts.size(), 3 + c.rows.size()) << "the rows come after the help lines, before the readout";
        // Two rows, for example, must stand at y 90 and y 110.
        for (size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(texts[3 + i], "TextOutA 10 " + std::to_string(90 + 20 * i) + " " + expected[i]);
        // The first change to the warning colour must come directly before the first row in the
        // trace, with no other drawing between them that would take the colour.
        const auto colour = std::find(trace.begin(), trace.end(), "SetTextColor 255 176 0");
        ASSERT_NE(colour, trace.end());
        EXPECT_EQ(*(colour + 1), texts[3]);

        std::string want = c.err;
        // Each search starts again from the front, so the loop relies on the inserted path not
        // containing the placeholder itself. The word occurs twice in the cases with a missing
        // script.
        for (size_t at; (at = want.find("PATH")) != std::string::npos;) want.replace(at, 4, path);
        for (size_t at; (at = want.find("DRILL")) != std::string::npos;) want.replace(at, 5, drill);
        EXPECT_EQ(err, want);
    }
}

// A name with control characters is shown with them escaped, in the row and
// in the readers' messages alike.
TEST_F(ProblemRowTest, ControlCharactersInANameAreShownEscaped) {
    // The escape sequence would clear a terminal if it were printed raw. The hex escape ends at
    // the bracket, which is no hex digit, so the name holds the single byte 0x1b. Neither file is
    // written, so the script and the drill file both get a row with the name in it.
    SetScript(dir_.Path() + "/clear\x1b[2J.scr");
    std::string err;
    const std::vector<std::string> rows = RowTexts(Repaint(&err));
    // (The trace writes a backslash as two.)
    EXPECT_EQ(rows, (std::vector<std::string>{Quoted("clear\\\\x1b[2J.scr: cannot open the board script"),
                                              Quoted("clear\\\\x1b[2J.drd: no drill file")}));
    // The raw byte must not reach the stream at all, whichever message carries the name.
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
    // The stream holds one backslash where the trace has two; the quote after scr shows that the
    // name ends there.
    EXPECT_NE(err.find("clear\\x1b[2J.scr'"), std::string::npos) << err;
}

TEST_F(ProblemRowTest, AGoodBoardDrawsNoRowAndNoColourChange) {
    // Write returns the path of the new file, which goes straight to SetScript. The drill file
    // needs the same base name to be found.
    SetScript(dir_.Write("good.scr", GoodScript));
    dir_.Write("good.drd", GoodDrill);
    std::string err;
    const std::vector<std::string> trace = Repaint(&err);
    EXPECT_EQ(err, "");
    EXPECT_TRUE(RowTexts(trace).empty());
    // White may be set any number of times, but any other colour fails, so the warning colour
    // cannot be set without a row to use it.
    for (const std::string& line : trace) {
        if (line.rfind("SetTextColor", 0) == 0) {
            EXPECT_EQ(line, "SetTextColor 255 255 255");
        }
    }
    std::vector<std::string> texts;
    // Cuts each line at its opening quote, which leaves the call and its position. The test thus
    // holds the layout of the three help lines and the readout, whatever their wording.
    for (const std::string& line : trace)
        if (line.rfind("TextOutA", 0) == 0) texts.push_back(line.substr(0, line.find('"')));
    const std::vector<std::string> rows = {"TextOutA 10 10 ", "TextOutA 10 30 ", "TextOutA 10 50 ", "TextOutA 10 70 "};
    EXPECT_EQ(texts, rows);
}

TEST_F(ProblemRowTest, NoBoardSaysHowToOpenOne) {
    // An empty path means that no board is open. It gets one row of advice instead of two rows
    // about files that cannot be opened.
    SetScript("");
    std::string err;
    const std::vector<std::string> trace = Repaint(&err);
    EXPECT_EQ(RowTexts(trace),
              std::vector<std::string>{Quoted(
                  "No board open: drag a board script onto this window, or start the viewer with its path")});
    // The readers' messages stay as they were.
    EXPECT_EQ(err, "cannot open ''\ncannot open ''\ncouldn't get excellon file 'drd'\n");
}

TEST_F(ProblemRowTest, ARowGoesWithTheProblem) {
    // The same path is used for both repaints, so the row can go away only if the second one takes
    // in the new content of the file.
    const std::string path = dir_.Write("board.scr", "wire (0 0) (1 1)\nwrie (1 1)\n");
    dir_.Write("board.drd", GoodDrill);
    SetScript(path);
    std::string err;
    EXPECT_EQ(RowTexts(Repaint(&err)).size(), 1u);
    dir_.Write("board.scr", GoodScript);  // mended between two repaints
    EXPECT_TRUE(RowTexts(Repaint(&err)).empty());
    // Holds for the second repaint alone, since Repaint replaces the string.
    EXPECT_EQ(err, "");
}

TEST_F(ProblemRowTest, TheNoteStaysUntilTheViewOrTheBoardChanges) {
    SetScript(dir_.Write("good.scr", GoodScript));
    dir_.Write("good.drd", GoodDrill);
    const std::string note = "drill alignment: no pads found in the milling path; the drill offset is unchanged";
    std::string err;
    // Given after the board is set, because a change of board drops the note.
    SetViewNote(note);
    EXPECT_EQ(RowTexts(Repaint(&err)), std::vector<std::string>{Quoted(note)});
    // Painting must not use the note up: nothing in the view has changed between the two repaints.
    EXPECT_EQ(RowTexts(Repaint(&err)), std::vector<std::string>{Quoted(note)}) << "a repaint of the same view";

    struct Change {
        const char* name;
        void (*apply)();
    };
    // Each entry changes one thing that the note depends on. The lambdas capture nothing, so they
    // convert to plain function pointers and work on the global state.
    const Change changes[] = {
        {"pan", [] { PreviewState.View.XOffset += 20; }},
        {"pan up", [] { PreviewState.View.YOffset += 20; }},
        {"zoom", [] { PreviewState.View.Scale += 1; }},
        {"drill offset", [] { PreviewState.View.XDrillOffset += 2; }},
        {"drill offset up", [] { PreviewState.View.YDrillOffset += 2; }},
        {"mirror", [] { PreviewState.View.Mirrored = !PreviewState.View.Mirrored; }},
        {"another board", [] { PreviewState.Board.ScriptPath[0] = 'x'; }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // A copy by value, from which Board and View are put back after the change has been
        // painted once. That repaint in between is what the last check needs: the view matches the
        // note's again, yet the note must stay away.
        const PreviewStateRecord before = PreviewState;
        SetViewNote(note);
        change.apply();
        // (Another board's rows may say it is missing; the note is not among them.)
        const std::vector<std::string> rows = RowTexts(Repaint(&err));
        // Looks for the note alone instead of asking for no rows, since changing the first
        // character of the path leads to a board that may have rows of its own.
        EXPECT_EQ(std::find(rows.begin(), rows.end(), Quoted(note)), rows.end());
        // Gone for good: back at the view it was given for, it is not shown again.
        PreviewState.Board = before.Board;
        PreviewState.View = before.View;
        // With the good board back there is no problem to report, so any row here would be the
        // note.
        EXPECT_TRUE(RowTexts(Repaint(&err)).empty());
    }
}

TEST_F(ProblemRowTest, TheNoteFollowsTheProblems) {
    // No drill file is written on purpose, so that a problem and a note compete for the first row.
    // The problem comes first.
    SetScript(dir_.Write("board.scr", GoodScript));
    SetViewNote("drill alignment: the drill file has no holes; the drill offset is unchanged");
    std::string err;
    const std::vector<std::string> expected = {
        Quoted("board.drd: no drill file"),
        Quoted("drill alignment: the drill file has no holes; the drill offset is unchanged")};
    EXPECT_EQ(RowTexts(Repaint(&err)), expected);
}

TEST(ProblemTexts, RowsUseTheBaseNameLocatedLinesThePathAsGiven) {
    struct Case {
        const char* script;
        ProblemFile file;
        ReadEnd end;
        long line;
        const char* row;
        const char* located;
    };
    const Case cases[] = {
        {"boards/a.scr", ProblemFile::Script, ReadEnd::BadLine, 200,
         "a.scr line 200: unknown command in script (the rest of the file is not drawn)",
         "boards/a.scr:200: unknown command in script (the rest of the file is not drawn)"},
        {"/tmp/x/a.scr", ProblemFile::Script, ReadEnd::CannotOpen, 0, "a.scr: cannot open the board script",
         "/tmp/x/a.scr: cannot open the board script"},
        {"../b.scr", ProblemFile::Drill, ReadEnd::CannotOpen, 0, "b.drd: no drill file", "../b.drd: no drill file"},
        {"b.txt", ProblemFile::Drill, ReadEnd::BadLine, 7,
         "b.drd line 7: bad format in drill file (the rest of the file is not drawn)",
         "b.drd:7: bad format in drill file (the rest of the file is not drawn)"},
        // Shorter than the three characters the drill path replaces.
        {"ab", ProblemFile::Drill, ReadEnd::CannotOpen, 0, "drd: no drill file", "drd: no drill file"},
        // A device, a FIFO or a folder: never opened, and no line to name.
        {"/dev/ttyUSB0", ProblemFile::Script, ReadEnd::NotAFile, 0,
         "ttyUSB0: not a regular file (a device, a FIFO or a folder): not opened",
         "/dev/ttyUSB0: not a regular file (a device, a FIFO or a folder): not opened"},
        {"jobs/board.scr", ProblemFile::Drill, ReadEnd::NotAFile, 0,
         "board.drd: not a regular file (a device, a FIFO or a folder): not opened",
         "jobs/board.drd: not a regular file (a device, a FIFO or a folder): not opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        JobProblem problem;
        problem.File = c.file;
        problem.Outcome = {c.end, c.line};
        EXPECT_EQ(ProblemRowText(c.script, problem), c.row);
        EXPECT_EQ(LocatedProblem(c.script, problem), c.located);
    }
}

}  // namespace

namespace {

struct WrongFileCase {
    const char* What;
    // Contents are std::string, not plain C strings, because the picture holds zero bytes and is
    // built with its length of 16.
    std::vector<std::pair<std::string, std::string>> Files;  // name, content
    const char* Script;                                      // the file opened as the board script
    // Empty when the files are expected to draw without complaint.
    std::vector<std::string> Rows;
    std::string Err;  // with DIR for the folder
};

const char KicadGerber[] =
    "%TF.GenerationSoftware,KiCad,Pcbnew,7.0.1*%\n%TF.FileFunction,Copper,L1,Top*%\n%FSLAX46Y46*%\n"
    "G04 Gerber Fmt 4.6, Leading zero omitted, Abs format (unit mm)*\n%MOMM*%\n%LPD*%\nG01*\n";
const char HeaderedExcellon[] = "M48\n; DRILL file {KiCad 7.0.1}\nFMAT,2\nMETRIC,TZ\nT1C0.800\n%\nT1\nX10Y20\n";

}  // namespace

// A better guess changes the row on the screen but not the messages on the stream, which keep the
// readers' usual words.
TEST_F(ProblemRowTest, TheWrongFileOfABoardSaysWhatItLooksLike) {
    const std::string unknown = "unknown command in script\n";
    const WrongFileCase cases[] = {
        {"a Gerber file opened as the board",
         {{"top.gbr", KicadGerber}},
         "top.gbr",
         {"top.gbr line 1: this looks like a Gerber file, not a board script", "top.drd: no drill file"},
         unknown + unknown + "couldn't get excellon file 'DIR/top.drd'\n"},
        {"a drill file without its board script",
         {{"board.drd", GoodDrill}},
         "board.drd",
         {"board.drd line 1: this looks like a drill file, not a board script, and there is no board script "
          "board.scr beside it"},
         unknown + unknown},
        {"G-code",
         {{"board.ngc", "(made by a CAM program)\nG21\nG90\nG0 X0 Y0\n"}},
         "board.ngc",
         {"board.ngc line 1: this looks like a G-code program, not a board script", "board.drd: no drill file"},
         unknown + unknown + "couldn't get excellon file 'DIR/board.drd'\n"},
        {"a picture",
         {{"board.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)}, {"board.drd", GoodDrill}},
         "board.png",
         {"board.png line 1: this looks like a binary file, not a board script"},
         unknown + unknown},
        {"an Excellon file with its header as the drill file",
         {{"board.scr", GoodScript}, {"board.drd", HeaderedExcellon}},
         "board.scr",
         {"board.drd line 1: this looks like an Excellon drill file with a header, whose header the viewer does "
          "not read (only %, T and X...Y... lines)"},
         "bad format: 'M48\n'\n"},
        {"a Gerber file as the drill file, its % lines skipped",
         {{"board.scr", GoodScript}, {"board.drd", KicadGerber}},
         "board.scr",
         {"board.drd line 4: this looks like a Gerber file, not a drill file"},
         "bad format: 'G04 Gerber Fmt 4.6, Leading zero omitted, Abs format (unit mm)*\n'\n"},
        {"a board script that is a Gerber file inside",
         {{"board.scr", "%FSLAX24Y24*%\n"}, {"board.drd", GoodDrill}},
         "board.scr",
         {"board.scr line 1: this looks like a Gerber file, not a board script"},
         unknown + unknown},
        {"two drill files that differ only in case",
         {{"BOARD.SCR", GoodScript}, {"BOARD.DRD", GoodDrill}, {"board.drd", GoodDrill}},
         "BOARD.SCR",
         {"BOARD.drd: no drill file (ambiguous: BOARD.DRD and board.drd differ from its name only in case)"},
         "couldn't get excellon file 'DIR/BOARD.drd'\n"},
        {"a typo after the first lines keeps the usual row",
         {{"board.scr", "layer 1\nwire (0 0) (1 1)\n%FSLAX24Y24*%\n"}, {"board.drd", GoodDrill}},
         "board.scr",
         {"board.scr line 3: unknown command in script (the rest of the file is not drawn)"},
         unknown + unknown},
        {"one drill file in capitals is the drill file",
         {{"BOARD.SCR", GoodScript}, {"BOARD.DRD", GoodDrill}},
         "BOARD.SCR",
         {},
         ""},
    };
    for (const WrongFileCase& c : cases) {
        SCOPED_TRACE(c.What);
        TempDir dir;
        // The case with BOARD.DRD and board.drd needs a file system that tells the two names
        // apart; elsewhere the second would overwrite the first.
        for (const auto& [name, content] : c.Files) dir.Write(name, content);
        SetScript(dir.Path() + "/" + c.Script);
        std::string err;
        const std::vector<std::string> trace = Repaint(&err);
        std::vector<std::string> expected;
        for (const std::string& row : c.Rows) expected.push_back(Quoted(row));
        EXPECT_EQ(RowTexts(trace), expected);
        std::string want = c.Err;
        // As with the other placeholders, the folder's name must not contain DIR, or the search
        // would not end.
        for (size_t at; (at = want.find("DIR")) != std::string::npos;) want.replace(at, 3, dir.Path());
        EXPECT_EQ(err, want) << "the readers' messages stay as they were";
    }
}

TEST_F(ProblemRowTest, ADrillFileFoundInAnotherCaseIsDrawnAndWatchedAsItIs) {
    TempDir dir;
    dir.Write("BOARD.SCR", GoodScript);
    dir.Write("BOARD.DRD", GoodDrill);
    SetScript(dir.Path() + "/BOARD.SCR");
    std::string err;
    const std::vector<std::string> trace = Repaint(&err);
    // The wires of the good script draw no Ellipse, so the number of these lines is the number of
    // holes from the drill file.
    const auto holes = [](const std::string& l) { return l.rfind("Ellipse", 0) == 0; };
    EXPECT_EQ(std::count_if(trace.begin(), trace.end(), holes), 2);
    // Its own faults are named by its own name.
    dir.Write("BOARD.DRD", "%\nT1\nX1040Y2080\nM30\nX0Y0\n");
    // The name comes from the file found on disk, in capitals throughout, unlike the row for a
    // missing file, which shows the worked-out name BOARD.drd.
    EXPECT_EQ(RowTexts(Repaint(&err)),
              std::vector<std::string>{Quoted("BOARD.DRD line 4: bad format in drill file (the rest of the file is not drawn)")});
}

// The fit leaves room for as many rows as the frame draws.
TEST_F(ProblemRowTest, TheCountIsTheRowsDrawn) {
    // A default outcome stands for a file read to its end, and adds no row.
    const ReadOutcome finished;
    const ReadOutcome missing{ReadEnd::CannotOpen, 0};
    const ReadOutcome bad{ReadEnd::BadLine, 3};
    // The drill file is never written, yet the good board expects 0 rows: the count follows the
    // outcomes passed in, not what is on disk.
    const std::string script = dir_.Write("board.scr", GoodScript);
    const struct {
        const char* What;
        bool Board;
        ReadOutcome Script, Drill;
        bool Note;
        int Rows;
    } cases[] = {
        {"no board", false, finished, finished, false, 1},
        {"no board, a note", false, finished, finished, true, 2},
        {"a good board", true, finished, finished, false, 0},
        {"no drill file", true, finished, missing, false, 1},
        {"both broken, a note", true, bad, bad, true, 3},
        {"a good board, a note", true, finished, finished, true, 1},
    };
    for (const auto& c : cases) {
        SetScript(c.Board ? script : "");
        // Removes the note of the case before, which would otherwise add a row. A new note is set
        // after SetScript, so that it belongs to this board.
        ClearViewNote();
        if (c.Note) SetViewNote("drill alignment: a note");
        const JobProblemsRecord outcomes{c.Script, c.Drill};
        // Points into the global state's buffer, so it is taken after SetScript has filled it for
        // this case.
        const char* path = PreviewState.Board.ScriptPath;
        EXPECT_EQ(ProblemRowCount(path, outcomes, true), c.Rows) << c.What;
        // Counting and building the rows are separate calls that must agree, or the room kept free
        // would not match what is drawn.
        EXPECT_EQ(ProblemRowCount(path, outcomes, true), static_cast<int>(ProblemRows(path, outcomes, true).size()))
            << c.What;
        // With the last argument false no fixed number is expected, just that the count and the
        // list still agree.
        EXPECT_EQ(ProblemRowCount(path, outcomes, false), static_cast<int>(ProblemRows(path, outcomes, false).size()))
            << c.What;
    }
}
