// pelmorath-bench-watch: starts a program under X and measures, from outside
// it, how soon its window shows what it was asked for.
//
//   pelmorath-bench-watch [--setup KEYS] [--hold KEY --hold-keys N --reset KEY]
//                         [--idle SECONDS] [--quit KEY] [--overhead] [--timeline]
//                         -- PROGRAM ARGS...
//
// A picture counts as shown when the X server has drawn it into the window:
// every drawing into a new top-level window is reported to us by the DAMAGE
// extension, and at each report we read a band of the window's top rows
// (the viewer's status line) and keep its hash. A new hash is a new picture;
// the first band that is not all black is the first picture. Keys are sent
// through XTEST and timed from their sending; their KeyPress events are
// watched on the window too, to be sure the program got them.
//
// Steps, in order: start (process start to the first picture); the setup
// keys, one at a time; a held key (N presses at the server's repeat rate,
// then a release); the reset key
// and the same key tapped N times one at a time, which tells which picture
// shows which count of presses (the held run may show several presses in one
// picture); the idle CPU of the process; the quit key. One JSON object on
// stdout.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The band read at every report: the viewer's status line.
constexpr int BandTop = 8;
constexpr int BandRows = 22;
constexpr int BandWidth = 1024;
// No new picture for this long: the program has shown all it will.
constexpr double QuietMs = 400;
constexpr double StepTimeoutMs = 20000;

double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

struct Picture {
    double Time;
    uint64_t Hash;
};

struct Options {
    std::string Setup;
    std::string Hold;
    int HoldKeys = 0;
    std::string Reset;
    double IdleSeconds = 0;
    std::string Quit = "q";
    bool Overhead = false;
    bool Timeline = false;  // the held run's presses and pictures on stderr
    std::vector<char*> Command;
};

struct Band {
    bool Read = false;
    bool Drawn = false;  // not all black
    uint64_t Hash = 0;
};

int XErrors = 0;

int CountError(Display*, XErrorEvent*) {
    ++XErrors;
    return 0;
}

Band ReadBand(Display* display, Window window, int width, int height) {
    Band band;
    const int w = std::min(width, BandWidth);
    const int h = std::min(height - BandTop, BandRows);
    if (w <= 0 || h <= 0) return band;
    XImage* image = XGetImage(display, window, 0, BandTop, static_cast<unsigned>(w), static_cast<unsigned>(h),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return band;
    uint64_t hash = 1469598103934665603ull;
    const int rowBytes = w * image->bits_per_pixel / 8;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(image->data) + static_cast<ptrdiff_t>(y) *
                                                                                 image->bytes_per_line;
        for (int x = 0; x < rowBytes; ++x) {
            hash = (hash ^ row[x]) * 1099511628211ull;
            if (row[x] != 0) band.Drawn = true;
        }
    }
    XDestroyImage(image);
    band.Read = true;
    band.Hash = hash;
    return band;
}

// user + system time of a process, in clock ticks.
long long CpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = -1, stime = -1;
    // After the name: state is field 3, utime 14, stime 15.
    for (int n = 3; n <= 15 && (fields >> field); ++n) {
        if (n == 14) utime = std::atoll(field.c_str());
        if (n == 15) stime = std::atoll(field.c_str());
    }
    return utime < 0 || stime < 0 ? -1 : utime + stime;
}

double TicksToMs(long long ticks) { return static_cast<double>(ticks) * 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK)); }

double Median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string JsonList(const std::vector<double>& values) {
    std::string out = "[";
    char number[32];
    for (size_t i = 0; i < values.size(); ++i) {
        std::snprintf(number, sizeof number, "%s%.3f", i == 0 ? "" : ",", values[i]);
        out += number;
    }
    return out + "]";
}

class Watcher {
public:
    explicit Watcher(Display* display) : Dpy(display), Root(DefaultRootWindow(display)) {}

