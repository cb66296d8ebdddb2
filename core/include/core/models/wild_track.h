#pragma once

#include <memory>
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
    // The same, holding the record shared (never null) rather than a copy of it: the scan's
    // wild tracks share their recordings with the scan result. Copies of the track share it too.
    explicit WildTrack(std::shared_ptr<const MediaAsset> audio,
                       std::optional<std::string> customName = std::nullopt);

    const Uuid& id() const { return id_; }
    const MediaAsset& audio() const { return *audio_; }
    const std::string& displayName() const { return customName; }

    std::string customName;
    bool isApproved = false;

    // All four fields equal (the audio records compared by identifier).
    friend bool operator==(const WildTrack& a, const WildTrack& b) {
        return a.customName == b.customName && a.isApproved == b.isApproved && a.id_ == b.id_ &&
               a.audio() == b.audio();
    }

    nlohmann::json toJson(JsonDateForm dateForm = JsonDateForm::iso8601) const;
    static WildTrack fromJson(const nlohmann::json& value,
                              JsonDateForm dateForm = JsonDateForm::iso8601);

  private:
    WildTrack(Uuid id, MediaAsset audio, std::string customName, bool isApproved);

    Uuid id_;
    std::shared_ptr<const MediaAsset> audio_;  // never changed through a track
};

}  // namespace korvel
