// Reading and writing the store's text: every value form, damaged lines,
// encodings, comments, and that what is written reads back the same.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/registry/registry_text.h"

using namespace pelmorath::registry;

namespace {

using Bytes = std::vector<uint8_t>;

const std::string Header = "Windows Registry Editor Version 5.00\r\n\r\n";
const std::string Section = "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n";
const std::string KeyPath = "HKEY_CURRENT_USER\\Software\\Pelmorath Preview";

// A missing key and a missing value both give null. A test that expects null for a value therefore
// also looks up a neighbour in the same key, to show that the key itself was read.
const RegistryValue* Find(RegistryDocument& document, const std::string& path, const std::string& name) {
    RegistryKey* key = FindRegistryKey(document, path);
    return key == nullptr ? nullptr : FindRegistryValue(*key, name);
}

// One line of text without its line end, and the type number and raw bytes it must give. Data is
// what the store holds: numbers lowest byte first, strings with their closing zero.
struct ValueCase {
    const char* Line;
    uint32_t Type;
    Bytes Data;
};

TEST(RegistryTextValues, EachFormReadsAsItsTypeAndBytes) {
    // A dword is written highest digit first but held lowest byte first, so ffffffec becomes EC FF
    // FF FF. The number in hex(...) is itself hexadecimal: b is type 11. Hex data is taken as it
    // stands whatever the type, so hex(4):01,02 keeps two bytes and is not filled up to four. One
    // comma at the end is accepted.
    const ValueCase cases[] = {
        {"\"V\"=dword:ffffffec", 4, {0xEC, 0xFF, 0xFF, 0xFF}},
        {"\"V\"=DWORD:0000002A", 4, {0x2A, 0, 0, 0}},
        {"\"V\"=\"abcd\"", 1, {'a', 'b', 'c', 'd', 0}},
        {"\"V\"=\"a\\\\b\\\"c\"", 1, {'a', '\\', 'b', '"', 'c', 0}},
        {"\"V\"=\"\"", 1, {0}},
        {"\"V\"=\"semi;colon [and] =\"", 1, {'s', 'e', 'm', 'i', ';', 'c', 'o', 'l', 'o', 'n', ' ', '[', 'a',
                                              'n', 'd', ']', ' ', '=', 0}},
        {"\"V\"=hex:01,02", 3, {1, 2}},
        {"\"V\"=hex:", 3, {}},
        {"\"V\"=hex: 01 , 2 ,ff", 3, {1, 2, 0xFF}},
        {"\"V\"=hex:01,02,", 3, {1, 2}},
        {"\"V\"=hex(b):01,00,00,00,00,00,00,80", 11, {1, 0, 0, 0, 0, 0, 0, 0x80}},
        {"\"V\"=hex(0):", 0, {}},
        {"\"V\"=hex(7):61,00,00,00", 7, {0x61, 0, 0, 0}},
        {"\"V\"=hex(4):01,02", 4, {1, 2}},
        {"\"V\"=HEX(B):ff", 11, {0xFF}},
        {"\"V\"=hex(ffffffff):00", 0xFFFFFFFFu, {0}},
        {"  \"V\"  =  dword:00000007  ", 4, {7, 0, 0, 0}},
        // The registry editor takes one to eight digits.
        {"\"V\"=dword:5", 4, {5, 0, 0, 0}},
        {"\"V\"=dword:0000", 4, {0, 0, 0, 0}},
        {"\"V\"=dword:1234567", 4, {0x67, 0x45, 0x23, 0x01}},
        {"\"V\"=dword: fffe ", 4, {0xFE, 0xFF, 0, 0}},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.Line);
        // A fresh document for each case lets all of them use the name V without one result hiding
        // another.
        RegistryDocument document = ParseRegistryText(Header + Section + c.Line + "\r\n");
        EXPECT_FALSE(document.Damaged());
        const RegistryValue* value = Find(document, KeyPath, "V");
        // The next lines dereference the pointer, so a null has to end the test here; the cases
        // after it are then not run.
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->Type, c.Type);
        EXPECT_EQ(value->Data, c.Data);
    }
}

