#include "recording_index.h"

#include <algorithm>

namespace korvel {

RecordingIndex::RecordingIndex(std::vector<Entry> entries) : entries_(std::move(entries)) {
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return a.range.startSeconds < b.range.startSeconds;
    });
    subtreeMaxEnd_.resize(entries_.size());
    build(0, entries_.size());
}

void RecordingIndex::build(std::size_t lo, std::size_t hi) {
    if (lo >= hi) return;
    const std::size_t mid = lo + (hi - lo) / 2;
    build(lo, mid);
    build(mid + 1, hi);
    double maxEnd = entries_[mid].range.endSeconds;
    if (lo < mid) maxEnd = std::max(maxEnd, subtreeMaxEnd_[lo + (mid - lo) / 2]);
    if (mid + 1 < hi) maxEnd = std::max(maxEnd, subtreeMaxEnd_[mid + 1 + (hi - mid - 1) / 2]);
    subtreeMaxEnd_[mid] = maxEnd;
}

void RecordingIndex::forEachOverlapping(const SyncEngine::TCRange& range,
                                        const std::function<void(const Entry&)>& visit) const {
    search(0, entries_.size(), range, visit);
}

void RecordingIndex::search(std::size_t lo, std::size_t hi, const SyncEngine::TCRange& range,
                            const std::function<void(const Entry&)>& visit) const {
    if (lo >= hi) return;
    const std::size_t mid = lo + (hi - lo) / 2;
    if (!(subtreeMaxEnd_[mid] > range.startSeconds)) return;  // everything here ends too early
    search(lo, mid, range, visit);
    if (!(entries_[mid].range.startSeconds < range.endSeconds)) return;  // the rest starts too late
    if (entries_[mid].range.endSeconds > range.startSeconds) visit(entries_[mid]);
    search(mid + 1, hi, range, visit);
}

}  // namespace korvel
