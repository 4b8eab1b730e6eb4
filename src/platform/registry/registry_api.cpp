// The registry operations of advapi32 over the per-user store file.
//
// Provides: HKEY_CURRENT_USER; RegOpenKeyExA, RegCreateKeyExA,
// RegQueryValueExA, RegSetValueExA, RegEnumKeyExA, RegDeleteKeyA and
// RegCloseKey with the Windows answers (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND,
// ERROR_MORE_DATA, ERROR_NO_MORE_ITEMS, ERROR_ACCESS_DENIED,
// ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER). Key and value names compare
// without regard to ASCII case and keep the case they were created with;
// value types are kept. "Software" under HKEY_CURRENT_USER always exists.
// A key handle names its key's path; every operation reads the store afresh,
// and every change is one locked read-modify-write of the file. A handle
// grants what its access mask asks for (query, set, create subkey).
// Between BeginRegistryBatch and EndRegistryBatch (pelmorath_platform.h) the
// changes are held by the process, seen by its own reads, and land in one
// read-modify-write at the end, applied in order to the store as it is then.
// Subkeys are enumerated in the order the store first names them (Windows
// gives no order either); a key is deleted with its values only when it has
// no subkeys, as Windows does (ERROR_ACCESS_DENIED otherwise), and its
// parent stays.
// Leaves out: other predefined keys, deleting values, enumerating values,
// the class and time of a key (RegEnumKeyExA answers an empty class and no
// time), deleting a key by an empty subkey name, volatile keys, security,
// and names with line breaks (the store's text format cannot hold them:
// ERROR_INVALID_PARAMETER).
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pelmorath_platform.h"
#include "platform/registry/registry_store.h"
#include "platform/test_hooks.h"
#include "platform/registry/registry_text.h"
#include "platform/win32.h"

