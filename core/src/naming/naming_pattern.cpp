#include "core/naming/naming_pattern.h"

#include "core/utilities/group_naming.h"

namespace korvel::NamingPattern {

namespace {

// The byte offset of the code point at `caret`, or none when the caret lies beyond the end.
std::optional<std::size_t> byteOffset(std::string_view text, std::size_t caret) {
    std::size_t points = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool startsPoint =
            i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (!startsPoint) continue;
        if (points == caret) return i;
        ++points;
    }
    return std::nullopt;
}

std::size_t codePoints(std::string_view text) {
    std::size_t points = 0;
    for (const char c : text) points += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return points;
}

}  // namespace

Edit insert(std::string_view pattern, std::optional<std::size_t> caret, std::string_view token) {
    if (caret) {
        if (const auto at = byteOffset(pattern, *caret)) {
            std::string text(pattern);
            text.insert(*at, token);
            return {std::move(text), *caret + codePoints(token)};
        }
    }
    std::string text = std::string(pattern) + std::string(token);
    const std::size_t end = codePoints(text);
    return {std::move(text), end};
}

std::string counterToken(int digits) { return "{counter:" + std::to_string(digits) + "}"; }

std::string preview(std::string_view pattern, const std::vector<SyncGroup>& groups,
                    int64_t counterValue) {
    if (groups.empty()) return {};
    return GroupNaming::resolve(pattern, groups.front(), counterValue);
}

}  // namespace korvel::NamingPattern
