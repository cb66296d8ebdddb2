#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "core/models/media_asset.h"
#include "core/platform/file_access.h"
#include "core/platform/json_file.h"

namespace korvel {

class UserDefaults;
struct ProbeCacheEntry;
class ProbeCacheFileText;

// A file's size and modification date, as a probe cache entry records them.
struct FileAttributes {
    Date modificationDate;
    int64_t size = 0;
};

// The settings under which the probe reads linear timecode from a recording (user defaults
// `ltc.enabled` and `ltc.channelIndex`).
struct LtcSettings {
    // The channel read when `ltc.channelIndex` was never stored, counted from 0: the probe, the
    // export and the settings window all take this one.
    static constexpr int64_t kDefaultChannelIndex = 0;

    bool enabled = false;
    int64_t channelIndex = kDefaultChannelIndex;

    // The two user defaults, false and kDefaultChannelIndex when never stored.
    static LtcSettings fromDefaults(const UserDefaults& defaults);

    friend bool operator==(const LtcSettings&, const LtcSettings&) = default;
};

// Remembers the probe result of each file, keyed by the exact bytes of the file's path, and
// keeps the map in a compact JSON file between runs. A lookup returns the earlier asset
// unchanged, identifier included, while it is the very file it was stored for, unchanged since:
// the same device and inode, size, and modification and change times to the nanosecond (a file
// rewritten with its dates put back changes its change time), and the local time zone is the
// one its dates were read in; so anything keyed by an asset's identifier survives a rescan of
// an unchanged file. A recording whose start timecode depends on the linear-timecode settings
// is also a miss when those settings changed since it was stored, and every entry is a miss
// when the probe that stored it was an older one (`probeVersion`). The file is read whole into
// memory, never mapped, and only when it is a regular file: a FIFO or a link at its place is
// passed over (`takePassedOverReason`) and the cache starts empty.
//
// The file is read once, on `load()` or the first use; callers that look up many files at once
// load it before they start. Reading splits the file into its entries without decoding them;
// an entry is decoded when it is looked up, and one that does not decode (a missing key,
// a wrong type) is dropped while every other entry stays. A file that is not one JSON object,
// or that nests deeper than any entry does, is damaged: it is set aside as "<file>.damaged"
// (reported once through `takeSetAsideFile`) and the cache starts empty. It is written
// atomically one second after the first change since the last write (or at once after
// `saveSoon`), with every change made until then; changes still pending when the cache is
// destroyed are written then. Entries this cache did not change are written back as the text
// they were read as. Several processes may share one file: a write takes an exclusive
// lock on "<file>.lock", reads what is on disk and writes it back with this cache's changes
// laid over it, so no process drops another's entries. Paths that are not valid UTF-8 are kept
// on disk under their percent-encoded "file://" URL, so every path keeps an entry of its own.
//
// Thread-safe; lookups check files and writes encode outside the lock that guards the map. No
// operation throws: an unreadable or damaged file counts as an empty cache, and a failed write
// leaves the previous file in place (the changes are tried again with the next write).
class ProbeCache {
  public:
    static constexpr std::chrono::milliseconds defaultSaveDelay{1000};
    static constexpr const char* fileName = "probe-cache.json";
    // The version of what the probe reads from a file, kept in each entry. Raise it with every
    // change that makes the probe read a file differently (a field added, a value mended), so
    // that entries of the older probe are probed again rather than reused as they are; entries
    // of this version stay hits.
    // Version 3 keys entries on the file's identity and the time zone; older entries lack them.
    static constexpr int64_t probeVersion = 3;

    // A cache kept in `file`, written `saveDelay` after the first change; with an empty path, a
    // cache of this process alone that reads and writes no file.
    explicit ProbeCache(std::filesystem::path file,
                        std::chrono::milliseconds saveDelay = defaultSaveDelay);
    ~ProbeCache();
    ProbeCache(const ProbeCache&) = delete;
    ProbeCache& operator=(const ProbeCache&) = delete;

    // The process-wide cache in "ProbeCache/probe-cache.json" of the caches folder; one of this
    // process alone where there is no caches folder that only this user can write.
    static ProbeCache& shared();

    const std::filesystem::path& file() const { return file_; }

    // Reads the file unless it was read already. Entries stored before keep their place.
    void load() const;
    // Whether a load() has begun (on any thread), finished or not.
    bool loadStarted() const { return loadStarted_; }

