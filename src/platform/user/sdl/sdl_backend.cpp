// The SDL window backend: real windows on the desktop through SDL2.
//
// Provides: a window created hidden at the outer rectangle asked for (frame
// included) and shown by ShowWindow; the outer rectangle read and set
// through SDL's position, size and border sizes; maximised and minimised
// state; keys as WM_KEYDOWN/WM_KEYUP (WM_SYSKEYDOWN/UP while Alt is held
// without Ctrl, and for F10) with virtual-key codes, auto-repeat as repeated
// key-downs; mouse motion and buttons in client pixels, outside the client
// area only for the window that holds the capture (SDL_CaptureMouse); the
// wheel as WM_MOUSEWHEEL in WHEEL_DELTA units (parts of one from a
// high-resolution wheel) at the pointer's screen position; the close
// button as WM_CLOSE; files dropped on a window that accepts them as one
// WM_DROPFILES per drop; the framebuffer presented (only the rows that
// changed) whenever the program pumps messages, at EndPaint and at a
// ReleaseDC outside a repaint, a newly shown window first by its first
// repaint; waiting for events without polling, until the next timer; the
// loss of the X display as the end of the session (WM_QUERYENDSESSION and
// WM_ENDSESSION sent to every window, one line on the standard error
// stream, exit code 0), with the rectangles as last known.
// Left out: text input and input methods, cursors other than the arrow,
// high-DPI scaling, scan codes in key messages (bits 16-23 are 0).
//
// What SDL 2.26 does on X11, and how it is met here:
// - Without SDL_HINT_FRAMEBUFFER_ACCELERATION "0" SDL recreates the X
//   window when the framebuffer is first made: the hint is set first.
// - Before the first show a position places the frame, afterwards the
//   client area; sizes are always the client size. The frame's border sizes
//   arrive only after the window manager has framed the shown window, so
//   the client size is corrected once they are known.
// - A window manager ignores moves and sizes of a maximised window while SDL
//   reports the values asked for: a maximised window is not moved (as on
//   those desktops), so SDL's rectangle stays the true one.
// - When the X server goes away Xlib calls its fatal I/O error handler and
//   exits with code 1 once the handler returns; SDL sets none. Ours ends the
//   session there and then and leaves with _exit, since SDL_Quit at exit
//   would only meet the dead connection again.
// - Without a display SDL falls back to its "offscreen" driver: that counts
//   as no display unless SDL_VIDEODRIVER asked for it.
// - A dropped text/uri-list with a comment line, or another line that is not
//   a file URI, is misread (before its buffer when that line comes first):
//   the list is mended before SDL reads it (sdl_uri_list.h).
#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/test_hooks.h"
#include "platform/user/sdl/sdl_keys.h"
#include "platform/user/sdl/sdl_uri_list.h"
#include "platform/user/window_manager.h"

namespace pelmorath::user {
namespace {

struct Borders {
    int Top = 0, Left = 0, Bottom = 0, Right = 0;
};

struct SdlWindow {
    SDL_Window* Window = nullptr;
    Uint32 Id = 0;
    bool EverShown = false;
    // A window manager has framed the window: its rectangle comes from SDL.
    bool FrameKnown = false;
    // The client size has been fitted to the real frame.
    bool SizeFitted = false;
    // The window surface last presented through, which holds what is on the
    // screen; a different one (or size) is presented whole.
    SDL_Surface* Surface = nullptr;
    int SurfaceWidth = 0;
    int SurfaceHeight = 0;
    bool PresentAll = true;
    int Presents = 0;
    RECT LastRect{};  // the rectangle as last read, for when the display is gone
    // Touches the pages of the window surface ahead of the first present.
    std::thread Toucher;
    bool Touched = false;

    SdlWindow() = default;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;
    ~SdlWindow() { Settle(); }

    // Waits until the toucher is done: before anything may use or free the surface.
    void Settle() {
        if (Toucher.joinable()) Toucher.join();
    }
};

constexpr uint32_t MouseKeyShift = 0x0004;  // MK_SHIFT
constexpr uint32_t MouseKeyControl = 0x0008;  // MK_CONTROL

std::string Utf8Title(const std::string& text) {
    // Narrow text is taken as UTF-8 when it is valid UTF-8, else as Latin-1.
    bool valid = true;
    for (size_t i = 0; i < text.size() && valid;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            valid = false;
            break;
        }
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) valid = false;
        }
        i += length;
    }
    if (valid) return text;
    std::string converted;
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            converted += ch;
        } else {
            converted += static_cast<char>(0xC0 | (c >> 6));
            converted += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return converted;
}

