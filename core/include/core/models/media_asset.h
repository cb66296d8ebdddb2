#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/models/asset_kind.h"
#include "core/models/ixml_data.h"
#include "core/models/offspeed.h"
#include "core/models/record_field.h"
#include "core/models/start_timecode.h"
#include "core/platform/json_coding.h"
#include "core/platform/json_file.h"
#include "core/platform/uuid.h"

namespace korvel {

// The record of one probed media file: a camera clip or a sound recording. A plain value;
// two records are equal when their identifiers are equal.
class MediaAsset {
  public:
    // Sets `filename` to the last path component of `url`; every optional field starts absent.
    MediaAsset(Uuid id, std::filesystem::path url, AssetKind kind);

    const Uuid& id() const { return id_; }
    const std::filesystem::path& url() const { return url_; }
    AssetKind kind() const { return kind_; }
    // Last path component of the url, extension included, taken once at creation.
    const std::string& filename() const { return filename_; }

    // Probe results (all optional; seconds, frames per second, hertz, pixels).
    // The start timecode label with the rate and numbering it was written at (JSON keys
    // "startTimecodeString", "timecodeRate", "timecodeDropFrame", "timecodeStartSeconds").
    std::optional<StartTimecode> startTimecode;
    std::optional<double> durationSeconds;  // in the file's own clock
    std::optional<Date> contentCreatedDate;
    std::optional<double> frameRate;  // nominal rate of the video track
    std::optional<int64_t> width;
    std::optional<int64_t> height;
    std::optional<int64_t> channelCount;
    std::optional<double> sampleRate;
    std::optional<std::string> videoCodecFourCC;
    std::optional<double> sensorFrameRate;   // capture rate
    std::optional<double> projectFrameRate;  // playback rate recorded by the camera
    std::optional<OffspeedConfidence> offspeedConfidence;
    std::optional<SourceRateDomain> sourceRateDomainOverride;
    std::optional<IXMLData> ixmlData;
    std::optional<uint64_t> bextTimeReference;  // samples since midnight at sampleRate
    std::optional<std::string> bextOriginator;

    // Derived values, computed on every read.
    double slowMotionFactor() const;
    bool isOffspeed() const;  // |sensor/project − 1| > 0.05
    bool isSuspectedOffspeedUnconfirmed() const;
    SourceRateDomain sourceRateDomain() const;
    std::optional<double> realDurationSeconds() const;
    // Room tone or wild track: by file name, or the iXML WILD_TRACK flag.
    bool isAtmo() const;
    // File name without its last extension, lower-cased.
    std::string normalizedName() const;
    // "2ch 48kHz" for audio, "3840x2160 24 fps" for video; "?" for missing parts.
    std::string formatDescription() const;
    // Start of the local calendar day of the date in the file name, else of the creation date.
    std::optional<Date> shootDay() const;

    // The first YYMMDD date between separators ("_", "-", ".") in a file name, at local noon;
    // YY 80–99 are 1980–1999, 00–79 are 2000–2079; a day past the month's end carries over.
    static std::optional<Date> shootDateFromFilename(std::string_view filename);

    friend bool operator==(const MediaAsset& a, const MediaAsset& b) { return a.id_ == b.id_; }

    using Field = RecordField;
    // The stored fields, each once, in the order of the JSON form: calls
    // `visit(field, member...)` with that field's member of every asset given (const or not).
    // Writing, reading and the tests' field-by-field comparison all walk this one list, so a
    // field left out of it fails a test.
    template <typename Visit, typename... Assets>
    static void forEachField(Visit&& visit, Assets&... assets);

    // JSON object keyed by field names; optional keys only when present; dates in `dateForm`.
    // Rates that are not finite or not above 0 are left out (read back as absent). Throws
    // JsonEncodeError for any other number that is not finite.
    nlohmann::json toJson(JsonDateForm dateForm = JsonDateForm::iso8601) const;
    // Strict reading: "id", "url", "kind", "filename" required; throws JsonDecodeError.
    static MediaAsset fromJson(const nlohmann::json& value,
                               JsonDateForm dateForm = JsonDateForm::iso8601);
    // fromJson bound to a date form, for records that nest assets.
    static auto jsonDecoder(JsonDateForm dateForm) {
        return [dateForm](const nlohmann::json& value) { return fromJson(value, dateForm); };
    }

  private:
    Uuid id_;
    std::filesystem::path url_;
    AssetKind kind_;
    std::string filename_;
};

template <typename Visit, typename... Assets>
void MediaAsset::forEachField(Visit&& visit, Assets&... assets) {
    using Form = Field::Form;
    visit(Field{"id"}, assets.id_...);
    visit(Field{"url"}, assets.url_...);
    visit(Field{"kind"}, assets.kind_...);
    visit(Field{"filename"}, assets.filename_...);
    visit(Field{"startTimecode"}, assets.startTimecode...);
    visit(Field{"durationSeconds"}, assets.durationSeconds...);
    visit(Field{"contentCreatedDate"}, assets.contentCreatedDate...);
    visit(Field{"frameRate", Form::rate}, assets.frameRate...);
    visit(Field{"width"}, assets.width...);
    visit(Field{"height"}, assets.height...);
    visit(Field{"channelCount"}, assets.channelCount...);
    visit(Field{"sampleRate", Form::rate}, assets.sampleRate...);
    visit(Field{"videoCodecFourCC"}, assets.videoCodecFourCC...);
    visit(Field{"sensorFrameRate", Form::rate}, assets.sensorFrameRate...);
    visit(Field{"projectFrameRate", Form::rate}, assets.projectFrameRate...);
    visit(Field{"offspeedConfidence"}, assets.offspeedConfidence...);
    visit(Field{"sourceRateDomainOverride"}, assets.sourceRateDomainOverride...);
    visit(Field{"ixmlData"}, assets.ixmlData...);
    visit(Field{"bextTimeReference"}, assets.bextTimeReference...);
    visit(Field{"bextOriginator"}, assets.bextOriginator...);
}

}  // namespace korvel
