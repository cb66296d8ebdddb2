#include "settings/lockit_account_row.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "activity_spinner.h"
#include "design_kit/fonts.h"
#include "design_kit/status.h"
#include "design_kit/theme.h"
#include "navigator/folder_lockit_badge.h"
#include "settings/settings_form.h"

namespace korvel::app {

namespace dk = design_kit;

LockitAccountRow::LockitAccountRow(ServiceLockitAccount& account, QWidget* parent)
    : QWidget(parent), account_(account) {
    setObjectName(QStringLiteral("LockitAccountRow"));
    dot_ = new dk::StatusDot(dk::DS::textDescription(), 8);
    status_ = settings::makeText(QString(), 12, dk::DS::textDescription());
    detail_ = settings::makeText(QString(), 11, dk::DS::textDescription());
    spinner_ = new ActivitySpinner(11);
    spinner_->setColor(dk::DS::textDescription());
    signIn_ = new QPushButton(QStringLiteral("Sign In with LockitNetwork"));
    signIn_->setAccessibleName(QStringLiteral("Sign in to LockitNetwork"));
    signOut_ = new QPushButton(QStringLiteral("Sign Out"));
    signOut_->setAccessibleName(QStringLiteral("Sign out of LockitNetwork"));
    error_ = settings::makeNote(QString(), dk::DS::statusError());
    error_->setAccessibleName(QStringLiteral("Sign-in error"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new settings::SettingsRow(
        QStringLiteral("Account"),
        settings::row({dot_, settings::column({status_, detail_}, 2), nullptr, spinner_, signIn_, signOut_})));
    layout->addWidget(error_);

    connect(signIn_, &QPushButton::clicked, this, [this] { account_.signIn(); });
    connect(signOut_, &QPushButton::clicked, this, [this] { account_.signOut(); });
    connect(&account_, &LockitAccount::signInChanged, this, &LockitAccountRow::refresh);
    refresh();
}

void LockitAccountRow::refresh() {
    const korvel::LockitOAuthService::State state = account_.state();
    const QColor& tone = state.isSignedIn ? dk::DS::statusOK() : dk::DS::textDescription();
    dot_->setColor(tone);
    status_->setText(state.isSignedIn ? QStringLiteral("Signed in") : QStringLiteral("Not signed in"));
    dk::setForeground(status_, tone);

    QString detail;
    if (!account_.isConfigured())
        detail = QStringLiteral("No LockitNetwork service is set up (settings lockit.apiBaseURL, lockit.clientID, "
                                "lockit.clientSecret).");
    else if (state.isSignedIn && state.accountEmail)
        detail = QString::fromStdString(*state.accountEmail);
    detail_->setText(detail);
    detail_->setTextInteractionFlags(state.isSignedIn ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
    settings::setShown(detail_, !detail.isEmpty());

    const bool busy = !state.isSignedIn && state.isAuthenticating;
    signIn_->setText(busy ? QStringLiteral("Opening browser…") : QStringLiteral("Sign In with LockitNetwork"));
    signIn_->setEnabled(account_.isConfigured() && !busy && !state.isSignedIn);
    settings::setShown(spinner_, busy);
    settings::setShown(signIn_, !state.isSignedIn);
    settings::setShown(signOut_, state.isSignedIn);

    error_->setText(state.lastError ? QString::fromStdString(*state.lastError) : QString());
    settings::setShown(error_, state.lastError.has_value());
}

}  // namespace korvel::app
