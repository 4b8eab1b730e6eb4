// Text drawing: CreateFontA, SetBkColor, SetTextColor, TextOutA and
// GetTextExtentPoint32A (not traced: it draws nothing), with the
// run width and the run painter behind them (gdi::TextWidth, gdi::DrawText).
//
// Provides: fonts as drawing objects holding height, weight and face; opaque
// text (the background mode is always opaque): the cell rectangle painted in
// the background colour, then bi-level glyphs in the text colour, baseline at
// the font's ascent below the given point, everything clipped to the cell
// rectangle and the context's clip. Bytes are Windows-1252 characters.
// A context with no font selected draws in Tahoma at 16 pixels: Windows would
// use its system font there, which we approximate with the one font we have.
// Leaves out: SetBkMode (transparent text), text alignment, ExtTextOut and
// its spacing arrays, wide-character text, and updating the current position.

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "platform/gdi/font_face.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/win32.h"

namespace pelmorath::gdi {

int TextWidth(const GdiObject* font, const char* text, int count) {
    if (!text || count <= 0) return 0;
    TextFont& face = FontFor(font);
    int64_t width = 0;
    for (int i = 0; i < count; ++i) {
        width += face.Glyph(static_cast<unsigned char>(text[i])).Advance;
        if (width >= INT_MAX) return INT_MAX;
    }
    return int(width);
}

void DrawText(DeviceContext* dc, int x, int y, const char* text, int count) {
    if (!dc || !text || count <= 0 || !dc->Target) return;
    FlushLines();
    TextFont& face = FontFor(dc->Font);
    const FontMetrics& metrics = face.Metrics();

    // Where anything may change: the clip, within the framebuffer.
    const Framebuffer& target = *dc->Target;
    const int64_t clipLeft = std::max(dc->Clip.Left, 0);
    const int64_t clipTop = std::max(dc->Clip.Top, 0);
    const int64_t clipRight = std::min(dc->Clip.Right, target.Width);
    const int64_t clipBottom = std::min(dc->Clip.Bottom, target.Height);
    if (clipLeft >= clipRight || clipTop >= clipBottom) return;
    if (target.Pixels.size() < size_t(target.Width) * size_t(target.Height)) return;

    int64_t width = 0;
    for (int i = 0; i < count; ++i) width += face.Glyph(static_cast<unsigned char>(text[i])).Advance;

    // The cells, x .. x+W-1 and y .. y+Height-1, limited to the clip.
    const int64_t left = std::max<int64_t>(x, clipLeft);
    const int64_t top = std::max<int64_t>(y, clipTop);
    const int64_t right = std::min<int64_t>(int64_t(x) + width, clipRight);
    const int64_t bottom = std::min<int64_t>(int64_t(y) + metrics.Height, clipBottom);
    if (left >= right || top >= bottom) return;

    RECT cells;
    cells.left = LONG(left);
    cells.top = LONG(top);
    cells.right = LONG(right);
    cells.bottom = LONG(bottom);
    FillRect(dc, cells, PixelOf(dc->BkColour));

    if (!face.HasGlyphs()) return;
    const uint32_t ink = PixelOf(dc->TextColour);
    uint32_t* pixels = dc->Target->Pixels.data();
    const int64_t stride = target.Width;
    const int64_t baseline = int64_t(y) + metrics.Ascent;
    int64_t pen = x;
    for (int i = 0; i < count; ++i) {
        const GlyphImage& glyph = face.Glyph(static_cast<unsigned char>(text[i]));
        const int64_t glyphLeft = pen + glyph.Left;
        const int64_t glyphTop = baseline + glyph.Top;
        pen += glyph.Advance;
        const int64_t fromColumn = std::max<int64_t>(0, left - glyphLeft);
        const int64_t toColumn = std::min<int64_t>(glyph.Width, right - glyphLeft);
        const int64_t fromRow = std::max<int64_t>(0, top - glyphTop);
        const int64_t toRow = std::min<int64_t>(glyph.Rows, bottom - glyphTop);
        for (int64_t row = fromRow; row < toRow; ++row) {
            const uint8_t* source = glyph.Ink.data() + row * glyph.Width;
            const int64_t lineStart = (glyphTop + row) * stride + glyphLeft;
            for (int64_t column = fromColumn; column < toColumn; ++column) {
                if (source[column]) pixels[lineStart + column] = ink;
            }
        }
    }
}

}  // namespace pelmorath::gdi

using namespace pelmorath;

namespace {

// Face names are at most 31 characters, as in a Windows LOGFONT.
constexpr size_t FaceLimit = 31;

void TraceTextOut(int x, int y, const char* text, int count) {
    // Kept between calls so that tracing does not allocate once warm.
    static std::string escaped;
    escaped.clear();
    for (int i = 0; i < count; ++i) {
        const char c = text[i];
        if (c == '"' || c == '\\') {
            escaped.push_back('\\');
            escaped.push_back(c);
        } else if (c == '\0') {
            escaped.append("\\0");  // a trace line cannot hold the byte itself
        } else {
            escaped.push_back(c);
        }
    }
    gdi::Trace("TextOutA %d %d \"%s\"", x, y, escaped.c_str());
}

COLORREF SetColour(HDC handle, COLORREF colour, bool background) {
    gdi::DeviceContext* dc = gdi::LiveContext(handle);
    if (!dc || colour == CLR_INVALID) return CLR_INVALID;
    COLORREF& slot = background ? dc->BkColour : dc->TextColour;
    const COLORREF previous = slot;
    slot = colour;
    if (gdi::Tracing()) {
        gdi::Trace("%s %u %u %u", background ? "SetBkColor" : "SetTextColor",
                   unsigned(GetRValue(colour)), unsigned(GetGValue(colour)),
                   unsigned(GetBValue(colour)));
    }
    return previous;
}

}  // namespace

HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight,
                         DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                         DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                         DWORD pitchAndFamily, LPCSTR face) {
    (void)width, (void)escapement, (void)orientation, (void)italic, (void)underline;
    (void)strikeOut, (void)charSet, (void)outPrecision, (void)clipPrecision, (void)quality;
    (void)pitchAndFamily;
    gdi::GdiObject font;
    font.Kind = gdi::ObjectKind::Font;
    font.Height = height;
    font.Weight = weight;
    if (face) font.Face.assign(face, strnlen(face, FaceLimit));
    // The first text drawn is usually far off yet: the font is looked up meanwhile.
    gdi::PrepareFont(&font);
    return static_cast<HFONT>(gdi::NewObject(font));
}

COLORREF WINAPI SetBkColor(HDC dc, COLORREF colour) { return SetColour(dc, colour, true); }

COLORREF WINAPI SetTextColor(HDC dc, COLORREF colour) { return SetColour(dc, colour, false); }

BOOL WINAPI TextOutA(HDC handle, int x, int y, LPCSTR text, int count) {
    gdi::DeviceContext* dc = gdi::LiveContext(handle);
    if (!dc || count < 0 || (count > 0 && !text)) return FALSE;
    if (gdi::Tracing()) TraceTextOut(x, y, text ? text : "", count);
    gdi::DrawText(dc, x, y, text, count);
    return TRUE;
}

BOOL WINAPI GetTextExtentPoint32A(HDC handle, LPCSTR text, int count, LPSIZE size) {
    gdi::DeviceContext* dc = gdi::LiveContext(handle);
    if (!dc || !size || count < 0 || (count > 0 && !text)) return FALSE;
    size->cx = gdi::TextWidth(dc->Font, text, count);
    size->cy = gdi::FontFor(dc->Font).Metrics().Height;
    return TRUE;
}
