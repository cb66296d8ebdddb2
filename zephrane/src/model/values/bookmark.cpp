#include "zephrane/model/values/bookmark.h"

#include "zephrane/xml/element.h"

namespace zephrane {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string base64Encoded(std::string_view bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        unsigned group = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            group = (group << 8) | (j < count ? static_cast<unsigned char>(bytes[i + j]) : 0u);
        }
        for (std::size_t j = 0; j < 4; ++j) {
            text += j <= count ? alphabet[(group >> (18 - 6 * j)) & 63] : '=';
        }
    }
    return text;
}

std::optional<std::string> base64Decoded(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const std::size_t padding =
            last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
        unsigned group = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const int value = j < 4 - padding ? sextet(text[i + j]) : 0;
            if (value < 0) {
                return std::nullopt;
            }
            group = (group << 6) | static_cast<unsigned>(value);
        }
        for (std::size_t j = 0; j < 3 - padding; ++j) {
            bytes += static_cast<char>((group >> (16 - 8 * j)) & 255);
        }
    }
    return bytes;
}

Bookmark Bookmark::forPath(const std::filesystem::path& location) {
    return Bookmark{base64Encoded(location.string())};
}

std::optional<std::filesystem::path> Bookmark::resourceURL(
    const std::optional<std::filesystem::path>& base) {
    const auto decoded = base64Decoded(encodedValue);
    if (!decoded) {
        return std::nullopt;
    }
    std::filesystem::path location(*decoded);
    if (location.is_relative() && base) {
        return *base / location;
    }
    return location;
}

Bookmark Bookmark::fromElement(const XMLNode& element, const XMLContext&) {
    return Bookmark{contentText(element).value_or("")};
}

void Bookmark::prepare(XMLNode& element, const XMLContext&) const {
    addPCDATA(element, encodedValue);
}

}  // namespace zephrane
