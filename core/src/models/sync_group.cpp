#include "core/models/sync_group.h"

#include "models/record_json.h"

namespace korvel {

SyncGroup::SyncGroup(Uuid id, MediaAsset video, std::vector<AudioMatch> audioMatches,
                     MatchStatus matchStatus, std::optional<std::string> clipName)
    : id(id),
      video(std::move(video)),
      audioMatches(std::move(audioMatches)),
      matchStatus(matchStatus),
      clipName(clipName ? std::move(*clipName) : this->video.filename()) {}

std::optional<MediaAsset> SyncGroup::primaryAudio() const {
    if (audioMatches.empty()) return std::nullopt;
    return audioMatches.front().audio;
}

std::optional<double> SyncGroup::syncOffsetFromAnchors() const {
    if (!pictureClapAnchorSeconds || !audioAnchorOffsetInAudioSeconds) return std::nullopt;
    return *pictureClapAnchorSeconds - *audioAnchorOffsetInAudioSeconds;
}

std::optional<double> SyncGroup::resolvedClapPointSeconds() const {
    if (pictureClapAnchorSeconds) return pictureClapAnchorSeconds;
    if (!audioAnchorOffsetInAudioSeconds) return std::nullopt;
    const double primaryOffset =
        audioMatches.empty() ? 0.0 : audioMatches.front().syncOffsetSeconds;
    return (primaryOffset + manualAudioOffsetSeconds) + *audioAnchorOffsetInAudioSeconds;
}

nlohmann::json SyncGroup::toJson(JsonDateForm dateForm) const {
    JsonObjectWriter writer(dateForm);
    forEachField(RecordJsonWriter{writer}, *this);
    return writer.take();
}

SyncGroup SyncGroup::fromJson(const nlohmann::json& value, JsonDateForm dateForm) {
    const JsonObjectReader reader(value, dateForm);
    SyncGroup group(Uuid(), MediaAsset(Uuid(), {}, AssetKind::video), {}, MatchStatus::unmatched(),
                    std::string());
    forEachField(RecordJsonReader{reader}, group);
    return group;
}

nlohmann::json SyncGroup::listToJson(const std::vector<SyncGroup>& groups, JsonDateForm dateForm) {
    nlohmann::json list = nlohmann::json::array();
    for (const SyncGroup& group : groups) list.push_back(group.toJson(dateForm));
    return list;
}

std::vector<SyncGroup> SyncGroup::listFromJson(const nlohmann::json& value, JsonDateForm dateForm) {
    return JsonObjectReader::decodeJsonArray(
        value, [dateForm](const nlohmann::json& group) { return fromJson(group, dateForm); });
}

}  // namespace korvel
