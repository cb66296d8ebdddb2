// Multicam clips: cameras that rolled at once on the same day, one angle per camera.
#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "core/platform/timecode.h"
#include "core/utilities/timecode_utils.h"
#include "export_internal.h"
#include "zephrane/model/clips/gap.h"
#include "zephrane/model/clips/mc_angle.h"
#include "zephrane/model/clips/mc_source.h"
#include "zephrane/model/resources/media.h"
#include "zephrane/model/resources/multicam.h"

namespace korvel {

using namespace zephrane;
using namespace exporting;

namespace {

struct Interval {
    double start;
    double end;
};

std::optional<Interval> realTimeInterval(const MediaAsset& video) {
    if (!video.durationSeconds || !(*video.durationSeconds > 0)) return std::nullopt;
    double duration = *video.durationSeconds;
    if (video.kind() == AssetKind::video && video.isOffspeed()) duration /= video.slowMotionFactor();
    double start = 0;
    if (video.bextTimeReference && *video.bextTimeReference != 0) {
        const double rate = video.sampleRate.value_or(48000);
        if (!(rate > 0)) return std::nullopt;
        start = static_cast<double>(*video.bextTimeReference) / rate;
    } else if (video.startTimecode) {
        const double fps = video.projectFrameRate.value_or(video.frameRate.value_or(24));
        start = video.startTimecode->seconds(TimecodeUtils::frameRate(fps));
    } else {
        return std::nullopt;
    }
    return Interval{start, start + duration};
}

std::string angleIdentifier(const std::string& cameraName) {
    std::string id = "angle_";
    for (char c : cameraName) id += c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return id;
}

}  // namespace

std::vector<std::vector<Uuid>> FCPXMLExporter::findMulticamGroups(const std::vector<SyncGroup>& groups) {
    std::vector<std::optional<Interval>> intervals;
    std::vector<std::optional<Date>> days;
    for (const SyncGroup& group : groups) {
        intervals.push_back(group.isExcludedFromMulticam() ? std::nullopt
                                                           : realTimeInterval(group.video));
        days.push_back(group.video.shootDay());
    }
    std::set<Uuid> used;
    std::vector<std::vector<Uuid>> clusters;
    for (size_t a = 0; a < groups.size(); ++a) {
        if (used.count(groups[a].id) || !intervals[a]) continue;
        std::vector<Uuid> cluster{groups[a].id};
        for (size_t b = a + 1; b < groups.size(); ++b) {
            if (used.count(groups[b].id) || !intervals[b]) continue;
            if (days[a] && days[b] && *days[a] != *days[b]) continue;
            const double later = std::max(intervals[a]->start, intervals[b]->start);
            const double earlier = std::min(intervals[a]->end, intervals[b]->end);
            if (later < earlier) cluster.push_back(groups[b].id);
        }
        if (cluster.size() < 2) continue;
        used.insert(cluster.begin(), cluster.end());
        clusters.push_back(std::move(cluster));
    }
    return clusters;
}

std::string FCPXMLExporter::deriveCameraName(const MediaAsset& video, int64_t index) {
    std::string upper = video.filename();
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (upper.size() >= 4 && std::isalpha(static_cast<unsigned char>(upper[0])) &&
        std::isdigit(static_cast<unsigned char>(upper[1])))
        return std::string("Cam ") + upper[0];
    const int64_t scalar = 65 + index;
    if (index >= 0 && scalar < 0x80) return std::string("Cam ") + static_cast<char>(scalar);
    return "Cam " + std::to_string(index + 1);
}

std::string FCPXMLExporter::resolveMulticamCodec(MulticamCodec requested,
                                                 const std::vector<MediaAsset>& sources) {
    if (requested != MulticamCodec::auto_) return std::string(rawValue(requested));
    static const std::map<std::string, std::pair<int, const char*>> ranks{
        {"ap4h", {6, "Apple ProRes 4444"}},   {"ap4x", {6, "Apple ProRes 4444"}},
        {"apch", {5, "Apple ProRes 422 HQ"}}, {"apcn", {4, "Apple ProRes 422"}},
        {"apcs", {3, "Apple ProRes 422 LT"}}, {"apco", {2, "Apple ProRes 422 Proxy"}},
        {"avc1", {1, "H.264"}},               {"hvc1", {1, "H.264"}},
        {"hev1", {1, "H.264"}}};
    int bestRank = -1;
    const char* best = nullptr;
    for (const MediaAsset& source : sources) {
        if (!source.videoCodecFourCC) continue;
        std::string code = *source.videoCodecFourCC;
        std::transform(code.begin(), code.end(), code.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const auto it = ranks.find(code);
        const int rank = it == ranks.end() ? 0 : it->second.first;
        if (rank > bestRank) {
            bestRank = rank;
            best = it == ranks.end() ? nullptr : it->second.second;
        }
    }
    return best ? best : "Apple ProRes 422 LT";
}

std::optional<FCPXMLExporter::Multicam> FCPXMLExporter::buildMulticam(
    const std::vector<MulticamPair>& clips, const std::string& altFormatID,
    const std::map<Uuid, std::string>& clipNames, const ExportSettings& settings,
    ResourceList& resources) {
    if (clips.size() < 2) return std::nullopt;
    const double fps = clips.front().group.video.frameRate.value_or(settings.frameRate);

    std::optional<Time> earliest;
    for (const MulticamPair& pair : clips) {
        const auto start = pair.sync.start.get();
        if (start && (!earliest || *start < *earliest)) earliest = start;
    }
    const Time origin = earliest.value_or(Time());

    std::vector<MCAngle> angles;
    std::map<std::string, int> nameUses;
    std::string firstAngleID;
    Time span;
    for (size_t i = 0; i < clips.size(); ++i) {
        const MulticamPair& pair = clips[i];
        // Two cameras whose files give one letter still need angles of their own.
        std::string name = deriveCameraName(pair.group.video, static_cast<int64_t>(i));
        if (const int uses = ++nameUses[name]; uses > 1) name += " " + std::to_string(uses);
        const std::string angleID = angleIdentifier(name);
        if (i == 0) firstAngleID = angleID;

        const auto start = pair.sync.start.get();
        const Time delay = start && origin < *start ? *start - origin : Time();
        std::vector<MCAngleItem> items;
        if (Time() < delay) {
            Gap gap;
            gap.offset = Time();
            gap.start = origin;
            gap.duration = delay;
            gap.enabled = true;
            items.emplace_back(gap);
        }
        // The angle's clip is a copy apart from the event's clip: its offset must not move
        // the clip the event shows.
        SyncClip copy = pair.sync.deepCopy();
        copy.offset = delay;
        items.emplace_back(copy);
        angles.emplace_back(name, angleID, std::move(items));
        const Time end = delay + pair.sync.duration.get();
        if (span < end) span = end;
    }

    std::vector<MediaAsset> videos;
    for (const MulticamPair& pair : clips) videos.push_back(pair.group.video);
    zephrane::Multicam multicam;
    multicam.format = IDREF<Format>(altFormatID);
    multicam.tcStart = origin;
    multicam.tcFormat = tcFormatFor(fps);
    multicam.renderFormat = resolveMulticamCodec(settings.multicamCodec, videos);
    multicam.angles = std::move(angles);

    const std::string id = resources.counter.next();
    std::string displayName;
    for (const MulticamPair& pair : clips) {
        if (!displayName.empty()) displayName += " + ";
        const auto it = clipNames.find(pair.group.id);
        displayName += it != clipNames.end() ? it->second : pair.group.clipName;
    }
    Media media;
    media.id = ID(id);
    media.name = displayName;
    media.item = MediaItem(std::move(multicam));

    MCClip clip;
    clip.ref = IDREF<Media>(id);
    clip.name = displayName;
    clip.start = origin;
    clip.duration = span;
    clip.enabled = true;
    clip.srcEnable = MCClipSrcEnable::all;
    clip.sources = std::vector<MCSource>{MCSource(firstAngleID, MCSourceSrcEnable::all, AdjustVideo())};
    return Multicam{ResourceItem(std::move(media)), std::move(clip)};
}

}  // namespace korvel
