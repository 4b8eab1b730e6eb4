// Fonts for text drawing, over FreeType and fontconfig.
//
// Provides: the font file search for a face, Windows cell metrics, bi-level
// glyph images cached per byte, the Windows-1252 mapping, the first font
// looked up ahead on a thread of its own, and the test hook declared in
// font_face.h.
// Leaves out: bold and italic faces, kerning, shaping, vertical text, any
// character set but Windows-1252, and locking (the viewer draws on one
// thread; the lookup ahead shares nothing with it until it is joined).
//
// How the pixels come out right: a positive height is the cell height, as on
// Windows, so the size in pixels per em is height * unitsPerEm /
// (usWinAscent + usWinDescent), truncated; the ascent is the share of the
// cell that usWinAscent takes, rounded, and the descent the rest. Glyphs come
// from the outlines (FT_LOAD_NO_BITMAP: the packaged Tahoma-metric font
// carries embedded bitmaps whose advances differ from the hinted outlines'),
// hinted for the normal target, which FreeType does with its auto-hinter for
// a font without bytecode, and rendered with FT_RENDER_MODE_MONO. Advances
// are the hinted ones, whole pixels. For that font at height 16 this gives a
// cell of 16 with ascent 13 and the advances "0" 7, "M" 10, "x" 6, blank 4.

#include "platform/gdi/font_face.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace pelmorath::gdi {

namespace {

constexpr int DefaultHeight = 16;
constexpr const char* DefaultFace = "Tahoma";
// Far beyond any text the viewer draws; keeps one glyph's bitmap small.
constexpr int MaxHeight = 1024;

// Font files found so far for faces (by face, lower case), and what the
// search had to say about them, not yet said.
struct FontLookup {
    FontSearch Search;
    std::map<std::string, FontFile> Files;
    // Messages for the standard error stream; nullptr: said at once.
    std::vector<std::string>* Held = nullptr;
};

// The first font made is looked up ahead, on a thread of its own, while the
// program goes on opening its window: the font search (fontconfig reading
// its configuration) takes milliseconds that the first text would otherwise
// wait for. Everything that uses fonts takes the result first, so the fonts,
// the files and the messages (in their order) are the same as without it.
struct FontPrefetch {
    std::thread Worker;
    FontLookup Lookup;
    std::vector<std::string> Messages;
    std::unique_ptr<TextFont> Font;
};

// Everything found or made so far; dropped as a whole by the test hook.
struct FontRegistry {
    FT_Library Library = nullptr;
    bool LibraryFailed = false;
    FontLookup Lookup;
    std::vector<std::unique_ptr<TextFont>> Fonts;
    std::unique_ptr<FontPrefetch> Prefetch;

    ~FontRegistry() {
        if (Prefetch && Prefetch->Worker.joinable()) Prefetch->Worker.join();
        Prefetch.reset();
        Fonts.clear();  // the faces go before their library
        if (Library) FT_Done_FreeType(Library);
    }
};

FontRegistry& Registry() {
    static FontRegistry registry;
    return registry;
}

FT_Library Library() {
    FontRegistry& r = Registry();
    if (!r.Library && !r.LibraryFailed) {
        if (FT_Init_FreeType(&r.Library) != 0) {
            r.Library = nullptr;
            r.LibraryFailed = true;
        }
    }
    return r.Library;
}

std::string Lower(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// Opens a font file as a scalable face, or answers nullptr.
FT_Face OpenScalable(const std::string& path, int index) {
    FT_Library library = Library();
    if (!library || path.empty()) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), index, &face) != 0) return nullptr;
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return nullptr;
    }
    return face;
}

// Whether a font file opens as a scalable face; takes its family from the
// file when fontconfig gave none.
bool Usable(FontFile& file) {
    FT_Face face = OpenScalable(file.Path, file.Index);
    if (!face) return false;
    if (file.Family.empty() && face->family_name) file.Family = face->family_name;
    FT_Done_Face(face);
    return true;
}

