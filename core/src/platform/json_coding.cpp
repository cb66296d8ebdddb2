#include "core/platform/json_coding.h"

#include <cmath>

#include "core/platform/base64.h"
#include "core/platform/file_url.h"
#include "core/platform/json_numbers.h"

namespace korvel {
namespace {

using Kind = JsonDecodeError::Kind;

std::string kindText(Kind kind) {
    switch (kind) {
        case Kind::keyNotFound:
            return "Missing required key";
        case Kind::valueNotFound:
            return "Missing value";
        case Kind::typeMismatch:
            return "Wrong type";
        case Kind::dataCorrupted:
            return "Invalid value";
    }
    return "Invalid value";
}

std::string composeMessage(Kind kind, const std::string& path, const std::string& detail) {
    std::string message = kindText(kind);
    if (!path.empty()) message += " at \"" + path + "\"";
    if (!detail.empty()) message += ": " + detail;
    return message;
}

const char* typeName(const nlohmann::json& value) { return value.type_name(); }

// Dates further than this from the reference date cannot be held by the clock.
constexpr double kDateLimitSeconds = 1e11;

}  // namespace

std::optional<int64_t> jsonWholeNumber(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(INT64_MAX)) {
            return std::nullopt;
        }
        return value.get<int64_t>();
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::trunc(number) == number && std::fabs(number) < 9.2e18) {
            return static_cast<int64_t>(number);
        }
    }
    return std::nullopt;
}

JsonDecodeError::JsonDecodeError(Kind kind, std::string path, std::string detail)
    : std::runtime_error(composeMessage(kind, path, detail)),
      kind_(kind),
      path_(std::move(path)),
      detail_(std::move(detail)) {}

void JsonDecodeError::prependPath(std::string_view component) {
    std::string joined(component);
    if (!path_.empty()) {
        if (path_.front() != '[') joined += ".";
        joined += path_;
    }
    *this = JsonDecodeError(kind_, std::move(joined), detail_);
}

void JsonObjectReader::fail(Kind kind, std::string_view key, std::string detail) {
    throw JsonDecodeError(kind, std::string(key), std::move(detail));
}

JsonObjectReader::JsonObjectReader(const nlohmann::json& value, JsonDateForm dateForm)
    : object_(value), dateForm_(dateForm) {
    if (!value.is_object()) {
        fail(Kind::typeMismatch, "", std::string("expected an object, found ") + typeName(value));
    }
}

bool JsonObjectReader::has(std::string_view key) const { return optional(key) != nullptr; }

const nlohmann::json& JsonObjectReader::required(std::string_view key) const {
    const auto it = object_.find(key);
    if (it == object_.end())
        fail(Kind::keyNotFound, key, "no value for \"" + std::string(key) + "\"");
    if (it->is_null()) fail(Kind::valueNotFound, key, "null where a value is required");
    return *it;
}

const nlohmann::json* JsonObjectReader::optional(std::string_view key) const {
    const auto it = object_.find(key);
    if (it == object_.end() || it->is_null()) return nullptr;
    return &*it;
}

namespace {

template <typename T>
T typed(const nlohmann::json& value, std::string_view key, bool ok, const char* expected) {
    if (!ok) {
        JsonObjectReader::fail(Kind::typeMismatch, key,
                               std::string("expected ") + expected + ", found " + typeName(value));
    }
    return value.get<T>();
}

}  // namespace

std::string JsonObjectReader::string(std::string_view key) const {
    const auto& value = required(key);
    return typed<std::string>(value, key, value.is_string(), "a string");
}

std::optional<std::string> JsonObjectReader::optionalString(std::string_view key) const {
    if (!has(key)) return std::nullopt;
    return string(key);
}

bool JsonObjectReader::boolean(std::string_view key) const {
    const auto& value = required(key);
    return typed<bool>(value, key, value.is_boolean(), "a boolean");
}

std::optional<bool> JsonObjectReader::optionalBoolean(std::string_view key) const {
    if (!has(key)) return std::nullopt;
    return boolean(key);
}

int64_t JsonObjectReader::integer(std::string_view key) const {
    const auto& value = required(key);
    const std::optional<int64_t> number = jsonWholeNumber(value);
    if (!number) {
        fail(Kind::typeMismatch, key, std::string("expected an integer, found ") + typeName(value));
    }
    return *number;
}

std::optional<int64_t> JsonObjectReader::optionalInteger(std::string_view key) const {
    if (!has(key)) return std::nullopt;
    return integer(key);
}

std::optional<uint64_t> JsonObjectReader::optionalUnsigned(std::string_view key) const {
    const nlohmann::json* value = optional(key);
    if (value == nullptr) return std::nullopt;
    if (value->is_number_unsigned()) return value->get<uint64_t>();
    const std::optional<int64_t> number = jsonWholeNumber(*value);
    if (!number || *number < 0) {
        fail(Kind::typeMismatch, key,
             std::string("expected an unsigned integer, found ") + typeName(*value));
    }
    return static_cast<uint64_t>(*number);
}

