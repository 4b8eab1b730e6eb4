// Shared by the text tests: a memory context with helpers to read its
// pixels, and a fixture that pins the font to the packaged Tahoma-metric
// font so that pixel facts do not depend on what fontconfig knows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi/font_face.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/pelmorath_platform.h"

namespace text_test {

inline constexpr const char* TahomaMetricFile = "/usr/share/wine/fonts/tahoma.ttf";
inline constexpr uint32_t Marker = 0x123456;  // what the framebuffer holds before the text
inline constexpr COLORREF Background = RGB(0, 0, 160);
inline constexpr COLORREF Ink = RGB(255, 255, 0);

inline HFONT Tahoma16() {
    return CreateFontA(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma");
}

// A memory context filled with Marker, drawing Ink on Background in Tahoma 16.
class Canvas {
public:
    Canvas(int width, int height) : dc_(CreateMemoryDC(width, height)) {
        if (!dc_) return;
        Fill(Marker);
        SetBkColor(dc_, Background);
        SetTextColor(dc_, Ink);
        SelectObject(dc_, Tahoma16());
    }
    ~Canvas() {
        if (dc_) DeleteMemoryDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC Dc() const { return dc_; }
    pelmorath::gdi::DeviceContext* Context() const { return pelmorath::gdi::LiveContext(dc_); }
    int Width() const { return View().Width; }
    int Height() const { return View().Height; }

    void Fill(uint32_t pixel) {
        RECT all{0, 0, Width(), Height()};
        pelmorath::gdi::FillRect(Context(), all, pixel);
    }
    uint32_t At(int x, int y) const {
        const PlatformPixels view = View();
        return view.Pixels[size_t(y) * size_t(view.Stride) + size_t(x)];
    }
    bool Draw(int x, int y, const std::string& text) {
        return TextOutA(dc_, x, y, text.data(), int(text.size())) != FALSE;
    }

private:
    PlatformPixels View() const {
        PlatformPixels view;
        if (!GetDCPixels(dc_, &view)) view = PlatformPixels{};
        return view;
    }

    HDC dc_;
};

// Pins the font search to the Tahoma-metric file alone, and puts the normal
// search back afterwards.
class PinnedFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(TahomaMetricFile))
            << TahomaMetricFile << " is missing: install the fonts-wine package";
        pelmorath::gdi::FontSearch search;
        search.UseFontconfig = false;
        search.TahomaMetricFile = TahomaMetricFile;
        search.UseDefaultSans = false;
        pelmorath::gdi::SetFontSearchForTest(search);
    }
    void TearDown() override { pelmorath::gdi::SetFontSearchForTest(pelmorath::gdi::FontSearch{}); }
};

}  // namespace text_test
