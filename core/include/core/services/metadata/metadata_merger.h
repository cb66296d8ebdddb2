#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/models/sync_group.h"
#include "core/services/metadata/ale_parser.h"

namespace korvel {

class UserDefaults;

// How metadata rows find their camera clips: by the "Name" column, or by a column the user
// chose (the settings `ale.matchField` = "column" and `ale.matchColumn`).
struct ALEMatchStrategy {
    enum class Kind { name, column };

    Kind kind = Kind::name;
    std::string column;  // for `column`

    static ALEMatchStrategy byName() { return {}; }
    static ALEMatchStrategy byColumn(std::string column) {
        return {Kind::column, std::move(column)};
    }
    // From `ale.matchField` (default "name"; exactly "column" chooses the column strategy)
    // and `ale.matchColumn` (default "Tape").
    static ALEMatchStrategy fromDefaults(const UserDefaults& defaults);

    friend bool operator==(const ALEMatchStrategy&, const ALEMatchStrategy&) = default;
};

// Copies metadata rows onto the sync groups whose camera clip they describe: the row becomes
// the group's `aleMetadata`, its Scene and Take the clip name ("12A-3") and a sensor frame rate
// in it the video's `sensorFrameRate`. Groups without a row keep what they had. Stateless.
class MetadataMerger {
  public:
    struct MergeResult {
        int64_t matched = 0;
        int64_t total = 0;
        friend bool operator==(const MergeResult&, const MergeResult&) = default;
    };

    // The sensor rates a row may set: finite and within what a camera can record, so that a
    // typo or a unit mix-up ("inf", "1e300") cannot turn a clip into an absurd slow motion.
    static constexpr double kMinSensorFrameRate = 1.0 / 1000.0;
    static constexpr double kMaxSensorFrameRate = 1'000'000.0;

    // A column strategy with a blank column name merges by name.
    MergeResult merge(const ALEFile& file, std::vector<SyncGroup>& groups,
                      const ALEMatchStrategy& strategy) const;
    // Rows keyed by their Name's base name, case-folded (in Unicode, NFKC); the later of equal
    // keys wins.
    int64_t mergeByName(const ALEFile& file, std::vector<SyncGroup>& groups) const;
    // Rows keyed by the chosen column's value (and its case-folded base name), rows of equal
    // keys combined with the last non-empty value of each column winning. A group tries its
    // file's case-folded base name, its file name, then the part before the first "_" (case
    // kept: A002C001_230101_R1AB.mov finds the Tape A002C001).
    int64_t mergeByColumn(const ALEFile& file, std::vector<SyncGroup>& groups,
                          const std::string& column) const;
    static void applyFields(const std::map<std::string, std::string>& fields, SyncGroup& group);
    // The first usable rate among the sensor-rate columns (names compared lower-cased without
    // spaces and underscores: "Sensor FPS", "sensor_fps", "Shooting Rate", …).
    static std::optional<double> lookupSensorFPS(const std::map<std::string, std::string>& fields);

    // "ALE geladen: 3 von 4 Clips zugeordnet", with a hint at the match setting when nothing
    // or less than a quarter of the clips matched. A file read in another encoding than UTF-8
    // names it: "ALE geladen: 3 von 4 Clips zugeordnet (Zeichensatz: Mac OS Roman)".
    static std::string statusMessage(const MergeResult& result, const ALEMatchStrategy& strategy,
                                     std::optional<TextEncoding> encoding = std::nullopt);
};

// Parses a metadata file and merges it into the groups; the report line is the merge status,
// or "<file name>: <error>" when the file cannot be parsed (the groups are then unchanged).
struct MetadataImportOutcome {
    std::optional<ALEFile> file;
    std::optional<MetadataMerger::MergeResult> result;
    std::string report;
};
MetadataImportOutcome importMetadataFile(const std::filesystem::path& path,
                                         std::vector<SyncGroup>& groups,
                                         const ALEMatchStrategy& strategy);

// Removes imported metadata (ALE or Lockit Network) from one group or from all.
namespace ImportedMetadataClearing {
// True when the group carried metadata of that source (a non-empty map) and it was removed.
bool clearALEMetadata(SyncGroup& group);
bool clearLockitMetadata(SyncGroup& group);
// The number of groups whose non-empty metadata of that source was removed.
int64_t clearALEMetadataForAllClips(std::vector<SyncGroup>& groups);
int64_t clearLockitMetadataForAllClips(std::vector<SyncGroup>& groups);
}  // namespace ImportedMetadataClearing

}  // namespace korvel
