#pragma once
// The per-clip commands of a clip row: open, rename, pickup and MOS flags, export and multicam
// exclusion, lock, re-sync and export alone. Built anew from the group value each time it opens;
// the edits address the group by identifier, each as one undo step of the controller.
#include <functional>

#include "core/models/sync_group.h"

class QMenu;

namespace korvel {
class ImportController;
}

namespace korvel::app {

// What the menu asks of the main window; the clip edits go straight to the controller.
struct ClipMenuActions {
    std::function<void(const korvel::Uuid&)> openInDetail;
    std::function<void(const korvel::Uuid&)> rename;
    std::function<void(const korvel::SyncGroup&)> exportClip;
};

// Adds the items for `group` to `menu`, in the order a person expects them.
void fillClipContextMenu(QMenu& menu, const korvel::SyncGroup& group, korvel::ImportController& controller,
                         const ClipMenuActions& actions);

}  // namespace korvel::app
