#include "core/services/detection/slate_text.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace korvel {
namespace {

constexpr std::array<std::string_view, 12> kSlateKeywords{
    "scene",  "take",  "roll",     "prod",   "date",  "director",
    "camera", "szene", "aufnahme", "klappe", "regie", "kamera"};
constexpr std::array<std::string_view, 2> kSceneLabels{"scene", "szene"};
constexpr std::array<std::string_view, 3> kTakeLabels{"take", "aufnahme", "t "};
constexpr std::array<std::string_view, 3> kRollLabels{"roll", "cam", "kamera"};

constexpr float kScorePerObservation = 0.1f;
constexpr float kObservationScoreCap = 0.5f;
constexpr float kKeywordScore = 0.15f;
constexpr float kNumberScore = 0.1f;

bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }
bool isWhite(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimSpacesAndTabs(std::string_view text) {
    while (!text.empty() && isSpaceOrTab(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpaceOrTab(text.back())) text.remove_suffix(1);
    return text;
}

std::string lowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// Digits, optionally followed by one lower-case letter: a take number or a scene like 12a.
bool isBareNumber(std::string_view text) {
    if (!text.empty() && text.back() >= 'a' && text.back() <= 'z') text.remove_suffix(1);
    return !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
}

template <std::size_t N>
bool startsWithAny(std::string_view text, const std::array<std::string_view, N>& prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](std::string_view prefix) { return text.starts_with(prefix); });
}

template <std::size_t N>
bool equalsAny(std::string_view text, const std::array<std::string_view, N>& words) {
    return std::find(words.begin(), words.end(), text) != words.end();
}

void assignIfPresent(std::optional<std::string>& field, std::optional<std::string> value) {
    if (value) field = std::move(value);
}

}  // namespace

float SlateText::score(std::span<const TextObservation> observations) {
    if (observations.empty()) return 0.0f;
    std::string joined;
    bool hasBareNumber = false;
    bool first = true;
    for (const auto& observation : observations) {
        if (!observation.bestCandidate) continue;
        const std::string text = lowercased(*observation.bestCandidate);
        hasBareNumber = hasBareNumber || isBareNumber(text);
        if (!first) joined += ' ';
        joined += text;
        first = false;
    }
    float score = std::min(static_cast<float>(observations.size()) * kScorePerObservation,
                           kObservationScoreCap);
    for (const auto keyword : kSlateKeywords) {
        if (joined.find(keyword) != std::string::npos) score += kKeywordScore;
    }
    if (hasBareNumber) score += kNumberScore;
    return std::min(score, 1.0f);
}

SlateFields SlateText::readFields(std::span<const std::string> lines) {
    SlateFields fields;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string label = lowercased(trimSpacesAndTabs(lines[i]));
        if (startsWithAny(label, kSceneLabels)) {
            if (auto value = extractValue(lines[i])) {
                fields.scene = std::move(value);
            } else if (equalsAny(label, kSceneLabels) && i + 1 < lines.size()) {
                fields.scene = std::string(trimSpacesAndTabs(lines[i + 1]));
            }
        }
        if (startsWithAny(label, kTakeLabels)) assignIfPresent(fields.take, extractValue(lines[i]));
        if (startsWithAny(label, kRollLabels)) assignIfPresent(fields.roll, extractValue(lines[i]));
    }
    return fields;
}

std::optional<std::string> SlateText::extractValue(std::string_view line) {
    std::string_view value;
    if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        value = line.substr(colon + 1);
    } else {
        // Split once at the first run of white space; empty pieces do not count.
        auto rest = line;
        while (!rest.empty() && isWhite(rest.front())) rest.remove_prefix(1);
        const auto tokenEnd = std::find_if(rest.begin(), rest.end(), isWhite);
        rest.remove_prefix(static_cast<std::size_t>(tokenEnd - rest.begin()));
        while (!rest.empty() && isWhite(rest.front())) rest.remove_prefix(1);
        value = rest;
    }
    value = trimSpacesAndTabs(value);
    if (value.empty()) return std::nullopt;
    return std::string(value);
}

}  // namespace korvel
