// Font choice, cell metrics and advance widths of the viewer's font.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text_support.h"

using namespace pelmorath;
using text_test::PinnedFontTest;

namespace {

gdi::GdiObject* Object(HFONT font) { return gdi::LiveObject(font); }

std::string Padded(const std::string& text, size_t length) {
    std::string padded = text;
    padded.resize(length, ' ');
    return padded;
}

}  // namespace

TEST_F(PinnedFontTest, CellMetricsOfTahoma16) {
    gdi::TextFont& font = gdi::FontFor(Object(text_test::Tahoma16()));
    ASSERT_TRUE(font.HasGlyphs());
    EXPECT_EQ(font.File().Family, "Tahoma");
    const gdi::FontMetrics& m = font.Metrics();
    EXPECT_EQ(m.Height, 16);
    EXPECT_EQ(m.Ascent, 13);
    EXPECT_EQ(m.Descent, 3);
    EXPECT_EQ(m.InternalLeading, 3);
    EXPECT_EQ(m.AveCharWidth, 8);
    EXPECT_EQ(font.PixelsPerEm(), 13);
}

TEST_F(PinnedFontTest, AdvanceWidths) {
    const struct {
        std::string text;
        int width;
    } cases[] = {
        {"0", 7},
        {"M", 10},
        {"x", 6},
        {" ", 4},
        {"(dx, dy) = (0, 0) thou", 125},
        {Padded("(dx, dy) = (0, 0) thou", 40), 197},
        {"", 0},
    };
    gdi::GdiObject* font = Object(text_test::Tahoma16());
    for (const auto& c : cases) {
        EXPECT_EQ(gdi::TextWidth(font, c.text.data(), int(c.text.size())), c.width)
            << '"' << c.text << '"';
    }
}

TEST_F(PinnedFontTest, WidthCountsOnlyTheGivenCharacters) {
    gdi::GdiObject* font = Object(text_test::Tahoma16());
    EXPECT_EQ(gdi::TextWidth(font, "0MMM", 1), 7);
    EXPECT_EQ(gdi::TextWidth(font, "0M", 0), 0);
    EXPECT_EQ(gdi::TextWidth(font, "0M", -1), 0);
    EXPECT_EQ(gdi::TextWidth(font, nullptr, 5), 0);
    // A zero byte is a character like any other: it takes a cell.
    EXPECT_GT(gdi::TextWidth(font, "0\0" "0", 3), 14);
}

