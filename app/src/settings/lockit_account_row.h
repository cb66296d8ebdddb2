#pragma once
// The account row of the Lockit Network section in the Metadata settings: the status dot, "Signed
// in" or "Not signed in" with the account's e-mail, the button that signs in or out, and the
// message of the last failed sign-in below. It follows the account's state as it changes.
#include <QWidget>

class QLabel;
class QPushButton;

namespace design_kit {
class StatusDot;
}

namespace korvel::app {

class ActivitySpinner;
class ServiceLockitAccount;

class LockitAccountRow final : public QWidget {
    Q_OBJECT
  public:
    explicit LockitAccountRow(ServiceLockitAccount& account, QWidget* parent = nullptr);

    QLabel* status() const { return status_; }
    // The e-mail while signed in, or why no sign-in is possible; hidden otherwise.
    QLabel* detail() const { return detail_; }
    QPushButton* signInButton() const { return signIn_; }
    QPushButton* signOutButton() const { return signOut_; }
    ActivitySpinner* spinner() const { return spinner_; }
    QLabel* errorLine() const { return error_; }

  private:
    void refresh();

    ServiceLockitAccount& account_;
    design_kit::StatusDot* dot_;
    QLabel* status_;
    QLabel* detail_;
    ActivitySpinner* spinner_;
    QPushButton* signIn_;
    QPushButton* signOut_;
    QLabel* error_;
};

}  // namespace korvel::app
