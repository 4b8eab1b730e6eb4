#include "shell/board_files.h"

#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <sys/stat.h>
#endif

#include "input/drill_file.h"
#include "render/frame_painter.h"
#include "render/preview_state.h"
#include "shell/identity.h"

namespace {

// The stamps of both files when the last repaint began.
FileStamp DrawnScript;
FileStamp DrawnDrill;

// A repaint is under way (an animated one dispatches messages inside it).
bool Repainting = false;
// A file dropped during a repaint, taken at the start of the next one, so
// no picture mixes two boards.
bool DropPending = false;
char PendingScript[MaxScriptPathLength + 1] = {};

FileStamp DrillStamp(const char* scriptPath) {
    char drillPath[DrillPathSize];
    if (!DrillPath(scriptPath, drillPath, sizeof drillPath)) return FileStamp{};
    return StampOf(drillPath);
}

}  // namespace

FileStamp StampOf(const char* path) {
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
    return stamp;
}

// Makes path the board script and names it in the title.
void OpenBoard(HWND window, const char* path) {
    PreviewStateRecord& s = PreviewState;
    std::memcpy(s.ScriptPath, path, std::strlen(path) + 1);
    char title[360];
    FormatWindowTitle(title, sizeof title, s.ScriptPath);
    SetWindowTextA(window, title);
}

void NoteFilesDrawn() {
    // Taken before the files are read: an edit made during the repaint is
    // seen by the next look, at worst drawing the same picture once more.
    DrawnScript = StampOf(PreviewState.ScriptPath);
    DrawnDrill = DrillStamp(PreviewState.ScriptPath);
}

LRESULT PaintWatchedFrame(HWND window) {
    if (DropPending) {
        DropPending = false;
        OpenBoard(window, PendingScript);
    }
    NoteFilesDrawn();
    Repainting = true;
    const LRESULT result = PaintFrame(window);
    Repainting = false;
    return result;
}

LRESULT WatchCommand(HWND window) {
    const FileStamp script = StampOf(PreviewState.ScriptPath);
    const FileStamp drill = DrillStamp(PreviewState.ScriptPath);
    if (script == DrawnScript && drill == DrawnDrill) return 0;
    // Once per change: the repaint that follows takes the new stamps. An
    // animated repaint under way keeps going; the area stays invalid and is
    // painted again after it.
    DrawnScript = script;
    DrawnDrill = drill;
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
    if (Repainting) {
        std::memcpy(PendingScript, path, copied + 1);
        DropPending = true;
    } else {
        OpenBoard(window, path);
    }
    InvalidateRect(window, nullptr, TRUE);
    return 0;
}
