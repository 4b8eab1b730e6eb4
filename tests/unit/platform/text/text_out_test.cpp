// TextOutA: the opaque cell rectangle, bi-level glyphs on the baseline,
// clipping, colours, the trace, and the missing-font path.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "support/trace_capture.h"
#include "text_support.h"

using namespace pelmorath;
using text_test::Canvas;
using text_test::Background;
using text_test::Ink;
using text_test::Marker;
using text_test::PinnedFontTest;

namespace {

const uint32_t BackgroundPixel = gdi::PixelOf(Background);
const uint32_t InkPixel = gdi::PixelOf(Ink);

int WidthOf(const std::string& text) {
    return gdi::TextWidth(nullptr, text.data(), int(text.size()));
}

// Rows (relative to the text's top) that hold ink in columns [from, to).
std::vector<int> InkRows(const Canvas& canvas, int top, int from, int to) {
    std::vector<int> rows;
    for (int row = 0; row < 16; ++row) {
        for (int x = from; x < to; ++x) {
            if (canvas.At(x, top + row) == InkPixel) {
                rows.push_back(row);
                break;
            }
        }
    }
    return rows;
}

}  // namespace

// The cells x .. x+W-1, y .. y+15 hold only background and ink, and nothing
// around them changes, for glyphs that reach past their cells too ("j" has
// ink left of its pen, "(" and ")" reach the top and bottom rows).
TEST_F(PinnedFontTest, PaintsExactlyTheCellRectangle) {
    const std::string cases[] = {"(dx, dy) = (0, 0) thou", "j", "jfj", "W", "(|)", "gp_"};
    for (const std::string& text : cases) {
        SCOPED_TRACE('"' + text + '"');
        Canvas canvas(200, 40);
        const int x = 5, y = 7;
        const int width = WidthOf(text);
        ASSERT_GT(width, 0);
        ASSERT_TRUE(canvas.Draw(x, y, text));
        int ink = 0, background = 0, outside = 0, other = 0;
        for (int py = 0; py < canvas.Height(); ++py) {
            for (int px = 0; px < canvas.Width(); ++px) {
                const uint32_t pixel = canvas.At(px, py);
                const bool inside = px >= x && px < x + width && py >= y && py < y + 16;
                if (!inside) {
                    outside += pixel != Marker;
                } else if (pixel == InkPixel) {
                    ++ink;
                } else if (pixel == BackgroundPixel) {
                    ++background;
                } else {
                    ++other;
                }
            }
        }
        EXPECT_EQ(outside, 0) << "pixels changed outside the cells";
        EXPECT_EQ(other, 0) << "pixels neither ink nor background: not bi-level";
        EXPECT_GT(ink, 0);
        EXPECT_EQ(ink + background, width * 16);
    }
}

TEST_F(PinnedFontTest, GlyphsStandOnTheBaseline) {
    // Ascent 13: letters without descenders end on row 12, just above the
    // baseline row 13; descenders reach into rows 13..15.
    const struct {
        char letter;
        bool descends;
    } cases[] = {{'x', false}, {'M', false}, {'H', false}, {'0', false}, {'d', false},
                 {'p', true},  {'g', true},  {'y', true},  {'q', true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.letter));
        Canvas canvas(40, 40);
        const int x = 10, y = 9;
        ASSERT_TRUE(canvas.Draw(x, y, std::string(1, c.letter)));
        const std::vector<int> rows = InkRows(canvas, y, x, x + WidthOf(std::string(1, c.letter)));
        ASSERT_FALSE(rows.empty());
        EXPECT_GE(rows.front(), 0);
        if (c.descends) {
            EXPECT_GE(rows.back(), 13);
            EXPECT_LE(rows.back(), 15);
        } else {
            EXPECT_EQ(rows.back(), 12);
        }
    }
    // Capitals and digits reach the same height wherever they are drawn.
    Canvas canvas(60, 40);
    ASSERT_TRUE(canvas.Draw(3, 20, "H0"));
    const std::vector<int> h = InkRows(canvas, 20, 3, 3 + WidthOf("H"));
    EXPECT_EQ(h.front(), 4);  // cap height 9 above the baseline
}

