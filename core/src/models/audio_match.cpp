#include "core/models/audio_match.h"

namespace korvel {

nlohmann::json AudioMatch::toJson(JsonDateForm dateForm) const {
    JsonObjectWriter writer(dateForm);
    writer.uuid("id", id);
    writer.set("audio", audio.toJson(dateForm));
    writer.number("syncOffsetSeconds", syncOffsetSeconds);
    writer.number("overlapDurationSeconds", overlapDurationSeconds);
    return writer.take();
}

AudioMatch AudioMatch::fromJson(const nlohmann::json& value, JsonDateForm dateForm) {
    const JsonObjectReader reader(value, dateForm);
    return AudioMatch(reader.uuid("id"), reader.nested("audio", MediaAsset::jsonDecoder(dateForm)),
                      reader.number("syncOffsetSeconds"), reader.number("overlapDurationSeconds"));
}

}  // namespace korvel
