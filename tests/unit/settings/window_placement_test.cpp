// Window placement in the registry, on offscreen windows: all five values or
// nothing, maximised windows, negative and far-away rectangles, the write
// order and the stop at the first failed write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/pelmorath_platform.h"
#include "platform/test_hooks.h"
#include "platform/registry/registry_store.h"
#include "platform/test_hooks.h"
#include "platform/registry/registry_text.h"
#include "render/preview_state.h"
#include "settings/registry_settings.h"
#include "settings/window_placement.h"
#include "unit/platform/registry/temp_store.h"

// Found by argument lookup, so beside RECT in the global namespace.
inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline std::ostream& operator<<(std::ostream& out, const RECT& r) {
    // Prints left, top, right, bottom, the order of RECT's own fields. The store and Placement()
    // use left, right, top, bottom, so compare a failure message with store text by name, not by
    // position.
    return out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

using namespace pelmorath::registry;

namespace {

const char* const Key = "Pelmorath Preview";
const std::string Header = "Windows Registry Editor Version 5.00\r\n\r\n";
const std::string Section = "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n";
// In edges, not sizes: a window of 400 by 400 at (10, 10). The tests treat this rectangle as the
// sign that a restore changed nothing.
const RECT Created{10, 10, 410, 410};

std::string Fixture(const std::string& name) {
    return TempStore::ReadFile(std::string(PELMORATH_FIXTURES) + "/registry/" + name);
}

// One value line as the store writes it, always with eight hex digits. The buffer leaves room for
// names of up to 76 characters; snprintf would cut a longer one short, so the test with a
// 300-character name spells out its line itself.
std::string Dword(const char* name, uint32_t value) {
    char line[96];
    std::snprintf(line, sizeof line, "\"%s\"=dword:%08x\r\n", name, static_cast<unsigned>(value));
    return line;
}

// The five lines in the order a save writes them. The casts turn negative edges into two's
// complement, so -8 becomes fffffff8. Arguments follow the store's order, with right before top,
// unlike a RECT initializer.
std::string Placement(int left, int right, int top, int bottom, int maximized) {
    return Dword("MainWindow_left", static_cast<uint32_t>(left)) +
           Dword("MainWindow_right", static_cast<uint32_t>(right)) +
           Dword("MainWindow_top", static_cast<uint32_t>(top)) +
           Dword("MainWindow_bottom", static_cast<uint32_t>(bottom)) +
           Dword("MainWindow_maximized", static_cast<uint32_t>(maximized));
}

// Gives each test an offscreen window backend with its class registered and a store of its own.
// GoogleTest builds a new fixture object per test, so store_ exists before SetUp runs and outlives
// TearDown.
class WindowPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWindowsForTest();
        // Assertions rather than expectations, because a failure here keeps the test body from
        // running without a backend or window class.
        ASSERT_TRUE(SelectWindowBackend(WindowBackend::Offscreen));
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "PlacementTest";
        ASSERT_NE(RegisterClassExA(&windowClass), 0);
    }
    void TearDown() override { ResetWindowsForTest(); }

    // A hidden window at the viewer's creation rectangle.
    static HWND NewWindow() {
        // CreateWindowExA takes a width and a height, hence the differences: 410 - 10 = 400 both
        // ways. WS_VISIBLE is not among the styles, so the window starts hidden.
        HWND window = CreateWindowExA(0, "PlacementTest", "", WS_SYSMENU | WS_THICKFRAME, Created.left, Created.top,
                                      Created.right - Created.left, Created.bottom - Created.top, nullptr, nullptr,
                                      nullptr, nullptr);
        EXPECT_NE(window, nullptr);
        return window;
    }

    static RECT RectOf(HWND window) {
        // Zeroed first, so a failed call yields an empty rectangle beside the reported failure
        // instead of indeterminate values.
        RECT rect{};
        EXPECT_TRUE(GetWindowRect(window, &rect));
        return rect;
    }

    // Whether the window is shown; it is hidden again by asking.
    static bool WasVisible(HWND window) { return ShowWindow(window, SW_HIDE) != FALSE; }

    TempStore store_;
};

