#include "save_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <filesystem>

#include "core/platform/file_access.h"

namespace fs = std::filesystem;

namespace korvel::app {

namespace {

// The folder of the last file saved in this run: a day's exports and its project file usually
// go to one folder, so the next save dialog opens there.
fs::path& lastSaveFolder() {
    static fs::path folder;
    return folder;
}

QString saveStart() {
    // A folder on a share that stopped answering would hold the dialog too: home instead.
    const fs::path& last = lastSaveFolder();
    if (!last.empty() && korvel::typeWithin(last, korvel::kInterfaceLookLimit) == fs::file_type::directory)
        return QString::fromStdString(last.string());
    return QDir::homePath();
}

}  // namespace

SaveDialog::SaveDialog(QWidget* parent, const QString& caption) : QFileDialog(parent, caption, saveStart()) {
    setAcceptMode(QFileDialog::AcceptSave);
    setWindowModality(Qt::WindowModal);
}

void SaveDialog::accept() {
    const QStringList files = selectedFiles();
    // A folder typed into the name field is opened by the dialog itself.
    if (files.isEmpty() || QFileInfo(files.front()).isDir()) return QFileDialog::accept();
    const QString file = files.front();
    const fs::path chosen(file.toStdString());
    const auto problem = korvel::outputFolderProblem(chosen);
    if (!problem) {
        lastSaveFolder() = chosen.parent_path();
        return QFileDialog::accept();
    }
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
