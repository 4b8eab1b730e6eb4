#include "input/board_script.h"
#include "input/shown_text.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "input/extent_ranges.h"
#include "input/hand_off.h"
#include "input/number_scan.h"
#include "input/plain_pair.h"
#include "input/reading_threads.h"
#include "input/text_file.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

static_assert(TextFile::Padding >= ScanPadding, "the scans read past the text");
static_assert(TextFile::Padding >= 64, "the extent pass reads blocks of 64 past the text");

// The smallest X and Y found so far.
struct Extent {
    double MinX;
    double MinY;
};

// The points of a wire line from the cursor on, each handed to point(x, y).
// The list ends at the end of the text or at the first text that is not a
// pair.
template <class PointSink>
void ReadPoints(const char* cursor, PointSink&& point) {
    double x = 0.0;
    double y = 0.0;
    const char* next = nullptr;
    for (;;) {
        const PointScan scan = ScanScriptPoint(cursor, &x, &y, &next);
        if (scan == PointScan::NoPair) return;
        x /= CoordinateDivisor;
        y /= CoordinateDivisor;
        // A pair without its ")" (a last line without a line feed loses it)
        // still counts, and the list ends with it.
        point(x, y);
        if (scan == PointScan::PointAtEnd) return;
        cursor = next;
    }
}

// The point list of length characters at cursor, handed to points exactly
// as ReadPoints hands it. Each pair is read from the next "(" found ahead, not
// from where the pair before it ended, so that reading one pair need not
// wait for the one before; the two agree whenever the pair before ended at
// that "(" (nothing but a plain pair and blanks lies between), which is
// checked. Where they do not, or a pair is not plain, ReadPoints goes on.
// The points are handed on a batch at a time.
template <class PointsSink>
void ReadPointsAhead(const char* cursor, std::size_t length, PointsSink&& points) {
    constexpr std::size_t Batch = PointBatch;
    double xs[Batch];
    double ys[Batch];
    const auto one = [&points](double x, double y) { points(&x, &y, 1); };
    const char* const end = cursor + length;
    OpenParentheses opens(cursor, end);
    const char* at = opens.Next();
    if (at != cursor) {  // the list does not begin with a pair
        ReadPoints(cursor, one);
        return;
    }
    for (;;) {
        std::size_t n = 0;
        const char* rest = nullptr;  // where ReadPoints goes on, if it must
        while (n < Batch) {
            const char* const after = ScanPlainPair(at, &xs[n], &ys[n], CoordinateDivisor);
            if (after == nullptr) {
                rest = at;
                break;
            }
            ++n;
            // Usually one blank lies between the pairs.
            const char* const open = opens.Next();
            if (open != after + 1 || *after != PlainShape::Separator) {
                const char* const next = SkipBlanks(after);
                if (next != open) {
                    rest = next;
                    break;
                }
            }
            at = open;
        }
        if (n > 0) points(xs, ys, n);
        if (rest != nullptr) {
            if (rest != end) ReadPoints(rest, one);
            return;
        }
    }
}

// The smallest integer k that, scaled, is not below min: no number of k or
// more can lower min, since scaling is a correctly rounded division and so
// never reverses an order.
int64_t ExtentFloor(double min) {
    if (std::isnan(min) || min == -HUGE_VAL) return INT64_MIN;  // nothing lowers it
    if (!(min <= 1e15)) return INT64_MAX;                         // convert every number
    if (min < -1e15) return -1000000000000000;
    int64_t k = static_cast<int64_t>(std::floor(min * CoordinateDivisor));
    while (static_cast<double>(k) / CoordinateDivisor < min) ++k;
    while (!(static_cast<double>(k - 1) / CoordinateDivisor < min)) --k;
    return k;
}

// Lowers the extent to a point, as the exact pass does.
void LowerExtent(Extent& s, double x, double y) {
    if (x < s.MinX) s.MinX = x;
    if (y < s.MinY) s.MinY = y;
}

