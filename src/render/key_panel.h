// The panel of every key and mouse action (F1 or ?), drawn over the picture
// in the frame's font and colours until the next key or click. It is laid
// out for the client area it is drawn in: a key column and a column of what
// each does, wrapped at blanks; a window too low for that gets the shorter
// texts, and rows that still do not fit are left out. Nothing is drawn
// outside the client area.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32.h"

struct KeyPanelEntry {
    const char* Keys;
    const char* Does;
};
// The entries and the title, full and short.
const std::vector<KeyPanelEntry>& KeyPanelEntries();
const std::vector<KeyPanelEntry>& ShortKeyPanelEntries();
extern const char KeyPanelTitle[];
extern const char ShortKeyPanelTitle[];

struct KeyPanelText {
    int X = 0;
    int Y = 0;
    std::string Text;
};
struct KeyPanelLayout {
    // The panel's box, from the margin to the client's right edge, covered
    // by Backing (rows of blanks) before the texts.
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    std::vector<KeyPanelText> Backing;
    std::vector<KeyPanelText> Texts;
};

// The width in pixels of a text as it would be drawn.
using TextWidthOf = std::function<int(const std::string&)>;

constexpr int KeyPanelMargin = 10;   // from the client edges to the box
constexpr int KeyPanelPadding = 8;   // from the box to the texts
constexpr int KeyPanelRowStep = 20;  // as the frame's text rows
constexpr int KeyPanelColumnGap = 12;

// The panel for a client area of width by height pixels, texts cellHeight
// pixels high; empty (no texts) when not even its title fits.
KeyPanelLayout LayOutKeyPanel(int width, int height, int cellHeight, const TextWidthOf& widthOf);

// Lays the panel out for the client area and draws it into dc with the
// frame's font and colours (white on black).
void DrawKeyPanel(HDC dc, int width, int height);
