#include "export/single_clip_export.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <exception>

#include "core/controllers/import_controller.h"
#include "save_dialog.h"
#include "core/controllers/session_manager.h"
#include "core/platform/json_file.h"
#include "core/platform/user_defaults.h"
#include "export/export_sheet_model.h"

namespace korvel::app {

namespace {

void showAlert(QWidget* parent, QMessageBox::Icon icon, const QString& message, const QString& informative = {}) {
    auto* box = new QMessageBox(icon, QStringLiteral("KorvelSync"), message, QMessageBox::Ok, parent);
    box->setInformativeText(informative);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

}  // namespace

korvel::ExportSettings singleClipExportSettings(const korvel::ImportController& controller,
                                                const korvel::UserDefaults& defaults,
                                                const korvel::SessionManager& store, const korvel::SyncGroup& group) {
    korvel::ExportSettings::DefaultsInput input;
    // An event name stored as empty text stays empty; only a missing one becomes "Synced".
    input.eventName = defaults.stringValue("eventName", "Synced");
    input.sourceVideo = group.video;
    input.aspectAnchorWidth = group.video.width.value_or(1920);
    input.generateMulticam = false;
    input.groups = *controller.syncGroups;
    input.smartAudioResults = *controller.smartAudio.results;
    if (const auto& session = *store.currentSessionId)
        input.metadataPrefix = store.metadataPrefix(*session).value_or(std::string());
    korvel::ExportSettings settings = korvel::ExportSettings::fromUserDefaults(defaults, input);
    settings.generateSyncClips = true;
    return settings;
}

bool exportSingleClip(QWidget* parent, const korvel::ImportController& controller, const korvel::UserDefaults& defaults,
                      const korvel::SessionManager& store, const korvel::SyncGroup& group, const QString& file) {
    korvel::ExportResult result;
    try {
        result = controller.exportSingleClip(group.id, singleClipExportSettings(controller, defaults, store, group));
    } catch (const std::exception& error) {
        showAlert(parent, QMessageBox::Critical, QString::fromUtf8(error.what()));
        return false;
    }
    if (result.syncClipCount <= 0 && result.multicamCount < 1) {
        QStringList warnings;
        for (const std::string& warning : result.warnings) warnings << QString::fromStdString(warning);
        showAlert(parent, QMessageBox::Warning, QStringLiteral("Nothing to export for this clip"),
                  warnings.isEmpty()
                      ? QStringLiteral("This clip has no synced content to export yet. Match it to audio first.")
                      : warnings.join(QLatin1Char('\n')));
        return false;
    }

    QString target = file;
    if (target.isEmpty()) {
        SaveDialog dialog(parent, QStringLiteral("Save FCPXML for this clip"));
        dialog.setNameFilter(QStringLiteral("FCPXML Document (*.fcpxml)"));
        dialog.setDefaultSuffix(QStringLiteral("fcpxml"));
        // The stored clip name, not a manual name given in the rename sheet, made one file name:
        // a "/" of a scene such as "12/A" must not open the dialog in another folder.
        dialog.selectFile(QString::fromStdString(export_sheet::sendFileName(group.clipName)));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
        target = dialog.selectedFiles().front();
    }
    // Through a temporary file, so a failed write leaves an earlier file untouched.
    const std::filesystem::path path = target.toStdString();
    try {
        korvel::writeFileAtomically(path, result.fcpxmlString);
    } catch (const std::exception& error) {
        showAlert(parent, QMessageBox::Critical,
                  QStringLiteral("The file “%1” could not be saved: %2")
                      .arg(target, QString::fromStdString(korvel::cannotWriteReason(error.what(), path))));
        return false;
    }
    // Written all the same: put back, the files are found again where the document names them.
    if (const std::vector<std::string> missing = export_sheet::missingMediaWarnings(result.fcpxmlString); !missing.empty()) {
        QStringList lines;
        for (const std::string& line : missing) lines << QString::fromStdString(line);
        showAlert(parent, QMessageBox::Warning, QStringLiteral("Export finished with warnings"), lines.join(QLatin1Char('\n')));
    }
    return true;
}

}  // namespace korvel::app
