// Lines drawn in bands: every band count lights exactly the pixels of
// drawing each line at once, in the order given, through chunk hand-offs,
// clip changes, pen changes, ellipses and reads of the pixels between lines.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "canvas.h"
#include "platform/gdi/gdi_private.h"

namespace gdi = pelmorath::gdi;

namespace {

enum class Op { Line, Pen, Ellipse, Clip, Read };

struct Step {
    Op Kind;
    int A = 0, B = 0, C = 0, D = 0;
};

// Coordinates mostly on the canvas, near band edges as often as not, some
// just beside it and some far away (the clipped walk across band edges).
int Coordinate(std::mt19937& random, int side) {
    const unsigned pick = random() % 16;
    if (pick < 11) return int(random() % unsigned(side));
    if (pick < 14) return int(random() % unsigned(side + 20)) - 10;
    if (pick == 14) return int(random() % (1u << 28)) - (1 << 27);
    return (random() & 1) ? INT32_MAX - int(random() % 4) : INT32_MIN + int(random() % 4);
}

// Lines of every length among the short ones a board has, with a pen change
// every few lines (overlapping colours, and the null pen now and then), a
// hole and a clip change now and then, and a read of the pixels.
std::vector<Step> Script(unsigned seed, int width, int height, int lines, unsigned longShare) {
    std::mt19937 random(seed);
    std::vector<Step> steps;
    for (int i = 0; i < lines; ++i) {
        // The others draw what is queued first: rare enough that chunks
        // fill and go round the ring between them.
        const unsigned event = random() % 40000;
        if (event < 3000) {
            steps.push_back({Op::Pen, int(random() % 5)});
        } else if (event < 3003) {
            const int x = int(random() % unsigned(width)), y = int(random() % unsigned(height));
            steps.push_back({Op::Ellipse, x - 4, y - 4, x + 5, y + 5});
        } else if (event < 3005) {
            const int left = int(random() % unsigned(width / 2)), top = int(random() % unsigned(height / 2));
            steps.push_back({Op::Clip, left, top, left + width / 2 + int(random() % 9), top + height / 2});
        } else if (event < 3006) {
            steps.push_back({Op::Clip, 0, 0, width, height});
        } else if (event < 3008) {
            steps.push_back({Op::Read});
        }
        Step line{Op::Line, Coordinate(random, width), Coordinate(random, height)};
        if (random() % 8 >= longShare) {  // short lines, as most of a board's are
            const auto near = [&random](int v) {
                return int(std::clamp<int64_t>(int64_t(v) + int64_t(random() % 13) - 6, INT32_MIN, INT32_MAX));
            };
            line.C = near(line.A);
            line.D = near(line.B);
        } else {
            line.C = Coordinate(random, width);
            line.D = Coordinate(random, height);
        }
        steps.push_back(line);
    }
    return steps;
}

struct Drawn {
    std::vector<uint32_t> Pixels;
    std::vector<uint64_t> Reads;  // a checksum of the pixels at each read
};

uint64_t Checksum(const PlatformPixels& pixels) {
    uint64_t sum = 1469598103934665603ull;
    for (int i = 0; i < pixels.Width * pixels.Height; ++i) sum = (sum ^ pixels.Pixels[i]) * 1099511628211ull;
    return sum;
}

// The script drawn with the band setting given (the setting is read when
// the context is made and whenever its clip is set).
Drawn Draw(const std::vector<Step>& steps, int width, int height, const char* bands) {
    setenv("PELMORATH_RASTER_BANDS", bands, 1);
    Drawn drawn;
    {
        gditest::Canvas canvas(width, height);
        const HDC dc = canvas.Dc();
        HGDIOBJ pens[5] = {CreatePen(PS_SOLID, 1, RGB(255, 0, 0)), CreatePen(PS_SOLID, 1, RGB(0, 255, 0)),
                           CreatePen(PS_SOLID, 1, RGB(0, 0, 255)), CreatePen(PS_SOLID, 1, RGB(255, 255, 255)),
                           GetStockObject(NULL_PEN)};
        SelectObject(dc, pens[0]);
        for (const Step& s : steps) {
            switch (s.Kind) {
                case Op::Line:
                    MoveToEx(dc, s.A, s.B, nullptr);
                    LineTo(dc, s.C, s.D);
                    break;
                case Op::Pen:
                    SelectObject(dc, pens[s.A]);
                    break;
                case Op::Ellipse:
                    Ellipse(dc, s.A, s.B, s.C, s.D);
                    break;
                case Op::Clip:
                    canvas.SetClipRect(s.A, s.B, s.C, s.D);
                    break;
                case Op::Read: {
                    PlatformPixels pixels;
                    EXPECT_TRUE(GetDCPixels(dc, &pixels));
                    drawn.Reads.push_back(Checksum(pixels));
                    break;
                }
            }
        }
        PlatformPixels pixels;
        EXPECT_TRUE(GetDCPixels(dc, &pixels));
        drawn.Pixels.assign(pixels.Pixels, pixels.Pixels + size_t(width) * size_t(height));
        SelectObject(dc, GetStockObject(BLACK_PEN));
        for (int i = 0; i < 4; ++i) DeleteObject(pens[i]);
    }
    unsetenv("PELMORATH_RASTER_BANDS");
    return drawn;
}

std::string FirstDifference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int width) {
    for (size_t i = 0; i < want.size(); ++i) {
        if (got[i] != want[i]) {
            return "(" + std::to_string(i % size_t(width)) + "," + std::to_string(i / size_t(width)) + ") is " +
                   std::to_string(got[i]) + ", wants " + std::to_string(want[i]);
        }
    }
    return "";
}

