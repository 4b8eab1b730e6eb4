// frame-compare: compares a window screenshot (an X window dump from xwd)
// with a PNG frame of the headless renderer, pixel for pixel.
//
//   frame-compare size SHOT.xwd                      print "W H"
//   frame-compare pixel SHOT.xwd X Y                 print the pixel as RRGGBB
//   frame-compare diff SHOT.xwd FRAME.png [SKIP...]  exit 0 if equal, 1 if not
//   frame-compare lit FRAME.png [SKIP...]            print how many pixels are not black
//   frame-compare warm SHOT.xwd FIRST-LAST           print how many pixels of those rows
//                                                    are lit and how many of them warm
//                                                    (red over green over blue: the
//                                                    problem rows' amber, smoothed or not)
//   frame-compare rows SHOT.xwd OTHER.xwd FIRST-LAST exit 0 if those rows of the two dumps
//                                                    are equal, lit and not cut by the
//                                                    edge, 1 if not (two windows' text
//                                                    drawn by one font engine)
//
// Each SKIP is FIRST-LAST, an inclusive range of rows left out of the
// comparison (the text rows, whose glyphs come from another font engine).
// On a difference it prints how many pixels differ, their bounding box and
// the first few, so a failure says where to look. Exit code 2 on bad use or
// an unreadable file.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Image {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;  // 0x00RRGGBB, rows top to bottom
    uint32_t At(int x, int y) const {
        return Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)];
    }
};

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "frame-compare: %s\n", what.c_str());
    std::exit(2);
}

uint32_t Big32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The 8-bit channel value of a pixel under a mask (any width up to 8 bits).
uint32_t Channel(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    uint32_t bits = 0;
    while (shift + bits < 32 && ((mask >> (shift + bits)) & 1u) != 0) ++bits;
    uint32_t value = (pixel & mask) >> shift;
    if (bits < 8) value = value * 255u / ((1u << bits) - 1u);
    if (bits > 8) value >>= (bits - 8);
    return value;
}

// A ZPixmap dump of 24 or 32 bits per pixel, as xwd writes a TrueColor window.
Image ReadXwd(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(std::string("cannot open '") + path + "'");
    const std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    if (data.size() < 100) Fail(std::string("'") + path + "' is not an X window dump");
    uint32_t h[25];
    for (int i = 0; i < 25; ++i) h[i] = Big32(&data[static_cast<size_t>(i) * 4]);
    const uint32_t headerSize = h[0], version = h[1], format = h[2];
    const uint32_t width = h[4], height = h[5], byteOrder = h[7];
    const uint32_t bitsPerPixel = h[11], bytesPerLine = h[12];
    const uint32_t redMask = h[14], greenMask = h[15], blueMask = h[16], colours = h[19];
    if (version != 7 || format != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32))
        Fail(std::string("'") + path + "' is not a 24- or 32-bit ZPixmap X window dump");
    if (width == 0 || height == 0 || width > 16384 || height > 16384)
        Fail(std::string("'") + path + "' has an unusable size");
    const uint64_t start = uint64_t{headerSize} + uint64_t{colours} * 12u;
    const uint64_t bytesPerPixel = bitsPerPixel / 8u;
    if (uint64_t{bytesPerLine} < uint64_t{width} * bytesPerPixel ||
        start + uint64_t{bytesPerLine} * height > data.size())
        Fail(std::string("'") + path + "' is cut short");
    Image image;
    image.Width = static_cast<int>(width);
    image.Height = static_cast<int>(height);
    image.Pixels.resize(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        const unsigned char* row = &data[start + uint64_t{y} * bytesPerLine];
        for (uint32_t x = 0; x < width; ++x) {
            const unsigned char* p = row + x * bytesPerPixel;
            uint32_t pixel = 0;
            for (uint32_t b = 0; b < bytesPerPixel; ++b) {
                const uint32_t byte = p[b];
                pixel |= byteOrder == 0 ? byte << (8 * b) : byte << (8 * (bytesPerPixel - 1 - b));
            }
            image.Pixels[static_cast<size_t>(y) * width + x] =
                (Channel(pixel, redMask) << 16) | (Channel(pixel, greenMask) << 8) |
                Channel(pixel, blueMask);
        }
    }
    return image;
}

