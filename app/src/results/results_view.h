#pragma once
// The session's results page: the toolbar (title, filter, batch rename, export, the preset chip
// and the settings gear; the Lockit hint; the import and processing actions) above the results
// table, or the empty state while the session has no groups.
#include <QWidget>
#include <functional>
#include <optional>

#include "core/platform/uuid.h"
#include "core/utilities/match_results.h"

class QLabel;
class QMessageBox;
class QStackedWidget;

namespace design_kit {
class KorvelButton;
class KorvelIconButton;
}  // namespace design_kit

namespace korvel {
class ImportController;
class SessionManager;
}  // namespace korvel

namespace korvel::app {

class ControllerBridge;
class PresetQuickSwitcher;
class ResultsTableModel;
class ResultsTableView;

class MatchResultsView final : public QWidget {
    Q_OBJECT
  public:
    MatchResultsView(korvel::ImportController& controller, ControllerBridge& bridge, QWidget* parent = nullptr);

    // The session store; the preset chip and the Lockit tests need it (absent until given).
    void setSessionManager(korvel::SessionManager* sessionManager);
    // Whether the user is signed in to Lockit Network; signed out until a sign-in service says so.
    void setSignedIn(std::function<bool()> isSignedIn);

    // What a pick in the table asks the window to show.
    std::function<void(const korvel::Uuid&)> onSelectClip;
    std::function<void(const QString&)> onSelectMulticam;

    korvel::MatchResults::FilterMode filterMode() const;
    void setFilterMode(korvel::MatchResults::FilterMode mode);
    // The segment label of a filter ("Matched (9)").
    QString filterLabel(korvel::MatchResults::FilterMode mode) const;
    bool showsEmptyState() const;
    bool showsActionBar() const;
    bool showsLockitHint() const;
    QString lockitSyncTooltip() const;

    ResultsTableView* table() const { return table_; }
    ResultsTableModel* model() const { return model_; }
    PresetQuickSwitcher* presetSwitcher() const { return presetSwitcher_; }
    // A toolbar control by its accessible name, for the tests and assistive tools.
    QWidget* control(const QString& accessibleName) const;

    // The toolbar's actions, as its buttons run them.
    void confirmClearLockit();
    void confirmClearALE();
    void confirmResyncAll();
    void confirmResetAll();
    void runSmartAudio();
    void syncLockit();
    void chooseALEFile();
    // The confirmation or alert shown now, if any.
    QMessageBox* openAlert() const { return alert_; }

  signals:
    void batchRenameRequested();
    void exportRequested();

  private:
    QWidget* buildToolbar();
    void refresh();
    bool sessionHasLockitProject() const;
    bool hasAudioToMatch() const;
    // A window-modal alert with a destructive (or default) first button and a second one; the
    // action runs when the first is chosen.
    void ask(const QString& title, const QString& message, const QString& destructive, const QString& other,
             std::function<void(bool)> answered, bool firstIsDestructive = true);
    void tell(const QString& title, const QString& message, bool warning = false);

    korvel::ImportController& controller_;
    korvel::SessionManager* sessionManager_ = nullptr;
    std::function<bool()> isSignedIn_;
    QStackedWidget* stack_;
    QWidget* emptyState_;
    QWidget* content_;
    ResultsTableModel* model_;
    ResultsTableView* table_;
    QWidget* presetHost_;
    PresetQuickSwitcher* presetSwitcher_ = nullptr;
    QWidget* hintRow_;
    QWidget* actionBar_;
    QWidget* actionRow_;
    QLabel* analyzedCount_;
    design_kit::KorvelButton* segments_[3];
    design_kit::KorvelButton* batchRename_;
    design_kit::KorvelButton* export_;
    design_kit::KorvelButton* syncLockit_;
    design_kit::KorvelButton* clearLockit_;
    design_kit::KorvelButton* importALE_;
    design_kit::KorvelButton* clearALE_;
    design_kit::KorvelButton* smartAudio_;
    design_kit::KorvelButton* resetAll_;
    design_kit::KorvelButton* resyncAll_;
    QMessageBox* alert_ = nullptr;
};

}  // namespace korvel::app
