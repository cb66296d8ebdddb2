#pragma once
// The pieces the settings tabs are built from: the labelled row, the notes, and controls bound
// to one key of the settings store each. A bound control shows the stored value (else the
// registered default, else the default the tab declares), writes its key on every change the
// user makes, and follows the key when anyone else writes it (a preset being applied, the
// export sheet). Rows shown only under a condition are re-checked after every change.
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/platform/user_defaults.h"

class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace design_kit {
class GlassSection;
}

namespace korvel::app::settings {

// The label column of a settings row and the indent of the notes that line up with controls.
inline constexpr int labelWidth = 120;
inline constexpr int noteIndent = 124;

// One entry of a picker: the label shown and the value stored; an empty label is a divider.
struct Choice {
    QString label;
    nlohmann::json value;
};

// Whether two stored values are the same choice: numbers by value, everything else exactly.
bool sameSetting(const nlohmann::json& a, const nlohmann::json& b);

// A row of exclusive buttons, one per choice (the platform's segmented control).
class SegmentedControl final : public QWidget {
    Q_OBJECT
  public:
    SegmentedControl(const std::vector<QString>& labels, int width, QWidget* parent = nullptr);
    // -1 selects none.
    void setSelectedIndex(int index);
    int selectedIndex() const;
    QAbstractButton* button(int index) const;
    int count() const;

  signals:
    void picked(int index);

  private:
    QButtonGroup* group_;
};

// The labelled row: the label in a 120 pt column aligned to the trailing edge, the control
// beside it; both aligned at their tops.
class SettingsRow final : public QWidget {
    Q_OBJECT
  public:
    SettingsRow(const QString& label, QWidget* content, QWidget* parent = nullptr);
    SettingsRow(const QString& label, const std::vector<QWidget*>& content, QWidget* parent = nullptr);
    QString label() const { return label_; }

  private:
    QString label_;
    QHBoxLayout* line_;
};

// An explanatory text in Avenir Next 11 pt that wraps and is never cut; indented to the control
// column when `indent` is set.
QLabel* makeNote(const QString& text, const QColor& color, bool indent = true);
// A plain text in Avenir Next at `size` points.
QLabel* makeText(const QString& text, double size, const QColor& color, bool monospaced = false);
// A column of widgets with the given spacing and no margins.
QWidget* column(const std::vector<QWidget*>& items, int spacing = 4);
// A row of widgets with the given spacing and no margins; a null item is a flexible space.
QWidget* row(const std::vector<QWidget*>& items, int spacing = 8);
// Shows or hides a widget; a widget not yet placed in a window is only ever hidden here, so that
// it never opens as a window of its own before its parent takes it.
void setShown(QWidget* widget, bool shown);
// A section of a tab: the kit's card with its symbol and title.
design_kit::GlassSection* makeSection(const QString& icon, const QString& title);
// A thin line in the divider colour.
QWidget* makeDivider(double opacity = 1.0);

// The controls of one tab over the settings store.
class SettingsForm final : public QObject {
    Q_OBJECT
  public:
    SettingsForm(korvel::UserDefaults& defaults, QObject* parent);

    korvel::UserDefaults& defaults() const { return defaults_; }

    // The value the key reads as now: stored, else registered, else `declared`.
    nlohmann::json value(const std::string& key, const nlohmann::json& declared) const;
    bool boolValue(const std::string& key, bool declared) const;
    std::string stringValue(const std::string& key, const std::string& declared) const;

    QCheckBox* toggle(const std::string& key, const QString& text, bool declared);
    QLineEdit* textField(const std::string& key, const QString& placeholder, const std::string& declared,
                         int width);
    // An integer field; the text is stored as a whole number when it reads as one.
    QLineEdit* integerField(const std::string& key, const QString& placeholder, int64_t declared, int width);
    QComboBox* menu(const std::string& key, const std::vector<Choice>& choices, const nlohmann::json& declared,
                    int width);
    SegmentedControl* segmented(const std::string& key, const std::vector<Choice>& choices,
                                const nlohmann::json& declared, int width);

    // Shows `widget` only while `condition` holds; checked now and after every change.
    void showWhen(QWidget* widget, std::function<bool()> condition);
    // Runs `update` now and after every change of the store (derived texts).
    void follow(std::function<void()> update);
    // Runs `action` when `key` changes (not now).
    void onChange(const std::string& key, std::function<void(const std::string&)> action);

    // Reads every bound control and condition again.
    void refresh();

  private:
    void changed(const std::string& key);

    korvel::UserDefaults& defaults_;
    std::vector<std::function<void()>> refreshers_;
    std::vector<std::pair<std::string, std::function<void(const std::string&)>>> keyActions_;
    korvel::UserDefaults::Observation observation_;
};

}  // namespace korvel::app::settings
