#include "core/utilities/group_naming.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/utilities/filename_utils.h"

namespace korvel::GroupNaming {
namespace {

// Length in bytes of a Unicode space separator (or a tab) at the start of `text`, else 0.
size_t leadingSpaceLength(std::string_view text) {
    if (text.empty()) return 0;
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    if (text[0] == ' ' || text[0] == '\t') return 1;
    if (text.size() >= 2 && byte(0) == 0xC2 && byte(1) == 0xA0) return 2;  // no-break space
    if (text.size() >= 3) {
        const unsigned a = byte(0), b = byte(1), c = byte(2);
        if (a == 0xE1 && b == 0x9A && c == 0x80) return 3;                           // U+1680
        if (a == 0xE2 && b == 0x80 && ((c >= 0x80 && c <= 0x8A) || c == 0xAF)) return 3;  // U+2000–200A, U+202F
        if (a == 0xE2 && b == 0x81 && c == 0x9F) return 3;                           // U+205F
        if (a == 0xE3 && b == 0x80 && c == 0x80) return 3;                           // U+3000
    }
    return 0;
}

size_t trailingSpaceLength(std::string_view text) {
    for (size_t width : {size_t{1}, size_t{2}, size_t{3}}) {
        if (text.size() < width) break;
        std::string_view tail = text.substr(text.size() - width);
        if (leadingSpaceLength(tail) == width) return width;
    }
    return 0;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

// Every "XX" becomes "X" in one left-to-right pass: "---" becomes "--".
void foldPairs(std::string& text, char c) {
    const std::string pair(2, c);
    replaceAll(text, pair, std::string(1, c));
}

std::string trimChars(std::string_view text, std::string_view chars) {
    const size_t first = text.find_first_not_of(chars);
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(chars);
    return std::string(text.substr(first, last - first + 1));
}

std::string zeroPadded(int64_t value, int64_t width) {
    char buffer[512];
    const int clamped = static_cast<int>(std::min<int64_t>(std::max<int64_t>(width, 0), 400));
    std::snprintf(buffer, sizeof buffer, "%0*lld", clamped, static_cast<long long>(value));
    return buffer;
}

// A "{name:digits}" token found in a text: where it stands, its whole text and its digits.
struct WidthToken {
    std::string text;
    std::string digits;
};

// All "{<name>:<digits>}" tokens of a text, in order of appearance.
std::vector<WidthToken> widthTokens(std::string_view text, std::string_view name) {
    std::vector<WidthToken> tokens;
    const std::string open = "{" + std::string(name) + ":";
    size_t pos = 0;
    while ((pos = text.find(open, pos)) != std::string_view::npos) {
        size_t end = pos + open.size();
        size_t digitsEnd = end;
        while (digitsEnd < text.size() && text[digitsEnd] >= '0' && text[digitsEnd] <= '9')
            ++digitsEnd;
        if (digitsEnd > end && digitsEnd < text.size() && text[digitsEnd] == '}') {
            tokens.push_back({std::string(text.substr(pos, digitsEnd + 1 - pos)),
                              std::string(text.substr(end, digitsEnd - end))});
            pos = digitsEnd + 1;
        } else {
            pos = end;
        }
    }
    return tokens;
}

std::optional<int64_t> parseWidth(const std::string& digits) {
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::string videoStem(const SyncGroup& group) {
    return FilenameUtils::deletingPathExtension(group.video.filename());
}

const IXMLData* primaryIXML(const SyncGroup& group) {
    if (group.audioMatches.empty()) return nullptr;
    const auto& data = group.audioMatches.front().audio.ixmlData;
    return data ? &*data : nullptr;
}

std::string formatLocalDate(Date date, const char* format) {
    const std::time_t time = std::chrono::system_clock::to_time_t(date);
    std::tm parts{};
    localtime_r(&time, &parts);
    char buffer[64];
    const size_t n = std::strftime(buffer, sizeof buffer, format, &parts);
    return std::string(buffer, n);
}

// Whether `rest` is what a recorder adds to the name of a take's later part: nothing (the
// first part), a part number after a separator ("_2", "-2", " 2") or one in brackets (" (2)").
bool isPartSuffix(std::string_view rest) {
    if (rest.empty()) return true;
    const bool separated =
        rest.front() == '_' || rest.front() == '-' || rest.front() == ' ' || rest.front() == '.';
    if (separated) rest.remove_prefix(1);
    const bool bracketed = !rest.empty() && rest.front() == '(';
    // A number run on from the name ("T01", "T02") is the name's own: two takes, not parts.
    if (!separated && !bracketed) return false;
    if (bracketed) {
        if (rest.back() != ')') return false;
        rest = rest.substr(1, rest.size() - 2);
    }
    return !rest.empty() && std::all_of(rest.begin(), rest.end(), [](unsigned char c) {
        return std::isdigit(c) != 0;
    });
}

// The name of the recording a clip is named after, without its extension. A take its recorder
// split into parts is named as the take: the name its parts share without the part number
// ("T01_1" and "T01_2", or "T01" and "T01 (2)", are the take "T01").
std::string recordingStem(const SyncGroup& group) {
    std::string stem = FilenameUtils::deletingPathExtension(group.audioMatches.front().audio.filename());
    if (!group.matchStatus.isSplitRecording() || group.audioMatches.size() < 2) return stem;
    std::vector<std::string> parts;
    size_t common = stem.size();
    for (const AudioMatch& match : group.audioMatches) {
        parts.push_back(FilenameUtils::deletingPathExtension(match.audio.filename()));
        const std::string& part = parts.back();
        common = static_cast<size_t>(
            std::mismatch(stem.begin(), stem.begin() + static_cast<std::ptrdiff_t>(common),
                          part.begin(), part.end())
                .first -
            stem.begin());
    }
    // A part number is read whole: "T01_11" and "T01_12" share "T01_", not "T01_1".
    const auto digitAfterCommon = [&] {
        return std::any_of(parts.begin(), parts.end(), [&](const std::string& part) {
            return part.size() > common && std::isdigit(static_cast<unsigned char>(part[common]));
        });
    };
    while (common > 0 && std::isdigit(static_cast<unsigned char>(stem[common - 1])) && digitAfterCommon())
        --common;
    if (common > 0 && std::string_view("_- .").find(stem[common - 1]) != std::string_view::npos)
        --common;  // the separator before the part number goes with it
    for (const std::string& part : parts)
        if (!isPartSuffix(std::string_view(part).substr(common))) return stem;
    return common == 0 ? stem : stem.substr(0, common);
}

std::optional<std::string> trimmedManualName(const SyncGroup& group) {
    if (!group.manualClipName) return std::nullopt;
    std::string trimmed = trimSpacesAndTabs(*group.manualClipName);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

}  // namespace

std::string_view rawValue(Source source) {
    switch (source) {
        case Source::video: return "video";
        case Source::audio: return "audio";
        case Source::sceneTake: return "sceneTake";
        case Source::custom: return "custom";
    }
    return "sceneTake";
}

std::optional<Source> sourceFromRawValue(std::string_view raw) {
    for (Source source : allSources())
        if (rawValue(source) == raw) return source;
    return std::nullopt;
}

std::string_view label(Source source) {
    switch (source) {
        case Source::video: return "Video Filename";
        case Source::audio: return "Audio Filename";
        case Source::sceneTake: return "Scene-Take";
        case Source::custom: return "Custom";
    }
    return "Scene-Take";
}

const std::vector<Source>& allSources() {
    static const std::vector<Source> sources{Source::video, Source::audio, Source::sceneTake,
                                             Source::custom};
    return sources;
}

std::string_view rawValue(TokenInfo::Category category) {
    switch (category) {
        case TokenInfo::Category::clip: return "clip";
        case TokenInfo::Category::filename: return "filename";
        case TokenInfo::Category::date: return "date";
    }
    return "clip";
}

std::string_view label(TokenInfo::Category category) {
    switch (category) {
        case TokenInfo::Category::clip: return "Clip";
        case TokenInfo::Category::filename: return "Filename";
        case TokenInfo::Category::date: return "Date / Time";
    }
    return "Clip";
}

const std::vector<TokenInfo::Category>& allCategories() {
    static const std::vector<TokenInfo::Category> categories{
        TokenInfo::Category::clip, TokenInfo::Category::filename, TokenInfo::Category::date};
    return categories;
}

const std::vector<TokenInfo>& tokenCatalogue() {
    using C = TokenInfo::Category;
    static const std::vector<TokenInfo> catalogue{
        {"{scene}", "Scene", C::clip, "023", "iXML scene field from the recorder"},
        {"{take}", "Take", C::clip, "3", "iXML take field"},
        {"{counter}", "Counter", C::clip, "001",
         "1-based per-export increment, padded to {counter:N}"},
        {"{tape}", "Tape / Reel", C::clip, "A001", "Reel / tape id from iXML or filename prefix"},
        {"{camera}", "Camera Letter", C::clip, "A",
         "Cam letter from filename pattern (A079C012\u2026 \u2192 A)"},
        {"{video}", "Video Filename", C::filename, "A001C006", "Video filename without extension"},
        {"{audio}", "Audio Filename", C::filename, "MIX_001",
         "Primary audio filename without extension"},
        {"{date}", "Clip Date", C::date, "2026-04-29",
         "Recording date \u2014 content-created (YYYY-MM-DD)"},
        {"{time}", "Clip Time", C::date, "14-30-22",
         "Recording time \u2014 content-created (HH-MM-SS)"},
        {"{tc}", "Start TC", C::date, "10-23-45-12",
         "Start timecode (HH-MM-SS-FF, colons replaced)"},
    };
    return catalogue;
}

std::string trimSpacesAndTabs(std::string_view text) {
    while (size_t n = leadingSpaceLength(text)) text.remove_prefix(n);
    while (size_t n = trailingSpaceLength(text)) text.remove_suffix(n);
    return std::string(text);
}

std::optional<int64_t> numericValue(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string formatRate(double rate) {
    if (std::isfinite(rate) && rate == std::floor(rate) && std::fabs(rate) < 1e15)
        return std::to_string(static_cast<long long>(rate));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3g", rate);
    return buffer;
}

std::string exactRateText(double rate) {
    if (!std::isfinite(rate) || std::fabs(rate) >= 1e15) return formatRate(rate);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", rate);
    std::string text = buffer;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text == "-0" ? "0" : text;
}

std::string baseName(const SyncGroup& group, Source source,
                     const std::optional<std::string>& customPattern, std::string_view separator,
                     int64_t counter) {
    switch (source) {
        case Source::video: return videoStem(group);
        case Source::audio:
            if (group.audioMatches.empty()) return videoStem(group);
            return recordingStem(group);
        case Source::sceneTake:
            if (auto name = sceneTakeName(group, separator)) return *name;
            return videoStem(group);
        case Source::custom: {
            std::string name = resolve(effectivePattern(customPattern, separator), group, counter);
            return name.empty() ? videoStem(group) : name;
        }
    }
    return videoStem(group);
}

std::string effectivePattern(const std::optional<std::string>& customPattern, std::string_view separator) {
    return customPattern && !customPattern->empty() ? *customPattern
                                                    : "{scene}" + std::string(separator) + "{take}";
}

std::string prefillClipNameFieldValue(const SyncGroup& group, Source source,
                                      const std::optional<std::string>& customPattern,
                                      std::string_view separator, int64_t counter) {
    if (auto manual = trimmedManualName(group)) return *manual;
    return baseName(group, source, customPattern, separator, counter);
}

std::string fcpClipName(const SyncGroup& group, Source source,
                        const std::optional<std::string>& customPattern, int64_t siblingCount,
                        std::string_view separator, bool includeOffspeedTag) {
    std::string name = prefillClipNameFieldValue(group, source, customPattern, separator);
    if (siblingCount >= 2) {
        if (auto letter = cameraLetter(group.video)) name += " Cam " + *letter;
    }
    if (group.isPickup) name += " PU";
    if (includeOffspeedTag) {
        if (auto tag = offspeedTag(group)) name += " " + *tag;
    }
    return name;
}

std::optional<std::string> sceneTakeName(const SyncGroup& group, std::string_view separator) {
    const IXMLData* ixml = primaryIXML(group);
    if (!ixml || !ixml->scene) return std::nullopt;
    const std::string scene = trimSpacesAndTabs(*ixml->scene);
    const std::string take =
        ixml->take ? stripTakePaddingIfNumeric(trimSpacesAndTabs(*ixml->take)) : std::string();

    std::string joined;
    size_t start = 0;
    for (size_t i = 0; i <= scene.size(); ++i) {
        if (i == scene.size() || scene[i] == '-' || scene[i] == '_' || scene[i] == '.' ||
            scene[i] == ' ') {
            if (i > start) {
                if (!joined.empty()) joined += separator;
                joined += scene.substr(start, i - start);
            }
            start = i + 1;
        }
    }
    if (joined.empty()) return std::nullopt;
    if (take.empty()) return joined;
    return joined + std::string(separator) + take;
}

std::optional<std::string> cameraLetter(std::string_view name) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (name.size() < 8) return std::nullopt;
    if (name[0] < 'A' || name[0] > 'Z') return std::nullopt;
    if (!digit(name[1]) || !digit(name[2]) || !digit(name[3])) return std::nullopt;
    if (name[4] != 'C') return std::nullopt;
    if (!digit(name[5]) || !digit(name[6]) || !digit(name[7])) return std::nullopt;
    return std::string(1, name[0]);
}

std::optional<std::string> cameraLetter(const MediaAsset& asset) {
    return cameraLetter(asset.filename());
}

std::string resolve(std::string_view pattern, const SyncGroup& group, int64_t counter) {
    const IXMLData* ixml = primaryIXML(group);
    const MediaAsset* primary =
        group.audioMatches.empty() ? nullptr : &group.audioMatches.front().audio;
    std::optional<Date> recorded = group.video.contentCreatedDate;
    if (!recorded && primary) recorded = primary->contentCreatedDate;

    std::string tc = group.video.startTimecode ? group.video.startTimecode->text : std::string();
    replaceAll(tc, ":", "-");

    const std::pair<std::string_view, std::string> values[] = {
        {"{scene}", ixml && ixml->scene ? *ixml->scene : ""},
        {"{take}", ixml && ixml->take ? stripTakePaddingIfNumeric(*ixml->take) : ""},
        {"{tape}", ixml && ixml->tape ? *ixml->tape : ""},
        {"{camera}", cameraLetter(group.video).value_or("")},
        {"{video}", videoStem(group)},
        {"{audio}", primary ? FilenameUtils::deletingPathExtension(primary->filename()) : ""},
        {"{date}", recorded ? formatLocalDate(*recorded, "%Y-%m-%d") : ""},
        {"{time}", recorded ? formatLocalDate(*recorded, "%H-%M-%S") : ""},
        {"{tc}", tc},
    };
    std::string text(pattern);
    for (const auto& [token, value] : values) replaceAll(text, token, value);
    text = resolveCounter(text, counter);
    foldPairs(text, '-');
    foldPairs(text, '_');
    return trimChars(text, "-_ ");
}

std::string resolveCounter(std::string_view text, int64_t value) {
    std::string result(text);
    const auto tokens = widthTokens(text, "counter");
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
        const int64_t width = parseWidth(it->digits).value_or(1);
        replaceAll(result, it->text, zeroPadded(value, width));
    }
    replaceAll(result, "{counter}", std::to_string(value));
    return result;
}

std::string resolveEventName(std::string_view pattern, std::string_view scene,
                             std::string_view eventName) {
    std::string result(pattern);
    const auto tokens = widthTokens(pattern, "scene");
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
        const int64_t width = parseWidth(it->digits).value_or(0);
        replaceAll(result, it->text, padSceneIfNumeric(scene, width));
    }
    replaceAll(result, "{scene}", scene);
    replaceAll(result, "{eventName}", eventName);
    replaceAll(result, "  ", " ");
    return trimSpacesAndTabs(result);
}

std::string padSceneIfNumeric(std::string_view text, int64_t width) {
    if (width < 1 || text.empty()) return std::string(text);
    if (auto value = numericValue(text)) return zeroPadded(*value, width);
    return std::string(text);
}

std::string stripTakePaddingIfNumeric(std::string_view text) {
    if (auto value = numericValue(text)) return std::to_string(*value);
    return std::string(text);
}

std::optional<std::string> offspeedTag(const SyncGroup& group) {
    if (!group.video.sensorFrameRate) return std::nullopt;
    const double sensor = *group.video.sensorFrameRate;
    const auto project = group.video.projectFrameRate;
    const double deviation = project && *project > 0 ? sensor / *project - 1 : 0;
    if (!(std::fabs(deviation) > 0.05)) return std::nullopt;
    return formatRate(sensor) + "fps";
}

std::string appendingOffspeedTag(std::string_view name, const SyncGroup& group) {
    if (auto tag = offspeedTag(group)) return std::string(name) + " " + *tag;
    return std::string(name);
}

}  // namespace korvel::GroupNaming
