#include "terminal_text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace korvel::terminal {
namespace {

// Length of the valid UTF-8 sequence at `at` (overlong forms and surrogates refused), or 0.
size_t sequenceLength(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    uint32_t value = 0, minimum = 0;
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return length;
}

bool isC1Control(std::string_view text, size_t at) {
    return static_cast<unsigned char>(text[at]) == 0xC2 && at + 1 < text.size() &&
           static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
           static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

void appendHex(std::string& out, unsigned char byte) {
    char buffer[5];
    std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
    out += buffer;
}

}  // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const size_t length = sequenceLength(text, i);
        if (byte == '\t' || byte == '\n' || byte == '\r') {
            out += byte == '\t' ? "\\t" : byte == '\n' ? "\\n" : "\\r";
            ++i;
        } else if (length == 0 || byte < 0x20 || byte == 0x7F) {
            appendHex(out, byte);
            ++i;
        } else if (isC1Control(text, i)) {
            appendHex(out, byte);
            appendHex(out, static_cast<unsigned char>(text[i + 1]));
            i += 2;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

bool jsonHoldsControls(std::string_view json) {
    // Both kinds start with a byte that plain text and most UTF-8 never hold; memchr finds
    // those bytes at memory speed over large results.
    if (json.empty()) return false;
    if (std::memchr(json.data(), 0x7F, json.size()) != nullptr) return true;
    const char* const begin = json.data();
    const char* const end = begin + json.size();
    for (const char* lead = begin; lead < end; ++lead) {
        lead = static_cast<const char*>(std::memchr(lead, 0xC2, static_cast<size_t>(end - lead)));
        if (lead == nullptr) break;
        if (isC1Control(json, static_cast<size_t>(lead - begin))) return true;
    }
    return false;
}

std::string jsonWithoutControls(std::string_view json) {
    std::string out;
    out.reserve(json.size());
    size_t copied = 0;  // the text before this is in `out`; runs without controls go at once
    for (size_t i = 0; i < json.size(); ++i) {
        const auto byte = static_cast<unsigned char>(json[i]);
        if (byte != 0x7F && !isC1Control(json, i)) continue;
        out.append(json.substr(copied, i - copied));
        char buffer[7];
        std::snprintf(buffer, sizeof buffer, "\\u%04x",
                      byte == 0x7F ? byte : static_cast<unsigned char>(json[i + 1]));
        out += buffer;
        if (byte != 0x7F) ++i;
        copied = i + 1;
    }
    out.append(json.substr(copied));
    return out;
}

}  // namespace korvel::terminal
