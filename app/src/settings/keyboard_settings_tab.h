#pragma once
// The Keyboard tab of the settings: every action of the catalogue grouped by category with its
// key cap, a filter, the profile bar (switch, save, import, export, delete binding sets), the map
// of the design's modifier keys to the keys here, and Reset. Every change goes through the
// binding store, so menus and the key monitor follow it at once.
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "core/shortcuts/shortcut_action.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace design_kit {
class GlassSection;
}

namespace korvel {
class BindingStore;
}

namespace korvel::app {

class AppServices;
class KeyRecorder;

class KeyboardSettingsTab final : public QWidget {
    Q_OBJECT
  public:
    explicit KeyboardSettingsTab(AppServices& services, QWidget* parent = nullptr);

    // What a person reads and presses, for tests and the screenshots.
    QLineEdit* filterField() const { return filter_; }
    QToolButton* profileMenuButton() const { return profileButton_; }
    QMenu* profileMenu() const { return profileMenu_; }
    QPushButton* deleteProfileButton() const { return deleteButton_; }
    QPushButton* keyCap(korvel::ShortcutAction action) const;
    QPushButton* clearButton(korvel::ShortcutAction action) const;
    // Whether a row (or a category section) is shown under the current filter.
    bool isRowShown(korvel::ShortcutAction action) const;
    bool isSectionShown(korvel::ShortcutCategory category) const;
    bool hasDividerBelow(korvel::ShortcutAction action) const;
    KeyRecorder& recorder() const { return *recorder_; }

    // The steps behind the profile bar's dialogs; each tells the person what failed.
    void saveProfileNamed(const QString& name);
    void importBindings(const QString& file);
    void exportBindings(const QString& file);
    // The name Export proposes: "KorvelSync-Keyboard-<profile or default>.json".
    QString proposedExportName() const;

  public slots:
    void showSaveProfileDialog();
    void showResetConfirmation();

  protected:
    // A tab that leaves the screen stops listening for a key.
    void hideEvent(QHideEvent* event) override;

  private:
    struct Row {
        QWidget* widget;
        QWidget* divider;  // the line under the row
        QPushButton* keyCap;
        QPushButton* clear;
    };
    QWidget* makeProfileSection();
    QWidget* makeFilterBar();
    QWidget* makeModifierMap();
    QWidget* makeCategorySection(korvel::ShortcutCategory category);
    Row makeRow(korvel::ShortcutAction action, QWidget* parent);
    QWidget* makeResetBar();
    void refresh();
    void refreshProfileBar();
    void applyFilter();
    void keyCapClicked(korvel::ShortcutAction action);
    void chooseImportFile();
    void chooseExportFile();
    void runStoreStep(const QString& failureTitle, const std::function<void()>& step);

    AppServices& services_;
    korvel::BindingStore& store_;
    KeyRecorder* recorder_;
    QToolButton* profileButton_ = nullptr;
    QMenu* profileMenu_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QLineEdit* filter_ = nullptr;
    std::map<korvel::ShortcutAction, Row> rows_;
    std::map<korvel::ShortcutCategory, design_kit::GlassSection*> sections_;
};

}  // namespace korvel::app

namespace korvel::app {
// The plain window that holds the tab until the settings view hosts it: opened over `parent`,
// or raised when it is already open.
QWidget* showKeyboardSettingsWindow(AppServices& services, QWidget* parent);
}  // namespace korvel::app
