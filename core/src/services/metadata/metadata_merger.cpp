#include "core/services/metadata/metadata_merger.h"

#include <unicode/unorm2.h>

#include <array>
#include <cmath>

#include "core/platform/user_defaults.h"
#include "core/utilities/filename_utils.h"
#include "services/metadata/metadata_text.h"
#include "utilities/ascii_text.h"
#include "utilities/utf16_text.h"

namespace korvel {

namespace {

using Fields = std::map<std::string, std::string>;

// Names compared without regard to case, in any script (über_clip_01 is Über_Clip_01), and
// without regard to how an accent is encoded (a file named on a Mac holds "u" and a combining
// diaeresis where a spreadsheet holds "ü"). ICU's NFKC case folding does both and does not
// depend on the process's locale, as towlower does.
// A name that is not UTF-8 (a file named in another code page) is folded in ASCII only, so
// that two such names never fold to one.
std::string foldedCase(std::string_view text) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; }) ||
        !metadata_text::isValidUtf8(text))
        return ascii::lowerCased(text);
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* fold = unorm2_getNFKCCasefoldInstance(&status);
    if (U_FAILURE(status)) return ascii::lowerCased(text);
    const std::u16string unicode = utf16::fromUtf8(text);
    const auto length = static_cast<int32_t>(unicode.size());
    int32_t foldedLength = unorm2_normalize(fold, unicode.data(), length, nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return ascii::lowerCased(text);
    std::u16string folded(static_cast<size_t>(foldedLength), u'\0');
    status = U_ZERO_ERROR;
    unorm2_normalize(fold, unicode.data(), length, folded.data(), foldedLength, &status);
    if (U_FAILURE(status)) return ascii::lowerCased(text);
    return utf16::toUtf8(folded);
}

std::string lowerBaseName(std::string_view name) {
    return foldedCase(FilenameUtils::deletingPathExtension(name));
}

// Writes the non-empty values of `row` over `entry`; a new entry takes the whole row.
void combineInto(std::map<std::string, Fields>& index, const std::string& key, const Fields& row) {
    const auto [it, inserted] = index.try_emplace(key, row);
    if (inserted) return;
    for (const auto& [column, value] : row) {
        if (!value.empty()) it->second[column] = value;
    }
}

std::string sensorRateKey(std::string_view column) {
    std::string key;
    for (const char c : ascii::lowerCased(column)) {
        if (c != ' ' && c != '_') key += c;
    }
    return key;
}

bool isUsableSensorRate(double rate) {
    return std::isfinite(rate) && rate >= MetadataMerger::kMinSensorFrameRate &&
           rate <= MetadataMerger::kMaxSensorFrameRate;
}

}  // namespace

ALEMatchStrategy ALEMatchStrategy::fromDefaults(const UserDefaults& defaults) {
    if (defaults.stringValue("ale.matchField", "name") != "column") return byName();
    return byColumn(defaults.stringValue("ale.matchColumn", "Tape"));
}

MetadataMerger::MergeResult MetadataMerger::merge(const ALEFile& file,
                                                  std::vector<SyncGroup>& groups,
                                                  const ALEMatchStrategy& strategy) const {
    const bool byColumn = strategy.kind == ALEMatchStrategy::Kind::column &&
                          !metadata_text::trimBlanks(strategy.column).empty();
    const int64_t matched = byColumn ? mergeByColumn(file, groups, strategy.column)
                                     : mergeByName(file, groups);
    return {matched, static_cast<int64_t>(groups.size())};
}

int64_t MetadataMerger::mergeByName(const ALEFile& file, std::vector<SyncGroup>& groups) const {
    std::map<std::string, const Fields*> index;
    for (const ALEClip& clip : file.clips) index[lowerBaseName(clip.name())] = &clip.fields;
    int64_t matched = 0;
    for (SyncGroup& group : groups) {
        const auto it = index.find(lowerBaseName(group.video.filename()));
        if (it == index.end()) continue;
        applyFields(*it->second, group);
        ++matched;
    }
    return matched;
}

int64_t MetadataMerger::mergeByColumn(const ALEFile& file, std::vector<SyncGroup>& groups,
                                      const std::string& column) const {
    std::map<std::string, Fields> index;
    for (const ALEClip& clip : file.clips) {
        const std::optional<std::string> value = clip[column];
        if (!value || value->empty()) continue;
        combineInto(index, *value, clip.fields);
        if (const std::string base = lowerBaseName(*value); base != *value) {
            combineInto(index, base, clip.fields);
        }
    }
    int64_t matched = 0;
    for (SyncGroup& group : groups) {
        const std::string& filename = group.video.filename();
        const std::string base = FilenameUtils::deletingPathExtension(filename);
        const std::string prefix = base.substr(0, base.find('_'));
        auto hit = index.find(foldedCase(base));
        if (hit == index.end()) hit = index.find(filename);
        if (hit == index.end() && !prefix.empty()) hit = index.find(prefix);
        if (hit == index.end()) continue;
        applyFields(hit->second, group);
        ++matched;
    }
    return matched;
}