// The point list of the extent pass: LowerExtent on every pair, exactly, but
// a number whose integer part shows it cannot be a new smallest value is
// only scanned, not converted.
void ReadExtentPoints(const char* cursor, Extent& s) {
    int64_t floorX = ExtentFloor(s.MinX);
    int64_t floorY = ExtentFloor(s.MinY);
    double x = 0.0;
    double y = 0.0;
    bool convertedX = false;
    bool convertedY = false;
    const char* next = nullptr;
    for (;;) {
        const PointScan scan = ScanScriptPointBelow(cursor, floorX, floorY, &x, &convertedX, &y, &convertedY, &next);
        if (scan == PointScan::NoPair) return;
        if (convertedX && x / CoordinateDivisor < s.MinX) {
            s.MinX = x / CoordinateDivisor;
            floorX = ExtentFloor(s.MinX);
        }
        if (convertedY && y / CoordinateDivisor < s.MinY) {
            s.MinY = y / CoordinateDivisor;
            floorY = ExtentFloor(s.MinY);
        }
        if (scan == PointScan::PointAtEnd) return;
        cursor = next;
    }
}

#if defined(__SSE2__)
// The extent pass over a whole point list of the plain shape (see
// CheckPlainList). In that shape every pair is a point and the list ends
// with the text, so only the numbers that can be a new smallest value need
// reading: those with a "-", and while the floor is f (1 to 9), those
// beginning with a digit below f (a number beginning with the digit d is at
// least d). Any other text is left to the pair by pair reading.
// True when the list was of the plain form and has been read; false (with
// MinX and MinY untouched) otherwise.
bool ReadPlainExtentPoints(const char* cursor, std::size_t length, Extent& s) {
    int64_t floorX = ExtentFloor(s.MinX);
    int64_t floorY = ExtentFloor(s.MinY);
    if (floorX > 9 || floorY > 9) return false;
    const unsigned smallX = floorX > 0 ? static_cast<unsigned>(floorX) : 0;
    const unsigned smallY = floorY > 0 ? static_cast<unsigned>(floorY) : 0;

    // First the whole list is checked, and the numbers to read are noted.
    PlainList list;
    if (!CheckPlainList(cursor, length, smallX, smallY, &list)) return false;

    // Then the noted numbers, in the order of the text. Numbers not noted
    // are at least the floor of their coordinate, and floors only fall.
    for (std::size_t b = 0; b < list.Blocks; ++b) {
        uint64_t pending = list.ReadX[b] | list.ReadY[b];
        while (pending != 0) {
            const unsigned bit = static_cast<unsigned>(std::countr_zero(pending));
            pending &= pending - 1;
            const bool isX = ((list.ReadX[b] >> bit) & 1u) != 0;
            double value = 0.0;
            bool converted = false;
            ScanScriptNumberBelow(cursor + 64 * b + bit, isX ? floorX : floorY, &value, &converted);
            if (!converted) continue;
            value /= CoordinateDivisor;
            if (isX) {
                if (value < s.MinX) {
                    s.MinX = value;
                    floorX = ExtentFloor(value);
                }
            } else if (value < s.MinY) {
                s.MinY = value;
                floorY = ExtentFloor(value);
            }
        }
    }
    return true;
}
#endif

// Once neither smallest value is above zero, no number without a "-" can
// lower one (its value is +0 or more, never a NaN), so a list without a
// "-" cannot change the extent, whatever else is in it.
bool NothingToLower(const char* cursor, std::size_t length, const Extent& s) {
    return s.MinX <= 0.0 && s.MinY <= 0.0 && std::memchr(cursor, '-', length) == nullptr;
}

// The extent pass over one point list of length characters at cursor.
void ReadLineExtent(const char* cursor, std::size_t length, Extent& s) {
    if (NothingToLower(cursor, length, s)) return;
#if defined(__SSE2__)
    // A list longer than one check takes is checked a part at a time, each
    // part ending just before a "(" that follows a blank: in the plain form
    // the pair by pair reading arrives at that "(" exactly, so the parts read
    // as the whole list does. Where a part is not plain, the pair by pair
    // reading goes on from its start.
    while (length > MaxPlainListLength) {
        std::size_t cut = MaxPlainListLength;
        while (cut > 1 && !(cursor[cut] == PlainShape::Open && cursor[cut - 1] == PlainShape::Separator)) --cut;
        if (cut <= 1 || !ReadPlainExtentPoints(cursor, cut, s)) {
            ReadExtentPoints(cursor, s);
            return;
        }
        cursor += cut;
        length -= cut;
    }
    if (ReadPlainExtentPoints(cursor, length, s)) return;
#endif
    ReadExtentPoints(cursor, s);
}

// What one line of the script is: a line to pass by, a wire line (its
// point list is length characters at *cursor, followed by a NUL), or a line
// that stops the reading.
enum class LineKind { Skip, Wire, Bad };

