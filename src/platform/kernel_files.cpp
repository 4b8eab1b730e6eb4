// Kernel file handles, as far as the viewer asks about its files: CreateFileA
// for an existing file or folder with no access (attributes only),
// GetFileInformationByHandle and CloseHandle; and GetFullPathNameA.
//
// A handle holds a descriptor opened for its path alone (O_PATH): opening
// never blocks, not even on a pipe or a device, reads nothing and calls no
// driver (a serial port is not reset, /dev/ptmx makes no terminal). The
// volume serial number is the device number folded to 32 bits and the file
// index is the inode number, so together they tell one file from another as
// on Windows. Left out: read and write access, creating files, every
// creation disposition but OPEN_EXISTING, overlapped use and last-error
// codes (a failure answers INVALID_HANDLE_VALUE or FALSE).
//
// GetFullPathNameA joins a relative path to the working folder and takes out
// "." and ".." parts and repeated slashes by the text alone, as Windows does
// (no link is followed, the file need not exist).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace {

struct FileHandleTable {
    std::map<uintptr_t, int> Open;  // handle value -> descriptor
    uintptr_t Next = 0x40000;
};

FileHandleTable& Handles() {
    static FileHandleTable table;
    return table;
}

// 100-nanosecond intervals from 1601-01-01 to 1970-01-01.
constexpr uint64_t UnixEpochInFileTime = 116444736000000000ULL;

FILETIME FileTimeOf(const timespec& t) {
    uint64_t ticks = UnixEpochInFileTime;
    if (t.tv_sec >= 0) {
        ticks += static_cast<uint64_t>(t.tv_sec) * 10000000ULL + static_cast<uint64_t>(t.tv_nsec) / 100;
    }
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace

HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD creation,
                          DWORD flags, HANDLE) {
    if (fileName == nullptr || *fileName == '\0' || access != 0 || creation != OPEN_EXISTING) {
        return INVALID_HANDLE_VALUE;
    }
    int fd = -1;
    do {
        fd = open(fileName, O_PATH | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    struct stat info {};
    // Windows opens a folder only when asked with backup semantics.
    if (fstat(fd, &info) != 0 || (S_ISDIR(info.st_mode) && (flags & FILE_FLAG_BACKUP_SEMANTICS) == 0)) {
        close(fd);
        return INVALID_HANDLE_VALUE;
    }
    FileHandleTable& t = Handles();
    const uintptr_t value = t.Next;
    t.Next += 4;
    t.Open.emplace(value, fd);
    return reinterpret_cast<HANDLE>(value);
}

BOOL WINAPI GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information) {
    if (information == nullptr) return FALSE;
    FileHandleTable& t = Handles();
    const auto it = t.Open.find(reinterpret_cast<uintptr_t>(file));
    if (it == t.Open.end()) return FALSE;
    struct stat info {};
    if (fstat(it->second, &info) != 0) return FALSE;
    BY_HANDLE_FILE_INFORMATION out{};
    out.dwFileAttributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
    if ((info.st_mode & 0222) == 0) out.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    if (out.dwFileAttributes == 0) out.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
    out.ftCreationTime = FileTimeOf(info.st_ctim);
    out.ftLastAccessTime = FileTimeOf(info.st_atim);
    out.ftLastWriteTime = FileTimeOf(info.st_mtim);
    const uint64_t device = static_cast<uint64_t>(info.st_dev);
    out.dwVolumeSerialNumber = static_cast<DWORD>(device ^ (device >> 32));
    const uint64_t size = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
    out.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    out.nFileSizeLow = static_cast<DWORD>(size);
    out.nNumberOfLinks = static_cast<DWORD>(info.st_nlink);
    const uint64_t index = static_cast<uint64_t>(info.st_ino);
    out.nFileIndexHigh = static_cast<DWORD>(index >> 32);
    out.nFileIndexLow = static_cast<DWORD>(index);
    *information = out;
    return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE object) {
    FileHandleTable& t = Handles();
    const auto it = t.Open.find(reinterpret_cast<uintptr_t>(object));
    if (it == t.Open.end()) return FALSE;
    close(it->second);
    t.Open.erase(it);
    return TRUE;
}

DWORD WINAPI GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart) {
    if (fileName == nullptr || *fileName == '\0') return 0;
    std::string joined;
    if (fileName[0] != '/') {
        std::vector<char> folder(256);
        while (getcwd(folder.data(), folder.size()) == nullptr) {
            if (errno != ERANGE || folder.size() > (1u << 20)) return 0;
            folder.resize(folder.size() * 2);
        }
        joined = folder.data();
        joined += '/';
    }
    joined += fileName;
    // The parts after the root, "." dropped and ".." taking the one before it.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= joined.size()) {
        size_t slash = joined.find('/', start);
        if (slash == std::string::npos) slash = joined.size();
        const std::string part = joined.substr(start, slash - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string full;
    for (const std::string& part : parts) full += "/" + part;
    const bool endsInFolder = joined.back() == '/' || parts.empty();
    if (endsInFolder) full += '/';
    // The answer counts the NUL when the buffer is too small, not when it fits.
    if (full.size() + 1 > bufferLength || buffer == nullptr) return static_cast<DWORD>(full.size() + 1);
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    if (filePart != nullptr) *filePart = endsInFolder ? nullptr : buffer + full.rfind('/') + 1;
    return static_cast<DWORD>(full.size());
}