TEST(RegistryTextValues, NamesKeepEscapesAndTheDefaultValueIsAt) {
    // A bare @ stands for the default value, whose name is empty, while a quoted "@" is an
    // ordinary value with that one-character name. Both are in the same key, so mixing them up
    // would overwrite one with the other.
    RegistryDocument document = ParseRegistryText(Header + Section +
                                                  "@=\"default\"\r\n"
                                                  "\"@\"=dword:00000001\r\n"
                                                  "\"a \\\"quoted\\\" \\\\ name\"=dword:00000002\r\n");
    EXPECT_FALSE(document.Damaged());
    const RegistryValue* standard = Find(document, KeyPath, "");
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard->Type, 1u);
    const RegistryValue* at = Find(document, KeyPath, "@");
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->Data, (Bytes{1, 0, 0, 0}));
    const RegistryValue* quoted = Find(document, KeyPath, "a \"quoted\" \\ name");
    ASSERT_NE(quoted, nullptr);
    EXPECT_EQ(quoted->Data, (Bytes{2, 0, 0, 0}));
}

TEST(RegistryTextDamage, BadLinesAreCountedAndEverythingElseKept) {
    // Each line breaks one rule next to a form accepted above: nine digits where eight are the
    // limit, no digits at all, a byte of three digits, an empty place between commas, an unknown
    // escape, text after the closing quote, a missing colon or equals sign. A lone comma is bad
    // although a comma after the last byte is not.
    const char* badLines[] = {
        "\"V\"=dword:123456789",   "\"V\"=dword:",          "\"V\"=dword: ",       "\"V\"=dword:xyz",       "\"V\"=hex:1g",
        "\"V\"=hex:123",           "\"V\"=hex:01,,02",      "\"V\"=hex:,",           "\"V\"=\"unterminated",
        "\"V\"=\"bad\\escape\"",   "\"V\"=\"x\" trailing",  "\"V\"=hex(zz):00",      "\"V\"=hex(b)01",
        "\"V\"=hex(123456789):00", "\"V\"=word:1",          "\"V\"",                 "\"V\"=",
        "\"V\" dword:00000001",    "garbage",               "@dword:00000001",       "\"unterminated name=1",
    };
    for (const char* bad : badLines) {
        SCOPED_TRACE(bad);
        const std::string text = Header + Section + "\"Before\"=dword:00000001\r\n" + bad +
                                 "\r\n\"After\"=dword:00000002\r\n";
        RegistryDocument document = ParseRegistryText(text);
        // Lines are counted from one, and blank lines count too.
        ASSERT_EQ(document.BadLines, (std::vector<int>{5}));
        EXPECT_FALSE(document.MissingHeader);
        ASSERT_NE(Find(document, KeyPath, "Before"), nullptr);
        ASSERT_NE(Find(document, KeyPath, "After"), nullptr);
        EXPECT_EQ(Find(document, KeyPath, "After")->Data, (Bytes{2, 0, 0, 0}));
        // A bad line leaves no half-read value: "x" followed by other text must not store x.
        EXPECT_EQ(Find(document, KeyPath, "V"), nullptr);
    }
}

TEST(RegistryTextDamage, ValuesWithoutAUsableSectionAreBadButLaterSectionsRead) {
    RegistryDocument document = ParseRegistryText(Header +
                                                  "\"Orphan\"=dword:00000001\r\n"
                                                  "[HKEY_CURRENT_USER\\Software\\Broken\r\n"
                                                  "\"Lost\"=dword:00000002\r\n"
                                                  "[]\r\n"
                                                  "\"AlsoLost\"=dword:00000002\r\n"
                                                  "\r\n" +
                                                  Section + "\"Kept\"=dword:00000003\r\n");
    EXPECT_EQ(document.BadLines, (std::vector<int>{3, 4, 5, 6, 7}));
    EXPECT_EQ(document.Keys.size(), 1u);
    ASSERT_NE(Find(document, KeyPath, "Kept"), nullptr);
}

