#pragma once
// The software-update check. Nothing is built in: the feed is a setting ("update.feedURL"), and
// without one the checker does nothing. It never downloads or installs anything.
#include <QObject>
#include <QString>

class QWidget;

namespace korvel {
class UserDefaults;
}

namespace korvel::app {

class UpdateChecker final : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* feedURLKey = "update.feedURL";
    // How long after start-up the checker starts.
    static constexpr int startDelayMs = 3000;

    explicit UpdateChecker(korvel::UserDefaults& defaults, QObject* parent = nullptr);

    // Starts the checker `startDelayMs` from now, once.
    void scheduleStart();
    bool isStarted() const { return started_; }
    // The feed read when the checker started; empty while none is set.
    const QString& feedURL() const { return feedURL_; }

    // The user's own check ("Check for Updates…"): says in an alert over `parent` what it found.
    void checkNow(QWidget* parent);

  signals:
    void startedChanged();

  private:
    void start();
    QString currentFeedURL() const;

    korvel::UserDefaults& defaults_;
    bool scheduled_ = false;
    bool started_ = false;
    QString feedURL_;
};

}  // namespace korvel::app