Image ReadPng(const char* path) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path))
        Fail(std::string("cannot read PNG '") + path + "': " + png.message);
    png.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr))
        Fail(std::string("cannot read PNG '") + path + "': " + png.message);
    Image image;
    image.Width = static_cast<int>(png.width);
    image.Height = static_cast<int>(png.height);
    image.Pixels.resize(static_cast<size_t>(png.width) * png.height);
    for (size_t i = 0; i < image.Pixels.size(); ++i)
        image.Pixels[i] = (uint32_t{rgb[i * 3]} << 16) | (uint32_t{rgb[i * 3 + 1]} << 8) |
                          uint32_t{rgb[i * 3 + 2]};
    return image;
}

struct RowRange {
    int First = 0;
    int Last = -1;
};

RowRange ParseRange(const char* text) {
    RowRange range;
    char tail = 0;
    if (std::sscanf(text, "%d-%d%c", &range.First, &range.Last, &tail) != 2 ||
        range.First > range.Last)
        Fail(std::string("bad row range '") + text + "' (want FIRST-LAST)");
    return range;
}

bool Skipped(const std::vector<RowRange>& skips, int y) {
    for (const RowRange& r : skips)
        if (y >= r.First && y <= r.Last) return true;
    return false;
}

int Diff(const Image& shot, const Image& frame, const std::vector<RowRange>& skips) {
    if (shot.Width != frame.Width || shot.Height != frame.Height) {
        std::printf("sizes differ: screenshot %dx%d, frame %dx%d\n", shot.Width, shot.Height,
                    frame.Width, frame.Height);
        return 1;
    }
    long long differing = 0;
    int left = shot.Width, top = shot.Height, right = -1, bottom = -1;
    std::string examples;
    for (int y = 0; y < shot.Height; ++y) {
        if (Skipped(skips, y)) continue;
        for (int x = 0; x < shot.Width; ++x) {
            const uint32_t a = shot.At(x, y), b = frame.At(x, y);
            if (a == b) continue;
            if (++differing <= 8) {
                char line[96];
                std::snprintf(line, sizeof line, "  (%d, %d): window %06X, renderer %06X\n", x, y,
                              static_cast<unsigned>(a), static_cast<unsigned>(b));
                examples += line;
            }
            if (x < left) left = x;
            if (x > right) right = x;
            if (y < top) top = y;
            if (y > bottom) bottom = y;
        }
    }
    if (differing == 0) return 0;
    std::printf("%lld pixels differ, within columns %d-%d and rows %d-%d; the first:\n%s",
                differing, left, right, top, bottom, examples.c_str());
    return 1;
}

// The lit columns of rows FIRST-LAST, as "first-last" or "none".
std::string LitColumns(const Image& image, const RowRange& rows, int width) {
    int left = width, right = -1;
    for (int y = rows.First; y <= rows.Last && y < image.Height; ++y)
        for (int x = 0; y >= 0 && x < width; ++x)
            if (image.At(x, y) != 0) {
                if (x < left) left = x;
                if (x > right) right = x;
            }
    return right < 0 ? "none" : std::to_string(left) + "-" + std::to_string(right);
}

