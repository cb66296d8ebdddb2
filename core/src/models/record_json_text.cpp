#include "models/record_json_text.h"

#include <cmath>
#include <utility>
#include <vector>

#include "core/platform/file_url.h"

namespace korvel {
namespace {

// Dates further than this from the reference date are refused by the tree reader.
constexpr double kTextDateLimitSeconds = 1e11;

using TapeNumberKind = JsonTextTape::Number::Kind;

}  // namespace

JsonTextObjectReader::JsonTextObjectReader(const JsonTextTape& tape, uint32_t index, bool& gaveUp)
    : tape_(tape), gaveUp_(gaveUp) {
    if (index == JsonTextTape::none || tape[index].type != JsonTextTape::Type::object) {
        giveUp();
    } else {
        members_.emplace(tape, index);
    }
}

uint32_t JsonTextObjectReader::optional(std::string_view key) const {
    if (gaveUp_ || !members_) return JsonTextTape::none;
    const uint32_t index = members_->find(key);
    if (index == JsonTextTape::duplicated) {
        giveUp();
        return JsonTextTape::none;
    }
    if (index == JsonTextTape::none || tape_[index].type == JsonTextTape::Type::null)
        return JsonTextTape::none;
    return index;
}

uint32_t JsonTextObjectReader::required(std::string_view key) const {
    const uint32_t index = optional(key);
    if (index == JsonTextTape::none) giveUp();
    return index;
}

JsonTextObjectReader JsonTextObjectReader::objectAt(uint32_t index) const {
    return JsonTextObjectReader(tape_, gaveUp_ ? JsonTextTape::none : index, gaveUp_);
}

std::optional<std::string_view> JsonTextObjectReader::stringAt(uint32_t index) const {
    if (index == JsonTextTape::none) return std::nullopt;
    const JsonTextTape::Value& value = tape_[index];
    if (value.type != JsonTextTape::Type::string || value.escaped) {
        giveUp();
        return std::nullopt;
    }
    return value.text;
}

std::optional<double> JsonTextObjectReader::numberAt(uint32_t index) const {
    if (index == JsonTextTape::none) return std::nullopt;
    const JsonTextTape::Value& value = tape_[index];
    const auto number =
        value.type == JsonTextTape::Type::number ? JsonTextTape::number(value) : std::nullopt;
    if (!number) {
        giveUp();
        return std::nullopt;
    }
    switch (number->kind) {
        case TapeNumberKind::signedInteger:
            return static_cast<double>(number->signedValue);
        case TapeNumberKind::unsignedInteger:
            return static_cast<double>(number->unsignedValue);
        case TapeNumberKind::floating:
            break;
    }
    return number->floatingValue;
}

// A whole number that fits a signed 64-bit integer, as jsonWholeNumber takes it.
std::optional<int64_t> JsonTextObjectReader::integerAt(uint32_t index) const {
    if (index == JsonTextTape::none) return std::nullopt;
    const JsonTextTape::Value& value = tape_[index];
    const auto number =
        value.type == JsonTextTape::Type::number ? JsonTextTape::number(value) : std::nullopt;
    if (number) {
        switch (number->kind) {
            case TapeNumberKind::signedInteger:
                return number->signedValue;
            case TapeNumberKind::unsignedInteger:
                if (number->unsignedValue <= uint64_t(INT64_MAX))
                    return static_cast<int64_t>(number->unsignedValue);
                break;
            case TapeNumberKind::floating: {
                const double whole = number->floatingValue;
                if (std::trunc(whole) == whole && std::fabs(whole) < 9.2e18)
                    return static_cast<int64_t>(whole);
                break;
            }
        }
    }
    giveUp();
    return std::nullopt;
}

std::string_view JsonTextObjectReader::stringView(std::string_view key) const {
    return stringAt(required(key)).value_or(std::string_view());
}

std::optional<std::string> JsonTextObjectReader::optionalString(std::string_view key) const {
    const auto text = stringAt(optional(key));
    if (!text) return std::nullopt;
    return std::string(*text);
}

std::optional<bool> JsonTextObjectReader::booleanAt(uint32_t index) const {
    if (index == JsonTextTape::none) return std::nullopt;
    if (tape_[index].type != JsonTextTape::Type::boolean) {
        giveUp();
        return std::nullopt;
    }
    return tape_[index].truth;
}

bool JsonTextObjectReader::boolean(std::string_view key) const {
    return booleanAt(required(key)).value_or(false);
}

std::optional<bool> JsonTextObjectReader::optionalBoolean(std::string_view key) const {
    return booleanAt(optional(key));
}

int64_t JsonTextObjectReader::integer(std::string_view key) const {
    return integerAt(required(key)).value_or(0);
}

std::optional<int64_t> JsonTextObjectReader::optionalInteger(std::string_view key) const {
    return integerAt(optional(key));
}

std::optional<uint64_t> JsonTextObjectReader::optionalUnsigned(std::string_view key) const {
    const uint32_t index = optional(key);
    if (index == JsonTextTape::none) return std::nullopt;
    const JsonTextTape::Value& value = tape_[index];
    if (value.type == JsonTextTape::Type::number && value.integral && value.text[0] != '-') {
        if (const auto number = JsonTextTape::number(value);
            number && number->kind == TapeNumberKind::unsignedInteger) {
            return number->unsignedValue;
        }
    }
    const std::optional<int64_t> whole = integerAt(index);
    if (!whole || *whole < 0) {
        giveUp();
        return std::nullopt;
    }
    return static_cast<uint64_t>(*whole);
}

double JsonTextObjectReader::number(std::string_view key) const {
    return numberAt(required(key)).value_or(0);
}

std::optional<double> JsonTextObjectReader::optionalNumber(std::string_view key) const {
    return numberAt(optional(key));
}

std::optional<double> JsonTextObjectReader::optionalRate(std::string_view key) const {
    return usableRate(optionalNumber(key));
}

Uuid JsonTextObjectReader::uuid(std::string_view key) const {
    const std::string_view text = stringView(key);
    std::optional<Uuid> id = gaveUp_ ? std::nullopt : Uuid::parse(text);
    if (!id) giveUp();
    return id.value_or(Uuid());
}

std::filesystem::path JsonTextObjectReader::fileUrl(std::string_view key) const {
    const std::string_view text = stringView(key);
    std::optional<std::filesystem::path> path = gaveUp_ ? std::nullopt : pathFromFileUrl(text);
    if (!path) {
        giveUp();
        return {};
    }
    return std::move(*path);
}

std::optional<Date> JsonTextObjectReader::optionalDate(std::string_view key) const {
    const std::optional<double> seconds = numberAt(optional(key));
    if (!seconds) return std::nullopt;
    if (std::fabs(*seconds) > kTextDateLimitSeconds) {
        giveUp();
        return std::nullopt;
    }
    return dateFromReferenceSeconds(*seconds);
}

std::optional<OffspeedConfidence> JsonTextObjectReader::optionalOffspeedConfidence(
    std::string_view key) const {
    const uint32_t index = optional(key);
    if (index == JsonTextTape::none) return std::nullopt;
    const JsonTextObjectReader verdict = objectAt(index);
    if (gaveUp_) return std::nullopt;
    // Exactly one case key, null or not.
    const JsonTextTape::Members members(tape_, index);
    const uint32_t confirmed = members.find("confirmed");
    const uint32_t suspected = members.find("suspectedUnconfirmed");
    if (confirmed == JsonTextTape::duplicated || suspected == JsonTextTape::duplicated ||
        (confirmed == JsonTextTape::none) == (suspected == JsonTextTape::none)) {
        giveUp();
        return std::nullopt;
    }
    if (confirmed != JsonTextTape::none) {
        const JsonTextObjectReader fields = objectAt(verdict.required("confirmed"));
        const bool isOffspeed = fields.boolean("isOffspeed");
        const double factor = fields.number("factor");
        if (gaveUp_) return std::nullopt;
        return OffspeedConfidence::confirmed(isOffspeed, factor);
    }
    const JsonTextObjectReader fields = objectAt(verdict.required("suspectedUnconfirmed"));
    const double factor = fields.number("factor");
    if (gaveUp_) return std::nullopt;
    return OffspeedConfidence::suspectedUnconfirmed(factor);
}

std::optional<IXMLData> JsonTextObjectReader::optionalIxmlData(std::string_view key) const {
    const uint32_t index = optional(key);
    if (index == JsonTextTape::none) return std::nullopt;
    const JsonTextObjectReader fields = objectAt(index);
    IXMLData data{
        fields.optionalString("scene"),
        fields.optionalString("take"),
        fields.optionalString("tape"),
        fields.optionalString("note"),
        fields.optionalString("project"),
        fields.optionalString("circled"),
        fields.optionalString("wildTrack"),
        fields.optionalString("timecodeRate"),
        {},
        fields.optionalString("familyUID"),
    };
    const uint32_t tracks = fields.required("tracks");
    if (gaveUp_ || tape_[tracks].type != JsonTextTape::Type::array) {
        giveUp();
        return std::nullopt;
    }
    for (uint32_t i = tracks + 1; i < tape_[tracks].end && !gaveUp_; i = tape_[i].end) {
        const JsonTextObjectReader track = objectAt(i);
        IXMLTrack& added = data.tracks.emplace_back();
        added.channelIndex = track.integer("channelIndex");
        added.name = track.string("name");
    }
    if (gaveUp_) return std::nullopt;
    return data;
}

MediaAsset mediaAssetFromJsonText(const JsonTextObjectReader& in) {
    MediaAsset asset(Uuid(), {}, AssetKind::video);
    MediaAsset::forEachField(RecordJsonTextReader{in}, asset);
    return asset;
}

}  // namespace korvel
