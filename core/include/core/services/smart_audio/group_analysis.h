#pragma once
// The Smart Audio run over a scan's groups: each group that is placed (matched, MOS, manual or
// a split recording) and has a recording is analysed on its first (longest-overlap) recording,
// with the settings of the user defaults; the group's manual block overrides are laid over the
// routing. Without stems (no separator here) the analysis runs on the tracks themselves.
#include <map>
#include <optional>
#include <vector>

#include "core/models/sync_group.h"
#include "core/platform/uuid.h"
#include "core/services/smart_audio/smart_audio_model.h"

namespace korvel {

class UserDefaults;

namespace SmartAudioGroupAnalysis {

// The mode of the settings' `smartAudioMode` (a tag such as "standard"); none when unset or
// unreadable, which like "off" means no analysis.
std::optional<SmartAudioMode> modeFromDefaults(const UserDefaults& defaults);

// Results by group identifier; empty when the mode is off or unset. Runs at most `maxThreads`
// analyses at a time.
std::map<Uuid, SmartAudioResult> analyze(const std::vector<SyncGroup>& groups,
                                         const UserDefaults& defaults, int maxThreads);

}  // namespace SmartAudioGroupAnalysis
}  // namespace korvel
