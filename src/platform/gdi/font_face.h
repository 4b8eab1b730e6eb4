// Fonts for text drawing: finding the font file for a face, and one face at
// one size with its metrics and its rendered glyphs.
//
// Provides: the font file search (fontconfig, then the packaged Tahoma-metric
// font, then the default sans font), Windows cell metrics from the OS/2
// table, bi-level glyph images cached per byte, Windows-1252 to Unicode
// mapping, and a hook for tests to change where fonts are searched.
// Leaves out: bold, italic, underline, escapement, character sets other than
// Windows-1252, kerning and any shaping; weight and the other CreateFontA
// parameters are kept but do not change the glyphs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi_internal.h"

struct FT_FaceRec_;

namespace pelmorath::gdi {

// The character cell of a font, in pixels (what Windows calls tmHeight,
// tmAscent, tmDescent, tmInternalLeading and tmAveCharWidth).
struct FontMetrics {
    int Height = 0;
    int Ascent = 0;
    int Descent = 0;
    int InternalLeading = 0;
    int AveCharWidth = 0;
};

// One glyph, rendered bi-level. The ink rectangle starts Left columns right
// of the pen and Top rows below the baseline (negative: above it).
struct GlyphImage {
    int Advance = 0;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Rows = 0;
    std::vector<uint8_t> Ink;  // Width * Rows, row-major, 1 where there is ink
};

// Where a face's font file was found; Path is empty when none was.
struct FontFile {
    std::string Path;
    int Index = 0;
    std::string Family;
};

// One face at one height, with its glyphs rendered on first use.
class TextFont {
public:
    // The face as asked for, and the file found for it.
    TextFont(const std::string& face, int height, const FontFile& file);
    ~TextFont();
    TextFont(const TextFont&) = delete;
    TextFont& operator=(const TextFont&) = delete;

    const std::string& Face() const { return face_; }
    int RequestedHeight() const { return requestedHeight_; }
    const FontFile& File() const { return file_; }
    bool HasGlyphs() const { return ftFace_ != nullptr; }
    int PixelsPerEm() const { return ppem_; }
    const FontMetrics& Metrics() const { return metrics_; }

    // The glyph for one narrow character (Windows-1252).
    const GlyphImage& Glyph(unsigned char byte) {
        GlyphImage& glyph = glyphs_[byte];
        if (!loaded_[byte]) Render(byte);
        return glyph;
    }

private:
    void Render(unsigned char byte);

    std::string face_;
    int requestedHeight_ = 0;
    FontFile file_;
    FT_FaceRec_* ftFace_ = nullptr;
    int ppem_ = 0;
    FontMetrics metrics_;
    std::array<GlyphImage, 256> glyphs_;
    std::array<bool, 256> loaded_{};
};

// The font that text drawn with the given font object uses; nullptr (a
// context without a selected font), an empty face or a height of 0 mean the
// default, Tahoma at 16 pixels. Fonts are made once and kept for the process.
TextFont& FontFor(const GdiObject* font);

// Starts looking up the font that text drawn with this font object will use
// (only for the first font of the process), on another thread; FontFor and
// FindFontFile take the result when it is first needed, so nothing changes
// but the time the first text waits.
void PrepareFont(const GdiObject* font);

// The font file used for a face, found once per face and process.
const FontFile& FindFontFile(const std::string& face);

// The Unicode character a Windows-1252 byte stands for (an undefined byte
// stands for the C1 control of the same value, as Windows maps it).
uint32_t UnicodeOfCp1252(unsigned char byte);

// Where font files are searched, in this order.
struct FontSearch {
    bool UseFontconfig = true;  // the file fontconfig gives, if its family is the face
    std::string TahomaMetricFile = "/usr/share/wine/fonts/tahoma.ttf";
    bool UseDefaultSans = true;  // fontconfig's default sans font
};

// For tests: changes the search and forgets every font found or made so far
// (no TextFont reference obtained before may be used afterwards).
void SetFontSearchForTest(const FontSearch& search);

}  // namespace pelmorath::gdi
