#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/models/media_asset.h"
#include "core/platform/uuid.h"

namespace korvel {

// An audio file without picture: a recording no clip claimed, released audio or room tone.
class WildTrack {
  public:
    // The identifier is the audio record's; the name is the given one when not empty, else
    // the file name without its last extension. A new wild track is not approved.
    explicit WildTrack(MediaAsset audio, std::optional<std::string> customName = std::nullopt);

    const Uuid& id() const { return id_; }
    const MediaAsset& audio() const { return audio_; }
    const std::string& displayName() const { return customName; }

    std::string customName;
    bool isApproved = false;

    // All four fields equal (the audio records compared by identifier).
    friend bool operator==(const WildTrack&, const WildTrack&) = default;

    nlohmann::json toJson(JsonDateForm dateForm = JsonDateForm::iso8601) const;
    static WildTrack fromJson(const nlohmann::json& value,
                              JsonDateForm dateForm = JsonDateForm::iso8601);

  private:
    WildTrack(Uuid id, MediaAsset audio, std::string customName, bool isApproved);

    Uuid id_;
    MediaAsset audio_;
};

}  // namespace korvel
