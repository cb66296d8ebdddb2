#include "core/platform/user_defaults.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <system_error>

#include "core/platform/json_file.h"
#include "core/platform/storage_paths.h"
#include "core/utilities/app_storage_helper.h"
#include "utilities/ascii_text.h"

namespace korvel {
namespace {

std::optional<bool> asBool(const nlohmann::json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0;
    if (value.is_string()) {
        const std::string text = ascii::lowerCased(value.get<std::string>());
        if (text == "true" || text == "yes" || text == "1") return true;
        if (text == "false" || text == "no" || text == "0") return false;
    }
    return std::nullopt;
}

std::optional<double> asDouble(const nlohmann::json& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        double number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error == std::errc() && end == text.data() + text.size()) return number;
    }
    return std::nullopt;
}

std::optional<int64_t> asInt(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(INT64_MAX)) {
            return std::nullopt;
        }
        return value.get<int64_t>();
    }
    const std::optional<double> number = asDouble(value);
    if (!number || !std::isfinite(*number) || std::fabs(*number) >= 9.2e18) return std::nullopt;
    return static_cast<int64_t>(*number);
}

std::optional<std::string> asString(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return value.dump();
    return std::nullopt;
}

std::optional<std::vector<std::string>> asStringList(const nlohmann::json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& element : value) {
        if (!element.is_string()) return std::nullopt;
        out.push_back(element.get<std::string>());
    }
    return out;
}

}  // namespace

struct UserDefaults::State {
    mutable std::mutex mutex;  // guards stored and registered
    std::mutex writeMutex;     // serialises changes with their file writes, in order
    nlohmann::json stored = nlohmann::json::object();
    nlohmann::json registered = nlohmann::json::object();
    // Held while the handler is called and while it is replaced, so that once a new one is set
    // (none, as its owner goes) the one before is not running on any thread and never runs
    // again. Recursive: a handler may change a setting, which tells its own write in turn.
    std::recursive_mutex handlerMutex;
    WriteResultHandler writeResult;  // guarded by handlerMutex
};

struct UserDefaults::Observation::Registry {
    std::mutex mutex;
    uint64_t nextToken = 1;
    std::map<uint64_t, std::pair<std::string, Observer>> observers;
};

UserDefaults::Observation::Observation(std::weak_ptr<Registry> registry, uint64_t token)
    : registry_(std::move(registry)), token_(token) {}

UserDefaults::Observation::Observation(Observation&& other) noexcept
    : registry_(std::move(other.registry_)), token_(std::exchange(other.token_, 0)) {}

UserDefaults::Observation& UserDefaults::Observation::operator=(Observation&& other) noexcept {
    if (this != &other) {
        cancel();
        registry_ = std::move(other.registry_);
        token_ = std::exchange(other.token_, 0);
    }
    return *this;
}

UserDefaults::Observation::~Observation() { cancel(); }

void UserDefaults::Observation::cancel() {
    if (auto registry = registry_.lock(); registry && token_ != 0) {
        const std::lock_guard lock(registry->mutex);
        registry->observers.erase(token_);
    }
    registry_.reset();
    token_ = 0;
}

UserDefaults::UserDefaults(std::filesystem::path file)
    : file_(std::move(file)),
      state_(std::make_unique<State>()),
      registry_(std::make_shared<Observation::Registry>()) {
    const std::optional<std::string> problem = load();
    if (!problem) return;
    // Keep an unreadable file for inspection instead of overwriting it with the next change.
    std::error_code error;
    // A name no earlier damaged file holds: each one is kept.
    std::filesystem::path aside = file_;
    aside += ".corrupt";
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(aside, error)) && n < 1000; ++n) {
        aside = file_;
        aside += ".corrupt-" + std::to_string(n);
    }
    std::filesystem::rename(file_, aside, error);
    loadProblem_ = *problem +
                   (error ? "; it could not be moved aside (" + error.message() + ")"
                          : "; it was moved to " + aside.string()) +
                   ", and the settings take their defaults";
}

std::optional<std::string> UserDefaults::load() {
    std::error_code error;
    if (!std::filesystem::exists(file_, error)) return std::nullopt;
    try {
        nlohmann::json loaded = readJsonFile(file_, kSettingsFileMaxBytes);
        if (loaded.is_object()) {
            state_->stored = std::move(loaded);
            return std::nullopt;
        }
        return "The settings file " + file_.string() + " holds no JSON object";
    } catch (const JsonFileError& failure) {
        return failure.what();
    }
}

