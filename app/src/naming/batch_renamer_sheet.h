#pragma once
// The sheet that renames every clip of the session in one pass: find and replace, padding of
// digit runs, a prefix and a suffix, with a live preview of the first eight clips. "Apply"
// stores the names as the clips' manual names in one undo step; "Clear all manual names" drops
// them all (one step too) and keeps the sheet open. The fields start empty every time.
#include <QDialog>
#include <QWidget>

#include "core/naming/batch_renamer.h"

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

// The preview lines, painted: the current name, an arrow and the new one, sharing the width.
class BatchRenamePreviewView final : public QWidget {
    Q_OBJECT
  public:
    explicit BatchRenamePreviewView(QWidget* parent = nullptr);
    void setLines(std::vector<korvel::BatchRenamePreview::Line> lines);
    const std::vector<korvel::BatchRenamePreview::Line>& lines() const { return lines_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int lineHeight() const;
    std::vector<korvel::BatchRenamePreview::Line> lines_;
};

class BatchRenamerSheet final : public QDialog {
    Q_OBJECT
  public:
    BatchRenamerSheet(korvel::ImportController& controller, ControllerBridge& bridge,
                      korvel::UserDefaults& defaults, QWidget* parent = nullptr);

    korvel::BatchRenameFields fields() const;
    void applyToAll();
    void clearManualNames();

    QLineEdit* findField() const { return find_; }
    QLineEdit* replaceField() const { return replace_; }
    QSpinBox* padStepper() const { return pad_; }
    QLineEdit* prefixField() const { return prefix_; }
    QLineEdit* suffixField() const { return suffix_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* clearButton() const { return clear_; }
    BatchRenamePreviewView* previewView() const { return preview_; }
    // "… and 4 more", hidden when every clip is in the preview.
    QLabel* moreLabel() const { return more_; }

  private:
    QWidget* buildFields();
    void refresh();
    korvel::BatchRenamer renamer() const;

    korvel::ImportController& controller_;
    korvel::UserDefaults& defaults_;
    QLineEdit* find_;
    QLineEdit* replace_;
    QSpinBox* pad_;
    QLineEdit* prefix_;
    QLineEdit* suffix_;
    BatchRenamePreviewView* preview_;
    QLabel* more_;
    QPushButton* clear_;
    QPushButton* cancel_;
    QPushButton* apply_;
};

}  // namespace korvel::app
