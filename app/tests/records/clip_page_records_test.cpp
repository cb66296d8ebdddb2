// Kept records of the clip page over the sample day, each state reached through the window: a
// matched clip of a two-camera take (its camera strip, the inspector), the same take's other
// camera offered the shift given to the first, the clip locked, and the take's multicam page
// (the MOS, ambiguous and split clips are in clip_states_records_test.cpp).
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/controllers/import_controller.h"
#include "navigator/session_list_model.h"
#include "records/record_fixture.h"

namespace korvel::app::testing {
namespace {

using ClipPageRecords = RecordFixture;

TEST_F(ClipPageRecords, AMatchedClipItsSiblingsOfferTheLockAndTheMulticamPage) {
    ASSERT_TRUE(dropSampleDay());
    ASSERT_TRUE(scan());
    ASSERT_TRUE(clickClipRow(QStringLiteral("12A-1 Cam A"))) << clipRowLabels().join(" | ").toStdString();
    ASSERT_TRUE(waitForClipPage());
    record(QStringLiteral("clip-matched"));

    // Cam A's sound moved a frame later: Cam B of the take is offered the same shift.
    QToolButton* plusOne = named<QToolButton>(window_.get(), QStringLiteral("Nudge audio +1f"));
    ASSERT_NE(plusOne, nullptr);
    ASSERT_TRUE(click(plusOne));
    ASSERT_TRUE(clickClipRow(QStringLiteral("12A-1 Cam B")));
    ASSERT_TRUE(waitForClipPage());
    record(QStringLiteral("clip-sibling-offer"));

    QPushButton* lock = named<QPushButton>(window_.get(), QStringLiteral("Lock sync as verified"));
    ASSERT_NE(lock, nullptr);
    ASSERT_TRUE(click(lock));
    // Locked once the page offers the unlock and the sidebar's session row, which counts the
    // locked clips of the saved session, draws its lock.
    ASSERT_TRUE(waitUntil([&] {
        QListView* sessions = named<QListView>(window_.get(), QStringLiteral("Sessions"));
        if (named<QPushButton>(window_.get(), QStringLiteral("Unlock sync verification")) == nullptr || !sessions)
            return false;
        for (int row = 0; row < sessions->model()->rowCount(); ++row)
            if (sessions->model()->index(row, 0).data(SessionListModel::lockedCountRole).toLongLong() >= 1) return true;
        return false;
    }));
    QApplication::processEvents();
    record(QStringLiteral("clip-locked"));

    ASSERT_TRUE(clickClipRow(QStringLiteral("12A-1")));
    settle(800);
    record(QStringLiteral("multicam"));
}

}  // namespace
}  // namespace korvel::app::testing