    bool Start(std::string* why) {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(Dpy, &eventBase, &errorBase, &major, &minor)) {
            *why = "the X server has no XTEST";
            return false;
        }
        if (!XDamageQueryExtension(Dpy, &DamageEventBase, &errorBase)) {
            *why = "the X server has no DAMAGE";
            return false;
        }
        Bool supported = False;
        // Repeats arrive as presses alone, as the program's SDL asks for too.
        XkbSetDetectableAutoRepeat(Dpy, True, &supported);
        unsigned delay = 0, interval = 0;
        if (XkbGetAutoRepeatRate(Dpy, XkbUseCoreKbd, &delay, &interval)) {
            RepeatDelayMs = static_cast<int>(delay);
            RepeatIntervalMs = static_cast<int>(interval);
        }
        // Keep the pointer off the program's window: it would move and enter.
        const int screen = DefaultScreen(Dpy);
        XWarpPointer(Dpy, None, Root, 0, 0, 0, 0, DisplayWidth(Dpy, screen) - 1, DisplayHeight(Dpy, screen) - 1);
        XSelectInput(Dpy, Root, SubstructureNotifyMask);
        XSync(Dpy, False);
        return true;
    }

    // Runs the program; its process start is taken just before the fork.
    bool Spawn(std::vector<char*>& command) {
        command.push_back(nullptr);
        XSync(Dpy, False);
        SpawnTime = NowMs();
        Child = fork();
        if (Child == 0) {
            execvp(command[0], command.data());
            _exit(127);
        }
        return Child > 0;
    }

    // Handles events until done() or the timeout; false on timeout or when
    // the program has ended.
    bool WaitFor(const std::function<bool()>& done, double timeoutMs) {
        const double end = NowMs() + timeoutMs;
        while (!done()) {
            if (ChildEnded()) return false;
            const double left = end - NowMs();
            if (left <= 0) return false;
            if (XPending(Dpy) == 0) {
                pollfd p{ConnectionNumber(Dpy), POLLIN, 0};
                poll(&p, 1, static_cast<int>(std::ceil(std::min(left, 50.0))));
            }
            // Everything read in one go was there by now.
            const double batch = NowMs();
            while (XPending(Dpy) > 0) {
                XEvent event;
                XNextEvent(Dpy, &event);
                Handle(event, batch);
            }
        }
        return true;
    }

    // Handles events until the time given.
    void WaitUntil(double when) {
        WaitFor([&] { return NowMs() >= when; }, when - NowMs());
    }

    // Waits until no new picture has come for QuietMs.
    void Settle() {
        double last = NowMs();
        size_t seen = Pictures.size();
        WaitFor(
            [&] {
                if (Pictures.size() != seen) {
                    seen = Pictures.size();
                    last = NowMs();
                }
                return NowMs() - last >= QuietMs;
            },
            StepTimeoutMs);
    }

    bool ChildEnded() {
        if (Child <= 0) return true;
        if (Ended) return true;
        int status = 0;
        if (waitpid(Child, &status, WNOHANG) == Child) {
            Ended = true;
            ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return Ended;
    }

    KeyCode Code(const std::string& key) {
        const KeySym symbol = XStringToKeysym(key.c_str());
        return symbol == NoSymbol ? 0 : XKeysymToKeycode(Dpy, symbol);
    }

    void Press(KeyCode code, bool down) {
        XTestFakeKeyEvent(Dpy, code, down ? True : False, CurrentTime);
        XFlush(Dpy);
    }

    // Taps a key and waits for the picture it brings; the time from sending
    // the press to that picture, or -1.
    double TapForPicture(KeyCode code) {
        const size_t pictures = Pictures.size();
        const size_t presses = Presses.size();
        WatchedKey = code;
        const double sent = NowMs();
        Press(code, true);
        Press(code, false);
        if (!WaitFor([&] { return Pictures.size() > pictures && Presses.size() > presses; }, StepTimeoutMs))
            return -1;
        return Pictures[pictures].Time - sent;
    }

    Display* Dpy;
    Window Root;
    int DamageEventBase = 0;
    int RepeatDelayMs = -1, RepeatIntervalMs = -1;
    pid_t Child = -1;
    bool Ended = false;
    int ExitStatus = -1;
    double SpawnTime = 0;
    Window Target = None;  // the program's window, once it has drawn
    double FirstPicture = -1;
    long long FirstPictureCpuTicks = -1;  // the program's CPU time by then
    int TargetWidth = 0, TargetHeight = 0;
    uint64_t LastHash = 0;
    std::vector<Picture> Pictures;  // each new picture of the target
    long Reports = 0;               // damage reports on the target
    KeyCode WatchedKey = 0;
    std::vector<double> Presses;  // deliveries of WatchedKey
    double BandReadMs = 0;
    long BandReads = 0;

private:
    struct Geometry {
        int Width = 0, Height = 0;
    };

    void Handle(const XEvent& event, double time) {
        if (event.type == CreateNotify) {
            const XCreateWindowEvent& e = event.xcreatewindow;
            if (e.parent != Root || e.override_redirect) return;
            Windows[e.window] = Geometry{e.width, e.height};
            XDamageCreate(Dpy, e.window, XDamageReportRawRectangles);
            XFlush(Dpy);
        } else if (event.type == DestroyNotify) {
            Windows.erase(event.xdestroywindow.window);
        } else if (event.type == ConfigureNotify) {
            const XConfigureEvent& e = event.xconfigure;
            auto it = Windows.find(e.window);
            if (it != Windows.end()) it->second = Geometry{e.width, e.height};
            if (e.window == Target) {
                TargetWidth = e.width;
                TargetHeight = e.height;
            }
        } else if (event.type == KeyPress) {
            if (event.xkey.window == Target && event.xkey.keycode == WatchedKey) Presses.push_back(time);
        } else if (event.type == DamageEventBase + XDamageNotify) {
            const auto& e = reinterpret_cast<const XDamageNotifyEvent&>(event);
            auto it = Windows.find(e.drawable);
            if (it == Windows.end()) return;
            if (Target != None && e.drawable != Target) return;
            const double before = NowMs();
            const Band band = ReadBand(Dpy, e.drawable, it->second.Width, it->second.Height);
            BandReadMs += NowMs() - before;
            ++BandReads;
            if (!band.Read) return;
            if (Target == None) {
                if (!band.Drawn) return;
                Target = e.drawable;
                TargetWidth = it->second.Width;
                TargetHeight = it->second.Height;
                FirstPicture = time;
                FirstPictureCpuTicks = CpuTicks(Child);
                // Keys go to the program's window, and we see them as it does.
                XSelectInput(Dpy, Target, KeyPressMask | StructureNotifyMask);
                XSetInputFocus(Dpy, Target, RevertToPointerRoot, CurrentTime);
                XFlush(Dpy);
            }
            ++Reports;
            if (Pictures.empty() || band.Hash != LastHash) {
                Pictures.push_back(Picture{time, band.Hash});
                LastHash = band.Hash;
            }
        }
    }

    std::map<Window, Geometry> Windows;
};