LPARAM ClientPointParam(int x, int y) {
    return static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                               static_cast<uint16_t>(x));
}

class Sdl final : public Backend {
public:
    WindowBackend Kind() const override { return WindowBackend::Sdl; }

    bool Create(WindowRecord& w, int x, int y, int width, int height) override {
        const Borders b = Learned;
        const int clientWidth = std::max(1, ClampClientSide(int64_t{width} - b.Left - b.Right));
        const int clientHeight = std::max(1, ClampClientSide(int64_t{height} - b.Top - b.Bottom));
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if ((w.Style & WS_THICKFRAME) != 0) flags |= SDL_WINDOW_RESIZABLE;
        SDL_Window* window =
            SDL_CreateWindow(Utf8Title(w.Title).c_str(), x, y, clientWidth, clientHeight, flags);
        if (window == nullptr) {
            std::fprintf(stderr, "pelmorath-preview: cannot create a window: %s\n", SDL_GetError());
            return false;
        }
        Owned.push_back(std::make_unique<SdlWindow>());
        SdlWindow* data = Owned.back().get();
        data->Window = window;
        data->Id = SDL_GetWindowID(window);
        w.BackendData = data;
        ById[data->Id] = &w;
        w.Outer = RECT{x, y, SaturatedEdge(x, width), SaturatedEdge(y, height)};
        int cw = clientWidth, ch = clientHeight;
        SDL_GetWindowSize(window, &cw, &ch);
        if (!ResizeClient(w, cw, ch)) {
            Destroy(w);
            return false;
        }
        return true;
    }

    void Destroy(WindowRecord& w) override {
        SdlWindow* data = Data(w);
        if (data == nullptr) return;
        data->Settle();
        ById.erase(data->Id);
        SDL_DestroyWindow(data->Window);
        w.BackendData = nullptr;
        std::erase_if(Owned, [data](const std::unique_ptr<SdlWindow>& p) { return p.get() == data; });
    }

    void Show(WindowRecord& w, ShowAction action, const ShowState& next) override {
        SdlWindow* data = Data(w);
        if (data == nullptr) return;
        data->Settle();
        SDL_Window* window = data->Window;
        switch (action) {
            case ShowAction::Hide:
                SDL_HideWindow(window);
                return;
            case ShowAction::Maximize:
                // Before the first show this maps the window maximised.
                SDL_MaximizeWindow(window);
                SDL_ShowWindow(window);
                break;
            case ShowAction::Minimize:
                SDL_ShowWindow(window);
                SDL_MinimizeWindow(window);
                break;
            case ShowAction::Restore:
                SDL_ShowWindow(window);
                if (w.Minimized) {
                    SDL_RestoreWindow(window);
                    // Windows brings a window back as it was before.
                    if (next.Zoomed) SDL_MaximizeWindow(window);
                } else if (w.Zoomed) {
                    SDL_RestoreWindow(window);
                }
                break;
            case ShowAction::Show:
                SDL_ShowWindow(window);
                break;
        }
        data->EverShown = true;
        data->PresentAll = true;
    }

    // The first present writes a whole frame into a window surface that has
    // no pages yet (on X11 a fresh shared memory segment): taking the page
    // faults there costs about as long as the upload itself. A thread takes
    // them while the first repaint is drawn; it only reads and writes back
    // each page's first byte, and every use of the surface waits for it.
    // Done once, at the first pump after the window is shown: the events of
    // its mapping have made SDL drop the surface it had before.
    static void TouchSurfaceAhead(WindowRecord& w) {
        SdlWindow& data = *Data(w);
        if (data.Touched || !data.EverShown || data.Presents > 0 || !w.Visible || w.Minimized) return;
        data.Touched = true;
        SDL_Surface* surface = SDL_GetWindowSurface(data.Window);
        if (surface == nullptr || surface->pixels == nullptr || SDL_MUSTLOCK(surface)) return;
        auto* bytes = static_cast<volatile uint8_t*>(surface->pixels);
        const size_t size = static_cast<size_t>(surface->pitch) * static_cast<size_t>(surface->h);
        try {
            data.Toucher = std::thread([bytes, size] {
                constexpr size_t Page = 4096;
                for (size_t i = 0; i < size; i += Page) bytes[i] = bytes[i];
            });
        } catch (const std::system_error&) {
            // No thread: the first present takes the faults itself.
        }
    }

