#pragma once
// What the export sheet computes from the session's groups and the stored settings: the
// scene-based event-name suggestion, the per-scene event preview and projection, the Smart
// Audio coverage, the arguments of the export settings builder, and the safe name of the
// document handed to the editing application. Plain functions, no window.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/models/sync_group.h"
#include "core/services/export/export_settings.h"

namespace korvel {
class AtmoState;
class ImportController;
class SessionManager;
class UserDefaults;
}  // namespace korvel

namespace korvel::app::export_sheet {

// The sheet's declared defaults of the keys it shares with the output settings.
inline constexpr const char* kDefaultEventName = "Synced";
inline constexpr const char* kDefaultEventPattern = "{eventName} {scene:3}";

// A group's scene: its ALE "Scene" when not empty, else its first recording's iXML scene when
// not empty; taken as stored.
std::optional<std::string> sceneOf(const korvel::SyncGroup& group);
// Matched, split recording, MOS or manual.
bool isExportable(const korvel::SyncGroup& group);

// "Scene 4B", "Scenes 3-12" from the distinct scenes; none without scenes. Scenes that both
// read in full as decimal integers compare as numbers, others in the file browser's order.
std::optional<std::string> suggestedEventName(const std::vector<korvel::SyncGroup>& groups);
// The event name the pattern gives for the first scene of the session ("12" without one).
std::string eventNamePreview(const std::vector<korvel::SyncGroup>& groups, const std::string& pattern,
                             const std::string& eventName);
// The number of events a per-scene export would make: distinct resolved names, plus one for
// the counted groups without a scene.
int64_t projectedEventCount(const std::vector<korvel::SyncGroup>& groups, const std::string& pattern,
                            const std::string& eventName, bool wrapMOSInSyncClip);

struct Coverage {
    int64_t unanalyzed = 0;
    int64_t total = 0;
};
// Exportable, not excluded groups with a recording, and how many of them have no result.
Coverage smartAudioCoverage(const std::vector<korvel::SyncGroup>& groups,
                            const std::map<korvel::Uuid, korvel::SmartAudioResult>& results);

// The export settings of the sheet, from the stored settings and the session's state.
korvel::ExportSettings buildSettings(const korvel::UserDefaults& defaults, const korvel::ImportController& controller,
                                     const korvel::SessionManager* sessions);

// The document's file name for the editing application: the event name made one safe
// file-name component (no folder separators, no "." or ".." of its own, cut at a whole
// character to at most 232 bytes with ".fcpxml", so that the temporary file of the write fits
// a file name too) with ".fcpxml".
std::string sendFileName(const std::string& eventName);

// The camera files and recordings a written document points at that are no longer there, one
// line each in the document's order as the pages that play them word it, then what to do about
// them; none while every file is in place. Final Cut Pro would show their clips offline.
std::vector<std::string> missingMediaWarnings(const std::string& fcpxml);

}  // namespace korvel::app::export_sheet
