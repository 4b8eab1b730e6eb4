#include "input/text_file.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/test_hooks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(_WIN32)
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Room for one block read and a line of up to 64 KiB left over from the
// block before it; a longer line grows a buffer of its own.
constexpr std::size_t SharedCapacity = TextFile::BlockSize + 64 * 1024;

// The readers never run inside each other, so one buffer serves them all;
// should one ever be open already, the next gets a buffer of its own.
char SharedBuffer[SharedCapacity + TextFile::Padding];
std::atomic<bool> SharedBufferInUse{false};

// Files opened for reading (regular files only ever get this far).
std::atomic<unsigned long> OpenCount{0};

// The line feeds and NULs among the first NearbyLength characters of a
// window, one bit each.
constexpr std::size_t NearbyLength = 16;
static_assert(TextFile::Padding >= NearbyLength, "the look reads past the text");
struct Nearby {
    uint32_t LineFeeds = 0;
    uint32_t Nuls = 0;
};

inline Nearby LookNearby(const char* start, std::size_t window) {
    Nearby nearby;
#if defined(__SSE2__)
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start));
    nearby.LineFeeds = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chars, _mm_set1_epi8('\n'))));
    nearby.Nuls = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chars, _mm_setzero_si128())));
#else
    for (std::size_t i = 0; i < NearbyLength; ++i) {
        nearby.LineFeeds |= static_cast<uint32_t>(start[i] == '\n') << i;
        nearby.Nuls |= static_cast<uint32_t>(start[i] == '\0') << i;
    }
#endif
    const uint32_t valid = window >= NearbyLength ? 0xFFFFu : (1u << window) - 1;
    nearby.LineFeeds &= valid;
    nearby.Nuls &= valid;
    return nearby;
}

}  // namespace

unsigned long ReaderOpensForTest() { return OpenCount.load(); }

TextFile::TextFile() {
    if (!SharedBufferInUse.exchange(true)) {
        buffer_ = SharedBuffer;
        shared_ = true;
    } else {
        buffer_ = static_cast<char*>(std::calloc(SharedCapacity + Padding, 1));
        if (buffer_ == nullptr) throw std::bad_alloc();
        shared_ = false;
    }
    capacity_ = SharedCapacity;
}

TextFile::~TextFile() {
    Close();
    if (shared_) {
        SharedBufferInUse.store(false);
    } else {
        std::free(buffer_);
    }
}

