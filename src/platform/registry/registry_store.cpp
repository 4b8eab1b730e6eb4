// The per-user registry store file. See registry_store.h for what is and is
// not provided.
#include "platform/registry/registry_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

namespace {

constexpr const char* FolderName = "pelmorath-preview";
constexpr const char* StoreName = "registry.reg";
constexpr const char* Program = "pelmorath-preview";

// Each kind of failure is reported once per process, not once per value.
bool ReadFailureReported = false;
bool WriteFailureReported = false;

// Threads of one process take turns before they take the file lock.
std::mutex ChangeLock;

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string ConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (IsAbsolute(xdg)) return xdg;
    const char* home = std::getenv("HOME");
    if (IsAbsolute(home)) return std::string(home) + "/.config";
    std::string found;
    char buffer[4096];
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &result) == 0 && result != nullptr &&
        IsAbsolute(result->pw_dir)) {
        found = std::string(result->pw_dir) + "/.config";
    }
    return found;
}

std::string StoreFolder() {
    const std::string config = ConfigHome();
    if (config.empty()) return config;
    return config + "/" + FolderName;
}

// 0 when the whole file was read, ENOENT when it is not there, else errno.
int ReadWholeFile(const std::string& path, std::string* out) {
    out->clear();
    // Not waiting to open: a named pipe in the store's place would otherwise
    // hold the viewer until something writes to it. Reads of a file are the same.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        const int error = errno;
        close(fd);
        return error;
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    }
    char buffer[65536];
    while (true) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            close(fd);
            return error;
        }
        if (got == 0) break;
        out->append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return 0;
}

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = write(fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<size_t>(put));
    }
    return 0;
}

// Creates the folder and any missing parents, each with mode 0700.
int MakeFolders(const std::string& folder) {
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    return 0;
}

// The file a symbolic link at path leads to, or path itself.
std::string LinkTarget(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;  // a dangling link is replaced like a file
    std::string target(resolved);
    std::free(resolved);
    return target;
}

void FlushFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Writes a new file that must not exist yet, flushed to disk.
int WriteNewFile(const std::string& path, std::string_view bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    int error = WriteAll(fd, bytes);
    if (error == 0 && fsync(fd) != 0) error = errno;
    close(fd);
    if (error != 0) unlink(path.c_str());
    return error;
}

// Keeps the damaged store beside it under a name not yet taken, or finds
// the same bytes already kept there. Answers the name, or "" on failure.
std::string KeepDamagedStore(const std::string& store, const std::string& bytes) {
    for (int attempt = 1; attempt <= 100; ++attempt) {
        std::string name = store + ".damaged";
        if (attempt > 1) {
            name += '.';
            name += std::to_string(attempt);
        }
        // A hard link keeps the very file without copying it.
        if (link(store.c_str(), name.c_str()) == 0) return name;
        int error = errno;
        if (error != EEXIST) {
            error = WriteNewFile(name, bytes);
            if (error == 0) return name;
        }
        if (error != EEXIST) return std::string();
        std::string earlier;
        if (ReadWholeFile(name, &earlier) == 0 && earlier == bytes) return name;
    }
    return std::string();
}

std::string DescribeDamage(const RegistryDocument& document) {
    std::string text;
    if (document.MissingHeader) text = "does not start with \"Windows Registry Editor Version 5.00\"";
    if (document.BadEncoding) {
        if (!text.empty()) text += " and ";
        text += "has broken UTF-16 characters";
    }
    if (!document.BadLines.empty()) {
        if (!text.empty()) text += " and ";
        text += "has " + std::to_string(document.BadLines.size()) +
                (document.BadLines.size() == 1 ? " unreadable line" : " unreadable lines") +
                " (first: line " + std::to_string(document.BadLines.front()) + ")";
    }
    return text;
}

void ReportWriteFailure(const std::string& what, int error) {
    if (WriteFailureReported) return;
    WriteFailureReported = true;
    std::fprintf(stderr, "%s: settings not saved: %s: %s\n", Program, what.c_str(), std::strerror(error));
}