void MetadataMerger::applyFields(const Fields& fields, SyncGroup& group) {
    group.aleMetadata = fields;
    const auto scene = fields.find("Scene");
    const auto take = fields.find("Take");
    if (scene != fields.end() && take != fields.end() && !scene->second.empty() &&
        !take->second.empty()) {
        group.clipName = scene->second + "-" + take->second;
    }
    if (const std::optional<double> rate = lookupSensorFPS(fields)) {
        group.video.sensorFrameRate = rate;
    }
}

std::optional<double> MetadataMerger::lookupSensorFPS(const Fields& fields) {
    static constexpr std::array<std::string_view, 13> kRateColumns = {
        "sensorfps",       "sensorframerate",    "camerafps",          "shootfps",
        "shootingrate",    "shootingfps",        "recordingrate",      "recordingframerate",
        "recordingfps",    "capturefps",         "captureframerate",   "originalframerate",
        "originalfps"};
    // Several columns may normalise to one name (Sensor FPS, Sensor_FPS); each is consulted.
    std::multimap<std::string, const std::string*> byKey;
    for (const auto& [column, value] : fields) byKey.emplace(sensorRateKey(column), &value);
    for (const std::string_view name : kRateColumns) {
        const auto [first, last] = byKey.equal_range(std::string(name));
        for (auto it = first; it != last; ++it) {
            const std::optional<double> rate =
                ascii::wholeNumber(metadata_text::trimBlanks(*it->second));
            if (rate && isUsableSensorRate(*rate)) return rate;
        }
    }
    return std::nullopt;
}

std::string MetadataMerger::statusMessage(const MergeResult& result,
                                          const ALEMatchStrategy& strategy,
                                          std::optional<TextEncoding> encoding) {
    std::string text = "ALE geladen: " + std::to_string(result.matched) + " von " +
                       std::to_string(result.total) + " Clips zugeordnet";
    // UTF-8 goes without saying; any other encoding was chosen for the file and may be wrong.
    if (encoding && *encoding != TextEncoding::utf8) {
        text += " (Zeichensatz: ";
        text += encodingName(*encoding);
        text += ")";
    }
    const bool fewMatched =
        result.matched == 0 ||
        static_cast<double>(result.matched) / static_cast<double>(result.total) < 0.25;
    if (result.total >= 1 && fewMatched) {
        text += " — ";
        text += strategy.kind == ALEMatchStrategy::Kind::column
                    ? "Match-Einstellung prüfen (aktuell: Spalte „" + strategy.column + "“)"
                    : "Match-Einstellung prüfen (aktuell: Dateiname ⇄ ALE-Spalte „Name“)";
    }
    return text;
}

MetadataImportOutcome importMetadataFile(const std::filesystem::path& path,
                                         std::vector<SyncGroup>& groups,
                                         const ALEMatchStrategy& strategy) {
    MetadataImportOutcome outcome;
    try {
        outcome.file = ALEParser().parse(path);
    } catch (const ALEParserError& error) {
        outcome.report = path.filename().string() + ": " + error.what();
        return outcome;
    }
    outcome.result = MetadataMerger().merge(*outcome.file, groups, strategy);
    outcome.report = MetadataMerger::statusMessage(*outcome.result, strategy, outcome.file->encoding);
    return outcome;
}

namespace ImportedMetadataClearing {

namespace {
using MetadataField = std::optional<Fields> SyncGroup::*;

bool clear(SyncGroup& group, MetadataField field) {
    std::optional<Fields>& metadata = group.*field;
    if (!metadata || metadata->empty()) return false;
    metadata.reset();
    return true;
}

int64_t clearAll(std::vector<SyncGroup>& groups, MetadataField field) {
    int64_t count = 0;
    for (SyncGroup& group : groups) count += clear(group, field) ? 1 : 0;
    return count;
}
}  // namespace

bool clearALEMetadata(SyncGroup& group) { return clear(group, &SyncGroup::aleMetadata); }
bool clearLockitMetadata(SyncGroup& group) { return clear(group, &SyncGroup::lockitMetadata); }
int64_t clearALEMetadataForAllClips(std::vector<SyncGroup>& groups) {
    return clearAll(groups, &SyncGroup::aleMetadata);
}
int64_t clearLockitMetadataForAllClips(std::vector<SyncGroup>& groups) {
    return clearAll(groups, &SyncGroup::lockitMetadata);
}

}  // namespace ImportedMetadataClearing

}  // namespace korvel