TEST(RegistryTextDamage, AMissingHeaderIsDamageButTheSectionsStillRead) {
    RegistryDocument document = ParseRegistryText(Section + "\"Kept\"=dword:00000003\r\n");
    EXPECT_TRUE(document.MissingHeader);
    EXPECT_TRUE(document.Damaged());
    EXPECT_NE(Find(document, KeyPath, "Kept"), nullptr);

    // The length 17 covers the whole literal with its line feed. Bytes with neither header nor
    // section must end as a damaged, empty document.
    RegistryDocument noise = ParseRegistryText(std::string("\x01\x02 binary \xff junk\n", 17));
    EXPECT_TRUE(noise.Damaged());
    EXPECT_TRUE(noise.Keys.empty());
}

TEST(RegistryTextDamage, AnEmptyTextIsAnEmptyStore) {
    // The header is missed only when there is something else to read. Blank lines alone, or a
    // header alone, count as an undamaged store without keys.
    for (const char* text : {"", "\n", "\r\n\r\n", "Windows Registry Editor Version 5.00\n"}) {
        RegistryDocument document = ParseRegistryText(text);
        EXPECT_FALSE(document.Damaged()) << text;
        EXPECT_TRUE(document.Keys.empty());
    }
}

TEST(RegistryTextEncodings, LineEndsByteOrderMarksAndTheOlderHeaderAllRead) {
    const std::string body = "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\n\"XOffset\"=dword:ffffffec\n";
    std::string crlf;
    for (char c : "Windows Registry Editor Version 5.00\n\n" + body) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    // FF FE is the byte order mark for UTF-16 with the low byte first. The text is plain ASCII, so
    // a zero after each character is enough to turn it into UTF-16.
    std::string utf16 = "\xFF\xFE";
    for (char c : crlf) {
        utf16 += c;
        utf16 += '\0';
    }
    // The same content in six forms: bare line feeds, CR LF, a UTF-8 mark, UTF-16, the REGEDIT4
    // header, and blank lines ahead of the header. All must give the same value without damage.
    const std::string texts[] = {
        "Windows Registry Editor Version 5.00\n\n" + body,
        crlf,
        "\xEF\xBB\xBF" + crlf,
        utf16,
        "REGEDIT4\n\n" + body,
        "\n\nWindows Registry Editor Version 5.00\n" + body,
    };
    for (const std::string& text : texts) {
        RegistryDocument document = ParseRegistryText(text);
        EXPECT_FALSE(document.Damaged());
        const RegistryValue* value = Find(document, KeyPath, "XOffset");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->Data, (Bytes{0xEC, 0xFF, 0xFF, 0xFF}));
    }
}

TEST(RegistryTextEncodings, Utf16NamesBecomeUtf8AndBrokenCharactersAreDamage) {
    // Works on 16-bit units and not on whole characters, so a surrogate pair goes out as four
    // bytes and a lone surrogate can be written too, which the broken case needs.
    auto utf16 = [](const std::u16string& text) {
        std::string out = "\xFF\xFE";
        for (char16_t c : text) {
            out += static_cast<char>(c & 0xFF);
            out += static_cast<char>(c >> 8);
        }
        return out;
    };
    // U+00E9 is one UTF-16 unit and becomes the two bytes C3 A9. U+1F600 is the pair D83D DE00 and
    // must be joined before it becomes F0 9F 98 80; converting each half alone would give a
    // different name.
    RegistryDocument good = ParseRegistryText(
        utf16(u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Caf\u00e9]\r\n"
              u"\"\U0001F600\"=dword:00000001\r\n"));
    EXPECT_FALSE(good.Damaged());
    EXPECT_NE(Find(good, "HKEY_CURRENT_USER\\Software\\Caf\xC3\xA9", "\xF0\x9F\x98\x80"), nullptr);

    std::u16string broken = u"Windows Registry Editor Version 5.00\r\n";
    broken += static_cast<char16_t>(0xD800);
    EXPECT_TRUE(ParseRegistryText(utf16(broken)).BadEncoding);
}

TEST(RegistryTextLayout, ContinuationLinesJoinAsRegeditWrapsThem) {
    // A backslash at the line's end joins the next line, whose leading blanks or tab are dropped.
    // The last data line has no backslash, so Next must be read as a value of its own.
    RegistryDocument document = ParseRegistryText(Header + Section +
                                                  "\"Long\"=hex:01,02,\\\r\n"
                                                  "  03,04,\\\r\n"
                                                  "\t05\r\n"
                                                  "\"Next\"=dword:00000009\r\n");
    EXPECT_FALSE(document.Damaged());
    ASSERT_NE(Find(document, KeyPath, "Long"), nullptr);
    EXPECT_EQ(Find(document, KeyPath, "Long")->Data, (Bytes{1, 2, 3, 4, 5}));
    EXPECT_NE(Find(document, KeyPath, "Next"), nullptr);
}

