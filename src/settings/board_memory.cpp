// The per-board records: HKEY_CURRENT_USER\Software\<key name>\Boards\<record>,
// each holding the board's whole path ("Path", a string, so a hash that two
// paths share never hands one board's view to the other), the view as
// REG_DWORD values named as the settings key names them, whether G found the
// drill offset ("DrillOffsetFromG") and when the board was last left
// ("Order", counting up over all records).
#include "settings/board_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "input/path_names.h"
#include "platform/win32.h"
#include "settings/registry_key.h"
#include "settings/save_batch.h"

namespace {

constexpr size_t MaxShownNameLength = 40;

char FoldCase(char c) {
#ifdef _WIN32
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
#endif
    return c;
}

bool KeptInName(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("._-+()", c) != nullptr;
}

// 64-bit FNV-1a: short, stable across builds and platforms.
uint64_t HashIdentity(const std::string& identity) {
    uint64_t hash = 14695981039346656037ULL;
    for (const char c : identity) {
        hash ^= static_cast<unsigned char>(FoldCase(c));
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Key names compare without regard to ASCII case on every system.
bool SameKeyName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The view's values a record keeps as the store keeps them, in their order
// (the side, Mirrored, follows them, read only as a flag).
constexpr StoredViewField RecordViewFields[] = {
    StoredViewFields[0], StoredViewFields[1], StoredViewFields[2], StoredViewFields[3], StoredViewFields[4],
};

std::string RecordsKey(const char* keyName) { return std::string(keyName) + "\\" + BoardRecordsKeyName; }

std::string RecordKey(const char* keyName, const std::string& record) { return RecordsKey(keyName) + "\\" + record; }

// The record's stored path; false when it has none that reads as a string.
bool ReadStoredPath(HKEY key, std::string* path) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, "Path", nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) return false;
    std::vector<BYTE> data(size + 1, 0);
    DWORD got = size;
    if (RegQueryValueExA(key, "Path", nullptr, nullptr, data.data(), &got) != ERROR_SUCCESS) return false;
    // The stored terminator is not part of the path.
    size_t length = got;
    while (length > 0 && data[length - 1] == 0) --length;
    path->assign(reinterpret_cast<const char*>(data.data()), length);
    return true;
}

struct RecordOrder {
    std::string Name;
    uint32_t Order = 0;
};

// Every record below the records key with its Order (0 when it has none, so
// a record made by hand goes first).
std::vector<RecordOrder> ListRecords(const char* keyName) {
    std::vector<RecordOrder> records;
    HKEY boards = OpenSettingsKey(RecordsKey(keyName).c_str(), false);
    if (boards == nullptr) return records;
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD length = sizeof name;
        const LSTATUS status = RegEnumKeyExA(boards, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_MORE_DATA) continue;  // not a name this viewer makes
        if (status != ERROR_SUCCESS) break;
        RecordOrder record;
        record.Name.assign(name, length);
        HKEY key = nullptr;
        if (RegOpenKeyExA(boards, name, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            int32_t order = 0;
            if (ReadDword(key, "Order", &order)) record.Order = static_cast<uint32_t>(order);
            RegCloseKey(key);
        }
        records.push_back(std::move(record));
    }
    RegCloseKey(boards);
    return records;
}

}  // namespace

std::string BoardIdentity(const char* scriptPath) {
    if (scriptPath == nullptr || scriptPath[0] == '\0') return std::string();
    char buffer[1024];
    const DWORD length = GetFullPathNameA(scriptPath, sizeof buffer, buffer, nullptr);
    if (length > 0 && length < sizeof buffer) return std::string(buffer, length);
    if (length == 0) return std::string();
    std::vector<char> longer(length + 1);
    const DWORD again = GetFullPathNameA(scriptPath, static_cast<DWORD>(longer.size()), longer.data(), nullptr);
    if (again == 0 || again >= longer.size()) return std::string();
    return std::string(longer.data(), again);
}

