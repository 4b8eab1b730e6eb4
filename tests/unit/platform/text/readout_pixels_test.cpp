// The exact pixels of the readout text, against a recorded fixture, and the
// promise that a warm repaint of text allocates nothing.
//
// tests/fixtures/text-readout.txt holds "(dx, dy) = (0, 0) thou" drawn at
// (0, 0) white on black in Tahoma 16 from the Tahoma-metric font: 16 rows of
// 125 characters, '#' for ink and '.' for background. After a deliberate
// change to the glyphs, regenerate it with
//   PELMORATH_WRITE_TEXT_FIXTURE=1 ./unit_text --gtest_filter='*RecordedPixels*'
// and check the new picture by eye before committing it.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "support/trace_capture.h"
#include "text_support.h"

using namespace pelmorath;
using text_test::Canvas;
using text_test::PinnedFontTest;

namespace {

std::atomic<bool> countingAllocations{false};
std::atomic<long> allocations{0};

std::string Padded(const std::string& text, size_t length) {
    std::string padded = text;
    padded.resize(length, ' ');
    return padded;
}

}  // namespace

// Counts every allocation of the program while a test asks for it.
void* operator new(std::size_t size) {
    if (countingAllocations.load()) allocations.fetch_add(1);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

TEST_F(PinnedFontTest, RecordedPixelsOfTheReadout) {
    const std::string text = "(dx, dy) = (0, 0) thou";
    const int width = gdi::TextWidth(nullptr, text.data(), int(text.size()));
    ASSERT_EQ(width, 125);
    Canvas canvas(width, 16);
    SetBkColor(canvas.Dc(), RGB(0, 0, 0));
    SetTextColor(canvas.Dc(), RGB(255, 255, 255));
    ASSERT_TRUE(canvas.Draw(0, 0, text));

    std::string drawn;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = canvas.At(x, y);
            ASSERT_TRUE(pixel == 0xFFFFFFu || pixel == 0u) << x << "," << y;
            drawn += pixel ? '#' : '.';
        }
        drawn += '\n';
    }

    const std::string path = std::string(PELMORATH_FIXTURES) + "/text-readout.txt";
    if (std::getenv("PELMORATH_WRITE_TEXT_FIXTURE")) {
        std::ofstream(path, std::ios::binary) << drawn;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << path;
    std::stringstream recorded;
    recorded << in.rdbuf();
    EXPECT_EQ(drawn, recorded.str()) << "drawn:\n" << drawn;
}

TEST_F(PinnedFontTest, AWarmRepaintOfTextAllocatesNothing) {
    Canvas canvas(640, 100);
    std::string everything;
    for (int c = 1; c < 256; ++c) {
        if (c != '\n') everything += char(c);  // a line feed would split the trace line
    }
    const std::string help = "ASDW moves drill; +- zooms; <Up><Down><Left><Right> pans";
    const std::string readout = Padded("(dx, dy) = (123, -45) thou", 40);
    auto repaint = [&] {
        canvas.Draw(10, 10, everything);
        canvas.Draw(10, 30, help);
        canvas.Draw(-5, 70, readout);
    };
    repaint();  // renders every glyph once

    allocations = 0;
    countingAllocations = true;
    for (int i = 0; i < 5; ++i) repaint();
    countingAllocations = false;
    EXPECT_EQ(allocations.load(), 0);

    TraceCapture trace;
    repaint();  // grows the trace buffer once
    allocations = 0;
    countingAllocations = true;
    for (int i = 0; i < 5; ++i) repaint();
    countingAllocations = false;
    EXPECT_EQ(allocations.load(), 0) << "with the trace on";
    EXPECT_EQ(trace.Lines().size(), 18u);
}
