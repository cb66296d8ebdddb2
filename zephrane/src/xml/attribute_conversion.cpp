#include "zephrane/xml/attribute_conversion.h"

namespace zephrane {

namespace detail {

void throwNonFiniteNumber(std::string text) {
    throw FCPXMLError::invalidValue(std::move(text), "it is not a finite number");
}

std::string describeDouble(double value) {
    std::optional<std::string> text = formatDecimal(value, 17);
    if (text) return *text;
    if (std::isnan(value)) return "nan";
    return value < 0 ? "-inf" : "inf";
}

namespace {

/// Length of a white-space character (ASCII space or tab, or a Unicode space separator in
/// UTF-8) at the start of `text`, 0 if there is none.
std::size_t spaceLengthAt(std::string_view text) {
    if (text.empty()) return 0;
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (text[0] == ' ' || text[0] == '\t') return 1;
    if (text.size() >= 2 && b(0) == 0xC2 && b(1) == 0xA0) return 2;
    if (text.size() >= 3) {
        if (b(0) == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;  // U+1680
        if (b(0) == 0xE2 && b(1) == 0x80 && (b(2) <= 0x8A || b(2) == 0xAF))
            return 3;                                                // U+2000-200A, U+202F
        if (b(0) == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;  // U+205F
        if (b(0) == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;  // U+3000
    }
    return 0;
}

std::size_t spaceLengthBefore(std::string_view text) {
    for (std::size_t n = 1; n <= 3 && n <= text.size(); ++n) {
        std::string_view tail = text.substr(text.size() - n);
        if (spaceLengthAt(tail) == n) return n;
    }
    return 0;
}

std::string_view trimSpaces(std::string_view piece) {
    while (std::size_t n = spaceLengthAt(piece)) piece.remove_prefix(n);
    while (std::size_t n = spaceLengthBefore(piece)) piece.remove_suffix(n);
    return piece;
}

}  // namespace

std::vector<std::string_view> splitAttributeList(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        if (comma > start) pieces.push_back(trimSpaces(text.substr(start, comma - start)));
        start = comma + 1;
    }
    return pieces;
}

}  // namespace detail

std::optional<bool> AttributeCodec<bool>::fromAttributeValue(std::string_view text,
                                                             const XMLContext&) {
    if (text == "1") return true;
    if (text == "0") return false;
    throw FCPXMLError::invalidValue(std::string(text), "it must be \"1\" or \"0\"");
}

std::optional<FCPXMLVersion> AttributeCodec<FCPXMLVersion>::fromAttributeValue(
    std::string_view text, const XMLContext& context) {
    return readRawValue<FCPXMLVersion, std::string>(
        text, context, [](const std::string& raw) { return fcpxmlVersion(raw); },
        "Zephrane.FCPXMLVersion");
}

}  // namespace zephrane
