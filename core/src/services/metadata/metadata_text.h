#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "utilities/utf8_text.h"

// Text rules shared by the metadata readers. Text is UTF-8.
namespace korvel::metadata_text {

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Spaces and tabs removed from both ends (line breaks and other white space stay).
inline std::string_view trimBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// White space (spaces, tabs, line breaks, vertical tabs, form feeds) removed from both ends.
inline std::string trimWhitespace(std::string_view text) {
    constexpr std::string_view kWhitespace = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(kWhitespace);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(kWhitespace) - first + 1));
}

// Every byte for which `keep` is false written as %XX (upper-case hexadecimal).
template <class Keep>
std::string percentEncoded(std::string_view text, Keep keep) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (keep(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

inline bool isAsciiAlphanumeric(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The length in bytes of the line-break character at `i` (line feed, vertical tab, form feed,
// carriage return, U+0085, U+2028, U+2029), 0 when there is none. A carriage return and line
// feed pair is two breaks.
inline size_t lineBreakLength(std::string_view text, size_t i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x0A && c <= 0x0D) return 1;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
        return 2;
    }
    if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
         static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
        return 3;
    }
    return 0;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
inline bool isValidUtf8(std::string_view text) { return utf8::isValid(text); }

}  // namespace korvel::metadata_text
