// Windows, window classes, painting and the window's own device context:
// RegisterClassExA, CreateWindowExA, ShowWindow, MoveWindow, SetWindowTextA, GetWindowRect,
// GetClientRect, IsZoomed, InvalidateRect, BeginPaint, EndPaint, GetDC,
// ReleaseDC, DefWindowProcA, LoadCursorA, SetCapture, ReleaseCapture,
// ScreenToClient, GetWindowPixels, SelectWindowBackend, WindowTitleForTest
// and SetOffscreenZoomedForTest.
//
// Every window has its own device context (as with CS_OWNDC, whatever the
// class style says): BeginPaint and GetDC hand out the same handle, and its
// selections and colours persist. The update region is kept as one bounding
// rectangle, so two separate invalid areas are repainted as the rectangle
// that holds both. Left out: child windows, menus, cursors (LoadCursorA
// answers a token handle), window destruction other than through WM_CLOSE's
// default handling, and the notifications that the viewer does not rely on
// (WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <strings.h>

#include "platform/test_hooks.h"
#include "platform/user/window_manager.h"

namespace pelmorath::user {
namespace {

struct WindowTable {
    std::map<uintptr_t, std::unique_ptr<WindowRecord>> Live;
    // Destroyed windows stay allocated so that a handle or a device context
    // kept by the program never points at freed memory.
    std::vector<std::unique_ptr<WindowRecord>> Gone;
    std::vector<WindowClassRecord> Classes;
    // Handles are never reused, not even across ResetWindowTable.
    uintptr_t NextHandle = 0x10010;
    Backend* Selected = nullptr;
    HWND Capture = nullptr;  // the one thread's mouse capture
};

WindowTable& Table() {
    static WindowTable table;
    return table;
}

bool IsAtom(LPCSTR name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }

WindowClassRecord* FindClass(LPCSTR name) {
    if (name == nullptr) return nullptr;
    for (WindowClassRecord& c : Table().Classes) {
        if (IsAtom(name)) {
            if (c.Atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name))) return &c;
        } else if (strcasecmp(c.Name.c_str(), name) == 0) {
            return &c;
        }
    }
    return nullptr;
}

RECT ClientRectOf(const WindowRecord& w) { return RECT{0, 0, w.Pixels.Width, w.Pixels.Height}; }

bool EmptyRect(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (EmptyRect(r)) r = RECT{0, 0, 0, 0};
    return r;
}

RECT Union(const RECT& a, const RECT& b) {
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// The colour of a system colour index (a class brush given as COLOR_x + 1).
uint32_t SystemColourPixel(uintptr_t index) {
    switch (index) {
        case 1:  // COLOR_BACKGROUND
            return 0x000000;
        case 5:  // COLOR_WINDOW
            return 0xFFFFFF;
        case 8:  // COLOR_WINDOWTEXT
        case 7:  // COLOR_MENUTEXT
            return 0x000000;
        case 4:  // COLOR_MENU
        case 15:  // COLOR_BTNFACE
            return 0xF0F0F0;
        case 12:  // COLOR_APPWORKSPACE
            return 0xABABAB;
        default:
            return 0xC0C0C0;
    }
}

// What WM_ERASEBKGND's default fills with: false for no brush at all.
bool BrushPixel(HBRUSH brush, uint32_t* pixel) {
    if (brush == nullptr) return false;
    const uintptr_t value = reinterpret_cast<uintptr_t>(brush);
    if (value <= 31) {
        *pixel = SystemColourPixel(value - 1);
        return true;
    }
    const gdi::GdiObject* object = gdi::LiveObject(static_cast<HGDIOBJ>(brush));
    if (object == nullptr || object->Kind != gdi::ObjectKind::Brush || object->Hollow) return false;
    *pixel = gdi::PixelOf(object->Colour);
    return true;
}

void MarkVisibleAgain(WindowRecord& w) { AddToUpdate(w, nullptr, true); }

// Show commands that win32.h leaves out because the core never names them.
constexpr int ShowNoActivate = 4;   // SW_SHOWNOACTIVATE
constexpr int ShowMinNoActive = 7;  // SW_SHOWMINNOACTIVE
constexpr int ForceMinimize = 11;   // SW_FORCEMINIMIZE, the last command

bool ValidShowCommand(int command) { return command >= SW_HIDE && command <= ForceMinimize; }

ShowAction ActionOf(int command) {
    switch (command) {
        case SW_HIDE:
            return ShowAction::Hide;
        case SW_SHOWMAXIMIZED:
            return ShowAction::Maximize;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case ShowMinNoActive:
        case ForceMinimize:
            return ShowAction::Minimize;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
        case SW_SHOWDEFAULT:
        case ShowNoActivate:
            return ShowAction::Restore;
        default:  // SW_SHOW, SW_SHOWNA
            return ShowAction::Show;
    }
}

// The state an action leads to from the present one.
ShowState StateAfter(ShowAction action, ShowState now) {
    switch (action) {
        case ShowAction::Hide:
            now.Visible = false;
            return now;
        case ShowAction::Maximize:
            now.Zoomed = true;
            now.Minimized = false;
            break;
        case ShowAction::Minimize:
            now.Minimized = true;  // keeps Zoomed: restoring brings it back
            break;
        case ShowAction::Restore:
            // A minimised window comes back as it was; otherwise it leaves
            // the maximised state.
            if (now.Minimized) {
                now.Minimized = false;
            } else {
                now.Zoomed = false;
            }
            break;
        case ShowAction::Show:
            break;
    }
    now.Visible = true;
    return now;
}

void TraceCall(const char* name) {
    if (gdi::Tracing()) gdi::Trace("%s", name);
}

}  // namespace

