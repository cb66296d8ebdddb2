#pragma once
// The sidebar column of the main window: the sessions section (the stored sessions by folder,
// with the buttons for a new folder and a new session) above the workflow list that opens the
// settings and diagnostics pages. Everything it changes goes through the session store; the
// page it shows goes through the main content view.
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "shell/window_state.h"

class QLabel;
class QMenu;
class QListView;
class QStackedWidget;
class QStandardItemModel;
class QVBoxLayout;
class QToolButton;
class QVBoxLayout;

namespace korvel {
class ImportController;
class SessionManager;
}  // namespace korvel

namespace korvel::app {

class AppServices;
class ContentView;
class FolderLockitBadges;
class LockitAccount;
class SessionListDelegate;
class SessionListModel;

// One of the sidebar's text alerts: a title, an optional message, one field and two buttons.
struct TextPrompt {
    QString title;
    QString message;
    QString placeholder;
    QString text;
    QString confirm;
};

class SidebarView final : public QWidget {
    Q_OBJECT
  public:
    // Answers a prompt with the text confirmed, or nothing for "Cancel".
    using Prompter = std::function<std::optional<QString>(const TextPrompt&)>;
    // Answers whether a destructive action may go ahead.
    using Confirmer = std::function<bool(const QString& title, const QString& text, const QString& action)>;

    // `account` is the Lockit account the folder badges ask; none: the application's one account.
    SidebarView(AppServices& services, ContentView& content, LockitAccount* account = nullptr,
                QWidget* parent = nullptr);
    ~SidebarView() override;

    // Tests and scripted runs answer the alerts themselves.
    void setPrompter(Prompter prompter) { prompter_ = std::move(prompter); }
    void setConfirmer(Confirmer confirmer) { confirmer_ = std::move(confirmer); }

    QListView* sessionList() const { return sessionList_; }
    SessionListModel* sessionModel() const { return model_; }
    SessionListDelegate* sessionDelegate() const { return delegate_; }
    QListView* workflowList() const { return workflowList_; }
    QLabel* countLabel() const { return count_; }
    QWidget* emptyState() const { return emptyState_; }
    QToolButton* newFolderButton() const { return newFolder_; }
    QToolButton* newSessionButton() const { return newSession_; }
    FolderLockitBadges& badges() const { return *badges_; }

    // What a click on a row does; the context menu of a row as it would open now.
    void activateRow(int row);
    QMenu* buildContextMenu(int row, QWidget* parent);
    // Presses the badge of the folder header at `row`.
    void pressBadge(int row);

    // The actions of the header buttons and menus.
    void createNewSession();
    void askForNewFolder();
    void askToRenameSession(const korvel::Uuid& id);
    void askToMoveSession(const korvel::Uuid& id);
    void askToRenameFolder(const QString& name);
    void askToDeleteSession(const korvel::Uuid& id);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildHeader(QVBoxLayout* layout);
    QWidget* buildWorkflow();
    void storeChanged();
    void followTab();
    void followScan();
    void listClicked(const QModelIndex& index);
    std::optional<QString> prompt(const TextPrompt& request);
    bool confirm(const QString& title, const QString& text, const QString& action);

    AppServices& services_;
    ContentView& content_;
    korvel::SessionManager& store_;
    korvel::ImportController& controller_;
    FolderLockitBadges* badges_;
    SessionListModel* model_;
    SessionListDelegate* delegate_;
    QLabel* count_;
    QToolButton* newFolder_;
    QToolButton* newSession_;
    QStackedWidget* stack_;
    QWidget* emptyState_;
    QListView* sessionList_;
    QListView* workflowList_;
    QStandardItemModel* workflowModel_;
    Prompter prompter_;
    Confirmer confirmer_;
    struct Hover;
    std::unique_ptr<Hover> hover_;
};

}  // namespace korvel::app
