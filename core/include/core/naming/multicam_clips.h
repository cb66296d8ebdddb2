#pragma once
// The multicam clips of a session as the export writes them: cameras whose clips the export
// writes and that rolled together (FCPXMLExporter::findMulticamGroups), one angle per camera.
// The navigator's multicam entries, the multicam preview and the exported document all take
// their groups, their angles' order and their angles' names from here, whatever the naming.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/sync_group.h"
#include "core/naming/naming_settings.h"
#include "core/platform/uuid.h"

namespace korvel::MulticamClips {

struct Clip {
    // Tells the clip from the session's other multicam clips: its first angle's clip's
    // identifier, which stays while the same cameras roll together.
    std::string key;
    // What the navigator and the preview call it: the name its clips' names by source share
    // ("12A-1" for the cameras of scene 12A take 1), else the clips' names joined with " + ",
    // as the document names the multicam clip.
    std::string title;
    std::vector<Uuid> memberIDs;          // its angles' clips, the first angle's first
    std::vector<std::string> angleNames;  // one per member: "Cam A", "Cam A 2", "Cam B"
};

// Whether the export writes a synchronized clip for the group, which a multicam clip can then
// take as an angle: a clip not left out of the export, matched, with its recording.
bool writesAngleFor(const SyncGroup& group);

// The angles' names of the clips of one multicam clip, in angle order, as the document names
// them: "Cam " and the letter a camera file's name starts with (before a digit), else a letter
// by position; a name an earlier angle has is numbered ("Cam A 2").
std::vector<std::string> angleNames(const std::vector<const SyncGroup*>& members);
std::vector<std::string> angleNames(const std::vector<SyncGroup>& members);

// The session's multicam clips, in the order of their first clips in `groups`.
std::vector<Clip> clips(const std::vector<SyncGroup>& groups, const NamingSettings& naming);

// The multicam clip that holds the clip `id` as an angle; none when the export writes the clip
// alone.
std::optional<Clip> holding(const Uuid& id, const std::vector<SyncGroup>& groups, const NamingSettings& naming);

// The multicam clip a selection names: by its key; else the first one that holds a clip whose
// base name by source is `key` (with the naming separator or with "-"), as a results row's
// multicam chip names it. None when no multicam clip holds such a clip.
std::optional<Clip> find(std::string_view key, const std::vector<SyncGroup>& groups, const NamingSettings& naming);

}  // namespace korvel::MulticamClips
