// pelmorath-render: one repaint of a board, without a display.
//
//   pelmorath-render SCRIPT [--png FILE] [--size WxH] [--scale N] [--pan X,Y]
//                    [--drill-offset X,Y] [--mirrored 0|1] [--travel-moves 0|1]
//                    [--anchor X,Y] [--mouse X,Y] [--trace FILE] [--align] [--fit] [--strict]
//                    [--units thou|mm|inch] [--mark X,Y] [--key-panel]
//   pelmorath-render --help | --version
//
// It paints exactly one frame on an offscreen window through the viewer's own
// repaint, prints the status line and the readout as drawn, and can write the
// picture as a PNG and every drawing operation as a trace. It reads no settings.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/pelmorath_platform.h"
#include "pelmorath_version.h"
#include "png_writer.h"
#include "render/drill_alignment.h"
#include "render/frame_painter.h"
#include "render/job_problems.h"
#include "render/preview_state.h"
#include "render/units.h"
#include "render/view_fit.h"
#include "shell/board_files.h"
#include "shell/identity.h"
#include "shell/shell.h"

namespace {

const char kUsage[] =
    "usage: pelmorath-render SCRIPT [--png FILE] [--size WxH] [--scale N] [--pan X,Y] "
    "[--drill-offset X,Y] [--mirrored 0|1] [--travel-moves 0|1] [--anchor X,Y] [--mouse X,Y] [--trace FILE] [--align] "
    "[--fit] [--strict] [--units thou|mm|inch] [--mark X,Y] [--key-panel]";

// The exit code of --strict when a reading ran into a problem (1 is a failure
// of the renderer itself, 2 a bad command line).
constexpr int ExitProblems = 3;

struct Options {
    const char* script = nullptr;
    const char* png = nullptr;
    const char* trace = nullptr;
    int width = 1200;
    int height = 900;
    View view;  // a first run's
    int anchorX = 0, anchorY = 0;
    int mouseX = 0, mouseY = 0;
    bool anchorGiven = false;
    bool markGiven = false;
    int markX = 0, markY = 0;  // board thou
    bool align = false;
    bool fit = false;
    bool strict = false;
    bool keyPanel = false;
};

[[noreturn]] void UsageError(const std::string& what) {
    std::fprintf(stderr, "pelmorath-render: %s; %s\n", what.c_str(), kUsage);
    std::exit(2);
}

bool ParseInt(const char* text, long min, long max, int* out) {
    if (text == nullptr || *text == '\0') return false;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < min || value > max) return false;
    *out = static_cast<int>(value);
    return true;
}

// "A<sep>B" with two ints.
bool ParsePair(const char* text, char separator, long min, long max, int* a, int* b) {
    const char* sep = std::strchr(text, separator);
    if (sep == nullptr) return false;
    const std::string first(text, static_cast<size_t>(sep - text));
    return ParseInt(first.c_str(), min, max, a) && ParseInt(sep + 1, min, max, b);
}

// The options that set the view: one field, or two given as "A,B".
struct ViewOption {
    const char* Name;
    int View::*First;
    int View::*Second;  // null for one field
    long Min, Max;
};
constexpr ViewOption ViewOptions[] = {
    {"--scale", &View::Scale, nullptr, 1, INT_MAX},
    {"--pan", &View::XOffset, &View::YOffset, INT_MIN, INT_MAX},
    {"--drill-offset", &View::XDrillOffset, &View::YDrillOffset, INT_MIN, INT_MAX},
    {"--mirrored", &View::Mirrored, nullptr, 0, 1},
    {"--travel-moves", &View::TravelMoves, nullptr, 0, 1},
};

const ViewOption* FindViewOption(const std::string& name) {
    for (const ViewOption& option : ViewOptions)
        if (name == option.Name) return &option;
    return nullptr;
}