TEST(RegistryTextLayout, DeletionsRemoveKeysWithTheirSubkeysAndSingleValues) {
    // Paths and names are matched without regard to case, so SOFTWARE\gone removes Gone and
    // Gone\Child. Gone2 only begins with the same letters and stays. The value under the deleted
    // section is dropped without counting as damage.
    RegistryDocument document = ParseRegistryText(Header +
                                                  "[HKEY_CURRENT_USER\\Software\\Gone]\r\n\"A\"=dword:00000001\r\n"
                                                  "[HKEY_CURRENT_USER\\Software\\Gone\\Child]\r\n\"B\"=dword:00000002\r\n"
                                                  "[HKEY_CURRENT_USER\\Software\\Gone2]\r\n\"C\"=dword:00000003\r\n"
                                                  "[-HKEY_CURRENT_USER\\SOFTWARE\\gone]\r\n"
                                                  "\"UnderDeleted\"=dword:00000004\r\n" +
                                                  Section +
                                                  "\"Keep\"=dword:00000005\r\n\"Drop\"=dword:00000006\r\n\"drop\"=-\r\n");
    EXPECT_FALSE(document.Damaged());
    // Gone2 and the Section key are left; the check must stop the test on a wrong count, since
    // Keys[0] is read next.
    ASSERT_EQ(document.Keys.size(), 2u);
    EXPECT_EQ(document.Keys[0].Path, "HKEY_CURRENT_USER\\Software\\Gone2");
    EXPECT_NE(Find(document, KeyPath, "Keep"), nullptr);
    EXPECT_EQ(Find(document, KeyPath, "Drop"), nullptr);
}

// Both texts leave out Header, which the test puts in front of each. In Written, a blank line
// follows each key, even one without values.
struct DeletionCase {
    const char* What;
    std::string Text;     // after the header
    std::string Written;  // what the document writes back, after the header
};

// Deletions as a sequence of edits: what comes back after one is new and
// goes to the end, and a key's deletion takes its subkeys, however deep,
// but not keys that merely share the start of its name.
TEST(RegistryTextLayout, DeletionsActInFileOrder) {
    const std::string a = "[HKEY_CURRENT_USER\\Software\\A]\r\n";
    const std::string ab = "[HKEY_CURRENT_USER\\Software\\A\\B]\r\n";
    const std::string abc = "[HKEY_CURRENT_USER\\Software\\A\\B\\C]\r\n";
    const std::string ax = "[HKEY_CURRENT_USER\\Software\\Ax]\r\n";
    // In the second case, deleting A removes A\B and A\B\C, although A has no section of its own.
    // A\B\C\D is then made anew and goes again with A\B, which leaves Ax alone. In the first case
    // the keys go from A, Ax to Ax, and then to Ax, A, because a key made again does not get its
    // old place back.
    const DeletionCase cases[] = {
        {"a key made again comes last and without its old values",
         a + "\"Old\"=dword:00000001\r\n" + ax + "[-HKEY_CURRENT_USER\\Software\\A]\r\n" + a +
             "\"New\"=dword:00000002\r\n",
         ax + "\r\n" + a + "\"New\"=dword:00000002\r\n\r\n"},
        {"deleting a parent takes every subkey, made before or after others",
         ab + abc + ax + "[-hkey_current_user\\software\\a]\r\n" + "[HKEY_CURRENT_USER\\Software\\A\\B\\C\\D]\r\n" +
             "[-HKEY_CURRENT_USER\\Software\\A\\B]\r\n",
         ax + "\r\n"},
        {"a value set again after its deletion comes last",
         a + "\"X\"=dword:00000001\r\n\"Y\"=dword:00000002\r\n\"x\"=-\r\n\"X\"=dword:00000003\r\n",
         a + "\"Y\"=dword:00000002\r\n\"X\"=dword:00000003\r\n\r\n"},
        {"a value deleted in a later section of its key",
         a + "\"X\"=dword:00000001\r\n" + ax + a + "\"X\"=-\r\n\"Z\"=-\r\n",
         a + "\r\n" + ax + "\r\n"},
        {"deleting what is not there changes nothing",
         a + "[-HKEY_CURRENT_USER\\Software\\Nothing\\Here]\r\n[-HKEY_CURRENT_USER\\Software\\A\\B]\r\n",
         a + "\r\n"},
        {"a subkey deleted, then its parent, then the subkey made again",
         ab + "[-HKEY_CURRENT_USER\\Software\\A\\B]\r\n" + ab + "[-HKEY_CURRENT_USER\\Software\\A]\r\n" + abc,
         abc + "\r\n"},
    };
    for (const DeletionCase& c : cases) {
        SCOPED_TRACE(c.What);
        const RegistryDocument document = ParseRegistryText(Header + c.Text);
        EXPECT_FALSE(document.Damaged());
        // Comparing the written text checks order, spelling and leftover values in one step.
        EXPECT_EQ(FormatRegistryText(document), Header + c.Written);
    }
}

