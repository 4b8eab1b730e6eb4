// The per-user registry store file. See registry_store.h for what is and is
// not provided.
#include "platform/registry/registry_store.h"

#include <fcntl.h>
#include <dirent.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

#include "platform/test_hooks.h"

namespace pelmorath::registry {
namespace {

constexpr const char* FolderName = "pelmorath-preview";
constexpr const char* StoreName = "registry.reg";
constexpr const char* LockName = "registry.reg.lock";
constexpr const char* Program = "pelmorath-preview";
constexpr int MaxLinks = 40;
// A file changed this soon after it was last written may show the same
// times after a second change; it is parsed again at every read.
constexpr time_t UnsettledSeconds = 2;

// What was found of a file, to tell whether it is still the one parsed.
struct FileIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified{};
    timespec Changed{};
};

bool SameIdentity(const FileIdentity& a, const FileIdentity& b) {
    return a.Device == b.Device && a.Inode == b.Inode && a.Size == b.Size &&
           a.Modified.tv_sec == b.Modified.tv_sec && a.Modified.tv_nsec == b.Modified.tv_nsec &&
           a.Changed.tv_sec == b.Changed.tv_sec && a.Changed.tv_nsec == b.Changed.tv_nsec;
}

FileIdentity IdentityOf(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

struct StoreStateRecord {
    std::mutex ChangeLock;  // threads of one process take turns before the file lock
    std::mutex ParsedLock;  // guards the fields below
    std::shared_ptr<const RegistryDocument> Parsed;
    FileIdentity ParsedFrom;
    size_t ParseCount = 0;
    // Each kind of failure is said once per process, not once per value.
    bool ReadFailureReported = false;
    bool WriteFailureReported = false;
    bool RefusalReported = false;
    std::set<std::string> ReportedCopies;
    StoreSync FailingSync = StoreSync::None;
    int FailingLinkError = 0;  // what the damaged store's hard link answers, 0: made
    int SyncsBeforeKill = 0;   // the flush that ends the process, counted down; 0: none
};
StoreStateRecord StoreState;

// A file descriptor closed when it goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.Release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Reset(-1); }

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset(int fd) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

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

std::string JoinPath(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') path.push_back('/');
    path += name;
    return path;
}

// --- Trust ---------------------------------------------------------------

bool OwnedByUserOrRoot(const struct stat& info) { return info.st_uid == geteuid() || info.st_uid == 0; }

bool WritableByOthers(const struct stat& info) { return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// Why a folder on the way cannot be trusted, or "". Others may write to a
// folder before the last only when it is sticky: they cannot move or remove
// what is not theirs there.
std::string DistrustOfFolder(const struct stat& info, const std::string& shown, bool last) {
    if (!OwnedByUserOrRoot(info)) return shown + " belongs to another user";
    if (WritableByOthers(info) && (last || (info.st_mode & S_ISVTX) == 0))
        return shown + " can be changed by other users";
    return std::string();
}

// Why a file in the store's folder cannot be trusted, or "".
std::string DistrustOfFile(const struct stat& info, const std::string& shown) {
    if (!OwnedByUserOrRoot(info)) return shown + " belongs to another user";
    if (WritableByOthers(info)) return shown + " can be changed by other users";
    return std::string();
}

// Why what is in the store's place can hold no settings, or "": a pipe, a
// device or a socket is neither read nor replaced. A folder keeps its own
// message (EISDIR).
std::string DistrustOfKind(const struct stat& info, const std::string& shown) {
    const char* kind = S_ISFIFO(info.st_mode)   ? "a named pipe"
                       : S_ISCHR(info.st_mode)  ? "a character device"
                       : S_ISBLK(info.st_mode)  ? "a block device"
                       : S_ISSOCK(info.st_mode) ? "a socket"
                                                : nullptr;
    if (kind == nullptr) return std::string();
    return shown + " is " + kind + ", not a plain file";
}

std::deque<std::string> PathParts(std::string_view path) {
    std::deque<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > start) parts.emplace_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

int ReadLinkAt(int folder, const std::string& name, std::string* target) {
    char buffer[4096];
    const ssize_t length = readlinkat(folder, name.c_str(), buffer, sizeof buffer);
    if (length < 0) return errno;
    if (static_cast<size_t>(length) >= sizeof buffer) return ENAMETOOLONG;
    target->assign(buffer, static_cast<size_t>(length));
    return 0;
}

// Opens a folder one part at a time, trusting only what the user or root
// made (see DistrustOfFolder; a link followed must be theirs too), and
// making the missing parts with mode 0700 when asked. Answers 0, or an
// errno; *refusal says why when the answer is EPERM. *shown is the path as
// walked, links followed.
int OpenTrustedFolder(const std::string& path, bool create, Fd* out, std::string* refusal, std::string* shown) {
    Fd folder(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.Valid()) return errno;
    *shown = "/";
    struct stat info {};
    std::deque<std::string> parts = PathParts(path);
    int links = 0;
    while (!parts.empty()) {
        const std::string part = parts.front();
        parts.pop_front();
        if (part == ".") continue;
        const std::string here = JoinPath(*shown, part);
        if (fstatat(folder.Get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || !create) return errno;
            if (mkdirat(folder.Get(), part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
            if (fstatat(folder.Get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
        }
        if (S_ISLNK(info.st_mode)) {
            if (!OwnedByUserOrRoot(info)) {
                *refusal = here + " is a link made by another user";
                return EPERM;
            }
            if (++links > MaxLinks) return ELOOP;
            std::string target;
            if (const int error = ReadLinkAt(folder.Get(), part, &target); error != 0) return error;
            std::deque<std::string> inner = PathParts(target);
            parts.insert(parts.begin(), inner.begin(), inner.end());
            if (target[0] == '/') {
                folder.Reset(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!folder.Valid()) return errno;
                *shown = "/";
            }
            continue;
        }
        Fd next(openat(folder.Get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.Valid()) return errno;
        if (fstat(next.Get(), &info) != 0) return errno;
        if (std::string why = DistrustOfFolder(info, here, false); !why.empty()) {
            *refusal = why;
            return EPERM;
        }
        folder = std::move(next);
        *shown = here;
    }
    if (fstat(folder.Get(), &info) != 0) return errno;
    if (std::string why = DistrustOfFolder(info, *shown, true); !why.empty()) {
        *refusal = why;
        return EPERM;
    }
    *out = std::move(folder);
    return 0;
}

// Where the store is: its folder (which holds the lock) and the file it
// leads to through the user's own links.
struct StoreLocation {
    std::string Shown;  // the store's path as the user knows it
    Fd Folder;
    std::string FolderShown;  // as walked
    Fd TargetFolder;
    std::string TargetShown;  // the target's folder, as walked
    std::string TargetName;
    bool Exists = false;  // a file (or anything else) is at the target
};

// Why the lock beside the store cannot be trusted, or "".
std::string DistrustOfLock(const struct stat& info, const std::string& shown) {
    if (S_ISLNK(info.st_mode)) return shown + " is a symbolic link";
    if (!S_ISREG(info.st_mode)) return shown + " is not a plain file";
    if (info.st_nlink != 1) return shown + " is a hard link to another file";
    return DistrustOfFile(info, shown);
}

// The same for the lock in the folder; "" when it is not there yet.
std::string DistrustOfLockAt(int folder, const std::string& shown) {
    struct stat info {};
    if (fstatat(folder, LockName, &info, AT_SYMLINK_NOFOLLOW) != 0) return std::string();
    return DistrustOfLock(info, shown);
}

// Follows the user's own links from the store's name to the file they lead
// to. A dangling link stays the store's place, replaced like a missing file.
int FollowStoreLinks(StoreLocation* where, const std::string& folderShown, std::string* refusal) {
    struct stat info {};
    for (int links = 0;; ++links) {
        if (fstatat(where->TargetFolder.Get(), where->TargetName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return errno;
            break;
        }
        if (!S_ISLNK(info.st_mode)) {
            where->Exists = true;
            return 0;
        }
        const std::string linkShown = JoinPath(where->TargetShown, where->TargetName);
        if (!OwnedByUserOrRoot(info)) {
            *refusal = linkShown + " is a link made by another user";
            return EPERM;
        }
        if (links >= MaxLinks) return ELOOP;
        std::string target;
        if (const int error = ReadLinkAt(where->TargetFolder.Get(), where->TargetName, &target); error != 0)
            return error;
        const size_t slash = target.rfind('/');
        std::string folder = slash == std::string::npos ? where->TargetShown : target.substr(0, slash + 1);
        if (folder[0] != '/') folder = JoinPath(where->TargetShown, folder);
        const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
        Fd next;
        std::string nextShown;
        const int error = OpenTrustedFolder(folder, false, &next, refusal, &nextShown);
        if (error == ENOENT || error == ENOTDIR) break;
        if (error != 0) return error;
        if (name.empty() || name == "." || name == "..") return EISDIR;
        where->TargetFolder = std::move(next);
        where->TargetShown = nextShown;
        where->TargetName = name;
    }
    where->TargetFolder.Reset(dup(where->Folder.Get()));
    where->TargetShown = folderShown;
    where->TargetName = StoreName;
    return 0;
}

// Opens the store's folder and checks the lock beside it. Answers 0,
// ENOENT when the folder is missing (and not made), EPERM with *refusal, or
// another errno.
int LocateStoreFolder(bool create, StoreLocation* where, std::string* refusal) {
    const std::string folderPath = StoreFolder();
    where->Shown = JoinPath(folderPath, StoreName);
    if (const int error = OpenTrustedFolder(folderPath, create, &where->Folder, refusal, &where->FolderShown);
        error != 0)
        return error;
    *refusal = DistrustOfLockAt(where->Folder.Get(), JoinPath(where->FolderShown, LockName));
    return refusal->empty() ? 0 : EPERM;
}

// Where the store's name leads now (under the lock, for a change: another
// process may have made or replaced it meanwhile).
int LocateStoreFile(StoreLocation* where, std::string* refusal) {
    where->Exists = false;
    where->TargetFolder.Reset(dup(where->Folder.Get()));
    where->TargetShown = where->FolderShown;
    where->TargetName = StoreName;
    return FollowStoreLinks(where, where->FolderShown, refusal);
}

// --- Reading ---------------------------------------------------------------

// The store as read: its document, and the file it came from.
struct LoadedStore {
    std::shared_ptr<const RegistryDocument> Document;
    Fd File;
    bool Exists = false;
    bool TooLarge = false;
};

int ReadAtMost(int fd, uint64_t limit, std::string* out, bool* more) {
    out->clear();
    char buffer[65536];
    while (true) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) break;
        out->append(buffer, static_cast<size_t>(got));
        if (out->size() > limit) {
            *more = true;
            return 0;
        }
    }
    return 0;
}

// Reads and parses the store, or takes the document parsed before when the
// file is the same. 0, EPERM with *refusal, or an errno.
int LoadStore(const StoreLocation& where, LoadedStore* loaded, std::string* refusal) {
    loaded->Document = std::make_shared<const RegistryDocument>();
    if (!where.Exists) return 0;
    const std::string shown = JoinPath(where.TargetShown, where.TargetName);
    struct stat info {};
    // A pipe, device or socket is never opened: opening a device may do
    // something to it.
    if (fstatat(where.TargetFolder.Get(), where.TargetName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (std::string why = DistrustOfKind(info, shown); !why.empty()) {
        *refusal = why;
        return EPERM;
    }
    // Not waiting to open: a named pipe put in the store's place meanwhile
    // would otherwise hold the viewer until something writes to it. Reads of
    // a file are the same.
    loaded->File.Reset(openat(where.TargetFolder.Get(), where.TargetName.c_str(),
                              O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    if (!loaded->File.Valid()) return errno == ENOENT ? 0 : errno;
    if (fstat(loaded->File.Get(), &info) != 0) return errno;
    if (std::string why = DistrustOfKind(info, shown); !why.empty()) {
        *refusal = why;
        return EPERM;
    }
    if (!S_ISREG(info.st_mode)) return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    if (std::string why = DistrustOfFile(info, shown); !why.empty()) {
        *refusal = why;
        return EPERM;
    }
    loaded->Exists = true;
    if (static_cast<uint64_t>(info.st_size) > MaxStoreBytes) {
        loaded->TooLarge = true;
        return 0;
    }
    const FileIdentity identity = IdentityOf(info);
    {
        std::lock_guard<std::mutex> guard(StoreState.ParsedLock);
        if (StoreState.Parsed != nullptr && SameIdentity(StoreState.ParsedFrom, identity)) {
            loaded->Document = StoreState.Parsed;
            return 0;
        }
    }
    std::string bytes;
    bool more = false;
    if (const int error = ReadAtMost(loaded->File.Get(), MaxStoreBytes, &bytes, &more); error != 0) return error;
    if (more) {
        loaded->TooLarge = true;  // it grew while being read
        return 0;
    }
    auto document = std::make_shared<const RegistryDocument>(ParseRegistryText(bytes));
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::lock_guard<std::mutex> guard(StoreState.ParsedLock);
    ++StoreState.ParseCount;
    // Only a file that has settled may stand for the next reads.
    const bool settled = now.tv_sec - info.st_mtim.tv_sec > UnsettledSeconds;
    StoreState.Parsed = settled ? document : nullptr;
    StoreState.ParsedFrom = identity;
    loaded->Document = std::move(document);
    return 0;
}

// --- Writing ---------------------------------------------------------------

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

// fsync, or the failure (or the end of the process) a test asked for.
int Sync(int fd, StoreSync which) {
    if (StoreState.SyncsBeforeKill > 0 && --StoreState.SyncsBeforeKill == 0) raise(SIGKILL);
    if (which != StoreSync::None && StoreState.FailingSync == which) return EIO;
    return fsync(fd) == 0 ? 0 : errno;
}

int SyncFolder(int folder) {
    Fd readable(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!readable.Valid()) return errno;
    const int error = Sync(readable.Get(), StoreSync::Folder);
    // Some file systems have nothing to flush for a folder.
    return error == EINVAL || error == ENOTSUP ? 0 : error;
}

std::string RandomSuffix() {
    unsigned char bytes[8] = {};
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const uint64_t mixed = static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ull ^
                               static_cast<uint64_t>(getpid()) << 32 ^ static_cast<uint64_t>(now.tv_sec);
        std::memcpy(bytes, &mixed, sizeof bytes);
    }
    static const char Digits[] = "0123456789abcdef";
    std::string suffix;
    for (unsigned char byte : bytes) {
        suffix.push_back(Digits[byte >> 4]);
        suffix.push_back(Digits[byte & 15]);
    }
    return suffix;
}

// Creates a file that did not exist, without following a link, and fills
// it with `fill`, flushed. 0 or an errno (EEXIST: the name is taken).
int WriteNewFile(int folder, const std::string& name, const std::function<int(int fd)>& fill, StoreSync sync,
                 struct stat* written) {
    Fd fd(openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.Valid()) return errno;
    int error = fchmod(fd.Get(), 0600) == 0 ? 0 : errno;
    if (error == 0) error = fill(fd.Get());
    if (error == 0) error = Sync(fd.Get(), sync);
    if (error == 0 && fstat(fd.Get(), written) != 0) error = errno;
    if (close(fd.Release()) != 0 && error == 0) error = errno;
    if (error != 0) unlinkat(folder, name.c_str(), 0);
    return error;
}

// Whether the name in the folder is still the very file that was written.
bool StillTheFile(int folder, const std::string& name, const struct stat& written) {
    struct stat now {};
    return fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(now.st_mode) &&
           now.st_dev == written.st_dev && now.st_ino == written.st_ino;
}

int CopyFile(int from, int to) {
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t got = pread(from, buffer, sizeof buffer, at);
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) return 0;
        if (const int error = WriteAll(to, std::string_view(buffer, static_cast<size_t>(got))); error != 0)
            return error;
        at += got;
    }
}

// Whether a file already kept under the name is the user's and holds the
// same bytes as the store, compared a block at a time.
bool AlreadyKept(int folder, const std::string& name, int store) {
    Fd kept(openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!kept.Valid()) return false;
    struct stat a {}, b {};
    if (fstat(kept.Get(), &a) != 0 || fstat(store, &b) != 0) return false;
    if (!S_ISREG(a.st_mode) || a.st_uid != geteuid() || a.st_nlink != (a.st_ino == b.st_ino ? b.st_nlink : 1))
        return false;
    if (a.st_size != b.st_size) return false;
    if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return true;
    char x[65536], y[65536];
    for (off_t at = 0; at < a.st_size;) {
        const ssize_t got = pread(kept.Get(), x, sizeof x, at);
        if (got <= 0 || pread(store, y, static_cast<size_t>(got), at) != got || std::memcmp(x, y, static_cast<size_t>(got)) != 0)
            return false;
        at += got;
    }
    return true;
}

// Keeps the damaged store beside it under a name not yet taken, or finds
// the same bytes already kept there. Answers the name's path, or "" with
// *error set.
std::string KeepDamagedStore(const StoreLocation& where, int store, int* error) {
    const std::string procPath = "/proc/self/fd/" + std::to_string(store);
    for (int attempt = 1; attempt <= 100; ++attempt) {
        std::string name = where.TargetName + ".damaged";
        if (attempt > 1) name += "." + std::to_string(attempt);
        // A hard link keeps the very file read, without copying it; like
        // every new name here it is made only where nothing is.
        *error = StoreState.FailingLinkError;
        if (*error == 0) {
            if (linkat(AT_FDCWD, procPath.c_str(), where.TargetFolder.Get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                return JoinPath(where.TargetShown, name);
            *error = errno;
        }
        // Without hard links (no /proc, a file system without them, a store
        // of another owner under protected hard links) the bytes are copied.
        if (*error != EEXIST) {
            struct stat written {};
            *error = WriteNewFile(where.TargetFolder.Get(), name, [&](int fd) { return CopyFile(store, fd); },
                                  StoreSync::DamagedCopy, &written);
            if (*error == 0) return JoinPath(where.TargetShown, name);
        }
        if (*error != EEXIST) return std::string();
        if (AlreadyKept(where.TargetFolder.Get(), name, store)) return JoinPath(where.TargetShown, name);
    }
    *error = EEXIST;
    return std::string();
}

// The temporary name of a writer: the store's name, ".tmp-", the writer's
// process id and 16 random hex digits.
std::string TemporaryName(const std::string& store) {
    return store + ".tmp-" + std::to_string(getpid()) + "-" + RandomSuffix();
}

// The process id in a temporary name made by TemporaryName, or 0.
pid_t WriterOfTemporary(std::string_view name, std::string_view store) {
    const std::string prefix = std::string(store) + ".tmp-";
    if (name.substr(0, prefix.size()) != prefix) return 0;
    name.remove_prefix(prefix.size());
    const size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9 || name[0] == '0') return 0;
    const std::string_view digits = name.substr(0, dash), random = name.substr(dash + 1);
    if (random.size() != 16 || random.find_first_not_of("0123456789abcdef") != std::string_view::npos) return 0;
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) return 0;
    return static_cast<pid_t>(std::stol(std::string(digits)));
}

// Removes the temporary files that writers killed before their rename left
// in the folder (the new text, or the old store it was exchanged with). Two
// things tell that no live writer is using one: the lock, held by every
// writer while its file exists (though a store reached through a link may
// share its folder with stores of other locks), and the process named in it
// gone (or this one, whose writes take turns). It must also be a plain file
// of the user's that no one else may write. Removing a name leaves any other
// name of the file as it was.
void RemoveDeadWritersFiles(int folder, const std::string& store) {
    Fd listing(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing.Valid()) return;
    DIR* entries = fdopendir(listing.Get());
    if (entries == nullptr) return;
    listing.Release();
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(entries)) {
        const pid_t writer = WriterOfTemporary(entry->d_name, store);
        if (writer <= 0) continue;
        if (writer != getpid() && (kill(writer, 0) == 0 || errno != ESRCH)) continue;
        struct stat info {};
        if (fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != geteuid() || WritableByOthers(info)) continue;
        stale.emplace_back(entry->d_name);
    }
    closedir(entries);
    for (const std::string& name : stale) unlinkat(folder, name.c_str(), 0);
}

// Puts the text in the store's place: a new file of a fresh name, flushed,
// checked to be the file written, exchanged with the store, then the folder
// flushed. A failed flush of the folder puts the old store back.
int ReplaceStore(const StoreLocation& where, std::string_view text, struct stat* written) {
    const int folder = where.TargetFolder.Get();
    std::string temp;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        temp = TemporaryName(where.TargetName);
        error = WriteNewFile(folder, temp, [&](int fd) { return WriteAll(fd, text); }, StoreSync::TemporaryFile,
                             written);
    }
    if (error != 0) return error;
    if (!StillTheFile(folder, temp, *written)) return EBUSY;  // not ours to remove

    const char* store = where.TargetName.c_str();
    bool exchanged = false;
    if (where.Exists && renameat2(folder, temp.c_str(), folder, store, RENAME_EXCHANGE) == 0) {
        exchanged = true;
    } else if (renameat(folder, temp.c_str(), folder, store) != 0) {
        error = errno;
        unlinkat(folder, temp.c_str(), 0);
        return error;
    }
    error = SyncFolder(folder);
    if (error != 0) {
        // Said as not saved, so the store must read as it did.
        if (exchanged) {
            renameat2(folder, temp.c_str(), folder, store, RENAME_EXCHANGE);
        } else if (!where.Exists) {
            unlinkat(folder, store, 0);
        }
    }
    if (exchanged || error != 0) unlinkat(folder, temp.c_str(), 0);
    return error;
}

// --- Messages --------------------------------------------------------------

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
    if (StoreState.WriteFailureReported) return;
    StoreState.WriteFailureReported = true;
    std::fprintf(stderr, "%s: settings not saved: %s: %s\n", Program, what.c_str(), std::strerror(error));
}

void ReportReadFailure(const std::string& path, int error) {
    if (StoreState.ReadFailureReported) return;
    StoreState.ReadFailureReported = true;
    std::fprintf(stderr, "%s: cannot read the settings store %s: %s\n", Program, path.c_str(),
                 std::strerror(error));
}

void ReportRefusal(const std::string& store, const std::string& why) {
    if (StoreState.RefusalReported) return;
    StoreState.RefusalReported = true;
    std::fprintf(stderr, "%s: the settings store %s is not used: %s; the built-in settings are used and nothing is saved\n",
                 Program, store.c_str(), why.c_str());
}

// Said once for each copy kept, however often a save that cannot finish
// finds it again.
void ReportKeptCopy(const std::string& store, const LoadedStore& loaded, const std::string& kept) {
    if (!StoreState.ReportedCopies.insert(kept).second) return;
    if (loaded.TooLarge) {
        std::fprintf(stderr, "%s: the settings store %s is larger than %llu MiB; it was not read and was saved as %s\n",
                     Program, store.c_str(), static_cast<unsigned long long>(MaxStoreBytes >> 20), kept.c_str());
        return;
    }
    std::fprintf(stderr, "%s: the settings store %s %s; its readable settings were kept and the file was saved as %s\n",
                 Program, store.c_str(), DescribeDamage(*loaded.Document).c_str(), kept.c_str());
}

// Holds the lock file's advisory lock for as long as it lives.
class StoreLock {
public:
    StoreLock(int folder, const std::string& shown, std::string* refusal) {
        fd_.Reset(openat(folder, LockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd_.Valid()) {
            error_ = errno;
            if (error_ == ELOOP) {
                *refusal = JoinPath(shown, LockName) + " is a symbolic link";
                error_ = EPERM;
            }
            return;
        }
        struct stat info {};
        if (fstat(fd_.Get(), &info) != 0) {
            error_ = errno;
            return;
        }
        *refusal = DistrustOfLock(info, JoinPath(shown, LockName));
        if (!refusal->empty()) {
            error_ = EPERM;
            return;
        }
        while (flock(fd_.Get(), LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            return;
        }
    }
    int Error() const { return error_; }

private:
    Fd fd_;  // closing releases the lock
    int error_ = 0;
};

// The change under the lock: read, change, keep a damaged store aside,
// replace.
LSTATUS ChangeLockedStore(const StoreLocation& where,
                          const std::function<LSTATUS(RegistryDocument& document, bool* write)>& change) {
    LoadedStore loaded;
    std::string refusal;
    if (const int error = LoadStore(where, &loaded, &refusal); error != 0) {
        if (!refusal.empty()) {
            ReportRefusal(where.Shown, refusal);
        } else {
            ReportReadFailure(where.Shown, error);
        }
        return ERROR_ACCESS_DENIED;
    }
    RegistryDocument document = *loaded.Document;
    const bool damaged = loaded.Exists && (loaded.TooLarge || document.Damaged());

    bool write = false;
    const LSTATUS status = change(document, &write);
    if (status != ERROR_SUCCESS || !write) return status;

    // Whatever could not be read stays on disk before the store is replaced.
    if (damaged) {
        int error = 0;
        const std::string kept = KeepDamagedStore(where, loaded.File.Get(), &error);
        if (kept.empty()) {
            ReportWriteFailure("cannot keep a copy of the damaged " + where.Shown, error != 0 ? error : EIO);
            return ERROR_ACCESS_DENIED;
        }
        ReportKeptCopy(where.Shown, loaded, kept);
    }

    RemoveDeadWritersFiles(where.TargetFolder.Get(), where.TargetName);
    const std::string text = FormatRegistryText(document);
    struct stat written {};
    if (const int error = ReplaceStore(where, text, &written); error != 0) {
        ReportWriteFailure("cannot write " + where.Shown, error);
        return ERROR_ACCESS_DENIED;
    }
    // Just written, the file has not settled: the next read parses it.
    std::lock_guard<std::mutex> guard(StoreState.ParsedLock);
    StoreState.Parsed = nullptr;
    return ERROR_SUCCESS;
}

}  // namespace

std::string RegistryStorePath() {
    const std::string folder = StoreFolder();
    if (folder.empty()) return folder;
    return JoinPath(folder, StoreName);
}

LSTATUS ReadRegistryStore(std::shared_ptr<const RegistryDocument>* document) {
    *document = std::make_shared<const RegistryDocument>();
    if (StoreFolder().empty()) return ERROR_SUCCESS;  // no home: nothing stored
    StoreLocation where;
    std::string refusal;
    int error = LocateStoreFolder(false, &where, &refusal);
    if (error == 0) error = LocateStoreFile(&where, &refusal);
    LoadedStore loaded;
    if (error == 0) error = LoadStore(where, &loaded, &refusal);
    if (error == EPERM && !refusal.empty()) {
        ReportRefusal(where.Shown, refusal);
        return ERROR_ACCESS_DENIED;
    }
    if (error == ENOENT || error == ENOTDIR) return ERROR_SUCCESS;
    if (error != 0) {
        ReportReadFailure(where.Shown, error);
        return ERROR_ACCESS_DENIED;
    }
    *document = loaded.Document;
    return ERROR_SUCCESS;
}

LSTATUS ModifyRegistryStore(const std::function<LSTATUS(RegistryDocument& document, bool* write)>& change) {
    const std::string folder = StoreFolder();
    if (folder.empty()) {
        ReportWriteFailure("no home folder", ENOENT);
        return ERROR_ACCESS_DENIED;
    }
    std::lock_guard<std::mutex> turn(StoreState.ChangeLock);
    StoreLocation where;
    std::string refusal;
    int error = LocateStoreFolder(true, &where, &refusal);
    if (error == 0) {
        const StoreLock lock(where.Folder.Get(), where.FolderShown, &refusal);
        error = lock.Error();
        if (error == 0) {
            error = LocateStoreFile(&where, &refusal);
            if (error == 0) return ChangeLockedStore(where, change);
            if (refusal.empty()) {
                ReportReadFailure(where.Shown, error);
                return ERROR_ACCESS_DENIED;
            }
        } else if (refusal.empty()) {
            ReportWriteFailure("cannot lock " + where.Shown, error);
            return ERROR_ACCESS_DENIED;
        }
    }
    if (!refusal.empty()) {
        ReportRefusal(where.Shown, refusal);
    } else {
        ReportWriteFailure("cannot make " + folder, error);
    }
    return ERROR_ACCESS_DENIED;
}

void FailStoreSyncForTest(StoreSync which) { StoreState.FailingSync = which; }

void FailDamagedStoreLinkForTest(int error) { StoreState.FailingLinkError = error; }

void KillAtStoreSyncForTest(int nth) { StoreState.SyncsBeforeKill = nth > 0 ? nth : 0; }

size_t StoreParseCountForTest() {
    std::lock_guard<std::mutex> guard(StoreState.ParsedLock);
    return StoreState.ParseCount;
}

void ResetStoreForTest() {
    std::lock_guard<std::mutex> guard(StoreState.ParsedLock);
    StoreState.Parsed = nullptr;
    StoreState.ReadFailureReported = false;
    StoreState.WriteFailureReported = false;
    StoreState.RefusalReported = false;
    StoreState.ReportedCopies.clear();
}

}  // namespace pelmorath::registry
