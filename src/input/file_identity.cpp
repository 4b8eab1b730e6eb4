#include "input/file_identity.h"

#include <chrono>

#if defined(_WIN32)
#include <sys/stat.h>
#endif

namespace {

// 100-nanosecond intervals from 1601-01-01 to 1970-01-01.
constexpr uint64_t UnixEpochInFileTime = 116444736000000000ULL;

}  // namespace

uint64_t FileTimeNow() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks = std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(since);
    return UnixEpochInFileTime + static_cast<uint64_t>(ticks.count());
}

bool Settled(const FileIdentity& identity, uint64_t nowFileTime) {
    const uint64_t written = (uint64_t{identity.WrittenHigh} << 32) | identity.WrittenLow;
    const uint64_t age = nowFileTime > written ? nowFileTime - written : written - nowFileTime;
    return age >= SettleTime;
}

bool IdentifyFile(const char* path, FileIdentity* identity) {
    *identity = FileIdentity{};
    if (path == nullptr || *path == '\0') return false;
#if defined(_WIN32)
    // Windows opens a device even without access (a serial port's driver may
    // then reset the machine on it): only a file or a folder is asked about.
    // Elsewhere CreateFileA only looks at the name (see kernel_files.cpp).
    struct _stat64 look;
    if (_stat64(path, &look) != 0) return false;
    if ((look.st_mode & _S_IFMT) != _S_IFREG && (look.st_mode & _S_IFMT) != _S_IFDIR) return false;
#endif
    // No access asked: only the attributes are read, whoever holds the file.
    const HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(file, &info)) {
        identity->Present = true;
        identity->Volume = info.dwVolumeSerialNumber;
        identity->IndexHigh = info.nFileIndexHigh;
        identity->IndexLow = info.nFileIndexLow;
        identity->SizeHigh = info.nFileSizeHigh;
        identity->SizeLow = info.nFileSizeLow;
        identity->WrittenLow = info.ftLastWriteTime.dwLowDateTime;
        identity->WrittenHigh = info.ftLastWriteTime.dwHighDateTime;
    }
    CloseHandle(file);
    return identity->Present;
}
