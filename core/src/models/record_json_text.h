#pragma once

// Reading records straight from their JSON text, for the probe cache's entries: the visitor
// below serves a record's `forEachField` as RecordJsonReader does (same keys, same rules for
// required and optional members, rates, integers, dates as reference seconds), reading each
// member from its raw text on a JsonTextTape instead of from a JSON tree. It reads only what it
// is sure to read exactly as the tree reader would; anything else (a string with an escape, a
// type it does not expect, a member type it does not handle, a value the tree reader would
// refuse) makes it give up, and the caller decodes the text the generic way.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/models/media_asset.h"
#include "core/models/record_field.h"
#include "core/platform/json_file.h"
#include "core/platform/uuid.h"
#include "models/record_json.h"
#include "platform/json_text_tape.h"

namespace korvel {

// Typed access to the members of one object on a tape, with JsonObjectReader's accessors and
// rules; dates are reference seconds. Instead of throwing, an accessor that cannot read its
// member exactly as JsonObjectReader would marks the read as given up (shared by every reader
// of the same tape) and returns an empty value.
class JsonTextObjectReader {
  public:
    // A reader of the value at `index`; gives up at once when it is not an object.
    JsonTextObjectReader(const JsonTextTape& tape, uint32_t index, bool& gaveUp);

    bool gaveUp() const { return gaveUp_; }
    void giveUp() const { gaveUp_ = true; }

    // The member's index; none when missing or null.
    uint32_t optional(std::string_view key) const;
    // The member's index; gives up when missing or null.
    uint32_t required(std::string_view key) const;
    bool has(std::string_view key) const { return optional(key) != JsonTextTape::none; }
    // A reader of an object member (of the element at `index` of an array).
    JsonTextObjectReader objectAt(uint32_t index) const;

    // A required string's bytes, on the tape's text.
    std::string_view stringView(std::string_view key) const;
    std::string string(std::string_view key) const { return std::string(stringView(key)); }
    std::optional<std::string> optionalString(std::string_view key) const;
    bool boolean(std::string_view key) const;
    std::optional<bool> optionalBoolean(std::string_view key) const;
    int64_t integer(std::string_view key) const;
    std::optional<int64_t> optionalInteger(std::string_view key) const;
    std::optional<uint64_t> optionalUnsigned(std::string_view key) const;
    double number(std::string_view key) const;
    std::optional<double> optionalNumber(std::string_view key) const;
    std::optional<double> optionalRate(std::string_view key) const;
    Uuid uuid(std::string_view key) const;
    std::filesystem::path fileUrl(std::string_view key) const;
    std::optional<Date> optionalDate(std::string_view key) const;

    std::optional<OffspeedConfidence> optionalOffspeedConfidence(std::string_view key) const;
    std::optional<IXMLData> optionalIxmlData(std::string_view key) const;

  private:
    // The string at `index` when it holds no escape.
    std::optional<std::string_view> stringAt(uint32_t index) const;
    std::optional<bool> booleanAt(uint32_t index) const;
    std::optional<int64_t> integerAt(uint32_t index) const;
    std::optional<double> numberAt(uint32_t index) const;

    const JsonTextTape& tape_;
    bool& gaveUp_;
    std::optional<JsonTextTape::Members> members_;  // none when the value is not an object
};

// The visitor for `forEachField`; a member type without an overload here gives up.
struct RecordJsonTextReader {
    const JsonTextObjectReader& in;

    template <typename E>
    E known(RecordField f, std::optional<E> (*fromRawValue)(std::string_view)) {
        const std::string_view text = in.stringView(f.key);
        const std::optional<E> value = in.gaveUp() ? std::nullopt : fromRawValue(text);
        if (!value) {
            in.giveUp();
            return E{};
        }
        return *value;
    }

    void operator()(RecordField f, Uuid& id) { id = in.uuid(f.key); }
    void operator()(RecordField f, std::filesystem::path& url) { url = in.fileUrl(f.key); }
    void operator()(RecordField f, AssetKind& kind) { kind = known(f, assetKindFromRawValue); }
    void operator()(RecordField f, std::string& text) { text = in.string(f.key); }
    void operator()(RecordField f, bool& value) { value = in.boolean(f.key); }
    void operator()(RecordField f, double& value) { value = in.number(f.key); }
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
    void operator()(RecordField f, std::optional<Date>& date) { date = in.optionalDate(f.key); }
    void operator()(RecordField f, std::optional<double>& value) {
        value =
            f.form == RecordField::Form::rate ? in.optionalRate(f.key) : in.optionalNumber(f.key);
    }
    void operator()(RecordField f, std::optional<OffspeedConfidence>& value) {
        value = in.optionalOffspeedConfidence(f.key);
    }
    void operator()(RecordField f, std::optional<SourceRateDomain>& value) {
        value.reset();
        if (in.has(f.key)) value = known(f, sourceRateDomainFromRawValue);
    }
    void operator()(RecordField f, std::optional<IXMLData>& value) {
        value = in.optionalIxmlData(f.key);
    }
    void operator()(RecordField, std::optional<StartTimecode>& start) {
        start = readFlatStartTimecode(in);
    }
    template <typename T>
    void operator()(RecordField, T&) {
        in.giveUp();
    }
};

// The asset held by the object `in` reads; meaningless when the read gave up.
MediaAsset mediaAssetFromJsonText(const JsonTextObjectReader& in);

}  // namespace korvel
