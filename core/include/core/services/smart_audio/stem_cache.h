#pragma once

// Keeps separated stems on disk so that a recording is separated at most once per state of its
// file. An entry is keyed by SHA-256 of the file's path and modification time (so it survives
// restarts and a changed file is separated again) and holds "dialogue.wav", "music.wav",
// "effects.wav" and "meta.json". Entries are assembled under a temporary name and renamed into
// place: an entry is complete or absent.
//
// Requests for the same key while its separation runs wait for that one separation (single
// flight); requests for other keys run their own. Failed and empty separations are never
// answered or cached.

#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/services/smart_audio/audio_stem_separator.h"
#include "core/services/smart_audio/take_audio_reader.h"

namespace korvel {

class StemCache {
  public:
    // `cacheRoot` none: "StemCache" in the application's caches folder (created here).
    explicit StemCache(std::shared_ptr<AudioStemSeparator> separator,
                       std::optional<std::filesystem::path> cacheRoot = std::nullopt);

    bool isBackendAvailable() const { return separator_->isAvailable(); }

    // The stems of a recording: the cached entry, else a fresh separation (stored, then answered
    // from the cache). None when the separator is unavailable or yields no usable stems.
    std::optional<SeparatedStems> stems(const std::filesystem::path& audioURL);
    // The stems of a take of one or more files read as one stream. A take of one file read as
    // it is is that file's stems; any other take is written once as one file for the separator
    // (which hears it as it hears the take's polyphonic recording), removed after, and its entry
    // keyed by the keys of its files, where each lies and which channels it is read onto.
    std::optional<SeparatedStems> stems(const TakeAudio& take);

    // Removes every entry (running separations are not waited for).
    void purgeAll();

    const std::filesystem::path& cacheRoot() const { return root_; }

    // 64 lowercase hex digits: SHA-256 of the path's bytes followed, when the file's
    // modification time can be read, by that time in seconds since 1970 as a little-endian
    // IEEE-754 double.
    static std::string cacheKey(const std::filesystem::path& audioURL);

  private:
    // The entry of `key`: cached, else made by `separate` (one at a time per key) and stored.
    std::optional<SeparatedStems> entry(const std::string& key,
                                        const std::function<std::optional<SeparatedStems>()>& separate);
    std::optional<SeparatedStems> loadFromDisk(const std::string& key) const;
    std::optional<SeparatedStems> persistToDisk(const SeparatedStems& stems,
                                                const std::string& key) const;

    std::shared_ptr<AudioStemSeparator> separator_;
    std::filesystem::path root_;
    std::mutex mutex_;
    std::map<std::string, std::shared_future<std::optional<SeparatedStems>>> inFlight_;
};

}  // namespace korvel
