/*
 * Builds the key panel as a list of positioned texts, then paints them with GDI. DrawKeyPanel
 * selects the font, wraps dc in a measuring function and passes it with the client size to
 * LayOutKeyPanel, which touches no device itself. The layout tries the full table, then the short
 * one: Rows turns entries into lines through Wrap and CutToWidth, and the first table that fits
 * the height is used, the short one losing its last rows if it must. The result holds rows of
 * blanks and texts, to be painted in that order.
 */
#include "render/key_panel.h"

#include <algorithm>

#include "render/preview_state.h"

const char KeyPanelTitle[] = "Keys and mouse (any key or click closes this panel)";
const char ShortKeyPanelTitle[] = "Keys (any key or click closes)";

const std::vector<KeyPanelEntry>& KeyPanelEntries() {
    static const std::vector<KeyPanelEntry> entries = {
        {"Left Right Up Down", "pan by 20 pixels (200 with Shift)"},
        {"Home", "pan to (0, 0), the view with no pan"},
        {"A D W S", "slide the drill pattern by 2 thou (20 with Shift)"},
        {"Z", "drill pattern back to no offset"},
        {"G", "drill pattern to where its holes sit in their pads"},
        {"F", "the whole job in the window"},
        {"+ -", "zoom in, zoom out (about the plot origin)"},
        {"M", "mirror in X on or off"},
        {"T", "travel moves hidden or shown"},
        {"U", "units: thou, mm, inch (mm and inch measure on the board)"},
        {"P", "replay the milling path move by move"},
        {"Page Up, Page Down", "during the replay: faster, slower"},
        {"Escape", "during the replay: draw the rest at once"},
        {"Q", "quit (the view is kept for the next start)"},
        {"F1 or ?", "this panel"},
        {"left click", "measure from the point under the mouse"},
        {"mouse move", "the distance from that point"},
        {"mouse wheel", "zoom in or out about the pointer"},
        {"right or middle drag", "drag the picture"},
        {"drop a file", "open it as the board script"},
    };
    return entries;
}

// Unwrapped and with its title this takes 17 rows, 372 pixels of client height at cellHeight 16;
// the full table takes 21 rows, 452 pixels.
const std::vector<KeyPanelEntry>& ShortKeyPanelEntries() {
    static const std::vector<KeyPanelEntry> entries = {
        {"Left Right Up Down", "pan (Shift: more)"},
        {"Home", "pan to (0, 0)"},
        {"A D W S, Z", "slide drill, no offset"},
        {"G", "drill onto the pads"},
        {"F", "whole job in view"},
        {"+ -, mouse wheel", "zoom (wheel: at pointer)"},
        {"M, T", "mirror, travel moves"},
        {"U", "units thou, mm, inch"},
        {"P", "replay the milling"},
        {"Page Up, Page Down", "replay faster, slower"},
        {"Escape", "replay: rest at once"},
        {"Q", "quit"},
        {"F1 or ?", "this panel"},
        {"left click, mouse move", "measure"},
        {"right or middle drag", "drag the picture"},
        {"drop a file", "open it"},
    };
    return entries;
}

