// The command-line tail on systems whose shell hands the program its words
// already split and unquoted.
#pragma once

#include <string>

// argv[1..argc-1] joined by single blanks: the text that followed the program
// name and its blanks on the command line.
std::string JoinCommandTail(int argc, const char* const* argv);
