// The headless renderer's command line: both option forms, defaults, and
// one-line usage errors with exit code 2.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int code = -1;
    std::string out, err;
};

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Outcome Render(const std::string& args) {
    const fs::path dir = fs::temp_directory_path() / ("pelmorath-options-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string command = "cd '" PELMORATH_FIXTURES "/golden' && '" PELMORATH_RENDER "' " + args +
                                " >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    const int status = std::system(command.c_str());
    Outcome o;
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.out = Slurp(dir / "out");
    o.err = Slurp(dir / "err");
    fs::remove_all(dir);
    return o;
}

TEST(RenderOptions, ValueAfterEqualsOrAsTheNextArgument) {
    const Outcome spaced = Render("holes.scr --pan -40,20 --drill-offset -3,-4 --scale 3 --mouse 30,40");
    const Outcome joined = Render("holes.scr --pan=-40,20 --drill-offset=-3,-4 --scale=3 --mouse=30,40");
    EXPECT_EQ(spaced.code, 0);
    EXPECT_EQ(spaced.out, joined.out);
    EXPECT_NE(spaced.out.find("3 thou per pixel; drill offset (-3,-4);"), std::string::npos) << spaced.out;
    EXPECT_NE(spaced.out.find("(dx, dy) = (90, 120) thou"), std::string::npos) << spaced.out;
}

TEST(RenderOptions, DefaultsAreThoseOfAFirstRun) {
    const Outcome o = Render("holes.scr");
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.out.substr(0, o.out.find(';')), "1 thou per pixel");
    EXPECT_NE(o.out.find("drill offset (0,0)"), std::string::npos);
    EXPECT_NE(o.out.find("; mirrored\n"), std::string::npos);
    EXPECT_NE(o.out.find("(dx, dy) = (0, 0) thou"), std::string::npos);
}

TEST(RenderOptions, BadOptionsGiveOneLineAndCodeTwo) {
    const char* bad[] = {
        "",                               // no script
        "holes.scr --scale 0",            // Scale is at least 1
        "holes.scr --scale x",
        "holes.scr --size 10",            // WxH
        "holes.scr --size 0x10",
        "holes.scr --pan 1",              // X,Y
        "holes.scr --pan 1,2,3",
        "holes.scr --mirrored 2",
        "holes.scr --travel-moves -1",
        "holes.scr --pan 99999999999,0",  // beyond 32 bits
        "holes.scr --frobnicate 1",
        "holes.scr --png",                // value missing
        "holes.scr other.scr",
    };
    for (const char* args : bad) {
        const Outcome o = Render(args);
        EXPECT_EQ(o.code, 2) << args;
        EXPECT_EQ(o.out, "") << args;
        ASSERT_FALSE(o.err.empty()) << args;
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "not one line for '" << args << "': " << o.err;
        EXPECT_EQ(o.err.rfind("pelmorath-render: ", 0), 0u) << o.err;
    }
}

TEST(RenderOptions, ThePngIsWrittenAtTheClientSize) {
    const fs::path png = fs::temp_directory_path() / ("pelmorath-options-" + std::to_string(getpid()) + ".png");
    const Outcome o = Render("holes.scr --size 123x45 --png '" + png.string() + "'");
    EXPECT_EQ(o.code, 0) << o.err;
    const std::string bytes = Slurp(png);
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    // The IHDR width and height, big-endian.
    auto be32 = [&](size_t at) {
        return (static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) << 24) |
               (static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
               (static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
               static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 3]));
    };
    EXPECT_EQ(be32(16), 123u);
    EXPECT_EQ(be32(20), 45u);
    fs::remove(png);
}

TEST(RenderOptions, AnUnwritablePngIsAnErrorNotASilentSuccess) {
    const Outcome o = Render("holes.scr --png /nonexistent-folder/frame.png");
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.err.find("cannot write '/nonexistent-folder/frame.png'"), std::string::npos) << o.err;
}

}  // namespace