TEST_F(WindowPlacement, NothingStoredLeavesTheWindowAsCreated) {
    HWND window = NewWindow();
    RestoreWindowPlacement(window, Key, "MainWindow");
    EXPECT_EQ(RectOf(window), Created);
    EXPECT_FALSE(IsZoomed(window));
    EXPECT_FALSE(WasVisible(window));
    // Restoring only reads, so it must not create a store as a side effect.
    EXPECT_FALSE(store_.StoreExists());
    EXPECT_EQ(OpenRegistryHandleCountForTest(), 0u);
}

TEST_F(WindowPlacement, AnyOneValueMissingOrTooLongLeavesTheWindowUntouched) {
    const char* names[] = {"MainWindow_left", "MainWindow_right", "MainWindow_top", "MainWindow_bottom",
                           "MainWindow_maximized"};
    // Fifteen rounds: each of the five names is broken in three ways while the other four stay
    // good. Here `left` is the name singled out, not the left edge.
    for (const char* left : names) {
        for (const char* how : {"missing", "eight bytes", "text"}) {
            SCOPED_TRACE(std::string(left) + " " + how);
            std::string values;
            for (const char* name : names) {
                if (std::string(name) != left) {
                    // If the good values were applied despite the broken one, the ones would show:
                    // edges would move away from 10 and 410, or the window would be maximised and
                    // shown.
                    values += Dword(name, 1);
                } else if (std::string(how) == "eight bytes") {
                    // Eight bytes do not fit the four of a dword, though the low half alone would
                    // read as a plausible 1.
                    values += "\"" + std::string(name) + "\"=hex(b):01,00,00,00,00,00,00,00\r\n";
                } else if (std::string(how) == "text") {
                    // With its terminating zero this text takes five bytes, one more than a dword
                    // holds.
                    values += "\"" + std::string(name) + "\"=\"1000\"\r\n";
                }
            }
            store_.WriteStore(Header + Section + values);
            HWND window = NewWindow();
            RestoreWindowPlacement(window, Key, "MainWindow");
            EXPECT_EQ(RectOf(window), Created);
            EXPECT_FALSE(IsZoomed(window));
            EXPECT_FALSE(WasVisible(window));
        }
    }
    EXPECT_EQ(OpenRegistryHandleCountForTest(), 0u);
}

TEST_F(WindowPlacement, ANegativeRectangleSurvivesASaveAndARestore) {
    HWND before = NewWindow();
    // MoveWindow takes a size while the store holds edges: right is -300 + 640 = 340 and bottom is
    // -20 + 480 = 460.
    ASSERT_TRUE(MoveWindow(before, -300, -20, 640, 480, TRUE));
    SaveWindowPlacement(before, Key, "MainWindow");
    EXPECT_EQ(store_.ReadStore(), Header + Section + Placement(-300, 340, -20, 460, 0) + "\r\n");

    // A second window, still at the creation rectangle, so the match below can only come from the
    // restore.
    HWND after = NewWindow();
    RestoreWindowPlacement(after, Key, "MainWindow");
    EXPECT_EQ(RectOf(after), (RECT{-300, -20, 340, 460}));
    EXPECT_FALSE(IsZoomed(after));
    EXPECT_FALSE(WasVisible(after));
    EXPECT_EQ(OpenRegistryHandleCountForTest(), 0u);
}

TEST_F(WindowPlacement, SavedWhileMaximisedRestoresMaximisedAtTheStoredRectangle) {
    HWND before = NewWindow();
    ASSERT_TRUE(MoveWindow(before, -8, -8, 1936, 1056, TRUE));
    // Sets the state directly, without a resize, so the save must write maximized as 1 along with
    // the rectangle from the move above: right is -8 + 1936 = 1928, bottom is -8 + 1056 = 1048.
    SetOffscreenZoomedForTest(before, true);
    SaveWindowPlacement(before, Key, "MainWindow");
    EXPECT_EQ(store_.ReadStore(), Header + Section + Placement(-8, 1928, -8, 1048, 1) + "\r\n");

    HWND after = NewWindow();
    RestoreWindowPlacement(after, Key, "MainWindow");
    EXPECT_TRUE(IsZoomed(after));
    EXPECT_EQ(RectOf(after), (RECT{-8, -8, 1928, 1048}));
    // Maximising also shows it.
    EXPECT_TRUE(WasVisible(after));
}

