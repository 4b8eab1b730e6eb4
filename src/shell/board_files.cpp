#include "shell/board_files.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <sys/stat.h>
#endif

#include "input/drill_file.h"
#include "input/file_digest.h"
#include "input/file_lookup.h"
#include "input/shown_text.h"
#include "render/frame_painter.h"
#include "render/job_problems.h"
#include "render/preview_state.h"
#include "settings/board_memory.h"
#include "shell/commands.h"
#include "shell/identity.h"

namespace {

// 100-nanosecond intervals from 1601-01-01 to 1970-01-01.
constexpr uint64_t UnixEpochInFileTime = 116444736000000000ULL;

uint64_t NowFileTime() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks = std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(since);
    return UnixEpochInFileTime + static_cast<uint64_t>(ticks.count());
}

FileStamp DrillStamp(const char* scriptPath, uint64_t now) {
    return StampOf(DrillPathOf(scriptPath).c_str(), now);
}

}  // namespace

FileStamp StampOf(const char* path) { return StampOf(path, NowFileTime()); }

FileStamp StampOf(const char* path, uint64_t nowFileTime) {
    FileStamp stamp;
    if (path == nullptr || *path == '\0') return stamp;
#if defined(_WIN32)
    // Windows opens a device even without access (a serial port's driver may
    // then reset the machine on it): only a file or a folder is asked about.
    // Elsewhere CreateFileA only looks at the name (see kernel_files.cpp).
    struct _stat64 look;
    if (_stat64(path, &look) != 0) return stamp;
    if ((look.st_mode & _S_IFMT) != _S_IFREG && (look.st_mode & _S_IFMT) != _S_IFDIR) return stamp;
#endif
    // No access asked: only the attributes are read, whoever holds the file.
    const HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return stamp;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(file, &info)) {
        stamp.Present = true;
        stamp.Volume = info.dwVolumeSerialNumber;
        stamp.IndexHigh = info.nFileIndexHigh;
        stamp.IndexLow = info.nFileIndexLow;
        stamp.SizeHigh = info.nFileSizeHigh;
        stamp.SizeLow = info.nFileSizeLow;
        stamp.WrittenLow = info.ftLastWriteTime.dwLowDateTime;
        stamp.WrittenHigh = info.ftLastWriteTime.dwHighDateTime;
    }
    CloseHandle(file);
    const uint64_t written = (uint64_t{stamp.WrittenHigh} << 32) | stamp.WrittenLow;
    const uint64_t age = nowFileTime > written ? nowFileTime - written : written - nowFileTime;
    if (stamp.Present && age < SettleTime) stamp.Digested = DigestFile(path, &stamp.Digest);
    return stamp;
}

bool SameFile(const FileStamp& drawn, const FileStamp& now) {
    FileStamp a = drawn;
    FileStamp b = now;
    // A digest taken on one side only says nothing: the write time has
    // settled since, or had not yet.
    if (!a.Digested || !b.Digested) {
        a.Digested = b.Digested = false;
        a.Digest = b.Digest = 0;
    }
    return a == b;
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
    const uint64_t now = NowFileTime();
    w.DrawnScript = StampOf(PreviewState.Board.ScriptPath, now);
    w.DrawnDrill = DrillStamp(PreviewState.Board.ScriptPath, now);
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
    const uint64_t now = NowFileTime();
    const FileStamp script = StampOf(PreviewState.Board.ScriptPath, now);
    const FileStamp drill = DrillStamp(PreviewState.Board.ScriptPath, now);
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
