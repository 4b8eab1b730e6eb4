// The drawing trace: one line per operation, arguments as passed.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "canvas.h"
#include "platform/gdi/gdi_internal.h"
#include "support/trace_capture.h"

namespace gdi = pelmorath::gdi;

namespace {

// Runs drawing calls with a trace switched on and compares the text they write, line by line and
// in order. One test gathers the lines through TraceCapture, the other hands SetDrawTrace a
// temporary file and switches the trace off again before reading it.
TEST(DrawTrace, WritesOneLinePerOperation) {
    HDC dc = CreateMemoryDC(16, 16);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 100, 10));
    HBRUSH brush = CreateSolidBrush(RGB(40, 255, 40));
    HGDIOBJ font = gdi::NewObject([] {
        gdi::GdiObject f;
        f.Kind = gdi::ObjectKind::Font;
        return f;
    }());
    int notAnObject = 0;
    std::vector<std::string> lines;
    {
        // Lives only in this block, so the lines must be copied out before it ends.
        TraceCapture trace;
        SelectObject(dc, pen);
        SelectObject(dc, brush);
        SelectObject(dc, font);
        // Refused selections are traced too, and null is told apart from a handle that is no
        // object.
        SelectObject(dc, nullptr);
        SelectObject(dc, &notAnObject);
        SelectObject(dc, GetStockObject(WHITE_PEN));
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        MoveToEx(dc, -20, 7, nullptr);
        // INT_MIN is written as a subtraction because 2147483648 does not fit an int before it is
        // negated.
        LineTo(dc, 2147483647, -2147483647 - 1);
        LineTo(dc, 3, 3);  // to where it is not: still one line
        // The corners stay in the order given, not sorted into a box.
        Ellipse(dc, 10, 12, -4, 0);
        Ellipse(dc, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
        lines = trace.Lines();
    }
    const std::vector<std::string> expected = {
        "SelectObject pen 255 100 10",
        "SelectObject brush 40 255 40",
        "SelectObject font",
        "SelectObject null",
        "SelectObject invalid",
        "SelectObject pen 255 255 255",
        "SelectObject brush 255 255 255",
        "MoveToEx -20 7",
        "LineTo 2147483647 -2147483648",
        "LineTo 3 3",
        "Ellipse 10 12 -4 0",
        "Ellipse -2147483648 -2147483648 2147483647 2147483647",
    };
    EXPECT_EQ(lines, expected);
    DeleteMemoryDC(dc);
    DeleteObject(pen);
    DeleteObject(brush);
    DeleteObject(font);
}

TEST(DrawTrace, WritesNothingOnceStopped) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    HDC dc = CreateMemoryDC(4, 4);
    SetDrawTrace(file);
    EXPECT_TRUE(gdi::Tracing());
    MoveToEx(dc, 1, 2, nullptr);
    SetDrawTrace(nullptr);
    EXPECT_FALSE(gdi::Tracing());
    LineTo(dc, 3, 3);
    // A direct call must also write nothing while no trace is set.
    gdi::Trace("not %s", "written");
    std::fflush(file);
    // A stream open for both writing and reading has to be repositioned between the two.
    std::rewind(file);
    char buffer[256] = {};
    std::string all;
    while (std::fgets(buffer, sizeof buffer, file)) all += buffer;
    EXPECT_EQ(all, "MoveToEx 1 2\n");
    std::fclose(file);
    DeleteMemoryDC(dc);
}

}  // namespace
