#include "core/services/metadata/lockit_records.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace korvel {

using nlohmann::json;

// Each record lists its fields once, here; decoding and encoding both walk the list.
template <class R, class V>
void describe(R& r, V& v) = delete;

template <class V>
void describe(LockitUser& r, V& v) {
    v.required("uuid", r.uuid);
    v.optional("email", r.email);
    v.optional("login", r.login);
}
template <class V>
void describe(LockitProject& r, V& v) {
    v.required("uuid", r.uuid);
    v.required("name", r.name);
    v.optional("isSeries", r.isSeries);
    v.optional("isPremium", r.isPremium);
    v.optional("productionCompany", r.productionCompany);
}
template <class V>
void describe(LockitDate& r, V& v) {
    v.required("year", r.year);
    v.required("month", r.month);
    v.required("day", r.day);
}
template <class V>
void describe(LockitShootingDay& r, V& v) {
    v.required("uuid", r.uuid);
    v.optional("day", r.day);
    v.optional("prefix", r.prefix);
    v.optional("suffix", r.suffix);
    v.optional("date", r.date);
}
template <class V>
void describe(LockitClip::Set& r, V& v) {
    v.optional("name", r.name);
}
template <class V>
void describe(LockitClip::Scene& r, V& v) {
    v.optional("number", r.number);
    v.optional("additional", r.additional);
    v.optional("content", r.content);
    v.optional("comment", r.comment);
    v.optional("dayNight", r.dayNight);
    v.optional("insideOutside", r.insideOutside);
    v.optional("sets", r.sets);
}
template <class V>
void describe(LockitClip::Slate& r, V& v) {
    v.optional("number", r.number);
    v.optional("additional", r.additional);
    v.optional("comment", r.comment);
}
template <class V>
void describe(LockitClip::Take& r, V& v) {
    v.optional("number", r.number);
    v.optional("comment", r.comment);
    v.optional("isPickup", r.isPickup);
}
template <class V>
void describe(LockitClip::Episode& r, V& v) {
    v.optional("number", r.number);
    v.optional("name", r.name);
}
template <class V>
void describe(LockitClip::Camera& r, V& v) {
    v.optional("name", r.name);
    v.optional("label", r.label);
    v.optional("model", r.model);
}
template <class V>
void describe(LockitClip::Preformatted& r, V& v) {
    v.optional("episode", r.episode);
    v.optional("scene", r.scene);
    v.optional("shot", r.shot);
    v.optional("take", r.take);
    v.optional("takeComment", r.takeComment);
    v.optional("tags", r.tags);
}
template <class V>
void describe(LockitClip& r, V& v) {
    v.optional("uuid", r.uuid);
    v.optional("clipName", r.clipName);
    v.optional("camRoll", r.camRoll);
    v.optional("fileName", r.fileName);
    v.optional("scene", r.scene);
    v.optional("slate", r.slate);
    v.optional("take", r.take);
    v.optional("episode", r.episode);
    v.optional("camera", r.camera);
    v.optional("preformatted", r.preformatted);
}
template <class V>
void describe(ClipMatchResponse& r, V& v) {
    v.optional("matches", r.matches);
    v.optional("unmatched", r.unmatched);
}

template <class V>
void describe(TokenResponse& r, V& v) {
    v.required("access_token", r.access_token);
    v.optional("refresh_token", r.refresh_token);
    v.optional("token_type", r.token_type);
    v.optional("expires_in", r.expires_in);
}

namespace {

template <class T>
struct Tag {};

[[noreturn]] void fail(const std::string& path, const std::string& problem) {
    throw LockitDecodeError((path.empty() ? std::string("response") : path) + ": " + problem);
}

class Decoder;

std::string decode(const json& value, const std::string& path, Tag<std::string>) {
    if (!value.is_string()) fail(path, "expected a string");
    return value.get<std::string>();
}

bool decode(const json& value, const std::string& path, Tag<bool>) {
    if (!value.is_boolean()) fail(path, "expected a boolean");
    return value.get<bool>();
}

int64_t decode(const json& value, const std::string& path, Tag<int64_t>) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<uint64_t>() > INT64_MAX) {
            fail(path, "number does not fit a 64-bit integer");
        }
        return value.get<int64_t>();
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::trunc(number) == number && std::fabs(number) < 9.2e18) {
            return static_cast<int64_t>(number);
        }
    }
    fail(path, "expected a whole number");
}

template <class T>
std::vector<T> decode(const json& value, const std::string& path, Tag<std::vector<T>>);
template <class T>
std::map<std::string, std::optional<T>> decode(const json& value, const std::string& path,
                                               Tag<std::map<std::string, std::optional<T>>>);
template <class R>
R decode(const json& value, const std::string& path, Tag<R>);

