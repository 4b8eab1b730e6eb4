// What tests reach into the platform layer with, and nothing else does:
// the offscreen backend's key and maximised state, a clean window layer, a
// window's title, drop handles, the debugger output captured, the settings
// store's flushes failed (or the process killed at one) and its hard links
// failed on demand, and events pushed into the SDL backend as
// if they came from the display (keys, mouse, close, dropped files). Every
// name here ends in ForTest.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

// --- Offscreen windows ----------------------------------------------------------

// Sets what GetAsyncKeyState answers for a key.
void SetOffscreenKeyStateForTest(int virtualKey, bool down);

// Sets what IsZoomed answers (and ShowWindow(SW_SHOWMAXIMIZED) sets), so
// that window placement can be tested without a display.
void SetOffscreenZoomedForTest(HWND window, bool zoomed);

// Queues an input message (key, mouse or close) as if it came from a display.
void QueueInputForTest(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Forgets every window, queued message and window class, and the backends'
// own state (tests start clean). Handles are still never reused.
void ResetWindowsForTest();

// A window's title as SetWindowTextA last set it (nullptr: no such window).
const char* WindowTitleForTest(HWND window);

// A drop handle holding these paths, as a backend hands it over with
// WM_DROPFILES (finish it with DragFinish).
HDROP NewDropForTest(const char* const* paths, int count);

// --- Debugger output ------------------------------------------------------------

// Replaces where OutputDebugStringA goes (normally the system log, or the file
// named by PELMORATH_DEBUG_OUTPUT). nullptr restores the normal destination.
void SetDebugOutputSinkForTest(void (*sink)(const char* text));

// --- SDL windows ------------------------------------------------------------------

namespace pelmorath::user::sdl {

enum TestModifier : unsigned { TestShift = 1, TestControl = 2, TestAlt = 4 };

// A key event for the key SDL names `keyName` ("a", "Keypad +", "Left" ...).
bool PushKeyForTest(HWND window, const char* keyName, bool down, bool repeat, unsigned modifiers);
// A key event by SDL's numbers for the key symbol and the scancode, for keys
// that have no name to push them by (symbol 0, SDLK_UNKNOWN: a key SDL's key
// map cannot name).
bool PushKeySymbolForTest(HWND window, int32_t symbol, int scancode, bool down, unsigned modifiers);
enum TestButton : unsigned { TestLeftButton = 1, TestMiddleButton = 2, TestRightButton = 4 };

// Motion to window pixel (x, y) with the buttons given (TestButton bits) held.
bool PushMouseMotionForTest(HWND window, int x, int y, unsigned buttons = 0);
// A wheel turn of `notches` (parts of one from a high-resolution wheel;
// positive away from the user, or toward the user when flipped) with the
// pointer at window pixel (x, y).
bool PushMouseWheelForTest(HWND window, int x, int y, float notches, bool flipped = false);
bool PushMouseButtonForTest(HWND window, int button /* 1 left, 2 middle, 3 right */, bool down,
                            int x, int y);
bool PushCloseForTest(HWND window);
// A drop of files on the window, as a file manager makes it: the drop's
// begin, one file event per path, its end.
bool PushDropForTest(HWND window, const char* const* paths, int count);

// The pixel at client (x, y) as last presented on the screen (0x00RRGGBB).
bool PresentedPixelForTest(HWND window, int x, int y, uint32_t* pixel);
// How many times the window's framebuffer was put on the screen.
int PresentCountForTest(HWND window);
// The name of the SDL video driver in use, or "" before it started.
const char* VideoDriverForTest();

}  // namespace pelmorath::user::sdl

// --- Settings store ---------------------------------------------------------------

namespace pelmorath::registry {

// Which flush to disk of a save FailStoreSyncForTest makes fail.
enum class StoreSync {
    None,
    TemporaryFile,  // the new text, before it replaces the store
    Folder,         // the store's folder, after the replacement
    DamagedCopy,    // the copy of a damaged store, when no hard link to it can be made
};

// From now on that flush of every save fails with EIO (None: none fails).
void FailStoreSyncForTest(StoreSync which);

// From now on the hard link that keeps a damaged store aside fails with
// this errno, as on a file system without hard links (0: it is made).
void FailDamagedStoreLinkForTest(int error);

// The nth flush to disk from now (1: the next) ends the process with
// SIGKILL just before it would flush; 0: none does.
void KillAtStoreSyncForTest(int nth);

// How many key handles are open (tests check that callers close theirs).
size_t OpenRegistryHandleCountForTest();

// How many times the store's text has been parsed in this process.
size_t StoreParseCountForTest();

// Forgets the parsed store and which messages were given, as a new process
// starts.
void ResetStoreForTest();

}  // namespace pelmorath::registry

// --- Readers ------------------------------------------------------------------------

// How many files the board script and drill file readers have opened in this
// process (what they only looked at and refused is not counted).
unsigned long ReaderOpensForTest();
