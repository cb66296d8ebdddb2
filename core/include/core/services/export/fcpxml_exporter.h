#pragma once
// The FCPXML export: builds one document from the sync groups and wild tracks under the export
// settings. Stateless; every export runs synchronously inside one call.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/models/media_asset.h"
#include "core/models/sync_group.h"
#include "core/models/wild_track.h"
#include "core/services/export/export_settings.h"
#include "zephrane/values/time.h"

namespace korvel {

class UserDefaults;

// One metadata entry of an exported clip ("md" element): a key and a text value.
struct ExportMetadataItem {
    std::string key;
    std::string value;
    friend bool operator==(const ExportMetadataItem&, const ExportMetadataItem&) = default;
};

// What the production-field mapping gives one clip.
struct LockitMappedItems {
    std::vector<ExportMetadataItem> items;  // one per metadata key, values joined with " · "
    std::vector<std::string> keywords;
    std::vector<std::string> notes;
};

class FCPXMLExporter {
  public:
    // --- Times on the frame grid of a rate -------------------------------------------------
    // A rate more than 0.01 from its nearest whole number n runs on the 1000/1001 grid (frames
    // of 1001/(n·1000) s); any other rate on frames of 1/n s. Seconds become frames by rounding
    // the exact product with the grid rate to the nearest frame (halves away from zero), so a
    // time on the grid stays on its frame at 23.976, 29.97 and 59.94.
    static zephrane::Time frameDurationTime(double fps);
    static int64_t frameCount(double seconds, double fps);
    static zephrane::Time timeFromFrames(int64_t frames, double fps);
    // The timecode's own frame count at its timecode rate, placed on the grid of `fps`; none
    // for an absent or unreadable text.
    static std::optional<zephrane::Time> timecodeToTime(const std::optional<std::string>& text,
                                                        double fps);
    // Whole frames; none when absent or not above zero.
    static std::optional<zephrane::Time> durationTime(std::optional<double> seconds, double fps);
    // Whole frames; magnitudes below 0.0001 s are zero.
    static zephrane::Time manualOffsetTime(double seconds, double fps);
    // From a non-zero bext time reference exactly (samples ÷ whole sample rate, 48 kHz when
    // unknown), else the start timecode at the rate it was written at.
    static std::optional<zephrane::Time> audioStartTime(const MediaAsset& audio);
    // 29.97 and 59.94 (the 1000/1001 rates of 30 and 60).
    static bool isDropFrame(double fps);

    // --- Roles --------------------------------------------------------------------------------
    // 1 "Mix", 2 "Boom", t "Lav t−2".
    static std::string defaultSubrole(int64_t track);
    // "<base role>.<iXML track name>", else "<base role>.<subrole of the map or the default>".
    static std::string audioRoleName(int64_t track, const MediaAsset& audio,
                                     const ExportSettings& settings);

    // --- Notes and production metadata -----------------------------------------------------------
    static LockitMappedItems lockitMappedItems(const SyncGroup& group, const ExportSettings& settings,
                                               const UserDefaults& store);
    static std::optional<std::string> bestSceneAleIxml(const SyncGroup& group);
    static std::optional<std::string> bestTakeAleIxml(const SyncGroup& group);
    static std::optional<std::string> buildNotesString(const SyncGroup& group,
                                                       const ExportSettings& settings,
                                                       const std::vector<std::string>& lockitVideoNotes);

    // --- Names --------------------------------------------------------------------------------
    // Every group's clip name (manual or by source, camera suffix with siblings, " PU").
    static std::map<Uuid, std::string> exportClipNames(const std::vector<SyncGroup>& groups,
                                                       const ExportSettings& settings);
};

}  // namespace korvel