    bool Move(WindowRecord& w, int x, int y, int width, int height) override {
        SdlWindow* data = Data(w);
        if (data == nullptr) return false;
        data->Settle();
        // A window manager keeps a maximised window where it is.
        if (w.Zoomed && w.Visible) return true;
        w.Outer = RECT{x, y, SaturatedEdge(x, width), SaturatedEdge(y, height)};
        Borders b = Learned;
        int64_t clientX = x, clientY = y;
        if (data->FrameKnown) {
            b = CurrentBorders(*data);
            clientX += b.Left;
            clientY += b.Top;
        }
        // Before the first show the position places the frame.
        const int cw = std::max(1, ClampClientSide(int64_t{width} - b.Left - b.Right));
        const int ch = std::max(1, ClampClientSide(int64_t{height} - b.Top - b.Bottom));
        SDL_SetWindowPosition(data->Window, SaturatedEdge(clientX, 0), SaturatedEdge(clientY, 0));
        SDL_SetWindowSize(data->Window, cw, ch);
        return ResizeClient(w, cw, ch);
    }

    RECT WindowRect(WindowRecord& w) override {
        SdlWindow* data = Data(w);
        if (data == nullptr) return w.Outer;
        if (DisplayGone) return data->LastRect;
        data->LastRect = LiveRect(w, *data);
        return data->LastRect;
    }

    // The outer rectangle from SDL's own record of the window.
    static RECT LiveRect(const WindowRecord& w, const SdlWindow& data) {
        if (!data.FrameKnown) return w.Outer;
        int x = 0, y = 0, cw = 0, ch = 0;
        SDL_GetWindowPosition(data.Window, &x, &y);
        SDL_GetWindowSize(data.Window, &cw, &ch);
        const Borders b = CurrentBorders(data);
        return RECT{SaturatedEdge(x, -int64_t{b.Left}), SaturatedEdge(y, -int64_t{b.Top}),
                    SaturatedEdge(int64_t{x} + cw, b.Right), SaturatedEdge(int64_t{y} + ch, b.Bottom)};
    }

    bool IsZoomed(WindowRecord& w) override { return w.Zoomed; }

    POINT ClientOrigin(WindowRecord& w) override { return ToScreen(w, 0, 0); }

    // SDL then reports motion and buttons outside the window as well.
    void Capture(WindowRecord&, bool on) override { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }

    void Present(WindowRecord& w) override {
        SdlWindow* data = Data(w);
        if (data == nullptr) return;
        if (!(w.Drawn || w.InPaint || w.DcOut > 0 || data->PresentAll)) return;
        // A window not yet shown since it appeared waits for its first
        // repaint: the bare background would be on the screen for the length
        // of a whole frame's upload only to be replaced at once.
        if (data->Presents == 0 && w.HasUpdate && !w.InPaint && w.DcOut == 0) return;
        data->Settle();
        w.Drawn = false;
        if (!w.Visible || w.Minimized) {
            data->PresentAll = true;  // shown in full once it is back
            return;
        }
        SDL_Surface* surface = SDL_GetWindowSurface(data->Window);
        if (surface == nullptr) return;
        // A new surface (SDL makes one at every change of size) holds nothing
        // of ours yet.
        if (surface != data->Surface || surface->w != data->SurfaceWidth || surface->h != data->SurfaceHeight) {
            data->Surface = surface;
            data->SurfaceWidth = surface->w;
            data->SurfaceHeight = surface->h;
            data->PresentAll = true;
        }
        gdi::FlushLines();
        const gdi::Framebuffer& fb = w.Pixels;
        const int width = std::min(surface->w, fb.Width);
        const int height = std::min(surface->h, fb.Height);
        if (width <= 0 || height <= 0) return;
        if (fb.Pixels.size() < static_cast<size_t>(fb.Width) * static_cast<size_t>(fb.Height)) return;
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
        const RowBand band = CopyChangedRows(fb, data->PresentAll, width, height, surface);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        data->PresentAll = false;
        if (band.Top >= band.Bottom) return;
        const SDL_Rect rect{0, band.Top, width, band.Bottom - band.Top};
        SDL_UpdateWindowSurfaceRects(data->Window, &rect, 1);
        ++data->Presents;
    }

    // Rows Top to Bottom - 1 of a framebuffer.
    struct RowBand {
        int Top = 0;
        int Bottom = 0;
    };

