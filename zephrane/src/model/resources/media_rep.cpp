#include "zephrane/model/resources/media_rep.h"

#include <cctype>

namespace zephrane {

MediaRep::MediaRep(Kind kind, std::optional<std::string> sig, std::string src,
                   std::optional<std::string> suggestedFilename, std::optional<Bookmark> bookmark) {
    this->kind = kind;
    this->sig = std::move(sig);
    this->src = std::move(src);
    this->suggestedFilename = std::move(suggestedFilename);
    this->bookmark = std::move(bookmark);
}

namespace {

bool isURLCharacter(unsigned char c) {
    if (std::isalnum(c)) return true;
    static constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=";
    return allowed.find(static_cast<char>(c)) != std::string_view::npos;
}

bool isWellFormedURL(std::string_view text) {
    // A scheme: a letter, then letters, digits, "+", "-" or "." up to the first ":".
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    for (std::size_t i = 1; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    for (std::size_t i = colon + 1; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
                return false;
            }
            i += 2;
        } else if (!isURLCharacter(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::string> MediaRep::srcUrl() const {
    std::optional<std::string> text = src.storedValue();
    if (!text || !isWellFormedURL(*text)) return std::nullopt;
    return text;
}

}  // namespace zephrane
