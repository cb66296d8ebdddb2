#include "core/models/audio_match.h"

#include "models/record_json.h"

namespace korvel {

nlohmann::json AudioMatch::toJson(JsonDateForm dateForm) const {
    JsonObjectWriter writer(dateForm);
    forEachField(RecordJsonWriter{writer}, *this);
    return writer.take();
}

AudioMatch AudioMatch::fromJson(const nlohmann::json& value, JsonDateForm dateForm) {
    const JsonObjectReader reader(value, dateForm);
    AudioMatch match(Uuid(), MediaAsset(Uuid(), {}, AssetKind::audio), 0, 0);
    forEachField(RecordJsonReader{reader}, match);
    return match;
}

}  // namespace korvel
