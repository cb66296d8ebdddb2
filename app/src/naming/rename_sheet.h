#pragma once
// The sheet that gives one clip a name of the editor's choosing in place of the automatic one.
// It edits a draft only; "Save" and Return hand the draft to the main window, which stores it
// as one undo step. The help text and placeholder show the name the clip would get otherwise.
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace korvel::app {

class RenameSheet final : public QDialog {
    Q_OBJECT
  public:
    // `commit` receives the draft as typed when the person saves.
    RenameSheet(QWidget* parent, const QString& draft, const QString& automaticName,
                std::function<void(const QString&)> commit);

    QLineEdit* field() const { return field_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QString helpText() const;

  private:
    void commit();

    std::function<void(const QString&)> commit_;
    QLabel* help_;
    QLineEdit* field_;
    QPushButton* cancel_;
    QPushButton* save_;
};

// The draft trimmed of spaces and tabs (line breaks stay part of the name); blank clears it.
std::optional<std::string> renameDraftToName(const QString& draft);

}  // namespace korvel::app