class Decoder {
  public:
    Decoder(const json& object, std::string path) : object_(object), path_(std::move(path)) {}

    template <class T>
    void required(const char* key, T& out) {
        const auto it = object_.find(key);
        if (it == object_.end() || it->is_null()) fail(keyPath(key), "required value missing");
        out = decode(*it, keyPath(key), Tag<T>{});
    }
    template <class T>
    void optional(const char* key, std::optional<T>& out) {
        const auto it = object_.find(key);
        if (it == object_.end() || it->is_null()) return out.reset();
        out = decode(*it, keyPath(key), Tag<T>{});
    }

  private:
    std::string keyPath(const char* key) const {
        return path_.empty() ? std::string(key) : path_ + "." + key;
    }
    const json& object_;
    std::string path_;
};

template <class T>
std::vector<T> decode(const json& value, const std::string& path, Tag<std::vector<T>>) {
    if (!value.is_array()) fail(path, "expected an array");
    std::vector<T> list;
    for (size_t i = 0; i < value.size(); ++i) {
        list.push_back(decode(value[i], path + "[" + std::to_string(i) + "]", Tag<T>{}));
    }
    return list;
}

template <class T>
std::map<std::string, std::optional<T>> decode(const json& value, const std::string& path,
                                               Tag<std::map<std::string, std::optional<T>>>) {
    if (!value.is_object()) fail(path, "expected an object");
    std::map<std::string, std::optional<T>> map;
    for (const auto& [key, entry] : value.items()) {
        map[key] = entry.is_null() ? std::nullopt
                                   : std::optional<T>(decode(entry, path + "." + key, Tag<T>{}));
    }
    return map;
}

template <class R>
R decode(const json& value, const std::string& path, Tag<R>) {
    if (!value.is_object()) fail(path, "expected an object");
    R record{};
    Decoder decoder(value, path);
    describe(record, decoder);
    return record;
}

json encode(const std::string& value) { return value; }
json encode(bool value) { return value; }
json encode(int64_t value) { return value; }
template <class T>
json encode(const std::vector<T>& list);
template <class T>
json encode(const std::map<std::string, std::optional<T>>& map);
template <class R>
json encode(const R& record);

class Encoder {
  public:
    template <class T>
    void required(const char* key, const T& value) {
        object_[key] = encode(value);
    }
    template <class T>
    void optional(const char* key, const std::optional<T>& value) {
        if (value) object_[key] = encode(*value);
    }
    json take() { return std::move(object_); }

  private:
    json object_ = json::object();
};

template <class T>
json encode(const std::vector<T>& list) {
    json array = json::array();
    for (const T& entry : list) array.push_back(encode(entry));
    return array;
}

template <class T>
json encode(const std::map<std::string, std::optional<T>>& map) {
    json object = json::object();
    for (const auto& [key, entry] : map) object[key] = entry ? encode(*entry) : json(nullptr);
    return object;
}

template <class R>
json encode(const R& record) {
    Encoder encoder;
    describe(const_cast<R&>(record), encoder);  // the encoder only reads
    return encoder.take();
}

}  // namespace

std::string LockitShootingDay::label() const {
    return prefix.value_or("") + (day ? std::to_string(*day) : "?") + suffix.value_or("");
}

LockitUser LockitUser::fromJson(const json& value) {
    return decode(value, "", Tag<LockitUser>{});
}
json LockitUser::toJson() const { return encode(*this); }

LockitProject LockitProject::fromJson(const json& value) {
    return decode(value, "", Tag<LockitProject>{});
}
std::vector<LockitProject> LockitProject::listFromJson(const json& value) {
    return decode(value, "", Tag<std::vector<LockitProject>>{});
}
json LockitProject::toJson() const { return encode(*this); }

LockitShootingDay LockitShootingDay::fromJson(const json& value) {
    return decode(value, "", Tag<LockitShootingDay>{});
}
std::vector<LockitShootingDay> LockitShootingDay::listFromJson(const json& value) {
    return decode(value, "", Tag<std::vector<LockitShootingDay>>{});
}
json LockitShootingDay::toJson() const { return encode(*this); }

LockitClip LockitClip::fromJson(const json& value) {
    return decode(value, "", Tag<LockitClip>{});
}
json LockitClip::toJson() const { return encode(*this); }

ClipMatchResponse ClipMatchResponse::fromJson(const json& value) {
    return decode(value, "", Tag<ClipMatchResponse>{});
}
json ClipMatchResponse::toJson() const { return encode(*this); }

TokenResponse TokenResponse::fromJson(const json& value) {
    return decode(value, "", Tag<TokenResponse>{});
}
json TokenResponse::toJson() const { return encode(*this); }

}  // namespace korvel
