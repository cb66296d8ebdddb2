#pragma once
// The page and selection state of the main window, owned by the main content view. Nothing of
// it is stored: every start begins on the import page with nothing selected.
#include <optional>
#include <string>
#include <variant>

#include "core/platform/uuid.h"

namespace korvel::app {

enum class SidebarTab { import, results, settings, diagnostics };

// What the results page shows when something is selected in the sidebar or the group list.
namespace selection {
struct Group {
    korvel::Uuid id;
    bool operator==(const Group&) const = default;
};
struct Cluster {
    std::string key;
    bool operator==(const Cluster&) const = default;
};
struct Multicam {
    std::string key;
    bool operator==(const Multicam&) const = default;
};
struct WildTrack {
    korvel::Uuid id;
    bool operator==(const WildTrack&) const = default;
};
struct RawFiles {
    bool operator==(const RawFiles&) const = default;
};
}  // namespace selection

using SidebarSelection =
    std::variant<selection::Group, selection::Cluster, selection::Multicam, selection::WildTrack, selection::RawFiles>;

// The list the results page shows while nothing single is selected.
enum class RightPaneTab { matched, rawFiles };

struct WindowState {
    SidebarTab selectedTab = SidebarTab::import;
    std::optional<korvel::Uuid> selectedGroupID;
    std::optional<SidebarSelection> selectedSidebarItem;
    RightPaneTab rightPaneTab = RightPaneTab::matched;
    bool isSidebarCollapsed = false;
};

}  // namespace korvel::app
