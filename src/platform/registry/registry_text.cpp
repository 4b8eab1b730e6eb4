// The registry store as text: reading and writing the Windows registry export
// format. See registry_text.h for what is and is not provided.
#include "platform/registry/registry_text.h"

#include <cstdio>
#include <unordered_map>

namespace {

constexpr std::string_view HeaderVersion5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view HeaderVersion4 = "REGEDIT4";
constexpr const char* LineEnd = "\r\n";

constexpr uint32_t TypeString = 1;
constexpr uint32_t TypeBinary = 3;
constexpr uint32_t TypeDword = 4;

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCopy(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = LowerAscii(c);
    return lower;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && RegistryNamesEqual(text.substr(0, prefix.size()), prefix);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// 1 to 8 hex digits, nothing else.
bool ParseHex32(std::string_view text, uint32_t* out) {
    text = Trim(text);
    if (text.empty() || text.size() > 8) return false;
    uint32_t value = 0;
    for (char c : text) {
        const int digit = HexDigit(c);
        if (digit < 0) return false;
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    *out = value;
    return true;
}

// "01,02,ff": bytes of one or two hex digits, commas between, blanks
// allowed; an empty list and one trailing comma are accepted.
bool ParseHexBytes(std::string_view text, std::vector<uint8_t>* out) {
    out->clear();
    text = Trim(text);
    if (text.empty()) return true;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string_view token =
            Trim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (token.empty()) {
            // Only the very end may be empty: "01,02,".
            return comma == std::string_view::npos && !out->empty();
        }
        if (token.size() > 2) return false;
        int value = 0;
        for (char c : token) {
            const int digit = HexDigit(c);
            if (digit < 0) return false;
            value = value * 16 + digit;
        }
        out->push_back(static_cast<uint8_t>(value));
        if (comma == std::string_view::npos) return true;
        start = comma + 1;
    }
}

// A quoted text starting at text[0] == '"' with the escapes \\ and \".
// On success *rest is what follows the closing quote.
bool ParseQuoted(std::string_view text, std::string* out, std::string_view* rest) {
    out->clear();
    if (text.empty() || text[0] != '"') return false;
    for (size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            *rest = text.substr(i + 1);
            return true;
        }
        if (c == '\\') {
            if (i + 1 >= text.size()) return false;
            const char next = text[i + 1];
            if (next != '\\' && next != '"') return false;
            out->push_back(next);
            ++i;
            continue;
        }
        out->push_back(c);
    }
    return false;
}

void AppendQuoted(std::string& out, std::string_view text) {
    out.push_back('"');
    for (char c : text) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
}

struct ParsedValue {
    std::string Name;
    bool Delete = false;
    uint32_t Type = 0;
    std::vector<uint8_t> Data;
};

bool ParseValueLine(std::string_view line, ParsedValue* value) {
    std::string_view rest;
    if (line[0] == '@') {
        value->Name.clear();
        rest = line.substr(1);
    } else if (!ParseQuoted(line, &value->Name, &rest)) {
        return false;
    }
    rest = Trim(rest);
    if (rest.empty() || rest[0] != '=') return false;
    rest = Trim(rest.substr(1));

    if (rest == "-") {
        value->Delete = true;
        return true;
    }
    if (!rest.empty() && rest[0] == '"') {
        std::string text;
        std::string_view after;
        if (!ParseQuoted(rest, &text, &after) || !Trim(after).empty()) return false;
        value->Type = TypeString;
        value->Data.assign(text.begin(), text.end());
        value->Data.push_back(0);
        return true;
    }
    if (StartsWithNoCase(rest, "dword:")) {
        // Exactly eight digits, as regedit writes them: a shorter number is
        // most likely a line cut short.
        const std::string_view digits = Trim(rest.substr(6));
        uint32_t number = 0;
        if (digits.size() != 8 || !ParseHex32(digits, &number)) return false;
        value->Type = TypeDword;
        value->Data = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                       static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 24)};
        return true;
    }
    if (StartsWithNoCase(rest, "hex:")) {
        value->Type = TypeBinary;
        return ParseHexBytes(rest.substr(4), &value->Data);
    }
    if (StartsWithNoCase(rest, "hex(")) {
        const size_t close = rest.find(')');
        if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
            return false;
        if (!ParseHex32(rest.substr(4, close - 4), &value->Type)) return false;
        return ParseHexBytes(rest.substr(close + 2), &value->Data);
    }
    return false;
}

