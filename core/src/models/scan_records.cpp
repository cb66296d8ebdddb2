#include "core/models/scan_records.h"

namespace korvel {

const ScanProgress ScanProgress::idle{"", 0, 0};

double ScanProgress::fraction() const {
    if (total < 1) return 0.0;
    return static_cast<double>(current) / static_cast<double>(total);
}

}  // namespace korvel