LineKind ClassifyLine(const TextLine& line, const char** cursor, std::size_t* length) {
    // The last character of the text goes, whatever it is; a NUL in its
    // place ends the text for everything below.
    char* const text = line.Data;
    if (line.TextLength > 0) text[line.TextLength - 1] = '\0';

    if (std::strncmp(text, "layer", 5) == 0 || std::strncmp(text, "set", 3) == 0) return LineKind::Skip;
    if (std::strncmp(text, "wire", 4) != 0) return LineKind::Bad;
    *cursor = SkipBlanks(text + 4);
    *length = static_cast<std::size_t>(text + line.TextLength - 1 - *cursor);
    return LineKind::Wire;
}

void SayUnknownCommand() { std::fprintf(stderr, "unknown command in script\n"); }

// Opens the script, or says why it does not (unless sayMessages is false)
// and how the reading ends.
bool OpenScript(TextFile& file, const char* path, ReadOutcome* outcome, bool sayMessages = true) {
    switch (file.Open(path)) {
    case FileOpening::Opened:
        return true;
    case FileOpening::NotAFile:
        if (sayMessages)
            std::fprintf(stderr,
                         "board script '%s' is not a regular file (a device, a FIFO or a folder): not opened\n",
                         ShownText(path).c_str());
        *outcome = {ReadEnd::NotAFile, 0};
        return false;
    case FileOpening::CannotOpen:
        break;
    }
    if (sayMessages) std::fprintf(stderr, "cannot open '%s'\n", ShownText(path).c_str());
    *outcome = {ReadEnd::CannotOpen, 0};
    return false;
}

// The reading of a script: the point list of every wire line, as length
// characters at cursor, goes to wireLine(cursor, length).
template <class WireLine>
ReadOutcome ReadWireLines(TextFile& file, WireLine&& wireLine, bool sayMessages = true) {
    long lineNumber = 0;
    TextLine line;
    while (file.Next(&line)) {
        ++lineNumber;
        const char* cursor = nullptr;
        std::size_t length = 0;
        const LineKind kind = ClassifyLine(line, &cursor, &length);
        if (kind == LineKind::Skip) continue;
        if (kind == LineKind::Bad) {
            if (sayMessages) SayUnknownCommand();
            return {ReadEnd::BadLine, lineNumber};
        }
        wireLine(cursor, length);
    }
    return {};
}

template <class WireLine>
ReadOutcome ReadWireLines(const char* path, WireLine&& wireLine, bool sayMessages = true) {
    TextFile file;
    ReadOutcome refused;
    if (!OpenScript(file, path, &refused, sayMessages)) return refused;
    return ReadWireLines(file, wireLine, sayMessages);
}

// ---- The pipeline: the numbers converted ahead on other cores ----
//
// One thread at a time reads the next block of wire lines (the point lists
// copied out of the reader's buffer, each with its NUL, padding after
// them), then converts that block on its own while the next thread reads;
// the calling thread takes the blocks in the order they were read. Every
// list is converted by the same code as the plain reading, so the points
// are the same; only when and where they are converted differs. A fixed
// number of blocks is in flight, so memory does not grow with the file.
// A list longer than LongListLength (a line of megabytes) is copied but not
// converted ahead: the calling thread converts it in place and hands its
// points on batch by batch, as the plain reading does, so that no block
// holds the points of a whole long line; its copy is let go when the block
// is filled again.

// A block is closed once its text reaches this many characters.
constexpr std::size_t BlockTextTarget = 32 * 1024;
// Longer lists are converted by the calling thread.
constexpr std::size_t LongListLength = 1024 * 1024;
// The room a block's text keeps from one filling to the next.
constexpr std::size_t KeptTextCapacity = 2 * BlockTextTarget + TextFile::Padding;
// What Counts holds for a list the workers left to the calling thread.
constexpr std::size_t NotConverted = SIZE_MAX;
// Below this size a board is read the plain way: threads would cost more
// than they save.
constexpr unsigned long long PipelineFileBytes = 512 * 1024;
// Default worker count: the cores beside the calling one, at most this many.
constexpr int DefaultMaxWorkers = 4;

struct ListSpan {
    std::size_t Offset;
    std::size_t Length;
};

