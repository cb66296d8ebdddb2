#pragma once
// The About window: the product's name, tagline, version and maker, and a Close button (Escape
// presses it). One window per run: asking again raises the same one.
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace korvel::app {

class AboutWindow final : public QDialog {
    Q_OBJECT
  public:
    explicit AboutWindow(QWidget* parent = nullptr);

    // The application's version as the window shows it after "Version ": the version, then the
    // build number in parentheses; "0" stands for a part the build does not know.
    static QString appVersion();
    QString versionText() const;
    QPushButton* closeButton() const { return closeButton_; }

    // Opens the one About window, or raises it when it is open; returns it.
    static AboutWindow* showShared(QWidget* parent = nullptr);
    // The open About window, if any.
    static AboutWindow* shared();

  private:
    QLabel* versionLabel_;
    QPushButton* closeButton_;
};

}  // namespace korvel::app
