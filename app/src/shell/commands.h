#pragma once
// The application's command notifications: menu items, toolbar buttons and views post a command
// by name and the main content view acts on it, so that none of them holds a reference to
// another. Posting is synchronous on the main thread, like the delivery to the observers.
#include <QObject>
#include <QString>

namespace korvel::app {

namespace command {
inline constexpr const char* saveProject = "KorvelSync.saveProject";
inline constexpr const char* openProject = "KorvelSync.openProject";
inline constexpr const char* backToOverview = "KorvelSync.backToOverview";
inline constexpr const char* showFeedbackSheet = "KorvelSync.showFeedbackSheet";
inline constexpr const char* openSettings = "KorvelSync.openSettings";
inline constexpr const char* showExportSheet = "KorvelSync.showExportSheet";
inline constexpr const char* showRoomToneBuilder = "KorvelSync.showRoomToneBuilder";
}  // namespace command

class CommandCenter final : public QObject {
    Q_OBJECT
  public:
    // The application's one centre, created on first use.
    static CommandCenter& shared();

    // Delivers `name` to every observer now; a command nobody observes is dropped.
    void post(const QString& name);

  signals:
    void posted(const QString& name);
};

}  // namespace korvel::app