namespace pelmorath::registry {
namespace {

constexpr std::string_view RootPath = "HKEY_CURRENT_USER";
constexpr std::string_view SoftwarePath = "HKEY_CURRENT_USER\\Software";
constexpr size_t MaxKeyNameLength = 255;

constexpr REGSAM GenericRead = 0x80000000u;
constexpr REGSAM GenericWrite = 0x40000000u;
constexpr REGSAM GenericAll = 0x10000000u;
constexpr REGSAM MaximumAllowed = 0x02000000u;

struct OpenKey {
    std::string Path;
    REGSAM Access = 0;
};

std::mutex HandlesLock;
std::map<uintptr_t, OpenKey> Handles;
// Handles are never reused, so a handle that was closed stays invalid.
uintptr_t NextHandle = 0x1000;

// One change as data, so that a batch can apply it again to the store as
// read under the lock at its end.
struct PendingChange {
    std::string KeyPath;
    bool SetsValue = false;  // false: the key alone is made
    std::string Name;
    DWORD Type = 0;
    std::vector<BYTE> Data;
    bool DeletesKey = false;  // the key goes with its values (not when it has subkeys by then)
};

// The root and its "Software" key exist even before anything is stored.
bool AlwaysExists(std::string_view path) {
    return RegistryNamesEqual(path, RootPath) || RegistryNamesEqual(path, SoftwarePath);
}

void ApplyChange(RegistryDocument& document, const PendingChange& change) {
    if (change.DeletesKey) {
        if (RegistryKeyHasSubkeys(document, change.KeyPath)) return;
        RemoveRegistryKey(document, change.KeyPath);
        // The parent stays, as on Windows, even when it lived only through this subkey.
        const std::string parent = change.KeyPath.substr(0, change.KeyPath.rfind('\\'));
        if (!AlwaysExists(parent) && !RegistryKeyExists(document, parent)) EnsureRegistryKey(document, parent);
        return;
    }
    // A key whose section was edited out meanwhile comes back with the value.
    RegistryKey& key = EnsureRegistryKey(document, change.KeyPath);
    if (change.SetsValue) SetRegistryValue(key, change.Name, change.Type, change.Data.data(), change.Data.size());
}

// The open batch of the process: how deeply nested, and what it holds.
struct BatchRecord {
    std::mutex Lock;
    int Depth = 0;
    std::vector<PendingChange> Pending;
};
BatchRecord Batch;

// Queues the change when a batch is open; false when there is none.
bool HoldInBatch(PendingChange change) {
    std::lock_guard<std::mutex> guard(Batch.Lock);
    if (Batch.Depth == 0) return false;
    Batch.Pending.push_back(std::move(change));
    return true;
}

// The store as this process sees it: the file, with the changes an open
// batch holds applied.
LSTATUS ReadStore(std::shared_ptr<const RegistryDocument>* document) {
    if (const LSTATUS status = ReadRegistryStore(document); status != ERROR_SUCCESS) return status;
    std::lock_guard<std::mutex> guard(Batch.Lock);
    if (Batch.Pending.empty()) return ERROR_SUCCESS;
    auto held = std::make_shared<RegistryDocument>(**document);
    for (const PendingChange& change : Batch.Pending) ApplyChange(*held, change);
    *document = std::move(held);
    return ERROR_SUCCESS;
}

REGSAM EffectiveAccess(REGSAM access) {
    if (access & (GenericAll | MaximumAllowed)) access |= KEY_ALL_ACCESS;
    if (access & GenericRead) access |= KEY_READ;
    if (access & GenericWrite) access |= KEY_WRITE;
    return access;
}

bool ResolveKey(HKEY key, OpenKey* out) {
    if (key == HKEY_CURRENT_USER) {
        out->Path = std::string(RootPath);
        out->Access = KEY_ALL_ACCESS;
        return true;
    }
    std::lock_guard<std::mutex> guard(HandlesLock);
    const auto found = Handles.find(reinterpret_cast<uintptr_t>(key));
    if (found == Handles.end()) return false;
    *out = found->second;
    return true;
}

HKEY NewHandle(const std::string& path, REGSAM access) {
    std::lock_guard<std::mutex> guard(HandlesLock);
    const uintptr_t handle = NextHandle;
    NextHandle += 4;
    Handles[handle] = OpenKey{path, EffectiveAccess(access)};
    return reinterpret_cast<HKEY>(handle);
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// The path of subKey below base. Empty components and line breaks are
// refused; trailing backslashes are dropped as Windows drops them.
LSTATUS JoinSubKey(const std::string& base, const char* subKey, std::string* out) {
    *out = base;
    if (subKey == nullptr) return ERROR_SUCCESS;
    std::string_view rest(subKey);
    while (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
    if (rest.empty()) return ERROR_SUCCESS;
    if (HasLineBreak(rest)) return ERROR_INVALID_PARAMETER;
    size_t start = 0;
    while (true) {
        const size_t slash = rest.find('\\', start);
        const size_t length = (slash == std::string_view::npos ? rest.size() : slash) - start;
        if (length == 0 || length > MaxKeyNameLength) return ERROR_INVALID_PARAMETER;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    out->push_back('\\');
    out->append(rest);
    return ERROR_SUCCESS;
}

}  // namespace

size_t OpenRegistryHandleCountForTest() {
    std::lock_guard<std::mutex> guard(HandlesLock);
    return Handles.size();
}

}  // namespace pelmorath::registry

using namespace pelmorath::registry;

void BeginRegistryBatch() {
    std::lock_guard<std::mutex> guard(Batch.Lock);
    ++Batch.Depth;
}

LSTATUS EndRegistryBatch() {
    std::vector<PendingChange> pending;
    {
        std::lock_guard<std::mutex> guard(Batch.Lock);
        if (Batch.Depth == 0) return ERROR_INVALID_PARAMETER;
        if (--Batch.Depth > 0) return ERROR_SUCCESS;
        pending.swap(Batch.Pending);
    }
    if (pending.empty()) return ERROR_SUCCESS;
    return ModifyRegistryStore([&](RegistryDocument& document, bool* write) {
        for (const PendingChange& change : pending) ApplyChange(document, change);
        *write = true;
        return static_cast<LSTATUS>(ERROR_SUCCESS);
    });
}

LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
    (void)options;
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    OpenKey base;
    if (!ResolveKey(key, &base)) return ERROR_INVALID_HANDLE;
    std::string path;
    if (const LSTATUS status = JoinSubKey(base.Path, subKey, &path); status != ERROR_SUCCESS) return status;
    if (!AlwaysExists(path)) {
        std::shared_ptr<const RegistryDocument> document;
        if (const LSTATUS status = ReadStore(&document); status != ERROR_SUCCESS) return status;
        if (!RegistryKeyExists(*document, path)) return ERROR_FILE_NOT_FOUND;
    }
    *result = NewHandle(path, access);
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                               REGSAM access, const LPSECURITY_ATTRIBUTES security, PHKEY result,
                               LPDWORD disposition) {
    (void)reserved;
    (void)keyClass;
    (void)security;
    if (result == nullptr || subKey == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (options != REG_OPTION_NON_VOLATILE) return ERROR_INVALID_PARAMETER;
    OpenKey base;
    if (!ResolveKey(key, &base)) return ERROR_INVALID_HANDLE;
    std::string path;
    if (const LSTATUS status = JoinSubKey(base.Path, subKey, &path); status != ERROR_SUCCESS) return status;

    bool created = false;
    if (!AlwaysExists(path)) {
        std::shared_ptr<const RegistryDocument> document;
        if (const LSTATUS status = ReadStore(&document); status != ERROR_SUCCESS) return status;
        if (!RegistryKeyExists(*document, path)) {
            if ((base.Access & KEY_CREATE_SUB_KEY) == 0) return ERROR_ACCESS_DENIED;
            created = HoldInBatch(PendingChange{path, false, {}, 0, {}});
            if (!created) {
                const LSTATUS status = ModifyRegistryStore([&](RegistryDocument& current, bool* write) {
                    // Another process may have made it since it was looked at.
                    if (RegistryKeyExists(current, path)) return static_cast<LSTATUS>(ERROR_SUCCESS);
                    EnsureRegistryKey(current, path);
                    created = true;
                    *write = true;
                    return static_cast<LSTATUS>(ERROR_SUCCESS);
                });
                if (status != ERROR_SUCCESS) return status;
            }
        }
    }
    *result = NewHandle(path, access);
    if (disposition != nullptr) {
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    }
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                LPDWORD dataSize) {
    if (reserved != nullptr) return ERROR_INVALID_PARAMETER;
    if (data != nullptr && dataSize == nullptr) return ERROR_INVALID_PARAMETER;
    OpenKey open;
    if (!ResolveKey(key, &open)) return ERROR_INVALID_HANDLE;
    if ((open.Access & KEY_QUERY_VALUE) == 0) return ERROR_ACCESS_DENIED;

    std::shared_ptr<const RegistryDocument> document;
    if (const LSTATUS status = ReadStore(&document); status != ERROR_SUCCESS) return status;
    const RegistryKey* stored = FindRegistryKey(*document, open.Path);
    if (stored == nullptr) return ERROR_FILE_NOT_FOUND;
    const RegistryValue* value = FindRegistryValue(*stored, valueName == nullptr ? "" : valueName);
    if (value == nullptr) return ERROR_FILE_NOT_FOUND;

    if (type != nullptr) *type = value->Type;
    const size_t length = value->Data.size();
    if (data == nullptr) {
        if (dataSize != nullptr) *dataSize = static_cast<DWORD>(length);
        return ERROR_SUCCESS;
    }
    const size_t room = *dataSize;
    *dataSize = static_cast<DWORD>(length);
    if (length > room) return ERROR_MORE_DATA;
    if (length > 0) std::memcpy(data, value->Data.data(), length);
    // Shorter data leaves no stale bytes behind it in the caller's buffer.
    if (room > length) std::memset(data + length, 0, room - length);
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                              DWORD dataSize) {
    (void)reserved;
    if (data == nullptr && dataSize != 0) return ERROR_INVALID_PARAMETER;
    const std::string_view name = valueName == nullptr ? std::string_view() : std::string_view(valueName);
    if (HasLineBreak(name)) return ERROR_INVALID_PARAMETER;
    OpenKey open;
    if (!ResolveKey(key, &open)) return ERROR_INVALID_HANDLE;
    if ((open.Access & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;

    PendingChange change{open.Path, true, std::string(name), type, {}};
    if (dataSize != 0) change.Data.assign(data, data + dataSize);
    if (HoldInBatch(change)) return ERROR_SUCCESS;
    return ModifyRegistryStore([&](RegistryDocument& document, bool* write) {
        ApplyChange(document, change);
        *write = true;
        return static_cast<LSTATUS>(ERROR_SUCCESS);
    });
}

LSTATUS WINAPI RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved,
                             LPSTR keyClass, LPDWORD classLength, PFILETIME lastWriteTime) {
    if (name == nullptr || nameLength == nullptr || reserved != nullptr) return ERROR_INVALID_PARAMETER;
    if (keyClass != nullptr && classLength == nullptr) return ERROR_INVALID_PARAMETER;
    OpenKey open;
    if (!ResolveKey(key, &open)) return ERROR_INVALID_HANDLE;
    if ((open.Access & KEY_ENUMERATE_SUB_KEYS) == 0) return ERROR_ACCESS_DENIED;

    std::shared_ptr<const RegistryDocument> document;
    if (const LSTATUS status = ReadStore(&document); status != ERROR_SUCCESS) return status;
    if (!AlwaysExists(open.Path) && !RegistryKeyExists(*document, open.Path)) return ERROR_FILE_NOT_FOUND;
    const std::vector<std::string> names = RegistrySubkeyNames(*document, open.Path);
    if (index >= names.size()) return ERROR_NO_MORE_ITEMS;
    const std::string& found = names[index];
    // The room is counted in characters with the terminating NUL.
    if (found.size() + 1 > *nameLength) return ERROR_MORE_DATA;
    std::memcpy(name, found.c_str(), found.size() + 1);
    *nameLength = static_cast<DWORD>(found.size());
    if (keyClass != nullptr) {
        if (*classLength < 1) return ERROR_MORE_DATA;
        keyClass[0] = '\0';
        *classLength = 0;
    }
    if (lastWriteTime != nullptr) *lastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    if (subKey == nullptr || subKey[0] == '\0') return ERROR_INVALID_PARAMETER;
    OpenKey base;
    if (!ResolveKey(key, &base)) return ERROR_INVALID_HANDLE;
    std::string path;
    if (const LSTATUS status = JoinSubKey(base.Path, subKey, &path); status != ERROR_SUCCESS) return status;
    if (AlwaysExists(path)) return ERROR_ACCESS_DENIED;
    std::shared_ptr<const RegistryDocument> document;
    if (const LSTATUS status = ReadStore(&document); status != ERROR_SUCCESS) return status;
    if (!RegistryKeyExists(*document, path)) return ERROR_FILE_NOT_FOUND;
    if (RegistryKeyHasSubkeys(*document, path)) return ERROR_ACCESS_DENIED;
    PendingChange change{path, false, {}, 0, {}, true};
    if (HoldInBatch(change)) return ERROR_SUCCESS;
    return ModifyRegistryStore([&](RegistryDocument& current, bool* write) {
        // Another process may have changed it since it was looked at.
        if (!RegistryKeyExists(current, path)) return static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
        if (RegistryKeyHasSubkeys(current, path)) return static_cast<LSTATUS>(ERROR_ACCESS_DENIED);
        ApplyChange(current, change);
        *write = true;
        return static_cast<LSTATUS>(ERROR_SUCCESS);
    });
}

LSTATUS WINAPI RegCloseKey(HKEY key) {
    if (key == HKEY_CURRENT_USER) return ERROR_SUCCESS;
    std::lock_guard<std::mutex> guard(HandlesLock);
    if (Handles.erase(reinterpret_cast<uintptr_t>(key)) == 0) return ERROR_INVALID_HANDLE;
    return ERROR_SUCCESS;
}
