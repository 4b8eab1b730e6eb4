// A clean window layer per test, one registered class whose window procedure
// records every message it gets and can be given a handler per test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/pelmorath_platform.h"
#include "platform/test_hooks.h"
#include "platform/win32.h"

struct ReceivedMessage {
    HWND Window;
    UINT Message;
    WPARAM WParam;
    LPARAM LParam;
};

class WindowTest : public testing::Test {
protected:
    static constexpr const char* TestClassName = "TestClass";

    void SetUp() override {
        ResetWindowsForTest();
        Received().clear();
        Handler() = nullptr;
    }
    void TearDown() override {
        Handler() = nullptr;
        ResetWindowsForTest();
    }

    // Registers the test class with a background brush (stock black by default).
    void Register(HBRUSH background = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)),
                  const char* name = TestClassName) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = &WindowTest::Proc;
        wc.hbrBackground = background;
        wc.lpszClassName = name;
        ASSERT_NE(RegisterClassExA(&wc), 0) << name;
    }

    // A window whose client area is width x height, shown and fully painted,
    // so that nothing is invalid when the test starts.
    HWND ShownWindow(int width = 64, int height = 48, int x = 0, int y = 0) {
        HWND w = CreateWindowExA(0, TestClassName, "test", 0, x, y, width, height, nullptr, nullptr,
                                 nullptr, nullptr);
        EXPECT_NE(w, nullptr);
        ShowWindow(w, SW_SHOW);
        Validate(w);
        Received().clear();
        return w;
    }

    static void Validate(HWND w) {
        PAINTSTRUCT ps;
        BeginPaint(w, &ps);
        EndPaint(w, &ps);
    }

    static uint32_t Pixel(HWND w, int x, int y) {
        PlatformPixels p;
        EXPECT_TRUE(GetWindowPixels(w, &p));
        return p.Pixels[static_cast<size_t>(y) * static_cast<size_t>(p.Stride) + static_cast<size_t>(x)];
    }

    static std::vector<ReceivedMessage>& Received() {
        static std::vector<ReceivedMessage> received;
        return received;
    }

    // Returns true when it handled the message (its result in *result).
    using HandlerFn = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;
    static HandlerFn& Handler() {
        static HandlerFn handler;
        return handler;
    }

    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        Received().push_back({w, m, wp, lp});
        LRESULT result = 0;
        if (Handler() && Handler()(w, m, wp, lp, &result)) return result;
        return DefWindowProcA(w, m, wp, lp);
    }

    static std::vector<UINT> ReceivedKinds() {
        std::vector<UINT> kinds;
        for (const ReceivedMessage& r : Received()) kinds.push_back(r.Message);
        return kinds;
    }
};
