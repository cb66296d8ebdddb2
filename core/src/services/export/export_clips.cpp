// Synchronized clips, their offspeed variants and the picture-only (MOS) clips.
#include <cmath>
#include <cstdio>
#include <sstream>

#include "core/models/offspeed_naming.h"
#include "core/utilities/group_naming.h"
#include "export_internal.h"
#include "zephrane/model/clips/sync_source.h"
#include "zephrane/model/clips/timept.h"

namespace korvel {

using namespace zephrane;
using namespace exporting;

namespace {

double clipRate(const SyncGroup& group, const ExportSettings& settings) {
    const auto rate = group.video.projectFrameRate;
    return rate && *rate > 0 ? *rate : settings.projectFrameRate;
}

// The picture of a synchronized clip: the camera asset at the clip's start.
AssetClip videoClip(const SyncGroup& group, const std::string& assetID,
                    const std::optional<std::string>& formatID, const Time& start,
                    const Time& duration, double fps, const ExportSettings& settings) {
    AssetClip clip;
    clip.ref = IDREF<Asset>(assetID);
    clip.offset = start;
    clip.name = group.video.filename();
    clip.start = start;
    clip.duration = duration;
    clip.enabled = true;
    clip.srcEnable = AssetClipSrcEnable::all;
    if (formatID) clip.format = IDREF<Format>(*formatID);
    clip.tcFormat = tcFormatFor(fps, group.video.startTimecode);
    clip.videoRole = VideoRole::video();
    setConformAdjustment(*clip.adjust, settings.spatialConform);
    return clip;
}

SyncClip syncClipAround(const SyncGroup& group, AssetClip video, const std::string& name,
                        const ClipSpan& span, const std::string& altFormatID, double fps) {
    SyncClip clip;
    clip.offset = span.start;
    clip.name = name;
    clip.start = span.start;
    clip.duration = span.duration;
    clip.enabled = true;
    clip.format = IDREF<Format>(altFormatID);
    clip.tcFormat = tcFormatFor(fps, group.video.startTimecode);
    FCPXMLExporter::setMasterGainAdjustment(clip.adjust, group);
    clip.item = SyncClipItem(std::move(video));
    return clip;
}

// A picture on the clip's grid kept inside its camera asset, which lies on the camera's own
// grid: when the two rates differ, the nearest frame of the clip's grid may fall before the
// file's first frame, so the picture starts on the first whole frame inside the file and ends
// on the last.
void keepInsideAsset(const SyncGroup& group, const ExportSettings& settings, double fps,
                     Time& start, Time& duration) {
    const double fileRate = group.video.frameRate.value_or(settings.frameRate);
    const auto assetStart = FCPXMLExporter::timecodeToTime(group.video.startTimecode, fileRate);
    const auto assetLength = FCPXMLExporter::durationTime(group.video.durationSeconds, fileRate);
    if (!assetStart || !assetLength) return;
    if (start < *assetStart) start = onGrid(*assetStart, fps, true);
    const Time assetEnd = *assetStart + *assetLength;
    if (assetEnd < start + duration) {
        const Time inside = onGrid(assetEnd, fps, false) - start;
        if (Time() < inside) duration = inside;
    }
}

// The shortest text that reads back to the same number, with at least one decimal.
std::string sourceFpsText(double fps) {
    char buffer[64];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, fps);
        if (std::strtod(buffer, nullptr) == fps) break;
    }
    std::string text = buffer;
    if (text.find_first_of(".eE") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

std::string FCPXMLExporter::offspeedRateKeywordValue(const SyncGroup& group) {
    const double rate = group.video.sensorFrameRate.value_or(group.video.frameRate.value_or(0));
    return "Offspeed " + GroupNaming::formatRate(rate) + "fps";
}

std::optional<TimeMap> FCPXMLExporter::buildTimeMap(const SyncGroup& group, double projectFPS) {
    const MediaAsset& video = group.video;
    if (!video.isOffspeed()) return std::nullopt;
    if (video.sourceRateDomain() != SourceRateDomain::sensorRate) return std::nullopt;
    const auto real = video.realDurationSeconds();
    if (!real || !(*real > 0)) return std::nullopt;
    const double factor = *video.sensorFrameRate / *video.projectFrameRate;
    if (!(factor > 0)) return std::nullopt;
    const auto value = durationTime(*real, projectFPS);
    const auto time = durationTime(factor * *real, projectFPS);
    if (!value || !time) return std::nullopt;
    return TimeMap(FrameSampling::floor, true,
                   {Timept(Time(), Time(), TimeptInterpolation::linear, std::nullopt, std::nullopt),
                    Timept(*time, *value, TimeptInterpolation::linear, std::nullopt, std::nullopt)});
}

std::optional<SyncClip> FCPXMLExporter::buildSyncClip(const SyncGroup& group,
                                                      const ClipResources& ids,
                                                      const std::string& fcpName,
                                                      const ExportSettings& settings,
                                                      const UserDefaults& store) {
    if (ids.audioAssetIDs.empty() || group.audioMatches.empty()) return std::nullopt;
    const double fps = clipRate(group, settings);
    Time start = timecodeToTime(group.video.startTimecode, fps).value_or(Time());
    Time duration = durationOrThousandFrames(group.video.durationSeconds, fps);
    const auto timeMap = buildTimeMap(group, fps);
    if (!timeMap) keepInsideAsset(group, settings, fps, start, duration);

    AssetClip video = videoClip(group, ids.videoAssetID, ids.nativeFormatID, start, duration, fps,
                                settings);
    std::vector<SyncSource> sources;
    if (!timeMap) {
        AudioChain chain = buildAudioChain(group, ids.audioAssetIDs, ids.audioFormatID, fps, settings);
        video.anchored = std::move(chain.anchored);
        sources.emplace_back(SyncSourceID::connected, std::move(chain.audioRoleSources));
    }
    video.timeMap = timeMap;

    const LockitMappedItems mapped = lockitMappedItems(group, settings, store);
    std::vector<MarkerItem> markers{keyword("Synced")};
    for (const std::string& word : mapped.keywords) markers.push_back(keyword(word));
    if (settings.offspeedAutoKeyword && group.video.isOffspeed()) {
        markers.push_back(keyword("Offspeed"));
        markers.push_back(keyword(withoutCommas(offspeedRateKeywordValue(group))));
        if (timeMap) markers.push_back(keyword("Slow Motion"));
    }

    // A retimed clip carries no sound, so every trim mode keeps its picture.
    SyncClip clip =
        syncClipAround(group, std::move(video), fcpName,
                       trimmedSpan(group, settings, fps, start, duration, !timeMap.has_value()),
                       ids.altFormatID, fps);
    clip.markers = std::move(markers);
    clip.syncSources = std::move(sources);
    clip.metadata = Metadata(clipMetadataItems(group, settings, store, mapped));
    return clip;
}

std::optional<SyncClip> FCPXMLExporter::buildProjectRateSyncClip(const SyncGroup& group,
                                                                 const ClipResources& ids,
                                                                 const std::string& fcpName,
                                                                 const ExportSettings& settings,
                                                                 const UserDefaults& store) {
    if (ids.audioAssetIDs.empty() || group.audioMatches.empty()) return std::nullopt;
    const double fps = clipRate(group, settings);
    Time start = timecodeToTime(group.video.startTimecode, fps).value_or(Time());
    Time duration = durationOrThousandFrames(group.video.durationSeconds, fps);
    keepInsideAsset(group, settings, fps, start, duration);

    AssetClip video = videoClip(group, ids.videoAssetID, ids.nativeFormatID, start, duration, fps,
                                settings);
    AudioChain chain = buildAudioChain(group, ids.audioAssetIDs, ids.audioFormatID, fps, settings);
    video.anchored = std::move(chain.anchored);

    const LockitMappedItems mapped = lockitMappedItems(group, settings, store);
    std::vector<MarkerItem> markers;
    for (const std::string& word : mapped.keywords) markers.push_back(keyword(word));
    if (settings.offspeedAutoKeyword && group.video.isOffspeed()) {
        markers.push_back(keyword("Offspeed"));
        markers.push_back(keyword(withoutCommas(offspeedRateKeywordValue(group))));
        markers.push_back(keyword("Project Rate"));
    }
    const std::string name = OffspeedNaming::resolveSuffixedName(
        fcpName, group.projectRateNameSuffix.value_or(settings.projectRateSuffix), fps);
    SyncClip clip = syncClipAround(group, std::move(video), name,
                                   trimmedSpan(group, settings, fps, start, duration, true),
                                   ids.altFormatID, fps);
    clip.markers = std::move(markers);
    clip.syncSources = std::vector<SyncSource>{
        SyncSource(SyncSourceID::connected, std::move(chain.audioRoleSources))};
    clip.metadata = Metadata(clipMetadataItems(group, settings, store, mapped));
    return clip;
}

std::optional<SyncClip> FCPXMLExporter::buildMOSSyncClipWrapper(
    const SyncGroup& group, ResourceList& resources, const std::string& altFormatID,
    const std::string& fcpName, const ExportSettings& settings, const UserDefaults& store) {
    const double fps = clipRate(group, settings);
    const Time start = timecodeToTime(group.video.startTimecode, fps).value_or(Time());
    const auto duration = durationTime(group.video.durationSeconds, fps);
    if (!duration) return std::nullopt;

    const std::string assetID = resources.counter.next();
    const std::string formatID = resources.counter.next();
    addCameraResources(resources, assetID, formatID, group.video, fps, start, *duration, settings);

    AssetClip video = videoClip(group, assetID, formatID, start, *duration, fps, settings);
    const LockitMappedItems mapped = lockitMappedItems(group, settings, store);
    std::vector<MarkerItem> markers{keyword("MOS")};
    for (const std::string& word : mapped.keywords) markers.push_back(keyword(word));

    SyncClip clip =
        syncClipAround(group, std::move(video), fcpName, {start, *duration}, altFormatID, fps);
    clip.markers = std::move(markers);
    clip.metadata = Metadata(clipMetadataItems(group, settings, store, mapped));
    return clip;
}

AssetClip FCPXMLExporter::buildNativeMOSClip(const SyncGroup& group, const std::string& videoAssetID,
                                             const std::string& fcpName,
                                             const ExportSettings& settings) {
    const MediaAsset& video = group.video;
    const double native = video.sensorFrameRate.value_or(video.frameRate.value_or(24));
    const std::string name = OffspeedNaming::resolveSuffixedName(
        fcpName, group.nativeMOSNameSuffix.value_or(settings.nativeMOSSuffix), native);
    // The clip shows its camera asset whole, on the asset's own frame grid: timed on the
    // sensor grid it could start a fraction of a frame before the asset's first frame.
    const double fileRate = video.frameRate.value_or(settings.frameRate);
    const Time start = timecodeToTime(video.startTimecode, fileRate).value_or(Time());
    const Time duration = durationOrThousandFrames(video.durationSeconds, fileRate);

    AssetClip clip;
    clip.ref = IDREF<Asset>(videoAssetID);
    clip.offset = start;
    clip.name = name;
    clip.start = start;
    clip.duration = duration;
    clip.enabled = true;
    clip.srcEnable = AssetClipSrcEnable::all;
    clip.tcFormat = tcFormatFor(fileRate, video.startTimecode);
    clip.videoRole = VideoRole::video();
    if (settings.offspeedAutoKeyword && video.isOffspeed()) {
        clip.markers = std::vector<MarkerItem>{
            keyword("Offspeed"), keyword(withoutCommas(offspeedRateKeywordValue(group))),
            keyword("Native MOS")};
    }
    const auto item = [](std::string key, std::string value, std::string display) {
        return MetadataItem("app.korvel.sync.offspeed." + key, MetadataValue::string(std::move(value)),
                            true, std::move(display), std::nullopt, std::string("KorvelSync"));
    };
    clip.metadata = Metadata({item("sourceFps", sourceFpsText(native), "Source FPS"),
                              item("isNativeMOS", "true", "Native MOS Clip"),
                              item("parentSyncClip", fcpName, "Parent Sync Clip")});
    return clip;
}

}  // namespace korvel
