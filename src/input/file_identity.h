// Which file a name leads to, its size and its last write, as the file
// system tells them: two looks that agree saw the same file unchanged as far
// as its attributes can tell.
#pragma once

#include <cstdint>

#include "platform/win32.h"

struct FileIdentity {
    bool Present = false;
    DWORD Volume = 0;
    DWORD IndexHigh = 0;
    DWORD IndexLow = 0;
    DWORD SizeHigh = 0;
    DWORD SizeLow = 0;
    DWORD WrittenLow = 0;
    DWORD WrittenHigh = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file or folder at path; false (identity left absent)
// when there is none. Nothing else is ever opened to ask.
bool IdentifyFile(const char* path, FileIdentity* identity);

// Now, in the file times' 100 ns units from 1601.
uint64_t FileTimeNow();

// How long after a write another write may leave the same write time: file
// systems keep whole seconds (FAT and exFAT two), network ones cache them.
constexpr uint64_t SettleTime = 4 * 10000000ULL;

// Whether the identity's write time lies SettleTime or more from now: a
// later write would then have changed it.
bool Settled(const FileIdentity& identity, uint64_t nowFileTime);
