#pragma once
// The one name of every clip of a session: what the results table, the navigator, the clip
// page, the inspector and the exported document (from the window and from the command line)
// all call it. A clip is named by its manual name or by the naming source, a pattern's counter
// numbering the clips in the order the export takes them; a camera letter when it has camera
// siblings or shares its name; " PU" for a pickup. No two clips of one list share a name: one
// that would is told apart by " (2)", " (3)", … in that order.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/models/sync_group.h"
#include "core/naming/naming_settings.h"
#include "core/platform/uuid.h"

namespace korvel::ClipNames {

// The counter's value on the first clip of an export, as the pattern editor previews it.
inline constexpr int64_t firstCounter = 1;

// Positions into `groups` in the order the counter numbers them: the clips the export writes a
// clip for, in list order, then those it leaves out, in list order.
std::vector<std::size_t> countingOrder(const std::vector<SyncGroup>& groups);

// Each clip's name by the naming source alone (no manual name, no suffix), with its counter:
// what a batch rename starts from for a clip without a manual name.
std::map<Uuid, std::string> sourceNames(const std::vector<SyncGroup>& groups, const NamingSettings& settings);

// Each clip's name as the export writes it, without the offspeed tag the export adds itself.
std::map<Uuid, std::string> names(const std::vector<SyncGroup>& groups, const NamingSettings& settings);

// The name a view shows for `group` among `groups`: its name with the offspeed tag. A group the
// list does not hold is named as if it came last.
std::string shownName(const SyncGroup& group, const std::vector<SyncGroup>& groups, const NamingSettings& settings);

// The names, as the views show them, of the clips of `groups` other than `group` that hold the
// recording `recordingID`, in the order of `groups`.
std::vector<std::string> othersHolding(const Uuid& recordingID, const SyncGroup& group,
                                       const std::vector<SyncGroup>& groups, const NamingSettings& settings);

}  // namespace korvel::ClipNames
