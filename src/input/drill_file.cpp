#include "input/drill_file.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "input/file_lookup.h"
#include "input/hand_off.h"
#include "input/number_scan.h"
#include "input/reading_threads.h"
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

// What one line of a drill file is: passed by, a tool line, a hole at
// (*x, *y) in thou, or a line that stops the reading.
enum class DrillLine { Skip, Tool, Hole, Bad };

[[gnu::always_inline]] inline DrillLine ClassifyDrillLine(const TextLine& line, double* x, double* y) {
    const char first = line.TextLength > 0 ? line.Data[0] : '\0';
    if (first == '%') return DrillLine::Skip;
    if (first == 'T') return DrillLine::Tool;
    int32_t rawX = 0;
    int32_t rawY = 0;
    if (!ConvertCoordinateLine(line.Data, line.TextLength, &rawX, &rawY)) return DrillLine::Bad;
    *x = rawX / CoordinateDivisor;
    *y = rawY / CoordinateDivisor;
    return DrillLine::Hole;
}

// The drill file at drillPath, as its opening went: why it did not open
// said, or its lines read.
ReadOutcome ReadDrillLines(TextFile& file, FileOpening opening, const char* drillPath,
                           const DrillFileHandlers& handlers) {
    switch (opening) {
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
        double x = 0.0;
        double y = 0.0;
        switch (ClassifyDrillLine(line, &x, &y)) {
        case DrillLine::Skip: break;
        case DrillLine::Tool:
            if (handlers.Tool != nullptr) handlers.Tool(handlers.Context);
            break;
        case DrillLine::Hole:
            if (handlers.Hole != nullptr) handlers.Hole(handlers.Context, x, y);
            break;
        case DrillLine::Bad:
            // The line as read, its line feed kept.
            std::fprintf(stderr, "bad format: '%.*s'\n", static_cast<int>(line.TextLength), line.Data);
            return {ReadEnd::BadLine, lineNumber};
        }
    }
    return {};
}

ReadOutcome ReadDrillLines(const char* drillPath, const DrillFileHandlers& handlers) {
    TextFile file;
    const FileOpening opening = file.Open(drillPath);
    return ReadDrillLines(file, opening, drillPath, handlers);
}

// ---- The drill file read ahead on a thread of its own ----
//
// The reading's thread fills a ring of blocks of holes (and prepares each
// with the handlers' PrepareBlock); Finish takes them in the order of the
// file. A block waits for its slot to be taken, so memory stays the same
// whatever the file's size.

// A block is closed once it has this many holes.
constexpr std::size_t DrillBlockHoles = 512;
constexpr std::size_t DrillAheadSlots = 3;
// Below this size a drill file is read the plain way: a thread would cost
// more than it saves.
constexpr unsigned long long DrillAheadBytes = 64 * 1024;

// Whether a drill file may be read ahead at all: never with one core or
// PELMORATH_PARSE_WORKERS=0 (the board script's worker count), which read
// it the plain way without opening it first; -1 when the size decides.
int DrillAheadAllowed() {
    if (const int set = WorkerOverride(); set >= 0) return set > 0 ? 1 : 0;
    return MachineCores() > 1 ? -1 : 0;
}

// Whether to read a drill file of the given size ahead, once it is allowed.
bool ReadDrillAhead(int allowed, unsigned long long fileBytes) { return allowed > 0 || fileBytes >= DrillAheadBytes; }

struct HoleBlock {
    std::vector<double> Xs;
    std::vector<double> Ys;
    std::vector<std::size_t> Tools;
    bool Last = false;  // the reading ended with this block
    ReadOutcome Outcome;  // how, when Last
    std::string Message;  // what the plain reading says there, when Last
};

DrillBlock ViewOf(const HoleBlock& block, std::size_t slot) {
    DrillBlock view;
    view.Slot = slot;
    view.Xs = block.Xs.data();
    view.Ys = block.Ys.data();
    view.Holes = block.Xs.size();
    view.Tools = block.Tools.data();
    view.ToolCount = block.Tools.size();
    return view;
}

// The lines of the next block: true when the reading ended with it.
bool FillHoles(TextFile& file, long& lineNumber, HoleBlock& block) {
    block.Xs.clear();
    block.Ys.clear();
    block.Tools.clear();
    block.Last = false;
    block.Outcome = {};
    block.Message.clear();
    TextLine line;
    while (block.Xs.size() < DrillBlockHoles) {
        if (!file.Next(&line)) {
            block.Last = true;
            return true;
        }
        ++lineNumber;
        double x = 0.0;
        double y = 0.0;
        switch (ClassifyDrillLine(line, &x, &y)) {
        case DrillLine::Skip: break;
        case DrillLine::Tool: block.Tools.push_back(block.Xs.size()); break;
        case DrillLine::Hole:
            block.Xs.push_back(x);
            block.Ys.push_back(y);
            break;
        case DrillLine::Bad: {
            // As the plain reading says it (the text stops at its first NUL).
            block.Message = "bad format: '" + std::string(line.Data, line.TextLength) + "'\n";
            block.Outcome = {ReadEnd::BadLine, lineNumber};
            block.Last = true;
            return true;
        }
        }
    }
    return false;
}

