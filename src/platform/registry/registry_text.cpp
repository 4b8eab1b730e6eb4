// The registry store as text: reading and writing the Windows registry export
// format. See registry_text.h for what is and is not provided.
#include "platform/registry/registry_text.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace pelmorath::registry {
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

// A dword's four bytes, low byte first.
std::vector<uint8_t> DwordBytes(uint32_t number) {
    return {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number >> 16),
            static_cast<uint8_t>(number >> 24)};
}

uint32_t DwordOf(const std::vector<uint8_t>& bytes) {
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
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
        // One to eight digits, as the registry editor takes them ("dword:5").
        uint32_t number = 0;
        if (!ParseHex32(rest.substr(6), &number)) return false;
        value->Type = TypeDword;
        value->Data = DwordBytes(number);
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

// The text to read: without its byte-order mark, and UTF-16 turned into
// UTF-8 (kept in *decoded).
std::string_view DecodeRegistryText(std::string_view bytes, std::string* decoded, bool* badEncoding) {
    if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE) {
        *decoded = Utf16ToUtf8(bytes.substr(2), badEncoding);
        return *decoded;
    }
    if (bytes.size() >= 3 && static_cast<uint8_t>(bytes[0]) == 0xEF && static_cast<uint8_t>(bytes[1]) == 0xBB &&
        static_cast<uint8_t>(bytes[2]) == 0xBF) {
        bytes.remove_prefix(3);
    }
    return bytes;
}

// The text's lines with LF or CRLF ends, blanks trimmed, and a line that
// ends in a backslash joined with the ones that go on from it.
class LogicalLines {
public:
    explicit LogicalLines(std::string_view text) : text_(text) {}

    // The next line and the number of its first physical line; false at the end.
    bool Next(std::string_view* line, int* number) {
        if (AtEnd()) return false;
        *number = ++physical_;
        *line = Trim(TakePhysical());
        if (!Continues(*line) || (*line)[0] == ';') return true;
        joined_.assign(line->substr(0, line->size() - 1));
        while (!AtEnd()) {
            ++physical_;
            const std::string_view next = Trim(TakePhysical());
            if (!Continues(next)) {
                joined_ += next;
                break;
            }
            joined_ += next.substr(0, next.size() - 1);
        }
        *line = joined_;
        return true;
    }

private:
    bool AtEnd() const { return start_ >= text_.size(); }

    // Only a line with another after it goes on.
    bool Continues(std::string_view line) const { return !line.empty() && line.back() == '\\' && !AtEnd(); }

    std::string_view TakePhysical() {
        size_t end = text_.find('\n', start_);
        if (end == std::string_view::npos) end = text_.size();
        std::string_view line = text_.substr(start_, end - start_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start_ = end + 1;
        return line;
    }

    std::string_view text_;
    size_t start_ = 0;
    int physical_ = 0;
    std::string joined_;
};

// Builds the document line by line in time linear in the text, whatever it
// holds: keys live in a tree of their lower-case path parts, so deleting a
// key with its subkeys visits only them, and deleted keys and values are
// marked and left out at the end instead of being erased one by one.
class DocumentBuilder {
public:
    DocumentBuilder() { nodes_.emplace_back(); }

    void MissingHeader() { document_.MissingHeader = true; }
    void BadLine(int number) { document_.BadLines.push_back(number); }
    void Comment(std::string_view line) { pendingComments_.emplace_back(line); }

    void Section(std::string_view line, int number) {
        if (line.back() != ']' || line.size() < 3) {
            BadLine(number);
            LeaveSection(false);
            return;
        }
        std::string_view path = line.substr(1, line.size() - 2);
        if (path[0] == '-') {
            path.remove_prefix(1);
            DeleteKeys(path);
            LeaveSection(true);
            pendingComments_.clear();
            return;
        }
        if (Trim(path).empty()) {
            BadLine(number);
            LeaveSection(false);
            return;
        }
        std::string entry;
        const size_t node = FindNode(path, true, &entry);
        if (nodes_[node].Key == None) {
            nodes_[node].Key = document_.Keys.size();
            document_.Keys.emplace_back();
            document_.Keys.back().Path = std::string(path);  // kept as the file spells it
            keys_.emplace_back();
        }
        current_ = nodes_[node].Key;
        inDeletedKey_ = false;
        MoveComments(document_.Keys[current_].CommentsBefore);
    }

