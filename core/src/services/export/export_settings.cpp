#include "core/services/export/export_settings.h"

#include <algorithm>
#include <cmath>

#include "core/platform/user_defaults.h"
#include "core/services/probe/probe_cache.h"
#include "core/services/export/project_frame_rate_resolver.h"
#include "core/utilities/aspect_ratio.h"

namespace korvel {

std::string_view rawValue(NotesSource value) {
    switch (value) {
        case NotesSource::video: return "video";
        case NotesSource::audio: return "audio";
        case NotesSource::both: return "both";
        case NotesSource::none: return "none";
    }
    return "both";
}
std::string_view label(NotesSource value) {
    switch (value) {
        case NotesSource::video: return "Video only";
        case NotesSource::audio: return "Audio only";
        case NotesSource::both: return "Video + Audio";
        case NotesSource::none: return "None";
    }
    return "Video + Audio";
}

std::string_view rawValue(MulticamCodec value) {
    switch (value) {
        case MulticamCodec::auto_: return "auto";
        case MulticamCodec::proRes422HQ: return "Apple ProRes 422 HQ";
        case MulticamCodec::proRes422: return "Apple ProRes 422";
        case MulticamCodec::proRes422LT: return "Apple ProRes 422 LT";
        case MulticamCodec::proRes422Proxy: return "Apple ProRes 422 Proxy";
        case MulticamCodec::proRes4444: return "Apple ProRes 4444";
        case MulticamCodec::h264: return "H.264";
    }
    return "auto";
}
std::string_view label(MulticamCodec value) {
    if (value == MulticamCodec::auto_) return "Auto (from source, fallback ProRes LT)";
    return rawValue(value);
}

std::string_view rawValue(VideoResolutionMode value) {
    return value == VideoResolutionMode::useAlternateFrameSize ? "alternate" : "video";
}
std::string_view label(VideoResolutionMode value) {
    return value == VideoResolutionMode::useAlternateFrameSize ? "Alternate (fixed)"
                                                                : "Native (per-clip)";
}

std::string_view rawValue(SpatialConformType value) {
    switch (value) {
        case SpatialConformType::fill: return "fill";
        case SpatialConformType::fit: return "fit";
        case SpatialConformType::none: return "none";
    }
    return "fill";
}
std::string_view label(SpatialConformType value) {
    switch (value) {
        case SpatialConformType::fill: return "Fill (crop)";
        case SpatialConformType::fit: return "Fit (letterbox)";
        case SpatialConformType::none: return "None (native)";
    }
    return "Fill (crop)";
}

std::string_view rawValue(TrimMode value) {
    switch (value) {
        case TrimMode::commonDuration: return "common";
        case TrimMode::videoDuration: return "video";
        case TrimMode::noTrim: return "none";
    }
    return "common";
}
std::string_view label(TrimMode value) {
    switch (value) {
        case TrimMode::commonDuration: return "Common (trim to shortest)";
        case TrimMode::videoDuration: return "Video duration";
        case TrimMode::noTrim: return "No trim (longest)";
    }
    return "Common (trim to shortest)";
}

template <>
const std::vector<NotesSource>& allCases() {
    static const std::vector<NotesSource> cases{NotesSource::video, NotesSource::audio,
                                                NotesSource::both, NotesSource::none};
    return cases;
}
template <>
const std::vector<MulticamCodec>& allCases() {
    static const std::vector<MulticamCodec> cases{
        MulticamCodec::auto_,       MulticamCodec::proRes422HQ,    MulticamCodec::proRes422,
        MulticamCodec::proRes422LT, MulticamCodec::proRes422Proxy, MulticamCodec::proRes4444,
        MulticamCodec::h264};
    return cases;
}
template <>
const std::vector<VideoResolutionMode>& allCases() {
    static const std::vector<VideoResolutionMode> cases{
        VideoResolutionMode::useVideoFrameSize, VideoResolutionMode::useAlternateFrameSize};
    return cases;
}
template <>
const std::vector<SpatialConformType>& allCases() {
    static const std::vector<SpatialConformType> cases{
        SpatialConformType::fill, SpatialConformType::fit, SpatialConformType::none};
    return cases;
}
template <>
const std::vector<TrimMode>& allCases() {
    static const std::vector<TrimMode> cases{TrimMode::commonDuration, TrimMode::videoDuration,
                                             TrimMode::noTrim};
    return cases;
}

ExportError::ExportError(Code code) : std::runtime_error("No sync groups to export"), code_(code) {}

ExportError::ExportError(Code code, const std::string& reason)
    : std::runtime_error(reason.empty() ? std::string("No sync groups to export")
                                        : "No sync groups to export: " + reason),
      code_(code) {}

namespace {

// The stored text of a key, or the fallback when it holds none (or something else than text).
std::string text(const UserDefaults& defaults, std::string_view key, std::string_view fallback) {
    const auto value = defaults.object(key);
    if (value && value->is_string()) return value->get<std::string>();
    return std::string(fallback);
}

std::optional<std::string> optionalText(const UserDefaults& defaults, std::string_view key) {
    const auto value = defaults.object(key);
    if (value && value->is_string()) return value->get<std::string>();
    return std::nullopt;
}

// True while the key holds no value at all; else the stored boolean.
bool boolTrueWhenAbsent(const UserDefaults& defaults, std::string_view key) {
    if (!defaults.object(key)) return true;
    return defaults.boolValue(key, false);
}

template <typename T>
T option(const UserDefaults& defaults, std::string_view key, T fallback) {
    return optionFromRawValue<T>(text(defaults, key, rawValue(fallback))).value_or(fallback);
}

}  // namespace

ExportSettings ExportSettings::fromUserDefaults(const UserDefaults& defaults,
                                                const DefaultsInput& input) {
    ExportSettings s;
    s.eventName = input.eventName;
    s.generateMulticam = input.generateMulticam;
    s.smartAudioResults = input.smartAudioResults;
    s.atmoFileURL = input.atmoFileURL;
    s.metadataPrefix = input.metadataPrefix;
    s.fcpxmlVersion = zephrane::FCPXMLVersion::v1_14;
    s.defaultAudioTracks = 2;

    // 1. Frame rate.
    const double target = defaults.doubleValue("project.targetFrameRate", 0);
    const double fps = ProjectFrameRateResolver::resolve(input.groups, target).fps;
    s.frameRate = fps;
    s.projectFrameRate = fps;

    // 2. Source frame size.
    const auto& video = input.sourceVideo;
    s.outputWidth = video && video->width ? *video->width : 1920;
    s.outputHeight = video && video->height ? *video->height : 1080;

    // 3. Container size.
    const int64_t storedWidth = defaults.intValue("alternateWidth", 0);
    const int64_t storedHeight = defaults.intValue("alternateHeight", 0);
    int64_t anchor = 1920;
    if (input.aspectAnchorWidth)
        anchor = *input.aspectAnchorWidth;
    else if (video && video->width)
        anchor = *video->width;
    else if (storedWidth >= 1)
        anchor = storedWidth;
    const std::string aspect = text(defaults, "container.aspectRatio", "16:9");
    int64_t width = 0, height = 0;
    if (aspect == "custom") {
        width = storedWidth >= 1 ? storedWidth : 1920;
        height = storedHeight >= 1 ? storedHeight : 1080;
    } else {
        width = anchor;
        height = AspectRatioHelper::heightFromWidth(anchor, aspect);
    }
    s.alternateWidth = width < 1 ? 1920 : width;
    s.alternateHeight = height < 1 ? 1080 : height;

    // 4. Option texts and plain values.
    s.audioBaseRole = text(defaults, "audioBaseRole", "dialogue");
    static const char* const subroles[] = {"Mix",   "Boom",  "Lav 1", "Lav 2",
                                           "Lav 3", "Lav 4", "Lav 5", "Lav 6"};
    for (int track = 1; track <= 8; ++track)
        s.subroleMap[track] =
            text(defaults, "defaultSubrole" + std::to_string(track), subroles[track - 1]);
    if (defaults.boolValue("ltc.enabled", false))
        s.ltcChannel = std::clamp<int64_t>(defaults.intValue("ltc.channelIndex", LtcSettings::kDefaultChannelIndex), -1, 1 << 20) + 1;
    s.videoResolution = text(defaults, "videoResolution", "") == "alternate"
                            ? VideoResolutionMode::useAlternateFrameSize
                            : VideoResolutionMode::useVideoFrameSize;
    s.spatialConform = option(defaults, "spatialConform", SpatialConformType::fill);
    s.trimMode = option(defaults, "trimMode", TrimMode::commonDuration);
    s.overrideAnamorphic = defaults.boolValue("overrideAnamorphic", false);
    s.notesSource = option(defaults, "notes.source", NotesSource::both);
    s.notesVideoPrefix = text(defaults, "notes.videoPrefix", "V:");
    s.notesAudioPrefix = text(defaults, "notes.audioPrefix", "A:");
    s.multicamCodec = option(defaults, "multicam.codec", MulticamCodec::auto_);
    s.clipNamingSource = GroupNaming::sourceFromRawValue(text(defaults, "clipNamingSource", ""))
                             .value_or(GroupNaming::Source::sceneTake);
    s.customNamingPattern = text(defaults, "customNamingPattern", "{scene}-{take}");
    s.namingSeparator = text(defaults, "namingSeparator", "-");

    s.generateNativeMOSForOffspeed = defaults.boolValue("offspeed.generateNativeMOS", false);
    s.nativeMOSSuffix = text(defaults, "offspeed.suffix", "[{fps} FPS]");
    s.separateEventForNativeMOS = defaults.boolValue("offspeed.separateEvent", false);
    s.nativeMOSEventName = text(defaults, "offspeed.eventName", "Native MOS");
    s.generateProjectRateForOffspeed = defaults.boolValue("offspeed.generateProjectRate", false);
    s.projectRateSuffix = text(defaults, "offspeed.projectRateSuffix", "{fps}fps");
    s.separateEventForProjectRate = defaults.boolValue("offspeed.projectRateSeparateEvent", false);
    s.projectRateEventName = text(defaults, "offspeed.projectRateEventName", "Project Rate");
    s.wrapNativeMOSInSyncClip = defaults.boolValue("offspeed.wrapNativeMOSInSyncClip", false);
    s.offspeedAutoKeyword = boolTrueWhenAbsent(defaults, "offspeed.autoKeyword");

    s.experimentalVolumeKeyframes = defaults.boolValue("export.experimentalVolumeKeyframes", false);
    s.wrapMOSInSyncClip = boolTrueWhenAbsent(defaults, "export.wrapMOSInSyncClip");
    s.splitEventsByScene = defaults.boolValue("export.splitEventsByScene", false);
    s.eventNamePattern = text(defaults, "export.eventNamePattern", "{eventName} {scene:3}");
    s.generateSyncClips = boolTrueWhenAbsent(defaults, "generateSyncClips");
    s.generateRawMediaEvent = boolTrueWhenAbsent(defaults, "export.generateRawMediaEvent");
    s.rawMediaEventName = text(defaults, "export.rawMediaEventName", "Source Media");

    // 5. Room tone.
    s.atmoAudioRole = input.atmoAudioRoleOverride
                          ? *input.atmoAudioRoleOverride
                          : text(defaults, "atmo.audioRole", "effects.atmosphere");
    const double duration = input.atmoDurationOverride
                                ? *input.atmoDurationOverride
                                : defaults.doubleValue("atmo.duration", 0);
    s.atmoDurationSeconds = duration > 0 ? duration : 180;

    // 6. Global audio offset: frames at the project rate.
    const int64_t frames = defaults.intValue("globalAudioOffset.frames", 0);
    s.globalAudioOffsetSeconds = fps > 0 ? static_cast<double>(frames) / fps : 0;
    const std::string mode = text(defaults, "globalAudioOffset.startMode", "all");
    if (mode == "fromFilename")
        s.globalAudioOffsetStartingFromFilename =
            optionalText(defaults, "globalAudioOffset.startFromFilename");
    else if (mode == "fromTC")
        s.globalAudioOffsetStartingFromTC = optionalText(defaults, "globalAudioOffset.startFromTC");
    return s;
}

}  // namespace korvel
