// The headless renderer's command line: both option forms, defaults, and
// one-line usage errors with exit code 2.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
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

TEST(RenderOptions, TheUsageErrorNamesWhatWasWrong) {
    const struct {
        const char* args;
        const char* says;
    } cases[] = {
        {"holes.scr --bogus", "pelmorath-render: unknown option --bogus; usage: "},  // last on the line
        {"--bogus holes.scr", "pelmorath-render: unknown option --bogus; usage: "},  // the script is not its value
        {"holes.scr --bogus=1", "pelmorath-render: unknown option --bogus; usage: "},
        {"holes.scr --png", "pelmorath-render: --png needs a value; usage: "},
        {"holes.scr --drill-offset", "pelmorath-render: --drill-offset needs a value; usage: "},
        {"holes.scr --fit=1", "pelmorath-render: --fit takes no value; usage: "},
    };
    for (const auto& c : cases) {
        const Outcome o = Render(c.args);
        EXPECT_EQ(o.code, 2) << c.args;
        EXPECT_EQ(o.err.rfind(c.says, 0), 0u) << c.args << ": " << o.err;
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

// A folder of boards written for one test, removed at its end.
class BoardFolder {
public:
    BoardFolder() : path_(fs::temp_directory_path() / ("pelmorath-boards-" + std::to_string(getpid()))) {
        fs::create_directories(path_);
    }
    ~BoardFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string Write(const std::string& name, const std::string& text) const {
        std::ofstream(path_ / name, std::ios::binary) << text;
        return (path_ / name).string();
    }
    std::string Path(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

TEST(RenderStrict, WithoutProblemsNothingChanges) {
    for (const char* board : {"holes.scr", "zoomed.scr --scale 5 --trace /dev/null"}) {
        SCOPED_TRACE(board);
        const Outcome plain = Render(board);
        const Outcome strict = Render(std::string(board) + " --strict");
        EXPECT_EQ(strict.code, 0);
        EXPECT_EQ(strict.out, plain.out);
        EXPECT_EQ(strict.err, "");
    }
}

TEST(RenderStrict, EachProblemOnceAsFileLineMessageAndCodeThree) {
    BoardFolder boards;
    const std::string typo = boards.Write("typo.scr", "layer 1\nwire (0 0) (1 1)\nwrie (1 1) (2 2)\n");
    boards.Write("typo.drd", "T1\nX0Y0\n");
    const std::string holes = boards.Write("holes.scr", "wire (0 0) (1 1)\n");
    boards.Write("holes.drd", "%\nT1\nX0Y0\nX10Y\n");
    const std::string nodrill = boards.Write("nodrill.scr", "wire (0 0) (1 1)\n");
    const std::string missing = boards.Path("missing.scr");
    const std::string base = boards.Path("");
    const struct {
        std::string Script;
        std::string Usual;    // the readers' messages, as without --strict
        std::string Located;  // the lines --strict adds after them
        std::string Rows;     // the problem rows in the frame's trace
    } cases[] = {
        {typo, "unknown command in script\nunknown command in script\n",
         typo + ":3: unknown command in script (the rest of the file is not drawn)\n",
         "TextOutA 10 90 \"typo.scr line 3: unknown command in script (the rest of the file is not drawn)\"\n"},
        {holes, "bad format: 'X10Y\n'\n", base + "holes.drd:4: bad format in drill file (the rest of the file is not drawn)\n",
         "TextOutA 10 90 \"holes.drd line 4: bad format in drill file (the rest of the file is not drawn)\"\n"},
        {nodrill, "couldn't get excellon file '" + base + "nodrill.drd'\n", base + "nodrill.drd: no drill file\n",
         "TextOutA 10 90 \"nodrill.drd: no drill file\"\n"},
        {missing,
         "cannot open '" + missing + "'\ncannot open '" + missing + "'\ncouldn't get excellon file '" + base +
             "missing.drd'\n",
         missing + ": cannot open the board script\n" + base + "missing.drd: no drill file\n",
         "TextOutA 10 90 \"missing.scr: cannot open the board script\"\nTextOutA 10 110 \"missing.drd: no drill file\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Script);
        const Outcome plain = Render("'" + c.Script + "' --trace '" + boards.Path("trace") + "'");
        EXPECT_EQ(plain.code, 0);
        EXPECT_EQ(plain.err, c.Usual);
        std::string rows;
        std::istringstream trace(Slurp(boards.Path("trace")));
        for (std::string line; std::getline(trace, line);)
            if (line.rfind("TextOutA 10 90 ", 0) == 0 || line.rfind("TextOutA 10 110 ", 0) == 0) rows += line + "\n";
        EXPECT_EQ(rows, c.Rows);
        const Outcome strict = Render("'" + c.Script + "' --strict");
        EXPECT_EQ(strict.code, 3);
        EXPECT_EQ(strict.out, plain.out);
        EXPECT_EQ(strict.err, c.Usual + c.Located);
        // Once, although --fit and --align read both files again.
        const Outcome more = Render("'" + c.Script + "' --strict --fit --align");
        EXPECT_EQ(more.code, 3);
        EXPECT_EQ(more.err.substr(more.err.size() - c.Located.size()), c.Located);
        EXPECT_EQ(more.err.find(c.Located), more.err.size() - c.Located.size());
    }
}

TEST(RenderStrict, NeedsABoardAndTakesNoValue) {
    for (const char* args : {"'' --strict", "holes.scr --strict=1", "holes.scr --fit=yes"}) {
        SCOPED_TRACE(args);
        const Outcome o = Render(args);
        EXPECT_EQ(o.code, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err.rfind("pelmorath-render: ", 0), 0u) << o.err;
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
    }
    // Without --strict the empty path is drawn as the viewer draws it.
    EXPECT_EQ(Render("''").code, 0);
}

TEST(RenderFit, TheFrameOfTheFittedViewAfterTheOtherOptions) {
    BoardFolder boards;
    // 3937 thou on one row: Scale 11 in a 400 x 400 client area (see the
    // unit tests of the fit), the origin at column 378 mirrored, 21 not, row 244.
    const std::string line = boards.Write("line.scr", "wire (0 0) (104 0)\n");
    boards.Write("line.drd", "%\n");
    const struct {
        std::string Fitted, Given;
    } cases[] = {
        {"--fit", "--scale 11 --pan 358,-556"},
        {"--scale 3 --pan 5,5 --fit --mirrored 0", "--scale 11 --pan 1,-556 --mirrored 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fitted);
        const std::string common = "'" + line + "' --size 400x400 --trace '" + boards.Path("trace") + "' ";
        const Outcome fitted = Render(common + c.Fitted);
        const std::string fittedTrace = Slurp(boards.Path("trace"));
        const Outcome given = Render(common + c.Given);
        EXPECT_EQ(fitted.code, 0);
        EXPECT_EQ(fitted.out, given.out);
        EXPECT_EQ(fitted.out.substr(0, fitted.out.find(';')), "11 thou per pixel");
        EXPECT_FALSE(fittedTrace.empty());
        EXPECT_EQ(fittedTrace, Slurp(boards.Path("trace")));
    }
}

TEST(RenderFit, AnEmptyJobKeepsTheViewGiven) {
    BoardFolder boards;
    const std::string empty = boards.Write("empty.scr", "layer 1\n");
    boards.Write("empty.drd", "");
    const Outcome fitted = Render("'" + empty + "' --scale 4 --pan 7,8 --fit --trace '" + boards.Path("a") + "'");
    const Outcome given = Render("'" + empty + "' --scale 4 --pan 7,8 --trace '" + boards.Path("b") + "'");
    EXPECT_EQ(fitted.code, 0);
    EXPECT_EQ(fitted.out, given.out);
    EXPECT_EQ(Slurp(boards.Path("a")), Slurp(boards.Path("b")));
}

}  // namespace

namespace {

// The renderer reads no store and opens the file it is given: with a store
// that would say so if it were read (a named pipe in its place), a drill
// file given as the script is drawn as a script, not as its board's.
TEST(RenderOptions, ReadsNoStoreAndOpensTheFileAsGiven) {
    const fs::path config = fs::temp_directory_path() / ("pelmorath-nostore-" + std::to_string(getpid()));
    fs::create_directories(config / "pelmorath-preview");
    fs::permissions(config, fs::perms::owner_all);
    fs::permissions(config / "pelmorath-preview", fs::perms::owner_all);
    ASSERT_EQ(mkfifo((config / "pelmorath-preview" / "registry.reg").c_str(), 0600), 0);
    const char* saved = getenv("XDG_CONFIG_HOME");
    const std::string kept = saved != nullptr ? saved : "";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const Outcome o = Render("holes.drd");
    if (saved != nullptr) {
        setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
    fs::remove_all(config);
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.err.find("settings store"), std::string::npos) << o.err;
    // holes.drd read as the script (and as its own drill file).
    EXPECT_EQ(o.err, "unknown command in script\nunknown command in script\n");
}

TEST(RenderUnits, TheStatusLineAndTheBoardReadoutInTheUnitGiven) {
    // At Scale 2, from a mark at board (100, 50) thou: the mouse three pixels
    // right of the mark's pixel (70, 775) and four up is 6 and 8 thou away, not mirrored.
    const Outcome mm = Render("holes.scr --units mm --scale 2 --mirrored 0 --mark 100,50 --mouse 73,771");
    EXPECT_EQ(mm.code, 0);
    EXPECT_EQ(mm.out.substr(0, mm.out.find(';')), "0.0508 mm per pixel");
    EXPECT_NE(mm.out.find("\n(dx, dy) = (0.1524, 0.2032) mm; distance 0.2540 mm"), std::string::npos) << mm.out;
    const Outcome inch = Render("holes.scr --units=inch --scale 2 --mirrored 0 --mark 100,50 --mouse 73,771");
    EXPECT_EQ(inch.code, 0);
    EXPECT_NE(inch.out.find("\n(dx, dy) = (0.006, 0.008) in; distance 0.010 in"), std::string::npos) << inch.out;
    // Thou keeps the readout of the window, from the anchor.
    const Outcome thou = Render("holes.scr --units thou --anchor 70,776 --mouse 73,772");
    EXPECT_NE(thou.out.find("\n(dx, dy) = (3, -4) thou"), std::string::npos) << thou.out;
    EXPECT_EQ(thou.out, Render("holes.scr --anchor 70,776 --mouse 73,772").out);
    // Without --mark, the board point under the anchor: the mouse on it reads 0.
    const Outcome anchored = Render("holes.scr --units mm --scale 3 --anchor 200,300 --mouse 200,300");
    EXPECT_NE(anchored.out.find("\n(dx, dy) = (0.0000, 0.0000) mm; distance 0.0000 mm"), std::string::npos)
        << anchored.out;
}

TEST(RenderUnits, BadUnitsAndMarksAreUsageErrors) {
    for (const char* args : {"holes.scr --units", "holes.scr --units cm", "holes.scr --units MM",
                             "holes.scr --mark 1", "holes.scr --mark a,b", "holes.scr --key-panel=1"}) {
        const Outcome o = Render(args);
        EXPECT_EQ(o.code, 2) << args;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << args << ": " << o.err;
    }
}

TEST(RenderUnits, TheKeyPanelIsDrawnOverTheFrame) {
    const fs::path trace = fs::temp_directory_path() / ("pelmorath-panel-" + std::to_string(getpid()) + ".trace");
    const Outcome o = Render("holes.scr --size 400x400 --key-panel --trace '" + trace.string() + "'");
    EXPECT_EQ(o.code, 0);
    const std::string lines = Slurp(trace);
    fs::remove(trace);
    EXPECT_NE(lines.find("TextOutA 18 18 \"Keys (any key or click closes)\""), std::string::npos);
    EXPECT_NE(lines.find("\"F1 or ?\""), std::string::npos);
}

}  // namespace
