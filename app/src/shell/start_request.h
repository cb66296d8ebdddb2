#pragma once
#include <QObject>
#include <deque>

#include "shell/command_line.h"

namespace korvel::app {

class AppServices;
class InstanceServer;
class MainWindow;

// Opens what the command line asks for, as the menu commands and the import screen would: a
// project file through the project command, folders in a new session of their own and then
// scanned. Called once the main window is shown (its most recent session is loaded by then).
void openStartRequest(const StartRequest& request, MainWindow& window, AppServices& services);
// What a second start handed over: the window comes to the front and opens it as above.
void openHandedOverRequest(const StartRequest& request, MainWindow& window, AppServices& services);

// The hand-overs of later starts in order of arrival. They are held until the window is there
// (a start moments after this one must not be lost), then opened one per turn of the event
// loop, and not while a project loads, so a flood waits its turn here. At most `kMaxWaiting`
// wait; the server answers later ones as not taken until the queue drains, and their second
// starts say so.
class HandOverQueue final : public QObject {
    Q_OBJECT
  public:
    static constexpr size_t kMaxWaiting = 256;
    static constexpr int kLoadingRetryMs = 100;

    explicit HandOverQueue(InstanceServer& server, QObject* parent = nullptr);
    // From now on (at the next turn of the event loop) the requests go to the window.
    void deliverTo(MainWindow& window, AppServices& services);
    size_t waiting() const { return waiting_.size(); }

  private:
    void add(const StartRequest& request);
    void schedule();
    void openNext();

    std::deque<StartRequest> waiting_;
    MainWindow* window_ = nullptr;
    AppServices* services_ = nullptr;
    bool scheduled_ = false;
};

}  // namespace korvel::app
