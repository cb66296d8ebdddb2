#include "core/services/probe/probe_cache.h"

#include <sys/stat.h>

#include <cmath>
#include <exception>
#include <system_error>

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
    std::lock_guard lock(mutex_);
    ensureLoaded();
    const auto found = entries_.find(url.string());
    if (found == entries_.end()) return std::nullopt;
    const Entry& entry = found->second;
    const auto current = readAttributes(url);
    if (!current) return std::nullopt;
    const double drift =
        std::chrono::duration<double>(current->modificationDate - entry.modificationDate).count();
    if (!(std::fabs(drift) < 1.0) || current->size != entry.fileSize) return std::nullopt;
    if (dependsOnLtcSettings(entry.asset)) {
        // With LTC off the channel plays no part; with it on, both settings must agree.
        const bool same = entry.ltc && entry.ltc->enabled == ltc.enabled &&
                          (!ltc.enabled || entry.ltc->channelIndex == ltc.channelIndex);
        if (!same) return std::nullopt;
    }
    return entry.asset;
}

void ProbeCache::store(const MediaAsset& asset, const LtcSettings& ltc) {
    const auto attributes = readAttributes(asset.url());
    if (!attributes) return;
    std::lock_guard lock(mutex_);
    ensureLoaded();
    entries_.insert_or_assign(asset.url().string(),
                              Entry{asset, attributes->modificationDate, attributes->size, ltc});
    scheduleSave();
}

void ProbeCache::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    loaded_ = true;
    std::error_code ignored;
    fs::remove(file_, ignored);
}

void ProbeCache::flush() {
    std::lock_guard lock(mutex_);
    if (!saveScheduled_) return;
    saveScheduled_ = false;
    persist();
}

std::size_t ProbeCache::count() const {
    std::lock_guard lock(mutex_);
    ensureLoaded();
    return entries_.size();
}

int64_t ProbeCache::sizeBytes() const {
    std::error_code ec;
    const auto size = fs::file_size(file_, ec);
    return ec ? 0 : static_cast<int64_t>(size);
}

void ProbeCache::ensureLoaded() const {
    if (loaded_) return;
    loaded_ = true;
    try {
        const nlohmann::json root = readJsonFile(file_);
        if (!root.is_object()) return;
        std::map<std::string, Entry> decoded;
        for (const auto& [path, value] : root.items()) {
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
            decoded.insert_or_assign(path, std::move(entry));
        }
        entries_ = std::move(decoded);
    } catch (const std::exception&) {
        // No file yet, or a damaged one: the cache starts empty.
    }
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
        if (wake_.wait_until(lock, saveDue_) == std::cv_status::timeout && saveScheduled_) {
            saveScheduled_ = false;
            persist();
        }
    }
}

void ProbeCache::persist() {
    nlohmann::json root = nlohmann::json::object();
    for (const auto& [path, entry] : entries_) {
        try {
            JsonObjectWriter writer(JsonDateForm::referenceSeconds);
            writer.set("asset", entry.asset.toJson(JsonDateForm::referenceSeconds));
            writer.number("modificationDate", secondsSinceReferenceDate(entry.modificationDate));
            writer.set("fileSize", entry.fileSize);
            if (entry.ltc) {
                writer.set("ltcEnabled", entry.ltc->enabled);
                writer.set("ltcChannelIndex", entry.ltc->channelIndex);
            }
            root[path] = writer.take();
        } catch (const std::exception&) {
            // A result that JSON cannot hold is left out; it costs one probe on the next run,
            // while every other entry is still kept.
        }
    }
    try {
        writeJsonFileAtomically(file_, root, JsonStyle::compact);
    } catch (const std::exception&) {
        // The previous file stays in place.
    }
}

}  // namespace korvel
