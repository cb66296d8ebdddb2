#pragma once

// The text of the routing diagnostics report and its writing.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/services/smart_audio/smart_audio_block_router.h"

namespace korvel::routing {

// Header, classification and channel-statistics sections of a per-window run.
std::string reportHeader(size_t frameCount, const std::set<int64_t>& candidateTracks,
                         const std::vector<ChannelClassification>& classifications,
                         const SmartAudioBlockRouter::ChannelStatsMap& stats);

// The section of one sampled window (every 50th).
std::string reportWindow(const SmartAudioBlockRouter::PerWindowFrame& frame,
                         const std::set<int64_t>& candidateTracks,
                         const std::vector<int64_t>& boomTracks,
                         const std::vector<int64_t>& lavTracks,
                         const std::vector<int64_t>& mixTracks,
                         const SmartAudioBlockRouter::ChannelStatsMap& stats,
                         const SmartAudioBlockRouter::PerWindowOutcome& outcome);

// "=== FINAL CONSOLIDATED BLOCKS …" with the take default, track shares and the block list.
std::string reportFinalBlocks(std::optional<int64_t> takeDefault,
                              const std::vector<BlockDecision>& blocks,
                              const std::vector<ChannelClassification>& classifications);

// The report grows by a section for every take analysed; past this size it starts again.
inline constexpr uint64_t kReportMaxBytes = 16ull << 20;

// Under one process-wide lock: with a per-window section, the file becomes that section plus
// the final one; without, the final section is appended to the file when it can be read (an
// absent file starts the report; one past kReportMaxBytes starts it again). The report is
// handled as a cache file is: a symbolic link at its place is neither read nor written through,
// a FIFO, device or folder there is neither waited on nor replaced, and only a regular file is
// read. Nothing throws: the routing result never depends on the report. Why it was not written
// is returned, and told once for each file and reason to the system log and to the next
// takeReportProblem; none when it was written.
std::optional<std::string> writeReport(const std::filesystem::path& file,
                                       const std::optional<std::string>& perWindow,
                                       const std::string& finalSection);

}  // namespace korvel::routing
