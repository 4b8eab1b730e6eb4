// The registry store as text: the Windows registry export format
// ("Windows Registry Editor Version 5.00") read into keys and values and
// written back.
//
// Provides: sections "[path]" and "[-path]" (delete), values "Name"= and @=
// as quoted strings (REG_SZ), dword:, hex: (REG_BINARY), hex(N): (any other
// type), and "Name"=- (delete); ';' comment lines, kept with the item they
// precede; "\" continuation lines; LF or CRLF line ends; 8-bit text, UTF-8
// with or without a byte-order mark, and UTF-16LE with a byte-order mark as
// regedit exports it. Also reads "REGEDIT4" files.
// Leaves out: string data in hex(1)/hex(2)/hex(7) is kept as the bytes the
// caller stored, not converted to UTF-16 as Windows keeps it; no other
// registry hives or security data.
//
// What it writes: CRLF line ends and 8-bit text, the form regedit imports on
// Windows and every Linux editor and pager shows plainly. Only the bytes of
// names and of quoted strings can be outside ASCII, and they are written as
// they were given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmorath::registry {

struct RegistryValue {
    std::string Name;  // "" is the default value, written @=
    uint32_t Type = 0;
    std::vector<uint8_t> Data;
    std::vector<std::string> CommentsBefore;  // whole lines, ';' included
};

struct RegistryKey {
    std::string Path;  // full path, e.g. HKEY_CURRENT_USER\Software\Name
    std::vector<RegistryValue> Values;
    std::vector<std::string> CommentsBefore;
};

struct RegistryDocument {
    std::vector<RegistryKey> Keys;  // in file order
    std::vector<std::string> TrailingComments;
    // Lines that could not be read (1-based, in the file's own numbering).
    std::vector<int> BadLines;
    bool MissingHeader = false;
    bool BadEncoding = false;  // UTF-16 text with broken characters

    bool Damaged() const { return MissingHeader || BadEncoding || !BadLines.empty(); }
};

// ASCII case-insensitive comparison, as registry names compare.
bool RegistryNamesEqual(std::string_view a, std::string_view b);

// Reads a whole store text. Never fails: whatever cannot be read is counted
// in BadLines (or MissingHeader) and left out, everything else is kept.
// An empty text is an empty, undamaged store.
RegistryDocument ParseRegistryText(std::string_view bytes);

// The text of a store, ready to be written to the file.
std::string FormatRegistryText(const RegistryDocument& document);

// Lookups by name, without regard to ASCII case; nullptr when absent.
RegistryKey* FindRegistryKey(RegistryDocument& document, std::string_view path);
RegistryValue* FindRegistryValue(RegistryKey& key, std::string_view name);
const RegistryKey* FindRegistryKey(const RegistryDocument& document, std::string_view path);
const RegistryValue* FindRegistryValue(const RegistryKey& key, std::string_view name);

// Whether a key exists: it has a section, or one of its subkeys has.
bool RegistryKeyExists(const RegistryDocument& document, std::string_view path);

// The path spelled as the store already spells its existing leading part,
// so a new key under "SOFTWARE" lands beside the ones already there.
std::string CanonicalRegistryPath(const RegistryDocument& document, std::string_view path);

// The names of the keys directly below path, spelled as their first section
// spells them, once each, in the order the store first names them.
std::vector<std::string> RegistrySubkeyNames(const RegistryDocument& document, std::string_view path);

// Whether any key lies below path (its own section aside).
bool RegistryKeyHasSubkeys(const RegistryDocument& document, std::string_view path);

// Removes the key's section with its values and comments; false when it has none.
bool RemoveRegistryKey(RegistryDocument& document, std::string_view path);

// The key's section, added at the end when missing.
RegistryKey& EnsureRegistryKey(RegistryDocument& document, std::string_view path);

// Sets a value, keeping the case of an existing name and its place.
void SetRegistryValue(RegistryKey& key, std::string_view name, uint32_t type,
                      const uint8_t* data, size_t size);

}  // namespace pelmorath::registry
