#pragma once
// The FCPXML export: builds one document from the sync groups and wild tracks under the export
// settings. Stateless; every export runs synchronously inside one call.
//
// This header names the document model's elements without including them, so that a file that
// only exports, or asks for names and times, does not build the model's templates. The structs
// that hold model values are defined in fcpxml_exporter_model.h, which the export's own sources
// and the tests that build model values include.
#include <cstdint>
#include <map>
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

namespace zephrane {
class FCPXML;
template <class G>
class Embedded;
struct AdjustAudioVideo;
class AudioRoleSource;
struct AnchorItem;
struct AssetClip;
struct MCClip;
struct SyncClip;
struct TimeMap;
struct Event;
struct EventItem;
struct ResourceItem;
}  // namespace zephrane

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

namespace exporting {
struct ResourceList;
}

// A volume keyframe of the Smart Audio routing: seconds on the analysis axis (from the
// recording's first sample), a linear gain and an interpolation ("easeIn", "easeOut", "linear").
struct VolumeKeyframe {
    double time = 0;
    double value = 0;
    std::string interp;
    friend bool operator==(const VolumeKeyframe&, const VolumeKeyframe&) = default;
};

class FCPXMLExporter {
  public:
    // The whole export: throws ExportError when no group is left after the exclusions, and
    // passes on the document model's errors. `store` holds the production-field mapping.
    static ExportResult exportDocument(const std::vector<SyncGroup>& groups,
                                       const std::vector<WildTrack>& wildTracks,
                                       const ExportSettings& settings, const UserDefaults& store);
    // The document model that exportDocument writes; its warnings and counts go into `result`.
    static zephrane::FCPXML documentModel(const std::vector<SyncGroup>& groups,
                                          const std::vector<WildTrack>& wildTracks,
                                          const ExportSettings& settings, const UserDefaults& store,
                                          ExportResult& result);

    // --- Times on the frame grid of a rate -------------------------------------------------
    // A rate more than 0.01 from its nearest whole number n runs on the 1000/1001 grid (frames
    // of 1001/(n·1000) s); any other rate on frames of 1/n s. Positions become frames by
    // rounding the exact product with the grid rate to the nearest frame (halves away from
    // zero), so a time on the grid stays on its frame at 23.976, 29.97 and 59.94; lengths by
    // `wholeFrames`.
    static zephrane::Time frameDurationTime(double fps);
    static int64_t frameCount(double seconds, double fps);
    // The whole frames a length holds, rounded down, so that a length never claims more media
    // than the file has.
    static int64_t wholeFrames(double seconds, double fps);
    static zephrane::Time timeFromFrames(int64_t frames, double fps);
    // The timecode's own frame count at its timecode rate, placed on the grid of `fps`; none
    // for an absent or unreadable text.
    static std::optional<zephrane::Time> timecodeToTime(const std::optional<std::string>& text,
                                                        double fps);
    // A file's start label, read at its own rate and numbering when it carries them.
    static std::optional<zephrane::Time> timecodeToTime(const std::optional<StartTimecode>& start,
                                                        double fps);
    // Whole frames (rounded down), one at least; none when absent or not above zero.
    static std::optional<zephrane::Time> durationTime(std::optional<double> seconds, double fps);
    // Whole frames; magnitudes below 0.0001 s are zero.
    static zephrane::Time manualOffsetTime(double seconds, double fps);
    // From a non-zero bext time reference exactly (samples ÷ whole sample rate, 48 kHz when
    // unknown), else the start timecode at the rate it was written at.
    static std::optional<zephrane::Time> audioStartTime(const MediaAsset& audio);
    // 29.97 and 59.94 (the 1000/1001 rates of 30 and 60): the rates that can count in
    // drop-frame; whether a clip does is its camera's timecode's own choice.
    static bool isDropFrame(double fps);

    // --- Roles --------------------------------------------------------------------------------
    // 1 "Mix", 2 "Boom", t "Lav t−2".
    static std::string defaultSubrole(int64_t track);
    // "<base role>.<iXML track name>", else "<base role>.<subrole of the map or the default>".
    static std::string audioRoleName(int64_t track, const MediaAsset& audio,
                                     const ExportSettings& settings);
    // The name the recorder gave a track: that of the first iXML track of the channel, when
    // it is not empty.
    static std::optional<std::string> recorderTrackName(int64_t track, const MediaAsset& audio);
    // Whether a track carries timecode, not sound: the recorder named it so (LTC, TC, Timecode,
    // SMPTE), or the recording's start was read from linear timecode on that channel.
    static bool carriesTimecode(int64_t track, const MediaAsset& audio,
                                const ExportSettings& settings);
    // The role of a timecode track: a role of its own, so that it stays out of the dialogue
    // and an editor turns it off with one switch.
    static constexpr const char* kTimecodeRole = "timecode";

    // --- Notes and production metadata -----------------------------------------------------------
    static LockitMappedItems lockitMappedItems(const SyncGroup& group, const ExportSettings& settings,
                                               const UserDefaults& store);
    static std::optional<std::string> bestSceneAleIxml(const SyncGroup& group);
    static std::optional<std::string> bestTakeAleIxml(const SyncGroup& group);
    static std::optional<std::string> buildNotesString(const SyncGroup& group,
                                                       const ExportSettings& settings,
                                                       const std::vector<std::string>& lockitVideoNotes);

