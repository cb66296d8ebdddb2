// Multicam clips: cameras that rolled at once, on one day or across midnight, one angle per
// camera.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

#include "core/naming/multicam_clips.h"
#include "core/services/sync/sync_engine.h"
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

std::string angleIdentifier(const std::string& cameraName) {
    std::string id = "angle_";
    for (char c : cameraName) id += c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return id;
}

// Where each camera rolled: its span on the timecode clock (none for a camera left out of
// multicam or without one), its shoot day and the length of its clock's day.
class CameraSpans {
  public:
    explicit CameraSpans(const std::vector<const SyncGroup*>& groups) {
        for (const SyncGroup* group : groups) {
            spans_.push_back(group->isExcludedFromMulticam() ? std::nullopt
                                                             : SyncEngine::tcRange(group->video));
            days_.push_back(group->video.shootDay());
            clockDays_.push_back(SyncEngine::timecodeDaySeconds(group->video));
            if (const auto& span = spans_.back()) {
                allFinite_ = allFinite_ && std::isfinite(span->startSeconds) &&
                             std::isfinite(span->endSeconds);
                longest_ = std::max(longest_, span->durationSeconds());
            }
        }
    }

    bool has(size_t i) const { return spans_[i].has_value(); }
    bool allFinite() const { return allFinite_; }
    double longest() const { return longest_; }

    // A camera's span, or the same span a day of its clock later: where it lies on the clock of
    // a camera that rolled before midnight, when it rolled after it.
    SyncEngine::TCRange span(size_t i, bool nextDay) const {
        const double shift = nextDay ? clockDays_[i] : 0;
        return {spans_[i]->startSeconds + shift, spans_[i]->endSeconds + shift};
    }

    // Cameras roll together when their spans overlap on one day, or across midnight, where the
    // one that rolled after it lies a day later (on the next shoot day, where both are known).
    bool rolledTogether(size_t a, size_t b) const {
        const bool sameDay = !days_[a] || !days_[b] || *days_[a] == *days_[b];
        return (sameDay && overlap(span(a, false), span(b, false))) ||
               (SyncEngine::isNextDay(days_[a], days_[b]) &&
                overlap(span(a, false), span(b, true))) ||
               (SyncEngine::isNextDay(days_[b], days_[a]) &&
                overlap(span(a, true), span(b, false)));
    }

  private:
    // Spans that only touch do not overlap.
    static bool overlap(const SyncEngine::TCRange& a, const SyncEngine::TCRange& b) {
        return std::max(a.startSeconds, b.startSeconds) < std::min(a.endSeconds, b.endSeconds);
    }

    std::vector<std::optional<SyncEngine::TCRange>> spans_;
    std::vector<std::optional<Date>> days_;
    std::vector<double> clockDays_;
    bool allFinite_ = true;
    double longest_ = 0;
};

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
    const CameraSpans cameras(groups);

    // Every span and its next day's, by start, so that each anchor looks only at the clips that
    // can meet it: those starting less than the longest clip before it (or its next day's) and
    // before its end (a second of slack covers the rounding of start + duration). Clips with no
    // finite span are compared with every other one.
    struct Placed {
        double start;
        size_t camera;
    };
    std::vector<Placed> byStart;
    if (cameras.allFinite()) {
        for (size_t i = 0; i < count; ++i)
            if (cameras.has(i))
                for (const bool nextDay : {false, true})
                    byStart.push_back({cameras.span(i, nextDay).startSeconds, i});
        std::stable_sort(byStart.begin(), byStart.end(),
                         [](const Placed& a, const Placed& b) { return a.start < b.start; });
    }
    const auto candidatesAfter = [&](size_t a) {
        std::vector<size_t> candidates;
        if (!cameras.allFinite()) {
            for (size_t b = a + 1; b < count; ++b)
                if (cameras.has(b)) candidates.push_back(b);
            return candidates;
        }
        for (const bool nextDay : {false, true}) {
            const SyncEngine::TCRange near = cameras.span(a, nextDay);
            auto it = std::lower_bound(
                byStart.begin(), byStart.end(), near.startSeconds - cameras.longest() - 1,
                [](const Placed& placed, double start) { return placed.start < start; });
            for (; it != byStart.end() && it->start < near.endSeconds + 1; ++it)
                if (it->camera > a) candidates.push_back(it->camera);
        }
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        return candidates;
    };

    std::set<Uuid> used;
    const auto isUsed = [&](size_t i) { return used.count(groups[i]->id) > 0; };
    std::vector<std::vector<Uuid>> clusters;
    for (size_t a = 0; a < count; ++a) {
        if (!cameras.has(a) || isUsed(a)) continue;
        std::vector<size_t> members = candidatesAfter(a);
        std::erase_if(members,
                      [&](size_t b) { return isUsed(b) || !cameras.rolledTogether(a, b); });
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

    // Every clip's start on one clock: cameras that rolled after a midnight the others rolled
    // before lie a day of their own clock later. The clock is that of the camera that rolled
    // first, whose own start is the multicam's.
    const auto startsNear = [&](const std::optional<Time>& near) {
        std::vector<std::optional<Time>> starts;
        starts.reserve(clips.size());
        for (const MulticamPair& pair : clips) {
            auto start = pair.sync.start.get();
            if (start && near) start = nearestByDays(*start, *near, clockDay(pair.group->video));
            starts.push_back(std::move(start));
        }
        return starts;
    };
    const auto earliestOf = [](const std::vector<std::optional<Time>>& starts) {
        std::optional<size_t> earliest;
        for (size_t i = 0; i < starts.size(); ++i)
            if (starts[i] && (!earliest || *starts[i] < *starts[*earliest])) earliest = i;
        return earliest;
    };
    std::optional<Time> firstToRoll;
    for (const MulticamPair& pair : clips) {
        if (const auto start = pair.sync.start.get()) {
            firstToRoll = clips[*earliestOf(startsNear(start))].sync.start.get();
            break;
        }
    }
    const std::vector<std::optional<Time>> starts = startsNear(firstToRoll);
    const Time origin = firstToRoll.value_or(Time());

    std::vector<MCAngle> angles;
    std::vector<const SyncGroup*> members;
    members.reserve(clips.size());
    for (const MulticamPair& pair : clips) members.push_back(pair.group);
    // The angles are named as the multicam preview names them.
    const std::vector<std::string> cameraNames = MulticamClips::angleNames(members);
    std::string firstAngleID;
    Time span;
    for (size_t i = 0; i < clips.size(); ++i) {
        const MulticamPair& pair = clips[i];
        const std::string& name = cameraNames[i];
        const std::string angleID = angleIdentifier(name);
        if (i == 0) firstAngleID = angleID;

        const auto& start = starts[i];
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
