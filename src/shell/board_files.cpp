#include "shell/board_files.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "input/drill_file.h"
#include "input/file_digest.h"
#include "input/file_identity.h"
#include "input/file_lookup.h"
#include "input/shown_text.h"
#include "render/frame_painter.h"
#include "render/job_problems.h"
#include "render/preview_state.h"
#include "settings/board_memory.h"
#include "shell/commands.h"
#include "shell/identity.h"

namespace {

FileStamp DrillStamp(const char* scriptPath, uint64_t now) {
    return StampOf(DrillPathOf(scriptPath).c_str(), now);
}

// Both files of the board as they are now, at one moment.
void StampBoardFiles(FileStamp* script, FileStamp* drill) {
    const uint64_t now = FileTimeNow();
    *script = StampOf(PreviewState.Board.ScriptPath, now);
    *drill = DrillStamp(PreviewState.Board.ScriptPath, now);
}

}  // namespace

FileStamp StampOf(const char* path) { return StampOf(path, FileTimeNow()); }

FileStamp StampOf(const char* path, uint64_t nowFileTime) {
    FileStamp stamp;
    if (!IdentifyFile(path, &stamp)) return stamp;
    if (!Settled(stamp, nowFileTime)) stamp.Digested = DigestFile(path, &stamp.Digest);
    return stamp;
}

bool SameFile(const FileStamp& drawn, const FileStamp& now) {
    // A digest taken on one side only says nothing: the write time has
    // settled since, or had not yet.
    return static_cast<const FileIdentity&>(drawn) == now &&
           (!drawn.Digested || !now.Digested || drawn.Digest == now.Digest);
}

void LeaveBoard() {
    const PreviewStateRecord& s = PreviewState;
    if (s.Board.ScriptPath[0] == '\0') return;
    SaveBoardView(RegistryKeyName, s.Board.ScriptPath, BoardView{s.View, s.Board.DrillOffsetFromG});
}

std::string BoardScriptOf(const char* path) {
    const FileLookup script = LookUpScriptOfDrillFile(path);
    if (script.Result == LookupResult::Exact || script.Result == LookupResult::OtherCase) return script.Path;
    return path;
}

void OpenBoardFiles(HWND window, const char* path) {
    BoardRecord& board = PreviewState.Board;
    board = BoardRecord();
    std::memcpy(board.ScriptPath, path, std::strlen(path) + 1);
    if (window == nullptr) return;
    char title[TitleSize];
    FormatWindowTitle(title, sizeof title, board.ScriptPath);
    SetWindowTextA(window, title);
}

void OpenBoard(HWND window, const char* path) {
    PreviewStateRecord& s = PreviewState;
    LeaveBoard();
    OpenBoardFiles(window, BoardScriptOf(path).c_str());
    BoardRecord& board = s.Board;
    // The board's own view, else the one the store held at start-up. The
    // mirroring and the travel moves are the viewer's: every run starts
    // mirrored, and M and T hold for the boards that follow.
    BoardView opened{s.Session.StoredView, false};
    opened.View.Mirrored = s.View.Mirrored;
    opened.View.TravelMoves = s.View.TravelMoves;
    const bool known = LoadBoardView(RegistryKeyName, board.ScriptPath, &opened);
    const bool otherSide = opened.View.Mirrored != s.View.Mirrored;
    opened.View.Mirrored = s.View.Mirrored;
    s.View = opened.View;
    board.DrillOffsetFromG = opened.DrillOffsetFromG;
    // An offset G found fits the side it was found on: for the other, the
    // first repaint runs G again, as M would.
    board.AlignAgain = known && board.DrillOffsetFromG && otherSide;
}

void NoteFilesDrawn() {
    // Taken before the files are read: an edit made during the repaint is
    // seen by the next look, at worst drawing the same picture once more.
    WatchRecord& w = PreviewState.Watch;
    StampBoardFiles(&w.DrawnScript, &w.DrawnDrill);
}

LRESULT PaintWatchedFrame(HWND window) {
    WatchRecord& w = PreviewState.Watch;
    if (w.DropPending) {
        w.DropPending = false;
        OpenBoard(window, w.PendingScript);
    }
    BoardRecord& board = PreviewState.Board;
    if (board.AlignAgain) {
        // The holes start at the end of the milling path: a CAM program that
        // wrote the files again may have moved them all. G finds them again.
        board.AlignAgain = false;
        const DrillFit fit = AlignBoardDrill(window);
        if (!fit.Found) SetViewNote("The board's files changed and G kept the drill offset: " + fit.Note);
    }
    NoteFilesDrawn();
    w.Repainting = true;
    const LRESULT result = PaintFrame(window);
    w.Repainting = false;
    return result;
}

LRESULT WatchCommand(HWND window) {
    WatchRecord& w = PreviewState.Watch;
    FileStamp script, drill;
    StampBoardFiles(&script, &drill);
    if (SameFile(w.DrawnScript, script) && SameFile(w.DrawnDrill, drill)) return 0;
    // Once per change: the repaint that follows takes the new stamps. An
    // animated repaint under way keeps going; the area stays invalid and is
    // painted again after it.
    w.DrawnScript = script;
    w.DrawnDrill = drill;
    if (PreviewState.Board.DrillOffsetFromG) PreviewState.Board.AlignAgain = true;
    InvalidateRect(window, nullptr, TRUE);
    return 0;
}

void FormatWindowTitle(char* buffer, int size, const char* scriptPath) {
    std::snprintf(buffer, static_cast<size_t>(size), "Pelmorath Preview [%.*s]", 4 * MaxScriptPathLength,
                  ShownText(scriptPath).c_str());
}

LRESULT DropCommand(HWND window, HDROP drop) {
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
    const UINT length = count > 0 ? DragQueryFileA(drop, 0, nullptr, 0) : 0;
    if (length == 0) {
        DragFinish(drop);
        return 0;
    }
    if (!ScriptPathFits(length)) {
        DragFinish(drop);
        std::fprintf(stderr,
                     "pelmorath-preview: the dropped file's path has %u characters; at most %d are "
                     "allowed, so the board stays as it is\n",
                     length, MaxScriptPathLength);
        return 0;
    }
    char path[MaxScriptPathLength + 1];
    const UINT copied = DragQueryFileA(drop, 0, path, sizeof path);
    DragFinish(drop);
    if (copied != length) return 0;
    WatchRecord& w = PreviewState.Watch;
    if (w.Repainting) {
        std::memcpy(w.PendingScript, path, copied + 1);
        w.DropPending = true;
    } else {
        OpenBoard(window, path);
    }
    InvalidateRect(window, nullptr, TRUE);
    return 0;
}