Backend& SelectedBackend() {
    WindowTable& t = Table();
    if (t.Selected == nullptr) t.Selected = &OffscreenBackend();
    return *t.Selected;
}

WindowRecord* FindWindowRecord(HWND handle) {
    if (handle == nullptr) return nullptr;
    WindowTable& t = Table();
    auto it = t.Live.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.Live.end() ? nullptr : it->second.get();
}

HWND CaptureWindow() { return Table().Capture; }

std::vector<WindowRecord*> LiveWindows() {
    std::vector<WindowRecord*> windows;
    for (auto& entry : Table().Live) windows.push_back(entry.second.get());
    return windows;
}

void AddToUpdate(WindowRecord& w, const RECT* rect, bool erase) {
    const RECT client = ClientRectOf(w);
    const RECT area = rect != nullptr ? Intersect(*rect, client) : client;
    if (EmptyRect(area)) return;
    w.Update = w.HasUpdate ? Union(w.Update, area) : area;
    w.HasUpdate = true;
    if (erase) w.EraseUpdate = true;
}

bool ResizeClient(WindowRecord& w, int width, int height) {
    width = ClampClientSide(width);
    height = ClampClientSide(height);
    const int oldWidth = w.Pixels.Width;
    const int oldHeight = w.Pixels.Height;
    if (width == oldWidth && height == oldHeight) return true;
    try {
        w.Pixels.Resize(width, height, 0);
    } catch (const std::bad_alloc&) {
        return false;  // the framebuffer keeps its size and its pixels
    }
    // What lay outside the old client area is new: repaint only that.
    if (w.HasUpdate) {
        w.Update = Intersect(w.Update, ClientRectOf(w));
        w.HasUpdate = !EmptyRect(w.Update);
    }
    if (width > oldWidth) {
        const RECT strip{oldWidth, 0, width, height};
        AddToUpdate(w, &strip, true);
    }
    if (height > oldHeight) {
        const RECT strip{0, oldHeight, width, height};
        AddToUpdate(w, &strip, true);
    }
    if (w.Dc != nullptr) {
        if (w.InPaint) {
            w.PaintArea = Intersect(w.PaintArea, ClientRectOf(w));
            gdi::SetClip(w.Dc, w.PaintArea);
        } else {
            gdi::ResetClip(w.Dc);
        }
    }
    w.Drawn = true;
    return true;
}

void DestroyWindowRecord(WindowRecord& w) {
    if (w.Destroyed) return;
    w.Destroyed = true;
    const HWND handle = w.Handle;
    WindowTable& table = Table();
    if (table.Capture == handle) {
        table.Capture = nullptr;
        if (w.Owner != nullptr) w.Owner->Capture(w, false);
    }
    if (w.Class.Proc != nullptr) w.Class.Proc(handle, WM_DESTROY, 0, 0);
    if (w.Owner != nullptr) w.Owner->Destroy(w);
    WindowTable& t = Table();
    auto it = t.Live.find(reinterpret_cast<uintptr_t>(handle));
    if (it != t.Live.end()) {
        t.Gone.push_back(std::move(it->second));
        t.Live.erase(it);
    }
}

}  // namespace pelmorath::user

