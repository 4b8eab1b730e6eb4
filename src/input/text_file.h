// Line reading with the rules of a text-mode stream, over one buffer filled
// by large block reads:
// - a carriage return directly followed by a line feed is the line feed alone;
//   any other carriage return stays;
// - a byte 0x1A ends the file;
// - one read yields one whole line, up to and including its line feed, of
//   any length: the buffer grows to hold the longest line, not the file;
// - the line text ends at the first NUL, but the line still counts (and
//   consumes) every character up to its line feed.
// Only a regular file is opened: a device, a FIFO or a folder is looked at
// (stat) and refused before any open, so that no driver is ever called.
#pragma once

#include <cstddef>
#include <cstdio>

struct TextLine {
    char* Data = nullptr;      // the characters read, writable until the next read
    std::size_t Length = 0;    // characters read, the line feed included
    std::size_t TextLength = 0;  // characters before the first NUL (at most Length)
};

// How an Open ended.
enum class FileOpening {
    Opened,
    CannotOpen,  // missing, unreadable, or it could not be looked at
    NotAFile,    // there, but not a regular file: never opened
};

class TextFile {
public:
    static constexpr std::size_t BlockSize = 256 * 1024;
    // Bytes that can always be read after the end of a line, so that a
    // scan may look at several characters at once.
    static constexpr std::size_t Padding = 64;

    TextFile();
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    FileOpening Open(const char* path);
    // The next line; false at the end of the file or on a read error (the
    // line that the error cut short is not handed out).
    bool Next(TextLine* line);
    void Close();
    // The size of the open file in bytes as it stands now, or 0 when it is
    // not known: a hint for how to read it, never a limit.
    unsigned long long SizeHint() const;

private:
    bool Refill();
    void Grow(std::size_t needed);

    char* buffer_;
    std::size_t capacity_;      // characters the buffer holds, the padding not counted
    bool shared_;               // the buffer is the readers' shared one
    std::FILE* file_ = nullptr;
    std::size_t position_ = 0;  // start of the unread characters
    std::size_t end_ = 0;       // end of the characters in the buffer
    std::size_t searched_ = 0;  // unread characters known to hold no line feed
    bool atEnd_ = false;        // nothing more comes from the file
};