// What a clipped text shows is exactly that part of the same text unclipped.
TEST_F(PinnedFontTest, ClippingShowsTheVisiblePartUnchanged) {
    const std::string text = "(dx, dy) = (0, 0) thou gjpq";
    Canvas whole(400, 60);
    const int wx = 150, wy = 20;
    ASSERT_TRUE(whole.Draw(wx, wy, text));

    const struct {
        int x, y;
    } cases[] = {{-3, -5}, {-60, 10}, {30, -15}, {100 - 40, 40 - 8}, {90, 30}, {-500, 0},
                 {100, 0}, {0, 40}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, 0},
                 {0, INT_MAX - 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
        Canvas small(100, 40);
        ASSERT_TRUE(small.Draw(c.x, c.y, text));
        for (int py = 0; py < small.Height(); ++py) {
            for (int px = 0; px < small.Width(); ++px) {
                const int64_t ux = int64_t(px) - c.x + wx, uy = int64_t(py) - c.y + wy;
                uint32_t expected = Marker;
                if (ux >= 0 && ux < whole.Width() && uy >= 0 && uy < whole.Height()) {
                    expected = whole.At(int(ux), int(uy));
                }
                ASSERT_EQ(small.At(px, py), expected) << "pixel " << px << "," << py;
            }
        }
    }
}

TEST_F(PinnedFontTest, TheContextClipLimitsTheText) {
    const std::string text = "(dx, dy) = (0, 0) thou";
    Canvas whole(200, 40);
    ASSERT_TRUE(whole.Draw(10, 10, text));
    Canvas clipped(200, 40);
    gdi::SetClip(clipped.Context(), RECT{30, 14, 70, 20});
    ASSERT_TRUE(clipped.Draw(10, 10, text));
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 200; ++x) {
            const bool inClip = x >= 30 && x < 70 && y >= 14 && y < 20;
            ASSERT_EQ(clipped.At(x, y), inClip ? whole.At(x, y) : Marker) << x << "," << y;
        }
    }
}

TEST_F(PinnedFontTest, DrawsInTheContextsColours) {
    Canvas canvas(100, 20);
    EXPECT_EQ(SetBkColor(canvas.Dc(), RGB(10, 20, 30)), Background);
    EXPECT_EQ(SetTextColor(canvas.Dc(), RGB(200, 100, 50)), Ink);
    EXPECT_EQ(SetBkColor(canvas.Dc(), RGB(1, 2, 3)), RGB(10, 20, 30));
    ASSERT_TRUE(canvas.Draw(0, 0, "M"));
    int ink = 0, background = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 10; ++x) {
            ink += canvas.At(x, y) == 0xC86432u;
            background += canvas.At(x, y) == 0x010203u;
        }
    }
    EXPECT_GT(ink, 0);
    EXPECT_EQ(ink + background, 160);
}

TEST_F(PinnedFontTest, OnlyTheCountedCharactersAreDrawn) {
    Canvas counted(120, 20), exact(120, 20);
    ASSERT_EQ(TextOutA(counted.Dc(), 2, 2, "(dx, dy) and more", 8), TRUE);
    ASSERT_TRUE(exact.Draw(2, 2, "(dx, dy)"));
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 120; ++x) ASSERT_EQ(counted.At(x, y), exact.At(x, y)) << x << "," << y;
    }
}

// A character the font lacks gets the font's missing-glyph shape; high bytes
// are Windows-1252 ("\x80" is the euro sign, which the font has).
TEST_F(PinnedFontTest, HighBytesAndMissingGlyphs) {
    gdi::TextFont& font = gdi::FontFor(nullptr);
    const gdi::GlyphImage& notdef = font.Glyph(0x01);
    EXPECT_GT(notdef.Advance, 0);
    EXPECT_FALSE(notdef.Ink.empty());
    const gdi::GlyphImage& undefined = font.Glyph(0x81);  // no character in Windows-1252
    EXPECT_EQ(undefined.Advance, notdef.Advance);
    EXPECT_EQ(undefined.Ink, notdef.Ink);
    const gdi::GlyphImage& euro = font.Glyph(0x80);
    EXPECT_NE(euro.Ink, notdef.Ink);
    EXPECT_EQ(euro.Advance, 7);
    const gdi::GlyphImage& eAcute = font.Glyph(0xE9);
    const gdi::GlyphImage& e = font.Glyph('e');
    EXPECT_NE(eAcute.Ink, notdef.Ink);
    EXPECT_LT(eAcute.Top, e.Top);  // the accent stands above the letter

    Canvas canvas(60, 20);
    ASSERT_TRUE(canvas.Draw(0, 0, "\x80\xE9\x01"));
    EXPECT_EQ(WidthOf("\x80\xE9\x01"), 7 + eAcute.Advance + notdef.Advance);
}