TEST(RegistryTextLayout, RepeatedSectionsMergeLaterValuesWinAndFirstSpellingStays) {
    // The second section differs from the first only in case, so it must add to the same key.
    // Scale keeps its place and its first spelling but takes the later data, 4.
    RegistryDocument document = ParseRegistryText(Header + Section +
                                                  "\"Scale\"=dword:00000001\r\n"
                                                  "[hkey_current_user\\software\\PELMORATH PREVIEW]\r\n"
                                                  "\"SCALE\"=dword:00000004\r\n\"Other\"=dword:00000002\r\n");
    ASSERT_EQ(document.Keys.size(), 1u);
    EXPECT_EQ(document.Keys[0].Path, KeyPath);
    ASSERT_EQ(document.Keys[0].Values.size(), 2u);
    EXPECT_EQ(document.Keys[0].Values[0].Name, "Scale");
    EXPECT_EQ(document.Keys[0].Values[0].Data, (Bytes{4, 0, 0, 0}));
}

TEST(RegistryTextLayout, CommentsSurviveARewriteWhereTheyStood) {
    // This text is already laid out as the writer lays it out, blank line after the key included,
    // so the rewrite can be required to match byte for byte. The comments stand before a section,
    // inside one and after the last value.
    const std::string text = Header +
                             "; settings of the previewer\r\n" + Section +
                             "; pan in pixels\r\n"
                             "\"XOffset\"=dword:00000001\r\n"
                             "\r\n"
                             "; the end\r\n";
    RegistryDocument document = ParseRegistryText(text);
    EXPECT_FALSE(document.Damaged());
    EXPECT_EQ(FormatRegistryText(document), text);
}

TEST(RegistryTextWrite, EachTypeIsWrittenInItsUsualForm) {
    RegistryDocument document;
    RegistryKey& key = EnsureRegistryKey(document, KeyPath);
    // Passes the size separately because the data may be empty, hold zeros, or be of the wrong
    // length for its type.
    auto set = [&](const char* name, uint32_t type, const Bytes& data) {
        SetRegistryValue(key, name, type, data.data(), data.size());
    };
    set("Dword", 4, {0xEC, 0xFF, 0xFF, 0xFF});
    set("Text", 1, {'C', ':', '\\', '"', 'x', '"', 0});
    set("", 1, {'d', 0});
    set("Binary", 3, {1, 2});
    set("Empty", 3, {});
    set("Qword", 11, {1, 0, 0, 0, 0, 0, 0, 0});
    set("ShortDword", 4, {1, 2});
    set("NoTerminator", 1, {'a', 'b'});
    set("LineBreak", 1, {'a', '\n', 'b', 0});
    set("InnerNul", 1, {'a', 0, 'b', 0});
    set("Expand", 2, {'%', 0});
    set("Quote\"Name\\", 4, {0, 0, 0, 0});
    // The short forms are used only where they can hold the bytes exactly. dword: needs four
    // bytes, so ShortDword becomes hex(4). Quoted text needs one zero, at the end, and no line
    // break; otherwise it becomes hex(1). Values come in the order they were set, so the default
    // value is not moved to the front.
    EXPECT_EQ(FormatRegistryText(document), Header + Section +
                                                "\"Dword\"=dword:ffffffec\r\n"
                                                "\"Text\"=\"C:\\\\\\\"x\\\"\"\r\n"
                                                "@=\"d\"\r\n"
                                                "\"Binary\"=hex:01,02\r\n"
                                                "\"Empty\"=hex:\r\n"
                                                "\"Qword\"=hex(b):01,00,00,00,00,00,00,00\r\n"
                                                "\"ShortDword\"=hex(4):01,02\r\n"
                                                "\"NoTerminator\"=hex(1):61,62\r\n"
                                                "\"LineBreak\"=hex(1):61,0a,62,00\r\n"
                                                "\"InnerNul\"=hex(1):61,00,62,00\r\n"
                                                "\"Expand\"=hex(2):25,00\r\n"
                                                "\"Quote\\\"Name\\\\\"=dword:00000000\r\n"
                                                "\r\n");
}

