// The offscreen window backend: windows without a display, for the headless
// renderer and the tests. A window is its stored rectangle, its state flags
// and its framebuffer; CreateWindowExA's and MoveWindow's width and height
// are the client size (there is no frame), and the rectangle is kept as
// given. Input arrives only as messages posted or queued by the program;
// GetAsyncKeyState answers what SetOffscreenKeyStateForTest set.
// Left out: a screen, a frame, minimised and maximised rectangles (the state
// changes, the rectangle does not).
#include <array>

#include "platform/test_hooks.h"
#include "platform/user/window_manager.h"

namespace pelmorath::user {
namespace {

class Offscreen final : public Backend {
public:
    WindowBackend Kind() const override { return WindowBackend::Offscreen; }

    bool Create(WindowRecord& w, int x, int y, int width, int height) override {
        w.Outer = RECT{x, y, SaturatedEdge(x, width), SaturatedEdge(y, height)};
        return ResizeClient(w, width, height);
    }

    void Destroy(WindowRecord&) override {}

    // The record is the whole window: nothing to mirror.
    void Show(WindowRecord&, ShowAction, const ShowState&) override {}

    bool Move(WindowRecord& w, int x, int y, int width, int height) override {
        w.Outer = RECT{x, y, SaturatedEdge(x, width), SaturatedEdge(y, height)};
        return ResizeClient(w, width, height);
    }

    RECT WindowRect(WindowRecord& w) override { return w.Outer; }
    POINT ClientOrigin(WindowRecord& w) override { return POINT{w.Outer.left, w.Outer.top}; }
    // Input comes only as queued messages: nothing to keep reporting.
    void Capture(WindowRecord&, bool) override {}
    bool IsZoomed(WindowRecord& w) override { return w.Zoomed; }
    void Present(WindowRecord& w) override { w.Drawn = false; }
    void Pump() override {}
    bool CanWait() override { return false; }
    void Wait(DWORD) override {}
    void Retitle(WindowRecord&) override {}

    SHORT KeyState(int virtualKey) override {
        if (virtualKey < 0 || virtualKey >= static_cast<int>(Keys.size())) return 0;
        return Keys[static_cast<size_t>(virtualKey)] ? static_cast<SHORT>(0x8000u) : SHORT{0};
    }

    void Reset() override { Keys.fill(false); }

    std::array<bool, 256> Keys{};
};

Offscreen& Instance() {
    static Offscreen backend;
    return backend;
}

}  // namespace

Backend& OffscreenBackend() { return Instance(); }

}  // namespace pelmorath::user

void SetOffscreenKeyStateForTest(int virtualKey, bool down) {
    auto& keys = pelmorath::user::Instance().Keys;
    if (virtualKey < 0 || virtualKey >= static_cast<int>(keys.size())) return;
    keys[static_cast<size_t>(virtualKey)] = down;
}