struct ScriptBlock {
    uint64_t Sequence = 0;
    std::size_t Slot = 0;    // its place in the ring
    bool Converted = false;  // every list's points are in Xs and Ys (none NotConverted)
    std::vector<char> Text;  // the lists, each followed by its NUL, then padding
    std::vector<ListSpan> Lists;
    bool Last = false;       // the reading ended with this block
    ReadOutcome Outcome;     // how, when Last
    // The draw pass's points, list after list, and how many each list has.
    std::vector<double> Xs;
    std::vector<double> Ys;
    std::vector<std::size_t> Counts;
    double MinX = 0.0;  // of Xs and Ys
    double MinY = 0.0;
};

// Reads the next block: false while the reading goes on after it.
bool FillBlock(TextFile& file, long& lineNumber, ScriptBlock& block) {
    if (block.Text.capacity() > KeptTextCapacity) {
        std::vector<char>().swap(block.Text);
        block.Text.reserve(KeptTextCapacity);
    }
    block.Text.clear();
    block.Lists.clear();
    block.Last = false;
    block.Outcome = {};
    bool end = false;
    TextLine line;
    while (block.Text.size() < BlockTextTarget) {
        if (!file.Next(&line)) {
            end = true;
            break;
        }
        ++lineNumber;
        const char* cursor = nullptr;
        std::size_t length = 0;
        const LineKind kind = ClassifyLine(line, &cursor, &length);
        if (kind == LineKind::Skip) continue;
        if (kind == LineKind::Bad) {
            block.Outcome = {ReadEnd::BadLine, lineNumber};
            end = true;
            break;
        }
        block.Lists.push_back({block.Text.size(), length});
        // A long list closes the block: room for it and the padding at once,
        // so that it is copied once and never doubled.
        const std::size_t needed = block.Text.size() + length + 1 + TextFile::Padding;
        if (needed > block.Text.capacity()) block.Text.reserve(needed);
        block.Text.insert(block.Text.end(), cursor, cursor + length + 1);  // with its NUL
    }
    block.Text.resize(block.Text.size() + TextFile::Padding, '\0');
    block.Last = end;
    return end;
}

// The blocks in flight, a ring: block n of the text lives in slot n modulo
// the ring's size, so a slot is free once the block one round before it has
// been taken.
class Pipeline {
public:
    // The blocks in flight at most: one per worker, the one being taken and
    // the one being read.
    static std::size_t SlotsFor(int workers) { return static_cast<std::size_t>(workers) + 2; }

    Pipeline(TextFile& file, int workers) : file_(file), slots_(SlotsFor(workers)) {
        // Room for a whole block, so that the workers need not allocate.
        for (Slot& slot : slots_) {
            slot.Block.Slot = static_cast<std::size_t>(&slot - slots_.data());
            slot.Block.Text.reserve(KeptTextCapacity);
            slot.Block.Lists.reserve(BlockTextTarget / 8);
            // A board's pairs take about 19 characters: more grow the lists.
            slot.Block.Xs.reserve(BlockTextTarget / 16);
            slot.Block.Ys.reserve(BlockTextTarget / 16);
            slot.Block.Counts.reserve(BlockTextTarget / 8);
            slot.Free.Raise();
        }
    }

    // A worker: reads the next block, converts it with work(block), hands
    // it on; until the reading has ended.
    template <class Work>
    void Serve(Work& work) {
        for (;;) {
            Slot* slot = nullptr;
            {
                std::lock_guard<std::mutex> reading(reader_);
                if (readingDone_) return;
                slot = &slots_[nextRead_ % slots_.size()];
                slot->Free.Wait();
                ReadInto(*slot);
            }
            work(slot->Block);
            slot->Ready.Raise();
        }
    }

    // Block n of the text, once it is converted; Give it back after use.
    // While it is not, the calling thread converts the next block itself
    // when nobody is reading and its slot is free (it is: the block a round
    // before it is one the calling thread has already taken), so that the
    // conversion never waits for plotting that outruns it.
    template <class Work>
    ScriptBlock& Take(uint64_t n, Work& work) {
        Slot& slot = slots_[n % slots_.size()];
        while (!slot.Ready.Raised() && Help(work)) {
        }
        slot.Ready.Wait();
        slot.Ready.Lower();
        return slot.Block;
    }
    void Give(uint64_t n) { slots_[n % slots_.size()].Free.Raise(); }

private:
    struct Slot;

    // Under reader_: the next block into slot, whose Free is raised.
    void ReadInto(Slot& slot) {
        slot.Free.Lower();
        slot.Block.Sequence = nextRead_++;
        readingDone_ = FillBlock(file_, lineNumber_, slot.Block);
    }

