#include "core/models/ixml_data.h"

#include "utilities/ascii_text.h"

namespace korvel {
namespace {

bool isUpperCaseTrue(const std::optional<std::string>& text) {
    return text && ascii::upperCased(*text) == "TRUE";
}

}  // namespace

nlohmann::json IXMLTrack::toJson() const {
    return {{"channelIndex", channelIndex}, {"name", name}};
}

IXMLTrack IXMLTrack::fromJson(const nlohmann::json& value) {
    const JsonObjectReader reader(value);
    return {reader.integer("channelIndex"), reader.string("name")};
}

bool IXMLData::isCircled() const { return isUpperCaseTrue(circled); }
bool IXMLData::isWildTrack() const { return isUpperCaseTrue(wildTrack); }

// The scan result writes these members straight to text (appendIxmlJson in
// models/record_json_text_writer.cpp): a member added here is added there too.
nlohmann::json IXMLData::toJson() const {
    JsonObjectWriter writer;
    writer.optional("scene", scene);
    writer.optional("take", take);
    writer.optional("tape", tape);
    writer.optional("note", note);
    writer.optional("project", project);
    writer.optional("circled", circled);
    writer.optional("familyUID", familyUID);
    writer.optional("wildTrack", wildTrack);
    writer.optional("timecodeRate", timecodeRate);
    nlohmann::json trackList = nlohmann::json::array();
    for (const IXMLTrack& track : tracks) trackList.push_back(track.toJson());
    writer.set("tracks", std::move(trackList));
    return writer.take();
}

IXMLData IXMLData::fromJson(const nlohmann::json& value) {
    const JsonObjectReader reader(value);
    return IXMLData{
        reader.optionalString("scene"),
        reader.optionalString("take"),
        reader.optionalString("tape"),
        reader.optionalString("note"),
        reader.optionalString("project"),
        reader.optionalString("circled"),
        reader.optionalString("wildTrack"),
        reader.optionalString("timecodeRate"),
        reader.array("tracks", IXMLTrack::fromJson),
        reader.optionalString("familyUID"),
    };
}

nlohmann::json MediaFileMetadata::toJson(JsonDateForm dateForm) const {
    JsonObjectWriter writer(dateForm);
    writer.fileUrl("url", url);
    writer.optional("width", width);
    writer.optional("height", height);
    writer.optional("channelCount", channelCount);
    writer.optionalRate("sampleRate", sampleRate);
    writer.optional("startTimecode", startTimecode);
    writer.optionalNumber("durationSeconds", durationSeconds);
    writer.optionalRate("frameRate", frameRate);
    writer.optionalDate("contentCreatedDate", contentCreatedDate);
    return writer.take();
}

MediaFileMetadata MediaFileMetadata::fromJson(const nlohmann::json& value, JsonDateForm dateForm) {
    const JsonObjectReader reader(value, dateForm);
    return MediaFileMetadata{
        reader.fileUrl("url"),
        reader.optionalInteger("width"),
        reader.optionalInteger("height"),
        reader.optionalInteger("channelCount"),
        reader.optionalRate("sampleRate"),
        reader.optionalString("startTimecode"),
        reader.optionalNumber("durationSeconds"),
        reader.optionalRate("frameRate"),
        reader.optionalDate("contentCreatedDate"),
    };
}

}  // namespace korvel
