#pragma once
// The clip page over the sample shooting day: selecting a group, waiting for its clip, locking it
// as a person does, reading what the page shows, and reading the controller's current copy of a
// group.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

#include "shell/content_view.h"
#include "core/controllers/import_controller.h"
#include "shell/detail_routing.h"
#include "detail/detail_clip_rows.h"
#include "detail/detail_transport.h"
#include "detail/group_detail_view.h"
#include "inspector/inspector_view.h"
#include "playback/playback_services.h"
#include "playback/player_page.h"
#include "support/app_fixture.h"
#include "support/user_input.h"
#include "timeline/timeline_overlays.h"
#include "timeline/timeline_sync_marks.h"

namespace korvel::app::group_detail_testing {

// The controls of kind `Control` under `root` that are shown and carry the accessible name
// `name`, from the top left to the bottom right of the window.
template <typename Control = QWidget>
QList<Control*> shownControls(QWidget* root, const QString& name) {
    // What the last turn laid out shows in the next: a row made anew there (the page rebuilds a
    // row whenever the clip changes) shows its new controls a turn later.
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    QList<Control*> found;
    for (Control* control : root->findChildren<Control*>())
        if (control->isVisible() && control->accessibleName() == name) found << control;
    std::stable_sort(found.begin(), found.end(), [](const Control* a, const Control* b) {
        const QPoint at = a->mapTo(a->window(), QPoint()), bt = b->mapTo(b->window(), QPoint());
        return at.y() != bt.y() ? at.y() < bt.y() : at.x() < bt.x();
    });
    return found;
}

// What a person reads on the control of kind `Control` called `name` under `root` (a label's
// text, a button's title): empty when none shows or it shows nothing; a control that is there
// with text but covered, clipped away or outside the window reads as "(not in sight: …)", so
// that it matches no text it should show.
template <typename Control = QWidget>
QString readShown(QWidget* root, const QString& name) {
    const QList<Control*> found = shownControls<Control>(root, name);
    if (found.isEmpty()) return {};
    if (found.size() > 1) ADD_FAILURE() << found.size() << " controls called \"" << name.toStdString() << "\" show";
    const QString text = testing::shownText(found.front());
    if (text.isEmpty() || testing::inSight(found.front())) return text;
    return QStringLiteral("(not in sight: %1)").arg(text);
}

// The texts of every label called `name` under `root` that shows in its window, in reading order.
inline QStringList readAllShown(QWidget* root, const QString& name) {
    QStringList texts;
    for (QLabel* label : shownControls<QLabel>(root, name))
        if (testing::inSight(label)) texts << testing::shownText(label);
    return texts;
}

// Locks the clip open on `page` (or unlocks it) with a click on the page's lock button, as a
// person does, and checks that the page shows it: the button reads "Locked" (or "Lock Sync"), the
// badge beside it is drawn in the lock green (or without it) and the picture is hatched (or not).
inline void clickLock(GroupDetailView& page, bool lock) {
    const QString name = lock ? QStringLiteral("Lock sync as verified") : QStringLiteral("Unlock sync verification");
    QPushButton* button = nullptr;
    for (auto* candidate : page.findChildren<QPushButton*>())
        if (candidate->isVisible() && candidate->accessibleName() == name) button = candidate;
    ASSERT_NE(button, nullptr) << "no button \"" << name.toStdString() << "\" shows";
    ASSERT_TRUE(testing::click(button));
    const QString reads = lock ? QStringLiteral("Locked") : QStringLiteral("Lock Sync");
    ASSERT_TRUE(testing::waitUntil([&] { return testing::shownText(button) == reads; }, 5))
        << "the button reads " << testing::shownText(button).toStdString();
    const auto badges = page.findChildren<LockBadge*>();
    ASSERT_EQ(badges.size(), 1);
    const QImage badge = testing::shownImage(badges.front(), badges.front()->rect());
    bool green = false;
    for (int y = 0; y < badge.height() && !green; ++y)
        for (int x = 0; x < badge.width() && !green; ++x)
            green = testing::nearColour(badge.pixelColor(x, y), LockedOverlay::lockGreen(), 24);
    EXPECT_EQ(green, lock) << "the lock badge";
    EXPECT_EQ(page.pictureLockOverlay()->isVisible(), lock) << "the hatch over the picture";
}

class GroupDetailTest : public testing::MainWindowFixture {
  protected:
    korvel::ImportController& controller() { return services_->controller(); }
    ContentView& content() { return *window_->contentView(); }
    GroupDetailView& view() {
        return *static_cast<GroupDetailView*>(content().router()->pageWidget(Page::groupDetail));
    }

