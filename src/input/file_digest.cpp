/*
 * Reduces a regular file's bytes to one 64-bit value, reading blocks of 64 KiB so that memory use
 * does not grow with the file. DigestFile starts from Seed and passes the running value through
 * DigestBytes block by block, where Mix folds in eight bytes at a time. An empty file succeeds
 * with Seed itself.
 */
#include "input/file_digest.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(_WIN32)
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr uint64_t Prime = 0x100000001B3ULL;
constexpr uint64_t Seed = 0xCBF29CE484222325ULL;
constexpr std::size_t BlockSize = 1 << 16;

uint64_t Mix(uint64_t digest, uint64_t word) {
    digest ^= word;
    digest *= Prime;
    return digest ^ (digest >> 29);
}

}  // namespace

// Each call ends by mixing in a tail, even an empty one, so the same bytes split differently
// between calls can give another digest.
uint64_t DigestBytes(const unsigned char* bytes, std::size_t size, uint64_t digest) {
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        digest = Mix(digest, word);
    }
    // The tail with its length, so that trailing zeros still count.
    uint64_t tail = size - i;
    // The low byte holds the count left over, 0 to 7, with the bytes above it: for size 11, i
    // stops at 8, tail starts as 3, and bytes 8, 9 and 10 are shifted by 8, 16 and 24.
    for (std::size_t k = 0; i + k < size; ++k) tail |= uint64_t{bytes[i + k]} << (8 * (k + 1));
    return Mix(digest, tail);
}

bool DigestFile(const char* path, uint64_t* digest) {
    if (path == nullptr || *path == '\0') return false;
    std::vector<unsigned char> block(BlockSize);
    uint64_t value = Seed;
#if defined(_WIN32)
    struct _stat64 before;
    if (_stat64(path, &before) != 0 || (before.st_mode & _S_IFREG) == 0) return false;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    for (;;) {
        const std::size_t n = std::fread(block.data(), 1, block.size(), file);
        if (n > 0) value = DigestBytes(block.data(), n, value);
        if (n < block.size()) break;
    }
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
#else
    // Looked at before it is opened: a device's driver is never called.
    struct stat before;
    if (stat(path, &before) != 0 || !S_ISREG(before.st_mode)) return false;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    // Asked again of the open descriptor, since the path may have come to name something else
    // after stat.
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // Every block but the last is full, whatever the reads return, so the
    // digest depends on the bytes alone.
    bool end = false;
    while (ok && !end) {
        std::size_t filled = 0;
        while (filled < block.size()) {
            const ssize_t n = read(fd, block.data() + filled, block.size() - filled);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            if (n <= 0) {
                end = true;
                break;
            }
            filled += static_cast<std::size_t>(n);
        }
        if (ok && filled > 0) value = DigestBytes(block.data(), filled, value);
    }
    close(fd);
#endif
    // On failure the caller's value stays as it was.
    if (ok) *digest = value;
    return ok;
}
