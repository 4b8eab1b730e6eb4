// The board script reader: it hands the wires and their points to handlers,
// and reads the script's smallest X and Y in a pass of its own.
#pragma once

#include <cstddef>

// Every coordinate of both files is divided by this.
constexpr double CoordinateDivisor = 1.04;

// How a reading ended. The reader prints its message itself; Line (counted
// from 1) is the line that stopped it, 0 when nothing did.
enum class ReadEnd {
    Finished,    // read to the end of the file
    CannotOpen,  // the file did not open
    NotAFile,    // the name leads to a device, a FIFO or a folder: never opened
    BadLine,     // a line the format does not allow stopped the reading
};
struct ReadOutcome {
    ReadEnd End = ReadEnd::Finished;
    long Line = 0;
};

// Points arrive at most this many at a time.
constexpr std::size_t PointBatch = 32;

// What the board script reader hands on, in the order of the text; any of
// them may be null. Each is called with Context. The points of a wire are in
// millimetres divided by CoordinateDivisor, one to PointBatch at a time.
struct WireBlock;
struct BoardScriptHandlers {
    void* Context = nullptr;
    void (*WireStart)(void* context) = nullptr;
    void (*Points)(void* context, const double* xs, const double* ys, std::size_t count) = nullptr;
    void (*WireEnd)(void* context) = nullptr;
    // The reading says none of its messages (for a reading whose caller
    // reads the file again, the messages said then, when this one stops).
    bool Quiet = false;

    // Whole blocks of wires, for a reading on other threads (all three or
    // none). BeginBlocks runs on the calling thread before the other threads
    // start, with the number of slots (at most that many blocks are in
    // flight at once, each in a slot of its own); false leaves the blocks to
    // the handlers above. PrepareBlock runs on the thread that converted the
    // block, right after it, on several threads at once (each with a block
    // of another slot): it may read only what stays the same while the
    // script is read. TakeBlock runs on the calling thread, in the order of
    // the text: true when it took the block's wires whole, false hands them
    // to WireStart, Points and WireEnd as any other reading would.
    bool (*BeginBlocks)(void* context, std::size_t slots) = nullptr;
    void (*PrepareBlock)(void* context, const WireBlock& block) = nullptr;
    bool (*TakeBlock)(void* context, const WireBlock& block) = nullptr;
};

// A block of whole wire lines read ahead and converted: their points as the
// Points handler would receive them, wire after wire, and how many each wire
// has (a wire of none included).
struct WireBlock {
    std::size_t Slot = 0;  // below BeginBlocks's count
    const double* Xs = nullptr;
    const double* Ys = nullptr;
    std::size_t PointCount = 0;
    const std::size_t* Counts = nullptr;
    std::size_t Wires = 0;
    // The smallest X and Y of its points (or +infinity), worked out on the
    // thread that converted it.
    double MinX = 0.0;
    double MinY = 0.0;
};

// Reads the script at path, a line at a time, each line whole. A name that
// is not a regular file is never opened (ReadEnd::NotAFile).
ReadOutcome ReadBoardScript(const char* path, const BoardScriptHandlers& handlers);

// The extent pass: lowers *minX and *minY to the smallest X and Y of the
// points (as handed above), converting only the numbers that can lower them.
// Prints the same messages as ReadBoardScript, unless sayMessages is false
// (for a second look at a script whose draw pass will say them).
// Lines are read whole, whatever their length: a line ends only at a line
// feed (a CR LF is one), at a Ctrl-Z or at the end of the file, and a line
// of megabytes is one line, its point list one list (the pass keeps one
// line in memory, never the file). So a pass split into byte ranges must
// cut only just after a line feed (a range that holds no line feed belongs
// to the line before it), count a range's lines from the line feeds before
// it, and end every range at the first Ctrl-Z and at the first line that
// stops the reading, in the order of the file.
ReadOutcome ReadBoardExtent(const char* path, double* minX, double* minY, bool sayMessages = true);
// Its exact twin: every point converted and compared.
ReadOutcome ReadBoardExtentExact(const char* path, double* minX, double* minY);
// The exact extent pass that also counts the cutting moves the draw pass
// will make, every point of a wire but its first, into *cuttingMoves: for
// the replay, where the speed of the pass does not matter.
ReadOutcome ReadBoardExtentCountingCuts(const char* path, double* minX, double* minY, long long* cuttingMoves);
