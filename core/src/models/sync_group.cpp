#include "core/models/sync_group.h"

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
    writer.uuid("id", id);
    writer.set("video", video.toJson(dateForm));
    nlohmann::json matches = nlohmann::json::array();
    for (const AudioMatch& match : audioMatches) matches.push_back(match.toJson(dateForm));
    writer.set("audioMatches", std::move(matches));
    writer.set("matchStatus", matchStatus.toJson());
    writer.set("clipName", clipName);
    writer.optional("aleMetadata", aleMetadata);
    writer.optional("lockitMetadata", lockitMetadata);
    writer.integerSet("algorithmExcludedTracks", algorithmExcludedTracks);
    writer.integerSet("manualActiveTracks", manualActiveTracks);
    writer.optional("tracksManuallyEdited", tracksManuallyEdited);
    nlohmann::json overrides = nlohmann::json::array();
    for (const BlockOverride& blockOverride : manualBlockOverrides) {
        overrides.push_back(blockOverride.toJson());
    }
    writer.set("manualBlockOverrides", std::move(overrides));
    writer.number("manualAudioOffsetSeconds", manualAudioOffsetSeconds);
    writer.optionalNumber("audioAnchorOffsetInAudioSeconds", audioAnchorOffsetInAudioSeconds);
    writer.set("isApproved", isApproved);
    writer.optionalNumber("pictureClapAnchorSeconds", pictureClapAnchorSeconds);
    writer.set("isLocked", isLocked);
    writer.optionalNumber("lockedAtAudioAnchor", lockedAtAudioAnchor);
    writer.optionalNumber("lockedAtPictureAnchor", lockedAtPictureAnchor);
    writer.optionalNumber("lockedAtManualOffset", lockedAtManualOffset);
    writer.set("syncMethod", rawValue(syncMethod));
    writer.set("generateNativeMOSClip", generateNativeMOSClip);
    writer.optional("nativeMOSNameSuffix", nativeMOSNameSuffix);
    writer.optional("generateProjectRateClipFlag", generateProjectRateClipFlag);
    writer.optional("projectRateNameSuffix", projectRateNameSuffix);
    writer.optional("manualClipName", manualClipName);
    writer.set("isPickup", isPickup);
    writer.set("isExcludedFromExport", isExcludedFromExport);
    writer.optional("isExcludedFromMulticamFlag", isExcludedFromMulticamFlag);
    writer.number("masterGainDB", masterGainDB);
    writer.optionalNumber("measuredLUFS", measuredLUFS);
    writer.set("masterGainAuto", masterGainAuto);
    return writer.take();
}

SyncGroup SyncGroup::fromJson(const nlohmann::json& value, JsonDateForm dateForm) {
    const JsonObjectReader reader(value, dateForm);
    const auto decodeMatch = [dateForm](const nlohmann::json& match) {
        return AudioMatch::fromJson(match, dateForm);
    };
    SyncGroup group(reader.uuid("id"), reader.nested("video", MediaAsset::jsonDecoder(dateForm)),
                    reader.array("audioMatches", decodeMatch),
                    reader.nested("matchStatus", MatchStatus::fromJson), reader.string("clipName"));
    group.aleMetadata = reader.optionalStringMap("aleMetadata");
    group.lockitMetadata = reader.optionalStringMap("lockitMetadata");
    group.algorithmExcludedTracks = reader.integerSet("algorithmExcludedTracks");
    group.manualActiveTracks = reader.integerSet("manualActiveTracks");
    group.tracksManuallyEdited = reader.optionalBoolean("tracksManuallyEdited");
    group.manualBlockOverrides = reader.array("manualBlockOverrides", BlockOverride::fromJson);
    group.manualAudioOffsetSeconds = reader.number("manualAudioOffsetSeconds");
    group.audioAnchorOffsetInAudioSeconds =
        reader.optionalNumber("audioAnchorOffsetInAudioSeconds");
    group.isApproved = reader.boolean("isApproved");
    group.pictureClapAnchorSeconds = reader.optionalNumber("pictureClapAnchorSeconds");
    group.isLocked = reader.boolean("isLocked");
    group.lockedAtAudioAnchor = reader.optionalNumber("lockedAtAudioAnchor");
    group.lockedAtPictureAnchor = reader.optionalNumber("lockedAtPictureAnchor");
    group.lockedAtManualOffset = reader.optionalNumber("lockedAtManualOffset");
    const std::string method = reader.string("syncMethod");
    const std::optional<SyncMethod> syncMethod = syncMethodFromRawValue(method);
    if (!syncMethod) {
        JsonObjectReader::fail(JsonDecodeError::Kind::dataCorrupted, "syncMethod",
                               "\"" + method + "\" is no sync method");
    }
    group.syncMethod = *syncMethod;
    group.generateNativeMOSClip = reader.boolean("generateNativeMOSClip");
    group.nativeMOSNameSuffix = reader.optionalString("nativeMOSNameSuffix");
    group.generateProjectRateClipFlag = reader.optionalBoolean("generateProjectRateClipFlag");
    group.projectRateNameSuffix = reader.optionalString("projectRateNameSuffix");
    group.manualClipName = reader.optionalString("manualClipName");
    group.isPickup = reader.boolean("isPickup");
    group.isExcludedFromExport = reader.boolean("isExcludedFromExport");
    group.isExcludedFromMulticamFlag = reader.optionalBoolean("isExcludedFromMulticamFlag");
    group.masterGainDB = reader.number("masterGainDB");
    group.measuredLUFS = reader.optionalNumber("measuredLUFS");
    group.masterGainAuto = reader.boolean("masterGainAuto");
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
