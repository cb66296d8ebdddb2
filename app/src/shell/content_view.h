#pragma once
// The root view of the main window: the split shell (navigator sidebar on the left; the group
// list and the current page on the right) with the window buttons and the sidebar toggle over
// its top-left corner. It owns the window's page and selection, connects the session store to
// the controller when first shown, follows the group list to the results page, and acts on the
// application's command notifications.
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <vector>

#include "core/models/sync_group.h"
#include "shell/detail_routing.h"
#include "shell/window_state.h"

class QLabel;
class QMessageBox;
class QToolButton;

namespace design_kit {
class SplitShell;
class TrafficLights;
}  // namespace design_kit

namespace korvel::app {

class AppServices;
class GroupListPane;
class MatchResultsView;
class RenameSheet;

class ContentView final : public QWidget {
    Q_OBJECT
  public:
    explicit ContentView(AppServices& services, QWidget* parent = nullptr);

    const WindowState& state() const { return state_; }
    bool didStartAutosave() const { return didStartAutosave_; }
    DetailRouter* router() const { return router_; }
    design_kit::SplitShell* shell() const { return shell_; }
    QToolButton* sidebarToggle() const { return sidebarToggle_; }

    // Selection changes from the pages that join later (results list, sidebar, group list).
    void selectTab(SidebarTab tab);
    void select(std::optional<SidebarSelection> item);
    void setRightPaneTab(RightPaneTab tab);
    void toggleSidebar();

    // The project commands; the dialogs are skipped when a file is given (the command line).
    void openProject(const QString& file = {});
    void saveProject(const QString& file = {});
    // True from the start of a project load until its scan has ended, and while any scan runs:
    // a project opened meanwhile would take the running scan's clips. Open waits for it.
    bool isLoadingProject() const;

    // The group list pane and its clip commands (content_view_clips.cpp).
    GroupListPane* groupList() const { return groupList_; }
    void openRenameSheet(const korvel::Uuid& groupID);
    RenameSheet* renameSheet() const;
    // The export file is asked for unless `file` is given.
    bool exportSingleClip(const korvel::SyncGroup& group, const QString& file = {});
    // Attaches the recordings among `urls` to the clips and says which files were refused.
    void dropRecordings(const QList<QUrl>& urls, const std::vector<korvel::Uuid>& groupIDs);
    // Opens a session from the sidebar; what of it did not read is told in one alert. The session
    // open now is not read again (its undo history and its last change stay): its page is shown.
    void openSession(const korvel::Uuid& sessionId);

  signals:
    void projectLoadingChanged(bool loading);

  signals:
    // The page or the selection was routed anew (the sidebar follows the tab).
    void routed();

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    void firstShowSetUp();
    // Connects a page to the window as it is built.
    void connectPage(Page page, QWidget* widget);
    void connectResults(MatchResultsView& results);
    void groupsChanged();
    void commandPosted(const QString& name);
    void route();
    void showError(const QString& message);
    void reportStartProblems();
    // The store's load problems from `first` on, in one alert under `heading`.
    void reportLoadProblems(QStringList problems, std::size_t first, const QString& heading);
    GroupListPane* makeGroupList();
    void setLoadingProject(bool loading);
    void followProjectBusy();

    AppServices& services_;
    WindowState state_;
    bool didStartAutosave_ = false;
    design_kit::SplitShell* shell_;
    DetailRouter* router_;
    QWidget* overlay_;
    design_kit::TrafficLights* trafficLights_;
    QToolButton* sidebarToggle_;
    GroupListPane* groupList_ = nullptr;
    QPointer<RenameSheet> renameSheet_;
    bool isLoadingProject_ = false;
    bool projectBusy_ = false;  // what projectLoadingChanged last said
    QLabel* loadingNote_ = nullptr;
    QPointer<QMessageBox> errorBox_;  // the open alert of showError
    int moreErrors_ = 0;               // problems counted in it since it opened
    QString lastMoreError_;            // the last of them
    bool moreErrorsPending_ = false;   // their count is to be redrawn
    static constexpr int kMoreErrorsRedrawMs = 100;
};

}  // namespace korvel::app