std::unique_ptr<UserDefaults> UserDefaults::readOnly(std::filesystem::path file) {
    std::unique_ptr<UserDefaults> store(new UserDefaults(std::move(file), nlohmann::json::object(), MemoryOnly{}));
    if (const std::optional<std::string> problem = store->load())
        store->loadProblem_ = *problem + "; it was left as it is, and the settings take their defaults";
    return store;
}

UserDefaults::UserDefaults(std::filesystem::path file, nlohmann::json values, MemoryOnly)
    : file_(std::move(file)),
      persistent_(false),
      state_(std::make_unique<State>()),
      registry_(std::make_shared<Observation::Registry>()) {
    if (values.is_object()) state_->stored = std::move(values);
}

std::unique_ptr<UserDefaults> UserDefaults::inMemory(std::filesystem::path file,
                                                     nlohmann::json values) {
    return std::unique_ptr<UserDefaults>(
        new UserDefaults(std::move(file), std::move(values), MemoryOnly{}));
}

UserDefaults::~UserDefaults() = default;

namespace {

// The folder of the standard file, and the level of it that is the user's own to check from: the
// user's configuration folder, or the folder made in the temporary folder.
struct SettingsFolder {
    std::filesystem::path top;
    std::filesystem::path folder;
};

SettingsFolder standardFolder() {
    if (std::optional<std::filesystem::path> folder = StoragePaths::configDirectory())
        return {folder->parent_path(), *folder};
    const std::filesystem::path made =
        AppStorageHelper::temporaryFolder().value_or(StoragePaths::temporaryDirectory()) / "KorvelSync";
    return {made, made};
}

}  // namespace

std::filesystem::path UserDefaults::standardFile() { return standardFolder().folder / "defaults.json"; }

std::optional<std::string> UserDefaults::standardFolderProblem() {
    const SettingsFolder settings = standardFolder();
    const std::optional<AppStorageHelper::UntrustedFolder> untrusted =
        AppStorageHelper::untrustedLevel(settings.top, settings.folder);
    if (!untrusted) return std::nullopt;
    return "settings not read or kept: folder '" + untrusted->level.string() + "' " + untrusted->reason +
           ", and settings are kept only in a folder of this user's that no one else can write; the settings "
           "take their defaults, and a change lasts until the program ends";
}

std::unique_ptr<UserDefaults> UserDefaults::refusedStandard(std::string problem) {
    std::unique_ptr<UserDefaults> store = inMemory(standardFile(), nlohmann::json::object());
    store->loadProblem_ = std::move(problem);
    return store;
}

UserDefaults& UserDefaults::standard() {
    // Never destroyed: observers and late writers may run during static destruction.
    static UserDefaults* instance = [] {
        if (std::optional<std::string> problem = standardFolderProblem())
            return refusedStandard(std::move(*problem)).release();
        return new UserDefaults(standardFile());
    }();
    return *instance;
}

std::unique_ptr<UserDefaults> UserDefaults::readOnlyStandard() {
    if (std::optional<std::string> problem = standardFolderProblem()) return refusedStandard(std::move(*problem));
    return readOnly(standardFile());
}

void UserDefaults::registerDefaults(const nlohmann::json& defaults) {
    if (!defaults.is_object()) return;
    const std::lock_guard lock(state_->mutex);
    for (const auto& [key, value] : defaults.items()) state_->registered[key] = value;
}

std::optional<nlohmann::json> UserDefaults::object(std::string_view key) const {
    const std::lock_guard lock(state_->mutex);
    for (const nlohmann::json* source : {&state_->stored, &state_->registered}) {
        const auto it = source->find(key);
        if (it != source->end()) return *it;
    }
    return std::nullopt;
}

std::vector<std::string> UserDefaults::storedKeys() const {
    const std::lock_guard lock(state_->mutex);
    std::vector<std::string> keys;
    for (const auto& [key, value] : state_->stored.items()) keys.push_back(key);
    return keys;
}

bool UserDefaults::hasStoredValue(std::string_view key) const {
    const std::lock_guard lock(state_->mutex);
    return state_->stored.contains(key);
}

namespace {

// The stored value if it converts, else the registered default if it converts, else fallback.
template <typename T, typename Convert>
T firstConverted(const nlohmann::json& stored, const nlohmann::json& registered,
                 std::string_view key, Convert convert, T fallback) {
    for (const nlohmann::json* source : {&stored, &registered}) {
        const auto it = source->find(key);
        if (it == source->end()) continue;
        if (auto converted = convert(*it)) return std::move(*converted);
    }
    return fallback;
}

}  // namespace

bool UserDefaults::boolValue(std::string_view key, bool fallback) const {
    const std::lock_guard lock(state_->mutex);
    return firstConverted(state_->stored, state_->registered, key, asBool, fallback);
}

