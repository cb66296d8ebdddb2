#include "screenshots/screenshot_group_list.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPainter>
#include <QTimer>

#include "shell/content_view.h"
#include "group_list/group_list_pane.h"
#include "shell/main_window.h"
#include "raw_files/raw_file_audio_player.h"
#include "raw_files/raw_files_panel.h"
#include "shell/detail_routing.h"
#include "naming/rename_sheet.h"

namespace korvel::app {

namespace {

// The window with a pop-up or sheet drawn where it stands on the screen.
QPixmap windowWith(MainWindow& window, QWidget* popup) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QPixmap shot = window.grab();
    if (popup != nullptr) {
        QPainter painter(&shot);
        painter.drawPixmap(window.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    }
    return shot;
}

// The first clip row that stands alone, else the first clip row.
int clipRow(GroupListModel& model) {
    int member = -1;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (!model.entry(row).group) continue;
        if (model.entry(row).kind == GroupListEntry::Kind::clip) return row;
        if (member < 0) member = row;
    }
    return member;
}

// The first wild track's page, once its waveform is drawn.
void shootWildTrack(MainWindow& window, ContentView& content, std::function<void(const QPixmap&, const char*)> save,
                    std::function<void()> then) {
    GroupListModel& model = *content.groupList()->model();
    int row = 0;
    while (row < model.rowCount() && !model.entry(row).wildTrack) ++row;
    if (row == model.rowCount()) return then();
    content.select(selection::WildTrack{model.entry(row).wildTrack->id()});
    QTimer::singleShot(1500, &window, [&window, &content, save, then] {
        save(windowWith(window, nullptr), "wild-track.png");
        content.select(std::nullopt);
        then();
    });
}

}  // namespace

void shootGroupListPages(MainWindow& window, std::function<void(const QPixmap&, const char*)> save,
                         std::function<void()> then) {
    ContentView& content = *window.contentView();
    GroupListPane& pane = *content.groupList();
    const int row = clipRow(*pane.model());
    if (row < 0) {
        then();
        return;
    }
    const QRect rect = pane.list()->visualRect(pane.model()->index(row));
    QMenu* menu = pane.contextMenuForRow(row);
    menu->popup(pane.list()->viewport()->mapToGlobal(rect.center()));
    QTimer::singleShot(300, &window, [&window, &content, &pane, row, menu, save, then] {
        save(windowWith(window, menu), "context-menu.png");
        menu->close();
        content.openRenameSheet(pane.model()->entry(row).group->id);
        QTimer::singleShot(300, &window, [&window, &content, &pane, save, then] {
            save(windowWith(window, content.renameSheet()), "rename-sheet.png");
            content.renameSheet()->reject();
            pane.rawFilesTab()->click();
            auto* panel = qobject_cast<RawFilesPanel*>(content.router()->currentWidget());
            if (panel != nullptr && panel->audioModel()->rowCount() > 1)
                panel->player().togglePlayback(panel->audioModel()->assets()[1]);
            // Long enough for the waveform and a moving playhead.
            QTimer::singleShot(1500, &window, [&window, &content, save, then] {
                save(windowWith(window, nullptr), "raw-files.png");
                shootWildTrack(window, content, save, then);
            });
        });
    });
}

}  // namespace korvel::app
