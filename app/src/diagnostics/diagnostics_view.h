#pragma once
// The diagnostics page of the detail area and the live session summary a feedback report
// carries. Both read the running program only: the controller's session, the settings, the
// stem separator's state and the versions of the libraries the process has loaded. The page
// redraws on every change of the controller; its one action opens the feedback sheet.
#include <QString>
#include <QWidget>
#include <map>

class QLabel;

namespace korvel::playback {
struct PlaybackTally;
}

namespace korvel {
class ImportController;
class UserDefaults;
}  // namespace korvel

namespace korvel::app {

class ControllerBridge;

// The ten lines of the open session, from "=== Current Session ===" to the stem backend's line;
// folder paths in full (the feedback service shortens them before anything is sent).
QString liveSessionDiagnostics(const korvel::ImportController& controller);
// What the players have played since the start: pictures shown of those whose time came, those
// not shown (made too late or passed over, and those the painting came too late for) and the
// audio underruns.
QString playbackDiagnostics(const korvel::playback::PlaybackTally& tally);

class DiagnosticsView final : public QWidget {
    Q_OBJECT
  public:
    enum class Status { ok, warning, error, inactive };

    DiagnosticsView(korvel::ImportController& controller, ControllerBridge& bridge,
                    const korvel::UserDefaults& defaults, QWidget* parent = nullptr);

    // What the page shows for a row's label (a component, a session figure, a library); empty
    // for a row that is not shown.
    QString rowText(const QString& label) const;
    // The dot of a component row.
    Status componentStatus(const QString& label) const;

  public slots:
    void refresh();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    struct ComponentRow {
        QWidget* dot;
        QLabel* detail;
        Status status = Status::ok;
    };
    void addComponentRow(QWidget* section, const QString& label);
    void addInfoRow(QWidget* section, const QString& label);
    void setComponent(const QString& label, Status status, const QString& detail);
    void setInfo(const QString& label, const QString& value, const QString& toolTip = {});

    korvel::ImportController& controller_;
    const korvel::UserDefaults& defaults_;
    std::map<QString, ComponentRow> components_;
    std::map<QString, QLabel*> infos_;
    bool stale_ = true;  // changed since last filled, while hidden
};

}  // namespace korvel::app
