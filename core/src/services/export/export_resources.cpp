// Shared builder helpers, the export's resources and its standalone audio clips.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/platform/file_url.h"
#include "core/services/sync/sync_engine.h"
#include "core/services/sync/take_recordings.h"
#include "core/utilities/filename_utils.h"
#include "core/utilities/timecode_utils.h"
#include "export_internal.h"

namespace korvel::exporting {

using namespace zephrane;

std::string baseName(const MediaAsset& asset) {
    return FilenameUtils::deletingPathExtension(asset.filename());
}

std::string lowerBaseName(const MediaAsset& asset) {
    std::string name = baseName(asset);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

MediaRep originalMedia(const std::filesystem::path& path) {
    MediaRep rep;
    rep.kind = MediaRepKind::original;
    rep.src = fileUrlFromPath(std::filesystem::absolute(path));
    return rep;
}

TcFormat tcFormatFor(double fps, const std::optional<StartTimecode>& timecode) {
    if (!FCPXMLExporter::isDropFrame(fps)) return TcFormat::ndf;
    // A 29.97 or 59.94 camera may count either way; the editing application labels the frames
    // as the flag says, so it must be the camera's own.
    if (timecode) {
        if (timecode->rate) return timecode->rate->dropFrame ? TcFormat::df : TcFormat::ndf;
        if (timecode->text.find_first_of(";.,") != std::string::npos) return TcFormat::df;
    }
    return TcFormat::df;
}

Time thousandFrames(double fps) {
    const long long whole = std::isfinite(fps) ? std::llround(fps) : 24;
    return Time(1000, whole >= 1 ? whole : 24);
}

Time durationOrThousandFrames(std::optional<double> seconds, double fps) {
    if (auto duration = FCPXMLExporter::durationTime(seconds, fps)) return std::move(*duration);
    return thousandFrames(fps);
}

double roundTo2(double value) { return std::round(value * 100) / 100; }

void setConformAdjustment(AdjustAudioVideo& set, SpatialConformType conform) {
    ConformType type = ConformType::fill;
    if (conform == SpatialConformType::fit) type = ConformType::fit;
    if (conform == SpatialConformType::none) type = ConformType::none;
    set.conform = AdjustConform(type);
}

MetadataItem textItem(std::string key, std::string value) {
    return MetadataItem(std::move(key), MetadataValue::string(std::move(value)), false,
                        std::nullopt, std::nullopt, std::nullopt);
}

MarkerItem keyword(std::string value) {
    return MarkerItem(Keyword(std::nullopt, std::nullopt, std::move(value), std::nullopt));
}

std::string withoutCommas(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    return text;
}

Format videoFormat(std::string id, double fps, int64_t width, int64_t height) {
    Format format;
    format.id = ID(std::move(id));
    format.frameDuration = FCPXMLExporter::frameDurationTime(fps);
    format.width = static_cast<double>(width);
    format.height = static_cast<double>(height);
    return format;
}

void addCameraResources(ResourceList& resources, const std::string& assetID,
                        const std::string& formatID, const MediaAsset& video, double fps,
                        std::optional<Time> start, std::optional<Time> duration,
                        const ExportSettings& settings) {
    resources.items.emplace_back(videoFormat(formatID, fps, video.width.value_or(settings.outputWidth),
                                             video.height.value_or(settings.outputHeight)));
    Asset asset;
    asset.id = ID(assetID);
    asset.name = lowerBaseName(video);
    asset.start = std::move(start);
    asset.duration = std::move(duration);
    asset.hasVideo = true;
    asset.format = IDREF<Format>(formatID);
    asset.hasAudio = false;
    asset.videoSources = 1;
    asset.mediaReps = std::vector<MediaRep>{originalMedia(video.url())};
    resources.items.emplace_back(asset);
}

Hertz assetAudioRate(const MediaAsset& audio) {
    const double rate = audio.sampleRate.value_or(48000);
    return Hertz{rate >= 1 && rate < 1e9 ? static_cast<int64_t>(rate) : 48000};
}

Asset recordingAsset(const std::string& id, const MediaAsset& audio, std::optional<Time> duration,
                     const ExportSettings& settings) {
    Asset asset;
    asset.id = ID(id);
    asset.name = lowerBaseName(audio);
    asset.start = FCPXMLExporter::audioStartTime(audio).value_or(Time());
    asset.duration = std::move(duration);
    asset.hasVideo = false;
    asset.hasAudio = true;
    asset.audioSources = 1;
    asset.audioChannels = audio.channelCount.value_or(settings.defaultAudioTracks);
    asset.audioRate = assetAudioRate(audio);
    asset.mediaReps = std::vector<MediaRep>{originalMedia(audio.url())};
    return asset;
}

std::vector<MetadataItem> clipMetadataItems(const SyncGroup& group, const ExportSettings& settings,
                                            const UserDefaults&, const LockitMappedItems& mapped) {
    std::vector<MetadataItem> items;
    items.push_back(textItem("com.apple.proapps.studio.reel",
                             FilenameUtils::deletingPathExtension(
                                 group.video.url().filename().string())));
    std::vector<std::string> keys{"com.apple.proapps.studio.reel"};
    for (const ExportMetadataItem& item : mapped.items) {
        items.push_back(textItem(item.key, item.value));
        keys.push_back(item.key);
    }
    const auto hasKey = [&](const std::string& key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    if (auto scene = FCPXMLExporter::bestSceneAleIxml(group);
        scene && !hasKey("com.apple.proapps.studio.scene"))
        items.push_back(textItem("com.apple.proapps.studio.scene", *scene));
    if (auto take = FCPXMLExporter::bestTakeAleIxml(group);
        take && !hasKey("com.apple.proapps.studio.shot"))
        items.push_back(textItem("com.apple.proapps.studio.shot", *take));
    if (auto note = FCPXMLExporter::buildNotesString(group, settings, mapped.notes);
        note && !note->empty())
        items.push_back(textItem("com.apple.proapps.metadataField.note", *note));
    return items;
}

Time soundShift(const SyncGroup& group, const ExportSettings& settings, double fps) {
    return FCPXMLExporter::manualOffsetTime(group.manualAudioOffsetSeconds, fps) +
           FCPXMLExporter::manualOffsetTime(
               FCPXMLExporter::effectiveGlobalAudioOffset(group, settings, fps), fps);
}

Time clockDay(const MediaAsset& asset) {
    const TimecodeRate rate = SyncEngine::clockRate(asset);
    return Time(rate.framesPerDay() * rate.denominator, rate.numerator);
}

Time nearestByDays(const Time& time, const Time& near, const Time& day) {
    // The whole number of days nearest to the distance, halves rounded up.
    const mpq_class days = (near - time) / day + mpq_class(1, 2);
    mpz_class whole;
    mpz_fdiv_q(whole.get_mpz_t(), days.get_num_mpz_t(), days.get_den_mpz_t());
    if (whole == 0) return time;
    return time + day * mpq_class(whole);
}

Time soundStartUnderPicture(const SyncGroup& group, const MediaAsset& audio, double fps) {
    const auto own = FCPXMLExporter::audioStartTime(audio);
    if (!own) return Time();
    const auto picture = FCPXMLExporter::timecodeToTime(group.video.startTimecode, fps);
    if (!picture) return *own;
    return nearestByDays(*own, *picture, clockDay(audio));
}

std::optional<Time> exactLength(const MediaAsset& audio) {
    if (!audio.durationSeconds || !(*audio.durationSeconds > 0) ||
        !std::isfinite(*audio.durationSeconds))
        return std::nullopt;
    double rate = audio.sampleRate.value_or(48000);
    if (!std::isfinite(rate) || rate < 1 || rate > 1e9) rate = 48000;
    const auto whole = static_cast<int64_t>(std::trunc(rate));
    const double samples = std::round(*audio.durationSeconds * static_cast<double>(whole));
    if (!(samples < 9e18)) return std::nullopt;
    return Time(static_cast<int64_t>(samples), whole);
}

std::optional<Time> recordingClipLength(const MediaAsset& audio, double fps) {
    if (!audio.durationSeconds || !(*audio.durationSeconds > 0)) return std::nullopt;
    if (FCPXMLExporter::wholeFrames(*audio.durationSeconds, fps) < 1) {
        if (auto exact = exactLength(audio)) return exact;
    }
    return FCPXMLExporter::durationTime(audio.durationSeconds, fps);
}

Time recordingClipLengthOrThousandFrames(const MediaAsset& audio, double fps) {
    if (auto length = recordingClipLength(audio, fps)) return std::move(*length);
    return thousandFrames(fps);
}

namespace {

struct Part {
    Time start, length;
};

// Each recording's start and exact length, where both are known. The starts lie on the first
// recording's clock: a part its recorder began after midnight follows one begun before it.
std::vector<std::optional<Part>> partsOf(const SyncGroup& group) {
    std::vector<std::optional<Part>> parts;
    parts.reserve(group.audioMatches.size());
    std::optional<Time> first;
    for (const AudioMatch& match : group.audioMatches) {
        auto start = FCPXMLExporter::audioStartTime(match.audio);
        const auto length = exactLength(match.audio);
        if (start && first) start = nearestByDays(*start, *first, clockDay(match.audio));
        if (start && !first) first = start;
        parts.push_back(start && length ? std::optional<Part>(Part{*start, *length}) : std::nullopt);
    }
    return parts;
}

// For each recording of a split recording, the part that follows it: the one that carries its
// tracks on (TakeRecordings::continuedRecordings); mono files side by side follow nothing.
std::vector<std::optional<size_t>> followingParts(const SyncGroup& group) {
    std::vector<std::optional<size_t>> following(group.audioMatches.size());
    const auto continued = TakeRecordings::continuedRecordings(group);
    for (size_t b = 0; b < continued.size(); ++b)
        if (continued[b]) following[*continued[b]] = b;
    return following;
}

}  // namespace

std::vector<std::optional<Time>> joinedPartLengths(const SyncGroup& group) {
    std::vector<std::optional<Time>> lengths(group.audioMatches.size());
    if (!group.matchStatus.isSplitRecording()) return lengths;
    const auto parts = partsOf(group);
    const auto following = followingParts(group);
    for (size_t a = 0; a < parts.size(); ++a)
        if (following[a] && parts[a] && parts[*following[a]])
            lengths[a] = std::min(parts[a]->length, parts[*following[a]]->start - parts[a]->start);
    return lengths;
}

std::vector<std::optional<size_t>> continuedParts(const SyncGroup& group) {
    return TakeRecordings::continuedRecordings(group);
}

Time onGrid(const Time& time, double fps, bool up) {
    const Time frame = FCPXMLExporter::frameDurationTime(fps);
    const mpq_class frames = time / frame;
    mpz_class whole;
    if (up)
        mpz_cdiv_q(whole.get_mpz_t(), frames.get_num_mpz_t(), frames.get_den_mpz_t());
    else
        mpz_fdiv_q(whole.get_mpz_t(), frames.get_num_mpz_t(), frames.get_den_mpz_t());
    return frame * mpq_class(whole);
}

ClipSpan trimmedSpan(const SyncGroup& group, const ExportSettings& settings, double fps,
                     const Time& videoStart, const Time& videoDuration, bool carriesSound) {
    const ClipSpan picture{videoStart, videoDuration};
    if (settings.trimMode == TrimMode::videoDuration || !carriesSound) return picture;
    // The sound as the clip holds it: every recording at its own start, moved with the take,
    // for the whole frames it lasts.
    const Time shift = soundShift(group, settings, fps);
    std::optional<Time> soundBegin, soundEnd;
    for (const AudioMatch& match : group.audioMatches) {
        const auto length = recordingClipLength(match.audio, fps);
        if (!length) continue;
        const Time begin = soundStartUnderPicture(group, match.audio, fps) + shift;
        const Time end = begin + *length;
        if (!soundBegin || begin < *soundBegin) soundBegin = begin;
        if (!soundEnd || *soundEnd < end) soundEnd = end;
    }
    if (!soundBegin) return picture;
    const Time pictureEnd = videoStart + videoDuration;
    Time begin, end;
    if (settings.trimMode == TrimMode::commonDuration) {
        // Only whole frames that have both picture and sound.
        begin = onGrid(std::max(videoStart, *soundBegin), fps, true);
        end = onGrid(std::min(pictureEnd, *soundEnd), fps, false);
    } else {
        // Every frame that has either.
        begin = onGrid(std::min(videoStart, *soundBegin), fps, false);
        end = onGrid(std::max(pictureEnd, *soundEnd), fps, true);
    }
    if (!(begin < end)) return picture;  // nothing shared: the picture stands
    return {begin, end - begin};
}

}  // namespace korvel::exporting
