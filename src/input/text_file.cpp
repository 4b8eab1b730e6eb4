#include "input/text_file.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>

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

// One block read plus the longest piece that can be left over from the block
// before it.
constexpr std::size_t BufferCapacity = TextFile::BlockSize + TextFile::MaxPieceLength + 1;

// The readers never run inside each other, so one buffer serves them all;
// should one ever be open already, the next gets a buffer of its own.
char SharedBuffer[BufferCapacity + TextFile::Padding];
std::atomic<bool> SharedBufferInUse{false};

// The line feeds and NULs among the first NearbyLength characters of a
// window, one bit each.
constexpr std::size_t NearbyLength = 16;
static_assert(TextFile::Padding >= NearbyLength, "the look reads past the text");
struct Nearby {
    uint32_t LineFeeds = 0;
    uint32_t Nuls = 0;
};

inline Nearby LookNearby(const char* start, std::size_t window) {
    Nearby near;
#if defined(__SSE2__)
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start));
    near.LineFeeds = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chars, _mm_set1_epi8('\n'))));
    near.Nuls = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chars, _mm_setzero_si128())));
#else
    for (std::size_t i = 0; i < NearbyLength; ++i) {
        near.LineFeeds |= static_cast<uint32_t>(start[i] == '\n') << i;
        near.Nuls |= static_cast<uint32_t>(start[i] == '\0') << i;
    }
#endif
    const uint32_t valid = window >= NearbyLength ? 0xFFFFu : (1u << window) - 1;
    near.LineFeeds &= valid;
    near.Nuls &= valid;
    return near;
}

}  // namespace

TextFile::TextFile(std::size_t pieceLength)
    : pieceLength_(pieceLength < 1 ? 1 : (pieceLength > MaxPieceLength ? MaxPieceLength : pieceLength)) {
    if (!SharedBufferInUse.exchange(true)) {
        buffer_ = SharedBuffer;
        ownsBuffer_ = false;
    } else {
        buffer_ = new char[BufferCapacity + Padding]();
        ownsBuffer_ = true;
    }
}

TextFile::~TextFile() {
    Close();
    if (ownsBuffer_) {
        delete[] buffer_;
    } else {
        SharedBufferInUse.store(false);
    }
}

bool TextFile::Open(const char* path) {
    Close();
#if defined(_WIN32)
    file_ = std::fopen(path, "rb");
    if (file_ == nullptr) return false;
#else
    // Only a regular file is a board: a folder opens here but not on Windows,
    // and a named pipe or a terminal would hold the repaint until somebody
    // writes to it. Opening without waiting lets us look before we read.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return false;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file_ = fdopen(fd, "rb");
    if (file_ == nullptr) {
        close(fd);
        return false;
    }
#endif
    // The blocks are read straight into our buffer.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    return true;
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
    atEnd_ = false;
}

bool TextFile::Refill() {
    const std::size_t available = end_ - position_;
    if (position_ > 0) {
        std::memmove(buffer_, buffer_ + position_, available);
        position_ = 0;
        end_ = available;
    }
    const std::size_t got = std::fread(buffer_ + end_, 1, BlockSize, file_);
    std::size_t kept = got;
    if (got < BlockSize) {
        atEnd_ = true;
        if (std::ferror(file_)) {
            end_ = position_;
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
        // A line feed as the character after a full piece may still have a
        // carriage return in front of it that shortens the piece by one.
        const std::size_t window = available < pieceLength_ + 1 ? available : pieceLength_ + 1;
        std::size_t length = 0;
        std::size_t consumed = 0;
        // The line feeds and NULs among the next 16 characters, in one look:
        // most lines of a drill file end there.
        const Nearby near = LookNearby(start, window);
        const void* found = near.LineFeeds != 0 ? start + std::countr_zero(near.LineFeeds)
                            : window > NearbyLength ? std::memchr(start + NearbyLength, '\n', window - NearbyLength)
                                                     : nullptr;
        if (found != nullptr) {
            const std::size_t k = static_cast<std::size_t>(static_cast<const char*>(found) - start);
            if (k > 0 && start[k - 1] == '\r') {
                start[k - 1] = '\n';
                length = k;
                consumed = k + 1;
            } else if (k < pieceLength_) {
                length = k + 1;
                consumed = k + 1;
            } else {
                length = pieceLength_;
                consumed = pieceLength_;
            }
        } else if (available > pieceLength_ || (atEnd_ && available > 0)) {
            length = available < pieceLength_ ? available : pieceLength_;
            consumed = length;
        } else if (atEnd_) {
            return false;
        } else {
            if (!Refill()) return false;
            continue;
        }
        position_ += consumed;
        line->Data = start;
        line->Length = length;
        const uint32_t nearNuls = length >= NearbyLength ? near.Nuls : near.Nuls & ((1u << length) - 1);
        const void* nul = nearNuls != 0             ? start + std::countr_zero(nearNuls)
                          : length > NearbyLength ? std::memchr(start + NearbyLength, '\0', length - NearbyLength)
                                                  : nullptr;
        line->TextLength =
            nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - start) : length;
        return true;
    }
}