namespace {

// The longest start of text (whole characters) no wider than width.
std::string CutToWidth(const std::string& text, int width, const TextWidthOf& widthOf) {
    // The whole remainder is measured again after each dropped character; when not even one
    // character fits, the result is empty.
    std::string cut = text;
    while (!cut.empty() && widthOf(cut) > width) cut.pop_back();
    return cut;
}

// text in lines no wider than width, broken at blanks; a word wider than a
// line is cut.
std::vector<std::string> Wrap(const std::string& text, int width, const TextWidthOf& widthOf) {
    // Lines are filled greedily: at 6 pixels a character and width 60, "drag the picture" (96)
    // becomes "drag the" (48) and "picture" (42).
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        const std::string joined = line.empty() ? word : line + " " + word;
        if (widthOf(joined) <= width) {
            line = joined;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        line = widthOf(word) <= width ? word : CutToWidth(word, width, widthOf);
    }
    // An empty text still gives one empty line, so a caller can take front() without a test.
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

// One line of the panel. The later lines of a wrapped entry have empty Keys; without columns the
// whole line stands in Keys and Does is empty.
struct Row {
    std::string Keys;
    std::string Does;
};

// The rows of entries with the keys in a column of keyWidth and what they do
// wrapped to doesWidth; or, when that column is too narrow, "keys: does"
// wrapped to the whole width.
std::vector<Row> Rows(const std::vector<KeyPanelEntry>& entries, int keyWidth, int doesWidth, int wholeWidth,
                      const TextWidthOf& widthOf) {
    std::vector<Row> rows;
    // Columns are used only if this phrase fits the second one unwrapped; the negative doesWidth
    // of a very narrow window fails the test too.
    const bool columns = doesWidth >= widthOf("drag the picture");
    for (const KeyPanelEntry& e : entries) {
        if (columns) {
            const std::vector<std::string> lines = Wrap(e.Does, doesWidth, widthOf);
            for (std::size_t i = 0; i < lines.size(); ++i)
                rows.push_back({i == 0 ? CutToWidth(e.Keys, keyWidth, widthOf) : std::string(), lines[i]});
        } else {
            for (const std::string& line : Wrap(std::string(e.Keys) + ": " + e.Does, wholeWidth, widthOf))
                rows.push_back({line, std::string()});
        }
    }
    return rows;
}

int KeyColumnWidth(const std::vector<KeyPanelEntry>& entries, const TextWidthOf& widthOf) {
    int width = 0;
    for (const KeyPanelEntry& e : entries) width = std::max(width, widthOf(e.Keys));
    return width;
}

}  // namespace

KeyPanelLayout LayOutKeyPanel(int width, int height, int cellHeight, const TextWidthOf& widthOf) {
    KeyPanelLayout layout;
    const int inner = KeyPanelMargin + KeyPanelPadding;
    const int wholeWidth = width - 2 * inner;
    // Rows start KeyPanelRowStep apart, but the last needs only cellHeight: height 480 and
    // cellHeight 16 give (444 - 16) / 20 + 1 = 22. The test comes first because division
    // truncates: a shortfall of 2 pixels would give -2 / 20 = 0 and count as one row.
    const int rowsThatFit =
        height - 2 * inner < cellHeight ? 0 : (height - 2 * inner - cellHeight) / KeyPanelRowStep + 1;
    if (wholeWidth <= 0 || rowsThatFit < 1) return layout;

    // The full texts if they fit the height, else the short ones.
    std::string title;
    std::vector<Row> rows;
    int keyWidth = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<KeyPanelEntry>& entries = pass == 0 ? KeyPanelEntries() : ShortKeyPanelEntries();
        // Capped at half the width so that long key names leave room for what they do; Rows cuts
        // the names to this width.
        keyWidth = std::min(KeyColumnWidth(entries, widthOf), wholeWidth / 2);
        rows = Rows(entries, keyWidth, wholeWidth - keyWidth - KeyPanelColumnGap, wholeWidth, widthOf);
        title = pass == 0 ? KeyPanelTitle : ShortKeyPanelTitle;
        // The 1 is the title's row. Leaving here keeps rows, title and keyWidth from the same
        // pass, as the placing below needs.
        if (static_cast<int>(rows.size()) + 1 <= rowsThatFit) break;
    }
    // Reached with too many rows only after the short pass; with rowsThatFit 1 the title alone
    // remains.
    if (static_cast<int>(rows.size()) + 1 > rowsThatFit) rows.resize(static_cast<std::size_t>(rowsThatFit - 1));

    const int left = KeyPanelMargin + KeyPanelPadding;
    const int doesLeft = left + keyWidth + KeyPanelColumnGap;
    int y = KeyPanelMargin + KeyPanelPadding;
    // y is captured by reference, so a text lands on the row current at the call.
    const auto add = [&](int x, const std::string& text) {
        if (!text.empty()) layout.Texts.push_back({x, y, text});
    };
    // The title was counted as one row, so only its first wrapped line is placed.
    add(left, Wrap(title, wholeWidth, widthOf).front());
    for (const Row& row : rows) {
        y += KeyPanelRowStep;
        add(left, row.Keys);
        add(doesLeft, row.Does);
    }

    // The box, and the rows of blanks that cover it: as many blanks as fit
    // its width, rows cellHeight apart, the last ending at its bottom.
    // The box reaches the client's right edge, so that no end of a longer row
    // under it shows beside the panel.
    layout.Left = KeyPanelMargin;
    layout.Top = KeyPanelMargin;
    layout.Right = width;
    // y is the top of the last row here; the row count above keeps Bottom at height -
    // KeyPanelMargin or less.
    layout.Bottom = y + cellHeight + KeyPanelPadding;
    const int blank = std::max(1, widthOf(" "));
    const std::string blanks(static_cast<std::size_t>((layout.Right - layout.Left) / blank), ' ');
    if (!blanks.empty()) {
        for (int top = layout.Top;; top += cellHeight) {
            // The last row is pulled up to end at Bottom: Top 10, Bottom 62 and cellHeight 16 give
            // rows at 10, 26, 42 and 46. cellHeight must be above 0, or top would never advance.
            const int at = std::min(top, layout.Bottom - cellHeight);
            layout.Backing.push_back({layout.Left, at, blanks});
            // The few pixels a whole blank more would run past the edge.
            const int end = layout.Left + static_cast<int>(blanks.size()) * blank;
            if (end < layout.Right && layout.Right - blank >= layout.Left)
                layout.Backing.push_back({layout.Right - blank, at, " "});
            if (at + cellHeight >= layout.Bottom) break;
        }
    }
    return layout;
}

void DrawKeyPanel(HDC dc, int width, int height) {
    // Has to come before the measuring, since extents depend on the font selected in dc.
    SelectTextColours(dc);
    SIZE cell{};
    GetTextExtentPoint32A(dc, " ", 1, &cell);
    const TextWidthOf widthOf = [dc](const std::string& text) {
        SIZE size{};
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
        return static_cast<int>(size.cx);
    };
    const KeyPanelLayout layout = LayOutKeyPanel(width, height, cell.cy > 0 ? cell.cy : 16, widthOf);
    // Backing goes first; blanks painted later would wipe out the texts.
    for (const std::vector<KeyPanelText>* texts : {&layout.Backing, &layout.Texts})
        for (const KeyPanelText& t : *texts) TextOutA(dc, t.X, t.Y, t.Text.c_str(), static_cast<int>(t.Text.size()));
}
