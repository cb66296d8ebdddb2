#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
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

// A list of records that copies of it share: read like a `std::vector<MediaAsset>`, and handing
// out any record of it to keep without a copy of the record (`share`), as a scan's wild tracks
// keep their recordings. A change through `edit` is made to a list of its own when the list is
// held anywhere else, a copy of it or a record shared out, so what they hold never changes.
class SharedAssetList {
  public:
    using value_type = MediaAsset;
    using const_iterator = std::vector<MediaAsset>::const_iterator;
    using iterator = const_iterator;

    SharedAssetList() = default;
    // Takes over the records (implicit, so a list of records can be given where one is asked).
    SharedAssetList(std::vector<MediaAsset> assets);  // NOLINT(google-explicit-constructor)
    SharedAssetList& operator=(std::vector<MediaAsset> assets);

    const std::vector<MediaAsset>& list() const { return list_ ? *list_ : noRecords(); }
    operator const std::vector<MediaAsset>&() const { return list(); }  // NOLINT

    const_iterator begin() const { return list().begin(); }
    const_iterator end() const { return list().end(); }
    size_t size() const { return list_ ? list_->size() : 0; }
    bool empty() const { return size() == 0; }
    const MediaAsset& operator[](size_t index) const { return (*list_)[index]; }
    const MediaAsset& front() const { return list_->front(); }
    const MediaAsset& back() const { return list_->back(); }

    // The record at `index` (below `size()`), kept alive with the list's records for as long as
    // the pointer is held.
    std::shared_ptr<const MediaAsset> share(size_t index) const {
        return {list_, &(*list_)[index]};
    }

    // The records to change, made a list of this holder's own first when shared.
    std::vector<MediaAsset>& edit();
    void push_back(MediaAsset asset) { edit().push_back(std::move(asset)); }
    template <typename... Args>
    void assign(Args&&... args) {
        edit().assign(std::forward<Args>(args)...);
    }

    // The same records in the same order.
    friend bool operator==(const SharedAssetList& a, const SharedAssetList& b) {
        return a.list() == b.list();
    }

  private:
    static const std::vector<MediaAsset>& noRecords();

    std::shared_ptr<std::vector<MediaAsset>> list_;  // null while empty and never edited
};

// The outcome of a scan.
struct ScanResult {
    std::vector<MediaAsset> videoAssets;
    // Shared with the scan's wild tracks, which hold their recordings from it.
    SharedAssetList audioAssets;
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
