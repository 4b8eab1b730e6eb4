// What a file looks like by its first lines, for a problem row that says
// more than "unknown command" when the wrong file of a board was opened.
#pragma once

#include <string_view>

enum class FileKind {
    Unknown,       // nothing the first lines tell
    BoardScript,   // layer, set and wire lines
    DrillFile,     // this viewer's drill file: %, T and X...Y... lines
    Excellon,      // an Excellon drill file with its header (M48)
    Gerber,        // RS-274X: every command ends in '*'
    GCode,         // G and M words, as a machine's program
    Binary,        // NUL bytes or other control bytes: not text
};

// How many lines are looked at; a reading that stops later is a board
// script with a fault in it, not another kind of file.
constexpr long SniffedLines = 8;

// The kind of text that begins with head (the first lines of a file).
FileKind SniffText(std::string_view head);

// The kind of the file at path by its first lines (Unknown when it cannot
// be read).
FileKind SniffFile(const char* path);

// The kind in a few words, as a row says it: "a Gerber file".
const char* FileKindWords(FileKind kind);
