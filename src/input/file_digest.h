// What a file holds, as a 64-bit digest: the watch tells two saves of the
// same size apart by it while the file system's write times cannot.
#pragma once

#include <cstddef>
#include <cstdint>

// The digest of the regular file at path, read to its end. False, and
// nothing opened, when the path is not a regular file; false when it does
// not read.
bool DigestFile(const char* path, uint64_t* digest);

// The digest after size more bytes (digest: the value so far).
uint64_t DigestBytes(const unsigned char* bytes, std::size_t size, uint64_t digest);
