#pragma once

// The generic JSON writer and reader that records hand to their `forEachField`: one overload
// per field type, each writing or reading the value under its field's key. Optional fields are
// written only when present and read as absent when missing or null; every other key is
// required.

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/models/audio_match.h"
#include "core/models/block_override.h"
#include "core/models/match_status.h"
#include "core/models/media_asset.h"
#include "core/models/sync_method.h"
#include "core/platform/json_coding.h"
#include "core/utilities/timecode_utils.h"

namespace korvel {

struct RecordJsonWriter {
    JsonObjectWriter& out;

    void operator()(RecordField f, const Uuid& id) { out.uuid(f.key, id); }
    void operator()(RecordField f, const std::filesystem::path& url) { out.fileUrl(f.key, url); }
    void operator()(RecordField f, AssetKind kind) { out.set(f.key, rawValue(kind)); }
    void operator()(RecordField f, SyncMethod method) { out.set(f.key, rawValue(method)); }
    void operator()(RecordField f, const std::string& text) { out.set(f.key, text); }
    void operator()(RecordField f, bool value) { out.set(f.key, value); }
    void operator()(RecordField f, double value) { out.number(f.key, value); }
    void operator()(RecordField f, const std::set<int64_t>& values) {
        out.integerSet(f.key, values);
    }
    void operator()(RecordField f, const MatchStatus& status) { out.set(f.key, status.toJson()); }
    void operator()(RecordField f, const MediaAsset& asset) {
        out.set(f.key, asset.toJson(out.dateForm()));
    }
    void operator()(RecordField f, const std::vector<AudioMatch>& matches) {
        nlohmann::json list = nlohmann::json::array();
        for (const AudioMatch& match : matches) list.push_back(match.toJson(out.dateForm()));
        out.set(f.key, std::move(list));
    }
    void operator()(RecordField f, const std::vector<BlockOverride>& overrides) {
        nlohmann::json list = nlohmann::json::array();
        for (const BlockOverride& blockOverride : overrides) list.push_back(blockOverride.toJson());
        out.set(f.key, std::move(list));
    }
    template <typename T>
    void operator()(RecordField f, const std::optional<T>& value) {
        out.optional(f.key, value);
    }
    void operator()(RecordField f, const std::optional<Date>& date) {
        out.optionalDate(f.key, date);
    }
    void operator()(RecordField f, const std::optional<double>& value) {
        if (f.form == RecordField::Form::rate) {
            out.optionalRate(f.key, value);
        } else {
            out.optionalNumber(f.key, value);
        }
    }
    void operator()(RecordField f, const std::optional<OffspeedConfidence>& value) {
        if (value) out.set(f.key, value->toJson());
    }
    void operator()(RecordField f, const std::optional<SourceRateDomain>& value) {
        if (value) out.set(f.key, rawValue(*value));
    }
    void operator()(RecordField f, const std::optional<IXMLData>& value) {
        if (value) out.set(f.key, value->toJson());
    }
    // Flat keys, so that records written before the rate had its numbering still read.
    void operator()(RecordField, const std::optional<StartTimecode>& start) {
        if (!start) return;
        out.set("startTimecodeString", start->text);
        if (start->rate) {
            out.optionalRate("timecodeRate", start->rate->framesPerSecond());
            out.set("timecodeDropFrame", start->rate->dropFrame);
        }
        out.optionalNumber("timecodeStartSeconds", start->exactSeconds);
    }
};

// The start timecode under its flat keys, through a reader with JsonObjectReader's accessors.
// A rate stored without its numbering (written before the flag existed) takes the numbering the
// text was written in.
template <typename Reader>
std::optional<StartTimecode> readFlatStartTimecode(const Reader& in) {
    auto text = in.optionalString("startTimecodeString");
    if (!text) return std::nullopt;
    std::optional<TimecodeRate> rate;
    if (const auto fps = in.optionalRate("timecodeRate")) {
        const bool drop =
            in.optionalBoolean("timecodeDropFrame").value_or(Timecode::writtenDropFrame(*text));
        rate = TimecodeUtils::exactFrameRate(*fps, drop);
        if (!rate) {
            if (const auto nearest = TimecodeUtils::frameRateIfDefined(*fps))
                rate = nearest->withDropFrame(drop);
        }
    }
    return StartTimecode{std::move(*text), rate, in.optionalNumber("timecodeStartSeconds")};
}

struct RecordJsonReader {
    const JsonObjectReader& in;

