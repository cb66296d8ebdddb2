#include "core/utilities/filename_utils.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "utilities/ascii_text.h"

namespace korvel::FilenameUtils {
namespace {

bool isTokenSeparator(char c) { return c == '_' || c == '-' || c == ' ' || c == '.'; }

// Tokens of a file name: upper-cased, extension removed, split at the separators. Empty
// tokens are kept; callers that care drop them.
std::vector<std::string> tokens(std::string_view filename) {
    const std::string stem = deletingPathExtension(ascii::upperCased(filename));
    std::vector<std::string> out(1);
    for (char c : stem) {
        if (isTokenSeparator(c)) {
            out.emplace_back();
        } else {
            out.back().push_back(c);
        }
    }
    return out;
}

// Unicode code points of UTF-8 text; a byte that starts no valid sequence stands for itself.
std::vector<char32_t> codePoints(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = lead < 0x80           ? 1
                        : (lead >> 5) == 0x6  ? 2
                        : (lead >> 4) == 0xE  ? 3
                        : (lead >> 3) == 0x1E ? 4
                                              : 0;
        char32_t value = length == 1   ? lead
                         : length == 2 ? lead & 0x1F
                         : length == 3 ? lead & 0x0F
                                       : lead & 0x07;
        bool valid = length > 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            value = (value << 6) | (next & 0x3F);
        }
        if (!valid) {
            out.push_back(lead);
            ++i;
            continue;
        }
        out.push_back(value);
        i += length;
    }
    return out;
}

bool isHexDigit(char32_t c) {
    const auto inRange = [c](char32_t low, char32_t high) { return c >= low && c <= high; };
    return inRange(U'0', U'9') || inRange(U'a', U'f') || inRange(U'A', U'F') ||
           inRange(U'\uFF10', U'\uFF19') || inRange(U'\uFF21', U'\uFF26') ||
           inRange(U'\uFF41', U'\uFF46');
}

constexpr size_t kMinimumMobIDLength = 8;

}  // namespace

std::string deletingPathExtension(std::string_view filename) {
    const size_t slash = filename.rfind('/');
    const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const size_t dot = filename.rfind('.');
    if (dot == std::string_view::npos || dot <= nameStart || dot + 1 == filename.size()) {
        return std::string(filename);
    }
    return std::string(filename.substr(0, dot));
}

bool isAtmo(std::string_view filename) {
    static const std::array<std::string_view, 6> keywords{"ATMO",    "AMB",      "AMBIENCE",
                                                          "AMBIENT", "ROOMTONE", "WILDTRACK"};
    std::vector<std::string> words = tokens(filename);
    std::erase_if(words, [](const std::string& word) { return word.empty(); });
    for (const std::string& word : words) {
        if (std::find(keywords.begin(), keywords.end(), word) != keywords.end()) return true;
    }
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        const std::string pair = words[i] + " " + words[i + 1];
        if (pair == "ROOM TONE" || pair == "WILD TRACK") return true;
    }
    return false;
}

bool isMOS(std::string_view filename) {
    const std::vector<std::string> words = tokens(filename);
    return std::find(words.begin(), words.end(), "MOS") != words.end();
}

std::string normalize(std::string_view filename) {
    return ascii::lowerCased(deletingPathExtension(filename));
}

std::string stripMobIDSuffix(std::string_view name) {
    const std::vector<std::string_view> pieces = ascii::nonEmptyPieces(name, '_');
    if (pieces.size() < 2) return std::string(name);
    const std::vector<char32_t> last = codePoints(pieces.back());
    if (last.size() < kMinimumMobIDLength || !std::all_of(last.begin(), last.end(), isHexDigit)) {
        return std::string(name);
    }
    std::string joined;
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        if (i > 0) joined += '_';
        joined += pieces[i];
    }
    return joined;
}

int64_t levenshtein(std::string_view a, std::string_view b) {
    const std::vector<char32_t> first = codePoints(a);
    const std::vector<char32_t> second = codePoints(b);
    if (first.empty()) return static_cast<int64_t>(second.size());
    if (second.empty()) return static_cast<int64_t>(first.size());
    std::vector<int64_t> previous(second.size() + 1);
    std::vector<int64_t> current(second.size() + 1);
    for (size_t j = 0; j <= second.size(); ++j) previous[j] = static_cast<int64_t>(j);
    for (size_t i = 1; i <= first.size(); ++i) {
        current[0] = static_cast<int64_t>(i);
        for (size_t j = 1; j <= second.size(); ++j) {
            const int64_t substitution = previous[j - 1] + (first[i - 1] == second[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        std::swap(previous, current);
    }
    return previous[second.size()];
}

}  // namespace korvel::FilenameUtils