// The watcher's own delay: a second connection draws one pixel into a window
// of ours, and we time the report from the request's flush. Also one round
// trip, and the band read.
struct Overhead {
    double ReportMs = -1, RoundTripMs = -1, BandMs = -1;
};

Overhead MeasureOverhead(const char* name) {
    Overhead result;
    Display* watcher = XOpenDisplay(name);
    Display* drawer = XOpenDisplay(name);
    int damageEventBase = 0, damageErrorBase = 0;
    if (watcher == nullptr || drawer == nullptr ||
        !XDamageQueryExtension(watcher, &damageEventBase, &damageErrorBase)) {
        if (watcher != nullptr) XCloseDisplay(watcher);
        if (drawer != nullptr) XCloseDisplay(drawer);
        return result;
    }
    const Window window = XCreateSimpleWindow(drawer, DefaultRootWindow(drawer), 0, 0, 1920, 1080, 0, 0, 0);
    XMapWindow(drawer, window);
    XSync(drawer, False);
    const Damage damage = XDamageCreate(watcher, window, XDamageReportRawRectangles);
    XSync(watcher, False);
    const GC gc = XCreateGC(drawer, window, 0, nullptr);
    std::vector<double> reports, trips, bands;
    for (int i = 0; i < 40; ++i) {
        XSetForeground(drawer, gc, 0x101010u + static_cast<unsigned>(i));
        const double sent = NowMs();
        XFillRectangle(drawer, window, gc, 0, 0, 1, 1);
        XFlush(drawer);
        bool reported = false;
        while (!reported) {
            if (XPending(watcher) == 0) {
                pollfd p{ConnectionNumber(watcher), POLLIN, 0};
                if (poll(&p, 1, 1000) <= 0) break;
            }
            while (XPending(watcher) > 0) {
                XEvent event;
                XNextEvent(watcher, &event);
                reported = reported || event.type == damageEventBase + XDamageNotify;
            }
        }
        if (!reported) break;
        reports.push_back(NowMs() - sent);
        const double before = NowMs();
        XSync(watcher, False);
        trips.push_back(NowMs() - before);
        const double read = NowMs();
        ReadBand(watcher, window, 1920, 1080);
        bands.push_back(NowMs() - read);
    }
    XDamageDestroy(watcher, damage);
    XFreeGC(drawer, gc);
    XDestroyWindow(drawer, window);
    XCloseDisplay(drawer);
    XCloseDisplay(watcher);
    result.ReportMs = Median(reports);
    result.RoundTripMs = Median(trips);
    result.BandMs = Median(bands);
    return result;
}

