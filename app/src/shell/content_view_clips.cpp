// The main content view's part of the group list: the pane's wiring, the rename sheet, the
// single-clip export and recordings dropped onto clips.
#include <QMessageBox>
#include <QPointer>

#include "shell/app_services.h"
#include "group_list/audio_drop.h"
#include "shell/content_view.h"
#include "core/naming/clip_names.h"
#include "core/controllers/import_controller.h"
#include "core/platform/user_defaults.h"
#include "core/utilities/group_naming.h"
#include "group_list/group_list_pane.h"
#include "naming/rename_sheet.h"
#include "export/single_clip_export.h"
#include "view_parts.h"

namespace korvel::app {

GroupListPane* ContentView::makeGroupList() {
    GroupListPane::Actions actions;
    actions.openInDetail = [this](const korvel::Uuid& id) { select(selection::Group{id}); };
    actions.rename = [this](const korvel::Uuid& id) { openRenameSheet(id); };
    actions.exportClip = [this](const korvel::SyncGroup& group) { exportSingleClip(group); };
    actions.select = [this](std::optional<SidebarSelection> item) { select(std::move(item)); };
    actions.setRightPaneTab = [this](RightPaneTab tab) { state_.rightPaneTab = tab; };
    actions.dropRecordings = [this](const QList<QUrl>& urls, const std::vector<korvel::Uuid>& ids) {
        dropRecordings(urls, ids);
    };
    return new GroupListPane(services_.controller(), services_.controllerBridge(), services_.defaults(),
                             std::move(actions));
}

void ContentView::setLoadingProject(bool loading) {
    isLoadingProject_ = loading;
    followProjectBusy();
}

bool ContentView::isLoadingProject() const {
    return isLoadingProject_ || isScanning(*services_.controller().scanState);
}

void ContentView::followProjectBusy() {
    const bool busy = isLoadingProject();
    if (busy == projectBusy_) return;
    projectBusy_ = busy;
    emit projectLoadingChanged(busy);
}

RenameSheet* ContentView::renameSheet() const { return renameSheet_.data(); }

void ContentView::openRenameSheet(const korvel::Uuid& groupID) {
    korvel::ImportController& controller = services_.controller();
    const korvel::UserDefaults& defaults = services_.defaults();
    const auto& groups = *controller.syncGroups;
    const auto found = std::find_if(groups.begin(), groups.end(), [&](const korvel::SyncGroup& g) { return g.id == groupID; });
    QString draft;
    QString automatic;
    if (found != groups.end()) {
        draft = QString::fromStdString(found->manualClipName.value_or(std::string()));
        automatic = QString::fromStdString(
            korvel::ClipNames::shownName(*found, groups, korvel::NamingSettings::fromDefaults(defaults)));
    }
    if (renameSheet_) renameSheet_->close();
    renameSheet_ = new RenameSheet(window(), draft, automatic, [&controller, groupID](const QString& text) {
        controller.setManualClipName(groupID, renameDraftToName(text));
    });
    renameSheet_->setAttribute(Qt::WA_DeleteOnClose);
    renameSheet_->open();
}

bool ContentView::exportSingleClip(const korvel::SyncGroup& group, const QString& file) {
    return app::exportSingleClip(window(), services_.controller(), services_.defaults(), services_.sessionManager(),
                                 group, file);
}

void ContentView::dropRecordings(const QList<QUrl>& urls, const std::vector<korvel::Uuid>& groupIDs) {
    const DroppedFiles dropped = sortDroppedFiles(urls);
    korvel::ImportController& controller = services_.controller();
    for (const auto& file : dropped.recordings)
        attachRecording(controller, file, groupIDs, [view = QPointer<ContentView>(this)] { return !view.isNull(); });
    if (dropped.refused.isEmpty()) return;
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("KorvelSync"),
                                refusedFilesMessage(dropped.refused), QMessageBox::Ok, window());
    box->setObjectName(QStringLiteral("refusedDropAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

}  // namespace korvel::app
