#include "core/models/scan_records.h"

namespace korvel {

const ScanProgress ScanProgress::idle{"", 0, 0};

SharedAssetList::SharedAssetList(std::vector<MediaAsset> assets)
    : list_(std::make_shared<std::vector<MediaAsset>>(std::move(assets))) {}

SharedAssetList& SharedAssetList::operator=(std::vector<MediaAsset> assets) {
    list_ = std::make_shared<std::vector<MediaAsset>>(std::move(assets));
    return *this;
}

std::vector<MediaAsset>& SharedAssetList::edit() {
    if (!list_) {
        list_ = std::make_shared<std::vector<MediaAsset>>();
    } else if (list_.use_count() > 1) {
        list_ = std::make_shared<std::vector<MediaAsset>>(*list_);
    }
    return *list_;
}

const std::vector<MediaAsset>& SharedAssetList::noRecords() {
    static const std::vector<MediaAsset> none;
    return none;
}

double ScanProgress::fraction() const {
    if (total < 1) return 0.0;
    return static_cast<double>(current) / static_cast<double>(total);
}

}  // namespace korvel
