// Pens, brushes and fonts: stock objects, selection, deletion, handles that
// are not objects, and the state of a fresh device context.
#include <gtest/gtest.h>

#include <algorithm>

#include "canvas.h"
#include "platform/gdi/gdi_internal.h"

using gditest::Canvas;
namespace gdi = pelmorath::gdi;

namespace {

// Walks a table of nine stock indices, checking kind, colour and hollowness through the internal
// object behind each handle. The two null entries still carry black as their colour; the hollow
// flag is what sets them apart from BLACK_BRUSH and BLACK_PEN.
TEST(StockObjects, HaveTheirColoursAndKinds) {
    struct Case {
        int index;
        gdi::ObjectKind kind;
        COLORREF colour;
        bool hollow;
    };
    const Case cases[] = {
        {WHITE_BRUSH, gdi::ObjectKind::Brush, RGB(255, 255, 255), false},
        {LTGRAY_BRUSH, gdi::ObjectKind::Brush, RGB(192, 192, 192), false},
        {GRAY_BRUSH, gdi::ObjectKind::Brush, RGB(128, 128, 128), false},
        {DKGRAY_BRUSH, gdi::ObjectKind::Brush, RGB(64, 64, 64), false},
        {BLACK_BRUSH, gdi::ObjectKind::Brush, RGB(0, 0, 0), false},
        {NULL_BRUSH, gdi::ObjectKind::Brush, RGB(0, 0, 0), true},
        {WHITE_PEN, gdi::ObjectKind::Pen, RGB(255, 255, 255), false},
        {BLACK_PEN, gdi::ObjectKind::Pen, RGB(0, 0, 0), false},
        {NULL_PEN, gdi::ObjectKind::Pen, RGB(0, 0, 0), true},
    };
    for (const Case& c : cases) {
        HGDIOBJ handle = GetStockObject(c.index);
        ASSERT_NE(handle, nullptr) << c.index;
        EXPECT_EQ(handle, GetStockObject(c.index)) << "the same object every time";
        const gdi::GdiObject* object = gdi::LiveObject(handle);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->Kind, c.kind) << c.index;
        EXPECT_EQ(object->Colour, c.colour) << c.index;
        EXPECT_EQ(object->Hollow, c.hollow) << c.index;
        EXPECT_TRUE(DeleteObject(handle)) << "deleting a stock object is harmless";
        // The pointer was fetched before the deletion, so equality shows that DeleteObject
        // reported success while leaving the stock object alive in its place.
        EXPECT_EQ(gdi::LiveObject(handle), object);
    }
    // One index below the range, the gap at 9 between NULL_PEN (8) and the stock fonts (from 10),
    // and one far beyond the table: each must give null, not a neighbouring entry.
    EXPECT_EQ(GetStockObject(-1), nullptr);
    EXPECT_EQ(GetStockObject(9), nullptr);
    EXPECT_EQ(GetStockObject(1000), nullptr);
}

TEST(StockObjects, WhiteAndBlackDrawTheirColour) {
    Canvas canvas(20, 6);
    SelectObject(canvas.Dc(), GetStockObject(WHITE_PEN));
    canvas.Line(0, 0, 5, 0);
    EXPECT_EQ(canvas.At(0, 0), 0xFFFFFFu);
    SelectObject(canvas.Dc(), GetStockObject(GRAY_BRUSH));
    // The box spans x 8 to 14 and y 0 to 6, so its centre is (11, 3), where the brush shows.
    // Column 8 is the leftmost one the outline touches at mid height. Grey 128 is 0x80 in each
    // channel.
    Ellipse(canvas.Dc(), 8, 0, 14, 6);
    EXPECT_EQ(canvas.At(11, 3), 0x808080u);
    EXPECT_EQ(canvas.At(8, 3), 0xFFFFFFu);  // outline in the white pen
}

