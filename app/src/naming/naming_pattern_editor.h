#pragma once
// The editor of the custom clip-naming pattern: the pattern field, a live preview of the name
// the session's first clip would get, one button per naming token grouped by category, and a
// counter row that inserts a zero-padded counter. A token goes where the caret stood after the
// last edit of the field (moving the caret without typing does not count), else at the end.
// Every edit is stored at once in the setting `customNamingPattern`.
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace korvel {
class ImportController;
class UserDefaults;
}  // namespace korvel

namespace korvel::app {

class ControllerBridge;

class NamingPatternEditor final : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* patternKey = "customNamingPattern";

    NamingPatternEditor(korvel::ImportController& controller, ControllerBridge& bridge,
                        korvel::UserDefaults& defaults, QWidget* parent = nullptr);

    QString pattern() const;
    void setPattern(const QString& pattern);
    // Puts the token into the pattern at the remembered caret (see the class comment).
    void insertToken(const QString& token);
    QString previewText() const;
    std::optional<std::size_t> caret() const { return caret_; }

    QLineEdit* field() const { return field_; }
    QLabel* preview() const { return preview_; }
    QSpinBox* digitsStepper() const { return digits_; }
    QSpinBox* valueStepper() const { return value_; }
    QPushButton* counterButton() const { return counterButton_; }
    // The button of a catalogue token ("{scene}").
    QPushButton* tokenButton(const QString& token) const;

  private:
    QWidget* buildTokenGroups();
    QWidget* buildCounterRow();
    void fieldEdited();
    void refresh();

    korvel::ImportController& controller_;
    korvel::UserDefaults& defaults_;
    QLineEdit* field_;
    QLabel* preview_;
    QSpinBox* digits_;
    QSpinBox* value_;
    QPushButton* counterButton_;
    std::optional<std::size_t> caret_;  // in code points
};

}  // namespace korvel::app