// What fontconfig answers for a family: the best file, with the families it
// declares. requireFamily: accept the file only if one of them is the family.
bool FontconfigMatch(const char* family, bool requireFamily, FontFile* out) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;

    bool ok = false;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        int index = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        std::string firstFamily;
        bool familyMatches = false;
        FcChar8* name = nullptr;
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
            if (!name) continue;
            const char* text = reinterpret_cast<const char*>(name);
            if (i == 0) firstFamily = text;
            if (strcasecmp(text, family) == 0) {
                familyMatches = true;
                firstFamily = text;
            }
        }
        if (familyMatches || !requireFamily) {
            out->Path = reinterpret_cast<const char*>(file);
            out->Index = index;
            out->Family = firstFamily;
            ok = true;
        }
    }
    FcPatternDestroy(match);
    return ok;
}

const FontFile& FindIn(FontLookup& lookup, const std::string& face);

FontFile Search(FontLookup& lookup, const std::string& face) {
    const FontSearch& search = lookup.Search;
    FontFile file;
    if (search.UseFontconfig && !face.empty() && FontconfigMatch(face.c_str(), true, &file) &&
        Usable(file)) {
        return file;
    }
    // Any face we do not have is drawn in the viewer's own face's stead.
    if (strcasecmp(face.c_str(), DefaultFace) != 0) return FindIn(lookup, DefaultFace);

    file = FontFile{};
    file.Path = search.TahomaMetricFile;
    if (Usable(file)) return file;
    file = FontFile{};
    if (search.UseDefaultSans && FontconfigMatch("sans-serif", false, &file) && Usable(file)) {
        return file;
    }
    const std::string message = std::string("pelmorath-preview: no font found for \"") + face.c_str() +
                                "\" (neither through fontconfig nor at " + search.TahomaMetricFile.c_str() +
                                "); text is drawn as blank cells\n";
    if (lookup.Held != nullptr) {
        lookup.Held->push_back(message);
    } else {
        std::fputs(message.c_str(), stderr);
    }
    return FontFile{};
}

const FontFile& FindIn(FontLookup& lookup, const std::string& face) {
    const std::string key = Lower(face);
    auto found = lookup.Files.find(key);
    if (found != lookup.Files.end()) return found->second;
    FontFile file = Search(lookup, face);
    return lookup.Files.emplace(key, std::move(file)).first->second;
}

// Takes over what the lookup ahead found, once it is done: its files and
// its font, and says what it had to say.
void TakePrefetch() {
    FontRegistry& r = Registry();
    if (!r.Prefetch) return;
    std::unique_ptr<FontPrefetch> prefetch = std::move(r.Prefetch);
    prefetch->Worker.join();
    // Nothing was looked up meanwhile: every lookup comes here first.
    r.Lookup.Files = std::move(prefetch->Lookup.Files);
    for (const std::string& message : prefetch->Messages) std::fputs(message.c_str(), stderr);
    if (prefetch->Font) r.Fonts.push_back(std::move(prefetch->Font));
}

int64_t RoundedRatio(int64_t value, int64_t numerator, int64_t denominator) {
    // value * numerator / denominator, rounded half up, for non-negative values.
    return (value * numerator * 2 + denominator) / (denominator * 2);
}

}  // namespace

