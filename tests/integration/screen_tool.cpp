// screen-tool: reads screenshots (X window dumps from xwd, or PNG files) and
// compares them, so the window tests need nothing beyond xwd and libpng.
//
//   screen-tool png IMAGE OUT.png            convert to PNG
//   screen-tool size IMAGE                   print "W H"
//   screen-tool compare ACTUAL EXPECTED [REGION]
//                                            exit 0 if equal, 1 if not (says where)
//   screen-tool hash IMAGE [REGION]          print a hash of the pixels
//   screen-tool count IMAGE RRGGBB [REGION]  print how many pixels have the colour
//   screen-tool pixel IMAGE X Y              print the pixel as RRGGBB
//   screen-tool locate IMAGE RRGGBB [REGION] print "X Y", the middle of the
//                                            box around the pixels of the
//                                            colour (exit 1 if there are none)
//   screen-tool lit-outside IMAGE BOX [SKIP...]
//                                            print how many pixels that are not
//                                            black lie outside BOX and every SKIP
//
// REGION is X,Y,W,H in pixels (cut to the image). Exit code 2 on bad use or
// an unreadable file.
#include <png.h>

#include <cerrno>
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
    uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

struct Region {
    int X = 0, Y = 0, W = 0, H = 0;
};

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "screen-tool: %s\n", what.c_str());
    std::exit(2);
}

uint32_t Card32(const std::vector<unsigned char>& b, size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
           uint32_t{b[at + 3]};
}

// The 8-bit value of a colour channel under its mask.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    const uint32_t max = mask >> shift;
    const uint32_t value = (pixel & mask) >> shift;
    return max == 255 ? value : (value * 255 + max / 2) / max;
}

// An X window dump: a big-endian header of CARD32 fields, the colour map,
// then the Z pixmap.
Image ReadXwd(const std::vector<unsigned char>& b, const std::string& path) {
    if (b.size() < 100) Fail(path + ": too short for a window dump");
    const uint32_t headerSize = Card32(b, 0);
    const uint32_t version = Card32(b, 4);
    const uint32_t format = Card32(b, 8);
    const uint32_t width = Card32(b, 16);
    const uint32_t height = Card32(b, 20);
    const uint32_t byteOrder = Card32(b, 28);
    const uint32_t bitsPerPixel = Card32(b, 44);
    const uint32_t bytesPerLine = Card32(b, 48);
    const uint32_t redMask = Card32(b, 56);
    const uint32_t greenMask = Card32(b, 60);
    const uint32_t blueMask = Card32(b, 64);
    const uint32_t colours = Card32(b, 76);
    if (version != 7 || format != 2) Fail(path + ": not a Z pixmap window dump");
    if (bitsPerPixel != 32 && bitsPerPixel != 24) Fail(path + ": unsupported pixel size");
    if (width == 0 || height == 0 || width > 16384 || height > 16384) Fail(path + ": bad size");
    const uint64_t start = uint64_t{headerSize} + uint64_t{colours} * 12;
    const uint32_t bytesPerPixel = bitsPerPixel / 8;
    if (bytesPerLine < width * bytesPerPixel) Fail(path + ": bad line length");
    if (start + uint64_t{bytesPerLine} * height > b.size()) Fail(path + ": truncated");
    Image image;
    image.Width = static_cast<int>(width);
    image.Height = static_cast<int>(height);
    image.Pixels.resize(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        const unsigned char* row = b.data() + start + uint64_t{bytesPerLine} * y;
        for (uint32_t x = 0; x < width; ++x) {
            const unsigned char* p = row + x * bytesPerPixel;
            uint32_t v = 0;
            for (uint32_t i = 0; i < bytesPerPixel; ++i) {
                const uint32_t byte = p[i];
                v |= byteOrder == 0 ? byte << (8 * i) : byte << (8 * (bytesPerPixel - 1 - i));
            }
            image.Pixels[static_cast<size_t>(y) * width + x] =
                (Channel(v, redMask) << 16) | (Channel(v, greenMask) << 8) | Channel(v, blueMask);
        }
    }
    return image;
}

Image ReadPng(const std::string& path) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) Fail(path + ": " + png.message);
    png.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) Fail(path + ": " + png.message);
    Image image;
    image.Width = static_cast<int>(png.width);
    image.Height = static_cast<int>(png.height);
    image.Pixels.resize(static_cast<size_t>(image.Width) * image.Height);
    for (size_t i = 0; i < image.Pixels.size(); ++i)
        image.Pixels[i] = (uint32_t{rgb[3 * i]} << 16) | (uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
    return image;
}

Image Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(path + ": " + std::strerror(errno));
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const unsigned char kPngMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPngMagic, 8) == 0) return ReadPng(path);
    return ReadXwd(bytes, path);
}

void WritePng(const Image& image, const std::string& path) {
    std::vector<unsigned char> rgb(image.Pixels.size() * 3);
    for (size_t i = 0; i < image.Pixels.size(); ++i) {
        rgb[3 * i] = static_cast<unsigned char>(image.Pixels[i] >> 16);
        rgb[3 * i + 1] = static_cast<unsigned char>(image.Pixels[i] >> 8);
        rgb[3 * i + 2] = static_cast<unsigned char>(image.Pixels[i]);
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.Width);
    png.height = static_cast<png_uint_32>(image.Height);
    png.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr))
        Fail(path + ": " + png.message);
}

int ParseInt(const char* text) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < -100000 || v > 100000)
        Fail(std::string("not a number: '") + text + "'");
    return static_cast<int>(v);
}

