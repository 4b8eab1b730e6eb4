// Painting on offscreen windows: the update area, the erase to the class
// background, the clip of a repaint, the window's own device context and
// what a resize invalidates.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/gdi/gdi_internal.h"
#include "support/trace_capture.h"
#include "unit/platform/user/user_fixture.h"

namespace {

// Checks repainting by giving a window's pixels a known colour, invalidating part of it, running
// BeginPaint and EndPaint, and reading back both the framebuffer and the rectangle in PAINTSTRUCT.
// Prepared supplies the starting state, FillThrough draws far past the edges so that the clip
// alone decides what changes, and ExpectOnly compares the whole client area. Register comes before
// the window is created, because the class brush it sets decides the erase colour. The resize
// tests at the end use the same helpers to see which area MoveWindow leaves invalid.
constexpr uint32_t OldColour = 0x123456;  // what the client area held before

class PaintingTest : public WindowTest {
protected:
    // A shown, validated window whose pixels are all OldColour.
    HWND Prepared(int width = 64, int height = 48) {
        HWND w = ShownWindow(width, height);
        // The fill comes after the window is shown and validated, so no erase is pending that
        // could wipe the marker before the test invalidates something itself.
        Fill(w, OldColour);
        return w;
    }

    // Fills the whole client area through the window's context as it is
    // clipped now.
    static void Fill(HWND w, uint32_t pixel) {
        HDC dc = GetDC(w);
        FillThrough(dc, pixel);
        ReleaseDC(w, dc);
    }
    static void FillThrough(HDC dc, uint32_t pixel) {
        // The rectangle is far larger than the test windows on purpose: the clip of the context
        // has to cut it. While {10, 20, 30, 41} is being repainted, this call may change 20 x 21 =
        // 420 pixels and no others.
        pelmorath::gdi::FillRect(pelmorath::gdi::LiveContext(dc), RECT{-100, -100, 100000, 100000}, pixel);
    }

