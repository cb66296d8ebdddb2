#include "zephrane/xml/node_convertible.h"

namespace zephrane {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::optional<std::string> infoAscCdlValue(std::string_view text) {
    constexpr std::string_view prefix = "info-asc-cdl:";
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    if (text.substr(0, prefix.size()) != prefix) return std::nullopt;
    text.remove_prefix(prefix.size());
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    // The value is one line: text after a line break does not belong to it.
    if (text.find('\n') != std::string_view::npos) return std::nullopt;
    return std::string(text);
}

bool isPlainComment(const XMLNode& node) {
    return node.isComment() && !infoAscCdlValue(node.stringValue().value_or(""));
}

}  // namespace zephrane
