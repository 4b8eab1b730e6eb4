#include "render/job_problems.h"

#include <cstdio>
#include <cstring>

#include "input/drill_file.h"
#include "render/preview_state.h"

JobProblemsRecord JobProblems;

const char NoBoardHint[] =
    "No board open: drag a board script onto this window, or start the viewer with its path";

namespace {

// Amber: apart from the white texts, the four tool colours and the orange markers.
constexpr COLORREF WarningColour = RGB(255, 176, 0);

// The view a note was given for; any other view or board drops it.
struct ViewNoteRecord {
    bool Set = false;
    std::string Text;
    int Scale = 0, XOffset = 0, YOffset = 0, XDrillOffset = 0, YDrillOffset = 0, Mirrored = 0;
    std::string ScriptPath;
};
ViewNoteRecord ViewNote;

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

std::string DrillPathOf(const char* scriptPath) {
    char drill[DrillPathSize];
    if (DrillPath(scriptPath, drill, sizeof drill)) return drill;
    std::string path(scriptPath);
    path.replace(path.size() - 3, 3, "drd");
    return path;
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
    std::string text = BaseName(path.c_str());
    if (problem.Outcome.End == ReadEnd::BadLine) text += " line " + std::to_string(problem.Outcome.Line);
    return text + ": " + ProblemMessage(problem);
}

std::string LocatedProblem(const char* scriptPath, const JobProblem& problem) {
    std::string text = FilePath(scriptPath, problem);
    if (problem.Outcome.End == ReadEnd::BadLine) text += ":" + std::to_string(problem.Outcome.Line);
    return text + ": " + ProblemMessage(problem);
}

void SetViewNote(const std::string& text) {
    const PreviewStateRecord& s = PreviewState;
    ViewNote.Set = true;
    ViewNote.Text = text;
    ViewNote.Scale = s.Scale;
    ViewNote.XOffset = s.XOffset;
    ViewNote.YOffset = s.YOffset;
    ViewNote.XDrillOffset = s.XDrillOffset;
    ViewNote.YDrillOffset = s.YDrillOffset;
    ViewNote.Mirrored = s.Mirrored;
    ViewNote.ScriptPath = s.ScriptPath;
}

void ClearViewNote() { ViewNote = ViewNoteRecord(); }

const char* CurrentViewNote() {
    if (!ViewNote.Set) return nullptr;
    const PreviewStateRecord& s = PreviewState;
    if (ViewNote.Scale != s.Scale || ViewNote.XOffset != s.XOffset || ViewNote.YOffset != s.YOffset ||
        ViewNote.XDrillOffset != s.XDrillOffset || ViewNote.YDrillOffset != s.YDrillOffset ||
        ViewNote.Mirrored != s.Mirrored || ViewNote.ScriptPath != s.ScriptPath) {
        ClearViewNote();
        return nullptr;
    }
    return ViewNote.Text.c_str();
}

std::vector<std::string> ProblemRows(const char* scriptPath, const JobProblemsRecord& outcomes) {
    std::vector<std::string> rows;
    if (scriptPath[0] == '\0') rows.emplace_back(NoBoardHint);
    for (const JobProblem& problem : ListJobProblems(scriptPath, outcomes))
        rows.push_back(ProblemRowText(scriptPath, problem));
    if (const char* note = CurrentViewNote()) rows.emplace_back(note);
    return rows;
}

void DrawProblemRows(HDC dc) {
    const PreviewStateRecord& s = PreviewState;
    // A board read without a problem takes the one test below and draws nothing.
    if (s.ScriptPath[0] != '\0' && JobProblems.Script.End == ReadEnd::Finished &&
        JobProblems.Drill.End == ReadEnd::Finished && !ViewNote.Set)
        return;
    const std::vector<std::string> rows = ProblemRows(s.ScriptPath, JobProblems);
    if (rows.empty()) return;
    SetTextColor(dc, WarningColour);
    int y = ProblemRowTop;
    for (const std::string& row : rows) {
        TextOutA(dc, ProblemRowLeft, y, row.c_str(), static_cast<int>(row.size()));
        y += ProblemRowStep;
    }
}