    // Every pixel is `inside` within r and `outside` elsewhere.
    static void ExpectOnly(HWND w, const RECT& r, uint32_t inside, uint32_t outside) {
        PlatformPixels p;
        // A failed ASSERT returns from this helper but not from the test that called it, so the
        // statements after the call still run.
        ASSERT_TRUE(GetWindowPixels(w, &p));
        int wrong = 0;
        for (int y = 0; y < p.Height; ++y) {
            for (int x = 0; x < p.Width; ++x) {
                // Right and bottom are exclusive, as in GDI: {10, 20, 30, 41} holds (29, 40) but
                // neither column 30 nor row 41. An empty rectangle holds nothing, so every pixel
                // must then be `outside`.
                const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                const uint32_t got = p.Pixels[static_cast<size_t>(y) * static_cast<size_t>(p.Stride) +
                                              static_cast<size_t>(x)];
                // The count goes up for wrong pixels alone, since && stops at a match. The first
                // five are reported one by one and the rest are just counted, which keeps a wholly
                // wrong window from flooding the log.
                if (got != (in ? inside : outside) && wrong++ < 5) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    // Runs a complete repaint, so it also uses up the update area: a second call straight
    // afterwards would get an empty rectangle.
    static RECT PaintArea(HWND w) {
        PAINTSTRUCT ps;
        BeginPaint(w, &ps);
        EndPaint(w, &ps);
        return ps.rcPaint;
    }
};

void ExpectRect(const RECT& got, const RECT& want) {
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
}

// One erase colour. Expected is in framebuffer order, red in the high byte, while a COLORREF has
// red in the low byte: RGB(1, 2, 250) is 0xFA0201 as a COLORREF and 0x0102FA as a pixel.
struct BrushCase {
    const char* Name;
    int Stock;          // -1: a solid brush of Colour
    COLORREF Colour;
    uint32_t Expected;
};

class EraseTest : public PaintingTest, public testing::WithParamInterface<BrushCase> {};

TEST_P(EraseTest, BeginPaintErasesExactlyTheUpdateAreaAndClipsToIt) {
    const BrushCase& c = GetParam();
    // The test is >= 0 and not > 0 because WHITE_BRUSH is stock object 0; -1 can therefore mark
    // the solid brush.
    HBRUSH brush = c.Stock >= 0 ? static_cast<HBRUSH>(GetStockObject(c.Stock)) : CreateSolidBrush(c.Colour);
    Register(brush);
    HWND w = Prepared();
    const RECT area{10, 20, 30, 41};
    InvalidateRect(w, &area, TRUE);

    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(ps.hdc, dc);
    ExpectRect(ps.rcPaint, area);
    EXPECT_FALSE(ps.fErase);  // the default handling erased it
    ExpectOnly(w, area, c.Expected, OldColour);

    // Drawing the whole frame reaches only the area being repainted.
    FillThrough(dc, 0xABCDEF);
    ExpectOnly(w, area, 0xABCDEF, OldColour);
    EndPaint(w, &ps);

    // After EndPaint the context reaches the whole client area again.
    FillThrough(dc, 0x010101);
    // The rectangle covers the whole 64 x 48 client area, so the last argument is never compared
    // with a pixel.
    ExpectOnly(w, RECT{0, 0, 64, 48}, 0x010101, 0);
}

INSTANTIATE_TEST_SUITE_P(Brushes, EraseTest,
                         testing::Values(BrushCase{"StockBlack", BLACK_BRUSH, 0, 0x000000},
                                         BrushCase{"StockWhite", WHITE_BRUSH, 0, 0xFFFFFF},
                                         BrushCase{"Solid", -1, RGB(1, 2, 250), 0x0102FA}),
                         [](const testing::TestParamInfo<BrushCase>& info) { return info.param.Name; });

TEST_F(PaintingTest, TwoAreasArePaintedAsTheRectangleHoldingBoth) {
    Register();
    HWND w = Prepared();
    // The areas do not touch. The union takes the smaller left and top, 2 and 3, and the larger
    // right and bottom, 25 and 12, so the gap between them is repainted too.
    const RECT a{2, 3, 5, 7};
    const RECT b{20, 10, 25, 12};
    InvalidateRect(w, &a, TRUE);
    InvalidateRect(w, &b, TRUE);
    ExpectRect(PaintArea(w), RECT{2, 3, 25, 12});
}

TEST_F(PaintingTest, NoWindowMeansEveryWindow) {
    Register();
    HWND a = Prepared();
    HWND b = Prepared(20, 10);
    // The windows differ in size, so the two checks also show that a null rectangle means the
    // client area of each window and not one shared size.
    EXPECT_TRUE(InvalidateRect(nullptr, nullptr, TRUE));
    ExpectRect(PaintArea(a), RECT{0, 0, 64, 48});
    ExpectRect(PaintArea(b), RECT{0, 0, 20, 10});
}

TEST_F(PaintingTest, AreasOutsideTheClientAreAClippedOrIgnored) {
    Register();
    HWND w = Prepared();
    // Cut against {0, 0, 64, 48}, this leaves {0, 0, 5, 6}.
    const RECT partly{-10, -10, 5, 6};
    InvalidateRect(w, &partly, TRUE);
    ExpectRect(PaintArea(w), RECT{0, 0, 5, 6});
    const RECT outside{100, 100, 200, 200};
    InvalidateRect(w, &outside, TRUE);
    const RECT inverted{30, 30, 10, 10};
    InvalidateRect(w, &inverted, TRUE);
    MSG msg;
    // PaintArea has used up the first area, so a WM_PAINT here could come only from the outside or
    // the inverted rectangle. Both must count as empty.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(PaintingTest, WithoutEraseTheOldPixelsStay) {
    Register();
    HWND w = Prepared();
    const RECT area{0, 0, 8, 8};
    InvalidateRect(w, &area, FALSE);
    PAINTSTRUCT ps;
    BeginPaint(w, &ps);
    EXPECT_FALSE(ps.fErase);
    EndPaint(w, &ps);
    ExpectOnly(w, area, OldColour, OldColour);
    const std::vector<UINT> kinds = ReceivedKinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), static_cast<UINT>(WM_ERASEBKGND)), 0);
}

TEST_F(PaintingTest, WithoutABrushThePaintIsToldToErase) {
    Register(nullptr);
    HWND w = Prepared();
    InvalidateRect(w, nullptr, TRUE);
    PAINTSTRUCT ps;
    BeginPaint(w, &ps);
    // With a null class brush the default handling has nothing to erase with, so fErase stays TRUE
    // and passes the job to whoever paints.
    EXPECT_TRUE(ps.fErase);
    EndPaint(w, &ps);
    ExpectOnly(w, RECT{0, 0, 64, 48}, OldColour, OldColour);
}

TEST_F(PaintingTest, AnEraseHandlerOfTheWindowReplacesTheDefault) {
    Register();
    HWND w = Prepared();
    // Returning false hands the message on to the default handling; returning true makes *r the
    // answer. The nonzero answer to WM_ERASEBKGND is what clears fErase below. The fill is
    // unbounded, so the final check also proves that the erase runs under the repaint's clip.
    Handler() = [](HWND, UINT m, WPARAM wp, LPARAM, LRESULT* r) {
        if (m != WM_ERASEBKGND) return false;
        FillThrough(reinterpret_cast<HDC>(wp), 0x00FF00);
        *r = 1;
        return true;
    };
    const RECT area{1, 1, 4, 4};
    InvalidateRect(w, &area, TRUE);
    PAINTSTRUCT ps;
    BeginPaint(w, &ps);
    EndPaint(w, &ps);
    EXPECT_FALSE(ps.fErase);
    ExpectOnly(w, area, 0x00FF00, OldColour);
}

TEST_F(PaintingTest, BeginPaintWithNothingInvalidDrawsNothing) {
    Register();
    HWND w = Prepared();
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    // With no update area the clip is empty, so the white fill that follows has to leave the
    // framebuffer untouched.
    ExpectRect(ps.rcPaint, RECT{0, 0, 0, 0});
    FillThrough(dc, 0xFFFFFF);
    EndPaint(w, &ps);
    ExpectOnly(w, RECT{0, 0, 0, 0}, 0, OldColour);
}

TEST_F(PaintingTest, GetDCIsTheRepaintsOwnContextAndKeepsItsSelections) {
    Register();
    HWND w = Prepared();
    InvalidateRect(w, nullptr, TRUE);
    PAINTSTRUCT ps;
    HDC painted = BeginPaint(w, &ps);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HPEN green = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
    SelectObject(painted, red);
    SetTextColor(painted, RGB(1, 2, 3));
    EndPaint(w, &ps);

    HDC got = GetDC(w);
    EXPECT_EQ(got, painted);
    // The pen and the text colour selected during the repaint are still there.
    EXPECT_EQ(SelectObject(got, green), static_cast<HGDIOBJ>(red));
    EXPECT_EQ(SetTextColor(got, RGB(4, 5, 6)), RGB(1, 2, 3));
    EXPECT_EQ(ReleaseDC(w, got), 1);

    // Released, it is still valid and still draws with what it had.
    EXPECT_EQ(GetDC(w), painted);
    EXPECT_EQ(SetTextColor(painted, RGB(0, 0, 0)), RGB(4, 5, 6));
    ReleaseDC(w, painted);
    // The line runs from x = 3 up to but not including x = 6, so it colours 3, 4 and 5. It is
    // green because that pen was selected last, before the context was released.
    MoveToEx(painted, 3, 4, nullptr);
    LineTo(painted, 6, 4);
    EXPECT_EQ(Pixel(w, 3, 4), 0x00FF00u);
    EXPECT_EQ(Pixel(w, 5, 4), 0x00FF00u);
    EXPECT_EQ(Pixel(w, 6, 4), 0u);  // the end point is left out (erased black)
}

TEST_F(PaintingTest, EveryWindowHasAContextOfItsOwn) {
    Register();
    HWND a = Prepared();
    HWND b = Prepared();
    HDC da = GetDC(a);
    HDC db = GetDC(b);
    EXPECT_NE(da, db);
    // A mismatched release answers 0 and changes nothing: both contexts can still be released by
    // their own windows afterwards.
    EXPECT_EQ(ReleaseDC(a, db), 0);  // not a's context
    EXPECT_EQ(ReleaseDC(a, da), 1);
    EXPECT_EQ(ReleaseDC(b, db), 1);
}

TEST_F(PaintingTest, AReadoutInTheMiddleOfARepaintKeepsTheRepaintsClip) {
    Register();
    HWND w = Prepared();
    const RECT area{5, 5, 20, 20};
    InvalidateRect(w, &area, TRUE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    HDC readout = GetDC(w);
    ASSERT_EQ(readout, dc);
    FillThrough(readout, 0xFFFFFF);
    // Repaint and readout share one context, so this release must not widen the clip to the whole
    // client area. If it did, the next fill would spill outside the area.
    ReleaseDC(w, readout);
    ExpectOnly(w, area, 0xFFFFFF, OldColour);
    // The repaint goes on through the same handle, still clipped.
    FillThrough(dc, 0x0000FF);
    ExpectOnly(w, area, 0x0000FF, OldColour);
    EndPaint(w, &ps);
}

// GetClipBox gives what a repaint may change: the area being repainted,
// the whole client area outside a repaint, nothing once the area is empty,
// and an error (0) for a handle that is not a context.
TEST_F(PaintingTest, TheClipBoxIsTheAreaARepaintMayChange) {
    Register();
    HWND w = Prepared();
    const auto box = [](HDC dc, int expectedRegion, const RECT& expected) {
        // The -1 edges cannot be a valid answer here, so an unwritten rectangle would show up,
        // even in the empty case where zeros are expected.
        RECT r{-1, -1, -1, -1};
        EXPECT_EQ(GetClipBox(dc, &r), expectedRegion);
        EXPECT_EQ(r.left, expected.left);
        EXPECT_EQ(r.top, expected.top);
        EXPECT_EQ(r.right, expected.right);
        EXPECT_EQ(r.bottom, expected.bottom);
    };
    HDC whole = GetDC(w);
    box(whole, SIMPLEREGION, RECT{0, 0, 64, 48});
    ReleaseDC(w, whole);
    // The bottom edge of 90 lies below the 48-pixel client area, so the clip box must end at 48.
    const RECT area{5, 7, 20, 90};
    InvalidateRect(w, &area, TRUE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    box(dc, SIMPLEREGION, RECT{5, 7, 20, 48});
    EndPaint(w, &ps);
    dc = BeginPaint(w, &ps);  // nothing is invalid
    box(dc, NULLREGION, RECT{0, 0, 0, 0});
    EndPaint(w, &ps);
    RECT untouched{1, 2, 3, 4};
    EXPECT_EQ(GetClipBox(nullptr, &untouched), 0);
    EXPECT_EQ(untouched.right, 3);
}

TEST_F(PaintingTest, GetDCOutsideARepaintReachesTheWholeClientArea) {
    Register();
    HWND w = Prepared();
    HDC dc = GetDC(w);
    FillThrough(dc, 0x777777);
    ReleaseDC(w, dc);
    ExpectOnly(w, RECT{0, 0, 64, 48}, 0x777777, 0);
}

TEST_F(PaintingTest, TheFourCallsAreTraced) {
    Register();
    HWND w = Prepared();
    InvalidateRect(w, nullptr, TRUE);
    // The capture starts after the window is set up and invalidated, so the expected list holds
    // just the calls of the repaint itself.
    TraceCapture trace;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    GetDC(w);
    ReleaseDC(w, dc);
    EndPaint(w, &ps);
    EXPECT_EQ(trace.Lines(), (std::vector<std::string>{"BeginPaint", "GetDC", "ReleaseDC", "EndPaint"}));
}

TEST_F(PaintingTest, ANewWindowIsWhollyInvalidAndBlack) {
    Register();
    HWND w = CreateWindowExA(0, TestClassName, "", 0, 0, 0, 30, 20, nullptr, nullptr, nullptr, nullptr);
    ExpectOnly(w, RECT{0, 0, 30, 20}, 0, 0);
    ExpectRect(PaintArea(w), RECT{0, 0, 30, 20});
}

// --- Resizing --------------------------------------------------------------

struct ResizeCase {
    const char* Name;
    int Width, Height;       // the new client size, from 64 x 48
    bool Invalid;
    RECT Uncovered;          // the area to repaint, when Invalid
};

class ResizeTest : public PaintingTest, public testing::WithParamInterface<ResizeCase> {};

TEST_P(ResizeTest, OnlyWhatTheResizeUncoversIsRepainted) {
    const ResizeCase& c = GetParam();
    // White differs both from OldColour and from the black of newly uncovered pixels, so the last
    // check can tell erased, kept and merely uncovered pixels apart.
    Register(static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HWND w = Prepared(64, 48);
    ASSERT_TRUE(MoveWindow(w, 0, 0, c.Width, c.Height, TRUE));
    // What was there and still fits is kept; the new area is black.
    EXPECT_EQ(Pixel(w, 0, 0), OldColour);
    if (c.Width > 64) {
        EXPECT_EQ(Pixel(w, c.Width - 1, 0), 0u);
    }
    if (c.Height > 48) {
        EXPECT_EQ(Pixel(w, 0, c.Height - 1), 0u);
    }

    MSG msg;
    ASSERT_EQ(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE, c.Invalid);
    if (!c.Invalid) return;
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    PAINTSTRUCT ps;
    BeginPaint(w, &ps);
    EndPaint(w, &ps);
    // In the NarrowerAndTaller case, 40 x 60, only the strip below row 48 is new, and it is as
    // wide as the new window: {0, 48, 40, 60}.
    ExpectRect(ps.rcPaint, c.Uncovered);
    ExpectOnly(w, c.Uncovered, 0xFFFFFF, OldColour);  // erased to the class brush
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ResizeTest,
    testing::Values(ResizeCase{"Wider", 80, 48, true, RECT{64, 0, 80, 48}},
                    ResizeCase{"Taller", 64, 60, true, RECT{0, 48, 64, 60}},
                    ResizeCase{"Narrower", 40, 48, false, {}},
                    ResizeCase{"Shorter", 64, 30, false, {}},
                    ResizeCase{"NarrowerAndTaller", 40, 60, true, RECT{0, 48, 40, 60}},
                    // Both strips, held in one rectangle: everything.
                    ResizeCase{"Larger", 70, 50, true, RECT{0, 0, 70, 50}},
                    ResizeCase{"Same", 64, 48, false, {}}),
    [](const testing::TestParamInfo<ResizeCase>& info) { return info.param.Name; });

TEST_F(PaintingTest, ShrinkingDropsTheInvalidAreaThatFellOff) {
    Register();
    HWND w = Prepared(64, 48);
    const RECT area{50, 40, 60, 45};
    InvalidateRect(w, &area, TRUE);
    MoveWindow(w, 0, 0, 55, 42, TRUE);
    // The pending {50, 40, 60, 45} is cut to the new 55 x 42 client area, leaving {50, 40, 55,
    // 42}.
    ExpectRect(PaintArea(w), RECT{50, 40, 55, 42});
    MoveWindow(w, 0, 0, 20, 20, TRUE);
    InvalidateRect(w, &area, TRUE);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(PaintingTest, ResizingDuringARepaintKeepsTheClipInside) {
    Register();
    HWND w = Prepared(64, 48);
    InvalidateRect(w, nullptr, TRUE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    // BeginPaint set the clip to {0, 0, 64, 48}. The resize has to cut it to 20 x 10 at once,
    // because the fill that follows trusts the clip and would otherwise write past the smaller
    // framebuffer.
    MoveWindow(w, 0, 0, 20, 10, TRUE);
    FillThrough(dc, 0xFFFFFF);  // must stay inside the smaller framebuffer
    EndPaint(w, &ps);
    ExpectOnly(w, RECT{0, 0, 20, 10}, 0xFFFFFF, 0);
}

}  // namespace
