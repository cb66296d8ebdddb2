#pragma once
// The root view of the main window: the split shell (navigator sidebar on the left; the group
// list and the current page on the right) with the window buttons and the sidebar toggle over
// its top-left corner. It owns the window's page and selection, connects the session store to
// the controller when first shown, follows the group list to the results page, and acts on the
// application's command notifications.
#include <QString>
#include <QWidget>

#include "window_state.h"

class QToolButton;

namespace design_kit {
class SplitShell;
class TrafficLights;
class WindowGrabber;
}  // namespace design_kit

namespace korvel::app {

class AppServices;
class DetailRouter;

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

  signals:
    // The page or the selection was routed anew (the sidebar follows the tab).
    void routed();

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void firstShowSetUp();
    void groupsChanged();
    void commandPosted(const QString& name);
    void route();
    void showError(const QString& message);

    AppServices& services_;
    WindowState state_;
    bool didStartAutosave_ = false;
    design_kit::SplitShell* shell_;
    DetailRouter* router_;
    QWidget* overlay_;
    design_kit::WindowGrabber* grabber_;
    design_kit::TrafficLights* trafficLights_;
    QToolButton* sidebarToggle_;
};

}  // namespace korvel::app