    void scanSampleDay() {
        ASSERT_NO_FATAL_FAILURE(testing::scanSampleDayInto(controller()));
        ASSERT_TRUE(testing::waitUntil([&] { return content().state().selectedTab == SidebarTab::results; }));
    }
    std::optional<korvel::SyncGroup> firstGroup(korvel::MatchStatus::Case kind) {
        for (const korvel::SyncGroup& group : *controller().syncGroups)
            if (group.matchStatus.kind == kind) return group;
        return std::nullopt;
    }
    korvel::SyncGroup current(const korvel::Uuid& id) {
        for (const korvel::SyncGroup& group : *controller().syncGroups)
            if (group.id == id) return group;
        ADD_FAILURE() << "the group is gone";
        return *controller().syncGroups->begin();
    }
    // Selects the group and waits until its clip is loaded in the page's engine.
    void open(const korvel::SyncGroup& group) {
        content().select(selection::Group{group.id});
        ASSERT_EQ(content().router()->currentPage(), Page::groupDetail);
        ASSERT_TRUE(content().router()->currentWidget() == &view());
        ASSERT_TRUE(testing::waitUntil([&] { return view().player().engine().transport.isLoaded.get(); }, 30));
    }
    // Scans the sample day, opens its first group of `kind` and brings the window to the front,
    // where the keys reach the page.
    void openInFront(korvel::MatchStatus::Case kind, std::optional<korvel::SyncGroup>& group) {
        ASSERT_NO_FATAL_FAILURE(scanSampleDay());
        group = firstGroup(kind);
        ASSERT_TRUE(group);
        ASSERT_NO_FATAL_FAILURE(open(*group));
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }
    // Takes back the last edit with Ctrl+Z, as a person does, the window in front.
    void pressUndo() {
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        testing::pressKey(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    }
    QToolButton* nudgeButton(const QString& title) {
        for (auto* button : view().findChildren<QToolButton*>())
            if (button->accessibleName() == QStringLiteral("Nudge audio %1").arg(title)) return button;
        return nullptr;
    }
    // What the page's header, picture box and rows show, read from the window.
    QString shownClipName() { return readShown<QLabel>(&view(), QStringLiteral("Clip name")); }
    QString shownStatus() { return readShown<QLabel>(&view(), QStringLiteral("Match status")); }
    QString shownAudioCount() { return readShown<QLabel>(&view(), QStringLiteral("Audio files")); }
    QString shownOverlay() { return readShown<QLabel>(&view(), QStringLiteral("Timecode overlay")); }
    // The hand-made offset beside the transport ("+14f"); empty while the clip has none.
    QString shownOffset() { return readShown<QLabel>(&view(), QStringLiteral("Manual offset")); }
    QString shownRefusal() { return readShown<QLabel>(&view(), QStringLiteral("Refusal reason")); }
    QString shownZoom() { return readShown<QLabel>(&view().transport(), QStringLiteral("Zoom")); }
    // The chips of the camera strip ("In FCP:"), and whether its multicam chip shows.
    QStringList shownStripNames() { return readAllShown(&view(), QStringLiteral("Cluster clip")); }
    bool showsMulticamChip() { return !readAllShown(&view(), QStringLiteral("Multicam clip")).isEmpty(); }
    // The final name under the inspector's clip name field ("Final FCP name: …"), scrolled to
    // as a person scrolls the inspector to read it.
    QString shownFinalName() {
        const QList<QLabel*> found = shownControls<QLabel>(&view().inspector(), QStringLiteral("Final FCP name"));
        if (found.size() == 1) testing::scrollIntoView(found.front());
        return readShown<QLabel>(&view().inspector(), QStringLiteral("Final FCP name"));
    }
    // The sentence of the banner that proposes a sibling's shift; empty while none is proposed.
    QString shownSiblingProposal() { return readShown<QLabel>(&view(), QStringLiteral("Sibling offset")); }
    // The recordings the audio row names, its sensor rate, and whether it offers its candidates
    // to keep (an ambiguous clip's).
    QStringList shownRecordings() { return readAllShown(&view(), QStringLiteral("Recording")); }
    QString shownSensorRate() { return readShown<QToolButton>(&view().audioRow(), QStringLiteral("Sensor FPS")); }
    bool showsCandidates() {
        const QList<QPushButton*> keep = shownControls<QPushButton>(&view(), QStringLiteral("Confirm audio matches"));
        return !keep.isEmpty() && testing::inSight(keep.front());
    }
    // The note beside the transport that says why an edit was refused.
    QLabel* refusalNote() {
        for (QLabel* label : view().findChildren<QLabel*>())
            if (label->accessibleName() == QStringLiteral("Refusal reason")) return label;
        return nullptr;
    }
    QPushButton* rowButton(const QString& accessibleName) {
        for (auto* button : view().findChildren<QPushButton*>())
            if (button->accessibleName() == accessibleName) return button;
        return nullptr;
    }
};

}  // namespace korvel::app::group_detail_testing
