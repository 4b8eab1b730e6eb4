#include "input/drill_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "input/file_lookup.h"
#include "input/number_scan.h"
#include "input/shown_text.h"
#include "input/text_file.h"

namespace {

// "X%dY%d" at the start of text (padded, as the reader's lines are): "Y"
// directly after the last digit of X.
bool ConvertCoordinateLine(const char* text, std::size_t length, int32_t* x, int32_t* y) {
    const char* const end = text + length;
    if (length == 0 || text[0] != 'X') return false;
    const char* p = ScanDrillInteger(text + 1, end, x);
    if (p == nullptr || p == end || *p != 'Y') return false;
    return ScanDrillInteger(p + 1, end, y) != nullptr;
}

ReadOutcome ReadDrillLines(const char* drillPath, const DrillFileHandlers& handlers) {
    TextFile file;
    switch (file.Open(drillPath)) {
    case FileOpening::Opened:
        break;
    case FileOpening::NotAFile:
        std::fprintf(stderr, "drill file '%s' is not a regular file (a device, a FIFO or a folder): not opened\n",
                     ShownText(drillPath).c_str());
        return {ReadEnd::NotAFile, 0};
    case FileOpening::CannotOpen:
        std::fprintf(stderr, "couldn't get excellon file '%s'\n", ShownText(drillPath).c_str());
        return {ReadEnd::CannotOpen, 0};
    }
    long lineNumber = 0;
    TextLine line;
    while (file.Next(&line)) {
        ++lineNumber;
        const char first = line.TextLength > 0 ? line.Data[0] : '\0';
        if (first == '%') continue;
        if (first == 'T') {
            if (handlers.Tool != nullptr) handlers.Tool(handlers.Context);
            continue;
        }
        int32_t rawX = 0;
        int32_t rawY = 0;
        if (!ConvertCoordinateLine(line.Data, line.TextLength, &rawX, &rawY)) {
            // The line as read, its line feed kept.
            std::fprintf(stderr, "bad format: '%.*s'\n", static_cast<int>(line.TextLength), line.Data);
            return {ReadEnd::BadLine, lineNumber};
        }
        if (handlers.Hole != nullptr) handlers.Hole(handlers.Context, rawX / CoordinateDivisor, rawY / CoordinateDivisor);
    }
    return {};
}

}  // namespace

bool DrillPath(const char* scriptPath, char* out, std::size_t size) {
    const std::size_t length = std::strlen(scriptPath);
    if (length < 3) {
        // No three characters to overwrite: the drill file is "drd" itself.
        if (size < 4) return false;
        std::memcpy(out, "drd", 4);
        return true;
    }
    if (length + 1 > size) return false;
    std::memcpy(out, scriptPath, length - 3);
    std::memcpy(out + length - 3, "drd", 4);
    return true;
}

std::string FormedDrillPath(const char* scriptPath) {
    char drillPath[DrillPathSize];
    if (DrillPath(scriptPath, drillPath, sizeof drillPath)) return drillPath;
    // Longer than the viewer's own paths can be: built without the limit.
    std::string longPath(scriptPath);
    longPath.replace(longPath.size() - 3, 3, "drd");
    return longPath;
}

std::string DrillPathOf(const char* scriptPath) { return LookUpDrillFile(scriptPath).Path; }

ReadOutcome ReadDrillFile(const char* scriptPath, const DrillFileHandlers& handlers) {
    return ReadDrillLines(DrillPathOf(scriptPath).c_str(), handlers);
}
