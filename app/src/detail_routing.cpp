#include "detail_routing.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "cluster_split_view.h"
#include "controller_bridge.h"
#include "core/controllers/import_controller.h"
#include "core/platform/user_defaults.h"
#include "core/utilities/group_naming.h"
#include "design_kit/fonts.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "import_view.h"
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
    for (const korvel::SyncGroup& group : groups)
        if (korvel::GroupNaming::baseName(group, source, pattern, "-") == key) members.push_back(group);
    return members;
}

// ---- Results list host ----------------------------------------------------------------------

GroupTableModel::GroupTableModel(korvel::ImportController& controller, ControllerBridge& bridge, QObject* parent)
    : QAbstractTableModel(parent), controller_(controller) {
    connect(&bridge, &ControllerBridge::changed, this, [this](const QString& field) {
        if (field != QLatin1String("syncGroups")) return;
        beginResetModel();
        endResetModel();
    });
}

int GroupTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(controller_.syncGroups->size());
}

int GroupTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant GroupTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const korvel::SyncGroup& group = (*controller_.syncGroups)[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (index.column()) {
            case 0: return QString::fromStdString(group.manualClipName.value_or(group.clipName));
            case 1: {
                // The recording the clip is synchronised with (the longest overlap).
                if (const auto audio = group.primaryAudio()) return QString::fromStdString(audio->url().filename().string());
                return QStringLiteral("—");
            }
            case 2: return QString::fromStdString(group.matchStatus.label());
        }
    }
    if (role == Qt::ForegroundRole && index.column() == 2)
        return group.matchStatus.isOK() ? dk::DS::statusOK() : dk::DS::statusWarning();
    return {};
}

QVariant GroupTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const titles[] = {"Clip", "Recording", "Status"};
    return section >= 0 && section < 3 ? QString::fromLatin1(titles[section]) : QVariant();
}

ResultsListHost::ResultsListHost(korvel::ImportController& controller, ControllerBridge& bridge, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setAccessibleName(QStringLiteral("Match Results"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Match Results"), this);
    title->setFont(dk::fontNamed(QStringLiteral("AvenirNext-DemiBold"), 18));
    dk::setForeground(title, dk::DS::textActive());
    summary_ = new QLabel(this);
    summary_->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 12));
    dk::setForeground(summary_, dk::color::textTertiary());
    table_ = new QTableView(this);
    table_->setModel(new GroupTableModel(controller, bridge, table_));
    table_->setAccessibleName(QStringLiteral("Sync groups"));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setShowGrid(false);
    table_->setFrameShape(QFrame::NoFrame);
    table_->verticalHeader()->hide();
    table_->setCornerButtonEnabled(false);
    table_->horizontalHeader()->setAccessibleName(QStringLiteral("Columns"));
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table_->horizontalHeader()->setHighlightSections(false);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table_->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 13));
    table_->setStyleSheet(
        QStringLiteral("QTableView { background: transparent; color: %1; selection-background-color: %2;"
                       " outline: 0; }"
                       "QHeaderView { background: transparent; }"
                       "QHeaderView::section { background: transparent; color: %3; border: none;"
                       " border-bottom: 1px solid %4; padding: 4px 6px; }"
                       "QTableView::item { padding: 0 6px; border: none; }"
                       "QTableView::item:focus:!selected { background: transparent; }")
            .arg(dk::DS::textActive().name(), dk::color::selection().name(QColor::HexArgb),
                 dk::color::textTertiary().name(QColor::HexArgb), dk::color::divider().name(QColor::HexArgb)));
    layout->addWidget(title);
    layout->addWidget(summary_);
    layout->addWidget(table_, 1);
    connect(&bridge, &ControllerBridge::changed, this, [this](const QString& field) {
        if (field == QLatin1String("syncGroups") || field == QLatin1String("wildTracks")) refreshSummary();
    });
    refreshSummary();
}

void ResultsListHost::refreshSummary() {
    // MOS clips have no recording: they are counted apart from the matched ones.
    summary_->setText(QStringLiteral("%1 clips · %2 matched · %3 MOS · %4 unmatched · %5 wild tracks")
                          .arg(controller_.syncGroups->size())
                          .arg(controller_.syncClipCount())
                          .arg(controller_.mosCount())
                          .arg(controller_.unmatchedCount())
                          .arg(controller_.wildTracks->size()));
}

QString ResultsListHost::summaryText() const { return summary_->text(); }

// ---- Router ---------------------------------------------------------------------------------

DetailRouter::DetailRouter(korvel::ImportController& controller, ControllerBridge& bridge,
                           korvel::UserDefaults& defaults, QWidget* parent)
    : QStackedWidget(parent), controller_(controller), defaults_(defaults) {
    importView_ = new ImportView(controller, bridge, this);
    resultsList_ = new ResultsListHost(controller, bridge, this);
    // In the order of `Page`.
    pages_ = {importView_,
              resultsList_,
              makePageHost(QStringLiteral("Raw Files"), this),
              makePageHost(QStringLiteral("Clip Detail"), this),
              new ClusterSplitView(&defaults, this),
              new ClusterSplitView(&defaults, this),
              makePageHost(QStringLiteral("Wild Track"), this),
              makePageHost(QStringLiteral("Settings"), this),
              makePageHost(QStringLiteral("Diagnostics"), this)};
    for (QWidget* page : pages_) addWidget(page);
    setCurrentWidget(importView_);
}

QWidget* DetailRouter::pageWidget(Page page) const { return pages_[static_cast<std::size_t>(page)]; }

void DetailRouter::route(const WindowState& state) {
    page_ = routePage(state, *controller_.syncGroups);
    clusterMemberCount_ = 0;
    if (page_ == Page::cluster || page_ == Page::multicam) {
        const auto& item = *state.selectedSidebarItem;
        const std::string key = page_ == Page::cluster ? std::get<selection::Cluster>(item).key
                                                       : std::get<selection::Multicam>(item).key;
        auto members = clusterMembers(key, *controller_.syncGroups, defaults_);
        clusterMemberCount_ = members.size();
        static_cast<ClusterSplitView*>(pageWidget(page_))
            ->setCluster(QString::fromStdString(key), std::move(members), page_ == Page::multicam);
    }
    setCurrentWidget(pageWidget(page_));
}

}  // namespace korvel::app