int64_t UserDefaults::intValue(std::string_view key, int64_t fallback) const {
    const std::lock_guard lock(state_->mutex);
    return firstConverted(state_->stored, state_->registered, key, asInt, fallback);
}

double UserDefaults::doubleValue(std::string_view key, double fallback) const {
    const std::lock_guard lock(state_->mutex);
    return firstConverted(state_->stored, state_->registered, key, asDouble, fallback);
}

std::string UserDefaults::stringValue(std::string_view key, std::string fallback) const {
    const std::lock_guard lock(state_->mutex);
    return firstConverted(state_->stored, state_->registered, key, asString, std::move(fallback));
}

std::vector<std::string> UserDefaults::stringList(std::string_view key,
                                                  std::vector<std::string> fallback) const {
    const std::lock_guard lock(state_->mutex);
    return firstConverted(state_->stored, state_->registered, key, asStringList,
                          std::move(fallback));
}

nlohmann::json UserDefaults::jsonObject(std::string_view key, nlohmann::json fallback) const {
    const auto asObject = [](const nlohmann::json& value) -> std::optional<nlohmann::json> {
        if (value.is_object()) return value;
        return std::nullopt;
    };
    const std::lock_guard lock(state_->mutex);
    return firstConverted(state_->stored, state_->registered, key, asObject, std::move(fallback));
}

void UserDefaults::set(std::string_view key, nlohmann::json value) {
    formatJson(value, JsonStyle::compact);  // rejects numbers JSON cannot hold, before storing
    std::optional<nlohmann::json> change;
    if (!value.is_null()) change = std::move(value);
    store({{std::string(key), std::move(change)}});
}

void UserDefaults::setValues(const nlohmann::json& values) {
    if (!values.is_object()) return;
    formatJson(values, JsonStyle::compact);  // as in set: nothing is stored when one fails
    std::vector<std::pair<std::string, std::optional<nlohmann::json>>> changes;
    changes.reserve(values.size());
    for (const auto& [key, value] : values.items()) {
        changes.emplace_back(key, value.is_null() ? std::nullopt : std::optional(value));
    }
    store(changes);
}

void UserDefaults::remove(std::string_view key) { store({{std::string(key), std::nullopt}}); }

void UserDefaults::setWriteResultHandler(WriteResultHandler handler) {
    // Waits for a call in progress on another thread.
    const std::lock_guard lock(state_->handlerMutex);
    state_->writeResult = std::move(handler);
}

void UserDefaults::store(
    const std::vector<std::pair<std::string, std::optional<nlohmann::json>>>& changes) {
    std::string failure;
    bool written = false;
    std::vector<std::string> changedKeys;
    {
        const std::lock_guard writeLock(state_->writeMutex);
        nlohmann::json snapshot;
        {
            const std::lock_guard lock(state_->mutex);
            auto& stored = state_->stored;
            for (const auto& [key, value] : changes) {
                const auto it = stored.find(key);
                const bool present = it != stored.end();
                if (value ? (present && *it == *value) : !present) continue;  // nothing changes
                if (value) {
                    stored[key] = *value;
                } else {
                    stored.erase(it);
                }
                changedKeys.push_back(key);
            }
            if (changedKeys.empty()) return;
            if (persistent_) snapshot = stored;
        }
        if (persistent_) {
            try {
                writeJsonFileAtomically(file_, snapshot, JsonStyle::pretty);
                written = true;
            } catch (const JsonFileError& error) {
                failure = error.what();
            }
        }
    }
    for (const std::string& changedKey : changedKeys) {
        std::vector<Observer> toNotify;
        {
            const std::lock_guard lock(registry_->mutex);
            for (const auto& [token, entry] : registry_->observers) {
                if (entry.first.empty() || entry.first == changedKey)
                    toNotify.push_back(entry.second);
            }
        }
        for (const Observer& observer : toNotify) observer(changedKey);
    }
    if (!written && failure.empty()) return;  // kept in memory only
    {
        const std::lock_guard lock(state_->handlerMutex);
        if (state_->writeResult) {
            // A copy: the handler may replace itself while it runs.
            const WriteResultHandler handler = state_->writeResult;
            handler(failure.empty() ? std::nullopt : std::optional<std::string>(failure));
            return;
        }
    }
    if (!failure.empty()) throw JsonFileError(failure);
}

UserDefaults::Observation UserDefaults::observe(std::string key, Observer observer) {
    const std::lock_guard lock(registry_->mutex);
    const uint64_t token = registry_->nextToken++;
    registry_->observers.emplace(token, std::make_pair(std::move(key), std::move(observer)));
    return Observation(registry_, token);
}

}  // namespace korvel