using namespace pelmorath;
using user::FindWindowRecord;
using user::WindowRecord;

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* windowClass) {
    if (windowClass == nullptr || windowClass->cbSize != sizeof(WNDCLASSEXA) ||
        windowClass->lpfnWndProc == nullptr || windowClass->lpszClassName == nullptr ||
        user::IsAtom(windowClass->lpszClassName) || windowClass->lpszClassName[0] == '\0') {
        return 0;
    }
    if (user::FindClass(windowClass->lpszClassName) != nullptr) return 0;  // already registered
    auto& classes = user::Table().Classes;
    if (classes.size() >= 0x3FFF) return 0;
    user::WindowClassRecord record;
    record.Name = windowClass->lpszClassName;
    record.Atom = static_cast<ATOM>(0xC000u + classes.size());
    record.Style = windowClass->style;
    record.Proc = windowClass->lpfnWndProc;
    record.Background = windowClass->hbrBackground;
    record.Cursor = windowClass->hCursor;
    record.Instance = windowClass->hInstance;
    classes.push_back(record);
    return record.Atom;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                            int x, int y, int width, int height, HWND, HMENU, HINSTANCE,
                            LPVOID) {
    const user::WindowClassRecord* windowClass = user::FindClass(className);
    if (windowClass == nullptr) return nullptr;
    // CW_USEDEFAULT: a place and a size of our choosing.
    constexpr int UseDefault = INT32_MIN;
    if (x == UseDefault) x = y = 0;
    if (width == UseDefault) {
        width = 640;
        height = 480;
    }
    user::WindowTable& t = user::Table();
    user::Backend& backend = user::SelectedBackend();
    std::unique_ptr<WindowRecord> w;
    try {
        w = std::make_unique<WindowRecord>();
        w->Class = *windowClass;
        w->Title = windowName != nullptr ? windowName : "";
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    const uintptr_t id = t.NextHandle;
    w->Handle = reinterpret_cast<HWND>(id);
    w->Style = style & ~static_cast<DWORD>(WS_VISIBLE);
    w->ExStyle = exStyle;
    w->Owner = &backend;
    try {
        if (!backend.Create(*w, x, y, width, height)) return nullptr;
    } catch (const std::bad_alloc&) {
        backend.Destroy(*w);
        return nullptr;
    }
    w->Dc = gdi::NewDeviceContext(&w->Pixels);
    if (w->Dc == nullptr) {
        backend.Destroy(*w);
        return nullptr;
    }
    w->Dc->Window = w->Handle;
    // Nothing of a new window has been painted yet.
    user::AddToUpdate(*w, nullptr, true);
    t.NextHandle += 0x10;
    WindowRecord& created = *w;
    t.Live.emplace(id, std::move(w));
    if ((style & WS_VISIBLE) != 0) ShowWindow(created.Handle, SW_SHOW);
    return created.Handle;
}

BOOL WINAPI ShowWindow(HWND window, int command) {
    WindowRecord* w = FindWindowRecord(window);
    if (w == nullptr || !user::ValidShowCommand(command)) return FALSE;
    const bool wasVisible = w->Visible;
    const bool wasMinimized = w->Minimized;
    const user::ShowAction action = user::ActionOf(command);
    const user::ShowState next = user::StateAfter(action, {w->Visible, w->Zoomed, w->Minimized});
    w->Owner->Show(*w, action, next);
    w->Visible = next.Visible;
    w->Zoomed = next.Zoomed;
    w->Minimized = next.Minimized;
    if (w->Visible && (!wasVisible || (wasMinimized && !w->Minimized))) user::MarkVisibleAgain(*w);
    return wasVisible ? TRUE : FALSE;
}

BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    WindowRecord* w = FindWindowRecord(window);
    if (w == nullptr) return FALSE;
    bool moved = false;
    try {
        moved = w->Owner->Move(*w, x, y, width, height);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    // Without repaint Windows leaves the uncovered area unpainted until
    // something else asks; the area is invalid here either way, which only
    // paints it sooner.
    (void)repaint;
    return moved ? TRUE : FALSE;
}

BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text) {
    WindowRecord* w = FindWindowRecord(window);
    if (w == nullptr) return FALSE;
    try {
        w->Title = text != nullptr ? text : "";
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    w->Owner->Retitle(*w);
    return TRUE;
}

BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
    WindowRecord* w = FindWindowRecord(window);
    if (w == nullptr || rect == nullptr) return FALSE;
    *rect = w->Owner->WindowRect(*w);
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
    WindowRecord* w = FindWindowRecord(window);
    if (w == nullptr || rect == nullptr) return FALSE;
    *rect = user::ClientRectOf(*w);
    return TRUE;
}