    void Value(std::string_view line, int number) {
        ParsedValue parsed;
        if (!ParseValueLine(line, &parsed) || (current_ == None && !inDeletedKey_)) {
            BadLine(number);
            return;
        }
        if (current_ == None) return;  // under a deleted key: nothing to set
        std::vector<RegistryValue>& values = document_.Keys[current_].Values;
        KeyBuild& build = keys_[current_];
        std::string lowerName = LowerCopy(parsed.Name);
        const auto found = build.ValueIndex.find(lowerName);
        if (parsed.Delete) {
            if (found != build.ValueIndex.end()) {
                build.ValueGone[found->second] = true;
                build.ValueIndex.erase(found);
            }
            pendingComments_.clear();
            return;
        }
        RegistryValue* value = nullptr;
        if (found != build.ValueIndex.end()) {
            value = &values[found->second];  // a later line wins; the first spelling stays
        } else {
            build.ValueIndex.emplace(std::move(lowerName), values.size());
            build.ValueGone.push_back(false);
            value = &values.emplace_back();
            value->Name = std::move(parsed.Name);
        }
        value->Type = parsed.Type;
        value->Data = std::move(parsed.Data);
        MoveComments(value->CommentsBefore);
    }

    RegistryDocument Finish() {
        MoveComments(document_.TrailingComments);
        std::vector<RegistryKey> kept;
        kept.reserve(document_.Keys.size());
        for (size_t k = 0; k < document_.Keys.size(); ++k) {
            if (keys_[k].Gone) continue;
            RegistryKey& key = document_.Keys[k];
            std::vector<RegistryValue> values;
            values.reserve(keys_[k].ValueIndex.size());
            for (size_t v = 0; v < key.Values.size(); ++v) {
                if (!keys_[k].ValueGone[v]) values.push_back(std::move(key.Values[v]));
            }
            key.Values = std::move(values);
            kept.push_back(std::move(key));
        }
        document_.Keys = std::move(kept);
        return std::move(document_);
    }

private:
    static constexpr size_t None = static_cast<size_t>(-1);

    struct Node {
        size_t Key = None;
        size_t FirstChild = None;
        size_t NextSibling = None;
        bool Deleted = false;
    };
    struct KeyBuild {
        bool Gone = false;
        std::unordered_map<std::string, size_t> ValueIndex;  // by lower-case name
        std::vector<bool> ValueGone;
    };

    // The key of a node's child in children_.
    static std::string ChildKey(size_t parent, std::string_view name) {
        std::string key(sizeof parent, '\0');
        std::memcpy(key.data(), &parent, sizeof parent);
        for (char c : name) key.push_back(LowerAscii(c));
        return key;
    }

    // The node of a path (created when asked), or None; *entry is its key
    // in children_.
    size_t FindNode(std::string_view path, bool create, std::string* entry) {
        size_t node = 0;
        size_t start = 0;
        while (true) {
            const size_t slash = path.find('\\', start);
            *entry = ChildKey(node, path.substr(start, slash == std::string_view::npos ? std::string_view::npos
                                                                                        : slash - start));
            const auto found = children_.find(*entry);
            if (found != children_.end()) {
                node = found->second;
            } else {
                if (!create) return None;
                const size_t child = nodes_.size();
                nodes_.emplace_back();
                nodes_[child].NextSibling = nodes_[node].FirstChild;
                nodes_[node].FirstChild = child;
                children_.emplace(*entry, child);
                node = child;
            }
            if (slash == std::string_view::npos) return node;
            start = slash + 1;
        }
    }

    // "[-path]": the key and every key below it. The path's node is cut from
    // the tree, so no later deletion walks these nodes again.
    void DeleteKeys(std::string_view path) {
        std::string entry;
        const size_t top = FindNode(path, false, &entry);
        if (top == None) return;
        children_.erase(entry);
        std::vector<size_t> pending{top};
        while (!pending.empty()) {
            const size_t node = pending.back();
            pending.pop_back();
            if (nodes_[node].Deleted) continue;
            nodes_[node].Deleted = true;
            if (nodes_[node].Key != None) keys_[nodes_[node].Key].Gone = true;
            for (size_t child = nodes_[node].FirstChild; child != None; child = nodes_[child].NextSibling)
                pending.push_back(child);
        }
    }

