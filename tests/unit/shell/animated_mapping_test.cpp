// Keys taken during an animated repaint change the rest of it at once, also
// where the board script's moves are mapped on the reading's threads for
// the view the repaint began with: a changed view, or a pen moved off the
// mapped path, maps the rest on the calling thread, and the repaint draws
// what the plain reading draws, line for line.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "shell/commands.h"
#include "shell_fixture.h"
#include "support/temp_dir.h"
#include "support/trace_capture.h"

namespace {

class AnimatedMappingTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // A first wire whose cutting moves take the keys, then blocks enough
        // to be mapped ahead, and a drill file of several blocks.
        std::mt19937 random(5);
        std::string script = "wire (0 0) (1.04 0) (2.08 0) (3.12 0) (4.16 0) (5.2 0) (6.24 0) (7.28 0)\n";
        while (script.size() < 250000) {
            script += "wire";
            const int points = 2 + static_cast<int>(random() % 30);
            const int baseX = static_cast<int>(random() % 300);
            const int baseY = static_cast<int>(random() % 300);
            for (int i = 0; i < points; ++i) {
                char pair[64];
                std::snprintf(pair, sizeof pair, " (%d.%03d %d.%03d)", baseX + static_cast<int>(random() % 4),
                              static_cast<int>(random() % 1000), baseY + static_cast<int>(random() % 4),
                              static_cast<int>(random() % 1000));
                script += pair;
            }
            script += "\n";
        }
        std::string drill = "T1\n";
        for (int i = 0; i < 3000; ++i)
            drill += "X" + std::to_string(random() % 300000) + "Y" + std::to_string(random() % 300000) + "\n";
        const std::string path = dir_.Write("animated.scr", script);
        dir_.Write("animated.drd", drill);
        std::snprintf(PreviewState.Board.ScriptPath, sizeof PreviewState.Board.ScriptPath, "%s", path.c_str());
    }

    // An animated repaint from the same view with these keys waiting, read
    // with the given threads: its whole trace, and the view it left.
    std::vector<std::string> AnimateWith(int workers, std::initializer_list<WPARAM> keys) {
        PreviewState.View = View{};
        PreviewState.View.Scale = 2;
        PreviewState.View.XOffset = 30;
        PreviewState.View.YOffset = -400;
        for (WPARAM key : keys) QueueInputForTest(window_, WM_KEYDOWN, key, 1);
        PreviewState.Animation.Painting = 1;
        InvalidateRect(window_, nullptr, TRUE);
        setenv("PELMORATH_PARSE_WORKERS", std::to_string(workers).c_str(), 1);
        TraceCapture trace;
        MainWindowProc(window_, WM_PAINT, 0, 0);
        std::vector<std::string> lines = trace.Lines();
        unsetenv("PELMORATH_PARSE_WORKERS");
        const View& v = PreviewState.View;
        char view[128];
        std::snprintf(view, sizeof view, "view %d %d %d %d %d %d %d", v.Scale, v.XOffset, v.YOffset, v.XDrillOffset,
                      v.YDrillOffset, v.Mirrored, v.TravelMoves);
        lines.push_back(view);
        Waiting();
        return lines;
    }
    TempDir dir_;
};

TEST_F(AnimatedMappingTest, KeysDuringTheAnimationThenEscape) {
    const std::initializer_list<WPARAM> scenarios[] = {
        {'M', VK_ESCAPE},                // the mirroring changes the rest
        {'M', 'M', VK_ESCAPE},           // the view as it began, the pen not
        {VK_LEFT, VK_RIGHT, VK_ESCAPE},  // the view and the pen as they began
        {VK_ADD, VK_ESCAPE},             // zoomed in
        {'T', VK_ESCAPE},                // travel moves hidden
        {'D', VK_ESCAPE},                // the drill offset moved
    };
    for (const auto& keys : scenarios) {
        const std::vector<std::string> plain = AnimateWith(0, keys);
        ASSERT_GT(plain.size(), 1000u);
        const std::vector<std::string> ahead = AnimateWith(2, keys);
        ASSERT_EQ(ahead.size(), plain.size()) << "after " << keys.size() << " keys starting " << *keys.begin();
        for (std::size_t i = 0; i < plain.size(); ++i)
            ASSERT_EQ(ahead[i], plain[i]) << "line " << i << ", " << keys.size() << " keys starting " << *keys.begin();
    }
}

}  // namespace