bool ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        std::string number;
        if (a == "--") {
            for (++i; i < argc; ++i) o->Command.push_back(argv[i]);
            break;
        } else if (a == "--setup") {
            if (!value(&o->Setup)) return false;
        } else if (a == "--hold") {
            if (!value(&o->Hold)) return false;
        } else if (a == "--hold-keys") {
            if (!value(&number)) return false;
            o->HoldKeys = std::atoi(number.c_str());
        } else if (a == "--reset") {
            if (!value(&o->Reset)) return false;
        } else if (a == "--idle") {
            if (!value(&number)) return false;
            o->IdleSeconds = std::atof(number.c_str());
        } else if (a == "--quit") {
            if (!value(&o->Quit)) return false;
        } else if (a == "--overhead") {
            o->Overhead = true;
        } else if (a == "--timeline") {
            o->Timeline = true;
        } else {
            return false;
        }
    }
    return !o->Command.empty() && (o->Hold.empty() || (o->HoldKeys > 0 && !o->Reset.empty()));
}

void Fail(const std::string& why) {
    std::string text;
    for (char c : why) text += (c == '"' || c == '\\') ? ' ' : c;
    std::printf("{\"error\": \"%s\"}\n", text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        std::fprintf(stderr,
                     "usage: pelmorath-bench-watch [--setup KEYS] [--hold KEY --hold-keys N --reset KEY] "
                     "[--idle SECONDS] [--quit KEY] [--overhead] [--timeline] -- PROGRAM ARGS...\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        Fail("cannot open the display");
        return 1;
    }
    XSetErrorHandler(CountError);
    // Before the watch begins, so that its window is never taken for the program's.
    Overhead overhead;
    if (options.Overhead) overhead = MeasureOverhead(DisplayString(display));
    Watcher w(display);
    std::string why;
    if (!w.Start(&why)) {
        Fail(why);
        return 1;
    }

    auto stop = [&](const std::string& reason) {
        if (!w.ChildEnded()) {
            kill(w.Child, SIGKILL);
            waitpid(w.Child, nullptr, 0);
        }
        Fail(reason);
        return 1;
    };

    if (!w.Spawn(options.Command)) return stop("cannot start the program");
    if (!w.WaitFor([&] { return w.Target != None; }, StepTimeoutMs))
        return stop(w.ChildEnded() ? "the program ended before it showed a picture"
                                   : "no picture within 20 s");
    const double startMs = w.FirstPicture - w.SpawnTime;
    w.Settle();

    for (char key : options.Setup) {
        const KeyCode code = w.Code(std::string(1, key));
        if (code == 0 || w.TapForPicture(code) < 0) return stop(std::string("setup key ") + key + " showed nothing");
        w.Settle();
    }

    std::vector<double> held, single;
    double singleCpuMs = -1;
    long heldPictures = 0, heldUnknown = 0, heldMissed = 0;
    double heldSpanMs = 0;
    if (!options.Hold.empty()) {
        const KeyCode hold = w.Code(options.Hold);
        const KeyCode reset = w.Code(options.Reset);
        if (hold == 0 || reset == 0) return stop("unknown key");
        const uint64_t home = w.LastHash;
        // The held run: the presses of a held key at the server's repeat
        // rate, sent by us so that each is timed from its sending. A repeat
        // is sent as X's own repeat reaches a client that does not ask for
        // detectable repeats, a release and a press at the same moment,
        // which SDL takes for a repeat (XTEST drops a press of a key that is
        // down). The server's own repeats would come on top: they are put
        // off for a minute meanwhile.
        const double delay = w.RepeatDelayMs > 0 ? w.RepeatDelayMs : 660;
        const double interval = w.RepeatIntervalMs > 0 ? w.RepeatIntervalMs : 40;
        XkbSetAutoRepeatRate(display, XkbUseCoreKbd, 60000, static_cast<unsigned>(interval));
        XSync(display, False);
        w.Pictures.clear();
        w.Presses.clear();
        w.WatchedKey = hold;
        std::vector<double> heldPresses;
        const double pressed = NowMs();
        for (int k = 0; k < options.HoldKeys; ++k) {
            w.WaitUntil(k == 0 ? pressed : pressed + delay + interval * (k - 1));
            heldPresses.push_back(NowMs());
            if (k > 0) XTestFakeKeyEvent(display, hold, False, CurrentTime);
            w.Press(hold, true);
        }
        const bool allPresses =
            w.WaitFor([&] { return static_cast<int>(w.Presses.size()) >= options.HoldKeys; }, StepTimeoutMs);
        w.Press(hold, false);
        XkbSetAutoRepeatRate(display, XkbUseCoreKbd, static_cast<unsigned>(delay), static_cast<unsigned>(interval));
        XSync(display, False);
        heldSpanMs = NowMs() - pressed;
        if (!allPresses) return stop("the held key's presses did not all arrive");
        w.Settle();
        const std::vector<Picture> heldRun = w.Pictures;
        if (options.Timeline) {
            for (double t : heldPresses) std::fprintf(stderr, "press %.3f ms\n", t - pressed);
            for (const Picture& p : heldRun)
                std::fprintf(stderr, "picture %.3f ms %016llx\n", p.Time - pressed,
                             static_cast<unsigned long long>(p.Hash));
        }
        // Which picture shows which count of presses: from the reset, one
        // press at a time.
        std::map<uint64_t, size_t> count{{home, 0}};
        w.WatchedKey = reset;
        w.Press(reset, true);
        w.Press(reset, false);
        if (!w.WaitFor([&] { return w.LastHash == home; }, StepTimeoutMs)) return stop("the reset key showed nothing");
        w.Settle();
        w.Pictures.clear();
        w.Presses.clear();
        const long long ticksBefore = CpuTicks(w.Child);
        for (size_t k = 1; k <= heldPresses.size(); ++k) {
            const double ms = w.TapForPicture(hold);
            if (ms < 0) return stop("a tapped key showed nothing");
            single.push_back(ms);
            count.emplace(w.LastHash, k);
        }
        const long long ticksAfter = CpuTicks(w.Child);
        if (ticksBefore >= 0 && ticksAfter >= 0 && !heldPresses.empty())
            singleCpuMs = TicksToMs(ticksAfter - ticksBefore) / static_cast<double>(heldPresses.size());
        // Each held press is shown by the first picture of its count or a later one.
        std::vector<long> shows;
        for (const Picture& p : heldRun) {
            auto it = count.find(p.Hash);
            shows.push_back(it == count.end() ? -1 : static_cast<long>(it->second));
            if (it == count.end()) ++heldUnknown;
        }
        heldPictures = static_cast<long>(heldRun.size());
        for (size_t k = 1; k <= heldPresses.size(); ++k) {
            size_t i = 0;
            while (i < heldRun.size() && !(shows[i] >= static_cast<long>(k) && heldRun[i].Time >= heldPresses[k - 1]))
                ++i;
            if (i == heldRun.size()) {
                ++heldMissed;
            } else {
                held.push_back(heldRun[i].Time - heldPresses[k - 1]);
            }
        }
    }

    double idleCpu = -1;
    long idleReports = 0;
    if (options.IdleSeconds > 0) {
        w.Settle();
        const long before = w.Reports;
        const long long ticks = CpuTicks(w.Child);
        const double from = NowMs();
        w.WaitFor([] { return false; }, options.IdleSeconds * 1e3);
        const long long ticksAfter = CpuTicks(w.Child);
        const double span = NowMs() - from;
        idleReports = w.Reports - before;
        if (ticks >= 0 && ticksAfter >= 0)
            idleCpu = 100.0 * TicksToMs(ticksAfter - ticks) / span;
    }

    // Ends the program as a user would; it has ten seconds.
    const KeyCode quit = w.Code(options.Quit);
    if (quit != 0) {
        w.Press(quit, true);
        w.Press(quit, false);
    }
    w.WaitFor([] { return false; }, 10000);
    const bool quitByKey = w.ChildEnded();
    if (!quitByKey) {
        kill(w.Child, SIGKILL);
        waitpid(w.Child, nullptr, 0);
    }

    std::printf("{\"start_ms\": %.3f, \"width\": %d, \"height\": %d, \"repeat_delay_ms\": %d, "
                "\"repeat_interval_ms\": %d,\n",
                startMs, w.TargetWidth, w.TargetHeight, w.RepeatDelayMs, w.RepeatIntervalMs);
    std::printf(" \"held_ms\": %s,\n \"held_pictures\": %ld, \"held_unknown\": %ld, \"held_missed\": %ld, "
                "\"held_span_ms\": %.1f,\n",
                JsonList(held).c_str(), heldPictures, heldUnknown, heldMissed, heldSpanMs);
    std::printf(" \"single_ms\": %s, \"single_cpu_ms\": %.3f, \"start_cpu_ms\": %.3f,\n", JsonList(single).c_str(),
                singleCpuMs, w.FirstPictureCpuTicks >= 0 ? TicksToMs(w.FirstPictureCpuTicks) : -1.0);
    std::printf(" \"idle_cpu_percent\": %.3f, \"idle_seconds\": %.1f, \"idle_reports\": %ld,\n", idleCpu,
                options.IdleSeconds, idleReports);
    std::printf(" \"band_read_ms\": %.3f, \"overhead_report_ms\": %.3f, \"overhead_round_trip_ms\": %.3f, "
                "\"overhead_band_ms\": %.3f,\n",
                w.BandReads > 0 ? w.BandReadMs / static_cast<double>(w.BandReads) : -1.0, overhead.ReportMs,
                overhead.RoundTripMs, overhead.BandMs);
    std::printf(" \"quit_by_key\": %s, \"exit_status\": %d, \"x_errors\": %d}\n", quitByKey ? "true" : "false",
                w.ExitStatus, XErrors);
    XCloseDisplay(display);
    return 0;
}