    // Brings the locked window surface up to the framebuffer, row by row,
    // and answers the rows that changed (all of them with all = true).
    // The surface itself is the record of what is on the screen: a row is
    // compared with it and copied only when it differs, while it is still
    // in the cache. Pixel formats other than the X server's usual two are
    // converted whole every time.
    static RowBand CopyChangedRows(const gdi::Framebuffer& fb, bool all, int width, int height,
                                   SDL_Surface* surface) {
        RowBand band{height, 0};
        const size_t rowBytes = static_cast<size_t>(width) * 4;
        const uint32_t* source = fb.Pixels.data();
        auto* target = static_cast<uint8_t*>(surface->pixels);
        const Uint32 format = surface->format->format;
        if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) {
            SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGB888, source, fb.Width * 4, format, target,
                              surface->pitch);
            return RowBand{0, height};
        }
        for (int y = 0; y < height; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(target);
            bool changed = all;
            if (format == SDL_PIXELFORMAT_RGB888) {
                if (!changed) changed = std::memcmp(out, source, rowBytes) != 0;
                if (changed) std::memcpy(out, source, rowBytes);
            } else {
                // Opaque: a compositor would show alpha 0 as a hole.
                for (int x = 0; x < width && !changed; ++x) changed = out[x] != (source[x] | 0xFF000000u);
                if (changed) {
                    for (int x = 0; x < width; ++x) out[x] = source[x] | 0xFF000000u;
                }
            }
            if (changed) {
                band.Top = std::min(band.Top, y);
                band.Bottom = y + 1;
            }
            source += fb.Width;
            target += surface->pitch;
        }
        return band;
    }

    void Pump() override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) Handle(e);
        FinishCutDrops();
        for (auto& entry : ById) {
            FitFrame(*entry.second);
            if (SdlWindow* data = Data(*entry.second)) data->LastRect = LiveRect(*entry.second, *data);
        }
        for (auto& entry : ById) TouchSurfaceAhead(*entry.second);
    }

    bool CanWait() override { return !ById.empty(); }

    void Wait(DWORD milliseconds) override {
        if (milliseconds == 0) return;
        // Woken by the first event; it is handled here, the rest at the next pump.
        const int timeout = milliseconds > static_cast<DWORD>(INT_MAX) ? -1 : static_cast<int>(milliseconds);
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, timeout) == 1) Handle(e);
    }

    void Retitle(WindowRecord& w) override {
        if (SdlWindow* data = Data(w)) SDL_SetWindowTitle(data->Window, Utf8Title(w.Title).c_str());
    }

    // The X display is gone: every window's session ends, as when Windows
    // ends the session, with nothing more asked of the display.
    void LoseDisplay() {
        DisplayGone = true;
        for (WindowRecord* w : LiveWindows()) {
            if (w->Owner != this || w->Class.Proc == nullptr) continue;
            const HWND handle = w->Handle;
            w->Class.Proc(handle, WM_QUERYENDSESSION, 0, static_cast<LPARAM>(ENDSESSION_CRITICAL));
            if (FindWindowRecord(handle) == nullptr) continue;
            w->Class.Proc(handle, WM_ENDSESSION, TRUE, static_cast<LPARAM>(ENDSESSION_CRITICAL));
        }
    }

    SHORT KeyState(int virtualKey) override {
        const SHORT down = static_cast<SHORT>(0x8000u);
        if (virtualKey == 0x01 || virtualKey == 0x02 || virtualKey == 0x04) {  // mouse buttons
            const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
            const Uint32 mask = virtualKey == 0x01   ? SDL_BUTTON_LMASK
                                : virtualKey == 0x02 ? SDL_BUTTON_RMASK
                                                     : SDL_BUTTON_MMASK;
            return (buttons & mask) != 0 ? down : SHORT{0};
        }
        SDL_Scancode codes[2];
        const int count = sdl::ScancodesOf(virtualKey, codes);
        int known = 0;
        const Uint8* state = SDL_GetKeyboardState(&known);
        for (int i = 0; i < count; ++i) {
            if (codes[i] < known && state[codes[i]] != 0) return down;
        }
        return 0;
    }

    void Reset() override {}

    static SdlWindow* Data(const WindowRecord& w) { return static_cast<SdlWindow*>(w.BackendData); }

    WindowRecord* ByEventWindow(Uint32 id) {
        auto it = ById.find(id);
        if (it != ById.end()) return it->second;
        // Events without a window go to the one window there usually is.
        return ById.size() == 1 ? ById.begin()->second : nullptr;
    }

    static Borders CurrentBorders(const SdlWindow& data) {
        Borders b;
        if (SDL_GetWindowBordersSize(data.Window, &b.Top, &b.Left, &b.Bottom, &b.Right) != 0) return Borders{};
        return b;
    }

    // Once the window manager has framed the shown window, the client size
    // is set so that the whole window has the size asked for.
    void FitFrame(WindowRecord& w) {
        SdlWindow* data = Data(w);
        if (data == nullptr || !data->EverShown || data->SizeFitted) return;
        const Borders b = CurrentBorders(*data);
        const bool framed = b.Top != 0 || b.Left != 0 || b.Bottom != 0 || b.Right != 0;
        if (framed) data->FrameKnown = true;
        if (!data->FrameKnown || w.Zoomed || w.Minimized) return;
        data->SizeFitted = true;
        Learned = b;
        const int cw = std::max(1, ClampClientSide(int64_t{w.Outer.right} - w.Outer.left - b.Left - b.Right));
        const int ch = std::max(1, ClampClientSide(int64_t{w.Outer.bottom} - w.Outer.top - b.Top - b.Bottom));
        int nowWidth = 0, nowHeight = 0;
        SDL_GetWindowSize(data->Window, &nowWidth, &nowHeight);
        if (cw != nowWidth || ch != nowHeight) {
            SDL_SetWindowSize(data->Window, cw, ch);
            ResizeClient(w, cw, ch);
        }
    }

    void Handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_WINDOWEVENT:
                HandleWindowEvent(e.window);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                HandleKey(e.key);
                break;
            case SDL_MOUSEMOTION:
                HandleMouseMotion(e.motion);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                HandleMouseButton(e.button);
                break;
            case SDL_MOUSEWHEEL:
                HandleMouseWheel(e.wheel);
                break;
            case SDL_DROPBEGIN:
            case SDL_DROPFILE:
            case SDL_DROPTEXT:
            case SDL_DROPCOMPLETE:
                HandleDrop(e.drop);
                break;
            default:
                break;
        }
    }

    // The files of one drop are gathered from its begin to its end and go to
    // the window as one WM_DROPFILES, as on Windows.
    void HandleDrop(const SDL_DropEvent& e) {
        std::vector<std::string>& paths = Dropping[e.windowID];
        if (e.type == SDL_DROPBEGIN) paths.clear();
        if (e.type == SDL_DROPFILE && e.file != nullptr) paths.emplace_back(e.file);
        SDL_free(e.file);  // SDL hands the text over to the receiver
        if (e.type == SDL_DROPCOMPLETE) FinishDrop(e.windowID);
    }

    // SDL queues a whole drop at once; a list longer than its queue loses
    // its tail and its end. Once the queue is empty, a drop still open is
    // over: its first entries go to the window.
    void FinishCutDrops() {
        std::vector<Uint32> open;
        for (const auto& entry : Dropping) open.push_back(entry.first);
        for (const Uint32 id : open) FinishDrop(id);
    }

    void FinishDrop(Uint32 windowID) {
        const auto found = Dropping.find(windowID);
        if (found == Dropping.end()) return;
        const std::vector<std::string> dropped = std::move(found->second);
        Dropping.erase(found);
        WindowRecord* w = ByEventWindow(windowID);
        if (w == nullptr || dropped.empty() || (w->ExStyle & WS_EX_ACCEPTFILES) == 0) return;
        int mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        const HDROP drop = NewDrop(dropped, POINT{mx, my});
        if (drop != nullptr && !PostMessageA(w->Handle, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)) {
            DragFinish(drop);
        }
    }

    void HandleMouseMotion(const SDL_MouseMotionEvent& e) {
        WindowRecord* w = ByEventWindow(e.windowID);
        if (w == nullptr || !Reported(*w, e.x, e.y)) return;
        QueueMouse(*w, WM_MOUSEMOVE, MouseKeys(e.state), e.x, e.y);
    }

    void HandleMouseButton(const SDL_MouseButtonEvent& e) {
        WindowRecord* w = ByEventWindow(e.windowID);
        if (w == nullptr) return;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        UINT message = 0;
        WPARAM bit = 0;
        switch (e.button) {
            case SDL_BUTTON_LEFT:
                message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
                bit = 0x0001;  // MK_LBUTTON
                break;
            case SDL_BUTTON_RIGHT:
                message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
                bit = 0x0002;  // MK_RBUTTON
                break;
            case SDL_BUTTON_MIDDLE:
                message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
                bit = 0x0010;  // MK_MBUTTON
                break;
            default:
                break;
        }
        if (message == 0 || !Reported(*w, e.x, e.y)) return;
        WPARAM keys = MouseKeys(SDL_GetMouseState(nullptr, nullptr));
        keys = down ? (keys | bit) : (keys & ~bit);
        QueueMouse(*w, message, keys, e.x, e.y);
    }

    void HandleMouseWheel(const SDL_MouseWheelEvent& e) {
        WindowRecord* w = ByEventWindow(e.windowID);
        if (w == nullptr) return;
        // A high-resolution wheel gives parts of a notch: WHEEL_DELTA is one
        // whole notch, and the window sums the parts.
        float notches = e.preciseY != 0.0f ? e.preciseY : static_cast<float>(e.y);
        if (!std::isfinite(notches)) return;
        if (e.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        const int delta = static_cast<int>(std::lround(std::clamp(notches, -273.0f, 273.0f) * WHEEL_DELTA));
        if (delta == 0) return;  // a sideways turn only
        InputMessage input;
        input.Msg.hwnd = w->Handle;
        input.Msg.message = WM_MOUSEWHEEL;
        input.Msg.wParam = static_cast<WPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(delta)) << 16) |
                                               MouseKeys(SDL_GetMouseState(nullptr, nullptr)));
        // Where the pointer was when the wheel turned, in screen coordinates
        // as Windows gives them.
        const POINT screen = ToScreen(*w, e.mouseX, e.mouseY);
        input.Msg.lParam = ClientPointParam(screen.x, screen.y);
        input.Msg.pt = screen;
        QueueInput(input);
    }

    void HandleWindowEvent(const SDL_WindowEvent& e) {
        auto it = ById.find(e.windowID);
        if (it == ById.end()) return;
        WindowRecord& w = *it->second;
        SdlWindow* data = Data(w);
        switch (e.event) {
            case SDL_WINDOWEVENT_EXPOSED:
                // The pixels are all still here: show them again.
                data->PresentAll = true;
                w.Drawn = true;
                break;
            case SDL_WINDOWEVENT_MOVED:
                if (data->EverShown) data->FrameKnown = true;
                break;
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                ResizeClient(w, e.data1, e.data2);
                data->PresentAll = true;
                break;
            case SDL_WINDOWEVENT_MAXIMIZED:
                w.Zoomed = true;
                w.Minimized = false;
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                w.Minimized = true;
                break;
            case SDL_WINDOWEVENT_RESTORED: {
                const Uint32 flags = SDL_GetWindowFlags(data->Window);
                w.Zoomed = (flags & SDL_WINDOW_MAXIMIZED) != 0;
                w.Minimized = (flags & SDL_WINDOW_MINIMIZED) != 0;
                data->PresentAll = true;
                w.Drawn = true;
                break;
            }
            case SDL_WINDOWEVENT_CLOSE: {
                InputMessage input;
                input.Msg.hwnd = w.Handle;
                input.Msg.message = WM_CLOSE;
                QueueInput(input);
                break;
            }
            default:
                break;
        }
    }

    void HandleKey(const SDL_KeyboardEvent& e) {
        WindowRecord* w = ByEventWindow(e.windowID);
        if (w == nullptr) return;
        bool extended = false;
        // A key without a name still comes as a key message (UnnamedKey),
        // as Windows sends one for every key.
        const int key = sdl::VirtualKeyOf(e.keysym.sym, &extended);
        const bool down = e.type == SDL_KEYDOWN;
        const bool shift = (e.keysym.mod & KMOD_SHIFT) != 0;
        const bool control = (e.keysym.mod & KMOD_CTRL) != 0;
        const bool alt = (e.keysym.mod & KMOD_ALT) != 0;
        // Windows: keys held with Alt (but not with Ctrl as well), and F10,
        // are system keys.
        const bool system = (alt && !control) || key == VK_F10;
        uint32_t flags = 1;  // repeat count
        if (extended) flags |= 1u << 24;
        if (alt) flags |= 1u << 29;
        if (!down || e.repeat != 0) flags |= 1u << 30;  // was down before
        if (!down) flags |= 1u << 31;
        InputMessage input;
        input.Msg.hwnd = w->Handle;
        input.Msg.message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
        input.Msg.wParam = static_cast<WPARAM>(key);
        input.Msg.lParam = static_cast<LPARAM>(flags);
        input.Msg.pt = LastCursor;
        input.HasModifiers = true;
        input.Shift = shift;
        input.Control = control;
        input.Alt = alt;
        QueueInput(input);
    }

    static bool Inside(const WindowRecord& w, int x, int y) {
        return x >= 0 && y >= 0 && x < w.Pixels.Width && y < w.Pixels.Height;
    }

    // Windows reports the mouse over the client area only, and anywhere to
    // the window that holds the capture.
    static bool Reported(const WindowRecord& w, int x, int y) {
        return Inside(w, x, y) || CaptureWindow() == w.Handle;
    }

    static WPARAM MouseKeys(Uint32 buttons) {
        uint32_t keys = 0;
        if ((buttons & SDL_BUTTON_LMASK) != 0) keys |= 0x0001;
        if ((buttons & SDL_BUTTON_RMASK) != 0) keys |= 0x0002;
        if ((buttons & SDL_BUTTON_MMASK) != 0) keys |= 0x0010;
        const SDL_Keymod mod = SDL_GetModState();
        if ((mod & KMOD_SHIFT) != 0) keys |= MouseKeyShift;
        if ((mod & KMOD_CTRL) != 0) keys |= MouseKeyControl;
        return keys;
    }

    static POINT ToScreen(const WindowRecord& w, int x, int y) {
        int wx = 0, wy = 0;
        if (const SdlWindow* data = Data(w)) SDL_GetWindowPosition(data->Window, &wx, &wy);
        return POINT{SaturatedEdge(wx, x), SaturatedEdge(wy, y)};
    }

    void QueueMouse(WindowRecord& w, UINT message, WPARAM keys, int x, int y) {
        InputMessage input;
        input.Msg.hwnd = w.Handle;
        input.Msg.message = message;
        input.Msg.wParam = keys;
        input.Msg.lParam = ClientPointParam(x, y);
        input.Msg.pt = ToScreen(w, x, y);
        LastCursor = input.Msg.pt;
        QueueInput(input);
    }

    std::map<Uint32, WindowRecord*> ById;
    std::vector<std::unique_ptr<SdlWindow>> Owned;  // the windows' backend state
    Borders Learned;  // the frame of the windows of this desktop, once seen
    POINT LastCursor{0, 0};
    std::map<Uint32, std::vector<std::string>> Dropping;  // drops under way, by window
    bool DisplayGone = false;
};

