#include "shell/update_checker.h"

#include <QMessageBox>
#include <QTimer>

#include "core/platform/user_defaults.h"

namespace korvel::app {

UpdateChecker::UpdateChecker(korvel::UserDefaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults) {}

void UpdateChecker::scheduleStart() {
    if (scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(startDelayMs, this, [this] { start(); });
}

QString UpdateChecker::currentFeedURL() const {
    return QString::fromStdString(defaults_.stringValue(feedURLKey)).trimmed();
}

void UpdateChecker::start() {
    started_ = true;
    // Reading the feed is all the checker does for now: with no feed set there is nothing to
    // ask, and no address is ever built in.
    feedURL_ = currentFeedURL();
    emit startedChanged();
}

void UpdateChecker::checkNow(QWidget* parent) {
    const QString feed = currentFeedURL();
    QMessageBox box(parent);
    box.setWindowModality(Qt::WindowModal);
    box.setIcon(QMessageBox::Information);
    box.setWindowTitle(QStringLiteral("Check for Updates"));
    if (feed.isEmpty()) {
        box.setText(QStringLiteral("No update feed is set."));
        box.setInformativeText(
            QStringLiteral("Set the feed address under \"%1\" in the settings file to check for "
                           "new versions.")
                .arg(QString::fromLatin1(feedURLKey)));
    } else {
        box.setText(QStringLiteral("Update checks are not available in this version."));
        box.setInformativeText(QStringLiteral("Feed: %1").arg(feed));
    }
    box.exec();
}

}  // namespace korvel::app
