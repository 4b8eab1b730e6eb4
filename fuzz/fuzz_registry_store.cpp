// The settings store's parser, and a save/load round trip: whatever parses
// must save and parse back to the same keys and values, with the comments
// kept in their places.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "platform/registry/registry_text.h"

using namespace pelmorath::registry;

namespace {

bool SameContent(const RegistryDocument& a, const RegistryDocument& b) {
    if (a.Keys.size() != b.Keys.size() || a.TrailingComments != b.TrailingComments) return false;
    for (size_t k = 0; k < a.Keys.size(); ++k) {
        const RegistryKey& x = a.Keys[k];
        const RegistryKey& y = b.Keys[k];
        if (x.Path != y.Path || x.Values.size() != y.Values.size() || x.CommentsBefore != y.CommentsBefore)
            return false;
        for (size_t v = 0; v < x.Values.size(); ++v) {
            if (x.Values[v].Name != y.Values[v].Name || x.Values[v].Type != y.Values[v].Type ||
                x.Values[v].Data != y.Values[v].Data || x.Values[v].CommentsBefore != y.Values[v].CommentsBefore)
                return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInit();
    const RegistryDocument first =
        ParseRegistryText(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string saved = FormatRegistryText(first);
    const RegistryDocument second = ParseRegistryText(saved);
    if (second.Damaged()) __builtin_trap();
    if (!SameContent(first, second)) __builtin_trap();
    // Saving again changes nothing.
    if (FormatRegistryText(second) != saved) __builtin_trap();
    return 0;
}
