#include "core/platform/file_url.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "utilities/ascii_text.h"

namespace korvel {
namespace {

// Characters a URL path may hold unescaped (RFC 3986 pchar plus "/").
bool isPathCharacter(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '-':
        case '.':
        case '_':
        case '~':
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=':
        case ':':
        case '@':
        case '/':
            return true;
        default:
            return false;
    }
}

// The text between escapes is copied a stretch at a time: most paths hold few escapes or none.
std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t plain = 0;  // the characters from here on are copied as they are
    for (size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', plain)) {
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = ascii::hexDigitValue(text[i + 1]);
        const int low = ascii::hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.append(text.substr(plain, i - plain));
        out.push_back(static_cast<char>(high * 16 + low));
        plain = i + 3;
    }
    out.append(text.substr(plain));
    return out;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        const char a = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + 32) : text[i];
        if (a != prefix[i]) return false;
    }
    return true;
}

}  // namespace

std::string fileUrlFromPath(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path absolute =
        path.is_absolute() ? path : std::filesystem::absolute(path, error);
    if (error) absolute = path;
    static constexpr char digits[] = "0123456789ABCDEF";
    const std::string& text = absolute.native();
    std::string out = "file://";
    out.reserve(out.size() + text.size());
    size_t plain = 0;  // the characters from here on are copied as they are
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (isPathCharacter(c)) continue;
        out.append(text, plain, i - plain);
        const char escaped[] = {'%', digits[c >> 4], digits[c & 0x0F]};
        out.append(escaped, sizeof escaped);
        plain = i + 1;
    }
    out.append(text, plain);
    return out;
}

std::optional<std::filesystem::path> pathFromFileUrl(std::string_view url) {
    if (url.empty()) return std::nullopt;
    if (url.front() == '/') return std::filesystem::path(std::string(url));
    if (!startsWithNoCase(url, "file:")) return std::nullopt;
    std::string_view rest = url.substr(5);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return std::nullopt;
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !startsWithNoCase(host, "localhost")) return std::nullopt;
        if (!host.empty() && host.size() != 9) return std::nullopt;
        rest.remove_prefix(slash);
    }
    if (rest.empty() || rest.front() != '/') return std::nullopt;
    // Query and fragment are not part of a file's location.
    rest = rest.substr(0, std::min(rest.find('?'), rest.find('#')));
    std::optional<std::string> decoded = percentDecode(rest);
    if (!decoded || decoded->find('\0') != std::string::npos) return std::nullopt;
    return std::filesystem::path(std::move(*decoded));
}

}  // namespace korvel