void ReportReadFailure(const std::string& path, int error) {
    if (ReadFailureReported) return;
    ReadFailureReported = true;
    std::fprintf(stderr, "%s: cannot read the settings store %s: %s\n", Program, path.c_str(),
                 std::strerror(error));
}

// Holds the lock file's advisory lock for as long as it lives.
class StoreLock {
public:
    explicit StoreLock(const std::string& path) {
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        while (flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            close(fd_);
            fd_ = -1;
            return;
        }
    }
    ~StoreLock() {
        if (fd_ >= 0) close(fd_);  // closing releases the lock
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    int Error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace

std::string RegistryStorePath() {
    const std::string folder = StoreFolder();
    if (folder.empty()) return folder;
    return folder + "/" + StoreName;
}

LSTATUS ReadRegistryStore(RegistryDocument* document) {
    *document = RegistryDocument();
    const std::string path = RegistryStorePath();
    if (path.empty()) return ERROR_SUCCESS;  // no home: nothing stored
    std::string bytes;
    const int error = ReadWholeFile(path, &bytes);
    if (error == ENOENT || error == ENOTDIR) return ERROR_SUCCESS;
    if (error != 0) {
        ReportReadFailure(path, error);
        return ERROR_ACCESS_DENIED;
    }
    *document = ParseRegistryText(bytes);
    return ERROR_SUCCESS;
}

LSTATUS ModifyRegistryStore(const std::function<LSTATUS(RegistryDocument& document, bool* write)>& change) {
    const std::string folder = StoreFolder();
    if (folder.empty()) {
        ReportWriteFailure("no home folder", ENOENT);
        return ERROR_ACCESS_DENIED;
    }
    const std::string store = folder + "/" + StoreName;

    std::lock_guard<std::mutex> turn(ChangeLock);
    if (const int error = MakeFolders(folder); error != 0) {
        ReportWriteFailure("cannot make " + folder, error);
        return ERROR_ACCESS_DENIED;
    }
    const StoreLock lock(store + ".lock");
    if (lock.Error() != 0) {
        ReportWriteFailure("cannot lock " + store, lock.Error());
        return ERROR_ACCESS_DENIED;
    }

    std::string bytes;
    const int readError = ReadWholeFile(store, &bytes);
    if (readError != 0 && readError != ENOENT) {
        ReportReadFailure(store, readError);
        return ERROR_ACCESS_DENIED;
    }
    RegistryDocument document = ParseRegistryText(bytes);
    const bool damaged = readError == 0 && document.Damaged();
    // A store that is a link to a file elsewhere (a dotfiles folder) stays a
    // link: the file it points to is the one replaced.
    const std::string target = LinkTarget(store);
    const std::string targetFolder = target.substr(0, target.rfind('/'));
    const std::string temp = target + ".tmp";

    bool write = false;
    const LSTATUS status = change(document, &write);
    if (status != ERROR_SUCCESS || !write) return status;

    // Whatever could not be read stays on disk before the store is replaced.
    if (damaged) {
        const std::string kept = KeepDamagedStore(target, bytes);
        if (kept.empty()) {
            ReportWriteFailure("cannot keep a copy of the damaged " + store, errno != 0 ? errno : EIO);
            return ERROR_ACCESS_DENIED;
        }
        std::fprintf(stderr, "%s: the settings store %s %s; its readable settings were kept and the file was saved as %s\n",
                     Program, store.c_str(), DescribeDamage(document).c_str(), kept.c_str());
    }

    const std::string text = FormatRegistryText(document);
    // The temporary name is only ever used under the lock, so a file left by
    // a writer that was killed is simply written over.
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        ReportWriteFailure("cannot write " + temp, errno);
        return ERROR_ACCESS_DENIED;
    }
    int error = (fchmod(fd, 0600) == 0) ? 0 : errno;
    if (error == 0) error = WriteAll(fd, text);
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename(temp.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        unlink(temp.c_str());
        ReportWriteFailure("cannot write " + store, error);
        return ERROR_ACCESS_DENIED;
    }
    FlushFolder(targetFolder);
    return ERROR_SUCCESS;
}
