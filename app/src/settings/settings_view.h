#pragma once
// The settings page, shown in the main window's detail area: the title with the presets bar,
// the tab bar and the selected tab in a scroll area. The tabs edit the shared settings file;
// the page itself holds only the selected tab, whether the Developer tab is revealed (the Alt
// key, which stands for the Option key here, held or pressed while the page is shown) and the
// presets bar's state.
#include <QObject>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "core/services/models/model_manager.h"
#include "core/services/presets/preset_manager.h"

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;

namespace korvel::app {

class AppServices;

class SettingsView final : public QWidget {
    Q_OBJECT
  public:
    enum class Tab { output, audio, metadata, keyboard, models, developer };

    // The models tab shows `models`, the process's shared catalogue unless another is given.
    explicit SettingsView(AppServices& services, QWidget* parent = nullptr,
                          korvel::ModelManager& models = korvel::ModelManager::shared());
    ~SettingsView() override;

    static QString label(Tab tab);
    std::vector<Tab> visibleTabs() const;
    Tab selectedTab() const { return selectedTab_; }
    void selectTab(Tab tab);
    void revealDeveloperTab();
    bool isDeveloperTabRevealed() const { return developerTabRevealed_; }
    // The content of the selected tab, made anew at each selection.
    QWidget* currentTabWidget() const { return current_; }
    QAbstractButton* tabButton(Tab tab) const;

    // The presets bar's operations; the name is trimmed, a blank one saves nothing.
    void saveCurrentAsPreset(const QString& name);
    void loadPreset(const QString& name);
    void deletePreset(const QString& name);
    const std::vector<std::string>& presetNames() const { return presetNames_; }
    QString selectedPresetName() const { return selectedPresetName_; }
    std::optional<QString> presetError() const { return presetError_; }
    QToolButton* presetsMenuButton() const { return presetsMenu_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void rebuildTabBar();
    void rebuildPresetsMenu();
    void promptForPresetName();
    void showPresetError();

    AppServices& services_;
    korvel::ModelManager& models_;
    korvel::PresetManager presetManager_;
    Tab selectedTab_ = Tab::output;
    bool developerTabRevealed_ = false;
    bool monitoring_ = false;
    std::vector<std::string> presetNames_;
    QString selectedPresetName_;
    std::optional<QString> presetError_;

    QToolButton* presetsMenu_;
    QLabel* presetErrorLabel_;
    QHBoxLayout* tabBar_;
    std::vector<std::pair<Tab, QAbstractButton*>> tabButtons_;
    QScrollArea* scroll_;
    bool tabBarStale_ = false;  // the developer tab was hidden while the page was
    QWidget* current_ = nullptr;
};

// Puts the settings page into the router's settings host.
void installSettingsPage(QWidget* host, AppServices& services);

}  // namespace korvel::app
