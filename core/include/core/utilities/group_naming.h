#pragma once
// The naming engine: turns a sync group into the names the user sees and the editing
// application receives (clip names, camera-cluster base names, scene-take names, event names,
// pattern tokens). Every function is pure; the date tokens use the local time zone.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/media_asset.h"
#include "core/models/sync_group.h"

namespace korvel::GroupNaming {

// Where a generated clip name comes from. The settings store holds the raw value.
enum class Source { video, audio, sceneTake, custom };

std::string_view rawValue(Source source);
// Exactly one of "video", "audio", "sceneTake", "custom" (case-sensitive).
std::optional<Source> sourceFromRawValue(std::string_view raw);
std::string_view label(Source source);
const std::vector<Source>& allSources();

// One row of the clip-name pattern editor's token buttons.
struct TokenInfo {
    enum class Category { clip, filename, date };

    std::string token;
    std::string label;
    Category category;
    std::string example;
    std::string hint;

    friend bool operator==(const TokenInfo&, const TokenInfo&) = default;
};

std::string_view rawValue(TokenInfo::Category category);
std::string_view label(TokenInfo::Category category);
const std::vector<TokenInfo::Category>& allCategories();

// The ten tokens in editor order, made once on first use.
const std::vector<TokenInfo>& tokenCatalogue();

// The full name of a clip taken alone (ClipNames names each clip among the others): the trimmed
// manual name or the base name by source, then " Cam X" when `siblingCount` ≥ 2 and the camera
// file name carries a letter, " PU" for a pickup and the offspeed tag when asked for
// ("12A-3 Cam A PU 120fps").
std::string fcpClipName(const SyncGroup& group, Source source,
                        const std::optional<std::string>& customPattern, int64_t siblingCount,
                        std::string_view separator, bool includeOffspeedTag);
// The name by source alone; the manual name plays no part (camera clusters share it). A custom
// pattern's counter takes `counter` (the clip's number in an export; 1 for a cluster's key).
std::string baseName(const SyncGroup& group, Source source,
                     const std::optional<std::string>& customPattern, std::string_view separator,
                     int64_t counter = 1);
// The pattern the custom source names clips by: `customPattern` when present and not empty
// (untrimmed), else "{scene}", the separator and "{take}".
std::string effectivePattern(const std::optional<std::string>& customPattern, std::string_view separator);
// What a rename field starts with: the trimmed manual name, else the base name.
std::string prefillClipNameFieldValue(const SyncGroup& group, Source source,
                                      const std::optional<std::string>& customPattern,
                                      std::string_view separator, int64_t counter = 1);
// Scene pieces (split at "-", "_", "." and space) joined by the separator, then the take with
// its padding stripped: scene "12 A", take "03" → "12-A-3". None without an iXML scene.
std::optional<std::string> sceneTakeName(const SyncGroup& group, std::string_view separator);
// The letter of a camera file name "A079C012…" (upper-case letter, three digits, "C", three
// digits, at the start); none otherwise.
std::optional<std::string> cameraLetter(const MediaAsset& asset);
std::optional<std::string> cameraLetter(std::string_view filename);

// Expands the clip-name tokens, then the counters, folds "--" and "__", trims "-", "_" and
// spaces at both ends. Unknown braced words stay as typed.
std::string resolve(std::string_view pattern, const SyncGroup& group, int64_t counter);
// "{counter:N}" → the value zero-padded to N digits; "{counter}" → the plain value.
std::string resolveCounter(std::string_view text, int64_t value);
// "{scene:N}" → the scene padded when numeric, "{scene}", "{eventName}"; double spaces folded
// and the result trimmed: ("{eventName} {scene:3}", "7", "Day 1") → "Day 1 007".
std::string resolveEventName(std::string_view pattern, std::string_view scene,
                             std::string_view eventName);
// "7" at width 3 → "007"; texts that are not a plain decimal number stay unchanged.
std::string padSceneIfNumeric(std::string_view text, int64_t width);
// "003" → "3"; texts that are not a plain decimal number stay unchanged.
std::string stripTakePaddingIfNumeric(std::string_view text);
// "120fps" when the sensor rate deviates from the project rate by more than 5 %.
std::optional<std::string> offspeedTag(const SyncGroup& group);
std::string appendingOffspeedTag(std::string_view name, const SyncGroup& group);

// Helpers shared with the export.
// Removes space separators and tabs (not line breaks) at both ends.
std::string trimSpacesAndTabs(std::string_view text);
// A non-empty run of ASCII digits that fits a 64-bit signed integer.
std::optional<int64_t> numericValue(std::string_view text);
// A whole rate as an integer, any other with three significant digits ("%.3g").
std::string formatRate(double rate);
// A rate as a document's frame duration states it, for people to read: whole rates as integers,
// others to the thousandth without trailing zeros (23.976, 29.97, 59.94, 119.88).
std::string exactRateText(double rate);

}  // namespace korvel::GroupNaming