TEST(RegistryTextWrite, LongDataWrapsBelowEightyColumnsAndReadsBack) {
    RegistryDocument document;
    RegistryKey& key = EnsureRegistryKey(document, KeyPath);
    Bytes data(300);
    // The low byte of i * 7 runs through all 256 values before it repeats, so 300 bytes cover each
    // possible byte.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    SetRegistryValue(key, "Blob", 3, data.data(), data.size());
    const std::string text = FormatRegistryText(document);
    size_t start = 0;
    int lines = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        // Also proves that the text ends with CR LF: a last line without it would give npos here.
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
        start = end + 2;
        ++lines;
    }
    // 300 bytes at two digits each, with commas between, make 899 characters, which need at least
    // twelve lines of 80.
    EXPECT_GT(lines, 10);
    RegistryDocument back = ParseRegistryText(text);
    EXPECT_FALSE(back.Damaged());
    ASSERT_NE(Find(back, KeyPath, "Blob"), nullptr);
    EXPECT_EQ(Find(back, KeyPath, "Blob")->Data, data);
}

// Whatever the store holds, writing it and reading it back gives it again.
TEST(RegistryTextWrite, RandomStoresReadBackExactly) {
    // A fixed seed gives the same stores on each run, so a failing round can be repeated. The
    // numbers are reduced with % because the library's distributions may differ between platforms.
    std::mt19937 random(20261222);
    // Holds the characters that have a meaning in the format: quote, backslash, @, brackets,
    // equals sign, semicolon. Characters are picked byte by byte, so a name may get C3 without A9;
    // such bytes must come back unchanged and must not count as damage.
    const std::string nameCharacters = "abcXYZ 019_-.\"\\@[]=;,:\t\x7f\xc3\xa9";
    auto randomName = [&](size_t maxLength) {
        std::string name;
        // The length runs from 0 to maxLength. An empty value name is the default value.
        const size_t length = random() % (maxLength + 1);
        for (size_t i = 0; i < length; ++i) name += nameCharacters[random() % nameCharacters.size()];
        return name;
    };
    // 0x12345 has no form of its own and must survive through the general hex(...) form.
    const uint32_t types[] = {0, 1, 2, 3, 4, 7, 11, 0x12345};
    for (int round = 0; round < 300; ++round) {
        RegistryDocument document;
        const int keyCount = static_cast<int>(random() % 4);
        for (int k = 0; k < keyCount; ++k) {
            // The single digit in front keeps the paths of a round apart, whatever random
            // characters follow it.
            std::string path = "HKEY_CURRENT_USER\\Software\\" + std::to_string(k);
            std::string extra = randomName(8);
            // A key name has no backslash of its own and does not end a line with one.
            for (char& c : extra) {
                if (c == '\\') c = '/';
            }
            RegistryKey& key = EnsureRegistryKey(document, path + extra);
            const int valueCount = static_cast<int>(random() % 6);
            for (int v = 0; v < valueCount; ++v) {
                // Names may repeat within a key, so the checks below go by what the document holds
                // and not by valueCount.
                const std::string name = randomName(6);
                const uint32_t type = types[random() % (sizeof types / sizeof types[0])];
                Bytes data(random() % 40);
                // Extra zeros make strings with a zero in the middle common, which the quoted form
                // cannot hold.
                for (uint8_t& byte : data) byte = static_cast<uint8_t>(random() % 4 == 0 ? 0 : random());
                // Half of the strings get a closing zero, so both the quoted and the hex(1) form
                // are tried.
                if (type == 1 && random() % 2 == 0) data.push_back(0);
                SetRegistryValue(key, name, type, data.data(), data.size());
            }
        }
        const std::string text = FormatRegistryText(document);
        RegistryDocument back = ParseRegistryText(text);
        // Prints the whole written store when a check below fails.
        SCOPED_TRACE(text);
        ASSERT_FALSE(back.Damaged());
        // The sizes must agree before the loops index both documents with the same number.
        ASSERT_EQ(back.Keys.size(), document.Keys.size());
        for (size_t k = 0; k < document.Keys.size(); ++k) {
            const RegistryKey& want = document.Keys[k];
            const RegistryKey& got = back.Keys[k];
            EXPECT_EQ(got.Path, want.Path);
            ASSERT_EQ(got.Values.size(), want.Values.size());
            for (size_t v = 0; v < want.Values.size(); ++v) {
                EXPECT_EQ(got.Values[v].Name, want.Values[v].Name);
                EXPECT_EQ(got.Values[v].Type, want.Values[v].Type);
                EXPECT_EQ(got.Values[v].Data, want.Values[v].Data);
            }
        }
        // Writing the read document again must give the same bytes, so a store does not change
        // from one rewrite to the next.
        EXPECT_EQ(FormatRegistryText(back), text);
    }
}