// Rows FIRST-LAST of both dumps over the columns they share.
int SameRows(const Image& shot, const Image& other, const RowRange& rows) {
    if (rows.First < 0 || rows.Last >= shot.Height || rows.Last >= other.Height) {
        std::printf("rows %d-%d are not in both dumps (%d and %d rows high)\n", rows.First, rows.Last,
                    shot.Height, other.Height);
        return 1;
    }
    const int width = shot.Width < other.Width ? shot.Width : other.Width;
    const std::string shotLit = LitColumns(shot, rows, width), otherLit = LitColumns(other, rows, width);
    long long differing = 0;
    std::string examples;
    for (int y = rows.First; y <= rows.Last; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t a = shot.At(x, y), b = other.At(x, y);
            if (a == b) continue;
            if (++differing <= 8) {
                char line[96];
                std::snprintf(line, sizeof line, "  (%d, %d): %06X, %06X\n", x, y,
                              static_cast<unsigned>(a), static_cast<unsigned>(b));
                examples += line;
            }
        }
    // A row cut by the window's edge would hide the end of its text.
    const std::string edge = "-" + std::to_string(width - 1);
    const auto atEdge = [&](const std::string& lit) {
        return lit.size() > edge.size() && lit.compare(lit.size() - edge.size(), edge.size(), edge) == 0;
    };
    if (atEdge(shotLit) || atEdge(otherLit)) {
        std::printf("lit columns %s and %s: the text reaches the edge of the %d columns\n", shotLit.c_str(),
                    otherLit.c_str(), width);
        return 1;
    }
    if (differing == 0 && shotLit != "none") return 0;
    std::printf("lit columns %s and %s; %lld pixels differ%s\n%s", shotLit.c_str(), otherLit.c_str(),
                differing, differing > 0 ? ", the first:" : "", examples.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "size") == 0) {
        const Image shot = ReadXwd(argv[2]);
        std::printf("%d %d\n", shot.Width, shot.Height);
        return 0;
    }
    if (argc == 5 && std::strcmp(argv[1], "pixel") == 0) {
        const Image shot = ReadXwd(argv[2]);
        const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
        if (x < 0 || y < 0 || x >= shot.Width || y >= shot.Height) Fail("pixel outside the image");
        std::printf("%06X\n", static_cast<unsigned>(shot.At(x, y)));
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "lit") == 0) {
        std::vector<RowRange> skips;
        for (int i = 3; i < argc; ++i) skips.push_back(ParseRange(argv[i]));
        const Image frame = ReadPng(argv[2]);
        long long lit = 0;
        for (int y = 0; y < frame.Height; ++y)
            if (!Skipped(skips, y))
                for (int x = 0; x < frame.Width; ++x) lit += frame.At(x, y) != 0 ? 1 : 0;
        std::printf("%lld\n", lit);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "warm") == 0) {
        const Image shot = ReadXwd(argv[2]);
        const RowRange rows = ParseRange(argv[3]);
        long long lit = 0, warm = 0;
        for (int y = rows.First; y <= rows.Last && y < shot.Height; ++y) {
            for (int x = 0; y >= 0 && x < shot.Width; ++x) {
                const uint32_t p = shot.At(x, y);
                if (p == 0) continue;
                ++lit;
                const uint32_t r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
                warm += r > g && g > b && r >= 96 ? 1 : 0;
            }
        }
        std::printf("%lld %lld\n", lit, warm);
        return 0;
    }
    if (argc == 5 && std::strcmp(argv[1], "rows") == 0)
        return SameRows(ReadXwd(argv[2]), ReadXwd(argv[3]), ParseRange(argv[4]));
    if (argc >= 4 && std::strcmp(argv[1], "diff") == 0) {
        std::vector<RowRange> skips;
        for (int i = 4; i < argc; ++i) skips.push_back(ParseRange(argv[i]));
        return Diff(ReadXwd(argv[2]), ReadPng(argv[3]), skips);
    }
    Fail("usage: frame-compare size SHOT.xwd | frame-compare pixel SHOT.xwd X Y | frame-compare lit FRAME.png [FIRST-LAST...] | frame-compare warm SHOT.xwd FIRST-LAST | frame-compare rows SHOT.xwd OTHER.xwd FIRST-LAST | frame-compare diff SHOT.xwd FRAME.png [FIRST-LAST...]");
}