uint32_t UnicodeOfCp1252(unsigned char byte) {
    static constexpr uint16_t High[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    if (byte >= 0x80 && byte < 0xA0) return High[byte - 0x80];
    return byte;
}

const FontFile& FindFontFile(const std::string& face) {
    TakePrefetch();
    return FindIn(Registry().Lookup, face);
}

TextFont::TextFont(const std::string& face, int height, const FontFile& file)
    : face_(face), requestedHeight_(height), file_(file) {
    const int magnitude = std::clamp(height < 0 ? -int64_t(height) : int64_t(height), int64_t(1),
                                     int64_t(MaxHeight));
    ftFace_ = OpenScalable(file_.Path, file_.Index);

    int64_t unitsPerEm = 0, winAscent = 0, winDescent = 0, aveWidth = 0;
    if (ftFace_) {
        unitsPerEm = ftFace_->units_per_EM;
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ftFace_, FT_SFNT_OS2));
        if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
            winAscent = os2->usWinAscent;
            winDescent = os2->usWinDescent;
            aveWidth = std::max<int64_t>(os2->xAvgCharWidth, 0);
        } else {
            winAscent = std::max<int64_t>(ftFace_->ascender, 0);
            winDescent = std::max<int64_t>(-int64_t(ftFace_->descender), 0);
        }
        if (unitsPerEm <= 0 || winAscent + winDescent <= 0) {
            FT_Done_Face(ftFace_);
            ftFace_ = nullptr;
        }
    }

    if (!ftFace_) {
        // No glyphs: cells of the usual proportions, painted in the background only.
        metrics_.Height = magnitude;
        metrics_.Ascent = int(RoundedRatio(magnitude, 13, 16));
        metrics_.Descent = magnitude - metrics_.Ascent;
        metrics_.InternalLeading = 0;
        metrics_.AveCharWidth = std::max(1, (magnitude + 1) / 2);
        ppem_ = magnitude;
        for (GlyphImage& glyph : glyphs_) glyph.Advance = metrics_.AveCharWidth;
        loaded_.fill(true);
        return;
    }

    const int64_t cellUnits = winAscent + winDescent;
    if (height >= 0) {
        // Cell height, as Windows reads a positive height.
        const int64_t cell = magnitude;
        ppem_ = int(std::max<int64_t>(1, cell * unitsPerEm / cellUnits));
        metrics_.Height = int(cell);
        metrics_.Ascent = int(RoundedRatio(winAscent, cell, cellUnits));
        metrics_.Descent = int(cell) - metrics_.Ascent;
    } else {
        // Character height: the em itself.
        ppem_ = magnitude;
        metrics_.Ascent = int(RoundedRatio(winAscent, ppem_, unitsPerEm));
        metrics_.Descent = int(RoundedRatio(winDescent, ppem_, unitsPerEm));
        metrics_.Height = metrics_.Ascent + metrics_.Descent;
    }
    metrics_.InternalLeading = std::max(0, metrics_.Height - ppem_);
    if (FT_Set_Pixel_Sizes(ftFace_, 0, FT_UInt(ppem_)) != 0) {
        FT_Done_Face(ftFace_);
        ftFace_ = nullptr;
        metrics_.AveCharWidth = std::max(1, (metrics_.Height + 1) / 2);
        for (GlyphImage& glyph : glyphs_) glyph.Advance = metrics_.AveCharWidth;
        loaded_.fill(true);
        return;
    }
    if (aveWidth > 0) {
        metrics_.AveCharWidth = int(RoundedRatio(aveWidth, ppem_, unitsPerEm));
    } else {
        metrics_.AveCharWidth = Glyph('x').Advance;
    }
}

TextFont::~TextFont() {
    if (ftFace_) FT_Done_Face(ftFace_);
}

void TextFont::Render(unsigned char byte) {
    loaded_[byte] = true;
    GlyphImage& glyph = glyphs_[byte];
    glyph = GlyphImage{};
    if (!ftFace_) return;

    // A character the font lacks is drawn as the font's missing-glyph shape.
    const FT_UInt index = FT_Get_Char_Index(ftFace_, UnicodeOfCp1252(byte));
    if (FT_Load_Glyph(ftFace_, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return;
    FT_GlyphSlot slot = ftFace_->glyph;
    const FT_Pos advance = slot->advance.x;
    glyph.Advance = advance <= 0 ? 0 : int(std::min<FT_Pos>((advance + 32) >> 6, INT_MAX / 4));
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return;

    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.width == 0 || bitmap.rows == 0 || !bitmap.buffer) return;
    if (bitmap.width > 4u * MaxHeight || bitmap.rows > 4u * MaxHeight) return;
    glyph.Width = int(bitmap.width);
    glyph.Rows = int(bitmap.rows);
    glyph.Left = slot->bitmap_left;
    glyph.Top = -slot->bitmap_top;
    glyph.Ink.assign(size_t(glyph.Width) * size_t(glyph.Rows), 0);
    const size_t pitch = size_t(bitmap.pitch < 0 ? -int64_t(bitmap.pitch) : bitmap.pitch);
    for (int row = 0; row < glyph.Rows; ++row) {
        // A negative pitch stores the bottom row first.
        const size_t stored = bitmap.pitch < 0 ? size_t(glyph.Rows - 1 - row) : size_t(row);
        const unsigned char* source = bitmap.buffer + stored * pitch;
        uint8_t* target = glyph.Ink.data() + size_t(row) * size_t(glyph.Width);
        for (int column = 0; column < glyph.Width; ++column) {
            bool ink;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                ink = (source[column >> 3] & (0x80u >> (column & 7))) != 0;
            } else {
                ink = source[column] >= 128;  // not expected for MONO, but stay bi-level
            }
            target[column] = ink ? 1 : 0;
        }
    }
}

