// What went wrong in the last reading of the two files, and the note G
// leaves when it declines: the texts of the frame's problem rows, and the
// located lines of `pelmorath-render --strict`.
//
// The rows are drawn under the readout, one per problem (the board script's
// first, then the drill file's, then the note), from ProblemRowTop down by
// ProblemRowStep, in the warning colour. A frame without problems draws none.
#pragma once

#include <string>
#include <vector>

#include "input/board_script.h"
#include "platform/win32.h"
#include "render/preview_state.h"

// Amber: apart from the white texts, the four tool colours and the orange markers.
constexpr COLORREF WarningColour = RGB(255, 176, 0);

constexpr int ProblemRowLeft = 10;
constexpr int ProblemRowTop = 90;
constexpr int ProblemRowStep = 20;


enum class ProblemFile { Script, Drill };
struct JobProblem {
    ProblemFile File = ProblemFile::Script;
    ReadOutcome Outcome;
};

// The problems of those outcomes in the order they are shown. An empty
// script path has none of its own: the frame says how to open a board instead.
std::vector<JobProblem> ListJobProblems(const char* scriptPath, const JobProblemsRecord& outcomes);

// What was wrong, without the place ("no drill file").
const char* ProblemMessage(const JobProblem& problem);
// The file's base name, "line N" if a line stopped the reading, and the
// message: "board.scr line 200: unknown command in script (...)".
std::string ProblemRowText(const char* scriptPath, const JobProblem& problem);
// The path as given and the line, as editors and build logs link to them:
// "boards/board.scr:200: unknown command in script (...)", or
// "boards/board.drd: no drill file" when the file did not open.
std::string LocatedProblem(const char* scriptPath, const JobProblem& problem);

// The row shown instead of problems when no board script was given.
extern const char NoBoardHint[];

// A note about the view (G's reason for leaving the drill offset alone),
// shown after the problems until the view or the board changes.
void SetViewNote(const std::string& text);
void ClearViewNote();
// The note, or null once the view (but for the travel moves shown) or the
// board script path differs from when it was set (it is then dropped for good).
const char* CurrentViewNote();

// How many rows ProblemRows gives for those outcomes: the hint for an empty
// path, the problems, and the note about the view when withNote (the fit
// leaves it out, as the change of view drops it).
int ProblemRowCount(const char* scriptPath, const JobProblemsRecord& outcomes, bool withNote);

// The texts of the problem rows a frame of the current view shows, from the
// last readings: the hint for an empty path, the problems, then the note
// (unless withNote is false).
std::vector<std::string> ProblemRows(const char* scriptPath, const JobProblemsRecord& outcomes,
                                     bool withNote = true);

// Draws those rows into dc (the frame's font and background selected);
// draws nothing, not even a colour change, when there are none.
void DrawProblemRows(HDC dc);