double JsonObjectReader::number(std::string_view key) const {
    const auto& value = required(key);
    return typed<double>(value, key, value.is_number(), "a number");
}

std::optional<double> JsonObjectReader::optionalNumber(std::string_view key) const {
    if (!has(key)) return std::nullopt;
    return number(key);
}

std::optional<double> JsonObjectReader::optionalRate(std::string_view key) const {
    return usableRate(optionalNumber(key));
}

Uuid JsonObjectReader::uuid(std::string_view key) const {
    const std::string text = string(key);
    const std::optional<Uuid> id = Uuid::parse(text);
    if (!id) fail(Kind::dataCorrupted, key, "\"" + text + "\" is no identifier");
    return *id;
}

std::filesystem::path JsonObjectReader::fileUrl(std::string_view key) const {
    const std::string text = string(key);
    const std::optional<std::filesystem::path> path = pathFromFileUrl(text);
    if (!path) fail(Kind::dataCorrupted, key, "\"" + text + "\" is no file URL");
    return *path;
}

Date JsonObjectReader::date(std::string_view key) const {
    required(key);
    return *optionalDate(key);
}

std::optional<Date> JsonObjectReader::optionalDate(std::string_view key) const {
    const nlohmann::json* value = optional(key);
    if (value == nullptr) return std::nullopt;
    if (dateForm_ != JsonDateForm::referenceSeconds) {
        const std::string text = string(key);
        const bool fraction = dateForm_ == JsonDateForm::iso8601WholeSeconds &&
                              text.find_first_of(".,") != std::string::npos;
        const std::optional<Date> date = fraction ? std::nullopt : parseIso8601(text);
        if (!date) fail(Kind::dataCorrupted, key, "\"" + text + "\" is no ISO-8601 date");
        return date;
    }
    const double seconds = number(key);
    if (std::fabs(seconds) > kDateLimitSeconds) {
        fail(Kind::dataCorrupted, key, "date out of range");
    }
    return dateFromReferenceSeconds(seconds);
}

std::optional<std::vector<uint8_t>> JsonObjectReader::optionalBytes(std::string_view key) const {
    const std::optional<std::string> text = optionalString(key);
    if (!text) return std::nullopt;
    std::optional<std::vector<uint8_t>> bytes = base64Decode(*text);
    if (!bytes) fail(Kind::dataCorrupted, key, "not Base64 text");
    return bytes;
}

std::set<int64_t> JsonObjectReader::integerSet(std::string_view key) const {
    const auto values = array(key, [](const nlohmann::json& element) {
        const std::optional<int64_t> number = jsonWholeNumber(element);
        if (!number) fail(Kind::typeMismatch, "", "expected an integer");
        return *number;
    });
    return {values.begin(), values.end()};
}

std::optional<std::map<std::string, std::string>> JsonObjectReader::optionalStringMap(
    std::string_view key) const {
    const nlohmann::json* value = optional(key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_object()) {
        fail(Kind::typeMismatch, key, std::string("expected an object, found ") + typeName(*value));
    }
    std::map<std::string, std::string> out;
    for (const auto& [name, entry] : value->items()) {
        if (!entry.is_string()) {
            fail(Kind::typeMismatch, std::string(key) + "." + name, "expected a string");
        }
        out.emplace(name, entry.get<std::string>());
    }
    return out;
}

void JsonObjectWriter::set(std::string_view key, nlohmann::json value) {
    object_[std::string(key)] = std::move(value);
}

void JsonObjectWriter::number(std::string_view key, double value) {
    if (!std::isfinite(value)) {
        throw JsonEncodeError("Cannot write \"" + std::string(key) +
                              "\": a number that is not finite has no JSON form");
    }
    set(key, value);
}

void JsonObjectWriter::optionalNumber(std::string_view key, const std::optional<double>& value) {
    if (value) number(key, *value);
}

void JsonObjectWriter::optionalRate(std::string_view key, const std::optional<double>& value) {
    if (const auto rate = usableRate(value)) set(key, *rate);
}

void JsonObjectWriter::uuid(std::string_view key, const Uuid& id) { set(key, id.toString()); }

void JsonObjectWriter::fileUrl(std::string_view key, const std::filesystem::path& path) {
    set(key, fileUrlFromPath(path));
}

void JsonObjectWriter::date(std::string_view key, Date date) {
    set(key, encodeJsonDate(date, dateForm_));
}

void JsonObjectWriter::optionalBytes(std::string_view key,
                                     const std::optional<std::vector<uint8_t>>& bytes) {
    if (bytes) set(key, base64Encode(*bytes));
}

void JsonObjectWriter::optionalDate(std::string_view key, const std::optional<Date>& date) {
    if (date) this->date(key, *date);
}

void JsonObjectWriter::integerSet(std::string_view key, const std::set<int64_t>& values) {
    set(key, nlohmann::json(std::vector<int64_t>(values.begin(), values.end())));
}

nlohmann::json encodeJsonDate(Date date, JsonDateForm form) {
    if (form != JsonDateForm::referenceSeconds) return formatIso8601(date);
    return secondsSinceReferenceDate(date);
}

}  // namespace korvel