bool ParseViewOption(const ViewOption& option, const char* value, View* view) {
    if (option.Second == nullptr) return ParseInt(value, option.Min, option.Max, &(view->*option.First));
    return ParsePair(value, ',', option.Min, option.Max, &(view->*option.First), &(view->*option.Second));
}

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "--", 2) != 0 || std::strcmp(arg, "--") == 0) {
            if (std::strcmp(arg, "--") == 0 && i + 1 < argc) arg = argv[++i];
            if (o.script != nullptr) UsageError(std::string("more than one board script: '") + arg + "'");
            o.script = arg;
            continue;
        }
        std::string name(arg);
        const char* value = nullptr;
        const size_t eq = name.find('=');
        if (eq != std::string::npos) {
            value = arg + eq + 1;
            name.resize(eq);
        } else if (name == "--help") {
            std::printf("%s\n       pelmorath-render --help | --version\n", kUsage);
            std::exit(0);
        } else if (name == "--version") {
            std::printf("pelmorath-render %s\n", PELMORATH_VERSION);
            std::exit(0);
        } else if (name == "--align") {
            o.align = true;
            continue;
        } else if (name == "--fit") {
            o.fit = true;
            continue;
        } else if (name == "--strict") {
            o.strict = true;
            continue;
        } else if (name == "--key-panel") {
            o.keyPanel = true;
            continue;
        } else {
            // An unknown option is named as such, also as the last argument.
            static const char* const ValueOptions[] = {"--png",   "--trace", "--size", "--anchor",
                                                       "--mouse", "--mark",  "--units"};
            if (std::find(std::begin(ValueOptions), std::end(ValueOptions), name) == std::end(ValueOptions) &&
                FindViewOption(name) == nullptr)
                UsageError("unknown option " + name);
            if (i + 1 >= argc) UsageError(name + " needs a value");
            value = argv[++i];
        }
        if (name == "--align" || name == "--fit" || name == "--strict" || name == "--key-panel")
            UsageError(name + " takes no value");
        const std::string bad = "bad value for " + name + ": '" + value + "'";
        if (const ViewOption* option = FindViewOption(name)) {
            if (!ParseViewOption(*option, value, &o.view)) UsageError(bad);
        } else if (name == "--png") {
            o.png = value;
        } else if (name == "--trace") {
            o.trace = value;
        } else if (name == "--size") {
            if (!ParsePair(value, 'x', 1, 16384, &o.width, &o.height)) UsageError(bad);
        } else if (name == "--anchor") {
            if (!ParsePair(value, ',', 0, 65535, &o.anchorX, &o.anchorY)) UsageError(bad);
            o.anchorGiven = true;
        } else if (name == "--mark") {
            if (!ParsePair(value, ',', INT_MIN, INT_MAX, &o.markX, &o.markY)) UsageError(bad);
            o.markGiven = true;
        } else if (name == "--units") {
            LengthUnit unit = LengthUnit::Thou;
            if (!ParseUnitName(value, &unit)) UsageError(bad);
            o.view.Units = UnitSetting(unit);
        } else if (name == "--mouse") {
            if (!ParsePair(value, ',', 0, 65535, &o.mouseX, &o.mouseY)) UsageError(bad);
        } else {
            UsageError("unknown option " + name);
        }
    }
    if (o.script == nullptr) UsageError("no board script given");
    // A check needs a board to check; the empty path is drawn as the viewer draws it.
    if (o.strict && o.script[0] == '\0') UsageError("--strict needs a board script, not an empty path");
    if (!ScriptPathFits(std::strlen(o.script)))
        UsageError("the board script path is longer than " + std::to_string(MaxScriptPathLength) + " characters");
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = ParseOptions(argc, argv);

    if (!SelectWindowBackend(WindowBackend::Offscreen)) return 1;
    PreviewStateRecord& s = PreviewState;
    // The files as given, without the viewer's per-board memory.
    OpenBoardFiles(nullptr, o.script);
    s.View = o.view;
    s.Readout.AnchorX = o.anchorX;
    s.Readout.AnchorY = o.anchorY;
    s.Readout.MouseX = o.mouseX;
    s.Readout.MouseY = o.mouseY;
    CreatePalette();
    // The key's action, from the view the other options set.
    if (o.align) {
        const DrillFit fit = AlignDrillOffset();
        if (!fit.Found) std::fprintf(stderr, "%s\n", fit.Note.c_str());
    }

    // The viewer's own window class: its background, its own context, its procedure.
    RegisterWindowClass();
    s.Handles.WindowHandle = CreateWindowExA(0, WindowClassName, "Pelmorath Preview", 0, 0, 0, o.width, o.height,
                                             nullptr, nullptr, nullptr, nullptr);
    if (s.Handles.WindowHandle == nullptr) {
        std::fprintf(stderr, "pelmorath-render: cannot create a %dx%d offscreen window\n", o.width,
                     o.height);
        return 1;
    }
    // The key's action, last, in the client area of that size.
    if (o.fit) {
        RECT client{};
        GetClientRect(s.Handles.WindowHandle, &client);
        FitViewToClient(client.right - client.left, client.bottom - client.top);
    }
    // The board point measured from: given, or under the anchor as a click there marks it.
    if (o.markGiven) {
        s.Board.MarkSet = true;
        s.Board.MarkX = o.markX;
        s.Board.MarkY = o.markY;
    } else if (o.anchorGiven && o.view.Units != UnitSetting(LengthUnit::Thou)) {
        SetMeasureMark(o.anchorX, o.anchorY);
    }
    s.KeyPanel.Shown = o.keyPanel;

    FILE* trace = nullptr;
    if (o.trace != nullptr) {
        trace = std::fopen(o.trace, "w");
        if (trace == nullptr) {
            std::fprintf(stderr, "pelmorath-render: cannot write '%s': %s\n", o.trace, std::strerror(errno));
            return 1;
        }
        SetDrawTrace(trace);
    }
    InvalidateRect(s.Handles.WindowHandle, nullptr, TRUE);
    PaintFrame(s.Handles.WindowHandle);
    if (trace != nullptr) {
        SetDrawTrace(nullptr);
        if (std::fclose(trace) != 0) {
            std::fprintf(stderr, "pelmorath-render: cannot write '%s'\n", o.trace);
            return 1;
        }
    }

    char status[256];
    FormatStatusLine(status, sizeof status);
    char readout[160];
    FormatReadout(readout, sizeof readout, s.Readout.MouseX, s.Readout.MouseY);
    std::printf("%s\n%s\n", status, readout);

    // Each problem of the frame once, after the readers' own messages.
    bool problems = false;
    if (o.strict) {
        for (const JobProblem& problem : ListJobProblems(s.Board.ScriptPath, s.Notes.Problems)) {
            std::fprintf(stderr, "%s\n", LocatedProblem(s.Board.ScriptPath, problem).c_str());
            problems = true;
        }
    }

    if (o.png != nullptr) {
        PlatformPixels pixels;
        if (!GetWindowPixels(s.Handles.WindowHandle, &pixels)) {
            std::fprintf(stderr, "pelmorath-render: no framebuffer to write\n");
            return 1;
        }
        const std::string error = WritePng(o.png, pixels);
        if (!error.empty()) {
            std::fprintf(stderr, "pelmorath-render: %s\n", error.c_str());
            return 1;
        }
    }
    if (std::fflush(stdout) != 0) return 1;
    return problems ? ExitProblems : 0;
}
