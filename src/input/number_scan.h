// The number grammars of the two input formats, scanned by hand and
// converted exactly, independent of the C locale. Each fast scan X reads
// several characters at a time from padded text (followed, after its end,
// by at least ScanPadding readable bytes) and gives the same results as its
// exact twin XExact, which reads one character at a time.
#pragma once

#include <cstddef>
#include <cstdint>

// Space, horizontal tab, line feed, vertical tab, form feed, carriage return.
inline bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline const char* SkipBlanks(const char* p) {
    while (IsBlank(*p)) ++p;
    return p;
}

constexpr int ScanPadding = 16;

// One number of the board script at p, in NUL-terminated text: leading
// blanks, an optional sign, digits with an optional point (at least one
// digit), then an exponent only after a digit ("e" or "E", an optional sign
// and digits; an "e" without digits is taken and adds nothing). Stores the
// nearest double (an infinity when too large) and returns the character
// after the number, or nullptr when the text there is not a number.
const char* ScanScriptNumberExact(const char* p, double* value);

// The pair "(%lf %lf)" at p: the opening parenthesis must be at p, then the
// X number and the Y number, each after optional blanks. Returns the
// character after the Y number, or nullptr unless both numbers convert.
// Nothing after the Y number is looked at.
const char* ScanScriptPairExact(const char* p, double* x, double* y);

// The same two scans for padded text.
const char* ScanScriptNumber(const char* p, double* value);
const char* ScanScriptPair(const char* p, double* x, double* y);

// For a search for the smallest value (padded text as above): scans one
// number exactly like ScanScriptNumberExact, but converts it only when it
// may lie below floor. A number proven to be floor or more leaves *value alone and
// sets *converted to false.
const char* ScanScriptNumberBelow(const char* p, int64_t floor, double* value, bool* converted);

// One step of a wire's point list at p, in padded text: the pair there and
// where the cursor goes after it (past the first ")" after the opening
// parenthesis, and past blanks).
enum class PointScan {
    NoPair,       // the text at p is not a pair whose numbers convert: the list ends
    Point,        // *x, *y and *next are set
    PointAtEnd,   // *x, *y are set, but no ")" follows: the list ends after it
};
PointScan ScanScriptPoint(const char* p, double* x, double* y, const char** next);

// The same step for a search for the smallest X and Y: a number proven to be
// its floor or more is not converted (*converted false, the value left alone).
PointScan ScanScriptPointBelow(const char* p, int64_t floorX, int64_t floorY, double* x, bool* convertedX,
                               double* y, bool* convertedY, const char** next);

// One integer of a drill coordinate line in [p, end): optional blanks, an
// optional sign, one or more digits (leading zeros allowed). Returns the
// character after the last digit, or nullptr when there is no integer or its
// value lies outside the 32-bit signed range.
const char* ScanDrillIntegerExact(const char* p, const char* end, int32_t* value);

// The same scan for padded text (the padding after end).
const char* ScanDrillInteger(const char* p, const char* end, int32_t* value);