std::string BoardRecordName(const std::string& identity) {
    const size_t base = static_cast<size_t>(BaseNameOf(identity.c_str()) - identity.c_str());
    std::string name;
    for (size_t i = base; i < identity.size() && name.size() < MaxShownNameLength; ++i)
        name.push_back(KeptInName(identity[i]) ? identity[i] : '_');
    char hash[20];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(HashIdentity(identity)));
    if (!name.empty()) name.push_back(' ');
    return name + hash;
}

bool SameBoardIdentity(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

bool LoadBoardView(const char* keyName, const char* scriptPath, BoardView* view) {
    const std::string identity = BoardIdentity(scriptPath);
    if (identity.empty()) return false;
    HKEY key = OpenSettingsKey(RecordKey(keyName, BoardRecordName(identity)).c_str(), false);
    if (key == nullptr) return false;
    std::string stored;
    const bool ours = ReadStoredPath(key, &stored) && SameBoardIdentity(stored, identity);
    if (ours) {
        BoardView loaded = *view;
        ::View& v = loaded.View;
        for (const StoredViewField& field : RecordViewFields) ReadDword(key, field.Name, &(v.*field.Field));
        int32_t flag = 0;
        if (ReadDword(key, "Mirrored", &flag)) v.Mirrored = flag != 0 ? 1 : 0;
        // A hand-edited record must not bring in a zoom the mapping cannot divide by.
        v = Normalised(v);
        if (ReadDword(key, "DrillOffsetFromG", &flag)) loaded.DrillOffsetFromG = flag != 0;
        *view = loaded;
    }
    RegCloseKey(key);
    return ours;
}

void SaveBoardView(const char* keyName, const char* scriptPath, const BoardView& view) {
    const std::string identity = BoardIdentity(scriptPath);
    if (identity.empty()) return;
    const std::string record = BoardRecordName(identity);
    std::vector<RecordOrder> records = ListRecords(keyName);
    uint32_t newest = 0;
    for (const RecordOrder& r : records) newest = std::max(newest, r.Order);
    // Saturates: a record edited to the largest order ties with the next.
    const uint32_t order = newest == UINT32_MAX ? newest : newest + 1;

    // The record and the records it pushes out land in one rewrite.
    const SettingsSaveBatch together;
    HKEY key = OpenSettingsKey(RecordKey(keyName, record).c_str(), true);
    if (key == nullptr) return;
    // A record another path left under the same name is taken over whole.
    const std::string& path = identity;
    const bool written =
        RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>(path.size() + 1)) == ERROR_SUCCESS &&
        std::all_of(std::begin(RecordViewFields), std::end(RecordViewFields),
                    [&](const StoredViewField& field) { return WriteDword(key, field.Name, view.View.*field.Field); }) &&
        WriteDword(key, "Mirrored", view.View.Mirrored) &&
        WriteDword(key, "DrillOffsetFromG", view.DrillOffsetFromG ? 1 : 0) &&
        WriteDword(key, "Order", static_cast<int32_t>(order));
    RegCloseKey(key);
    if (!written) return;

    // The record just written is the newest; the oldest beyond the bound go.
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [&](const RecordOrder& r) { return SameKeyName(r.Name, record); }),
                  records.end());
    records.push_back({record, order});
    if (records.size() <= static_cast<size_t>(MaxBoardRecords)) return;
    std::stable_sort(records.begin(), records.end() - 1,
                     [](const RecordOrder& a, const RecordOrder& b) { return a.Order < b.Order; });
    HKEY boards = OpenSettingsKey(RecordsKey(keyName).c_str(), false);
    if (boards == nullptr) return;
    // A record that cannot go (a key made below it by hand) is passed over
    // for the next oldest.
    size_t excess = records.size() - static_cast<size_t>(MaxBoardRecords);
    for (size_t i = 0; excess > 0 && i + 1 < records.size(); ++i)
        if (RegDeleteKeyA(boards, records[i].Name.c_str()) == ERROR_SUCCESS) --excess;
    RegCloseKey(boards);
}
