#pragma once
// Every option of one FCPXML export, its result record and its error.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/media_asset.h"
#include "core/models/sync_group.h"
#include "core/platform/uuid.h"
#include "core/services/smart_audio/smart_audio_model.h"
#include "core/utilities/group_naming.h"
#include "zephrane/model/base/fcpxml_version.h"

namespace korvel {

class UserDefaults;

// Which notes make up the exported note.
enum class NotesSource { video, audio, both, none };
// The codec the multicam format names; `auto_` follows the source clips.
enum class MulticamCodec { auto_, proRes422HQ, proRes422, proRes422LT, proRes422Proxy, proRes4444, h264 };
// The project format's frame size: the source video's, or the fixed container.
enum class VideoResolutionMode { useVideoFrameSize, useAlternateFrameSize };
// How a picture sits in the project frame.
enum class SpatialConformType { fill, fit, none };
// Which span a synchronized clip covers.
enum class TrimMode { commonDuration, videoDuration, noTrim };

// Each option: its raw value (what the settings store holds) and label; `allCases<T>()` in
// declaration order; `optionFromRawValue<T>` accepts exactly the raw values (case-sensitive).
std::string_view rawValue(NotesSource value);
std::string_view label(NotesSource value);
std::string_view rawValue(MulticamCodec value);
std::string_view label(MulticamCodec value);
std::string_view rawValue(VideoResolutionMode value);
std::string_view label(VideoResolutionMode value);
std::string_view rawValue(SpatialConformType value);
std::string_view label(SpatialConformType value);
std::string_view rawValue(TrimMode value);
std::string_view label(TrimMode value);

template <typename T>
const std::vector<T>& allCases();

template <typename T>
std::optional<T> optionFromRawValue(std::string_view raw) {
    for (T value : allCases<T>())
        if (rawValue(value) == raw) return value;
    return std::nullopt;
}

struct ExportSettings {
    std::string eventName;
    double frameRate = 24;         // project format rate; assumed for clips of unknown rate
    double projectFrameRate = 24;  // offspeed clips are retimed against it
    int64_t outputWidth = 1920;
    int64_t outputHeight = 1080;
    zephrane::FCPXMLVersion fcpxmlVersion = zephrane::FCPXMLVersion::v1_14;
    std::string audioBaseRole = "dialogue";
    std::map<int64_t, std::string> subroleMap;  // track number (from 1) → subrole
    // The channel (from 1) the probe reads linear timecode from, when it reads it.
    std::optional<int64_t> ltcChannel;
    int64_t defaultAudioTracks = 2;
    bool generateMulticam = false;
    bool generateSyncClips = true;
    std::map<Uuid, SmartAudioResult> smartAudioResults;
    bool wrapMOSInSyncClip = true;
    VideoResolutionMode videoResolution = VideoResolutionMode::useVideoFrameSize;
    int64_t alternateWidth = 1920;
    int64_t alternateHeight = 1080;
    SpatialConformType spatialConform = SpatialConformType::fill;
    bool overrideAnamorphic = false;  // kept for the settings view; the export ignores it
    TrimMode trimMode = TrimMode::commonDuration;
    std::optional<std::filesystem::path> atmoFileURL;
    std::string atmoAudioRole = "effects.atmosphere";
    double atmoDurationSeconds = 180;
    bool generateNativeMOSForOffspeed = false;
    std::string nativeMOSSuffix = "[{fps} FPS]";
    bool separateEventForNativeMOS = false;
    std::string nativeMOSEventName = "Native MOS";
    bool wrapNativeMOSInSyncClip = false;
    bool generateProjectRateForOffspeed = false;
    std::string projectRateSuffix = "{fps}fps";
    bool separateEventForProjectRate = false;
    std::string projectRateEventName = "Project Rate";
    bool offspeedAutoKeyword = true;
    bool generateRawMediaEvent = true;
    std::string rawMediaEventName = "Source Media";
    bool splitEventsByScene = false;
    std::string eventNamePattern = "{eventName} {scene:3}";
    NotesSource notesSource = NotesSource::both;
    std::string notesVideoPrefix = "V:";
    std::string notesAudioPrefix = "A:";
    std::string metadataPrefix;
    MulticamCodec multicamCodec = MulticamCodec::auto_;
    double globalAudioOffsetSeconds = 0;
    std::optional<std::string> globalAudioOffsetStartingFromFilename;
    std::optional<std::string> globalAudioOffsetStartingFromTC;
    GroupNaming::Source clipNamingSource = GroupNaming::Source::sceneTake;
    std::optional<std::string> customNamingPattern;
    std::string namingSeparator = "-";
    bool experimentalVolumeKeyframes = false;

    // What the caller knows, besides the store.
    struct DefaultsInput {
        std::string eventName;
        std::optional<MediaAsset> sourceVideo;
        std::optional<int64_t> aspectAnchorWidth;
        bool generateMulticam = false;
        std::vector<SyncGroup> groups;
        std::map<Uuid, SmartAudioResult> smartAudioResults;
        std::optional<std::filesystem::path> atmoFileURL;
        std::optional<std::string> atmoAudioRoleOverride;
        std::optional<double> atmoDurationOverride;
        std::string metadataPrefix;
    };
    // Every field from the settings store (never written) and the caller's input; every
    // absent or unrecognised value falls back, so this never fails.
    static ExportSettings fromUserDefaults(const UserDefaults& defaults, const DefaultsInput& input);
};

// The outcome of one export.
struct ExportResult {
    std::string fcpxmlString;
    int64_t syncClipCount = 0;
    int64_t multicamCount = 0;
    std::vector<std::string> warnings;  // in the order they arose
};

// Nothing left to export: "No sync groups to export", followed after ": " by why, when known.
class ExportError : public std::runtime_error {
  public:
    enum class Code { noGroups };
    explicit ExportError(Code code);
    ExportError(Code code, const std::string& reason);
    Code code() const { return code_; }

  private:
    Code code_;
};

}  // namespace korvel