void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// UTF-16LE (after its byte-order mark) to UTF-8. Unpaired surrogates and an
// odd last byte become U+FFFD and are reported through *bad.
std::string Utf16ToUtf8(std::string_view bytes, bool* bad) {
    std::string out;
    out.reserve(bytes.size() / 2);
    const size_t units = bytes.size() / 2;
    auto unit = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[2 * i])) |
               (static_cast<uint32_t>(static_cast<uint8_t>(bytes[2 * i + 1])) << 8);
    };
    for (size_t i = 0; i < units; ++i) {
        uint32_t code = unit(i);
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 &&
            unit(i + 1) <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
            *bad = true;
        }
        AppendUtf8(out, code);
    }
    if (bytes.size() % 2 != 0) {
        AppendUtf8(out, 0xFFFD);
        *bad = true;
    }
    return out;
}

std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('\\', start);
        if (slash == std::string_view::npos) {
            parts.push_back(path.substr(start));
            return parts;
        }
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
}

// Whether `path` is `ancestor` or lies below it.
bool IsSameOrBelow(std::string_view path, std::string_view ancestor) {
    if (path.size() < ancestor.size()) return false;
    if (!RegistryNamesEqual(path.substr(0, ancestor.size()), ancestor)) return false;
    return path.size() == ancestor.size() || path[ancestor.size()] == '\\';
}

void AppendData(std::string& out, const RegistryValue& value) {
    const std::vector<uint8_t>& data = value.Data;
    if (value.Type == TypeString && !data.empty() && data.back() == 0) {
        bool plain = true;
        for (size_t i = 0; i + 1 < data.size(); ++i) {
            if (data[i] == 0 || data[i] == '\r' || data[i] == '\n') plain = false;
        }
        if (plain) {
            AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(data.data()), data.size() - 1));
            return;
        }
    }
    char buffer[32];
    if (value.Type == TypeDword && data.size() == 4) {
        const uint32_t number = static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
                                (static_cast<uint32_t>(data[2]) << 16) |
                                (static_cast<uint32_t>(data[3]) << 24);
        std::snprintf(buffer, sizeof buffer, "dword:%08x", static_cast<unsigned>(number));
        out += buffer;
        return;
    }
    if (value.Type == TypeBinary) {
        out += "hex:";
    } else {
        std::snprintf(buffer, sizeof buffer, "hex(%x):", static_cast<unsigned>(value.Type));
        out += buffer;
    }
    // Long data wraps as regedit wraps it, so no line is much over 80 columns.
    size_t lineStart = out.rfind('\n');
    lineStart = (lineStart == std::string::npos) ? 0 : lineStart + 1;
    for (size_t i = 0; i < data.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%02x", static_cast<unsigned>(data[i]));
        out += buffer;
        if (i + 1 == data.size()) break;
        out.push_back(',');
        if (out.size() - lineStart > 76) {
            out += "\\";
            out += LineEnd;
            lineStart = out.size();
            out += "  ";
        }
    }
}

}  // namespace

bool RegistryNamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

RegistryKey* FindRegistryKey(RegistryDocument& document, std::string_view path) {
    for (RegistryKey& key : document.Keys) {
        if (RegistryNamesEqual(key.Path, path)) return &key;
    }
    return nullptr;
}

RegistryValue* FindRegistryValue(RegistryKey& key, std::string_view name) {
    for (RegistryValue& value : key.Values) {
        if (RegistryNamesEqual(value.Name, name)) return &value;
    }
    return nullptr;
}

bool RegistryKeyExists(const RegistryDocument& document, std::string_view path) {
    for (const RegistryKey& key : document.Keys) {
        if (IsSameOrBelow(key.Path, path)) return true;
    }
    return false;
}

