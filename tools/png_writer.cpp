#include "png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

std::string WritePng(const char* path, const PlatformPixels& pixels) {
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return std::string("cannot write '") + path + "': " + std::strerror(errno);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return "out of memory while writing the PNG";
    }
    std::vector<png_byte> row(static_cast<size_t>(pixels.Width) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return std::string("cannot write '") + path + "'";
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.Width),
                 static_cast<png_uint_32>(pixels.Height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < pixels.Height; ++y) {
        const uint32_t* src = pixels.Pixels + static_cast<size_t>(y) * static_cast<size_t>(pixels.Stride);
        for (int x = 0; x < pixels.Width; ++x) {
            row[3 * static_cast<size_t>(x)] = static_cast<png_byte>(src[x] >> 16);
            row[3 * static_cast<size_t>(x) + 1] = static_cast<png_byte>(src[x] >> 8);
            row[3 * static_cast<size_t>(x) + 2] = static_cast<png_byte>(src[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    const bool closed = std::fclose(file) == 0;
    if (!closed) return std::string("cannot write '") + path + "': " + std::strerror(errno);
    return {};
}
