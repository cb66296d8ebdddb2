#include "core/services/probe/probe_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <system_error>
#include <utility>

#include "core/platform/file_lock.h"
#include "core/platform/file_url.h"
#include "core/platform/file_writes.h"
#include "core/platform/json_coding.h"
#include "core/platform/local_calendar.h"
#include "core/platform/user_defaults.h"
#include "core/services/scan/scan_threads.h"
#include "core/utilities/app_storage_helper.h"
#include "services/probe/media_extension.h"
#include "services/probe/probe_cache_entry.h"
#include "services/probe/probe_cache_file.h"
#include "services/probe/probe_cache_text.h"

namespace fs = std::filesystem;

namespace korvel {
namespace {

// A file's size and modification date in its state.
FileAttributes attributesOf(const FileState& state) {
    const auto sinceEpoch = std::chrono::seconds(state.modifiedSeconds) +
                            std::chrono::nanoseconds(state.modifiedNanoseconds);
    return FileAttributes{Date(std::chrono::duration_cast<Date::duration>(sinceEpoch)),
                          static_cast<int64_t>(state.size)};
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

// The key of a path in the file as a JSON string. A path of printable ASCII other than quotes
// and backslashes (most paths) stands between quotes as it is.
void appendKeyInFile(std::string& out, const std::string& path) {
    const bool plain = std::all_of(path.begin(), path.end(), [](char c) {
        return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
    });
    if (plain) {
        out += '"';
        out += path;
        out += '"';
        return;
    }
    out += nlohmann::json(keyInFile(path))
               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string pathOfKeyInFile(std::string key) {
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

fs::path setAsideFileOf(const fs::path& file) {
    fs::path aside = file;
    aside += ".damaged";
    return aside;
}

}  // namespace


LtcSettings LtcSettings::fromDefaults(const UserDefaults& defaults) {
    return LtcSettings{defaults.boolValue("ltc.enabled", false),
                       defaults.intValue("ltc.channelIndex", 0)};
}

ProbeCache::ProbeCache(fs::path file, std::chrono::milliseconds saveDelay)
    : file_(std::move(file)), saveDelay_(saveDelay) {
    // What writers of this folder's caches left when they were killed.
    if (!file_.empty())
        removeAbandonedWrites(file_.has_parent_path() ? file_.parent_path() : fs::path("."));
}

ProbeCache::~ProbeCache() { close(); }

void ProbeCache::close() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (saver_.joinable()) saver_.join();
    flush();
}

ProbeCache& ProbeCache::shared() {
    // Without a caches folder only this user can write, results are kept for this run alone.
    static ProbeCache cache([] {
        const std::optional<fs::path> folder = AppStorageHelper::trustedProbeCacheDirectory();
        return folder ? *folder / fileName : fs::path();
    }());
    return cache;
}

bool ProbeCache::dependsOnLtcSettings(const MediaAsset& asset) {
    return media_extension::isBroadcastWave(media_extension::lowered(asset.url())) &&
           asset.bextTimeReference.value_or(0) == 0;
}

std::optional<ProbeCache::Entry> ProbeCache::decodeEntry(std::string_view text) {
    // Read straight from the text when that reader is sure of it, else through a JSON tree.
    std::optional<Entry> entry = decodeProbeCacheEntryText(text);
    if (!entry) entry = decodeProbeCacheEntryTree(text);
    return entry;
}

std::optional<MediaAsset> ProbeCache::lookup(const fs::path& url, const LtcSettings& ltc) const {
    return lookup(url, [&ltc] { return ltc; });
}

std::optional<MediaAsset> ProbeCache::lookup(const fs::path& url,
                                             const std::function<LtcSettings()>& currentLtc) const {
    // A lookup of one file is a lookup of a list of one.
    return std::move(lookup(std::span<const fs::path>(&url, 1), currentLtc).front());
}

std::vector<std::optional<MediaAsset>> ProbeCache::lookup(
    std::span<const fs::path> urls, const std::function<LtcSettings()>& currentLtc) const {
    ensureLoaded();
    // The entries stored in this process, shared with the map, else the text of those read
    // from the file: taken under the lock, decoded outside it.
    std::vector<EntryPointer> stored(urls.size());
    std::vector<std::string_view> raw(urls.size());
    {
        std::lock_guard lock(mutex_);
        for (size_t i = 0; i < urls.size(); ++i) {
            const auto found = entries_.find(urls[i].native());
            if (found == entries_.end()) continue;
            stored[i] = found->second.decoded;
            if (!stored[i]) raw[i] = found->second.raw;
        }
    }
    enum : char { notDecoded, decoded, damaged };
    std::vector<char> decodedHere(urls.size(), notDecoded);
    // Each file's state, read once its entry is found: the state its answer is checked against.
    std::vector<std::optional<FileState>> states(urls.size());
    std::vector<std::optional<MediaAsset>> assets(urls.size());
    FolderStateReader reader;
    const auto read = [&](size_t i) { states[i] = reader.read(urls[i]); };
    // The local time zone, asked once an entry is found.
    std::optional<std::string> zone;
    const auto current = [&](size_t i) {
        if (!zone) zone = localTimeZoneKey();
        return Current{states[i], *zone, currentLtc};
    };
    // One entry at a time, its asset moved into the answer as it is decoded: no list of
    // decoded entries is made on the way. A file with no entry is not asked for its attributes.
    std::optional<Entry> entry;
    for (size_t i = 0; i < urls.size(); ++i) {
        if (stored[i]) {
            read(i);
            if (stillCurrent(current(i), *stored[i])) assets[i] = stored[i]->asset;
            continue;
        }
        if (raw[i].empty()) continue;
        entry = decodeEntry(raw[i]);
        decodedHere[i] = entry ? decoded : damaged;
        if (!entry) continue;
        read(i);
        if (stillCurrent(current(i), *entry)) assets[i] = std::move(entry->asset);
    }
    const bool keepStates = keepsAnsweredStates_;
    if (!keepStates && std::all_of(decodedHere.begin(), decodedHere.end(),
                                   [](char state) { return state == notDecoded; }))
        return assets;
    // The map keeps the text, and that it decodes; a damaged entry is dropped and never written
    // again. An entry stored meanwhile is the current one.
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < urls.size(); ++i) {
        if (decodedHere[i] == notDecoded && !(keepStates && stored[i])) continue;
        const auto found = entries_.find(urls[i].native());
        if (found == entries_.end()) continue;
        Slot& slot = found->second;
        if (decodedHere[i] == notDecoded) {
            // Answered from an entry stored in this process.
        } else if (const EntryPointer& meanwhile = slot.decoded) {
            if (!states[i]) read(i);
            assets[i].reset();
            if (stillCurrent(current(i), *meanwhile)) assets[i] = meanwhile->asset;
        } else if (decodedHere[i] == decoded) {
            slot.checked = true;
        } else {
            entries_.erase(found);
            loadedState_.reset();
            continue;
        }
        if (keepStates) slot.answered = assets[i] ? states[i] : std::nullopt;
    }
    return assets;
}

void ProbeCache::keepAnsweredStates() { keepsAnsweredStates_ = true; }

std::optional<std::vector<FileState>> ProbeCache::answeredStates(
    std::span<const fs::path> urls) const {
    std::lock_guard lock(mutex_);
    std::vector<FileState> states;
    states.reserve(urls.size());
    for (const fs::path& url : urls) {
        const auto found = entries_.find(url.native());
        if (found == entries_.end() || !found->second.answered) return std::nullopt;
        states.push_back(*found->second.answered);
    }
    return states;
}

size_t ProbeCache::entriesAmong(std::span<const fs::path> urls) const {
    ensureLoaded();
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count_if(urls.begin(), urls.end(), [&](const fs::path& url) {
        return entries_.find(url.native()) != entries_.end();
    }));
}

std::optional<FileState> ProbeCache::loadedFileState() const {
    std::lock_guard lock(mutex_);
    return loadedState_;
}

bool ProbeCache::stillCurrent(const Current& current, const Entry& entry) {
    // The very file the entry was stored for, unchanged since: the same device and inode, size,
    // and modification and change times to the nanosecond. A file rewritten with its dates put
    // back, or swapped for another of the same size, is another state. An entry of a file
    // written before states were kept has none and is probed again.
    if (!current.state || !entry.state || *current.state != *entry.state ||
        static_cast<int64_t>(current.state->size) != entry.fileSize)
        return false;
    // What an older probe read may be what a later one mended: the file is probed again.
    if (entry.probeVersion != probeVersion) return false;
    // Dates read from a file's metadata are taken in the local time zone.
    if (entry.timeZone != current.timeZone) return false;
    if (dependsOnLtcSettings(entry.asset)) {
        // With LTC off the channel plays no part; with it on, both settings must agree.
        const LtcSettings ltc = current.ltc();
        const bool same = entry.ltc && entry.ltc->enabled == ltc.enabled &&
                          (!ltc.enabled || entry.ltc->channelIndex == ltc.channelIndex);
        if (!same) return false;
    }
    return true;
}

void ProbeCache::store(const MediaAsset& asset, const LtcSettings& ltc) {
    const std::optional<FileState> state = fileStateOf(asset.url());
    if (!state) return;
    const FileAttributes attributes = attributesOf(*state);
    ensureLoaded();
    auto entry = std::make_shared<const Entry>(Entry{asset, attributes.modificationDate,
                                                     attributes.size, ltc, probeVersion, state,
                                                     localTimeZoneKey()});
    std::shared_ptr<const std::string> text;
    try {
        text = std::make_shared<const std::string>(encode(*entry));
    } catch (const std::exception&) {
        // Encoded again, and left out, by the write.
    }
    std::lock_guard lock(mutex_);
    loadedState_.reset();
    entries_.insert_or_assign(asset.url().native(),
                              Slot{std::move(entry), {}, std::move(text), false, std::nullopt});
    changed_.insert(asset.url().native());
    scheduleSave(saveDelay_);
}

void ProbeCache::clear() {
    {
        std::lock_guard loadLock(loadMutex_);
        loaded_ = true;
        std::lock_guard lock(mutex_);
        entries_.clear();
        changed_.clear();
        loadedState_.reset();
    }
    if (file_.empty()) return;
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

void ProbeCache::saveSoon() {
    std::lock_guard lock(mutex_);
    if (changed_.empty() || stopping_) return;
    scheduleSave(std::chrono::milliseconds(0));
}

std::size_t ProbeCache::count() const {
    ensureLoaded();
    std::lock_guard lock(mutex_);
    return entries_.size();
}

int64_t ProbeCache::sizeBytes() const {
    if (file_.empty()) return 0;
    std::error_code ec;
    const auto size = fs::file_size(file_, ec);
    return ec ? 0 : static_cast<int64_t>(size);
}

std::optional<fs::path> ProbeCache::takeSetAsideFile() {
    std::lock_guard lock(mutex_);
    return std::exchange(setAside_, std::nullopt);
}

std::optional<std::string> ProbeCache::takePassedOverReason() {
    std::lock_guard lock(mutex_);
    return std::exchange(passedOver_, std::nullopt);
}

void ProbeCache::load() const {
    loadStarted_ = true;
    std::lock_guard loadLock(loadMutex_);
    if (loaded_) return;
    if (file_.empty()) {
        loaded_ = true;
        return;
    }
    // Read and split without the map's lock; entries stored meanwhile stay. The entries keep
    // views into the text, which lives as long as the cache.
    std::string problem;
    const std::shared_ptr<const ProbeCacheFileText> text =
        ProbeCacheFileText::read(file_, &problem);
    std::optional<std::vector<ProbeCacheRawEntry>> raw;
    if (text) raw = splitProbeCacheText(text->view());
    std::optional<fs::path> aside;
    if (text && !raw) aside = setAside(text->view());
    std::lock_guard lock(mutex_);
    if (raw) {
        // Entries stored before the load make the map more than the file.
        if (entries_.empty()) loadedState_ = text->state();
        loadedText_ = text;
        entries_.reserve(entries_.size() + raw->size());
        for (const ProbeCacheRawEntry& entry : *raw) {
            const auto key = decodeProbeCacheKey(entry.key);
            if (!key) continue;
            entries_.try_emplace(pathOfKeyInFile(std::move(*key)),
                                 Slot{nullptr, entry.value, nullptr, false, std::nullopt});
        }
    }
    if (aside) setAside_ = aside;
    if (!problem.empty()) passedOver_ = std::move(problem);
    loaded_ = true;
}

std::optional<fs::path> ProbeCache::setAside(std::string_view damaged) const {
    // Under the writers' lock, and only while the file still holds the damaged text: a writer
    // of another process may have replaced it meanwhile.
    const FileLock fileLock(lockFileOf(file_));
    const auto current = ProbeCacheFileText::read(file_);
    if (!current || current->view() != damaged) return std::nullopt;
    std::error_code ec;
    fs::rename(file_, setAsideFileOf(file_), ec);
    return ec ? std::nullopt : std::optional<fs::path>(setAsideFileOf(file_));
}

void ProbeCache::ensureLoaded() const {
    if (!loaded_) load();
}

std::string ProbeCache::encode(const Entry& entry) {
    JsonObjectWriter writer(JsonDateForm::referenceSeconds);
    writer.set("asset", entry.asset.toJson(JsonDateForm::referenceSeconds));
    writer.number("modificationDate", secondsSinceReferenceDate(entry.modificationDate));
    writer.set("fileSize", entry.fileSize);
    if (entry.ltc) {
        writer.set("ltcEnabled", entry.ltc->enabled);
        writer.set("ltcChannelIndex", entry.ltc->channelIndex);
    }
    writer.set("probeVersion", entry.probeVersion);
    if (entry.state) {
        const FileState& state = *entry.state;
        const int64_t numbers[6] = {static_cast<int64_t>(state.device),
                                    static_cast<int64_t>(state.inode),
                                    state.modifiedSeconds,
                                    state.modifiedNanoseconds,
                                    state.changedSeconds,
                                    state.changedNanoseconds};
        for (size_t i = 0; i < 6; ++i) writer.set(kProbeCacheStateKeys[i], numbers[i]);
    }
    if (entry.timeZone) writer.set("timeZone", *entry.timeZone);
    return formatJson(writer.take(), JsonStyle::compact);
}

void ProbeCache::scheduleSave(std::chrono::milliseconds delay) {
    const auto due = std::chrono::steady_clock::now() + delay;
    if (saveScheduled_ && due >= saveDue_) return;
    saveScheduled_ = true;
    saveDue_ = due;
    // Where the program keeps its scan's threads in a pool, the writer's thread runs their start
    // work too: it copies the whole file's text for each write, and no thread of the scan ends
    // for it to take over the heap that thread laid out.
    if (!saver_.joinable()) saver_ = std::thread([this] {
        if (sharedScanThreadPool() != nullptr) scanThreadStarted();
        saverLoop();
    });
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
            !stopping_ && std::chrono::steady_clock::now() >= saveDue_) {
            saveScheduled_ = false;
            lock.unlock();
            save();
            lock.lock();
        }
    }
}