    // The enumeration case named by `text`; a text that names none fails the record.
    template <typename E>
    static E known(RecordField f, const std::string& text,
                   std::optional<E> (*fromRawValue)(std::string_view), const char* complaint) {
        const std::optional<E> value = fromRawValue(text);
        if (!value) {
            JsonObjectReader::fail(JsonDecodeError::Kind::dataCorrupted, f.key,
                                   "\"" + text + "\" " + complaint);
        }
        return *value;
    }

    void operator()(RecordField f, Uuid& id) { id = in.uuid(f.key); }
    void operator()(RecordField f, std::filesystem::path& url) { url = in.fileUrl(f.key); }
    void operator()(RecordField f, AssetKind& kind) {
        kind = known(f, in.string(f.key), assetKindFromRawValue, "is neither video nor audio");
    }
    void operator()(RecordField f, SyncMethod& method) {
        method = known(f, in.string(f.key), syncMethodFromRawValue, "is no sync method");
    }
    void operator()(RecordField f, std::string& text) { text = in.string(f.key); }
    void operator()(RecordField f, bool& value) { value = in.boolean(f.key); }
    void operator()(RecordField f, double& value) { value = in.number(f.key); }
    void operator()(RecordField f, std::set<int64_t>& values) { values = in.integerSet(f.key); }
    void operator()(RecordField f, MatchStatus& status) {
        status = in.nested(f.key, MatchStatus::fromJson);
    }
    void operator()(RecordField f, MediaAsset& asset) {
        asset = in.nested(f.key, MediaAsset::jsonDecoder(in.dateForm()));
    }
    void operator()(RecordField f, std::vector<AudioMatch>& matches) {
        const JsonDateForm form = in.dateForm();
        matches = in.array(f.key, [form](const nlohmann::json& match) {
            return AudioMatch::fromJson(match, form);
        });
    }
    void operator()(RecordField f, std::vector<BlockOverride>& overrides) {
        overrides = in.array(f.key, BlockOverride::fromJson);
    }
    void operator()(RecordField f, std::optional<std::string>& text) {
        text = in.optionalString(f.key);
    }
    void operator()(RecordField f, std::optional<bool>& value) {
        value = in.optionalBoolean(f.key);
    }
    void operator()(RecordField f, std::optional<int64_t>& value) {
        value = in.optionalInteger(f.key);
    }
    void operator()(RecordField f, std::optional<uint64_t>& value) {
        value = in.optionalUnsigned(f.key);
    }
    void operator()(RecordField f, std::optional<std::map<std::string, std::string>>& value) {
        value = in.optionalStringMap(f.key);
    }
    void operator()(RecordField f, std::optional<Date>& date) { date = in.optionalDate(f.key); }
    void operator()(RecordField f, std::optional<double>& value) {
        value =
            f.form == RecordField::Form::rate ? in.optionalRate(f.key) : in.optionalNumber(f.key);
    }
    void operator()(RecordField f, std::optional<OffspeedConfidence>& value) {
        value = in.optionalNested(f.key, OffspeedConfidence::fromJson);
    }
    void operator()(RecordField f, std::optional<SourceRateDomain>& value) {
        value.reset();
        if (const auto text = in.optionalString(f.key))
            value = known(f, *text, sourceRateDomainFromRawValue, "is no source-rate domain");
    }
    void operator()(RecordField f, std::optional<IXMLData>& value) {
        value = in.optionalNested(f.key, IXMLData::fromJson);
    }
    void operator()(RecordField, std::optional<StartTimecode>& start) {
        start = readFlatStartTimecode(in);
    }
};

}  // namespace korvel
