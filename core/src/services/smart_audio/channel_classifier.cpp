#include "core/services/smart_audio/channel_classifier.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::ChannelClassifier {
namespace {

struct KeywordRule {
    std::vector<std::string_view> needles;
    ChannelKind kind;
};

const std::array<KeywordRule, 3>& rules() {
    static const std::array<KeywordRule, 3> table{{
        {{"boom", "shotgun", "overhead", "ovh", "schoeps"}, ChannelKind::boom},
        {{"lav", "lavalier", "wireless", "wlav", "bodypack", "iso ", " iso", "isolated"},
         ChannelKind::lav},
        {{"mix", "stereo", " lr ", "l+r", "l/r", "main", "program", "master"}, ChannelKind::mix},
    }};
    return table;
}

// Words that name a role rather than a person.
constexpr std::array<std::string_view, 18> kRoleKeywords{
    "boom",  "shotgun", "overhead",   "ovh", "schoeps", "lav",  "lavalier", "wireless", "wlav",
    "radio", "rf",      "sennheiser", "mix", "stereo",  "main", "program",  "master",   "lr"};

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trimmed(std::string_view text, std::string_view blanks) {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

constexpr std::string_view kSpaces = " \t";
constexpr std::string_view kSpacesAndBreaks = " \t\r\n\v\f";

bool isRoleKeyword(std::string_view lowered) {
    return std::find(kRoleKeywords.begin(), kRoleKeywords.end(), lowered) != kRoleKeywords.end();
}

bool containsRoleKeyword(std::string_view lowered) {
    return std::any_of(kRoleKeywords.begin(), kRoleKeywords.end(), [&](std::string_view word) {
        return lowered.find(word) != std::string_view::npos;
    });
}

std::optional<ChannelKind> matchKeyword(std::string_view lowered) {
    for (const KeywordRule& rule : rules()) {
        for (std::string_view needle : rule.needles) {
            if (lowered.find(needle) != std::string_view::npos) return rule.kind;
        }
    }
    return std::nullopt;
}

std::vector<std::string> splitAtSpaces(std::string_view text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// Drops a leading role word (and a short piece after it: "lav 2 anna" → "anna"), collapsing
// runs of spaces.
std::string stripRolePrefix(std::string_view text) {
    std::vector<std::string> pieces = splitAtSpaces(text);
    if (!pieces.empty() && containsRoleKeyword(pieces.front())) {
        pieces.erase(pieces.begin());
        if (!pieces.empty() && pieces.front().size() <= 2) pieces.erase(pieces.begin());
    }
    std::string joined;
    for (const std::string& piece : pieces) {
        if (!joined.empty()) joined += ' ';
        joined += piece;
    }
    return std::string(trimmed(joined, kSpaces));
}

// Parts between "-", "—", "–" and ":", trimmed, empty parts dropped.
std::vector<std::string_view> nameParts(std::string_view text) {
    static constexpr std::array<std::string_view, 4> kSeparators{"-", "\xE2\x80\x94",
                                                                 "\xE2\x80\x93", ":"};
    std::vector<std::string_view> parts;
    size_t start = 0;
    size_t i = 0;
    auto flush = [&](size_t end) {
        const std::string_view part = trimmed(text.substr(start, end - start), kSpaces);
        if (!part.empty()) parts.push_back(part);
    };
    while (i < text.size()) {
        size_t matched = 0;
        for (std::string_view separator : kSeparators) {
            if (text.substr(i, separator.size()) == separator) {
                matched = separator.size();
                break;
            }
        }
        if (matched == 0) {
            ++i;
            continue;
        }
        flush(i);
        i += matched;
        start = i;
    }
    flush(text.size());
    return parts;
}

std::optional<std::string> extractSpeakerName(std::string_view name) {
    const std::string_view text = trimmed(name, kSpacesAndBreaks);
    if (text.empty()) return std::nullopt;

    const size_t open = text.find('(');
    if (open != std::string_view::npos) {
        const size_t close = text.rfind(')');
        if (close != std::string_view::npos && close > open) {
            const std::string inner =
                lower(trimmed(text.substr(open + 1, close - open - 1), kSpaces));
            if (!inner.empty() && !isRoleKeyword(inner)) return inner;
        }
    }

    const std::vector<std::string_view> parts = nameParts(text);
    if (parts.size() >= 2) {
        for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
            const std::string lowered = lower(*part);
            if (containsRoleKeyword(lowered)) continue;
            return stripRolePrefix(lowered);
        }
    }

    const std::string whole = lower(text);
    if (!containsRoleKeyword(whole)) return whole;
    return std::nullopt;
}

ChannelClassification heuristicClassify(int64_t channel, int64_t channelCount,
                                        const ChannelStats& stats, bool hasAnyIXML,
                                        bool namedMix) {
    const std::string ch = std::to_string(channel);
    auto make = [&](ChannelKind kind, float confidence, std::string source) {
        return ChannelClassification{channel,           kind,         confidence,
                                     std::move(source), std::nullopt, false};
    };
    // The recorder convention (channels 1 and 2 carry the mix) gives way to a track named as
    // the mix.
    if (channelCount >= 4 && (channel == 1 || channel == 2) && !namedMix) {
        if (stats.averageRMS < 0.0001f) {
            return make(ChannelKind::lav, 0.4f, "Heuristic: very low level on ch " + ch);
        }
        return make(
            ChannelKind::mix, 0.6f,
            "Heuristic: ch " + ch + " of multitrack \xE2\x86\x92 Mix (recorder convention)");
    }
    if (channelCount >= 3) {
        if (stats.spectralWidth > 0.18f) {
            return make(ChannelKind::boom, 0.55f, "Heuristic: wide spectrum \xE2\x86\x92 Boom");
        }
        if (hasAnyIXML) {
            return make(ChannelKind::lav, 0.55f,
                        "Heuristic: no iXML on this ch \xE2\x80\x94 defaulting to Lav");
        }
        return make(ChannelKind::lav, 0.55f, "Heuristic: narrow spectrum \xE2\x86\x92 Lav");
    }
    return make(
        ChannelKind::unknown, 0.3f,
        "Heuristic: " + std::to_string(channelCount) + "-ch file \xE2\x80\x94 no role to assign");
}

ChannelClassification classifyByName(int64_t channel, const std::string& name) {
    const std::string lowered = lower(name);
    const std::optional<std::string> speaker = extractSpeakerName(name);
    if (const auto kind = matchKeyword(lowered)) {
        const bool preMixed =
            lowered.find("mix") != std::string::npos || lowered.find("stereo") != std::string::npos;
        return ChannelClassification{channel, *kind, 0.95f, "iXML: " + name, speaker, preMixed};
    }
    return ChannelClassification{
        channel,
        ChannelKind::unknown,
        0.4f,
        "iXML: " + name + " (no role keyword \xE2\x80\x94 treated as unknown)",
        speaker ? speaker : std::optional<std::string>(lower(trimmed(name, kSpaces))),
        false};
}

}  // namespace

std::vector<ChannelClassification> classify(int64_t channelCount,
                                            const std::vector<IXMLTrack>& ixmlTracks,
                                            const std::vector<ChannelStats>& perChannelStats) {
    std::vector<ChannelClassification> out;
    if (channelCount < 1) return out;

    std::map<int64_t, std::string> names;
    for (const IXMLTrack& track : ixmlTracks) {
        if (!trimmed(track.name, kSpaces).empty()) names[track.channelIndex] = track.name;
    }

    const bool namedMix = std::any_of(names.begin(), names.end(), [&](const auto& entry) {
        return entry.first >= 1 && entry.first <= channelCount &&
               matchKeyword(lower(entry.second)) == ChannelKind::mix;
    });
    for (int64_t ch = 1; ch <= channelCount; ++ch) {
        ChannelStats stats;
        const auto found = std::find_if(perChannelStats.begin(), perChannelStats.end(),
                                        [&](const ChannelStats& s) { return s.trackIndex == ch; });
        if (found != perChannelStats.end()) stats = *found;
        const auto name = names.find(ch);
        out.push_back(name == names.end()
                          ? heuristicClassify(ch, channelCount, stats, !names.empty(), namedMix)
                          : classifyByName(ch, name->second));
    }

    // A track named as a mix is a mix ("Mix L" and "Mix R" both). Of the tracks that only the
    // recorder convention calls the mix, one stays the mix.
    bool mixSeen = false;
    for (ChannelClassification& c : out) {
        if (c.kind != ChannelKind::mix || names.contains(c.trackIndex)) continue;
        if (!mixSeen) {
            mixSeen = true;
            continue;
        }
        c.kind = ChannelKind::lav;
        c.confidence = std::max(c.confidence - 0.2f, 0.5f);
        c.source += " (demoted: another track is Mix)";
        c.speakerName.reset();
        c.isPreMixed = false;
    }
    return out;
}

}  // namespace korvel::ChannelClassifier
