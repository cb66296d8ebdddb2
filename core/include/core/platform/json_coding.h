#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/json_file.h"
#include "core/platform/uuid.h"

// Reading and writing records as JSON objects keyed by their field names, with strict
// reading: a required key that is missing, a value of the wrong type or an unknown
// enumeration text fails the whole record with an error that names the key and its path.
namespace korvel {

// How dates are written: ISO-8601 text or seconds since 2001-01-01 UTC (the probe cache).
// Session and project files write ISO-8601 to whole seconds and refuse a date with a fraction
// on reading (`iso8601WholeSeconds`); `iso8601` reads either.
enum class JsonDateForm { iso8601, referenceSeconds, iso8601WholeSeconds };

class JsonDecodeError : public std::runtime_error {
  public:
    enum class Kind { keyNotFound, valueNotFound, typeMismatch, dataCorrupted };

    JsonDecodeError(Kind kind, std::string path, std::string detail);

    Kind kind() const { return kind_; }
    // Dotted path of the failing value, e.g. "[2].video.filename".
    const std::string& path() const { return path_; }
    const std::string& detail() const { return detail_; }

    // Puts an enclosing key (or "[index]") in front of the path; the message is rebuilt.
    void prependPath(std::string_view component);

  private:
    Kind kind_;
    std::string path_;
    std::string detail_;
};

// A number that JSON cannot hold (NaN or infinity) in a field that must be written.
class JsonEncodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Runs `decode` and, if it fails, puts `component` in front of the error's path.
template <typename Fn>
auto withJsonPath(std::string_view component, Fn&& decode) -> decltype(decode()) {
    try {
        return decode();
    } catch (JsonDecodeError& error) {
        error.prependPath(component);
        throw;
    }
}

// Typed, strict access to the members of one JSON object.
// A rate (frames per second, hertz) as records keep it: none unless finite and above 0.
inline std::optional<double> usableRate(std::optional<double> rate) {
    if (!rate || !std::isfinite(*rate) || *rate <= 0) return std::nullopt;
    return rate;
}

class JsonObjectReader {
  public:
    // Throws a type mismatch when the value is not an object.
    explicit JsonObjectReader(const nlohmann::json& value,
                              JsonDateForm dateForm = JsonDateForm::iso8601);
    // The reader keeps a reference: reading a temporary would leave it dangling.
    explicit JsonObjectReader(nlohmann::json&&, JsonDateForm = JsonDateForm::iso8601) = delete;

    JsonDateForm dateForm() const { return dateForm_; }
    // True when the key is present and not null.
    bool has(std::string_view key) const;
    // The raw member; throws keyNotFound / valueNotFound.
    const nlohmann::json& required(std::string_view key) const;
    // The raw member, none when missing or null.
    const nlohmann::json* optional(std::string_view key) const;

    std::string string(std::string_view key) const;
    std::optional<std::string> optionalString(std::string_view key) const;
    bool boolean(std::string_view key) const;
    std::optional<bool> optionalBoolean(std::string_view key) const;
    // Integers: a number with a fraction fails.
    int64_t integer(std::string_view key) const;
    std::optional<int64_t> optionalInteger(std::string_view key) const;
    std::optional<uint64_t> optionalUnsigned(std::string_view key) const;
    double number(std::string_view key) const;
    std::optional<double> optionalNumber(std::string_view key) const;
    // A rate (frames per second, hertz): absent when missing, null, not finite or not above 0.
    std::optional<double> optionalRate(std::string_view key) const;
    Uuid uuid(std::string_view key) const;
    std::filesystem::path fileUrl(std::string_view key) const;
    // A date in the reader's date form.
    Date date(std::string_view key) const;
    std::optional<Date> optionalDate(std::string_view key) const;
    std::set<int64_t> integerSet(std::string_view key) const;
    std::optional<std::map<std::string, std::string>> optionalStringMap(std::string_view key) const;
    // Bytes stored as Base64 text (standard alphabet, padded); other text fails.
    std::optional<std::vector<uint8_t>> optionalBytes(std::string_view key) const;

    // Decodes a nested value with `decode(const nlohmann::json&)`, naming the key in errors.
    template <typename Fn>
    auto nested(std::string_view key, Fn&& decode) const {
        const nlohmann::json& value = required(key);
        return withJsonPath(key, [&] { return decode(value); });
    }
    template <typename Fn>
    auto optionalNested(std::string_view key, Fn&& decode) const
        -> std::optional<decltype(decode(std::declval<const nlohmann::json&>()))> {
        const nlohmann::json* value = optional(key);
        if (value == nullptr) return std::nullopt;
        return withJsonPath(key, [&] { return decode(*value); });
    }
    // Decodes an array member element by element.
    template <typename Fn>
    auto array(std::string_view key, Fn&& decode) const {
        const nlohmann::json& value = required(key);
        return withJsonPath(key, [&] { return decodeJsonArray(value, decode); });
    }

    template <typename Fn>
    static auto decodeJsonArray(const nlohmann::json& value, Fn&& decode) {
        using T = decltype(decode(value));
        if (!value.is_array()) {
            throw JsonDecodeError(JsonDecodeError::Kind::typeMismatch, "", "expected an array");
        }
        std::vector<T> out;
        out.reserve(value.size());
        for (size_t i = 0; i < value.size(); ++i) {
            out.push_back(
                withJsonPath("[" + std::to_string(i) + "]", [&] { return decode(value[i]); }));
        }
        return out;
    }

    // Fails with the given kind and detail at `key`.
    [[noreturn]] static void fail(JsonDecodeError::Kind kind, std::string_view key,
                                  std::string detail);

  private:
    const nlohmann::json& object_;
    JsonDateForm dateForm_;
};

// Builds one JSON object: required members always, optional members only when present.
class JsonObjectWriter {
  public:
    explicit JsonObjectWriter(JsonDateForm dateForm = JsonDateForm::iso8601)
        : dateForm_(dateForm) {}

    JsonDateForm dateForm() const { return dateForm_; }

    void set(std::string_view key, nlohmann::json value);
    // A number that must be finite; throws JsonEncodeError naming the key otherwise.
    void number(std::string_view key, double value);
    void optionalNumber(std::string_view key, const std::optional<double>& value);
    // A rate: written only when finite and above 0 (treated as absent otherwise).
    void optionalRate(std::string_view key, const std::optional<double>& value);
    void uuid(std::string_view key, const Uuid& id);
    void fileUrl(std::string_view key, const std::filesystem::path& path);
    void date(std::string_view key, Date date);
    void optionalDate(std::string_view key, const std::optional<Date>& date);
    void integerSet(std::string_view key, const std::set<int64_t>& values);
    void optionalBytes(std::string_view key, const std::optional<std::vector<uint8_t>>& bytes);

    template <typename T>
    void optional(std::string_view key, const std::optional<T>& value) {
        if (value) set(key, nlohmann::json(*value));
    }

    nlohmann::json take() { return std::move(object_); }

  private:
    nlohmann::json object_ = nlohmann::json::object();
    JsonDateForm dateForm_;
};

// Encodes a date in the given form.
nlohmann::json encodeJsonDate(Date date, JsonDateForm form);

}  // namespace korvel