    void LeaveSection(bool deleted) {
        current_ = None;
        inDeletedKey_ = deleted;
    }

    void MoveComments(std::vector<std::string>& to) {
        for (std::string& comment : pendingComments_) to.push_back(std::move(comment));
        pendingComments_.clear();
    }

    RegistryDocument document_;
    std::vector<KeyBuild> keys_;  // beside document_.Keys
    std::vector<Node> nodes_;     // nodes_[0] is the root, above every first path part
    std::unordered_map<std::string, size_t> children_;  // parent node's bytes + lower-case part
    size_t current_ = None;
    bool inDeletedKey_ = false;  // values under "[-path]" have nowhere to go
    std::vector<std::string> pendingComments_;
};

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
        std::snprintf(buffer, sizeof buffer, "dword:%08x", static_cast<unsigned>(DwordOf(data)));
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

const RegistryKey* FindRegistryKey(const RegistryDocument& document, std::string_view path) {
    for (const RegistryKey& key : document.Keys) {
        if (RegistryNamesEqual(key.Path, path)) return &key;
    }
    return nullptr;
}

const RegistryValue* FindRegistryValue(const RegistryKey& key, std::string_view name) {
    for (const RegistryValue& value : key.Values) {
        if (RegistryNamesEqual(value.Name, name)) return &value;
    }
    return nullptr;
}

RegistryKey* FindRegistryKey(RegistryDocument& document, std::string_view path) {
    return const_cast<RegistryKey*>(FindRegistryKey(static_cast<const RegistryDocument&>(document), path));
}

RegistryValue* FindRegistryValue(RegistryKey& key, std::string_view name) {
    return const_cast<RegistryValue*>(FindRegistryValue(static_cast<const RegistryKey&>(key), name));
}

bool RegistryKeyExists(const RegistryDocument& document, std::string_view path) {
    for (const RegistryKey& key : document.Keys) {
        if (IsSameOrBelow(key.Path, path)) return true;
    }
    return false;
}

std::vector<std::string> RegistrySubkeyNames(const RegistryDocument& document, std::string_view path) {
    std::vector<std::string> names;
    for (const RegistryKey& key : document.Keys) {
        const std::string_view below(key.Path);
        if (below.size() <= path.size() + 1 || !IsSameOrBelow(below, path) || below[path.size()] != '\\') continue;
        std::string_view name = below.substr(path.size() + 1);
        name = name.substr(0, name.find('\\'));
        bool seen = false;
        for (const std::string& known : names) seen = seen || RegistryNamesEqual(known, name);
        if (!seen) names.emplace_back(name);
    }
    return names;
}

bool RegistryKeyHasSubkeys(const RegistryDocument& document, std::string_view path) {
    for (const RegistryKey& key : document.Keys) {
        if (key.Path.size() > path.size() && IsSameOrBelow(key.Path, path)) return true;
    }
    return false;
}

bool RemoveRegistryKey(RegistryDocument& document, std::string_view path) {
    for (auto key = document.Keys.begin(); key != document.Keys.end(); ++key) {
        if (!RegistryNamesEqual(key->Path, path)) continue;
        document.Keys.erase(key);
        return true;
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
    std::string decoded;
    bool badEncoding = false;
    LogicalLines lines(DecodeRegistryText(bytes, &decoded, &badEncoding));
    DocumentBuilder builder;
    bool headerSeen = false;
    std::string_view line;
    int lineNumber = 0;
    while (lines.Next(&line, &lineNumber)) {
        if (line.empty()) continue;
        if (!headerSeen) {
            headerSeen = true;
            if (line == HeaderVersion5 || line == HeaderVersion4) continue;
            builder.MissingHeader();
        }
        if (line[0] == ';') {
            builder.Comment(line);
        } else if (line[0] == '[') {
            builder.Section(line, lineNumber);
        } else if (line[0] == '"' || line[0] == '@') {
            builder.Value(line, lineNumber);
        } else {
            builder.BadLine(lineNumber);
        }
    }
    RegistryDocument document = builder.Finish();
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

}  // namespace pelmorath::registry