    // --- Synchronized, MOS and offspeed clips ----------------------------------------------------
    struct AudioChain;
    // The recordings under the picture (the first wrapped in a clip on lane −1, its further
    // channels and the further recordings on the lanes below) and one role source per channel.
    static AudioChain buildAudioChain(const SyncGroup& group,
                                      const std::vector<std::string>& audioAssetIDs,
                                      const std::string& audioFormatID, double fps,
                                      const ExportSettings& settings);
    // The global offset when the clip is not before the starting file name or timecode.
    static double effectiveGlobalAudioOffset(const SyncGroup& group, const ExportSettings& settings,
                                             double fps);
    // The group's master gain as the volume of the clip's adjustment set (two decimals; left
    // unset within 0.01 dB, when the clip's set stays as made).
    static void setMasterGainAdjustment(zephrane::Embedded<zephrane::AdjustAudioVideo>& set,
                                        const SyncGroup& group);
    // Retiming of sensor-rate offspeed picture to the project rate.
    static std::optional<zephrane::TimeMap> buildTimeMap(const SyncGroup& group, double projectFPS);
    // "Offspeed 120fps".
    static std::string offspeedRateKeywordValue(const SyncGroup& group);

    struct ClipResources {
        std::string videoAssetID;
        std::vector<std::string> audioAssetIDs;
        std::string altFormatID;
        std::string nativeFormatID;
        std::string audioFormatID;
    };
    static std::optional<zephrane::SyncClip> buildSyncClip(const SyncGroup& group,
                                                           const ClipResources& ids,
                                                           const std::string& fcpName,
                                                           const ExportSettings& settings,
                                                           const UserDefaults& store);
    static std::optional<zephrane::SyncClip> buildProjectRateSyncClip(
        const SyncGroup& group, const ClipResources& ids, const std::string& fcpName,
        const ExportSettings& settings, const UserDefaults& store);
    // A picture-only synchronized clip of a group without sound; declares its own format and
    // asset. None (and no resources) without a usable video duration.
    static std::optional<zephrane::SyncClip> buildMOSSyncClipWrapper(
        const SyncGroup& group, exporting::ResourceList& resources, const std::string& altFormatID,
        const std::string& fcpName, const ExportSettings& settings, const UserDefaults& store);
    static zephrane::AssetClip buildNativeMOSClip(const SyncGroup& group,
                                                  const std::string& videoAssetID,
                                                  const std::string& fcpName,
                                                  const ExportSettings& settings);

    // --- Multicam ------------------------------------------------------------------------------
    // Clusters of groups whose cameras rolled at once on the same day, or across midnight (the
    // later on the next day): the anchor first.
    // Each clip is compared only with the clips that start near it, so a day of thousands of
    // takes clusters in n log n.
    static std::vector<std::vector<Uuid>> findMulticamGroups(const std::vector<SyncGroup>& groups);
    static std::vector<std::vector<Uuid>> findMulticamGroups(
        const std::vector<const SyncGroup*>& groups);
    static std::string deriveCameraName(const MediaAsset& video, int64_t index);
    static std::string resolveMulticamCodec(MulticamCodec requested,
                                            const std::vector<MediaAsset>& sources);
    // A group and its synchronized clip, as the event shows it (the group outlives the pair).
    struct MulticamPair;
    // A multicam's media resource and the clip that refers to it.
    struct Multicam;
    static std::optional<Multicam> buildMulticam(const std::vector<MulticamPair>& clips,
                                                 const std::string& altFormatID,
                                                 const std::map<Uuid, std::string>& clipNames,
                                                 const ExportSettings& settings,
                                                 exporting::ResourceList& resources);

    // --- Events --------------------------------------------------------------------------------
    static std::optional<Uuid> multicamBucketGroupID(
        const std::vector<SyncGroup>& angles, const std::map<Uuid, std::string>& sceneBucketByGroupID,
        bool splitEnabled, std::vector<std::string>& warnings);
    static std::vector<zephrane::Event> assembleSceneEvents(
        const std::vector<zephrane::EventItem>& items,
        const std::vector<std::optional<std::string>>& bucketKeyByIndex,
        const std::string& fallbackEventName);
    static std::map<Uuid, std::string> rawMediaReusableAudioAssetIDs(
        const std::vector<SyncGroup>& groups,
        const std::map<Uuid, std::vector<std::string>>& audioAssetIDsByGroup);
    static zephrane::AssetClip rawVideoAssetClip(const SyncGroup& group,
                                                 const std::map<Uuid, std::string>& videoAssetIDByGroup,
                                                 exporting::ResourceList& resources,
                                                 const ExportSettings& settings);
    static zephrane::AssetClip rawAudioAssetClip(const MediaAsset& audio,
                                                 const std::map<Uuid, std::string>& reusableAudioIDs,
                                                 exporting::ResourceList& resources,
                                                 const ExportSettings& settings);

    // --- Volume keyframes ------------------------------------------------------------------------
    static std::vector<VolumeKeyframe> keyframesFromBlocks(
        const std::vector<BlockDecision>& blocks, int64_t trackIndex, double rampSeconds);
    static std::vector<VolumeKeyframe> keyframesFromLegacySegments(
        const std::vector<WindowedBestSegment>& segments, int64_t trackIndex, double rampSeconds);

    // --- Names --------------------------------------------------------------------------------
    // Why a camera clip that reached the export has no clip of its own in the document; none
    // when it gets one (a synchronized clip or a MOS clip).
    static std::optional<std::string> reasonLeftOut(const SyncGroup& group);
    // Every group's clip name, as every view shows it (ClipNames::names).
    static std::map<Uuid, std::string> exportClipNames(const std::vector<SyncGroup>& groups,
                                                       const ExportSettings& settings);
};

}  // namespace korvel