Sdl* Started = nullptr;
std::string StartFailure;

// Xlib's fatal I/O error handler: the connection to the X server is lost.
// It must not return (Xlib would exit with code 1).
extern "C" int OnDisplayLost(void*) {
    static bool ending = false;
    if (!ending && Started != nullptr) {
        ending = true;
        Started->LoseDisplay();
        std::fprintf(stderr, "pelmorath-preview: the connection to the display was lost; the view settings "
                             "and the window placement were saved\n");
    }
    std::fflush(nullptr);
    _exit(0);
}

// SDL loads Xlib itself; its handler is set in the copy SDL loaded.
void HandleDisplayLoss() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (xlib == nullptr) return;
    using IoErrorHandler = int (*)(void*);
    using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
    if (auto set = reinterpret_cast<SetIoErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"))) set(OnDisplayLost);
    dlclose(xlib);  // still loaded by SDL
}

bool StartSdl() {
    if (Started != nullptr) return true;
#if !defined(__APPLE__) && !defined(_WIN32)
    // Without either variable SDL would only find a console or its
    // display-less drivers, after noise of its own on the error stream.
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
        StartFailure = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return false;
    }
#endif
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
#if defined(__SANITIZE_ADDRESS__)
    // In sanitizer builds: the session-bus library that SDL opens here keeps
    // a buffer until the process ends, whatever SDL_Quit does. It is not ours
    // to free, so the leak checker passes over what start-up allocates.
    __lsan_disable();
