#include "routing_report.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <sstream>
#include <utility>

#include "core/platform/json_file.h"
#include "core/platform/system_log.h"
#include "core/services/smart_audio/smart_audio_diagnostics.h"
#include "core/utilities/app_storage_helper.h"
#include "router_support.h"
#include "services/probe/probe_cache_file.h"

namespace korvel {

namespace SmartAudioDiagnosticsLocation {

std::filesystem::path directory() {
    const auto folder = AppStorageHelper::applicationSupportDirectory() / "diagnostics";
    AppStorageHelper::ensureDirectoryExists(folder);
    return folder;
}

std::filesystem::path reportFile() { return directory() / "korvel_routing_debug.txt"; }

}  // namespace SmartAudioDiagnosticsLocation

namespace routing {
namespace {

using SmartAudioBlockRouter::ChannelStatsMap;

std::vector<ChannelClassification> sortedByTrack(std::vector<ChannelClassification> list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.trackIndex < b.trackIndex; });
    return list;
}

const ChannelClassification* firstOfTrack(const std::vector<ChannelClassification>& list,
                                          int64_t track) {
    for (const auto& c : list) {
        if (c.trackIndex == track) return &c;
    }
    return nullptr;
}

bool contains(const std::vector<int64_t>& list, int64_t track) {
    return std::find(list.begin(), list.end(), track) != list.end();
}

// Guards the report file and what was told about it.
std::mutex& reportLock() {
    static std::mutex lock;
    return lock;
}

std::string kindOf(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "something else";
}

// Each problem with the report is told once (to the system log, and to the one who asks next),
// not once for every take analysed.
struct ReportProblems {
    std::set<std::pair<std::filesystem::path, std::string>> told;
    std::optional<std::string> untold;
};
ReportProblems& reportProblems() {
    static auto* problems = new ReportProblems;  // never destroyed: analyses may run at exit
    return *problems;
}

// Called under reportLock.
std::string tell(const std::filesystem::path& file, std::string reason) {
    ReportProblems& problems = reportProblems();
    const std::string message = "routing report '" + file.string() + "' not written: " + reason;
    if (problems.told.emplace(file, std::move(reason)).second) {
        SystemLog::write("smart-audio", SystemLog::Level::error, message);
        problems.untold = message;
    }
    return message;
}

}  // namespace

std::string reportHeader(size_t frameCount, const std::set<int64_t>& candidateTracks,
                         const std::vector<ChannelClassification>& classifications,
                         const ChannelStatsMap& stats) {
    std::string text = "=== Smart-Audio routing diagnostic ===\n";
    std::string candidates = "ALL";
    if (!candidateTracks.empty()) {
        candidates = "[";
        for (int64_t track : candidateTracks) {
            if (candidates.size() > 1) candidates += ", ";
            candidates += std::to_string(track);
        }
        candidates += "]";
    }
    text += "Frames: " + std::to_string(frameCount) +
            " \xC2\xB7 windowSec: see caller \xC2\xB7 candidates: " + candidates + "\n\n";
    text += "CLASSIFICATIONS (kind / confidence / source):\n";
    for (const ChannelClassification& c : sortedByTrack(classifications)) {
        text += formatted("  T%lld: %s (%.2f)", static_cast<long long>(c.trackIndex),
                          std::string(rawValue(c.kind)).c_str(), static_cast<double>(c.confidence));
        if (c.speakerName) text += " \xC2\xB7 speaker=" + *c.speakerName;
        text += "\n         " + c.source + "\n";
    }
    text += "\nCHANNEL STATS:\n  T# | noiseFloor | typCrest | takeDominance\n";
    for (const auto& [track, s] : stats) {
        text += formatted("  T%lld | %6.1f dB | %5.1f dB | %.2f\n", static_cast<long long>(track),
                          s.noiseFloorDB, s.typicalCrestFactorDB, s.takeDominance);
    }
    text += "\nPER-WINDOW SCORES (every 50th window for brevity):\n";
    return text;
}

