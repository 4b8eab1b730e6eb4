// Golden frames: pelmorath-render's picture, trace and printed texts for small
// boards, compared with committed references.
//
// When a reference must change (a deliberate change of what is drawn), run
//   PELMORATH_REGENERATE_GOLDEN=1 build/tests/golden/golden_frames
// then look at every changed PNG under tests/fixtures/golden/ by eye before
// committing it.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct GoldenCase {
    const char* name;
    const char* args;
};

const GoldenCase kCases[] = {
    {"holes", "--size 600x400 --pan 500,-450 --anchor 100,100 --mouse 300,200"},
    {"zoomed", "--size 500x300 --scale 5 --pan 440,-600 --drill-offset -200,-600"},
    {"unmirrored", "--size 500x300 --scale 2 --mirrored 0 --pan 40,-600 --drill-offset=100,-50"},
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

bool ReadPng(const fs::path& path, Image* out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    out->width = static_cast<int>(image.width);
    out->height = static_cast<int>(image.height);
    out->rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr)) return false;
    return true;
}

// Rows of the four text lines, which depend on the fonts of the machine.
bool IsTextRow(int y) {
    for (int top : {10, 30, 50, 70})
        if (y >= top && y < top + 16) return true;
    return false;
}

class GoldenFrame : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenFrame, MatchesReference) {
    const GoldenCase& c = GetParam();
    const fs::path fixtures = fs::path(PELMORATH_FIXTURES) / "golden";
    const fs::path work = fs::temp_directory_path() / ("pelmorath-golden-" + std::string(c.name) + "-" +
                                                       std::to_string(getpid()));
    fs::create_directories(work);
    const fs::path png = work / "frame.png";
    const fs::path trace = work / "frame.trace";
    const fs::path out = work / "frame.out";
    // The script path is relative so that the messages and traces do not depend on the checkout.
    const std::string command = "cd '" + fixtures.string() + "' && '" PELMORATH_RENDER "' " + c.name +
                                ".scr " + c.args + " --png '" + png.string() + "' --trace '" +
                                trace.string() + "' >'" + out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

    const fs::path refPng = fixtures / (std::string(c.name) + ".png");
    const fs::path refTrace = fixtures / (std::string(c.name) + ".trace");
    const fs::path refOut = fixtures / (std::string(c.name) + ".out");
    if (std::getenv("PELMORATH_REGENERATE_GOLDEN") != nullptr) {
        fs::copy_file(png, refPng, fs::copy_options::overwrite_existing);
        fs::copy_file(trace, refTrace, fs::copy_options::overwrite_existing);
        fs::copy_file(out, refOut, fs::copy_options::overwrite_existing);
        GTEST_SKIP() << "regenerated the references of " << c.name << "; review them by eye";
    }
    const char* hint = "if this change is deliberate, regenerate with PELMORATH_REGENERATE_GOLDEN=1 "
                       "build/tests/golden/golden_frames and review the PNGs by eye";

    EXPECT_EQ(ReadFile(out), ReadFile(refOut)) << "printed texts differ; " << hint;
    EXPECT_EQ(ReadFile(trace), ReadFile(refTrace)) << "trace differs; " << hint;

    Image got, want;
    ASSERT_TRUE(ReadPng(png, &got));
    ASSERT_TRUE(ReadPng(refPng, &want)) << "no reference " << refPng << "; " << hint;
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < got.height; ++y) {
        if (IsTextRow(y)) continue;
        for (int x = 0; x < got.width; ++x) {
            const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(got.width) + static_cast<size_t>(x)) * 3;
            if (got.rgb[i] != want.rgb[i] || got.rgb[i + 1] != want.rgb[i + 1] || got.rgb[i + 2] != want.rgb[i + 2]) {
                if (differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
    }
    EXPECT_EQ(differing, 0) << "pixels differ outside the text rows, first at (" << firstX << ", " << firstY
                            << "); " << hint;
    fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Boards, GoldenFrame, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) { return info.param.name; });

}  // namespace