std::string CanonicalRegistryPath(const RegistryDocument& document, std::string_view path) {
    const std::vector<std::string_view> wanted = SplitPath(path);
    size_t bestCount = 0;
    std::vector<std::string_view> bestSpelling;
    for (const RegistryKey& key : document.Keys) {
        const std::vector<std::string_view> have = SplitPath(key.Path);
        size_t same = 0;
        while (same < have.size() && same < wanted.size() && RegistryNamesEqual(have[same], wanted[same]))
            ++same;
        if (same > bestCount) {
            bestCount = same;
            bestSpelling.assign(have.begin(), have.begin() + static_cast<std::ptrdiff_t>(same));
        }
    }
    std::string result;
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (i > 0) result.push_back('\\');
        result += (i < bestCount) ? bestSpelling[i] : wanted[i];
    }
    return result;
}

RegistryKey& EnsureRegistryKey(RegistryDocument& document, std::string_view path) {
    if (RegistryKey* key = FindRegistryKey(document, path)) return *key;
    RegistryKey key;
    key.Path = CanonicalRegistryPath(document, path);
    document.Keys.push_back(std::move(key));
    return document.Keys.back();
}

void SetRegistryValue(RegistryKey& key, std::string_view name, uint32_t type, const uint8_t* data,
                      size_t size) {
    RegistryValue* value = FindRegistryValue(key, name);
    if (value == nullptr) {
        key.Values.emplace_back();
        value = &key.Values.back();
        value->Name = std::string(name);
    }
    value->Type = type;
    if (size == 0) {
        value->Data.clear();
    } else {
        value->Data.assign(data, data + size);
    }
}

