// The calibration document: every permutation as a synchronized clip over the same source.
#include <cmath>

#include "core/services/calibration/smart_audio_calibration.h"
#include "core/services/export/fcpxml_dtd_fixer.h"
#include "services/export/export_internal.h"
#include "zephrane/document/fcpxml.h"
#include "zephrane/model/adjust/adjust_audio_video.h"
#include "zephrane/model/adjust/audio/adjust_enhancements.h"
#include "zephrane/model/adjust/audio/adjust_voice_isolation.h"
#include "zephrane/model/clips/asset_clip.h"
#include "zephrane/model/clips/audio.h"
#include "zephrane/model/clips/clip.h"
#include "zephrane/model/clips/sync_clip.h"
#include "zephrane/model/clips/sync_source.h"
#include "zephrane/model/library/library.h"
#include "zephrane/model/resources/asset.h"
#include "zephrane/model/resources/format.h"
#include "zephrane/model/resources/resources.h"

namespace korvel {

using namespace zephrane;

namespace {

constexpr const char* calibrationRole = "dialogue.Calibration";

Format format1080p24(const std::string& id) {
    Format format;
    format.id = ID(id);
    format.name = VideoFormat::FFVideoFormat1080p24;
    format.frameDuration = Time(100, 2400);
    format.width = 1920.0;
    format.height = 1080.0;
    format.colorSpace = VideoColorSpace::rec709();
    return format;
}

struct Timing {
    Time duration;
    Time zero;
};

// The fields every clip of a permutation shares: the whole source from zero, at 24 fps.
template <class ClipElement>
void placeWholeSource(ClipElement& clip, const std::string& name, const Timing& t,
                      const std::string& formatID) {
    clip.name = name;
    clip.offset = t.zero;
    clip.start = t.zero;
    clip.duration = t.duration;
    clip.enabled = true;
    clip.format = IDREF<Format>(formatID);
    clip.tcFormat = TcFormat::ndf;
}

SyncClip permutationClip(const CalibrationPerm& perm, const Timing& t) {
    const std::string name = "Calib_" + perm.filenameTag();

    Audio audio;
    audio.ref = IDREF<AudioResource>("r5");
    audio.name = "CalibrationAudio";
    audio.offset = t.zero;
    audio.start = t.zero;
    audio.duration = t.duration;
    audio.enabled = true;
    audio.srcID = 1;
    audio.role = AudioRole(calibrationRole);
    audio.srcCh = std::vector<int64_t>{1};

    Clip clip;
    clip.lane = -1;
    placeWholeSource(clip, name, t, "r3");
    clip.item = ClipItem(std::move(audio));

    AssetClip picture;
    picture.ref = IDREF<Asset>("r4");
    placeWholeSource(picture, name, t, "r2");
    picture.srcEnable = AssetClipSrcEnable::all;
    picture.videoRole = VideoRole::video();
    AdjustAudioVideo conform;
    conform.conform = AdjustConform(ConformType::fill);
    *picture.adjust = conform;
    picture.anchored = std::vector<AnchorItem>{AnchorItem(std::move(clip))};

    AdjustAudioEnhanced effects;
    if (perm.loudnessAmount > 0) {
        effects.loudness = AdjustLoudness(static_cast<double>(perm.loudnessAmount),
                                          static_cast<double>(perm.uniformity));
    }
    if (perm.voiceIsoAmount > 0) {
        effects.voiceIsolation = AdjustVoiceIsolation(static_cast<double>(perm.voiceIsoAmount));
    }
    AudioRoleSource roleSource(AudioRole(calibrationRole), std::nullopt, std::nullopt, true, true,
                               std::move(effects));

    SyncClip sync;
    placeWholeSource(sync, name, t, "r1");
    sync.item = SyncClipItem(std::move(picture));
    sync.syncSources = std::vector<SyncSource>{
        SyncSource(SyncSourceID::connected, std::vector<AudioRoleSource>{std::move(roleSource)})};
    return sync;
}

}  // namespace

std::string SmartAudioCalibration::buildFCPXML(const std::filesystem::path& sourceURL,
                                               const std::filesystem::path& videoURL,
                                               double sourceDurationSeconds,
                                               double sourceSampleRate,
                                               const std::vector<CalibrationPerm>& perms,
                                               const std::string& eventName) const {
    const auto frames = static_cast<int64_t>(std::floor(sourceDurationSeconds * 24));
    const Timing timing{Time(frames * 100, 2400), Time(0, 1)};

    Format undefinedRate;
    undefinedRate.id = ID("r3");
    undefinedRate.name = VideoFormat::FFVideoFormatRateUndefined;

    Asset video;
    video.id = ID("r4");
    video.name = "CalibrationVideo";
    video.start = timing.zero;
    video.duration = timing.duration;
    video.hasVideo = true;
    video.format = IDREF<Format>("r2");
    video.videoSources = 1;
    video.mediaReps = std::vector<MediaRep>{exporting::originalMedia(videoURL)};

    Asset audio;
    audio.id = ID("r5");
    audio.name = "CalibrationAudio";
    audio.start = timing.zero;
    audio.duration = timing.duration;
    audio.hasAudio = true;
    audio.audioSources = 1;
    audio.audioChannels = 1;
    audio.audioRate = Hertz{static_cast<int64_t>(sourceSampleRate)};
    audio.mediaReps = std::vector<MediaRep>{exporting::originalMedia(sourceURL)};

    std::vector<ResourceItem> resources;
    resources.emplace_back(format1080p24("r1"));
    resources.emplace_back(format1080p24("r2"));
    resources.emplace_back(std::move(undefinedRate));
    resources.emplace_back(std::move(video));
    resources.emplace_back(std::move(audio));

    std::vector<EventItem> clips;
    for (const auto& perm : perms) clips.emplace_back(permutationClip(perm, timing));
    std::vector<LibraryItem> events;
    events.emplace_back(Event(eventName, std::nullopt, std::move(clips)));
    Library library(std::nullopt, std::nullopt, std::move(events));
    FCPXML root(FCPXMLVersion::v1_14, std::nullopt, Resources(std::move(resources)),
                std::vector<FCPXMLItem>{FCPXMLItem(std::move(library))});

    const XMLNodePtr document = root.toXMLDocument();
    FCPXMLDTDFixer::fix(document);
    return document->xmlString(true);
}

}  // namespace korvel
