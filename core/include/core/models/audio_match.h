#pragma once

#include <nlohmann/json.hpp>

#include "core/models/media_asset.h"
#include "core/models/record_field.h"
#include "core/platform/uuid.h"

namespace korvel {

// A recording matched to a camera clip. Equal when the identifiers are equal.
struct AudioMatch {
    Uuid id;
    MediaAsset audio;
    // Added to a time in the recording gives the time in the clip (recording timecode start
    // minus clip timecode start for a timecode match).
    double syncOffsetSeconds = 0;
    double overlapDurationSeconds = 0;

    AudioMatch(Uuid id, MediaAsset audio, double syncOffsetSeconds, double overlapDurationSeconds)
        : id(id),
          audio(std::move(audio)),
          syncOffsetSeconds(syncOffsetSeconds),
          overlapDurationSeconds(overlapDurationSeconds) {}

    friend bool operator==(const AudioMatch& a, const AudioMatch& b) { return a.id == b.id; }

    // The stored fields, once each, in the order of the JSON form (see RecordField).
    template <typename Visit, typename... Matches>
    static void forEachField(Visit&& visit, Matches&... matches) {
        visit(RecordField{"id"}, matches.id...);
        visit(RecordField{"audio"}, matches.audio...);
        visit(RecordField{"syncOffsetSeconds"}, matches.syncOffsetSeconds...);
        visit(RecordField{"overlapDurationSeconds"}, matches.overlapDurationSeconds...);
    }

    nlohmann::json toJson(JsonDateForm dateForm = JsonDateForm::iso8601) const;
    static AudioMatch fromJson(const nlohmann::json& value,
                               JsonDateForm dateForm = JsonDateForm::iso8601);
};

}  // namespace korvel
