#include "core/models/wild_track.h"

#include "core/utilities/filename_utils.h"

namespace korvel {

WildTrack::WildTrack(MediaAsset audio, std::optional<std::string> customName)
    : WildTrack(std::make_shared<const MediaAsset>(std::move(audio)), std::move(customName)) {}

WildTrack::WildTrack(std::shared_ptr<const MediaAsset> audio, std::optional<std::string> customName)
    : id_(audio->id()), audio_(std::move(audio)) {
    this->customName = customName && !customName->empty()
                           ? std::move(*customName)
                           : FilenameUtils::deletingPathExtension(audio_->filename());
}

WildTrack::WildTrack(Uuid id, MediaAsset audio, std::string customName, bool isApproved)
    : customName(std::move(customName)),
      isApproved(isApproved),
      id_(id),
      audio_(std::make_shared<const MediaAsset>(std::move(audio))) {}

// The scan result writes these members straight to text (appendWildTrackJson in
// models/record_json_text_writer.cpp): a member added here is added there too.
nlohmann::json WildTrack::toJson(JsonDateForm dateForm) const {
    JsonObjectWriter writer(dateForm);
    writer.uuid("id", id_);
    writer.set("audio", audio_->toJson(dateForm));
    writer.set("customName", customName);
    writer.set("isApproved", isApproved);
    return writer.take();
}

WildTrack WildTrack::fromJson(const nlohmann::json& value, JsonDateForm dateForm) {
    const JsonObjectReader reader(value, dateForm);
    return WildTrack(reader.uuid("id"), reader.nested("audio", MediaAsset::jsonDecoder(dateForm)),
                     reader.string("customName"), reader.boolean("isApproved"));
}

}  // namespace korvel