std::string reportWindow(const SmartAudioBlockRouter::PerWindowFrame& frame,
                         const std::set<int64_t>& candidateTracks,
                         const std::vector<int64_t>& boomTracks,
                         const std::vector<int64_t>& lavTracks,
                         const std::vector<int64_t>& mixTracks, const ChannelStatsMap& stats,
                         const SmartAudioBlockRouter::PerWindowOutcome& outcome) {
    std::string text = formatted("\nWindow %lld (%.2fs):\n", static_cast<long long>(frame.index),
                                 static_cast<double>(frame.index) / 4.0);
    for (const auto& m : frame.perChannel) {
        if (!candidateTracks.empty() && !candidateTracks.contains(m.trackIndex)) continue;
        const char* role = contains(boomTracks, m.trackIndex)  ? "boom"
                           : contains(lavTracks, m.trackIndex) ? "lav"
                           : contains(mixTracks, m.trackIndex) ? "mix"
                                                               : "unknown";
        const double rmsDB = levelDB(m.rms);
        const double peakDB = levelDB(m.peakAbs);
        const double crest =
            m.rms > 0 && m.peakAbs > 0 ? 20.0 * std::log10(m.peakAbs / m.rms) : 0.0;
        const auto found = stats.find(m.trackIndex);
        const double snr = found != stats.end() ? rmsDB - found->second.noiseFloorDB : 0.0;
        text += formatted(
            "  T%lld[%-7s] rms %6.1fdB peak %6.1fdB crest %4.1fdB snr %5.1fdB hasSpeech=%s%s\n",
            static_cast<long long>(m.trackIndex), role, rmsDB, peakDB, crest, snr,
            m.hasSpeech ? "true" : "false", m.clipped ? " clipped" : "");
    }
    text += formatted("  \xE2\x86\x92 WINNER: T%lld [%s]  reason: %s\n",
                      static_cast<long long>(outcome.activeTrack),
                      std::string(rawValue(outcome.kind)).c_str(), outcome.reason.c_str());
    return text;
}

std::string reportFinalBlocks(std::optional<int64_t> takeDefault,
                              const std::vector<BlockDecision>& blocks,
                              const std::vector<ChannelClassification>& classifications) {
    std::string text = "\n=== FINAL CONSOLIDATED BLOCKS (= what the strip shows) ===\n";
    if (takeDefault) {
        const auto* c = firstOfTrack(classifications, *takeDefault);
        text += "Take-default: T" + std::to_string(*takeDefault) + " (" +
                (c != nullptr ? c->source : std::string("?")) + ")\n";
    } else {
        text += "Take-default: NONE \xE2\x80\x94 fell through to per-window scoring\n";
    }
    text += "\nTrack distribution by duration:\n";
    std::map<int64_t, double> perTrack;
    double total = 0;
    for (const auto& block : blocks) {
        perTrack[block.activeTrack] += block.durationSeconds();
        total += block.durationSeconds();
    }
    std::vector<std::pair<int64_t, double>> shares(perTrack.begin(), perTrack.end());
    // Longest first; equal durations in track order so the report is reproducible.
    std::stable_sort(shares.begin(), shares.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [track, seconds] : shares) {
        const auto* c = firstOfTrack(classifications, track);
        text += formatted("  T%lld: %5.1fs (%5.1f%%)  %s\n", static_cast<long long>(track), seconds,
                          total > 0 ? seconds / total * 100.0 : 0.0,
                          c != nullptr ? c->source.c_str() : "\xE2\x80\x94");
    }
    text += "\nBlock list (start \xE2\x86\x92 end \xC2\xB7 track \xC2\xB7 kind \xC2\xB7 reason):\n";
    for (const auto& block : blocks) {
        text += formatted("  %6.2f \xE2\x86\x92 %6.2f s \xC2\xB7 T%lld [%s] \xC2\xB7 %s\n",
                          block.startSeconds, block.endSeconds,
                          static_cast<long long>(block.activeTrack),
                          std::string(rawValue(block.kind)).c_str(), block.reason.c_str());
    }
    return text;
}

std::optional<std::string> writeReport(const std::filesystem::path& file,
                                       const std::optional<std::string>& perWindow,
                                       const std::string& finalSection) {
    const std::lock_guard<std::mutex> guard(reportLock());
    // What stands at the report's place, itself: a link is never followed, to read or to write,
    // and nothing but a regular file is opened (opening a FIFO waits for a writer, a device may
    // act on being opened).
    struct stat place {};
    const bool present = ::lstat(file.c_str(), &place) == 0;
    if (!present && errno != ENOENT) return tell(file, std::strerror(errno));
    if (present && !S_ISREG(place.st_mode)) return tell(file, "it is " + kindOf(place.st_mode) + ", not a regular file");
    std::string text;
    if (perWindow) {
        text = *perWindow;
    } else if (present && uint64_t(place.st_size) <= kReportMaxBytes) {
        // Read as the caches are read: without waiting for a writer, a regular file only, within
        // a bound. One grown past the report's own bound starts again with this section.
        std::string problem;
        const std::shared_ptr<const ProbeCacheFileText> read = ProbeCacheFileText::read(file, &problem);
        if (!read) return tell(file, problem.empty() ? "it cannot be read" : problem);
        if (read->view().size() <= kReportMaxBytes) text.assign(read->view());
    }
    text += finalSection;
    try {
        // One put in its place meanwhile is refused by the writer, as a FIFO, device or folder.
        writeFileAtomically(file, text);
    } catch (const std::exception& error) {
        return tell(file, cannotWriteReason(error.what(), file));
    }
    return std::nullopt;
}

std::optional<std::string> takeReportProblem() {
    const std::lock_guard<std::mutex> guard(reportLock());
    return std::exchange(reportProblems().untold, std::nullopt);
}

}  // namespace routing
}  // namespace korvel
