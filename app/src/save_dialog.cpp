#include "save_dialog.h"

#include <QFileInfo>
#include <QMessageBox>
#include <filesystem>

#include "core/platform/file_access.h"

namespace korvel::app {

SaveDialog::SaveDialog(QWidget* parent, const QString& caption) : QFileDialog(parent, caption) {
    setAcceptMode(QFileDialog::AcceptSave);
    setWindowModality(Qt::WindowModal);
}

void SaveDialog::accept() {
    const QStringList files = selectedFiles();
    // A folder typed into the name field is opened by the dialog itself.
    if (files.isEmpty() || QFileInfo(files.front()).isDir()) return QFileDialog::accept();
    const QString file = files.front();
    const auto problem = korvel::outputFolderProblem(std::filesystem::path(file.toStdString()));
    if (!problem) return QFileDialog::accept();
    QMessageBox box(QMessageBox::Warning, QStringLiteral("KorvelSync"),
                    QStringLiteral("“%1” can’t be saved there").arg(QFileInfo(file).fileName()),
                    QMessageBox::Ok, this);
    QString reason = QString::fromStdString(*problem);
    if (!reason.isEmpty()) reason[0] = reason[0].toUpper();
    box.setInformativeText(QStringLiteral("%1. Choose another folder.").arg(reason));
    box.setWindowModality(Qt::WindowModal);
    box.exec();
}

}  // namespace korvel::app
