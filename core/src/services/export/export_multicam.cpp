// Multicam clips: cameras that rolled at once on the same day, one angle per camera.
#include <algorithm>
#include <cctype>
#include <cmath>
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
    std::vector<const SyncGroup*> pointers;
    pointers.reserve(groups.size());
    for (const SyncGroup& group : groups) pointers.push_back(&group);
    return findMulticamGroups(pointers);
}

std::vector<std::vector<Uuid>> FCPXMLExporter::findMulticamGroups(
    const std::vector<const SyncGroup*>& groups) {
    const size_t count = groups.size();
    std::vector<std::optional<Interval>> intervals;
    std::vector<std::optional<Date>> days;
    intervals.reserve(count);
    days.reserve(count);
    bool allFinite = true;
    double longest = 0;
    for (const SyncGroup* group : groups) {
        intervals.push_back(group->isExcludedFromMulticam() ? std::nullopt
                                                            : realTimeInterval(group->video));
        days.push_back(group->video.shootDay());
        if (const auto& span = intervals.back()) {
            allFinite = allFinite && std::isfinite(span->start) && std::isfinite(span->end);
            longest = std::max(longest, span->end - span->start);
        }
    }
    const auto overlaps = [&](size_t a, size_t b) {
        if (days[a] && days[b] && *days[a] != *days[b]) return false;
        const double later = std::max(intervals[a]->start, intervals[b]->start);
        const double earlier = std::min(intervals[a]->end, intervals[b]->end);
        return later < earlier;
    };

    // The clips by start, so that each anchor looks only at the clips that can overlap it:
    // those starting less than the longest clip before it and before its end (a second of
    // slack covers the rounding of start + duration). Clips with no finite span are compared
    // with every other one.
    std::vector<size_t> byStart;
    if (allFinite) {
        for (size_t i = 0; i < count; ++i)
            if (intervals[i]) byStart.push_back(i);
        std::stable_sort(byStart.begin(), byStart.end(), [&](size_t a, size_t b) {
            return intervals[a]->start < intervals[b]->start;
        });
    }
    std::set<Uuid> used;
    const auto isUsed = [&](size_t i) { return used.count(groups[i]->id) > 0; };
    std::vector<std::vector<Uuid>> clusters;
    std::vector<size_t> members;
    for (size_t a = 0; a < count; ++a) {
        if (!intervals[a] || isUsed(a)) continue;
        members.clear();
        if (allFinite) {
            const double from = intervals[a]->start - longest - 1;
            auto it = std::lower_bound(
                byStart.begin(), byStart.end(), from,
                [&](size_t i, double start) { return intervals[i]->start < start; });
            for (; it != byStart.end() && intervals[*it]->start < intervals[a]->end + 1; ++it)
                if (*it > a && overlaps(a, *it) && !isUsed(*it)) members.push_back(*it);
            std::sort(members.begin(), members.end());
        } else {
            for (size_t b = a + 1; b < count; ++b)
                if (intervals[b] && overlaps(a, b) && !isUsed(b)) members.push_back(b);
        }
        if (members.empty()) continue;
        std::vector<Uuid> cluster{groups[a]->id};
        for (const size_t b : members) cluster.push_back(groups[b]->id);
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
    const double fps = clips.front().group->video.frameRate.value_or(settings.frameRate);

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
        std::string name = deriveCameraName(pair.group->video, static_cast<int64_t>(i));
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
        // The angle's clip has attribute boxes of its own, so that its offset does not move the
        // clip the event shows; its picture, sound and metadata are the event clip's own
        // elements, which nothing changes once the clip is built (the model is written out
        // and dropped), so they are shared rather than copied.
        SyncClip angleClip;
        angleClip = pair.sync;
        angleClip.offset = delay;
        items.emplace_back(std::move(angleClip));
        angles.emplace_back(name, angleID, std::move(items));
        const Time end = delay + pair.sync.duration.get();
        if (span < end) span = end;
    }

    std::vector<MediaAsset> videos;
    videos.reserve(clips.size());
    for (const MulticamPair& pair : clips) videos.push_back(pair.group->video);
    zephrane::Multicam multicam;
    multicam.format = IDREF<Format>(altFormatID);
    multicam.tcStart = origin;
    multicam.tcFormat = tcFormatFor(fps, clips.front().group->video.startTimecode);
    multicam.renderFormat = resolveMulticamCodec(settings.multicamCodec, videos);
    multicam.angles = std::move(angles);

    const std::string id = resources.counter.next();
    std::string displayName;
    for (const MulticamPair& pair : clips) {
        if (!displayName.empty()) displayName += " + ";
        const auto it = clipNames.find(pair.group->id);
        displayName += it != clipNames.end() ? it->second : pair.group->clipName;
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
    MCSource source;  // all sources enabled from the start
    source.angleID = firstAngleID;
    clip.sources = std::vector<MCSource>{std::move(source)};
    return Multicam{ResourceItem(std::move(media)), std::move(clip)};
}

}  // namespace korvel