TEST_F(PinnedFontTest, NothingToDrawAndBadArguments) {
    Canvas canvas(50, 20);
    EXPECT_EQ(TextOutA(canvas.Dc(), 0, 0, "abc", 0), TRUE);
    EXPECT_EQ(TextOutA(canvas.Dc(), 0, 0, nullptr, 0), TRUE);
    EXPECT_EQ(TextOutA(canvas.Dc(), 0, 0, "abc", -1), FALSE);
    EXPECT_EQ(TextOutA(canvas.Dc(), 0, 0, nullptr, 3), FALSE);
    EXPECT_EQ(TextOutA(nullptr, 0, 0, "abc", 3), FALSE);
    HDC madeUp = reinterpret_cast<HDC>(&canvas);
    EXPECT_EQ(TextOutA(madeUp, 0, 0, "abc", 3), FALSE);
    EXPECT_EQ(SetBkColor(madeUp, RGB(1, 1, 1)), CLR_INVALID);
    EXPECT_EQ(SetTextColor(nullptr, RGB(1, 1, 1)), CLR_INVALID);
    // CLR_INVALID is not a colour: the context keeps its own.
    EXPECT_EQ(SetBkColor(canvas.Dc(), CLR_INVALID), CLR_INVALID);
    EXPECT_EQ(SetBkColor(canvas.Dc(), RGB(0, 0, 0)), Background);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 50; ++x) ASSERT_EQ(canvas.At(x, y), Marker);
    }
}

TEST_F(PinnedFontTest, AFreshContextDrawsInTheDefaultFont) {
    Canvas selected(150, 20);
    ASSERT_TRUE(selected.Draw(1, 1, "(dx, dy) = (0, 0) thou"));
    HDC fresh = CreateMemoryDC(150, 20);
    ASSERT_NE(fresh, nullptr);
    gdi::FillRect(gdi::LiveContext(fresh), RECT{0, 0, 150, 20}, Marker);
    SetBkColor(fresh, Background);
    SetTextColor(fresh, Ink);
    ASSERT_EQ(TextOutA(fresh, 1, 1, "(dx, dy) = (0, 0) thou", 22), TRUE);
    PlatformPixels view;
    ASSERT_TRUE(GetDCPixels(fresh, &view));
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 150; ++x) {
            ASSERT_EQ(view.Pixels[y * view.Stride + x], selected.At(x, y)) << x << "," << y;
        }
    }
    DeleteMemoryDC(fresh);
}

TEST_F(PinnedFontTest, TraceLines) {
    Canvas canvas(300, 20);
    TraceCapture trace;
    SetBkColor(canvas.Dc(), RGB(0, 0, 0));
    SetTextColor(canvas.Dc(), RGB(255, 128, 1));
    TextOutA(canvas.Dc(), 10, 70, "(dx, dy) = (0, 0) thou", 22);
    TextOutA(canvas.Dc(), -4, 5, "say \"a\\b\" \xE9", 11);
    TextOutA(canvas.Dc(), 1, 2, "cut here", 3);
    TextOutA(canvas.Dc(), 3, 4, "", 0);
    // Failed calls leave no line.
    TextOutA(canvas.Dc(), 0, 0, "x", -1);
    TextOutA(nullptr, 0, 0, "x", 1);
    SetBkColor(nullptr, RGB(1, 2, 3));
    SetTextColor(canvas.Dc(), CLR_INVALID);
    const std::vector<std::string> expected = {
        "SetBkColor 0 0 0",
        "SetTextColor 255 128 1",
        "TextOutA 10 70 \"(dx, dy) = (0, 0) thou\"",
        "TextOutA -4 5 \"say \\\"a\\\\b\\\" \xE9\"",
        "TextOutA 1 2 \"cut\"",
        "TextOutA 3 4 \"\"",
    };
    EXPECT_EQ(trace.Lines(), expected);
}

