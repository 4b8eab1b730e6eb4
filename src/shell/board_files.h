// The viewer's two files seen from outside: the board script and the drill
// file are watched so that an edit shows at once, and a file dropped on the
// window becomes the board script.
#pragma once

#include "platform/win32.h"

// The timer that looks at both files, and how often it does (milliseconds).
constexpr UINT_PTR WatchTimerId = 1;
constexpr UINT WatchInterval = 250;

// What tells one state of a file from another: whether it is there, which
// file it is (volume and index), its size and when it was last written.
struct FileStamp {
    bool Present = false;
    DWORD Volume = 0;
    DWORD IndexHigh = 0;
    DWORD IndexLow = 0;
    DWORD SizeHigh = 0;
    DWORD SizeLow = 0;
    DWORD WrittenLow = 0;
    DWORD WrittenHigh = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at path now (not Present when it cannot be looked at).
FileStamp StampOf(const char* path);

// A repaint begins: the files as they are now are the ones it draws.
void NoteFilesDrawn();

// WM_PAINT: a file dropped during the last repaint becomes the board, the
// files' stamps are taken, then the frame is painted.
LRESULT PaintWatchedFrame(HWND window);

// WM_TIMER of the watch timer: invalidates the window when either file
// differs from what the last repaint drew. Returns 0.
LRESULT WatchCommand(HWND window);

// The window title for the board script path, as at start-up.
void FormatWindowTitle(char* buffer, int size, const char* scriptPath);

// WM_DROPFILES: the first dropped file becomes the board script, the title
// follows and the window repaints (dropped during a repaint, it is taken at
// the start of the next); a path too long is refused with one line on the
// standard error stream. Finishes the drop. Returns 0.
LRESULT DropCommand(HWND window, HDROP drop);
