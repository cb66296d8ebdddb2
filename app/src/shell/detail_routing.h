#pragma once
// The right part of the main window shows one page at a time, chosen from the window's page and
// selection; the results page chooses again from the sidebar selection and the right-pane tab.
// Only the import page is there from the start: every other page is built when it is first
// shown or asked for, and announced then (`pageBuilt`) so that the window connects it.
#include <QStackedWidget>
#include <functional>
#include <string>
#include <vector>

#include "shell/window_state.h"

namespace korvel {
class ImportController;
class UserDefaults;
struct SyncGroup;
}  // namespace korvel

class QTableView;

namespace korvel::app {

class ControllerBridge;
class ImportView;
class MatchResultsView;

enum class Page {
    import,
    resultsList,
    rawFiles,
    groupDetail,
    cluster,
    multicam,
    wildTrack,
    settings,
    diagnostics,
};
constexpr std::size_t kPageCount = static_cast<std::size_t>(Page::diagnostics) + 1;

// The page the window shows for its state and the controller's groups.
Page routePage(const WindowState& state, const std::vector<korvel::SyncGroup>& groups);
// The cameras a multicam page shows for a key: those of the multicam clip the key names
// (MulticamClips::find), in angle order; else, where no multicam clip holds them, the groups
// whose base name under the stored naming source and custom pattern, with the fixed separator
// "-", equals the key, in list order.
std::vector<korvel::SyncGroup> clusterMembers(const std::string& key, const std::vector<korvel::SyncGroup>& groups,
                                              const korvel::UserDefaults& defaults);

// The results page of the session: the results view with its toolbar and table.
class ResultsListHost final : public QWidget {
    Q_OBJECT
  public:
    ResultsListHost(korvel::ImportController& controller, ControllerBridge& bridge, QWidget* parent = nullptr);
    MatchResultsView* view() const { return view_; }
    QTableView* table() const;

  private:
    MatchResultsView* view_;
};

class DetailRouter final : public QStackedWidget {
    Q_OBJECT
  public:
    DetailRouter(korvel::ImportController& controller, ControllerBridge& bridge, korvel::UserDefaults& defaults,
                 QWidget* parent = nullptr);

    // Shows the page for `state`; the callbacks let pages change the selection.
    void route(const WindowState& state);
    Page currentPage() const { return page_; }
    // The page, built now if it was not yet.
    QWidget* pageWidget(Page page);
    // The page if it has been built, else null.
    QWidget* builtPage(Page page) const { return pages_[static_cast<std::size_t>(page)]; }
    ImportView* importView() const { return importView_; }
    ResultsListHost* resultsList();
    // The members of the cluster shown now (empty for other pages).
    std::size_t shownClusterMemberCount() const { return clusterMemberCount_; }

  signals:
    // A page was built, before it is first shown.
    void pageBuilt(Page page, QWidget* widget);

  private:
    QWidget* buildPage(Page page);

    korvel::ImportController& controller_;
    ControllerBridge& bridge_;
    korvel::UserDefaults& defaults_;
    Page page_ = Page::import;
    ImportView* importView_;
    std::vector<QWidget*> pages_;  // in the order of `Page`; null until built
    std::size_t clusterMemberCount_ = 0;
};

}  // namespace korvel::app
