#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/models/media_asset.h"
#include "core/platform/file_access.h"
#include "core/services/probe/probe_cache.h"

namespace korvel {

// One file's entry in the probe cache.
struct ProbeCacheEntry {
    MediaAsset asset;
    Date modificationDate;
    int64_t fileSize = 0;
    std::optional<LtcSettings> ltc;  // absent in files written before it was recorded
    // The probe that wrote the entry (ProbeCache::probeVersion); 0 in files written before
    // entries carried it.
    int64_t probeVersion = 0;
    // The file's identity and state when the entry was stored (its size is `fileSize`); absent
    // in files written before it was recorded, and then the entry answers nothing.
    std::optional<FileState> state;
    // The local time zone the probe read the file's dates in (localTimeZoneKey); absent in
    // files written before it was recorded.
    std::optional<std::string> timeZone;
};

// The entry's state keys, in the order they are written.
inline constexpr std::string_view kProbeCacheStateKeys[6] = {
    "device", "inode", "modifiedSeconds", "modifiedNanoseconds", "changedSeconds",
    "changedNanoseconds"};

// An entry's JSON text decoded through a JSON tree and the records' generic readers; none when
// the text is not JSON or the entry misses a key or holds a wrong type.
std::optional<ProbeCacheEntry> decodeProbeCacheEntryTree(std::string_view text);

// The same entry read straight from its text, without a tree; none when this reader is not sure
// to read it exactly as the tree does (an escape in a string it needs, an unusual shape, a value
// the tree would refuse). What it returns equals what the tree returns.
std::optional<ProbeCacheEntry> decodeProbeCacheEntryText(std::string_view text);

}  // namespace korvel