    // One block read and converted by the calling thread, if it can be
    // without waiting; false if not.
    template <class Work>
    bool Help(Work& work) {
        std::unique_lock<std::mutex> reading(reader_, std::try_to_lock);
        if (!reading.owns_lock() || readingDone_) return false;
        Slot& slot = slots_[nextRead_ % slots_.size()];
        if (!slot.Free.Raised()) return false;
        ReadInto(slot);
        reading.unlock();
        work(slot.Block);
        slot.Ready.Raise();
        return true;
    }

    struct Slot {
        ScriptBlock Block;
        Signal Free;
        Signal Ready;
    };
    TextFile& file_;
    std::mutex reader_;  // held while a block is read; guards the three below
    long lineNumber_ = 0;  // lines read so far
    uint64_t nextRead_ = 0;
    bool readingDone_ = false;
    std::vector<Slot> slots_;
};

// The workers to convert a script of the given size on: 0 reads it the
// plain way. PELMORATH_PARSE_WORKERS overrides it for any size.
int ScriptWorkers(unsigned long long fileBytes) {
    if (const int set = WorkerOverride(); set >= 0) return set;
    if (fileBytes < PipelineFileBytes) return 0;
    const unsigned cores = MachineCores();
    if (cores <= 1) return 0;
    return cores - 1 < static_cast<unsigned>(DefaultMaxWorkers) ? static_cast<int>(cores - 1) : DefaultMaxWorkers;
}

// The pipelined reading: work(block) on the workers, consume(block) on the
// calling thread in the order of the text. The message of a line that stops
// the reading is said after the lists before it are consumed, as the plain
// reading says it. False (nothing read) when no worker could be started.
template <class Work, class Consume>
bool ReadWireBlocks(TextFile& file, int workers, Work&& work, Consume&& consume, ReadOutcome* outcome,
                    bool sayMessages) {
    Pipeline pipeline(file, workers);
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(workers));
    for (int i = 0; i < workers; ++i) {
        try {
            threads.emplace_back([&pipeline, &work] { pipeline.Serve(work); });
        } catch (const std::system_error&) {
            break;  // as many as the system gives
        }
    }
    if (threads.empty()) return false;
    for (uint64_t sequence = 0;; ++sequence) {
        ScriptBlock& block = pipeline.Take(sequence, work);
        consume(block);
        const bool last = block.Last;
        if (last) *outcome = block.Outcome;
        pipeline.Give(sequence);
        if (last) break;
    }
    for (std::thread& t : threads) t.join();
    if (sayMessages && outcome->End == ReadEnd::BadLine) SayUnknownCommand();
    return true;
}

}  // namespace