FileOpening TextFile::Open(const char* path) {
    Close();
    // Looked at before it is opened: opening a device calls its driver (a
    // serial port may reset the machine on it, /dev/ptmx makes a terminal),
    // and a FIFO would hold the repaint until somebody writes to it.
#if defined(_WIN32)
    struct _stat64 info;
    if (_stat64(path, &info) != 0) return FileOpening::CannotOpen;
    if ((info.st_mode & _S_IFMT) != _S_IFREG) return FileOpening::NotAFile;
    OpenCount.fetch_add(1);
    file_ = std::fopen(path, "rb");
    if (file_ == nullptr) return FileOpening::CannotOpen;
    // Replaced between the look and the open.
    if (_fstat64(_fileno(file_), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
        Close();
        return FileOpening::NotAFile;
    }
#else
    struct stat info;
    if (stat(path, &info) != 0) return FileOpening::CannotOpen;
    if (!S_ISREG(info.st_mode)) return FileOpening::NotAFile;
    OpenCount.fetch_add(1);
    // Should the name lead elsewhere by the time it is opened, these flags
    // keep the open from waiting or taking a controlling terminal, and the
    // look at what was opened refuses it.
    int fd = -1;
    do {
        fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return FileOpening::CannotOpen;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return FileOpening::NotAFile;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file_ = fdopen(fd, "rb");
    if (file_ == nullptr) {
        close(fd);
        return FileOpening::CannotOpen;
    }
#endif
    // The blocks are read straight into our buffer.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    return FileOpening::Opened;
}

unsigned long long TextFile::SizeHint() const {
    if (file_ == nullptr) return 0;
#if defined(_WIN32)
    struct _stat64 info;
    if (_fstat64(_fileno(file_), &info) != 0 || info.st_size < 0) return 0;
#else
    struct stat info;
    if (fstat(fileno(file_), &info) != 0 || info.st_size < 0) return 0;
#endif
    return static_cast<unsigned long long>(info.st_size);
}

void TextFile::Close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    position_ = 0;
    end_ = 0;
    searched_ = 0;
    atEnd_ = false;
}

// Room for at least needed characters, the ones in the buffer kept: the
// buffer doubles, so a long line is moved a few times, not once a block
// (and a large one is usually remapped by realloc, not copied).
void TextFile::Grow(std::size_t needed) {
    std::size_t capacity = capacity_ * 2;
    if (capacity < needed) capacity = needed;
    char* grown = nullptr;
    if (shared_) {
        grown = static_cast<char*>(std::malloc(capacity + Padding));
        if (grown == nullptr) throw std::bad_alloc();
        std::memcpy(grown, buffer_, end_);
        SharedBufferInUse.store(false);
        shared_ = false;
    } else {
        grown = static_cast<char*>(std::realloc(buffer_, capacity + Padding));
        if (grown == nullptr) throw std::bad_alloc();
    }
    // Only what is read into it is touched, so a long line costs its own
    // size; the padding at the very end is set, so that no look past the
    // last line meets memory never written.
    std::memset(grown + capacity, 0, Padding);
    buffer_ = grown;
    capacity_ = capacity;
}

bool TextFile::Refill() {
    const std::size_t available = end_ - position_;
    if (position_ > 0) {
        std::memmove(buffer_, buffer_ + position_, available);
        position_ = 0;
        end_ = available;
    }
    if (capacity_ - end_ < BlockSize) Grow(end_ + BlockSize);
    const std::size_t got = std::fread(buffer_ + end_, 1, BlockSize, file_);
    std::size_t kept = got;
    if (got < BlockSize) {
        atEnd_ = true;
        if (std::ferror(file_)) {
            end_ = position_;
            searched_ = 0;
            return false;
        }
    }
    if (const void* stop = std::memchr(buffer_ + end_, 0x1A, got)) {
        kept = static_cast<std::size_t>(static_cast<const char*>(stop) - (buffer_ + end_));
        atEnd_ = true;
    }
    end_ += kept;
    return true;
}

bool TextFile::Next(TextLine* line) {
    if (file_ == nullptr) return false;
    for (;;) {
        const std::size_t available = end_ - position_;
        char* const start = buffer_ + position_;
        // The line feeds and NULs among the next 16 characters, in one look:
        // most lines of a drill file end there.
        const Nearby nearby = LookNearby(start, available);
        const void* found = nullptr;
        if (searched_ < NearbyLength && nearby.LineFeeds != 0) {
            found = start + std::countr_zero(nearby.LineFeeds);
        } else {
            const std::size_t from = searched_ > NearbyLength ? searched_ : NearbyLength;
            if (available > from) found = std::memchr(start + from, '\n', available - from);
        }
        std::size_t length = 0;
        std::size_t consumed = 0;
        if (found != nullptr) {
            const std::size_t k = static_cast<std::size_t>(static_cast<const char*>(found) - start);
            if (k > 0 && start[k - 1] == '\r') {
                start[k - 1] = '\n';
                length = k;
            } else {
                length = k + 1;
            }
            consumed = k + 1;
        } else if (atEnd_) {
            if (available == 0) return false;
            length = available;
            consumed = available;
        } else {
            // The characters looked at so far are kept, and not looked at again.
            searched_ = available;
            if (!Refill()) return false;
            continue;
        }
        position_ += consumed;
        searched_ = 0;
        line->Data = start;
        line->Length = length;
        const uint32_t nearNuls = length >= NearbyLength ? nearby.Nuls : nearby.Nuls & ((1u << length) - 1);
        const void* nul = nearNuls != 0             ? start + std::countr_zero(nearNuls)
                          : length > NearbyLength ? std::memchr(start + NearbyLength, '\0', length - NearbyLength)
                                                  : nullptr;
        line->TextLength =
            nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - start) : length;
        return true;
    }
}