TEST(RegistryTextKeys, AKeyExistsThroughItsOwnSectionOrASubkeysAndNotByPrefix) {
    // One section stands for the whole chain: A and A\B exist only because A\B\C lies below them.
    RegistryDocument document = ParseRegistryText(Header + "[HKEY_CURRENT_USER\\Software\\A\\B\\C]\r\n");
    EXPECT_TRUE(RegistryKeyExists(document, "HKEY_CURRENT_USER\\Software\\A\\B\\C"));
    EXPECT_TRUE(RegistryKeyExists(document, "hkey_current_user\\software\\a\\b"));
    EXPECT_TRUE(RegistryKeyExists(document, "HKEY_CURRENT_USER\\Software\\A"));
    EXPECT_FALSE(RegistryKeyExists(document, "HKEY_CURRENT_USER\\Software\\A\\B\\C\\D"));
    // The stored path does begin with this text, so a plain prefix comparison would say yes. A
    // trailing backslash names no key.
    EXPECT_FALSE(RegistryKeyExists(document, "HKEY_CURRENT_USER\\Software\\A\\B\\"));
    EXPECT_FALSE(RegistryKeyExists(document, "HKEY_CURRENT_USER\\Software\\A\\Bx"));
    EXPECT_FALSE(RegistryKeyExists(document, "HKEY_CURRENT_USER\\Software\\A\\"));
}

TEST(RegistryTextKeys, NewKeysFollowTheSpellingOfTheirExistingParents) {
    RegistryDocument document = ParseRegistryText(Header + "[HKEY_CURRENT_USER\\SOFTWARE\\Other\\Deep]\r\n");
    // Each part of the path that exists takes the stored spelling, here as far as Other; New has
    // no match and stays as given.
    EXPECT_EQ(CanonicalRegistryPath(document, "hkey_current_user\\Software\\other\\New"),
              "HKEY_CURRENT_USER\\SOFTWARE\\Other\\New");
    EXPECT_EQ(CanonicalRegistryPath(document, "HKEY_CURRENT_USER\\Software\\Pelmorath Preview"),
              "HKEY_CURRENT_USER\\SOFTWARE\\Pelmorath Preview");
    // With no keys to follow, the path comes back unchanged.
    EXPECT_EQ(CanonicalRegistryPath(RegistryDocument(), "HKEY_CURRENT_USER\\Software\\X"),
              "HKEY_CURRENT_USER\\Software\\X");
}

}  // namespace