TEST(Bands, EveryBandCountDrawsThePixelsOfTheSerialRaster) {
    struct Size {
        int Width, Height;
    };
    // Heights that split unevenly, one thinner than the most bands (some
    // bands have no rows), and one of many rows.
    const Size sizes[] = {{97, 61}, {40, 7}, {64, 200}};
    unsigned seed = 1;
    for (const Size& size : sizes) {
        // Enough lines for many chunks to go round the ring.
        // Mostly short lines (drawn at once between runs of queued ones),
        // and half long ones (chunks that go to the bands).
        for (const unsigned longShare : {1u, 4u}) {
            const std::vector<Step> steps = Script(seed++, size.Width, size.Height, 60000, longShare);
            const Drawn serial = Draw(steps, size.Width, size.Height, "0");
            ASSERT_NE(serial.Pixels, std::vector<uint32_t>(serial.Pixels.size(), 0u)) << "the script drew nothing";
            for (int bands = 1; bands <= gdi::MaxBands; ++bands) {
                const std::string what = std::to_string(size.Width) + "x" + std::to_string(size.Height) + ", " +
                                         std::to_string(bands) + " bands, " + std::to_string(longShare) + "/8 long";
                const Drawn banded = Draw(steps, size.Width, size.Height, std::to_string(bands).c_str());
                EXPECT_EQ(FirstDifference(banded.Pixels, serial.Pixels, size.Width), "") << what;
                EXPECT_EQ(banded.Reads, serial.Reads) << what;
            }
        }
    }
}

// Lines of one colour after another over the same few pixels: the last
// line drawn wins in every band, also where a chunk ends between them.
TEST(Bands, TheLastLineOverEachPixelWins) {
    std::vector<Step> steps;
    for (int i = 0; i < 20000; ++i) {
        steps.push_back({Op::Pen, i % 4});
        steps.push_back({Op::Line, 0, i % 30, 50, 29 - i % 30});  // crosses every band
        steps.push_back({Op::Line, 25, 0, 25, 30});               // the same column each time
    }
    const Drawn serial = Draw(steps, 50, 30, "0");
    for (const char* bands : {"1", "2", "5", "16"}) {
        const Drawn banded = Draw(steps, 50, 30, bands);
        EXPECT_EQ(FirstDifference(banded.Pixels, serial.Pixels, 50), "") << bands << " bands";
    }
    // The column was drawn last, in white (pen 3), over every row but the
    // left-out end point.
    for (int y = 0; y < 30; ++y) EXPECT_EQ(serial.Pixels[size_t(y) * 50 + 25], 0xFFFFFFu) << "row " << y;
}

// A framebuffer resized while lines are queued for it takes them before its
// pixels move.
TEST(Bands, QueuedLinesLandBeforeTheFramebufferIsResized) {
    setenv("PELMORATH_RASTER_BANDS", "3", 1);
    gdi::Framebuffer fb;
    fb.Resize(40, 40, 0);
    gdi::DeviceContext* dc = gdi::NewDeviceContext(&fb);
    ASSERT_NE(dc, nullptr);
    const HDC handle = gdi::ToHandle(dc);
    SelectObject(handle, GetStockObject(WHITE_PEN));
    // Two chunks' worth below the rows that stay, then a few lines over
    // them, still in the open chunk.
    for (int i = 0; i < 8192; ++i) {
        MoveToEx(handle, 0, 10 + i % 30, nullptr);
        LineTo(handle, 40, 10 + i % 30);
    }
    for (int i = 0; i < 10; ++i) {
        MoveToEx(handle, 0, i, nullptr);
        LineTo(handle, 40, i);
    }
    fb.Resize(20, 10, 0);  // keeps the top left 20 x 10
    EXPECT_EQ(std::count(fb.Pixels.begin(), fb.Pixels.end(), 0xFFFFFFu), 200);
    gdi::FreeDeviceContext(dc);
    unsetenv("PELMORATH_RASTER_BANDS");
}

}  // namespace