Region ParseRegion(const char* text, const Image& image) {
    Region r;
    if (text == nullptr) {
        r.W = image.Width;
        r.H = image.Height;
        return r;
    }
    int v[4];
    std::string s(text);
    for (int i = 0; i < 4; ++i) {
        const size_t comma = s.find(',');
        if ((comma == std::string::npos) != (i == 3)) Fail(std::string("bad region '") + text + "'");
        v[i] = ParseInt(s.substr(0, comma).c_str());
        if (comma != std::string::npos) s.erase(0, comma + 1);
    }
    // Cut to the image.
    const int x0 = v[0] < 0 ? 0 : v[0], y0 = v[1] < 0 ? 0 : v[1];
    int x1 = v[0] + v[2], y1 = v[1] + v[3];
    if (x1 > image.Width) x1 = image.Width;
    if (y1 > image.Height) y1 = image.Height;
    r.X = x0;
    r.Y = y0;
    r.W = x1 > x0 ? x1 - x0 : 0;
    r.H = y1 > y0 ? y1 - y0 : 0;
    return r;
}

int Compare(const Image& a, const Image& b, const char* regionText) {
    if (a.Width != b.Width || a.Height != b.Height) {
        std::printf("sizes differ: %dx%d against %dx%d\n", a.Width, a.Height, b.Width, b.Height);
        return 1;
    }
    const Region r = ParseRegion(regionText, a);
    long differ = 0;
    int fx = -1, fy = -1;
    for (int y = r.Y; y < r.Y + r.H; ++y)
        for (int x = r.X; x < r.X + r.W; ++x)
            if (a.At(x, y) != b.At(x, y)) {
                if (differ++ == 0) {
                    fx = x;
                    fy = y;
                }
            }
    if (differ == 0) {
        std::printf("equal\n");
        return 0;
    }
    std::printf("%ld pixels differ; first at (%d,%d): %06X against %06X\n", differ, fx, fy,
                a.At(fx, fy), b.At(fx, fy));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) Fail("usage: screen-tool png|size|compare|hash|count|pixel|locate|lit-outside IMAGE ...");
    const std::string command = argv[1];
    const Image image = Read(argv[2]);
    if (command == "png" && argc == 4) {
        WritePng(image, argv[3]);
        return 0;
    }
    if (command == "size" && argc == 3) {
        std::printf("%d %d\n", image.Width, image.Height);
        return 0;
    }
    if (command == "compare" && (argc == 4 || argc == 5)) {
        return Compare(image, Read(argv[3]), argc == 5 ? argv[4] : nullptr);
    }
    if (command == "hash" && (argc == 3 || argc == 4)) {
        const Region r = ParseRegion(argc == 4 ? argv[3] : nullptr, image);
        uint64_t h = 1469598103934665603ull;  // FNV-1a over the region's pixels
        for (int y = r.Y; y < r.Y + r.H; ++y)
            for (int x = r.X; x < r.X + r.W; ++x) {
                const uint32_t p = image.At(x, y);
                for (int i = 0; i < 3; ++i) {
                    h ^= (p >> (8 * i)) & 0xFFu;
                    h *= 1099511628211ull;
                }
            }
        std::printf("%016llx\n", static_cast<unsigned long long>(h));
        return 0;
    }
    if (command == "count" && (argc == 4 || argc == 5)) {
        char* end = nullptr;
        const unsigned long colour = std::strtoul(argv[3], &end, 16);
        if (end == argv[3] || *end != '\0' || colour > 0xFFFFFFul) Fail("bad colour");
        const Region r = ParseRegion(argc == 5 ? argv[4] : nullptr, image);
        long n = 0;
        for (int y = r.Y; y < r.Y + r.H; ++y)
            for (int x = r.X; x < r.X + r.W; ++x)
                if (image.At(x, y) == colour) ++n;
        std::printf("%ld\n", n);
        return 0;
    }
    if (command == "lit-outside" && argc >= 4) {
        const Region box = ParseRegion(argv[3], image);
        std::vector<Region> skips;
        for (int i = 4; i < argc; ++i) skips.push_back(ParseRegion(argv[i], image));
        const auto inside = [](const Region& r, int x, int y) {
            return x >= r.X && x < r.X + r.W && y >= r.Y && y < r.Y + r.H;
        };
        long n = 0;
        for (int y = 0; y < image.Height; ++y)
            for (int x = 0; x < image.Width; ++x) {
                if (image.At(x, y) == 0 || inside(box, x, y)) continue;
                bool skipped = false;
                for (const Region& skip : skips) skipped = skipped || inside(skip, x, y);
                if (!skipped) ++n;
            }
        std::printf("%ld\n", n);
        return 0;
    }
    if (command == "locate" && (argc == 4 || argc == 5)) {
        char* end = nullptr;
        const unsigned long colour = std::strtoul(argv[3], &end, 16);
        if (end == argv[3] || *end != '\0' || colour > 0xFFFFFFul) Fail("bad colour");
        const Region r = ParseRegion(argc == 5 ? argv[4] : nullptr, image);
        int left = image.Width, top = image.Height, right = -1, bottom = -1;
        for (int y = r.Y; y < r.Y + r.H; ++y)
            for (int x = r.X; x < r.X + r.W; ++x)
                if (image.At(x, y) == colour) {
                    if (x < left) left = x;
                    if (x > right) right = x;
                    if (y < top) top = y;
                    if (y > bottom) bottom = y;
                }
        if (right < 0) {
            std::printf("none\n");
            return 1;
        }
        std::printf("%d %d\n", (left + right) / 2, (top + bottom) / 2);
        return 0;
    }
    if (command == "pixel" && argc == 5) {
        const int x = ParseInt(argv[3]), y = ParseInt(argv[4]);
        if (x < 0 || y < 0 || x >= image.Width || y >= image.Height) Fail("pixel outside the image");
        std::printf("%06X\n", image.At(x, y));
        return 0;
    }
    Fail("bad use; see the comment at the top of screen_tool.cpp");
}
