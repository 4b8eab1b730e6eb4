// The command-line tail on systems whose shell hands the program its words
// already split and unquoted.
#pragma once

#include <string>

// argv[1..argc-1] joined by single blanks: the text that followed the program
// name and its blanks on the command line.
std::string JoinCommandTail(int argc, const char* const* argv);

// The tail of a whole command line as the start-up code of window programs
// forms it: the program name (quoted, or up to the first byte of 32 or less)
// and the bytes of 1 to 32 after it removed, the rest unchanged. isLeadByte
// tells the lead bytes of double-byte characters (may be null: none).
const char* CommandLineTail(const char* line, bool (*isLeadByte)(unsigned char));