TEST(DeviceContext, StartsWithTheDefaultSelectionsAndABlackFramebuffer) {
    Canvas canvas(7, 5);
    gdi::DeviceContext* dc = gdi::LiveContext(canvas.Dc());
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(gdi::ToHandle(dc->Pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(gdi::ToHandle(dc->Brush), GetStockObject(WHITE_BRUSH));
    ASSERT_NE(dc->Font, nullptr);
    EXPECT_EQ(dc->Font->Kind, gdi::ObjectKind::Font);
    EXPECT_EQ(dc->TextColour, RGB(0, 0, 0));
    EXPECT_EQ(dc->BkColour, RGB(255, 255, 255));
    // Starts at -1 so that the zeros checked below can only come from MoveToEx writing the old
    // position. The same call leaves the position at (3, 3), where the line further down begins.
    POINT previous{-1, -1};
    MoveToEx(canvas.Dc(), 3, 3, &previous);
    EXPECT_EQ(previous.x, 0);
    EXPECT_EQ(previous.y, 0);

    PlatformPixels pixels;
    ASSERT_TRUE(GetDCPixels(canvas.Dc(), &pixels));
    EXPECT_EQ(pixels.Width, 7);
    EXPECT_EQ(pixels.Height, 5);
    EXPECT_EQ(pixels.Stride, 7);
    // 7 x 5 pixels with a stride equal to the width gives 35 contiguous values, with no padding
    // between rows.
    for (int i = 0; i < 35; ++i) EXPECT_EQ(pixels.Pixels[i], 0u);

    // The default pen is black: a line on black shows nothing but it is drawn.
    EXPECT_TRUE(LineTo(canvas.Dc(), 6, 3));
    EXPECT_TRUE(canvas.Lit().empty());
}

TEST(DeviceContext, MemoryContextsOfBadSizesAreRefused) {
    EXPECT_EQ(CreateMemoryDC(-1, 5), nullptr);
    EXPECT_EQ(CreateMemoryDC(5, -1), nullptr);
    // Each side fits an int, but their product is 2^60 pixels, so the sides have to be judged
    // together and not in 32-bit arithmetic.
    EXPECT_EQ(CreateMemoryDC(1 << 30, 1 << 30), nullptr);
    // Zero is a valid size, unlike a negative one: the context exists and accepts drawing calls
    // although it has no pixels.
    HDC empty = CreateMemoryDC(0, 0);
    ASSERT_NE(empty, nullptr);
    MoveToEx(empty, -5, -5, nullptr);
    EXPECT_TRUE(LineTo(empty, 5, 5));  // nothing to draw into, nothing breaks
    EXPECT_TRUE(Ellipse(empty, -5, -5, 5, 5));
    DeleteMemoryDC(empty);
    EXPECT_EQ(gdi::LiveContext(empty), nullptr);
    EXPECT_FALSE(GetDCPixels(empty, nullptr));
    DeleteMemoryDC(empty);  // twice: ignored
}

TEST(SelectObject, ReturnsThePreviousObjectOfTheSameKind) {
    Canvas canvas(4, 4);
    HDC dc = canvas.Dc();
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    // The lambda is called on the spot to fill in a font object, which NewObject turns into a
    // handle, so the font slot can be tested like the pen and brush slots.
    HFONT font = static_cast<HFONT>(gdi::NewObject([] {
        gdi::GdiObject f;
        f.Kind = gdi::ObjectKind::Font;
        f.Height = 16;
        f.Face = "Tahoma";
        return f;
    }()));
    ASSERT_TRUE(pen && brush && font);
    HGDIOBJ systemFont = gdi::ToHandle(gdi::LiveContext(dc)->Font);

    // Pen, brush and font are selected in turn, and each call must return the default of its own
    // kind. A single shared slot would return the pen when the brush is selected.
    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, font), systemFont);
    // Putting other objects back returns the test's own ones and also unselects them, which the
    // deletions at the end depend on: DeleteObject refuses an object that is still selected.
    EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_PEN)), pen);
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_BRUSH)), brush);
    EXPECT_EQ(SelectObject(dc, systemFont), font);
    EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_PEN)), GetStockObject(WHITE_PEN));

    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(font));
}

TEST(SelectObject, NullAndUnknownHandlesChangeNothing) {
    Canvas canvas(8, 3);
    HDC dc = canvas.Dc();
    canvas.UsePen(RGB(200, 0, 0));
    canvas.UseBrush(RGB(0, 0, 200));
    gdi::DeviceContext* context = gdi::LiveContext(dc);
    const gdi::GdiObject* pen = context->Pen;
    const gdi::GdiObject* brush = context->Brush;

    int notAnObject = 42;
    HPEN deleted = CreatePen(PS_SOLID, 1, RGB(9, 9, 9));
    ASSERT_TRUE(DeleteObject(deleted));
    // Three sorts of bad handle: null, the address of a plain int, and a handle that was valid
    // until its pen was deleted. Both slots are compared by pointer after each attempt.
    for (HGDIOBJ bad : {static_cast<HGDIOBJ>(nullptr), static_cast<HGDIOBJ>(&notAnObject),
                        static_cast<HGDIOBJ>(deleted)}) {
        EXPECT_EQ(SelectObject(dc, bad), nullptr);
        EXPECT_EQ(context->Pen, pen);
        EXPECT_EQ(context->Brush, brush);
    }
    EXPECT_EQ(notAnObject, 42);

    // The line after a null selection is drawn with the pen selected before.
    SelectObject(dc, nullptr);
    canvas.Line(0, 1, 8, 1);
    // A COLORREF keeps red in its lowest byte, a pixel keeps it in the third: RGB(200, 0, 0) is
    // 0x0000C8 as a COLORREF and 0xC80000 in the framebuffer.
    EXPECT_EQ(canvas.At(4, 1), 0xC80000u);

    // Nor does anything happen through a context that is not one.
    int notAContext = 7;
    EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(&notAContext), GetStockObject(WHITE_PEN)), nullptr);
    EXPECT_EQ(notAContext, 7);
}

