#include "group_list/clip_context_menu.h"

#include <QAction>
#include <QMenu>

#include "core/controllers/import_controller.h"

namespace korvel::app {

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// The scene and take of the clip's primary recording, when both are known.
std::optional<std::pair<std::string, std::string>> sceneAndTake(const korvel::SyncGroup& group) {
    const auto audio = group.primaryAudio();
    if (!audio || !audio->ixmlData || !audio->ixmlData->scene || !audio->ixmlData->take) return std::nullopt;
    return std::pair{*audio->ixmlData->scene, *audio->ixmlData->take};
}

}  // namespace

void fillClipContextMenu(QMenu& menu, const korvel::SyncGroup& group, korvel::ImportController& controller,
                         const ClipMenuActions& actions) {
    const korvel::Uuid id = group.id;
    korvel::ImportController* edit = &controller;
    auto add = [&menu](const QString& label, auto&& run) {
        QAction* action = menu.addAction(label);
        QObject::connect(action, &QAction::triggered, &menu, std::forward<decltype(run)>(run));
        return action;
    };

    add(QStringLiteral("Open in Detail"), [actions, id] { actions.openInDetail(id); });
    menu.addSeparator();
    add(QStringLiteral("Rename clip…"), [actions, id] { actions.rename(id); });
    add(group.isPickup ? QStringLiteral("Unmark Pickup (PU)") : QStringLiteral("Mark as Pickup (PU)"),
        [edit, id] { edit->togglePickup(id); });
    if (const auto scene = sceneAndTake(group))
        add(QStringLiteral("Mark scene ") + text(scene->first) + QStringLiteral(" from take ") + text(scene->second) +
                QStringLiteral(" onward as Pickup"),
            [edit, id] { edit->markScenePickupFromHere(id); });
    if (group.audioMatches.empty())
        add(group.matchStatus.kind == korvel::MatchStatus::Case::mos ? QStringLiteral("Unmark MOS (no audio)")
                                                                     : QStringLiteral("Mark as MOS (no audio)"),
            [edit, id] { edit->toggleMOS(id); });
    menu.addSeparator();
    QAction* exclude = add(group.isExcludedFromExport ? QStringLiteral("Restore (include in export)")
                                                      : QStringLiteral("Exclude from export (Trash)"),
                           [edit, id] { edit->toggleExcludedFromExport(id); });
    // The destructive form is the one that takes the clip out of the export.
    exclude->setProperty("destructive", !group.isExcludedFromExport);
    add(group.isExcludedFromMulticam() ? QStringLiteral("Allow Multicam Grouping Again")
                                       : QStringLiteral("Remove from Multicam"),
        [edit, id] { edit->toggleExcludedFromMulticam(id); });
    menu.addSeparator();
    add(group.isLocked ? QStringLiteral("Unlock Sync") : QStringLiteral("Lock Sync"),
        [edit, id] { edit->toggleLocked(id); });
    menu.addSeparator();
    QAction* resync = add(QStringLiteral("Re-sync this clip"), [edit, id] { edit->resyncClip(id); });
    // The pool is only asked for when the clip could be matched again at all.
    resync->setEnabled(!group.isLocked && !controller.availableAudioPool().empty());
    menu.addSeparator();
    add(QStringLiteral("Export this clip…"), [actions, group] { actions.exportClip(group); });
}

}  // namespace korvel::app
