#include "render/job_problems.h"

#include <cstdio>
#include <cstring>

#include "input/drill_file.h"
#include "input/file_kind.h"
#include "input/file_lookup.h"
#include "input/path_names.h"
#include "input/shown_text.h"
#include "render/preview_state.h"

const char NoBoardHint[] =
    "No board open: drag a board script onto this window, or start the viewer with its path";

namespace {



// What a file that stopped its reader in its first lines looks like, when
// it is not the kind that reader reads: " this looks like ..." or "".
std::string KindNote(const std::string& path, const JobProblem& problem) {
    if (problem.Outcome.End != ReadEnd::BadLine || problem.Outcome.Line > SniffedLines) return std::string();
    const bool script = problem.File == ProblemFile::Script;
    const FileKind kind = SniffFile(path.c_str());
    if (kind == FileKind::Unknown || kind == (script ? FileKind::BoardScript : FileKind::DrillFile))
        return std::string();
    std::string note = std::string("this looks like ") + FileKindWords(kind);
    if (!script && kind == FileKind::Excellon)
        return note + ", whose header the viewer does not read (only %, T and X...Y... lines)";
    note += script ? ", not a board script" : ", not a drill file";
    // A drill file opens its board script when there is one; say that there is none.
    if (script && kind == FileKind::DrillFile && IsDrillFileName(path.c_str()) &&
        LookUpScriptOfDrillFile(path.c_str()).Result == LookupResult::Missing) {
        std::string name = BaseNameOf(path.c_str());
        name.replace(name.size() - 3, 3, "scr");
        note += ", and there is no board script " + ShownText(name) + " beside it";
    }
    return note;
}

// The files a drill file's name matches but for case, when they are several.
std::string AmbiguityNote(const char* scriptPath, const JobProblem& problem) {
    if (problem.File != ProblemFile::Drill || problem.Outcome.End != ReadEnd::CannotOpen) return std::string();
    const FileLookup found = LookUpDrillFile(scriptPath);
    if (found.Result != LookupResult::Ambiguous) return std::string();
    std::string note = " (ambiguous: " + ShownText(found.Matches[0]) + " and " + ShownText(found.Matches[1]);
    if (found.Matches.size() > 2) note += " and " + std::to_string(found.Matches.size() - 2) + " more";
    return note + " differ from its name only in case)";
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
    std::string text = ShownText(BaseNameOf(path.c_str()));
    if (problem.Outcome.End == ReadEnd::BadLine) text += " line " + std::to_string(problem.Outcome.Line);
    // The wrong file of a board opened: say what it is rather than what its
    // first line is not.
    const std::string kind = KindNote(path, problem);
    if (!kind.empty()) return text + ": " + kind;
    return text + ": " + ProblemMessage(problem) + AmbiguityNote(scriptPath, problem);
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
    // The rows of ProblemRows, counted without their texts (which look into
    // the files and the folder).
    return (scriptPath[0] == '\0' ? 1 : 0) + static_cast<int>(ListJobProblems(scriptPath, outcomes).size()) +
           (withNote && CurrentViewNote() != nullptr ? 1 : 0);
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