TEST(CreatePen, AcceptsTheWindowsStylesAndRefusesOthers) {
    HPEN solid = CreatePen(PS_SOLID, 3, RGB(1, 2, 3));
    HPEN none = CreatePen(PS_NULL, 1, RGB(1, 2, 3));
    ASSERT_NE(solid, nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(gdi::LiveObject(solid)->Hollow);
    EXPECT_TRUE(gdi::LiveObject(none)->Hollow);
    EXPECT_EQ(gdi::LiveObject(solid)->Colour, RGB(1, 2, 3));
    EXPECT_EQ(CreatePen(-1, 1, 0), nullptr);
    EXPECT_EQ(CreatePen(99, 1, 0), nullptr);
    // The palette byte of a colour is not a colour.
    HBRUSH brush = CreateSolidBrush(0x01000000u | RGB(7, 8, 9));
    // The input is 0x01090807; only the low 24 bits are stored, leaving 0x090807, which is RGB(7,
    // 8, 9).
    EXPECT_EQ(gdi::LiveObject(brush)->Colour, RGB(7, 8, 9));
    EXPECT_TRUE(DeleteObject(solid));
    EXPECT_TRUE(DeleteObject(none));
    EXPECT_TRUE(DeleteObject(brush));
}

TEST(DeleteObject, KeepsObjectsThatAreStillSelectedAndForgetsDeletedOnes) {
    HDC dc = CreateMemoryDC(4, 4);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(50, 60, 70));
    SelectObject(dc, pen);
    EXPECT_FALSE(DeleteObject(pen)) << "still selected";
    ASSERT_NE(gdi::LiveObject(pen), nullptr);
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 3, 0);  // the pen is intact
    PlatformPixels pixels;
    ASSERT_TRUE(GetDCPixels(dc, &pixels));
    // 50, 60 and 70 are 0x32, 0x3C and 0x46, so the refused deletion left the pen's colour usable
    // for drawing.
    EXPECT_EQ(pixels.Pixels[1], 0x323C46u);

    // Selecting another pen ends the hold on this one, so the same deletion that failed above now
    // succeeds.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(gdi::LiveObject(pen), nullptr);
    EXPECT_FALSE(DeleteObject(pen)) << "twice";
    EXPECT_FALSE(DeleteObject(nullptr));

    // Once its context is gone, an object can go too.
    HBRUSH brush = CreateSolidBrush(RGB(1, 1, 1));
    // The brush is never unselected by hand: deleting the context has to end its hold, or the
    // deletion below would be refused.
    SelectObject(dc, brush);
    DeleteMemoryDC(dc);
    EXPECT_TRUE(DeleteObject(brush));
}