ReadOutcome ReadBoardScript(const char* path, const BoardScriptHandlers& handlers) {
    TextFile file;
    ReadOutcome refused;
    const bool sayMessages = !handlers.Quiet;
    if (!OpenScript(file, path, &refused, sayMessages)) return refused;
    // Without a point handler nothing depends on the points.
    const int workers = handlers.Points != nullptr ? ScriptWorkers(file.SizeHint()) : 0;
    // One wire line handed on as the plain reading hands it.
    const auto handWire = [&handlers](const char* cursor, std::size_t length) {
        if (handlers.WireStart != nullptr) handlers.WireStart(handlers.Context);
        if (handlers.Points != nullptr)
            ReadPointsAhead(cursor, length, [&handlers](const double* xs, const double* ys, std::size_t count) {
                handlers.Points(handlers.Context, xs, ys, count);
            });
        if (handlers.WireEnd != nullptr) handlers.WireEnd(handlers.Context);
    };
    if (workers > 0) {
        const bool blocks = handlers.BeginBlocks != nullptr && handlers.PrepareBlock != nullptr &&
                            handlers.TakeBlock != nullptr &&
                            handlers.BeginBlocks(handlers.Context, Pipeline::SlotsFor(workers));
        const auto wireBlock = [](const ScriptBlock& block) {
            WireBlock wires;
            wires.Slot = block.Slot;
            wires.Xs = block.Xs.data();
            wires.Ys = block.Ys.data();
            wires.PointCount = block.Xs.size();
            wires.Counts = block.Counts.data();
            wires.Wires = block.Counts.size();
            wires.MinX = block.MinX;
            wires.MinY = block.MinY;
            return wires;
        };
        const auto convert = [&handlers, blocks, &wireBlock](ScriptBlock& block) {
            block.Xs.clear();
            block.Ys.clear();
            block.Counts.clear();
            block.Converted = true;
            for (const ListSpan& list : block.Lists) {
                if (list.Length > LongListLength) {
                    block.Counts.push_back(NotConverted);
                    block.Converted = false;
                    continue;
                }
                const std::size_t before = block.Xs.size();
                ReadPointsAhead(block.Text.data() + list.Offset, list.Length,
                                [&block](const double* xs, const double* ys, std::size_t count) {
                                    block.Xs.insert(block.Xs.end(), xs, xs + count);
                                    block.Ys.insert(block.Ys.end(), ys, ys + count);
                                });
                block.Counts.push_back(block.Xs.size() - before);
            }
            if (blocks && block.Converted) {
                double minX = HUGE_VAL;
                double minY = HUGE_VAL;
                for (std::size_t i = 0; i < block.Xs.size(); ++i) {
                    if (block.Xs[i] < minX) minX = block.Xs[i];
                    if (block.Ys[i] < minY) minY = block.Ys[i];
                }
                block.MinX = minX;
                block.MinY = minY;
                handlers.PrepareBlock(handlers.Context, wireBlock(block));
            }
        };
        const auto plot = [&handlers, blocks, &wireBlock, &handWire](const ScriptBlock& block) {
            if (blocks && block.Converted && handlers.TakeBlock(handlers.Context, wireBlock(block))) return;
            std::size_t at = 0;
            for (std::size_t i = 0; i < block.Counts.size(); ++i) {
                const std::size_t count = block.Counts[i];
                if (count == NotConverted) {
                    handWire(block.Text.data() + block.Lists[i].Offset, block.Lists[i].Length);
                    continue;
                }
                if (handlers.WireStart != nullptr) handlers.WireStart(handlers.Context);
                for (std::size_t done = 0; done < count;) {
                    const std::size_t n = count - done < PointBatch ? count - done : PointBatch;
                    handlers.Points(handlers.Context, block.Xs.data() + at + done, block.Ys.data() + at + done, n);
                    done += n;
                }
                if (handlers.WireEnd != nullptr) handlers.WireEnd(handlers.Context);
                at += count;
            }
        };
        ReadOutcome outcome;
        if (ReadWireBlocks(file, workers, convert, plot, &outcome, sayMessages)) return outcome;
    }
    return ReadWireLines(file, handWire, sayMessages);
}

// A large script is read in byte ranges, each by a thread of its own that
// reads its part of the file itself (extent_ranges.cpp): the pass is bound by
// the reading, and handing blocks read by one thread to others cost more
// than the little converting it does (measured).
ReadOutcome ReadBoardExtent(const char* path, double* minX, double* minY, bool sayMessages) {
    return ReadBoardExtentInRanges(path, minX, minY, sayMessages, 0);
}

ReadOutcome ReadBoardExtentPlain(const char* path, double* minX, double* minY, bool sayMessages) {
    Extent extent{*minX, *minY};
    const ReadOutcome outcome = ReadWireLines(
        path, [&extent](const char* cursor, std::size_t length) { ReadLineExtent(cursor, length, extent); },
        sayMessages);
    *minX = extent.MinX;
    *minY = extent.MinY;
    return outcome;
}

ReadOutcome ReadBoardExtentExact(const char* path, double* minX, double* minY) {
    long long cuttingMoves = 0;
    return ReadBoardExtentCountingCuts(path, minX, minY, &cuttingMoves);
}


void ReadListExtent(const char* cursor, std::size_t length, double* minX, double* minY) {
    Extent extent{*minX, *minY};
    ReadLineExtent(cursor, length, extent);
    *minX = extent.MinX;
    *minY = extent.MinY;
}

void SayUnknownScriptCommand() { SayUnknownCommand(); }

ReadOutcome ReadBoardExtentCountingCuts(const char* path, double* minX, double* minY, long long* cuttingMoves) {
    Extent extent{*minX, *minY};
    long long cuts = 0;
    const ReadOutcome outcome = ReadWireLines(path, [&extent, &cuts](const char* cursor, std::size_t) {
        long long points = 0;
        ReadPoints(cursor, [&extent, &points](double x, double y) {
            LowerExtent(extent, x, y);
            ++points;
        });
        if (points > 1) cuts += points - 1;
    });
    *minX = extent.MinX;
    *minY = extent.MinY;
    *cuttingMoves = cuts;
    return outcome;
}