void ProbeCache::save() {
    if (file_.empty()) {
        std::lock_guard lock(mutex_);
        changed_.clear();
        return;
    }
    std::lock_guard saveLock(saveMutex_);
    // A snapshot under the lock; encoding and writing happen without it.
    std::vector<std::pair<std::string, Slot>> snapshot;
    std::set<std::string> changed;
    std::shared_ptr<const ProbeCacheFileText> loadedText;
    {
        std::lock_guard lock(mutex_);
        snapshot.reserve(entries_.size());
        for (const auto& [path, slot] : entries_) snapshot.emplace_back(path, slot);
        changed.swap(changed_);
        loadedText = loadedText_;
    }
    const FileLock fileLock(lockFileOf(file_));
    // What another process wrote since this one loaded is kept; this cache's changes win. With
    // no readable file the whole map is written again. Entries are written as the text they
    // were read as; only this cache's changes are encoded.
    const auto diskText = ProbeCacheFileText::read(file_);
    std::optional<std::vector<ProbeCacheRawEntry>> onDisk;
    if (diskText) onDisk = splitProbeCacheText(diskText->view());
    std::unordered_map<std::string, const Slot*> ours;
    ours.reserve(snapshot.size());
    for (const auto& [path, slot] : snapshot) ours.emplace(path, &slot);

    std::vector<std::pair<std::string, size_t>> encoded;  // what this write encodes
    std::string out = "{";
    // About the size of the file: the text on disk, or the entries of this cache.
    size_t expected = diskText ? diskText->view().size() : 0;
    for (const auto& [path, slot] : snapshot) {
        if (!diskText || changed.count(path))
            expected += path.size() + (slot.encoded ? slot.encoded->size() : slot.raw.size()) + 8;
    }
    out.reserve(expected + 2);
    const auto append = [&](const std::string& path, std::string_view value) {
        if (out.size() > 1) out += ',';
        appendKeyInFile(out, path);
        out += ':';
        out += value;
    };
    const auto appendSlot = [&](const std::string& path, const Slot& slot) {
        if (!slot.decoded) {
            // Read from the file: written again as it was read when it decodes.
            if (slot.checked || decodeEntry(slot.raw)) append(path, slot.raw);
            return;
        }
        try {
            std::string fresh;
            const std::string& text =
                slot.encoded ? *slot.encoded : (fresh = encode(*slot.decoded));
            append(path, text);
            encoded.emplace_back(path, std::hash<std::string_view>()(text));
        } catch (const std::exception&) {
            // A result that JSON cannot hold is left out; it costs one probe on the next run,
            // while every other entry is still kept.
        }
    };
    if (onDisk) {
        std::set<std::string> written;
        for (const ProbeCacheRawEntry& raw : *onDisk) {
            const auto key = decodeProbeCacheKey(raw.key);
            if (!key) continue;
            const std::string path = pathOfKeyInFile(std::move(*key));
            if (changed.count(path) || !written.insert(path).second) continue;
            // An entry in the text this cache read and decoded, or wrote itself, is known; any
            // other is checked, so a damaged one is not carried on.
            const auto mine = ours.find(path);
            const auto wrote = written_.find(path);
            const bool read = mine != ours.end() && mine->second->checked &&
                              !mine->second->raw.empty() && mine->second->raw == raw.value;
            const bool known = read || (wrote != written_.end() &&
                                        wrote->second == std::hash<std::string_view>()(raw.value));
            if (known || decodeEntry(raw.value)) append(path, raw.value);
        }
        for (const std::string& path : changed) {
            if (const auto mine = ours.find(path); mine != ours.end())
                appendSlot(path, *mine->second);
        }
    } else {
        for (const auto& [path, slot] : snapshot) appendSlot(path, slot);
    }
    out += "}\n";
    try {
        writeFileAtomically(file_, out);
        for (auto& [path, digest] : encoded) written_.insert_or_assign(std::move(path), digest);
    } catch (const std::exception&) {
        // The previous file stays in place; the changes go with the next write.
        std::lock_guard lock(mutex_);
        changed_.merge(changed);
    }
}

}  // namespace korvel