TEST(Clip, SetClipStaysInsideTheFramebufferAndFillRectHonoursIt) {
    Canvas canvas(10, 8);
    gdi::DeviceContext* dc = gdi::LiveContext(canvas.Dc());
    // Left -5 is raised to 0 and right 50 lowered to 10, while top 2 and bottom 6 already lie
    // inside and stay.
    gdi::SetClip(dc, RECT{-5, 2, 50, 6});
    EXPECT_EQ(dc->Clip.Left, 0);
    EXPECT_EQ(dc->Clip.Top, 2);
    EXPECT_EQ(dc->Clip.Right, 10);
    EXPECT_EQ(dc->Clip.Bottom, 6);
    // The width of this rectangle does not fit in 32 bits, so it has to be cut to the clip by
    // comparing edges. The colour is a pixel value, not a COLORREF, and is read back unchanged.
    gdi::FillRect(dc, RECT{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 0x123456);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(canvas.At(x, y), (y >= 2 && y < 6) ? 0x123456u : 0u) << x << "," << y;

    gdi::SetClip(dc, RECT{8, 5, 3, 1});  // inside out: nothing
    EXPECT_TRUE(dc->Clip.Empty());
    gdi::FillRect(dc, RECT{0, 0, 10, 8}, 0xFFFFFF);
    EXPECT_EQ(canvas.At(0, 0), 0u);

    gdi::ResetClip(dc);
    // Cut to the framebuffer, this covers columns 7 to 9 of rows 6 and 7: (9, 7) is filled and (6,
    // 7), one column to the left, is not.
    gdi::FillRect(dc, RECT{7, 6, 30, 30}, 0xABCDEF);
    EXPECT_EQ(canvas.At(9, 7), 0xABCDEFu);
    EXPECT_EQ(canvas.At(6, 7), 0u);
    gdi::FillRect(dc, RECT{5, 5, 5, 9}, 0xFFFFFF);  // empty
    // Row 5 lay inside the first clip, so the pixel still holds the first fill's colour; the
    // zero-width rectangle added nothing.
    EXPECT_EQ(canvas.At(5, 5), 0x123456u);
}

TEST(Clip, DrawingAfterTheFramebufferShrankStaysInsideIt) {
    gdi::Framebuffer fb;
    fb.Resize(20, 20, 0);
    // The context draws into a framebuffer that the test owns, which is why it can be resized
    // behind the context's back, and why the context is freed while the framebuffer still exists.
    gdi::DeviceContext* dc = gdi::NewDeviceContext(&fb);
    ASSERT_NE(dc, nullptr);
    fb.Resize(5, 4, 0);  // the clip still says 20 x 20
    HDC handle = gdi::ToHandle(dc);
    SelectObject(handle, GetStockObject(WHITE_PEN));
    MoveToEx(handle, 0, 0, nullptr);
    LineTo(handle, 19, 19);
    Ellipse(handle, 0, 0, 20, 20);
    gdi::FlushLines();  // the pixels are read straight from the framebuffer
    // 5 x 4 pixels: drawing towards (19, 19) must neither write past these nor grow the buffer.
    EXPECT_EQ(fb.Pixels.size(), 20u);
    EXPECT_EQ(fb.Pixels[0], 0xFFFFFFu);
    gdi::FreeDeviceContext(dc);
    EXPECT_EQ(gdi::LiveContext(handle), nullptr);
}

// Each line is cut to the clip and the framebuffer as they are when it is
// drawn, however many lines were drawn before under another size or clip.
TEST(Clip, EachLineSeesTheFramebufferAndClipOfItsTime) {
    gdi::Framebuffer fb;
    fb.Resize(20, 20, 0);
    gdi::DeviceContext* dc = gdi::NewDeviceContext(&fb);
    ASSERT_NE(dc, nullptr);
    HDC handle = gdi::ToHandle(dc);
    SelectObject(handle, GetStockObject(WHITE_PEN));
    // Draws a line from x = -3 to 30, past both sides of the widest framebuffer used here, and
    // counts the lit pixels of that row. The count is therefore the visible width at that moment.
    const auto row = [&](int y) {
        MoveToEx(handle, -3, y, nullptr);
        LineTo(handle, 30, y);
        gdi::FlushLines();  // the pixels are read straight from the framebuffer
        int lit = 0;
        for (int x = 0; x < fb.Width; ++x) lit += fb.Pixels[static_cast<size_t>(y * fb.Width + x)] != 0 ? 1 : 0;
        return lit;
    };
    EXPECT_EQ(row(0), 20);
    fb.Resize(5, 4, 0);
    EXPECT_EQ(row(1), 5);
    ASSERT_EQ(fb.Pixels.size(), 20u);
    // Rows 0 and 1 of the smaller framebuffer, and nothing below them.
    EXPECT_EQ(std::count(fb.Pixels.begin(), fb.Pixels.end(), 0xFFFFFFu), 10);
    fb.Resize(20, 20, 0);  // the clip set at the start was all 20 x 20
    EXPECT_EQ(row(2), 20);
    gdi::SetClip(dc, RECT{0, 0, 3, 20});
    // The framebuffer is 20 wide again, so only the clip's right edge at 3 limits this row.
    EXPECT_EQ(row(3), 3);
    gdi::ResetClip(dc);
    EXPECT_EQ(row(4), 20);
    gdi::FreeDeviceContext(dc);
}

TEST(Framebuffer, ResizeKeepsWhatStillFits) {
    gdi::Framebuffer fb;
    fb.Resize(3, 2, 7);
    EXPECT_EQ(fb.Pixels, (std::vector<uint32_t>{7, 7, 7, 7, 7, 7}));
    fb.Pixels = {1, 2, 3, 4, 5, 6};
    fb.Resize(4, 3, 0);
    // Pixels keep their column and row, not their index: the 4 at (0, 1) moves from index 3 to
    // index 4 as the width grows. The new column and the new row take the fill value.
    EXPECT_EQ(fb.Pixels, (std::vector<uint32_t>{1, 2, 3, 0, 4, 5, 6, 0, 0, 0, 0, 0}));
    // Shrinking both ways keeps the top left corner, and the fill value 9 appears nowhere because
    // no pixel is new.
    fb.Resize(2, 1, 9);
    EXPECT_EQ(fb.Pixels, (std::vector<uint32_t>{1, 2}));
    // A negative width counts as zero, which leaves no pixels whatever the height.
    fb.Resize(-4, 5, 0);
    EXPECT_EQ(fb.Width, 0);
    EXPECT_TRUE(fb.Pixels.empty());
}

}  // namespace