// A block's tools and holes handed on one by one.
void HandHoles(const HoleBlock& block, const DrillFileHandlers& handlers) {
    std::size_t tool = 0;
    for (std::size_t i = 0; i <= block.Xs.size(); ++i) {
        for (; tool < block.Tools.size() && block.Tools[tool] == i; ++tool)
            if (handlers.Tool != nullptr) handlers.Tool(handlers.Context);
        if (i < block.Xs.size() && handlers.Hole != nullptr) handlers.Hole(handlers.Context, block.Xs[i], block.Ys[i]);
    }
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

struct DrillFileAhead::Reading {
    std::string Path;
    TextFile File;
    FileOpening Opening = FileOpening::CannotOpen;
    DrillFileHandlers Handlers;
    bool Blocks = false;  // the handlers take blocks whole
    struct Slot {
        HoleBlock Block;
        Signal Free;
        Signal Ready;
    };
    Slot Slots[DrillAheadSlots];
    std::atomic<bool> Stop{false};  // the owner goes without the rest
    std::thread Thread;

    Reading() {
        for (Slot& slot : Slots) slot.Free.Raise();
    }

    void Serve() {
        long lineNumber = 0;
        for (std::size_t sequence = 0;; ++sequence) {
            Slot& slot = Slots[sequence % DrillAheadSlots];
            slot.Free.Wait();
            if (Stop.load(std::memory_order_acquire)) return;
            slot.Free.Lower();
            const bool last = FillHoles(File, lineNumber, slot.Block);
            if (Blocks) Handlers.PrepareBlock(Handlers.Context, ViewOf(slot.Block, sequence % DrillAheadSlots));
            slot.Ready.Raise();
            if (last) return;
        }
    }
};

DrillFileAhead::DrillFileAhead(const char* scriptPath, const DrillFileHandlers& handlers)
    : scriptPath_(scriptPath), handlers_(handlers) {
    const int allowed = DrillAheadAllowed();
    if (allowed == 0) return;
    // Looked up and opened once: a file that does not open, or is small, is
    // read (or refused) the plain way in Finish.
    reading_ = std::make_unique<Reading>();
    Reading& r = *reading_;
    r.Path = DrillPathOf(scriptPath);
    r.Opening = r.File.Open(r.Path.c_str());
    if (r.Opening != FileOpening::Opened || !ReadDrillAhead(allowed, r.File.SizeHint())) return;
    r.Handlers = handlers;
    r.Blocks = handlers.BeginBlocks != nullptr && handlers.PrepareBlock != nullptr && handlers.TakeBlock != nullptr &&
               handlers.BeginBlocks(handlers.Context, DrillAheadSlots);
    Reading* const serving = &r;
    try {
        r.Thread = std::thread([serving] { serving->Serve(); });
    } catch (const std::system_error&) {
        return;  // read the plain way
    }
    ahead_ = true;
}

DrillFileAhead::~DrillFileAhead() {
    if (!ahead_) return;
    reading_->Stop.store(true, std::memory_order_release);
    for (Reading::Slot& slot : reading_->Slots) slot.Free.Raise();
    reading_->Thread.join();
}

ReadOutcome DrillFileAhead::Finish() {
    if (reading_ == nullptr) return ReadDrillFile(scriptPath_.c_str(), handlers_);
    Reading& r = *reading_;
    if (!ahead_) {
        const ReadOutcome outcome = ReadDrillLines(r.File, r.Opening, r.Path.c_str(), handlers_);
        reading_.reset();
        return outcome;
    }
    ReadOutcome outcome;
    for (std::size_t sequence = 0;; ++sequence) {
        const std::size_t index = sequence % DrillAheadSlots;
        Reading::Slot& slot = r.Slots[index];
        slot.Ready.Wait();
        slot.Ready.Lower();
        const HoleBlock& block = slot.Block;
        if (!(r.Blocks && r.Handlers.TakeBlock(r.Handlers.Context, ViewOf(block, index)))) HandHoles(block, r.Handlers);
        const bool last = block.Last;
        if (last) {
            outcome = block.Outcome;
            if (!block.Message.empty()) std::fwrite(block.Message.data(), 1, block.Message.size(), stderr);
        }
        slot.Free.Raise();
        if (last) break;
    }
    r.Thread.join();
    ahead_ = false;
    reading_.reset();
    return outcome;
}
