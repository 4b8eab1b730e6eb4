// The number grammars of the two input formats, scanned by hand and
// converted exactly, independent of the C locale.
#pragma once

#include <cstdint>

// Space, horizontal tab, line feed, vertical tab, form feed, carriage return.
inline bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline const char* SkipBlanks(const char* p) {
    while (IsBlank(*p)) ++p;
    return p;
}

// One number of the board script at p, in NUL-terminated text: leading
// blanks, an optional sign, digits with an optional point (at least one
// digit), then an exponent only after a digit ("e" or "E", an optional sign
// and digits; an "e" without digits is taken and adds nothing). Stores the
// nearest double (an infinity when too large) and returns the character
// after the number, or nullptr when the text there is not a number.
const char* ScanScriptNumber(const char* p, double* value);

// The pair "(%lf %lf)" at p: the opening parenthesis must be at p, then the
// X number and the Y number, each after optional blanks. Returns the
// character after the Y number, or nullptr unless both numbers convert.
// Nothing after the Y number is looked at.
const char* ScanScriptPair(const char* p, double* x, double* y);

// One integer of a drill coordinate line in [p, end): optional blanks, an
// optional sign, one or more digits (leading zeros allowed). Returns the
// character after the last digit, or nullptr when there is no integer or its
// value lies outside the 32-bit signed range.
const char* ScanDrillInteger(const char* p, const char* end, int32_t* value);