BOOL WINAPI IsZoomed(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (w == nullptr) return FALSE;
    return w->Owner->IsZoomed(*w) ? TRUE : FALSE;
}

BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    if (window == nullptr) {
        for (WindowRecord* w : user::LiveWindows()) user::AddToUpdate(*w, nullptr, erase != FALSE);
        return TRUE;
    }
    WindowRecord* w = FindWindowRecord(window);
    if (w == nullptr) return FALSE;
    user::AddToUpdate(*w, rect, erase != FALSE);
    return TRUE;
}

HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint) {
    user::TraceCall("BeginPaint");
    WindowRecord* w = FindWindowRecord(window);
    if (w == nullptr || paint == nullptr) return nullptr;
    const RECT area = w->HasUpdate ? w->Update : RECT{0, 0, 0, 0};
    const bool erase = w->HasUpdate && w->EraseUpdate;
    // Validate first: whatever the repaint invalidates again stays invalid.
    w->HasUpdate = false;
    w->EraseUpdate = false;
    w->Update = RECT{0, 0, 0, 0};
    w->InPaint = true;
    w->PaintArea = area;
    w->Drawn = true;
    gdi::SetClip(w->Dc, area);
    const HDC dc = gdi::ToHandle(w->Dc);
    bool erased = false;
    if (erase) {
        erased = w->Class.Proc(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0;
        // The window may have gone away in its own erase handler.
        w = FindWindowRecord(window);
        if (w == nullptr) return nullptr;
    }
    std::memset(paint, 0, sizeof *paint);
    paint->hdc = dc;
    paint->fErase = (erase && !erased) ? TRUE : FALSE;
    paint->rcPaint = area;
    return dc;
}

BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT*) {
    user::TraceCall("EndPaint");
    WindowRecord* w = FindWindowRecord(window);
    if (w == nullptr) return FALSE;
    w->InPaint = false;
    w->PaintArea = RECT{0, 0, 0, 0};
    gdi::ResetClip(w->Dc);
    w->Drawn = true;  // the repaint may have drawn since the last pump
    w->Owner->Present(*w);
    return TRUE;
}

HDC WINAPI GetDC(HWND window) {
    user::TraceCall("GetDC");
    WindowRecord* w = FindWindowRecord(window);
    if (w == nullptr) return nullptr;  // there is no screen context
    // Inside a repaint the context is the repaint's own: its clip stays the
    // area being repainted, so the rest of the repaint is clipped as before.
    if (!w->InPaint) gdi::ResetClip(w->Dc);
    if (w->DcOut < INT32_MAX) ++w->DcOut;
    w->Drawn = true;
    return gdi::ToHandle(w->Dc);
}

