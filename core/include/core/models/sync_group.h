#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/models/audio_match.h"
#include "core/models/block_override.h"
#include "core/models/match_status.h"
#include "core/models/media_asset.h"
#include "core/models/record_field.h"
#include "core/models/sync_method.h"
#include "core/platform/uuid.h"

namespace korvel {

// One camera clip with its matched recordings and every per-clip decision. A plain value;
// two groups are equal when their identifiers are equal. Times are seconds.
struct SyncGroup {
    Uuid id;
    MediaAsset video;
    std::vector<AudioMatch> audioMatches;  // best (longest overlap) first
    MatchStatus matchStatus;
    std::string clipName;
    std::optional<std::map<std::string, std::string>> aleMetadata;
    std::optional<std::map<std::string, std::string>> lockitMetadata;
    std::set<int64_t> algorithmExcludedTracks;
    std::set<int64_t> manualActiveTracks;
    std::optional<bool> tracksManuallyEdited;
    std::vector<BlockOverride> manualBlockOverrides;
    double manualAudioOffsetSeconds = 0;
    std::optional<double> audioAnchorOffsetInAudioSeconds;
    bool isApproved = false;
    std::optional<double> pictureClapAnchorSeconds;
    bool isLocked = false;
    std::optional<double> lockedAtAudioAnchor;
    std::optional<double> lockedAtPictureAnchor;
    std::optional<double> lockedAtManualOffset;
    SyncMethod syncMethod = SyncMethod::timecode;
    bool generateNativeMOSClip = false;
    std::optional<std::string> nativeMOSNameSuffix;
    std::optional<bool> generateProjectRateClipFlag;
    std::optional<std::string> projectRateNameSuffix;
    std::optional<std::string> manualClipName;
    bool isPickup = false;
    bool isExcludedFromExport = false;
    std::optional<bool> isExcludedFromMulticamFlag;
    double masterGainDB = 0;
    std::optional<double> measuredLUFS;
    bool masterGainAuto = true;

    // A missing clip name becomes the video's file name; every other field its default.
    SyncGroup(Uuid id, MediaAsset video, std::vector<AudioMatch> audioMatches,
              MatchStatus matchStatus, std::optional<std::string> clipName = std::nullopt);

    // Derived values.
    std::optional<MediaAsset> primaryAudio() const;
    bool isMOS() const { return audioMatches.empty(); }
    bool hasALEMetadata() const { return aleMetadata && !aleMetadata->empty(); }
    bool hasLockitMetadata() const { return lockitMetadata && !lockitMetadata->empty(); }
    bool hasManualTrackEdits() const { return tracksManuallyEdited.value_or(false); }
    bool isExcludedFromMulticam() const { return isExcludedFromMulticamFlag.value_or(false); }
    bool shouldGenerateProjectRateClip() const {
        return generateProjectRateClipFlag.value_or(false);
    }
    // pictureClapAnchorSeconds − audioAnchorOffsetInAudioSeconds when both are present.
    std::optional<double> syncOffsetFromAnchors() const;
    // The clap as a time in the camera clip: the picture clap, else the audio anchor mapped
    // through the primary match's offset and the manual offset.
    std::optional<double> resolvedClapPointSeconds() const;

    friend bool operator==(const SyncGroup& a, const SyncGroup& b) { return a.id == b.id; }

    // The stored fields, once each, in the order of the JSON form: calls
    // `visit(field, member...)` with that field's member of every group given. Writing,
    // reading and the tests' field-by-field comparison all walk this one list.
    template <typename Visit, typename... Groups>
    static void forEachField(Visit&& visit, Groups&... groups);

    // Throws JsonEncodeError for a number that is not finite (rates excepted: left out).
    nlohmann::json toJson(JsonDateForm dateForm = JsonDateForm::iso8601) const;
    // Strict reading; a missing required key fails with a JsonDecodeError naming it.
    static SyncGroup fromJson(const nlohmann::json& value,
                              JsonDateForm dateForm = JsonDateForm::iso8601);

    // The list form of groups.json (one JSON array).
    static nlohmann::json listToJson(const std::vector<SyncGroup>& groups,
                                     JsonDateForm dateForm = JsonDateForm::iso8601);
    static std::vector<SyncGroup> listFromJson(const nlohmann::json& value,
                                               JsonDateForm dateForm = JsonDateForm::iso8601);
};

template <typename Visit, typename... Groups>
void SyncGroup::forEachField(Visit&& visit, Groups&... groups) {
    using F = RecordField;
    visit(F{"id"}, groups.id...);
    visit(F{"video"}, groups.video...);
    visit(F{"audioMatches"}, groups.audioMatches...);
    visit(F{"matchStatus"}, groups.matchStatus...);
    visit(F{"clipName"}, groups.clipName...);
    visit(F{"aleMetadata"}, groups.aleMetadata...);
    visit(F{"lockitMetadata"}, groups.lockitMetadata...);
    visit(F{"algorithmExcludedTracks"}, groups.algorithmExcludedTracks...);
    visit(F{"manualActiveTracks"}, groups.manualActiveTracks...);
    visit(F{"tracksManuallyEdited"}, groups.tracksManuallyEdited...);
    visit(F{"manualBlockOverrides"}, groups.manualBlockOverrides...);
    visit(F{"manualAudioOffsetSeconds"}, groups.manualAudioOffsetSeconds...);
    visit(F{"audioAnchorOffsetInAudioSeconds"}, groups.audioAnchorOffsetInAudioSeconds...);
    visit(F{"isApproved"}, groups.isApproved...);
    visit(F{"pictureClapAnchorSeconds"}, groups.pictureClapAnchorSeconds...);
    visit(F{"isLocked"}, groups.isLocked...);
    visit(F{"lockedAtAudioAnchor"}, groups.lockedAtAudioAnchor...);
    visit(F{"lockedAtPictureAnchor"}, groups.lockedAtPictureAnchor...);
    visit(F{"lockedAtManualOffset"}, groups.lockedAtManualOffset...);
    visit(F{"syncMethod"}, groups.syncMethod...);
    visit(F{"generateNativeMOSClip"}, groups.generateNativeMOSClip...);
    visit(F{"nativeMOSNameSuffix"}, groups.nativeMOSNameSuffix...);
    visit(F{"generateProjectRateClipFlag"}, groups.generateProjectRateClipFlag...);
    visit(F{"projectRateNameSuffix"}, groups.projectRateNameSuffix...);
    visit(F{"manualClipName"}, groups.manualClipName...);
    visit(F{"isPickup"}, groups.isPickup...);
    visit(F{"isExcludedFromExport"}, groups.isExcludedFromExport...);
    visit(F{"isExcludedFromMulticamFlag"}, groups.isExcludedFromMulticamFlag...);
    visit(F{"masterGainDB"}, groups.masterGainDB...);
    visit(F{"measuredLUFS"}, groups.measuredLUFS...);
    visit(F{"masterGainAuto"}, groups.masterGainAuto...);
}

}  // namespace korvel