    // The stored asset of the file at `url` when the file is unchanged since it was stored and,
    // for a recording whose timecode depends on them, the LTC settings are the same.
    std::optional<MediaAsset> lookup(const std::filesystem::path& url,
                                     const LtcSettings& ltc = {}) const;
    // The same, asking for the LTC settings only when the stored asset depends on them.
    std::optional<MediaAsset> lookup(const std::filesystem::path& url,
                                     const std::function<LtcSettings()>& currentLtc) const;
    // The same for several files at once, one result per file in their order: the map is
    // locked once for all of them rather than for each.
    std::vector<std::optional<MediaAsset>> lookup(
        std::span<const std::filesystem::path> urls,
        const std::function<LtcSettings()>& currentLtc) const;
    // How many of the files have an entry, current or not: what a lookup of them would decode
    // rather than leave to the probe.
    std::size_t entriesAmong(std::span<const std::filesystem::path> urls) const;
    // The state of the file as this cache read it, while the cache holds just what it read:
    // none before a load, when there was no file to read (or a damaged one), and once an entry
    // was stored or dropped.
    std::optional<FileState> loadedFileState() const;
    // Keeps from now on, for every file a lookup answers from an entry, the state of the file the
    // answer was checked against (of the last lookup, for a file looked up again).
    void keepAnsweredStates();
    // Those states of the files, in their order; none when one was not answered so.
    std::optional<std::vector<FileState>> answeredStates(
        std::span<const std::filesystem::path> urls) const;
    // Records the asset under its location's path with the file's current size and modification
    // date, replacing an earlier entry. A file whose attributes cannot be read is not stored.
    void store(const MediaAsset& asset, const LtcSettings& ltc = {});
    // Empties the map and deletes the file.
    void clear();
    // Writes pending changes now.
    void flush();
    // Waits for a write under way, then writes what is pending, as the destructor does: for a
    // process that ends without destroying the cache.
    void close();
    // Writes pending changes on the cache's own thread as soon as it can, without waiting for
    // the delay: for a caller that has stored all it will store for a while.
    void saveSoon();
    // Where a damaged cache file was set aside, once, when loading found one.
    std::optional<std::filesystem::path> takeSetAsideFile();
    // Why the file was passed over unread, once, when loading found something other than a
    // regular file at its place (a FIFO, a link, a folder): "it is a FIFO, not a regular file".
    std::optional<std::string> takePassedOverReason();

    std::size_t count() const;
    // Size of the cache file in bytes, 0 when it cannot be read.
    int64_t sizeBytes() const;

    // Whether the probe's result for this asset depends on the LTC settings: a Broadcast Wave
    // recording without a bext time reference, whose start timecode can only come from LTC.
    static bool dependsOnLtcSettings(const MediaAsset& asset);

  private:
    using Entry = ProbeCacheEntry;
    // Entries are shared, never changed: a lookup or a save holds one without the lock.
    using EntryPointer = std::shared_ptr<const Entry>;
    // An entry as stored (`decoded`) or as read from the file (`raw`, its text, decoded by
    // each lookup that needs it).
    struct Slot {
        EntryPointer decoded;
        std::string_view raw;  // into loadedText_
        // A stored entry's text, encoded by the thread that stored it so that a write only
        // joins texts; null when it did not encode.
        std::shared_ptr<const std::string> encoded;
        bool checked = false;  // `raw` was decoded once and is a whole entry
        // The file's state its last lookup answered with (keepAnsweredStates); none when that
        // lookup did not answer.
        std::optional<FileState> answered;
    };
    using EntryMap = std::unordered_map<std::string, Slot>;

    // None when the text does not decode to an entry.
    static std::optional<Entry> decodeEntry(std::string_view text);
    // Compact JSON text; throws for a number that is not finite.
    static std::string encode(const Entry& entry);
    // Whether the entry still answers for the file, with the attributes it has now (none when
    // they cannot be read): the file is unchanged and the settings still apply.
    struct Current {
        const std::optional<FileState>& state;  // none when it cannot be read
        const std::string& timeZone;            // localTimeZoneKey()
        const std::function<LtcSettings()>& ltc;
    };
    static bool stillCurrent(const Current& current, const Entry& entry);
    std::optional<std::filesystem::path> setAside(std::string_view damaged) const;
    void ensureLoaded() const;
    void scheduleSave(std::chrono::milliseconds delay);  // caller holds mutex_
    void save();          // caller holds neither mutex_ nor saveMutex_
    void saverLoop();

    std::filesystem::path file_;
    std::chrono::milliseconds saveDelay_;

    mutable std::mutex loadMutex_;  // one reader of the file at a time
    mutable std::atomic<bool> loaded_{false};
    mutable std::atomic<bool> loadStarted_{false};
    std::mutex saveMutex_;  // one writer of the file at a time in this process
    // Digests of the entry texts this cache wrote, by path (guarded by saveMutex_): entries
    // found on disk in that text need no check.
    std::unordered_map<std::string, size_t> written_;

    mutable std::mutex mutex_;  // guards the members below
    mutable EntryMap entries_;
    mutable std::shared_ptr<const ProbeCacheFileText> loadedText_;
    mutable std::optional<FileState> loadedState_;  // while the map holds just that file's entries
    std::atomic<bool> keepsAnsweredStates_{false};
    mutable std::optional<std::filesystem::path> setAside_;
    mutable std::optional<std::string> passedOver_;
    std::set<std::string> changed_;  // keys stored since the last write
    bool saveScheduled_ = false;
    std::chrono::steady_clock::time_point saveDue_;
    bool stopping_ = false;
    std::condition_variable wake_;
    std::thread saver_;
};

}  // namespace korvel