namespace {

// The face and height text drawn with a font object uses.
std::string_view FaceOf(const GdiObject* font) {
    if (font && font->Kind == ObjectKind::Font && !font->Face.empty()) return font->Face;
    return DefaultFace;
}

int HeightOf(const GdiObject* font) {
    if (font && font->Kind == ObjectKind::Font && font->Height != 0) return font->Height;
    return DefaultHeight;
}

}  // namespace

TextFont& FontFor(const GdiObject* font) {
    TakePrefetch();
    const std::string_view face = FaceOf(font);
    const int height = HeightOf(font);
    FontRegistry& r = Registry();
    for (const auto& made : r.Fonts) {
        if (made->RequestedHeight() == height && made->Face().size() == face.size() &&
            strncasecmp(made->Face().data(), face.data(), face.size()) == 0) {
            return *made;
        }
    }
    const std::string name(face);
    r.Fonts.push_back(std::make_unique<TextFont>(name, height, FindIn(r.Lookup, name)));
    return *r.Fonts.back();
}

void PrepareFont(const GdiObject* font) {
    FontRegistry& r = Registry();
    // Only the first font of the process: later ones find fontconfig ready.
    if (r.Prefetch || !r.Fonts.empty() || !r.Lookup.Files.empty()) return;
    if (!Library()) return;  // made here: the thread then only reads it
    auto prefetch = std::make_unique<FontPrefetch>();
    prefetch->Lookup.Search = r.Lookup.Search;
    FontPrefetch* work = prefetch.get();
    const std::string face(FaceOf(font));
    const int height = HeightOf(font);
    try {
        prefetch->Worker = std::thread([work, face, height] {
            work->Lookup.Held = &work->Messages;
            try {
                const FontFile& file = FindIn(work->Lookup, face);
                auto made = std::make_unique<TextFont>(face, height, file);
                // The characters of ordinary text, rendered ahead as well.
                for (int c = 0x20; c < 0x7F; ++c) made->Glyph(static_cast<unsigned char>(c));
                work->Font = std::move(made);
            } catch (const std::bad_alloc&) {
                // What was found stays; the font is made when first used.
            }
            work->Lookup.Held = nullptr;
        });
    } catch (const std::system_error&) {
        return;  // no thread: the font is looked up when first used
    }
    r.Prefetch = std::move(prefetch);
}

void SetFontSearchForTest(const FontSearch& search) {
    FontRegistry& r = Registry();
    if (r.Prefetch) {
        r.Prefetch->Worker.join();
        r.Prefetch.reset();
    }
    r.Fonts.clear();
    r.Lookup.Files.clear();
    r.Lookup.Search = search;
}

}  // namespace pelmorath::gdi

// GCC says it is building with the address sanitizer by a macro, clang by
// __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define PELMORATH_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELMORATH_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(PELMORATH_ADDRESS_SANITIZER)
// fontconfig loses a few bytes while it parses its configuration, once per
// process; every program that draws text would otherwise fail its leak check.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// Matched suppressions are not listed at exit: that list would be the last
// thing on every such program's standard error stream.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