// With no font at all, text still paints its cells, in the background
// colour only, and the one line on the standard error stream says so.
TEST(MissingFont, PaintsBackgroundCellsAndSaysSoOnce) {
    gdi::FontSearch nothing;
    nothing.UseFontconfig = false;
    nothing.TahomaMetricFile = "/nonexistent/tahoma.ttf";
    nothing.UseDefaultSans = false;
    gdi::SetFontSearchForTest(nothing);

    testing::internal::CaptureStderr();
    int width = 0;
    {
        Canvas canvas(200, 30);
        ASSERT_TRUE(canvas.Draw(4, 6, "no font here"));
        width = WidthOf("no font here");
        Canvas again(50, 30);
        ASSERT_TRUE(again.Draw(0, 0, "x"));
        EXPECT_GT(width, 0);
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 200; ++x) {
                const bool inside = x >= 4 && x < 4 + width && y >= 6 && y < 22;
                ASSERT_EQ(canvas.At(x, y), inside ? BackgroundPixel : Marker) << x << "," << y;
            }
        }
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    gdi::SetFontSearchForTest(gdi::FontSearch{});

    EXPECT_EQ(width, 12 * 8);  // cells of half the height
    EXPECT_NE(errors.find("no font found"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    gdi::TextFont& font = gdi::FontFor(nullptr);
    EXPECT_TRUE(font.HasGlyphs()) << "the normal search finds a font again";
}

// The first font made is looked up ahead on a thread; what comes of it (the
// file, the metrics, the glyphs, the message on the standard error stream and
// when it is said) is what the lookup at first use gives.
struct AheadCase {
    const char* Name;
    gdi::FontSearch Search;
    const char* Face;
    const char* Said;  // on the standard error stream, at the first use
};

TEST(FontLookedUpAhead, GivesWhatTheLookupAtFirstUseGives) {
    gdi::FontSearch nothing;
    nothing.UseFontconfig = false;
    nothing.TahomaMetricFile = "/nonexistent/tahoma.ttf";
    nothing.UseDefaultSans = false;
    gdi::FontSearch pinned = nothing;
    pinned.TahomaMetricFile = text_test::TahomaMetricFile;
    const AheadCase cases[] = {
        {"no font at all", nothing, "Arial",
         "pelmorath-preview: no font found for \"Tahoma\" (neither through fontconfig nor at "
         "/nonexistent/tahoma.ttf); text is drawn as blank cells\n"},
        {"the Tahoma-metric file", pinned, "Tahoma", ""},
        {"another face drawn in its stead", pinned, "Arial", ""},
    };
    for (const AheadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // At first use, without a lookup ahead: an object CreateFontA did not make.
        gdi::SetFontSearchForTest(c.Search);
        gdi::GdiObject plain;
        plain.Kind = gdi::ObjectKind::Font;
        plain.Height = 16;
        plain.Face = c.Face;
        testing::internal::CaptureStderr();
        gdi::TextFont& atFirstUse = gdi::FontFor(&plain);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Said);
        const gdi::FontFile fileAtFirstUse = atFirstUse.File();
        const gdi::FontMetrics metricsAtFirstUse = atFirstUse.Metrics();
        const gdi::GlyphImage glyphAtFirstUse = atFirstUse.Glyph('M');

        // Looked up ahead: nothing is said until the font is used.
        gdi::SetFontSearchForTest(c.Search);
        testing::internal::CaptureStderr();
        HFONT made = CreateFontA(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, c.Face);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // long enough for the lookup
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        testing::internal::CaptureStderr();
        gdi::TextFont& ahead = gdi::FontFor(gdi::LiveObject(made));
        gdi::FindFontFile("Tahoma");
        gdi::FontFor(gdi::LiveObject(made));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Said);
        EXPECT_EQ(ahead.Face(), c.Face);
        EXPECT_EQ(ahead.File().Path, fileAtFirstUse.Path);
        EXPECT_EQ(ahead.File().Family, fileAtFirstUse.Family);
        EXPECT_EQ(ahead.HasGlyphs(), c.Said[0] == '\0');
        EXPECT_EQ(ahead.Metrics().Height, metricsAtFirstUse.Height);
        EXPECT_EQ(ahead.Metrics().Ascent, metricsAtFirstUse.Ascent);
        EXPECT_EQ(ahead.Metrics().AveCharWidth, metricsAtFirstUse.AveCharWidth);
        const gdi::GlyphImage& glyph = ahead.Glyph('M');
        EXPECT_EQ(glyph.Advance, glyphAtFirstUse.Advance);
        EXPECT_EQ(glyph.Ink, glyphAtFirstUse.Ink);
        DeleteObject(made);
    }
    gdi::SetFontSearchForTest(gdi::FontSearch{});
}

// A font made while another is being looked up ahead, and a change of the
// search before the lookup is taken, leave nothing of it behind.
TEST(FontLookedUpAhead, ASearchChangedMeanwhileWins) {
    gdi::FontSearch nothing;
    nothing.UseFontconfig = false;
    nothing.TahomaMetricFile = "/nonexistent/tahoma.ttf";
    nothing.UseDefaultSans = false;
    gdi::SetFontSearchForTest(nothing);
    HFONT first = CreateFontA(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma");
    HFONT second = CreateFontA(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma");
    gdi::FontSearch pinned = nothing;
    pinned.TahomaMetricFile = text_test::TahomaMetricFile;
    gdi::SetFontSearchForTest(pinned);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(gdi::FontFor(gdi::LiveObject(first)).HasGlyphs());
    EXPECT_TRUE(gdi::FontFor(gdi::LiveObject(second)).HasGlyphs());
    EXPECT_EQ(gdi::FontFor(gdi::LiveObject(second)).Metrics().Height, 20);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    DeleteObject(first);
    DeleteObject(second);
    gdi::SetFontSearchForTest(gdi::FontSearch{});
}
