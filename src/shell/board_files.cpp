#include "shell/board_files.h"

#include <cstdio>
#include <cstring>

#include "input/drill_file.h"
#include "render/frame_painter.h"
#include "render/preview_state.h"
#include "shell/identity.h"

namespace {

FileStamp DrillStamp(const char* scriptPath) { return StampOf(DrillPathOf(scriptPath).c_str()); }

}  // namespace

FileStamp StampOf(const char* path) {
    FileStamp stamp;
    if (path == nullptr || *path == '\0') return stamp;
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
    return stamp;
}

void OpenBoard(HWND window, const char* path) {
    BoardRecord& board = PreviewState.Board;
    board = BoardRecord();
    std::memcpy(board.ScriptPath, path, std::strlen(path) + 1);
    if (window == nullptr) return;
    char title[360];
    FormatWindowTitle(title, sizeof title, board.ScriptPath);
    SetWindowTextA(window, title);
}

void NoteFilesDrawn() {
    // Taken before the files are read: an edit made during the repaint is
    // seen by the next look, at worst drawing the same picture once more.
    WatchRecord& w = PreviewState.Watch;
    w.DrawnScript = StampOf(PreviewState.Board.ScriptPath);
    w.DrawnDrill = DrillStamp(PreviewState.Board.ScriptPath);
}

LRESULT PaintWatchedFrame(HWND window) {
    WatchRecord& w = PreviewState.Watch;
    if (w.DropPending) {
        w.DropPending = false;
        OpenBoard(window, w.PendingScript);
    }
    NoteFilesDrawn();
    w.Repainting = true;
    const LRESULT result = PaintFrame(window);
    w.Repainting = false;
    return result;
}

LRESULT WatchCommand(HWND window) {
    WatchRecord& w = PreviewState.Watch;
    const FileStamp script = StampOf(PreviewState.Board.ScriptPath);
    const FileStamp drill = DrillStamp(PreviewState.Board.ScriptPath);
    if (script == w.DrawnScript && drill == w.DrawnDrill) return 0;
    // Once per change: the repaint that follows takes the new stamps. An
    // animated repaint under way keeps going; the area stays invalid and is
    // painted again after it.
    w.DrawnScript = script;
    w.DrawnDrill = drill;
    InvalidateRect(window, nullptr, TRUE);
    return 0;
}

void FormatWindowTitle(char* buffer, int size, const char* scriptPath) {
    std::snprintf(buffer, static_cast<size_t>(size), "Pelmorath Preview [%.*s]", MaxScriptPathLength, scriptPath);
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
