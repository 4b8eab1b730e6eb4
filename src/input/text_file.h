// Line reading with the rules of a text-mode stream read by fgets, over one
// fixed buffer filled by large block reads:
// - a carriage return directly followed by a line feed is the line feed alone;
//   any other carriage return stays;
// - a byte 0x1A ends the file;
// - one read yields at most a given number of characters, up to and
//   including the line feed; a longer line arrives as several pieces;
// - the line text ends at the first NUL, but the piece still counts (and
//   consumes) every character up to its line feed or its size.
#pragma once

#include <cstddef>
#include <cstdio>

struct TextLine {
    char* Data = nullptr;      // the characters read, writable until the next read
    std::size_t Length = 0;    // characters read, the line feed included
    std::size_t TextLength = 0;  // characters before the first NUL (at most Length)
};

class TextFile {
public:
    // Largest piece a reader may ask for.
    static constexpr std::size_t MaxPieceLength = 65535;
    static constexpr std::size_t BlockSize = 256 * 1024;
    // Bytes that can always be read after the end of a piece, so that a
    // scan may look at several characters at once.
    static constexpr std::size_t Padding = 64;

    // pieceLength: the most characters one read yields (the buffer size of
    // fgets less one), between 1 and MaxPieceLength.
    explicit TextFile(std::size_t pieceLength);
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // False if the file cannot be opened for reading (a folder cannot).
    bool Open(const char* path);
    // The next piece; false at the end of the file or on a read error (the
    // piece that the error cut short is not handed out).
    bool Next(TextLine* line);
    void Close();
    // The size of the open file in bytes as it stands now, or 0 when it is
    // not known: a hint for how to read it, never a limit.
    unsigned long long SizeHint() const;

private:
    bool Refill();

    std::size_t pieceLength_;
    char* buffer_;
    bool ownsBuffer_;
    std::FILE* file_ = nullptr;
    std::size_t position_ = 0;  // start of the unread characters
    std::size_t end_ = 0;       // end of the characters in the buffer
    bool atEnd_ = false;        // nothing more comes from the file
};
