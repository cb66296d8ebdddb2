#include "shell/detail_routing.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "playback/cluster_split_view.h"
#include "shell/controller_bridge.h"
#include "core/controllers/import_controller.h"
#include "core/naming/multicam_clips.h"
#include "core/platform/user_defaults.h"
#include "core/utilities/group_naming.h"
#include "core/utilities/sync_clustering.h"
#include "design_kit/fonts.h"
#include "diagnostics/diagnostics_view.h"
#include "detail/group_detail_view.h"
#include "detail/wild_track_detail_view.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "import/import_view.h"
#include "results/results_table.h"
#include "results/results_view.h"
#include "raw_files/raw_files_panel.h"
#include "view_parts.h"

namespace korvel::app {

namespace dk = design_kit;

// ---- Routing ------------------------------------------------------------------------------

Page routePage(const WindowState& state, const std::vector<korvel::SyncGroup>& groups) {
    switch (state.selectedTab) {
        case SidebarTab::import: return Page::import;
        case SidebarTab::settings: return Page::settings;
        case SidebarTab::diagnostics: return Page::diagnostics;
        case SidebarTab::results: break;
    }
    const auto byPaneTab = state.rightPaneTab == RightPaneTab::matched ? Page::resultsList : Page::rawFiles;
    if (!state.selectedSidebarItem) return byPaneTab;
    return std::visit(
        [&](const auto& item) -> Page {
            using Item = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<Item, selection::Group>) {
                // A group that is gone shows the list, not an empty page.
                const bool present = std::any_of(groups.begin(), groups.end(),
                                                  [&](const korvel::SyncGroup& g) { return g.id == item.id; });
                return present ? Page::groupDetail : Page::resultsList;
            } else if constexpr (std::is_same_v<Item, selection::Cluster>) {
                return Page::cluster;
            } else if constexpr (std::is_same_v<Item, selection::Multicam>) {
                return Page::multicam;
            } else if constexpr (std::is_same_v<Item, selection::WildTrack>) {
                return Page::wildTrack;
            } else {
                return byPaneTab;
            }
        },
        *state.selectedSidebarItem);
}

std::vector<korvel::SyncGroup> clusterMembers(const std::string& key, const std::vector<korvel::SyncGroup>& groups,
                                              const korvel::UserDefaults& defaults) {
    const auto source = korvel::GroupNaming::sourceFromRawValue(defaults.stringValue("clipNamingSource", "sceneTake"))
                            .value_or(korvel::GroupNaming::Source::sceneTake);
    const std::string pattern = defaults.stringValue("customNamingPattern", "{scene}-{take}");
    std::vector<korvel::SyncGroup> members;
    if (const auto multicam = korvel::MulticamClips::find(key, groups, korvel::NamingSettings::fromDefaults(defaults))) {
        for (const korvel::Uuid& id : multicam->memberIDs)
            for (const korvel::SyncGroup& group : groups)
                if (group.id == id) {
                    members.push_back(group);
                    break;
                }
        return members;
    }
    for (const korvel::SyncGroup& group : groups)
        if (korvel::SyncClustering::clusterKey(group, source, pattern) == key) members.push_back(group);
    return members;
}

// ---- Results list host ----------------------------------------------------------------------

ResultsListHost::ResultsListHost(korvel::ImportController& controller, ControllerBridge& bridge, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new MatchResultsView(controller, bridge, this);
    layout->addWidget(view_);
}

QTableView* ResultsListHost::table() const { return view_->table(); }

// ---- Router ---------------------------------------------------------------------------------

DetailRouter::DetailRouter(korvel::ImportController& controller, ControllerBridge& bridge,
                           korvel::UserDefaults& defaults, QWidget* parent)
    : QStackedWidget(parent), controller_(controller), bridge_(bridge), defaults_(defaults), pages_(kPageCount) {
    importView_ = static_cast<ImportView*>(pageWidget(Page::import));
    setCurrentWidget(importView_);
}

QWidget* DetailRouter::buildPage(Page page) {
    switch (page) {
        case Page::import: return new ImportView(controller_, bridge_, this);
        case Page::resultsList: return new ResultsListHost(controller_, bridge_, this);
        case Page::rawFiles: return new RawFilesPanel(controller_, bridge_, {}, this);
        case Page::groupDetail: return new GroupDetailView(controller_, bridge_, defaults_, this);
        case Page::cluster:
        case Page::multicam: return new ClusterSplitView(&defaults_, this);
        case Page::wildTrack: return new WildTrackDetailView(controller_, bridge_, this);
        case Page::settings: return makePageHost(QStringLiteral("Settings"), this);
        case Page::diagnostics: return new DiagnosticsView(controller_, bridge_, defaults_, this);
    }
    return nullptr;
}

QWidget* DetailRouter::pageWidget(Page page) {
    QWidget*& slot = pages_[static_cast<std::size_t>(page)];
    if (slot == nullptr) {
        slot = buildPage(page);
        addWidget(slot);
        emit pageBuilt(page, slot);
    }
    return slot;
}

ResultsListHost* DetailRouter::resultsList() { return static_cast<ResultsListHost*>(pageWidget(Page::resultsList)); }

void DetailRouter::route(const WindowState& state) {
    page_ = routePage(state, *controller_.syncGroups);
    clusterMemberCount_ = 0;
    if (page_ == Page::cluster || page_ == Page::multicam) {
        const auto& item = *state.selectedSidebarItem;
        const std::string key = page_ == Page::cluster ? std::get<selection::Cluster>(item).key
                                                       : std::get<selection::Multicam>(item).key;
        auto members = clusterMembers(key, *controller_.syncGroups, defaults_);
        clusterMemberCount_ = members.size();
        // The page says it exports as one multicam clip only of cameras the export joins.
        const auto multicam = korvel::MulticamClips::find(key, *controller_.syncGroups,
                                                          korvel::NamingSettings::fromDefaults(defaults_));
        static_cast<ClusterSplitView*>(pageWidget(page_))
            ->setCluster(QString::fromStdString(multicam ? multicam->title : key), std::move(members),
                         page_ == Page::multicam && multicam.has_value());
    }
    if (page_ == Page::groupDetail)
        static_cast<GroupDetailView*>(pageWidget(page_))
            ->showGroup(std::get<selection::Group>(*state.selectedSidebarItem).id);
    if (page_ == Page::wildTrack)
        static_cast<WildTrackDetailView*>(pageWidget(page_))
            ->showTrack(std::get<selection::WildTrack>(*state.selectedSidebarItem).id);
    setCurrentWidget(pageWidget(page_));
}

}  // namespace korvel::app
