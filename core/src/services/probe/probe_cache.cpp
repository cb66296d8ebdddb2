#include "core/services/probe/probe_cache.h"

#include <sys/stat.h>

#include <cmath>
#include <exception>
#include <system_error>
#include <utility>

#include "core/platform/file_lock.h"
#include "core/platform/file_url.h"
#include "core/platform/json_coding.h"
#include "core/platform/user_defaults.h"
#include "core/utilities/app_storage_helper.h"
#include "services/probe/media_extension.h"

namespace fs = std::filesystem;

namespace korvel {
namespace {

struct FileAttributes {
    Date modificationDate;
    int64_t size = 0;
};

std::optional<FileAttributes> readAttributes(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    const auto sinceEpoch =
        std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
    return FileAttributes{Date(std::chrono::duration_cast<Date::duration>(sinceEpoch)),
                          static_cast<int64_t>(info.st_size)};
}

// True when JSON text can hold the path exactly (it is valid UTF-8).
bool jsonHoldsExactly(const std::string& text) {
    try {
        nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

// The key of a path in the file: the path itself, or its "file://" URL when JSON would have to
// replace some of its bytes (two such paths would otherwise share one key).
std::string keyInFile(const std::string& path) {
    return jsonHoldsExactly(path) ? path : fileUrlFromPath(path);
}

std::string pathOfKeyInFile(const std::string& key) {
    if (key.rfind("file:", 0) == 0) {
        if (const auto path = pathFromFileUrl(key)) return path->string();
    }
    return key;
}

fs::path lockFileOf(const fs::path& file) {
    fs::path lock = file;
    lock += ".lock";
    return lock;
}

// The cache file's JSON object, or none when there is no file or it holds no object.
std::optional<nlohmann::json> readObject(const fs::path& file) {
    try {
        nlohmann::json root = readJsonFile(file);
        if (root.is_object()) return root;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace

LtcSettings LtcSettings::fromDefaults(const UserDefaults& defaults) {
    return LtcSettings{defaults.boolValue("ltc.enabled", false),
                       defaults.intValue("ltc.channelIndex", 0)};
}

ProbeCache::ProbeCache(fs::path file, std::chrono::milliseconds saveDelay)
    : file_(std::move(file)), saveDelay_(saveDelay) {}

ProbeCache::~ProbeCache() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (saver_.joinable()) saver_.join();
    flush();
}

ProbeCache& ProbeCache::shared() {
    static ProbeCache cache(AppStorageHelper::probeCacheDirectory() / fileName);
    return cache;
}

bool ProbeCache::dependsOnLtcSettings(const MediaAsset& asset) {
    return media_extension::isBroadcastWave(media_extension::lowered(asset.url())) &&
           asset.bextTimeReference.value_or(0) == 0;
}

std::optional<MediaAsset> ProbeCache::lookup(const fs::path& url, const LtcSettings& ltc) const {
    ensureLoaded();
    EntryPointer entry;
    {
        std::lock_guard lock(mutex_);
        const auto found = entries_.find(url.native());
        if (found == entries_.end()) return std::nullopt;
        entry = found->second;
    }
    const auto current = readAttributes(url);
    if (!current) return std::nullopt;
    const double drift =
        std::chrono::duration<double>(current->modificationDate - entry->modificationDate).count();
    if (!(std::fabs(drift) < 1.0) || current->size != entry->fileSize) return std::nullopt;
    if (dependsOnLtcSettings(entry->asset)) {
        // With LTC off the channel plays no part; with it on, both settings must agree.
        const bool same = entry->ltc && entry->ltc->enabled == ltc.enabled &&
                          (!ltc.enabled || entry->ltc->channelIndex == ltc.channelIndex);
        if (!same) return std::nullopt;
    }
    return entry->asset;
}

void ProbeCache::store(const MediaAsset& asset, const LtcSettings& ltc) {
    const auto attributes = readAttributes(asset.url());
    if (!attributes) return;
    ensureLoaded();
    auto entry = std::make_shared<const Entry>(
        Entry{asset, attributes->modificationDate, attributes->size, ltc});
    std::lock_guard lock(mutex_);
    entries_.insert_or_assign(asset.url().native(), std::move(entry));
    changed_.insert(asset.url().native());
    scheduleSave();
}

void ProbeCache::clear() {
    {
        std::lock_guard loadLock(loadMutex_);
        loaded_ = true;
        std::lock_guard lock(mutex_);
        entries_.clear();
        changed_.clear();
    }
    std::lock_guard saveLock(saveMutex_);
    const FileLock fileLock(lockFileOf(file_));
    std::error_code ignored;
    fs::remove(file_, ignored);
}

void ProbeCache::flush() {
    {
        std::lock_guard lock(mutex_);
        if (!saveScheduled_) return;
        saveScheduled_ = false;
    }
    save();
}

std::size_t ProbeCache::count() const {
    ensureLoaded();
    std::lock_guard lock(mutex_);
    return entries_.size();
}

int64_t ProbeCache::sizeBytes() const {
    std::error_code ec;
    const auto size = fs::file_size(file_, ec);
    return ec ? 0 : static_cast<int64_t>(size);
}

void ProbeCache::load() const {
    std::lock_guard loadLock(loadMutex_);
    if (loaded_) return;
    // Parsed and decoded without the map's lock; entries stored meanwhile stay.
    std::optional<EntryMap> decoded = readFile(file_);
    std::lock_guard lock(mutex_);
    if (decoded) {
        for (auto& [path, entry] : *decoded) entries_.try_emplace(path, std::move(entry));
    }
    loaded_ = true;
}

void ProbeCache::ensureLoaded() const {
    if (!loaded_) load();
}

std::optional<ProbeCache::EntryMap> ProbeCache::readFile(const fs::path& file) {
    try {
        const nlohmann::json root = readJsonFile(file);
        if (!root.is_object()) return std::nullopt;
        EntryMap decoded;
        decoded.reserve(root.size());
        for (const auto& [key, value] : root.items()) {
            const JsonObjectReader reader(value, JsonDateForm::referenceSeconds);
            Entry entry{reader.nested("asset",
                                      [](const nlohmann::json& v) {
                                          return MediaAsset::fromJson(
                                              v, JsonDateForm::referenceSeconds);
                                      }),
                        dateFromReferenceSeconds(reader.number("modificationDate")),
                        reader.integer("fileSize"), std::nullopt};
            if (reader.has("ltcEnabled")) {
                entry.ltc = LtcSettings{reader.boolean("ltcEnabled"),
                                        reader.optionalInteger("ltcChannelIndex").value_or(0)};
            }
            decoded.insert_or_assign(pathOfKeyInFile(key),
                                     std::make_shared<const Entry>(std::move(entry)));
        }
        return decoded;
    } catch (const std::exception&) {
        // No file yet, or a damaged one (an entry missing a key fails it whole).
        return std::nullopt;
    }
}

nlohmann::json ProbeCache::encode(const Entry& entry) {
    JsonObjectWriter writer(JsonDateForm::referenceSeconds);
    writer.set("asset", entry.asset.toJson(JsonDateForm::referenceSeconds));
    writer.number("modificationDate", secondsSinceReferenceDate(entry.modificationDate));
    writer.set("fileSize", entry.fileSize);
    if (entry.ltc) {
        writer.set("ltcEnabled", entry.ltc->enabled);
        writer.set("ltcChannelIndex", entry.ltc->channelIndex);
    }
    nlohmann::json value = writer.take();
    if (holdsNonFiniteNumber(value)) throw JsonFileError("A number that is not finite");
    return value;
}

void ProbeCache::scheduleSave() {
    if (saveScheduled_) return;
    saveScheduled_ = true;
    saveDue_ = std::chrono::steady_clock::now() + saveDelay_;
    if (!saver_.joinable()) saver_ = std::thread([this] { saverLoop(); });
    wake_.notify_all();
}

void ProbeCache::saverLoop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!saveScheduled_) {
            wake_.wait(lock);
            continue;
        }
        if (wake_.wait_until(lock, saveDue_) == std::cv_status::timeout && saveScheduled_ &&
            !stopping_) {
            saveScheduled_ = false;
            lock.unlock();
            save();
            lock.lock();
        }
    }
}

void ProbeCache::save() {
    std::lock_guard saveLock(saveMutex_);
    // A snapshot under the lock; encoding and writing happen without it.
    EntryMap snapshot;
    std::set<std::string> changed;
    {
        std::lock_guard lock(mutex_);
        snapshot = entries_;
        changed.swap(changed_);
    }
    const FileLock fileLock(lockFileOf(file_));
    // What another process wrote since this one loaded is kept; this cache's changes win. With
    // no readable file the whole map is written again.
    std::optional<nlohmann::json> onDisk = readObject(file_);
    const bool whole = !onDisk;
    nlohmann::json root = whole ? nlohmann::json::object() : std::move(*onDisk);
    for (const auto& [path, entry] : snapshot) {
        if (!whole && !changed.count(path)) continue;
        try {
            root[keyInFile(path)] = encode(*entry);
        } catch (const std::exception&) {
            // A result that JSON cannot hold is left out; it costs one probe on the next run,
            // while every other entry is still kept.
        }
    }
    try {
        writeJsonFileAtomically(file_, root, JsonStyle::compact);
    } catch (const std::exception&) {
        // The previous file stays in place; the changes go with the next write.
        std::lock_guard lock(mutex_);
        changed_.merge(changed);
    }
}

}  // namespace korvel
