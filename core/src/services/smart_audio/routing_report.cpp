#include "routing_report.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#include "core/platform/json_file.h"
#include "core/services/smart_audio/smart_audio_diagnostics.h"
#include "core/utilities/app_storage_helper.h"
#include "router_support.h"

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

std::mutex& reportLock() {
    static std::mutex lock;
    return lock;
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

void writeReport(const std::filesystem::path& file, const std::optional<std::string>& perWindow,
                 const std::string& finalSection) {
    const std::lock_guard<std::mutex> guard(reportLock());
    std::string text;
    if (perWindow) {
        text = *perWindow;
    } else if (std::error_code missing; !std::filesystem::exists(file, missing) && !missing) {
        // The first run on a machine (or on the command line) starts the report.
    } else {
        std::ifstream in(file, std::ios::binary);
        if (!in) return;
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) return;
    }
    text += finalSection;
    try {
        writeFileAtomically(file, text);
    } catch (...) {
        // The routing result never depends on the report.
    }
}

}  // namespace routing
}  // namespace korvel