TEST_F(WindowPlacement, StoredRectanglesApplyUnchangedWhereverTheyAre) {
    // The four ints follow the store's order and Expected follows RECT's, so the middle two change
    // places: 5000, 5400, 7000, 7300 becomes {5000, 7000, 5400, 7300}.
    struct Case {
        const char* What;
        int Left, Right, Top, Bottom;
        RECT Expected;
    };
    const Case cases[] = {
        {"off every screen", 5000, 5400, 7000, 7300, {5000, 7000, 5400, 7300}},
        {"empty", 100, 100, 200, 200, {100, 200, 100, 200}},
        {"a single pixel", 0, 1, 0, 1, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        store_.WriteStore(Header + Section + Placement(c.Left, c.Right, c.Top, c.Bottom, 0));
        HWND window = NewWindow();
        RestoreWindowPlacement(window, Key, "MainWindow");
        EXPECT_EQ(RectOf(window), c.Expected);
    }
}

TEST_F(WindowPlacement, EdgesFarApartNeverOverflow) {
    // Width would be INT_MAX - INT_MIN = 4294967295 and height the negative of that. Neither fits
    // an int, and signed overflow is undefined behaviour, so the restore cannot simply subtract
    // the edges as ints.
    store_.WriteStore(Header + Section + Placement(INT_MIN, INT_MAX, INT_MAX, INT_MIN, 0));
    HWND window = NewWindow();
    RestoreWindowPlacement(window, Key, "MainWindow");
    // Whatever the window manager makes of it, the restore itself is defined.
    RECT rect{};
    EXPECT_TRUE(GetWindowRect(window, &rect));
    // Only the left edge is checked, since it needs no arithmetic on the way to the window.
    EXPECT_EQ(rect.left, INT_MIN);
}

// A registry query takes the buffer size in and hands the data size back through the same
// variable. Left over from the first value it would be 2, and the four bytes of the right edge
// would no longer fit. Short data also fills only the low bytes, so 05,00 reads as 5 only if the
// rest of the variable was zero beforehand.
TEST_F(WindowPlacement, ShortDataIsReadWithAFreshSizeForEachValue) {
    // A 2-byte value first: the next queries must again offer four bytes.
    store_.WriteStore(Header + Section + "\"MainWindow_left\"=hex:05,00\r\n" + Dword("MainWindow_right", 805) +
                      Dword("MainWindow_top", 7) + Dword("MainWindow_bottom", 607) +
                      "\"MainWindow_maximized\"=hex:00\r\n");
    HWND window = NewWindow();
    RestoreWindowPlacement(window, Key, "MainWindow");
    EXPECT_EQ(RectOf(window), (RECT{5, 7, 805, 607}));
    EXPECT_FALSE(IsZoomed(window));
}

TEST_F(WindowPlacement, TheWindowNameFormsTheValueNames) {
    HWND window = NewWindow();
    SaveWindowPlacement(window, Key, "Tool Window");
    const std::string text = store_.ReadStore();
    EXPECT_NE(text.find("\"Tool Window_left\"=dword:0000000a"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Tool Window_maximized\"=dword:00000000"), std::string::npos) << text;
    // A long window name still has room for every suffix.
    const std::string longName(300, 'w');
    // The longest suffix, _maximized, brings this value name to 310 characters.
    SaveWindowPlacement(window, Key, longName.c_str());
    EXPECT_NE(store_.ReadStore().find("\"" + longName + "_maximized\"=dword:00000000"), std::string::npos);
    HWND other = NewWindow();
    ASSERT_TRUE(MoveWindow(other, 1, 2, 3, 4, TRUE));
    SaveWindowPlacement(other, Key, "Other");
    // The window's own placement is stored as well, under "Tool Window"; the name passed here
    // decides which set applies. The size 3 by 4 at (1, 2) gives right 4 and bottom 6.
    RestoreWindowPlacement(window, Key, "Other");
    EXPECT_EQ(RectOf(window), (RECT{1, 2, 4, 6}));
}

TEST_F(WindowPlacement, AWindowThatIsGoneOverwritesNothing) {
    const std::string stored = Header + Section + Placement(1, 2, 3, 4, 0) + "\r\n";
    store_.WriteStore(stored);
    // This test creates no window, so the handle belongs to none and there is no rectangle to
    // read. Saving anyway would replace a good placement with meaningless edges.
    SaveWindowPlacement(reinterpret_cast<HWND>(0x7777), Key, "MainWindow");
    EXPECT_EQ(store_.ReadStore(), stored);
}

TEST_F(WindowPlacement, AHandWrittenPlacementRestores) {
    store_.WriteStore(Fixture("hand-written-store.reg"));
    HWND window = NewWindow();
    RestoreWindowPlacement(window, Key, "MainWindow");
    EXPECT_EQ(RectOf(window), (RECT{-8, 20, 1288, 1000}));
    EXPECT_FALSE(IsZoomed(window));
}

// The store after a whole shutdown: placement first, then the view settings.
TEST_F(WindowPlacement, TheStoreAfterShutdownReadsAsExpected) {
    HWND window = NewWindow();
    ASSERT_TRUE(MoveWindow(window, -8, 20, 1296, 980, TRUE));
    // PreviewState is global, so it is set back to defaults before the fields below are changed;
    // the whole file is compared, and a value left by another test would show up in it.
    PreviewState = PreviewStateRecord{};
    PreviewState.View.XOffset = -20;
    PreviewState.View.YOffset = 35;
    PreviewState.View.YDrillOffset = -1;
    PreviewState.View.Scale = 3;
    SaveWindowPlacement(window, Key, "MainWindow");
    SaveViewSettings(Key, PreviewState.View);
    EXPECT_EQ(store_.ReadStore(), Fixture("store-after-shutdown.reg"));
    EXPECT_EQ(OpenRegistryHandleCountForTest(), 0u);
}

// A write that fails ends the save: the later names are not tried. The file
// size limit lets the store grow by the left edge and then by the top edge
// (a shorter line than the right edge's), so a save that went on past the
// failed right edge would leave the top edge behind.
TEST_F(WindowPlacement, TheFirstFailedWriteEndsTheSave) {
    RegistryDocument allowed;
    RegistryKey& key = EnsureRegistryKey(allowed, "HKEY_CURRENT_USER\\Software\\Pelmorath Preview");
    const BYTE zero[4] = {};
    SetRegistryValue(key, "MainWindow_left", REG_DWORD, zero, 4);
    SetRegistryValue(key, "MainWindow_top", REG_DWORD, zero, 4);
    // Measured with the store's own formatter instead of a fixed number. Every dword prints as
    // eight digits, so zeros take the same room as real edges. The left and top lines take 34 + 33
    // = 67 bytes; left and right would take 34 + 35 = 69, two over the limit.
    const rlim_t limit = FormatRegistryText(allowed).size();

    HWND window = NewWindow();
    ASSERT_TRUE(MoveWindow(window, 1, 2, 3, 4, TRUE));
    // The limit applies to a whole process, and a lowered hard limit cannot be raised again
    // without privilege, so the save runs in a child and the test process keeps its own limits.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::freopen("/dev/null", "w", stderr);
        // By default this signal ends the process at the limit. Ignored, it lets the write fail
        // with an error that the save has to handle.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit fileSize{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) _exit(2);
        SaveWindowPlacement(window, Key, "MainWindow");
        // _exit skips destructors and exit handlers, so the child neither runs the fixture's
        // cleanup on the store the parent reads next nor flushes output buffers copied by the
        // fork.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Exit status 2 means that the limit could not be set. The test then stops here, because the
    // store would prove nothing about a failed write.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(store_.ReadStore(), Header + Section + Dword("MainWindow_left", 1) + "\r\n");
}

}  // namespace
