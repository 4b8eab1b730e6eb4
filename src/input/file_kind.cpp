#include "input/file_kind.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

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
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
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
    // A board script with a fault further down is still a board script.
    if (IsBoardLine(lines[0])) return FileKind::BoardScript;
    for (const std::string_view line : lines)
        if (IsGerberLine(line)) return FileKind::Gerber;
    for (const std::string_view line : lines)
        if (StartsWith(line, "M48")) return FileKind::Excellon;
    bool drill = true;
    bool anyHoleOrTool = false;
    for (const std::string_view line : lines) {
        const bool tool = line[0] == 'T';
        const bool hole = IsHoleLine(line);
        drill = drill && (line[0] == '%' || tool || hole);
        anyHoleOrTool = anyHoleOrTool || tool || hole;
    }
    if (drill && anyHoleOrTool) return FileKind::DrillFile;
    // A program begins with its words, after a "%" and comments at most.
    for (const std::string_view line : lines) {
        if (line[0] == '%' || line[0] == '(' || line[0] == ';') continue;
        return IsGCodeLine(line) ? FileKind::GCode : FileKind::Unknown;
    }
    return FileKind::Unknown;
}

FileKind SniffFile(const char* path) {
    // The bytes as they are (a Ctrl-Z or a NUL is part of what tells a
    // binary file), from a regular file only, looked at before it is opened:
    // a device's driver is never called, and a pipe would hold the repaint.
    char head[4096];
    std::size_t got = 0;
#ifdef _WIN32
    struct _stat64 info;
    if (_stat64(path, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) return FileKind::Unknown;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return FileKind::Unknown;
    got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
#else
    struct stat info;
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return FileKind::Unknown;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return FileKind::Unknown;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        while (got < sizeof head) {
            const ssize_t n = read(fd, head + got, sizeof head - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
    }
    close(fd);
#endif
    return SniffText(std::string_view(head, got));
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
            return "a binary file";
        case FileKind::Unknown:
            break;
    }
    return "";
}
