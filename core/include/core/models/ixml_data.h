#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/json_coding.h"

namespace korvel {

// One named recorder track of a Broadcast Wave file's iXML chunk.
struct IXMLTrack {
    // The track's INTERLEAVE_INDEX (or CHANNEL_INDEX when it has none), exactly as written.
    int64_t channelIndex = 0;
    // The track's NAME; never empty.
    std::string name;

    friend bool operator==(const IXMLTrack&, const IXMLTrack&) = default;

    // {"channelIndex": 1, "name": "Boom"}; both keys required when reading.
    nlohmann::json toJson() const;
    static IXMLTrack fromJson(const nlohmann::json& value);
};

// The production fields a field recorder writes into the iXML chunk. Text fields hold the
// element's trimmed text and are absent (never empty) when the chunk had none.
struct IXMLData {
    std::optional<std::string> scene;
    std::optional<std::string> take;
    std::optional<std::string> tape;
    std::optional<std::string> note;
    std::optional<std::string> project;
    std::optional<std::string> circled;
    std::optional<std::string> wildTrack;
    // TIMECODE_RATE inside SPEED, as written ("25", "29.97DF", "30000/1001"…).
    std::optional<std::string> timecodeRate;
    std::vector<IXMLTrack> tracks;
    // FAMILY_UID inside FILE_SET: the identifier shared by the files of one recording (a take
    // written as one file per channel); the next take gets another.
    std::optional<std::string> familyUID;

    // `circled` upper-cased equals "TRUE".
    bool isCircled() const;
    // `wildTrack` upper-cased equals "TRUE".
    bool isWildTrack() const;

    friend bool operator==(const IXMLData&, const IXMLData&) = default;

    // Text keys written only when present; "tracks" always written and required on reading.
    nlohmann::json toJson() const;
    static IXMLData fromJson(const nlohmann::json& value);
};

// A plain record of a media file's technical values (probed files carry these in MediaAsset).
struct MediaFileMetadata {
    std::filesystem::path url;
    std::optional<int64_t> width;
    std::optional<int64_t> height;
    std::optional<int64_t> channelCount;
    std::optional<double> sampleRate;
    std::optional<std::string> startTimecode;
    std::optional<double> durationSeconds;
    std::optional<double> frameRate;
    std::optional<Date> contentCreatedDate;

    nlohmann::json toJson(JsonDateForm dateForm = JsonDateForm::iso8601) const;
    static MediaFileMetadata fromJson(const nlohmann::json& value,
                                      JsonDateForm dateForm = JsonDateForm::iso8601);
};

}  // namespace korvel
