#pragma once

// The JSON writer and reader of the records the session store and the project file keep
// (session listings, session folders, the folder registry, projects), handed to each record's
// `forEachField`. Optional members are written only when present and read as absent when
// missing or null. Flags read leniently: a member that is missing or not a boolean leaves the
// record's default. Track lists and block overrides read leniently too: a member that does not
// read whole gives an empty list. Everything else is required and strict.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/models/block_override.h"
#include "core/models/record_field.h"
#include "core/platform/json_coding.h"
#include "core/platform/json_numbers.h"

namespace korvel {

// Dates of these files are ISO-8601 to whole seconds; a date with a fraction does not read.
inline constexpr JsonDateForm kStoreDateForm = JsonDateForm::iso8601WholeSeconds;

template <typename R>
concept StoreRecord = requires(R& record) {
    R::forEachField([](RecordField, auto&) {}, record);
};

struct StoreJsonWriter {
    JsonObjectWriter& out;

    template <StoreRecord R>
    static nlohmann::json encode(const R& record) {
        JsonObjectWriter writer(kStoreDateForm);
        R::forEachField(StoreJsonWriter{writer}, record);
        return writer.take();
    }

    void operator()(RecordField f, const Uuid& id) { out.uuid(f.key, id); }
    void operator()(RecordField f, const std::string& text) { out.set(f.key, text); }
    void operator()(RecordField f, const std::vector<std::string>& texts) { out.set(f.key, texts); }
    void operator()(RecordField f, double value) { out.number(f.key, value); }
    void operator()(RecordField f, bool value) { out.set(f.key, value); }
    void operator()(RecordField f, int64_t value) { out.set(f.key, value); }
    void operator()(RecordField f, Date date) { out.date(f.key, date); }
    void operator()(RecordField f, const std::optional<double>& value) {
        out.optionalNumber(f.key, value);
    }
    void operator()(RecordField f, const std::optional<std::string>& text) {
        out.optional(f.key, text);
    }
    void operator()(RecordField f, const std::optional<std::vector<uint8_t>>& bytes) {
        out.optionalBytes(f.key, bytes);
    }
    void operator()(RecordField f, const std::vector<int64_t>& values) { out.set(f.key, values); }
    void operator()(RecordField f, const std::vector<BlockOverride>& overrides) {
        nlohmann::json list = nlohmann::json::array();
        for (const BlockOverride& blockOverride : overrides) list.push_back(blockOverride.toJson());
        out.set(f.key, std::move(list));
    }
    template <StoreRecord R>
    void operator()(RecordField f, const std::vector<R>& records) {
        nlohmann::json list = nlohmann::json::array();
        for (const R& record : records) list.push_back(encode(record));
        out.set(f.key, std::move(list));
    }
};

struct StoreJsonReader {
    const JsonObjectReader& in;

    // Reads a record into `record`, whose fields start at their defaults.
    template <StoreRecord R>
    static R decode(const nlohmann::json& value, R record) {
        const JsonObjectReader reader(value, kStoreDateForm);
        R::forEachField(StoreJsonReader{reader}, record);
        return record;
    }

    template <typename T, typename Fn>
    static T orEmpty(Fn&& read) {
        try {
            return read();
        } catch (const JsonDecodeError&) {
            return T{};
        }
    }

    void operator()(RecordField f, Uuid& id) { id = in.uuid(f.key); }
    void operator()(RecordField f, std::string& text) { text = in.string(f.key); }
    void operator()(RecordField f, std::vector<std::string>& texts) {
        texts = in.array(f.key, [](const nlohmann::json& element) {
            if (!element.is_string())
                JsonObjectReader::fail(JsonDecodeError::Kind::typeMismatch, "", "expected a string");
            return element.get<std::string>();
        });
    }
    void operator()(RecordField f, double& value) { value = in.number(f.key); }
    void operator()(RecordField f, bool& value) {
        const nlohmann::json* member = in.optional(f.key);
        if (member != nullptr && member->is_boolean()) value = member->get<bool>();
    }
    void operator()(RecordField f, int64_t& value) { value = in.integer(f.key); }
    void operator()(RecordField f, Date& date) { date = in.date(f.key); }
    void operator()(RecordField f, std::optional<double>& value) {
        value = in.optionalNumber(f.key);
    }
    void operator()(RecordField f, std::optional<std::string>& text) {
        text = in.optionalString(f.key);
    }
    void operator()(RecordField f, std::optional<std::vector<uint8_t>>& bytes) {
        bytes = in.optionalBytes(f.key);
    }
    void operator()(RecordField f, std::vector<int64_t>& values) {
        values = orEmpty<std::vector<int64_t>>([&] {
            return in.array(f.key, [](const nlohmann::json& element) {
                const std::optional<int64_t> number = jsonWholeNumber(element);
                if (!number)
                    JsonObjectReader::fail(JsonDecodeError::Kind::typeMismatch, "",
                                           "expected an integer");
                return *number;
            });
        });
    }
    void operator()(RecordField f, std::vector<BlockOverride>& overrides) {
        overrides = orEmpty<std::vector<BlockOverride>>(
            [&] { return in.array(f.key, BlockOverride::fromJson); });
    }
    template <StoreRecord R>
    void operator()(RecordField f, std::vector<R>& records) {
        records = in.array(f.key, [](const nlohmann::json& element) { return decode(element, R{}); });
    }
};

}  // namespace korvel