RegistryDocument ParseRegistryText(std::string_view bytes) {
    RegistryDocument document;
    std::string decoded;
    std::string_view text = bytes;
    bool badEncoding = false;
    if (text.size() >= 2 && static_cast<uint8_t>(text[0]) == 0xFF && static_cast<uint8_t>(text[1]) == 0xFE) {
        decoded = Utf16ToUtf8(text.substr(2), &badEncoding);
        text = decoded;
    } else if (text.size() >= 3 && static_cast<uint8_t>(text[0]) == 0xEF &&
               static_cast<uint8_t>(text[1]) == 0xBB && static_cast<uint8_t>(text[2]) == 0xBF) {
        text.remove_prefix(3);
    }

    std::vector<std::string_view> lines;
    {
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            std::string_view line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            lines.push_back(line);
            start = end + 1;
        }
    }

    bool headerSeen = false;
    // Indexes by lower-case name keep a store of many keys or values linear.
    constexpr size_t None = static_cast<size_t>(-1);
    std::unordered_map<std::string, size_t> keyIndex;
    std::unordered_map<std::string, size_t> valueIndex;  // of the current key
    size_t current = None;
    bool inDeletedKey = false;  // values under "[-path]" have nowhere to go
    std::vector<std::string> pendingComments;
    std::string joined;

    auto indexValues = [&]() {
        valueIndex.clear();
        const std::vector<RegistryValue>& values = document.Keys[current].Values;
        for (size_t i = 0; i < values.size(); ++i) valueIndex.emplace(LowerCopy(values[i].Name), i);
    };
    auto leaveSection = [&](bool deleted) {
        current = None;
        inDeletedKey = deleted;
        valueIndex.clear();
    };

    for (size_t index = 0; index < lines.size(); ++index) {
        const int lineNumber = static_cast<int>(index) + 1;
        std::string_view line = Trim(lines[index]);
        // A line ending in a backslash goes on in the next one.
        if (!line.empty() && line.back() == '\\' && line[0] != ';' && index + 1 < lines.size()) {
            joined.assign(line.substr(0, line.size() - 1));
            while (index + 1 < lines.size()) {
                ++index;
                const std::string_view next = Trim(lines[index]);
                if (!next.empty() && next.back() == '\\' && index + 1 < lines.size()) {
                    joined += next.substr(0, next.size() - 1);
                } else {
                    joined += next;
                    break;
                }
            }
            line = joined;
        }
        if (line.empty()) continue;

        if (!headerSeen) {
            headerSeen = true;
            if (line == HeaderVersion5 || line == HeaderVersion4) continue;
            document.MissingHeader = true;
        }

        if (line[0] == ';') {
            pendingComments.emplace_back(line);
            continue;
        }
        if (line[0] == '[') {
            if (line.back() != ']' || line.size() < 3) {
                document.BadLines.push_back(lineNumber);
                leaveSection(false);
                continue;
            }
            std::string_view path = line.substr(1, line.size() - 2);
            if (path[0] == '-') {
                path.remove_prefix(1);
                std::vector<RegistryKey> kept;
                for (RegistryKey& key : document.Keys) {
                    if (!IsSameOrBelow(key.Path, path)) kept.push_back(std::move(key));
                }
                document.Keys = std::move(kept);
                keyIndex.clear();
                for (size_t i = 0; i < document.Keys.size(); ++i)
                    keyIndex.emplace(LowerCopy(document.Keys[i].Path), i);
                leaveSection(true);
                pendingComments.clear();
                continue;
            }
            if (Trim(path).empty()) {
                document.BadLines.push_back(lineNumber);
                leaveSection(false);
                continue;
            }
            const auto [found, added] = keyIndex.emplace(LowerCopy(path), document.Keys.size());
            if (added) {
                // Kept as the file spells it.
                document.Keys.emplace_back();
                document.Keys.back().Path = std::string(path);
            }
            current = found->second;
            inDeletedKey = false;
            indexValues();
            RegistryKey& key = document.Keys[current];
            for (std::string& comment : pendingComments) key.CommentsBefore.push_back(std::move(comment));
            pendingComments.clear();
            continue;
        }
        if (line[0] == '"' || line[0] == '@') {
            ParsedValue parsed;
            if (!ParseValueLine(line, &parsed) || (current == None && !inDeletedKey)) {
                document.BadLines.push_back(lineNumber);
                continue;
            }
            if (current == None) continue;  // under a deleted key: nothing to set
            std::vector<RegistryValue>& values = document.Keys[current].Values;
            const std::string lowerName = LowerCopy(parsed.Name);
            const auto found = valueIndex.find(lowerName);
            if (parsed.Delete) {
                if (found != valueIndex.end()) {
                    values.erase(values.begin() + static_cast<std::ptrdiff_t>(found->second));
                    indexValues();
                }
                pendingComments.clear();
                continue;
            }
            RegistryValue* value = nullptr;
            if (found != valueIndex.end()) {
                value = &values[found->second];  // a later line wins; the first spelling stays
            } else {
                valueIndex.emplace(lowerName, values.size());
                values.emplace_back();
                value = &values.back();
                value->Name = std::move(parsed.Name);
            }
            value->Type = parsed.Type;
            value->Data = std::move(parsed.Data);
            for (std::string& comment : pendingComments) value->CommentsBefore.push_back(std::move(comment));
            pendingComments.clear();
            continue;
        }
        document.BadLines.push_back(lineNumber);
    }
    for (std::string& comment : pendingComments) document.TrailingComments.push_back(std::move(comment));
    document.BadEncoding = badEncoding;
    return document;
}

std::string FormatRegistryText(const RegistryDocument& document) {
    std::string out;
    out += HeaderVersion5;
    out += LineEnd;
    out += LineEnd;
    for (const RegistryKey& key : document.Keys) {
        for (const std::string& comment : key.CommentsBefore) {
            out += comment;
            out += LineEnd;
        }
        out.push_back('[');
        out += key.Path;
        out.push_back(']');
        out += LineEnd;
        for (const RegistryValue& value : key.Values) {
            for (const std::string& comment : value.CommentsBefore) {
                out += comment;
                out += LineEnd;
            }
            if (value.Name.empty()) {
                out.push_back('@');
            } else {
                AppendQuoted(out, value.Name);
            }
            out.push_back('=');
            AppendData(out, value);
            out += LineEnd;
        }
        out += LineEnd;
    }
    for (const std::string& comment : document.TrailingComments) {
        out += comment;
        out += LineEnd;
    }
    return out;
}