// A context that never had a font selected draws in the same font.
TEST_F(PinnedFontTest, NoFontAndSystemFontMeanTahoma16) {
    gdi::TextFont& chosen = gdi::FontFor(Object(text_test::Tahoma16()));
    EXPECT_EQ(&gdi::FontFor(nullptr), &chosen);
    EXPECT_EQ(&gdi::FontFor(gdi::SystemFont()), &chosen);
    HFONT zero = CreateFontA(0, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Tahoma");
    EXPECT_EQ(&gdi::FontFor(Object(zero)), &chosen);
    const char* readout = "(dx, dy) = (0, 0) thou";
    EXPECT_EQ(gdi::TextWidth(nullptr, readout, int(std::strlen(readout))), 125);
}

// A negative height is the em, as on Windows: 13 pixels per em is the font
// that a cell of 16 gives.
TEST_F(PinnedFontTest, NegativeHeightIsTheEm) {
    HFONT em13 = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Tahoma");
    gdi::TextFont& font = gdi::FontFor(Object(em13));
    EXPECT_EQ(font.PixelsPerEm(), 13);
    EXPECT_EQ(font.Metrics().Height, 16);
    EXPECT_EQ(font.Metrics().Ascent, 13);
    EXPECT_EQ(gdi::TextWidth(Object(em13), "(dx, dy) = (0, 0) thou", 22), 125);
}

TEST_F(PinnedFontTest, OtherHeightsScale) {
    HFONT big = CreateFontA(32, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Tahoma");
    gdi::TextFont& font = gdi::FontFor(Object(big));
    EXPECT_EQ(font.Metrics().Height, 32);
    EXPECT_EQ(font.Metrics().Ascent + font.Metrics().Descent, 32);
    EXPECT_EQ(font.PixelsPerEm(), 26);
    EXPECT_GT(gdi::TextWidth(Object(big), "M", 1), 10);
}

TEST(FontObjects, CreateFontAKeepsWhatItWasGiven) {
    HFONT font = CreateFontA(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma");
    gdi::GdiObject* object = gdi::LiveObject(font);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Kind, gdi::ObjectKind::Font);
    EXPECT_EQ(object->Height, 16);
    EXPECT_EQ(object->Weight, FW_NORMAL);
    EXPECT_EQ(object->Face, "Tahoma");

    HFONT unnamed = CreateFontA(-20, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    ASSERT_NE(gdi::LiveObject(unnamed), nullptr);
    EXPECT_EQ(gdi::LiveObject(unnamed)->Face, "");
    EXPECT_EQ(gdi::LiveObject(unnamed)->Height, -20);

    // Face names are cut to 31 characters, as a Windows LOGFONT holds them.
    const std::string longName(80, 'F');
    HFONT longFace = CreateFontA(16, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, longName.c_str());
    ASSERT_NE(gdi::LiveObject(longFace), nullptr);
    EXPECT_EQ(gdi::LiveObject(longFace)->Face, std::string(31, 'F'));
    EXPECT_NE(font, unnamed);
    EXPECT_TRUE(DeleteObject(unnamed));
    EXPECT_TRUE(DeleteObject(longFace));
}

// The normal search: fontconfig's Tahoma if it really is Tahoma, else the
// packaged Tahoma-metric font. Either way the family is Tahoma here, where
// fonts-wine is installed.
TEST(FontSearch, TahomaIsFoundAsTahoma) {
    gdi::SetFontSearchForTest(gdi::FontSearch{});
    const gdi::FontFile& file = gdi::FindFontFile("Tahoma");
    EXPECT_FALSE(file.Path.empty());
    EXPECT_EQ(file.Family, "Tahoma");
    // Found once: the same record every time, whatever the spelling.
    EXPECT_EQ(&gdi::FindFontFile("tahoma"), &file);
}

// A face fontconfig really has is taken from fontconfig (fonts-dejavu-core is
// one of the packages the build installs).
TEST(FontSearch, AnInstalledFaceComesFromFontconfig) {
    gdi::SetFontSearchForTest(gdi::FontSearch{});
    const gdi::FontFile& file = gdi::FindFontFile("DejaVu Sans");
    EXPECT_EQ(file.Family, "DejaVu Sans");
    EXPECT_NE(file.Path, gdi::FindFontFile("Tahoma").Path);
    HFONT dejavu = CreateFontA(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
    gdi::TextFont& font = gdi::FontFor(gdi::LiveObject(dejavu));
    EXPECT_TRUE(font.HasGlyphs());
    EXPECT_EQ(font.Metrics().Height, 16);
}

TEST(FontSearch, AFaceThatIsNotInstalledFallsBackToTahoma) {
    gdi::SetFontSearchForTest(gdi::FontSearch{});
    const gdi::FontFile& missing = gdi::FindFontFile("No Such Face Anywhere");
    const gdi::FontFile& tahoma = gdi::FindFontFile("Tahoma");
    EXPECT_EQ(missing.Path, tahoma.Path);
    EXPECT_EQ(missing.Family, tahoma.Family);
}

TEST(FontSearch, WithoutTheTahomaMetricFileTheDefaultSansIsUsed) {
    gdi::FontSearch search;
    search.UseFontconfig = false;
    search.TahomaMetricFile = "/nonexistent/tahoma.ttf";
    gdi::SetFontSearchForTest(search);
    const gdi::FontFile file = gdi::FindFontFile("Tahoma");
    gdi::SetFontSearchForTest(gdi::FontSearch{});
    EXPECT_FALSE(file.Path.empty());
    EXPECT_NE(file.Path, "/nonexistent/tahoma.ttf");
    EXPECT_NE(file.Family, "Tahoma");
}

TEST(Cp1252, HighBytesMapAsWindowsDoes) {
    const struct {
        unsigned char byte;
        uint32_t unicode;
    } cases[] = {
        {'A', 'A'},       {0x00, 0x00},     {0x7F, 0x7F},     {0x80, 0x20AC},
        {0x81, 0x81},     {0x85, 0x2026},   {0x8D, 0x8D},     {0x8F, 0x8F},
        {0x90, 0x90},     {0x92, 0x2019},   {0x96, 0x2013},   {0x99, 0x2122},
        {0x9D, 0x9D},     {0x9F, 0x0178},   {0xA0, 0xA0},     {0xE9, 0xE9},
        {0xFF, 0xFF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gdi::UnicodeOfCp1252(c.byte), c.unicode) << "byte " << int(c.byte);
    }
}
