#pragma once
// The application's save panel: a file dialog that takes a file only where one can be written.
#include <QFileDialog>

namespace korvel::app {

// A window-modal save dialog. Save in a folder that takes no file (one the user may not write
// in, a read-only disk, a system folder) keeps the dialog open and says why in a message over
// it, before anything is built or written for the file. It opens in the folder of the last file
// saved through it in this run, or in the home folder: never in the folder the application
// happened to be started from.
class SaveDialog : public QFileDialog {
    Q_OBJECT
  public:
    SaveDialog(QWidget* parent, const QString& caption);

    void accept() override;
};

}  // namespace korvel::app
