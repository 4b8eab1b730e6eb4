/*
 * Copies text byte by byte, escaping controls; a null pointer becomes empty text.
 */
#include "input/shown_text.h"

std::string ShownText(const std::string& text) {
    static const char Hex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would otherwise compare below 0x20.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            shown += "\\x";
            shown += Hex[u >> 4];
            shown += Hex[u & 15];
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string ShownText(const char* text) { return ShownText(std::string(text != nullptr ? text : "")); }
