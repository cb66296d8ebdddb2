// Feeds arbitrary bytes to the two readers of a probe-cache entry: the one that reads the text
// directly and the one that goes through a JSON tree. The direct reader may give up, but what
// it reads must be exactly what the tree reads.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/platform/json_coding.h"
#include "services/probe/probe_cache_entry.h"

namespace {

std::string stateText(const std::optional<korvel::FileState>& state) {
    if (!state) return "-";
    return std::to_string(state->device) + "/" + std::to_string(state->inode) + "/" +
           std::to_string(state->size) + "/" + std::to_string(state->modifiedSeconds) + "." +
           std::to_string(state->modifiedNanoseconds) + "/" + std::to_string(state->changedSeconds) +
           "." + std::to_string(state->changedNanoseconds);
}

std::string described(const korvel::ProbeCacheEntry& entry) {
    try {
        return entry.asset.toJson(korvel::JsonDateForm::referenceSeconds).dump() + " " +
               std::to_string(entry.fileSize) + " " +
               std::to_string(entry.modificationDate.time_since_epoch().count()) + " " +
               (entry.ltc ? std::to_string(entry.ltc->enabled) + "/" + std::to_string(entry.ltc->channelIndex)
                          : std::string("-")) +
               " " + std::to_string(entry.probeVersion) + " " + stateText(entry.state) + " " +
               entry.timeZone.value_or("-");
    } catch (const korvel::JsonEncodeError& error) {
        return error.what();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<korvel::ProbeCacheEntry> direct = korvel::decodeProbeCacheEntryText(text);
    const std::optional<korvel::ProbeCacheEntry> tree = korvel::decodeProbeCacheEntryTree(text);
    if (!direct) return 0;
    if (!tree || described(*direct) != described(*tree)) std::abort();
    return 0;
}
