#pragma once
// Exporting one clip alone: an FCPXML document with that clip's synchronised clip only (never a
// multicam clip, room tone or a hand-over to the editing application), saved where the person
// chooses. Every outcome is shown: the export's error, "Nothing to export for this clip", or a
// failed write; a written file is not opened.
#include <QString>

#include "core/models/sync_group.h"
#include "core/services/export/export_settings.h"

class QWidget;

namespace korvel {
class ImportController;
class SessionManager;
class UserDefaults;
}  // namespace korvel

namespace korvel::app {

// The settings of a single-clip export: the stored settings over the whole group list (the
// project rate counts every clip), with synchronised clips always on and multicam always off.
korvel::ExportSettings singleClipExportSettings(const korvel::ImportController& controller,
                                                const korvel::UserDefaults& defaults,
                                                const korvel::SessionManager& store, const korvel::SyncGroup& group);

// Runs the export for `group` and saves it; with `file` given the save panel is skipped.
// Alerts open window-modal over `parent` without blocking. Returns whether a file was written.
bool exportSingleClip(QWidget* parent, const korvel::ImportController& controller,
                      const korvel::UserDefaults& defaults, const korvel::SessionManager& store,
                      const korvel::SyncGroup& group, const QString& file = {});

}  // namespace korvel::app
