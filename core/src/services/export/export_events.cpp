// Scene events and the raw source-media event.
#include <algorithm>
#include <map>
#include <set>

#include "core/services/sync/file_name_order.h"
#include "export_internal.h"

namespace korvel {

using namespace zephrane;
using namespace exporting;

std::optional<Uuid> FCPXMLExporter::multicamBucketGroupID(
    const std::vector<SyncGroup>& angles, const std::map<Uuid, std::string>& sceneBucketByGroupID,
    bool splitEnabled, std::vector<std::string>& warnings) {
    if (!splitEnabled || angles.empty()) return std::nullopt;
    std::vector<std::optional<std::string>> keys;
    std::set<std::string> distinct;
    for (const SyncGroup& angle : angles) {
        const auto it = sceneBucketByGroupID.find(angle.id);
        keys.push_back(it == sceneBucketByGroupID.end() ? std::nullopt
                                                        : std::optional<std::string>(it->second));
        if (keys.back()) distinct.insert(*keys.back());
    }
    if (distinct.size() >= 2) {
        std::string warning = "Multicam angles span different scenes (";
        bool first = true;
        for (const std::string& key : distinct) {  // std::set: ascending plain text order
            if (!first) warning += ", ";
            warning += key;
            first = false;
        }
        warning += "): ";
        for (size_t i = 0; i < angles.size(); ++i) {
            if (i) warning += ", ";
            warning += angles[i].video.filename();
        }
        warning += " \u2014 placed in the first angle's scene event.";
        warnings.push_back(warning);
    }
    std::map<std::string, int> counts;
    for (const auto& key : keys)
        if (key) ++counts[*key];
    if (counts.empty()) return std::nullopt;
    std::optional<std::string> chosen;
    int best = 0;
    for (const auto& key : keys) {  // earliest key wins a tie
        if (key && counts[*key] > best) {
            best = counts[*key];
            chosen = key;
        }
    }
    for (size_t i = 0; i < angles.size(); ++i)
        if (keys[i] == chosen) return angles[i].id;
    return std::nullopt;
}

std::vector<Event> FCPXMLExporter::assembleSceneEvents(
    const std::vector<EventItem>& items, const std::vector<std::optional<std::string>>& bucketKeyByIndex,
    const std::string& fallbackEventName) {
    std::vector<std::string> keys;
    std::map<std::string, std::vector<EventItem>> byKey;
    std::vector<EventItem> fallback;
    for (size_t i = 0; i < items.size(); ++i) {
        const auto key = i < bucketKeyByIndex.size() ? bucketKeyByIndex[i] : std::nullopt;
        if (!key) {
            fallback.push_back(items[i]);
            continue;
        }
        auto [it, inserted] = byKey.try_emplace(*key);
        if (inserted) keys.push_back(*key);
        it->second.push_back(items[i]);
    }
    std::stable_sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
        return compareFileNames(a, b) < 0;
    });
    std::vector<Event> events;
    for (const std::string& key : keys) events.emplace_back(key, std::nullopt, byKey[key]);
    if (!fallback.empty() || events.empty())
        events.emplace_back(fallbackEventName, std::nullopt, std::move(fallback));
    return events;
}

std::map<Uuid, std::string> FCPXMLExporter::rawMediaReusableAudioAssetIDs(
    const std::vector<SyncGroup>& groups,
    const std::map<Uuid, std::vector<std::string>>& audioAssetIDsByGroup) {
    std::map<Uuid, std::string> reusable;
    for (const SyncGroup& group : groups) {
        const auto it = audioAssetIDsByGroup.find(group.id);
        if (it == audioAssetIDsByGroup.end()) continue;
        const size_t n = std::min(group.audioMatches.size(), it->second.size());
        for (size_t i = 0; i < n; ++i)
            reusable.try_emplace(group.audioMatches[i].audio.id(), it->second[i]);
    }
    return reusable;
}

AssetClip FCPXMLExporter::rawVideoAssetClip(const SyncGroup& group,
                                            const std::map<Uuid, std::string>& videoAssetIDByGroup,
                                            ResourceList& resources, const ExportSettings& settings) {
    const MediaAsset& video = group.video;
    const double fps = video.frameRate.value_or(settings.frameRate);
    const Time start = timecodeToTime(video.startTimecode, fps).value_or(Time());
    const Time duration = durationOrThousandFrames(video.durationSeconds, fps);
    std::string assetID;
    if (const auto it = videoAssetIDByGroup.find(group.id); it != videoAssetIDByGroup.end()) {
        assetID = it->second;
    } else {
        const std::string formatID = resources.counter.next();
        assetID = resources.counter.next();
        addCameraResources(resources, assetID, formatID, video, fps, start, duration, settings);
    }
    AssetClip clip;
    clip.ref = IDREF<Asset>(assetID);
    clip.offset = Time();
    clip.name = video.filename();
    clip.start = start;
    clip.duration = duration;
    clip.enabled = true;
    clip.srcEnable = AssetClipSrcEnable::all;
    clip.tcFormat = tcFormatFor(fps, video.startTimecode);
    clip.videoRole = VideoRole::video();
    return clip;
}

AssetClip FCPXMLExporter::rawAudioAssetClip(const MediaAsset& audio,
                                            const std::map<Uuid, std::string>& reusableAudioIDs,
                                            ResourceList& resources, const ExportSettings& settings) {
    const Time start = audioStartTime(audio).value_or(Time());
    const double fps = settings.frameRate;
    const Time duration = exporting::recordingClipLengthOrThousandFrames(audio, fps);
    std::string assetID;
    if (const auto it = reusableAudioIDs.find(audio.id()); it != reusableAudioIDs.end()) {
        assetID = it->second;
    } else {
        assetID = resources.counter.next();
        resources.items.emplace_back(recordingAsset(assetID, audio, duration, settings));
    }
    AssetClip clip;
    clip.ref = IDREF<Asset>(assetID);
    clip.offset = Time();
    clip.name = audio.filename();
    clip.start = start;
    clip.duration = duration;
    clip.enabled = true;
    clip.srcEnable = AssetClipSrcEnable::all;
    clip.videoRole = VideoRole::video();
    return clip;
}

}  // namespace korvel
