#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/models/media_asset.h"
#include "core/platform/uuid.h"

namespace korvel {

// The phase of a running scan with its counts ("Probing video files", 3, 10).
struct ScanProgress {
    std::string phase;
    int64_t current = 0;
    int64_t total = 0;

    // 0 when total < 1, else current ÷ total (not clamped).
    double fraction() const;
    bool isActive() const { return total > 0; }

    // phase "", current 0, total 0.
    static const ScanProgress idle;

    friend bool operator==(const ScanProgress&, const ScanProgress&) = default;
};

// One media file a scan found a problem with: a recording cut short or never finished, an empty
// file, one that cannot be opened or one nothing could be read from. `message` says which, in
// English, as the scan's warnings word it.
struct ScanError {
    Uuid id;
    std::filesystem::path url;
    std::string message;
};

// The outcome of a scan.
struct ScanResult {
    std::vector<MediaAsset> videoAssets;
    std::vector<MediaAsset> audioAssets;
    double scanDuration = 0;  // seconds
    std::vector<ScanError> errors;
    // What the scan passed over besides media files, in the order it met them: each folder it
    // could not read ("folder passed over: Permission denied") and a damaged probe cache it set
    // aside. `url` is the folder or the cache file; `message` words it as the scan's warnings do.
    std::vector<ScanError> passedOver;

    int64_t totalFiles() const {
        return static_cast<int64_t>(videoAssets.size() + audioAssets.size());
    }
    bool hasErrors() const { return !errors.empty(); }
    bool hasPassedOver() const { return !passedOver.empty(); }
};

}  // namespace korvel
