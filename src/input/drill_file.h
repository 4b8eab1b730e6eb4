// The drill file reader: it hands the tool changes and the holes to handlers.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "input/board_script.h"

constexpr std::size_t DrillPathSize = 1024;

// The drill file path of a board script path: its last three characters
// overwritten by "drd" (a path shorter than three characters becomes "drd").
// Returns false if it does not fit in size bytes.
bool DrillPath(const char* scriptPath, char* out, std::size_t size);

// What the drill file reader hands on, in the order of the file; either may
// be null, and each is called with Context. A hole is in thou (the file's
// units divided by CoordinateDivisor).
struct DrillBlock;
struct DrillFileHandlers {
    void* Context = nullptr;
    void (*Tool)(void* context) = nullptr;
    void (*Hole)(void* context, double x, double y) = nullptr;

    // Whole blocks of holes, for a file read ahead by DrillFileAhead (all
    // three or none). BeginBlocks runs on the calling thread before the
    // reading's thread starts, with the number of slots (at most that many
    // blocks are in flight, each in a slot of its own); false leaves the
    // blocks to the handlers above. PrepareBlock runs on the reading's
    // thread, block after block in the order of the file: it may read only
    // what stays the same until Finish. TakeBlock runs in Finish on the
    // calling thread, in the order of the file: true when it took the
    // block's tools and holes whole, false hands them to Tool and Hole.
    bool (*BeginBlocks)(void* context, std::size_t slots) = nullptr;
    void (*PrepareBlock)(void* context, const DrillBlock& block) = nullptr;
    bool (*TakeBlock)(void* context, const DrillBlock& block) = nullptr;
};

// A block of the drill file read ahead: its holes as Hole would receive
// them, and where its tool lines come among them.
struct DrillBlock {
    std::size_t Slot = 0;  // below BeginBlocks's count
    const double* Xs = nullptr;
    const double* Ys = nullptr;
    std::size_t Holes = 0;
    const std::size_t* Tools = nullptr;  // for each tool line, the holes of the block before it
    std::size_t ToolCount = 0;
};

// The same name for a script path of any length.
std::string FormedDrillPath(const char* scriptPath);

// The drill file of a board script: the name formed, or, where it is not
// there, the one file of its folder whose name differs from it only in case,
// as Windows finds it (see input/file_lookup.h). The one place every reader,
// row and watch takes it from.
std::string DrillPathOf(const char* scriptPath);

// Reads the drill file that lies beside the board script at scriptPath.
ReadOutcome ReadDrillFile(const char* scriptPath, const DrillFileHandlers& handlers);

// The drill file beside a board script read on a thread of its own while the
// caller does something else, and handed to the handlers later exactly as
// ReadDrillFile would hand it then, its message said at the same point. A
// small file, a machine with one core or PELMORATH_PARSE_WORKERS=0 leave it
// to ReadDrillFile, called by Finish.
class DrillFileAhead {
public:
    // Starts the reading; handlers (and its Context) must outlive Finish.
    DrillFileAhead(const char* scriptPath, const DrillFileHandlers& handlers);
    // Stops a reading that was not finished.
    ~DrillFileAhead();
    DrillFileAhead(const DrillFileAhead&) = delete;
    DrillFileAhead& operator=(const DrillFileAhead&) = delete;

    // True when the file is being read on another thread.
    bool Ahead() const { return ahead_; }
    // The reading handed on, on the calling thread. Once.
    ReadOutcome Finish();

    struct Reading;

private:
    std::string scriptPath_;
    DrillFileHandlers handlers_;
    std::unique_ptr<Reading> reading_;  // the file looked up and opened, unless one core reads it the plain way
    bool ahead_ = false;                // reading_ is read on its thread
};
