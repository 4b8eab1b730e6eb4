#include "input/file_kind.h"

#include <cstddef>
#include <string>
#include <vector>

#include "input/text_file.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The first SniffedLines lines that hold anything, without their line ends
// and the blanks around them.
std::vector<std::string_view> FirstLines(std::string_view head) {
    std::vector<std::string_view> lines;
    while (!head.empty() && lines.size() < static_cast<std::size_t>(SniffedLines)) {
        const std::size_t end = head.find('\n');
        std::string_view line = head.substr(0, end);
        head = end == std::string_view::npos ? std::string_view() : head.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// NUL bytes, or more than one byte in twenty that text never holds.
bool LooksBinary(std::string_view head) {
    std::size_t control = 0;
    for (const char c : head) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u == 0) return true;
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f' && u != '\v' && u != 0x1A) ++control;
    }
    return control * 20 > head.size();
}

// Gerber commands end in '*' (and extended ones in "*%").
bool IsGerberLine(std::string_view line) {
    if (line.back() != '*' && !(line.size() >= 2 && line.substr(line.size() - 2) == "*%")) return false;
    return std::string_view("%GDMXYI").find(line.front()) != std::string_view::npos;
}

bool IsBoardLine(std::string_view line) {
    return StartsWith(line, "layer") || StartsWith(line, "set") || StartsWith(line, "wire");
}

// "X<int>Y<int>", as this viewer's drill file places a hole.
bool IsHoleLine(std::string_view line) {
    std::size_t i = 0;
    const auto integer = [&] {
        if (i < line.size() && (line[i] == '-' || line[i] == '+')) ++i;
        const std::size_t start = i;
        while (i < line.size() && IsDigit(line[i])) ++i;
        return i > start;
    };
    if (line[i++] != 'X' || !integer()) return false;
    if (i >= line.size() || line[i++] != 'Y' || !integer()) return false;
    return i == line.size();
}

// A word of a machine program: G or M and a number, after a line number if any.
bool IsGCodeLine(std::string_view line) {
    std::size_t i = 0;
    if (line[0] == 'N') {
        ++i;
        while (i < line.size() && IsDigit(line[i])) ++i;
        while (i < line.size() && line[i] == ' ') ++i;
    }
    return i + 1 < line.size() && (line[i] == 'G' || line[i] == 'M') && IsDigit(line[i + 1]);
}

}  // namespace

FileKind SniffText(std::string_view head) {
    if (LooksBinary(head)) return FileKind::Binary;
    // The file ends at a Ctrl-Z, for every reader of the viewer.
    head = head.substr(0, head.find('\x1a'));
    const std::vector<std::string_view> lines = FirstLines(head);
    if (lines.empty()) return FileKind::Unknown;
    for (const std::string_view line : lines)
        if (IsGerberLine(line)) return FileKind::Gerber;
    for (const std::string_view line : lines)
        if (StartsWith(line, "M48")) return FileKind::Excellon;
    if (IsBoardLine(lines[0])) return FileKind::BoardScript;
    bool drill = true;
    bool anyHoleOrTool = false;
    for (const std::string_view line : lines) {
        const bool tool = line[0] == 'T';
        const bool hole = IsHoleLine(line);
        drill = drill && (line[0] == '%' || tool || hole);
        anyHoleOrTool = anyHoleOrTool || tool || hole;
    }
    if (drill && anyHoleOrTool) return FileKind::DrillFile;
    for (const std::string_view line : lines)
        if (IsGCodeLine(line)) return FileKind::GCode;
    return FileKind::Unknown;
}

FileKind SniffFile(const char* path) {
    // Through the readers' own file: only a regular file is opened, so a
    // pipe or a device never holds the repaint.
    TextFile file(1023);
    if (!file.Open(path)) return FileKind::Unknown;
    std::string head;
    TextLine line;
    for (long i = 0; i < 4 * SniffedLines && head.size() < 4096 && file.Next(&line); ++i)
        head.append(line.Data, line.Length);
    return SniffText(head);
}

const char* FileKindWords(FileKind kind) {
    switch (kind) {
        case FileKind::BoardScript:
            return "a board script";
        case FileKind::DrillFile:
            return "a drill file";
        case FileKind::Excellon:
            return "an Excellon drill file with a header";
        case FileKind::Gerber:
            return "a Gerber file";
        case FileKind::GCode:
            return "a G-code program";
        case FileKind::Binary:
            return "a binary file, not text";
        case FileKind::Unknown:
            break;
    }
    return "";
}
