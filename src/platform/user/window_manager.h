// Internals of the window layer shared by its generic part (windows.cpp,
// message_queue.cpp) and its two backends (offscreen/, sdl/): the window and
// class records, the update region, the input queue and the backend
// interface. Not for the core.
//
// Left out: child windows, menus, window styles beyond the frame, the
// non-client messages, and any window notification that the viewer does not
// rely on (no WM_CREATE, WM_SIZE, WM_MOVE or WM_SHOWWINDOW is sent).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi_internal.h"
#include "platform/pelmorath_platform.h"
#include "platform/win32.h"

namespace pelmorath::user {

// The largest client width or height a window's framebuffer takes. Larger
// sizes are kept in the window rectangle but the framebuffer stops there.
constexpr int MaxClientSide = 16384;

struct WindowClassRecord {
    std::string Name;
    ATOM Atom = 0;
    UINT Style = 0;
    WNDPROC Proc = nullptr;
    HBRUSH Background = nullptr;
    HCURSOR Cursor = nullptr;
    HINSTANCE Instance = nullptr;
};

class Backend;

// What a ShowWindow command does, the commands taken together by effect.
enum class ShowAction {
    Hide,      // SW_HIDE
    Maximize,  // SW_SHOWMAXIMIZED
    Minimize,  // SW_SHOWMINIMIZED, SW_MINIMIZE, SW_SHOWMINNOACTIVE, SW_FORCEMINIMIZE
    Restore,   // SW_SHOWNORMAL, SW_RESTORE, SW_SHOWDEFAULT, SW_SHOWNOACTIVATE
    Show,      // SW_SHOW, SW_SHOWNA: shown in its present state
};

// The state flags of a window that ShowWindow changes.
struct ShowState {
    bool Visible = false;
    bool Zoomed = false;
    bool Minimized = false;
};

struct WindowRecord {
    HWND Handle = nullptr;
    WindowClassRecord Class;  // a copy: the window outlives any re-registration
    std::string Title;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    Backend* Owner = nullptr;
    void* BackendData = nullptr;  // the backend's own per-window state

    bool Visible = false;
    bool Zoomed = false;
    bool Minimized = false;
    bool Destroyed = false;

    // The outer rectangle in screen pixels (the offscreen backend keeps it
    // here; the SDL backend answers it from the live window).
    RECT Outer{};

    gdi::Framebuffer Pixels;  // the client area
    gdi::DeviceContext* Dc = nullptr;  // the window's own context

    // The update region, kept as its bounding rectangle in client pixels.
    bool HasUpdate = false;
    RECT Update{};
    bool EraseUpdate = false;