int WINAPI ReleaseDC(HWND window, HDC dc) {
    user::TraceCall("ReleaseDC");
    WindowRecord* w = FindWindowRecord(window);
    if (w == nullptr || dc == nullptr || dc != gdi::ToHandle(w->Dc)) return 0;
    // The context stays valid: it is the window's own.
    if (w->DcOut > 0) --w->DcOut;
    w->Drawn = true;
    // Inside a repaint the picture goes on the screen at EndPaint (or when
    // the repaint pumps messages), not once more before it.
    if (!w->InPaint) w->Owner->Present(*w);
    return 1;
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* w = FindWindowRecord(window);
    if (w == nullptr) return 0;
    switch (message) {
        case WM_ERASEBKGND: {
            uint32_t pixel = 0;
            gdi::DeviceContext* dc = gdi::LiveContext(reinterpret_cast<HDC>(wParam));
            if (dc == nullptr || dc->Target == nullptr || !user::BrushPixel(w->Class.Background, &pixel)) {
                return 0;
            }
            // The context's clip is the area being repainted.
            gdi::FillRect(dc, RECT{0, 0, dc->Target->Width, dc->Target->Height}, pixel);
            return 1;
        }
        case WM_PAINT: {
            // A window procedure that leaves painting to us still validates.
            PAINTSTRUCT paint;
            BeginPaint(window, &paint);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_CLOSE:
            user::DestroyWindowRecord(*w);
            return 0;
        case WM_SYSKEYDOWN:
            // Alt+F4 (bit 29: Alt held) asks the window to close.
            if (wParam == VK_F4 && (static_cast<uint64_t>(lParam) & (1u << 29)) != 0) {
                return w->Class.Proc(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0u) == SC_CLOSE) return w->Class.Proc(window, WM_CLOSE, 0, 0);
            return 0;
        default:
            (void)lParam;
            return 0;
    }
}

HWND WINAPI SetCapture(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (w == nullptr) return nullptr;
    user::WindowTable& t = user::Table();
    const HWND previous = t.Capture;
    if (previous == window) return previous;
    t.Capture = window;
    if (WindowRecord* old = FindWindowRecord(previous)) {
        old->Owner->Capture(*old, false);
        if (old->Class.Proc != nullptr) {
            old->Class.Proc(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
        }
    }
    // The old window's handler may have taken the capture elsewhere, or
    // destroyed the new holder.
    if (t.Capture == window) {
        if (WindowRecord* now = FindWindowRecord(window)) {
            now->Owner->Capture(*now, true);
        } else {
            t.Capture = nullptr;
        }
    }
    return previous;
}

BOOL WINAPI ReleaseCapture() {
    user::WindowTable& t = user::Table();
    const HWND previous = t.Capture;
    t.Capture = nullptr;
    if (WindowRecord* old = FindWindowRecord(previous)) {
        old->Owner->Capture(*old, false);
        if (old->Class.Proc != nullptr) old->Class.Proc(previous, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND window, LPPOINT point) {
    WindowRecord* w = FindWindowRecord(window);
    if (w == nullptr || point == nullptr) return FALSE;
    const POINT origin = w->Owner->ClientOrigin(*w);
    point->x = user::SaturatedEdge(point->x, -static_cast<long long>(origin.x));
    point->y = user::SaturatedEdge(point->y, -static_cast<long long>(origin.y));
    return TRUE;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE, LPCSTR name) {
    // The system's cursors are the only ones: a token handle per name.
    if (name == nullptr) return nullptr;
    if (!user::IsAtom(name)) return nullptr;
    return reinterpret_cast<HCURSOR>(reinterpret_cast<uintptr_t>(name));
}

bool GetWindowPixels(HWND window, PlatformPixels* out) {
    WindowRecord* w = FindWindowRecord(window);
    if (w == nullptr || out == nullptr) return false;
    gdi::FlushLines();  // the caller reads the pixels next
    out->Width = w->Pixels.Width;
    out->Height = w->Pixels.Height;
    out->Stride = w->Pixels.Width;
    out->Pixels = w->Pixels.Pixels.empty() ? nullptr : w->Pixels.Pixels.data();
    return true;
}

bool SelectWindowBackend(WindowBackend backend) {
    user::WindowTable& t = user::Table();
    switch (backend) {
        case WindowBackend::Offscreen:
            t.Selected = &user::OffscreenBackend();
            return true;
        case WindowBackend::Sdl:
            if (user::Backend* sdl = user::SdlBackend()) {
                t.Selected = sdl;
                return true;
            }
            return false;
    }
    return false;
}

const char* WindowTitleForTest(HWND window) {
    const WindowRecord* w = FindWindowRecord(window);
    return w != nullptr ? w->Title.c_str() : nullptr;
}

void SetOffscreenZoomedForTest(HWND window, bool zoomed) {
    WindowRecord* w = FindWindowRecord(window);
    if (w == nullptr || w->Owner->Kind() != WindowBackend::Offscreen) return;
    w->Zoomed = zoomed;
}

void user::ResetWindowTable() {
    WindowTable& t = Table();
    for (auto& entry : t.Live) {
        WindowRecord& w = *entry.second;
        w.Destroyed = true;
        w.Owner->Destroy(w);
    }
    for (auto& entry : t.Live) {
        if (entry.second->Dc != nullptr) gdi::FreeDeviceContext(entry.second->Dc);
    }
    for (auto& w : t.Gone) {
        if (w->Dc != nullptr) gdi::FreeDeviceContext(w->Dc);
    }
    t.Live.clear();
    t.Gone.clear();
    t.Classes.clear();
    t.Capture = nullptr;
    OffscreenBackend().Reset();
    if (t.Selected != nullptr && t.Selected != &OffscreenBackend()) t.Selected->Reset();
}