#endif
    const int initialised = SDL_InitSubSystem(SDL_INIT_VIDEO);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    if (initialised != 0) {
        StartFailure = std::string("no display (") + SDL_GetError() + ")";
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool fallback = driver != nullptr && (std::strcmp(driver, "offscreen") == 0 ||
                                                std::strcmp(driver, "dummy") == 0);
    if (fallback && (asked == nullptr || std::strstr(asked, driver) == nullptr)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        StartFailure = "no display (DISPLAY is not set or cannot be opened)";
        return false;
    }
    SDL_StopTextInput();
    static Sdl backend;
    Started = &backend;
    HandleDisplayLoss();
    sdl::MendDroppedUriLists();
    // SDL keeps a connection to the session bus and the display until it is
    // shut down; the process's end closes them in order.
    std::atexit([] {
        for (const auto& window : backend.Owned) window->Settle();
        SDL_Quit();
    });
    return true;
}

}  // namespace

Backend* SdlBackend() {
    if (StartSdl()) return Started;
    std::fprintf(stderr, "pelmorath-preview: cannot open a window: %s\n", StartFailure.c_str());
    return nullptr;
}

// --- Test hooks --------------------------------------------------------------

namespace sdl {
namespace {

SdlWindow* TestWindow(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (w == nullptr || Started == nullptr || w->Owner != Started) return nullptr;
    return Sdl::Data(*w);
}

bool PushKeyEvent(HWND window, SDL_Keycode symbol, SDL_Scancode scancode, bool down, bool repeat,
                  unsigned modifiers) {
    SdlWindow* data = TestWindow(window);
    if (data == nullptr) return false;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = data->Id;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = symbol;
    e.key.keysym.scancode = scancode;
    Uint16 mod = KMOD_NONE;
    if ((modifiers & TestShift) != 0) mod |= KMOD_LSHIFT;
    if ((modifiers & TestControl) != 0) mod |= KMOD_LCTRL;
    if ((modifiers & TestAlt) != 0) mod |= KMOD_LALT;
    e.key.keysym.mod = mod;
    return SDL_PushEvent(&e) == 1;
}

}  // namespace

bool PushKeyForTest(HWND window, const char* keyName, bool down, bool repeat, unsigned modifiers) {
    const SDL_Keycode symbol = SDL_GetKeyFromName(keyName);
    if (symbol == SDLK_UNKNOWN) return false;
    return PushKeyEvent(window, symbol, SDL_GetScancodeFromName(keyName), down, repeat, modifiers);
}

bool PushKeySymbolForTest(HWND window, int32_t symbol, int scancode, bool down, unsigned modifiers) {
    return PushKeyEvent(window, static_cast<SDL_Keycode>(symbol), static_cast<SDL_Scancode>(scancode),
                        down, false, modifiers);
}

bool PushMouseMotionForTest(HWND window, int x, int y, unsigned buttons) {
    SdlWindow* data = TestWindow(window);
    if (data == nullptr) return false;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = data->Id;
    e.motion.x = x;
    e.motion.y = y;
    if ((buttons & TestLeftButton) != 0) e.motion.state |= SDL_BUTTON_LMASK;
    if ((buttons & TestMiddleButton) != 0) e.motion.state |= SDL_BUTTON_MMASK;
    if ((buttons & TestRightButton) != 0) e.motion.state |= SDL_BUTTON_RMASK;
    return SDL_PushEvent(&e) == 1;
}

bool PushMouseWheelForTest(HWND window, int x, int y, float notches, bool flipped) {
    SdlWindow* data = TestWindow(window);
    if (data == nullptr) return false;
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = data->Id;
    e.wheel.y = static_cast<Sint32>(notches);
    e.wheel.preciseY = notches;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    e.wheel.mouseX = x;
    e.wheel.mouseY = y;
    return SDL_PushEvent(&e) == 1;
}

bool PushMouseButtonForTest(HWND window, int button, bool down, int x, int y) {
    SdlWindow* data = TestWindow(window);
    if (data == nullptr) return false;
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = data->Id;
    e.button.button = static_cast<Uint8>(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return SDL_PushEvent(&e) == 1;
}

bool PushCloseForTest(HWND window) {
    SdlWindow* data = TestWindow(window);
    if (data == nullptr) return false;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = data->Id;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    return SDL_PushEvent(&e) == 1;
}

bool PushDropForTest(HWND window, const char* const* paths, int count) {
    SdlWindow* data = TestWindow(window);
    if (data == nullptr || count < 0) return false;
    SDL_Event e{};
    e.drop.windowID = data->Id;
    e.type = SDL_DROPBEGIN;
    bool pushed = SDL_PushEvent(&e) == 1;
    // As SDL queues a drop: every entry it can, then the end, which a full
    // queue loses as it loses the entries before it.
    for (int i = 0; i < count && pushed; ++i) {
        e.type = SDL_DROPFILE;
        e.drop.file = SDL_strdup(paths[i]);
        if (e.drop.file == nullptr) return false;
        if (SDL_PushEvent(&e) != 1) {
            SDL_free(e.drop.file);
            pushed = false;
        }
    }
    e.type = SDL_DROPCOMPLETE;
    e.drop.file = nullptr;
    return SDL_PushEvent(&e) == 1 && pushed;
}

bool PresentedPixelForTest(HWND window, int x, int y, uint32_t* pixel) {
    SdlWindow* data = TestWindow(window);
    if (data == nullptr || x < 0 || y < 0) return false;
    data->Settle();
    SDL_Surface* surface = SDL_GetWindowSurface(data->Window);
    if (surface == nullptr || x >= surface->w || y >= surface->h) return false;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    const auto* row = static_cast<const uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch;
    Uint32 raw = 0;
    std::memcpy(&raw, row + static_cast<ptrdiff_t>(x) * surface->format->BytesPerPixel,
                std::min<size_t>(4, surface->format->BytesPerPixel));
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(raw, surface->format, &r, &g, &b);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    *pixel = (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
    return true;
}

int PresentCountForTest(HWND window) {
    SdlWindow* data = TestWindow(window);
    return data == nullptr ? -1 : data->Presents;
}

const char* VideoDriverForTest() {
    if (Started == nullptr) return "";
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr ? driver : "";
}

}  // namespace sdl
}  // namespace pelmorath::user
