// The settings store as the viewer uses it: the input is the store file, one
// view setting is loaded and one saved through the registry calls. Loading
// must give what the file holds, and saving must keep every other value as it
// was, write a store that reads back whole, and set a damaged file aside
// unchanged.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/registry/registry_text.h"
#include "settings/registry_settings.h"

using namespace pelmorath::registry;

namespace {

constexpr const char* KeyName = "Pelmorath Preview";
constexpr const char* KeyPath = "HKEY_CURRENT_USER\\Software\\Pelmorath Preview";
constexpr int Unset = 0x5a5a5a5a;
const char* const Names[] = {"XOffset", "YOffset", "XDrillOffset", "YDrillOffset", "Scale"};

std::string StoreFolder() { return FuzzDir() + "/pelmorath-preview"; }

bool ReadAll(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    *out = bytes.str();
    return true;
}

// What loading the value should give: its first four bytes, low byte first,
// when the key exists and the value fits in them; the default otherwise.
int Expected(RegistryDocument& document, const char* name) {
    RegistryKey* key = FindRegistryKey(document, KeyPath);
    if (key == nullptr) return Unset;
    const RegistryValue* value = FindRegistryValue(*key, name);
    if (value == nullptr || value->Data.size() > 4) return Unset;
    uint32_t bits = 0;
    for (size_t i = 0; i < value->Data.size(); ++i) bits |= static_cast<uint32_t>(value->Data[i]) << (8 * i);
    return static_cast<int>(static_cast<int32_t>(bits));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInit();
    static const bool ready = [] {
        setenv("XDG_CONFIG_HOME", FuzzDir().c_str(), 1);
        return mkdir(StoreFolder().c_str(), 0700) == 0;
    }();
    if (!ready) __builtin_trap();
    const std::string store = StoreFolder() + "/registry.reg";
    const std::string kept = store + ".damaged";
    unlink(kept.c_str());
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(store, std::ios::binary | std::ios::trunc);
        out.write(input.data(), static_cast<std::streamsize>(input.size()));
        if (!out) __builtin_trap();
    }
    RegistryDocument before = ParseRegistryText(input);

    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    const char* name = Names[hash % 5];
    const int value = static_cast<int>(hash);

    if (LoadSetting(Unset, KeyName, name) != Expected(before, name)) __builtin_trap();
    SaveSetting(value, KeyName, name);

    std::string saved;
    if (!ReadAll(store, &saved)) __builtin_trap();
    RegistryDocument after = ParseRegistryText(saved);
    if (after.Damaged()) __builtin_trap();
    if (LoadSetting(Unset, KeyName, name) != value) __builtin_trap();
    RegistryKey* written = FindRegistryKey(after, KeyPath);
    if (written == nullptr) __builtin_trap();
    const RegistryValue* set = FindRegistryValue(*written, name);
    if (set == nullptr || set->Type != 4 || set->Data.size() != 4) __builtin_trap();

    // Nothing else is lost or changed, and nothing is added but the value.
    size_t values = 0;
    for (const RegistryKey& key : before.Keys) {
        RegistryKey* now = FindRegistryKey(after, key.Path);
        if (now == nullptr) __builtin_trap();
        for (const RegistryValue& old : key.Values) {
            ++values;
            if (now == written && RegistryNamesEqual(old.Name, name)) continue;
            const RegistryValue* same = FindRegistryValue(*now, old.Name);
            if (same == nullptr || same->Type != old.Type || same->Data != old.Data) __builtin_trap();
        }
    }
    size_t valuesAfter = 0;
    for (const RegistryKey& key : after.Keys) valuesAfter += key.Values.size();
    RegistryKey* oldKey = FindRegistryKey(before, KeyPath);
    const bool added = oldKey == nullptr || FindRegistryValue(*oldKey, name) == nullptr;
    if (valuesAfter != values + (added ? 1 : 0)) __builtin_trap();
    if (after.Keys.size() != before.Keys.size() + (oldKey == nullptr ? 1 : 0))
        __builtin_trap();

    // A damaged store is kept aside as it was; a sound one is not.
    std::string aside;
    const bool hasAside = ReadAll(kept, &aside);
    if (before.Damaged() != hasAside) __builtin_trap();
    if (hasAside && aside != input) __builtin_trap();
    return 0;
}