    bool InPaint = false;  // between BeginPaint and EndPaint
    RECT PaintArea{};      // what the running repaint is clipped to
    int DcOut = 0;         // GetDC calls not yet released
    bool Drawn = false;    // drawing may have happened since the last present
};

// What a backend does for the generic window layer. One instance per
// backend, living for the whole process.
class Backend {
public:
    virtual ~Backend() = default;
    virtual WindowBackend Kind() const = 0;
    // Makes the backend's own window for a record whose class, title and
    // styles are filled in; x, y, width and height are CreateWindowExA's.
    // Sets the record's rectangle and calls ResizeClient for the client size.
    virtual bool Create(WindowRecord& window, int x, int y, int width, int height) = 0;
    virtual void Destroy(WindowRecord& window) = 0;
    // Mirrors a ShowWindow command on the backend's own window: what it does
    // and the state it leads to. The record still holds the state before;
    // the window layer sets the new one afterwards.
    virtual void Show(WindowRecord& window, ShowAction action, const ShowState& next) = 0;
    virtual bool Move(WindowRecord& window, int x, int y, int width, int height) = 0;
    virtual RECT WindowRect(WindowRecord& window) = 0;
    // Where the client area's top-left pixel lies on the screen.
    virtual POINT ClientOrigin(WindowRecord& window) = 0;
    // The window took the mouse capture (on) or lost it: the backend keeps
    // reporting the mouse to it outside its client area while it holds it.
    virtual void Capture(WindowRecord& window, bool on) = 0;
    virtual bool IsZoomed(WindowRecord& window) = 0;
    // Shows the framebuffer on the screen if it changed since the last time.
    virtual void Present(WindowRecord& window) = 0;
    // Moves every pending event of the backend into the input queue.
    virtual void Pump() = 0;
    // True while waiting could bring a message (a live window with input).
    virtual bool CanWait() = 0;
    // Waits until an event arrives or `milliseconds` have passed
    // (NoTimeout: until an event arrives). Events may be queued on the way.
    virtual void Wait(DWORD milliseconds) = 0;
    // Shows a window's new title.
    virtual void Retitle(WindowRecord& window) = 0;
    // GetAsyncKeyState's answer for a virtual key (0x8000 when down).
    virtual SHORT KeyState(int virtualKey) = 0;
    // Forgets the backend's own state of every window (tests start clean).
    virtual void Reset() = 0;
};

Backend& OffscreenBackend();
// The SDL backend, or nullptr when it cannot start (the reason has been
// written on the standard error stream once).
Backend* SdlBackend();

// --- Generic window layer, for the backends ---------------------------------

// The backend that windows created now get.
Backend& SelectedBackend();

WindowRecord* FindWindowRecord(HWND handle);
// The window that holds the mouse capture, or nullptr.
HWND CaptureWindow();
std::vector<WindowRecord*> LiveWindows();

// Gives the client area a new size: pixels that still fit are kept, the new
// area is black and added to the update region (erase requested). False
// when there is no memory for it: the old framebuffer stays.
bool ResizeClient(WindowRecord& window, int width, int height);
// Adds a client rectangle (nullptr: the whole client area) to the update region.
void AddToUpdate(WindowRecord& window, const RECT* rect, bool erase);
// Sends WM_DESTROY and forgets the window; its memory (and so its device
// context) is kept until ResetWindowsForTest, so no handle ever dangles.
void DestroyWindowRecord(WindowRecord& window);

// An input message: key, mouse or close. Modifiers, when known, are the
// state of Shift, Ctrl and Alt at the moment of the event.
struct InputMessage {
    MSG Msg{};
    bool HasModifiers = false;
    bool Shift = false;
    bool Control = false;
    bool Alt = false;
};
void QueueInput(const InputMessage& input);

// The modifier state of the input message taken last, if it carried one.
bool LastInputModifiers(bool* shift, bool* control, bool* alt);

// Milliseconds since the window layer started, as MSG::time counts them.
DWORD MessageTime();

// A wait without an end (INFINITE).
constexpr DWORD NoTimeout = 0xFFFFFFFFu;

// --- Ending on signals (session_end.cpp) --------------------------------------

// When a termination signal has arrived since the last call: asks every
// live window to close, as its close button does (the quit request when
// there is none). Called as messages are gathered.
void TakeTerminationRequest();
// The longest a wait for input may last, so that a signal is taken soon
// even when no event wakes the wait.
DWORD LongestWait();

// --- Dropped files (drop.cpp) -------------------------------------------------

// A drop handle for WM_DROPFILES holding the paths, for DragQueryFileA;
// nullptr when there is no memory. DragFinish frees it.
HDROP NewDrop(const std::vector<std::string>& paths, POINT point);
// Frees every drop handle not yet finished (tests start clean).
void ResetDrops();

// Clamps a requested client side to what a framebuffer takes.
inline int ClampClientSide(long long side) {
    if (side < 0) return 0;
    if (side > MaxClientSide) return MaxClientSide;
    return static_cast<int>(side);
}
// x + width as a LONG, saturating.
inline LONG SaturatedEdge(long long start, long long extent) {
    const long long edge = start + extent;
    if (edge > INT32_MAX) return INT32_MAX;
    if (edge < INT32_MIN) return INT32_MIN;
    return static_cast<LONG>(edge);
}

// For ResetWindowsForTest (test_hooks.cpp), which resets both: forgets
// every window, class and backend state, and empties the message queue.
void ResetWindowTable();
void ResetQueue();

}  // namespace pelmorath::user
