#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/asset_kind.h"
#include "core/models/media_asset.h"
#include "core/platform/json_file.h"
#include "core/services/probe/bwf_chunk_reader.h"
#include "core/services/probe/container_probe.h"
#include "core/services/probe/probe_cache.h"

namespace korvel {

class UserDefaults;

// What a probe has to say about a file beyond its asset.
struct ProbeNotes {
    // Every reader the file needed was there (a file that only the video libraries read, read
    // while they cannot be opened, is not read whole).
    bool readWhole = true;
    // Why the file is not what it should be, in English, for the scan's warnings: a recording
    // cut short or never finished (with the part that can be used), an empty file, a file that
    // cannot be opened. A file with a problem is not kept in the probe cache.
    std::optional<std::string> problem;
};

// Turns the location of a camera or sound file into a `MediaAsset`: duration, frame size, frame
// rate, codec, channels, sample rate, creation date, start timecode (QuickTime timecode track,
// bext time reference or linear timecode), iXML and bext fields, sensor and project rates and
// the offspeed verdict. Probing never fails: a property that cannot be read stays empty and
// every file yields an asset. A file unchanged since it was probed is answered from the probe
// cache with its earlier asset, identifier included.
class MediaProbeService {
  public:
    // The most files probed at the same time by `probeAll`.
    static constexpr int maxConcurrentProbes = 8;

    // Files finished so far and the total, called once per finished file from the thread that
    // called `probeAll`.
    using Progress = std::function<void(int64_t finished, int64_t total)>;

    // A service on the shared probe cache and the standard user defaults.
    MediaProbeService();
    // A service on the given cache and settings store (both must outlive the service).
    MediaProbeService(ProbeCache& cache, const UserDefaults& defaults);

    // One file: from the cache when unchanged, else probed and stored.
    MediaAsset probe(const std::filesystem::path& url, AssetKind kind) const;

    // Every file, at most `maxConcurrentProbes` at once on worker threads; one asset per URL in
    // the order of the URLs (a URL listed twice yields two assets). `problems`, when given, gets
    // one entry per URL: the problem of a file probed now (see ProbeNotes), none for the others.
    std::vector<MediaAsset> probeAll(
        const std::vector<std::filesystem::path>& urls, AssetKind kind,
        const Progress& progress = {},
        std::vector<std::optional<std::string>>* problems = nullptr) const;

    // The probe cache the service answers from.
    ProbeCache& cache() const { return cache_; }

    // Why a recording has no place in time that the settings could give it: a Broadcast Wave
    // file without a start timecode or time reference, one of whose channels carries linear
    // timecode, while reading timecode from LTC is off. The text names the channel (counted
    // from 1) and the setting. None for every other asset. Reads the first seconds of the
    // file's channels, so the caller asks only for the recordings no clip could claim.
    std::optional<std::string> unreadTimecodeNote(const MediaAsset& asset) const;

    // Reads one file without the cache, into an asset with a new identifier; `notes`, when
    // given, get what the probe has to say about the file.
    static MediaAsset probeFile(const std::filesystem::path& url, AssetKind kind,
                                const IXMLReader& ixmlReader, const LtcSettings& ltc,
                                ProbeNotes* notes = nullptr);

    // The first creation-date item of the container metadata: its text read by
    // `parseCreationDateString`; none when the first such item does not parse.
    static std::optional<Date> extractCreationDate(const std::vector<ContainerMetadataItem>& items);

    // ISO 8601 date-time with zone, with or without fractional seconds, else
    // "yyyy-MM-ddTHH:mm:ss" in the local time zone; none for any other shape.
    static std::optional<Date> parseCreationDateString(std::string_view text);

  private:
    MediaAsset probeCached(const std::filesystem::path& url, AssetKind kind) const;
    // The LTC settings as they stand now.
    LtcSettings currentLtc() const;
    // Probes the file and stores the result, unless the file has a problem or was not read whole.
    MediaAsset probeUncached(const std::filesystem::path& url, AssetKind kind,
                             std::optional<std::string>* problem = nullptr) const;

    ProbeCache& cache_;
    const UserDefaults& defaults_;
    IXMLReader ixmlReader_;
};

// The four bytes of a four-character code, most significant first, as ASCII text; the empty text
// when a byte is not ASCII.
std::string fourCCToString(uint32_t code);

}  // namespace korvel
