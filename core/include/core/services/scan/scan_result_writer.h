#pragma once

#include <functional>
#include <string_view>

#include "core/services/scan/scan_pipeline.h"

namespace korvel {

// Writes the result of a scan as one JSON object with the members "audios", "groups", "videos"
// and "wildTracks" (two-space indentation, keys sorted), record by record: no tree of the whole
// result is built, and records are formatted a window ahead of the sink. In a large result each
// probed recording is turned into text once, its wild track reusing the text of its "audios"
// entry (the scan makes every wild track of one of those entries); a smaller one formats it
// again.
// `sink` receives the text in pieces that end between records, so a piece never splits a
// character. Throws JsonFileError for a number that is not finite; what was written until then
// stays written.
void writeScanResult(const ScanOutcome& outcome, const std::function<void(std::string_view)>& sink);

}  // namespace korvel
