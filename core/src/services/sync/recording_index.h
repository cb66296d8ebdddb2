#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "core/services/sync/sync_engine.h"

namespace korvel {

// The spans of a set of recordings, searchable for those that overlap a given span in
// O(log n + k log n). Built once; read-only afterwards.
class RecordingIndex {
  public:
    struct Entry {
        SyncEngine::TCRange range;
        std::size_t recording;  // index into the caller's recording list
    };

    explicit RecordingIndex(std::vector<Entry> entries);

    // Calls `visit` with every entry whose span might overlap `range` (start before its end and
    // end after its start), in no particular order. Callers apply the exact overlap rule.
    void forEachOverlapping(const SyncEngine::TCRange& range,
                            const std::function<void(const Entry&)>& visit) const;

  private:
    void build(std::size_t lo, std::size_t hi);
    void search(std::size_t lo, std::size_t hi, const SyncEngine::TCRange& range,
                const std::function<void(const Entry&)>& visit) const;

    std::vector<Entry> entries_;         // sorted by start
    std::vector<double> subtreeMaxEnd_;  // implicit balanced tree: node mid of [lo, hi)
};

}  // namespace korvel
