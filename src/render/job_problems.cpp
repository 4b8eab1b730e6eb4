#include "render/job_problems.h"

#include <cstdio>
#include <cstring>

#include "input/drill_file.h"
#include "input/shown_text.h"
#include "render/preview_state.h"

const char NoBoardHint[] =
    "No board open: drag a board script onto this window, or start the viewer with its path";

namespace {

// Amber: apart from the white texts, the four tool colours and the orange markers.
constexpr COLORREF WarningColour = RGB(255, 176, 0);

bool IsSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\' || c == ':';
#else
    return c == '/';
#endif
}

const char* BaseName(const char* path) {
    const char* base = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (IsSeparator(*p)) base = p + 1;
    return base;
}

std::string FilePath(const char* scriptPath, const JobProblem& problem) {
    return problem.File == ProblemFile::Script ? std::string(scriptPath) : DrillPathOf(scriptPath);
}

}  // namespace

std::vector<JobProblem> ListJobProblems(const char* scriptPath, const JobProblemsRecord& outcomes) {
    std::vector<JobProblem> problems;
    if (scriptPath[0] == '\0') return problems;
    if (outcomes.Script.End != ReadEnd::Finished) problems.push_back({ProblemFile::Script, outcomes.Script});
    if (outcomes.Drill.End != ReadEnd::Finished) problems.push_back({ProblemFile::Drill, outcomes.Drill});
    return problems;
}

const char* ProblemMessage(const JobProblem& problem) {
    const bool script = problem.File == ProblemFile::Script;
    switch (problem.Outcome.End) {
        case ReadEnd::CannotOpen:
            return script ? "cannot open the board script" : "no drill file";
        case ReadEnd::BadLine:
            return script ? "unknown command in script (the rest of the file is not drawn)"
                          : "bad format in drill file (the rest of the file is not drawn)";
        case ReadEnd::NotAFile:
            return "not a regular file (a device, a FIFO or a folder): not opened";
        case ReadEnd::Finished:
            break;
    }
    return "";
}

std::string ProblemRowText(const char* scriptPath, const JobProblem& problem) {
    const std::string path = FilePath(scriptPath, problem);
    std::string text = ShownText(BaseName(path.c_str()));
    if (problem.Outcome.End == ReadEnd::BadLine) text += " line " + std::to_string(problem.Outcome.Line);
    return text + ": " + ProblemMessage(problem);
}

std::string LocatedProblem(const char* scriptPath, const JobProblem& problem) {
    std::string text = ShownText(FilePath(scriptPath, problem));
    if (problem.Outcome.End == ReadEnd::BadLine) text += ":" + std::to_string(problem.Outcome.Line);
    return text + ": " + ProblemMessage(problem);
}

void SetViewNote(const std::string& text) {
    const PreviewStateRecord& s = PreviewState;
    ViewNoteRecord& note = PreviewState.Notes.ViewNote;
    note.Set = true;
    note.Text = text;
    note.View = s.View;
    note.ScriptPath = s.Board.ScriptPath;
}

void ClearViewNote() { PreviewState.Notes.ViewNote = ViewNoteRecord(); }

const char* CurrentViewNote() {
    const PreviewStateRecord& s = PreviewState;
    const ViewNoteRecord& note = s.Notes.ViewNote;
    if (!note.Set) return nullptr;
    // TravelMoves does not move the pattern: T keeps the note.
    View shown = s.View;
    shown.TravelMoves = note.View.TravelMoves;
    if (!(shown == note.View) || note.ScriptPath != s.Board.ScriptPath) {
        ClearViewNote();
        return nullptr;
    }
    return note.Text.c_str();
}

int ProblemRowCount(const char* scriptPath, const JobProblemsRecord& outcomes, bool withNote) {
    return static_cast<int>(ProblemRows(scriptPath, outcomes, withNote).size());
}

std::vector<std::string> ProblemRows(const char* scriptPath, const JobProblemsRecord& outcomes, bool withNote) {
    std::vector<std::string> rows;
    if (scriptPath[0] == '\0') rows.emplace_back(NoBoardHint);
    for (const JobProblem& problem : ListJobProblems(scriptPath, outcomes))
        rows.push_back(ProblemRowText(scriptPath, problem));
    if (withNote)
        if (const char* note = CurrentViewNote()) rows.emplace_back(note);
    return rows;
}

void DrawProblemRows(HDC dc) {
    const PreviewStateRecord& s = PreviewState;
    const JobProblemsRecord& problems = s.Notes.Problems;
    // A board read without a problem takes the one test below and draws nothing.
    if (s.Board.ScriptPath[0] != '\0' && problems.Script.End == ReadEnd::Finished &&
        problems.Drill.End == ReadEnd::Finished && !s.Notes.ViewNote.Set)
        return;
    const std::vector<std::string> rows = ProblemRows(s.Board.ScriptPath, problems);
    if (rows.empty()) return;
    SetTextColor(dc, WarningColour);
    int y = ProblemRowTop;
    for (const std::string& row : rows) {
        TextOutA(dc, ProblemRowLeft, y, row.c_str(), static_cast<int>(row.size()));
        y += ProblemRowStep;
    }
}
