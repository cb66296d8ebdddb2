// An edit made in the very turn the user leaves the session (the last key of a clip name, a
// nudge, and New session or another session clicked before the application got round to its
// save) is in that session when it is opened again.
#include <QLineEdit>
#include <QListView>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/controllers/session_manager.h"
#include "detail/group_detail_fixture.h"
#include "navigator/session_list_model.h"
#include "navigator/sidebar_view.h"
#include "support/user_input.h"

namespace korvel::app::left_session_testing {

class LeftSessionEditsTest : public group_detail_testing::GroupDetailTest {
  protected:
    korvel::SessionManager& store() { return services_->sessionManager(); }
    SidebarView& sidebar() { return *window_->findChild<SidebarView*>(); }
    korvel::Uuid openSession() { return store().currentSessionId->value(); }
    // Where the session's row is drawn in the sidebar's list; an empty rectangle when unlisted.
    QRect rowOf(const korvel::Uuid& id) {
        SessionListModel& sessions = *sidebar().sessionModel();
        for (int row = 0; row < sessions.rowCount(); ++row)
            if (!sessions.row(row).isHeader && sessions.row(row).session.id == id)
                return sidebar().sessionList()->visualRect(sessions.index(row));
        return {};
    }
    // Clicks the session's row, as the user goes back to it, and waits for its clips.
    void reopen(const korvel::Uuid& id) {
        const QRect row = rowOf(id);
        ASSERT_FALSE(row.isEmpty());
        ASSERT_TRUE(testing::click(sidebar().sessionList()->viewport(), row.center()));
        ASSERT_EQ(openSession(), id);
        ASSERT_TRUE(testing::waitUntil([&] { return !controller().syncGroups->empty(); }, 10));
    }
    QLineEdit* clipNameField() {
        for (auto* edit : view().findChildren<QLineEdit*>())
            if (edit->accessibleName() == QStringLiteral("Clip name")) return edit;
        return nullptr;
    }
};

TEST_F(LeftSessionEditsTest, ANameTypedUpToNewSessionIsInTheSessionLeft) {
    std::optional<korvel::SyncGroup> group;
    ASSERT_NO_FATAL_FAILURE(openInFront(korvel::MatchStatus::Case::matched, group));
    const korvel::Uuid day = openSession();
    QLineEdit* field = clipNameField();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(testing::click(field));
    testing::pressKey(window_.get(), Qt::Key_A, Qt::ControlModifier);
    testing::type(window_.get(), QStringLiteral("Her"));

    testing::pressKeyInSameTurn(window_.get(), Qt::Key_O, Qt::NoModifier, QStringLiteral("o"));
    ASSERT_TRUE(testing::clickInSameTurn(sidebar().newSessionButton()));
    ASSERT_NE(openSession(), day);
    ASSERT_TRUE(controller().syncGroups->empty());

    ASSERT_NO_FATAL_FAILURE(reopen(day));
    EXPECT_EQ(current(group->id).manualClipName, std::optional<std::string>("Hero"));
    ASSERT_NO_FATAL_FAILURE(open(*group));
    EXPECT_EQ(clipNameField()->text(), QStringLiteral("Hero"));
}

TEST_F(LeftSessionEditsTest, ANudgeUpToAnotherSessionIsInTheSessionLeft) {
    std::optional<korvel::SyncGroup> group;
    ASSERT_NO_FATAL_FAILURE(openInFront(korvel::MatchStatus::Case::matched, group));
    const korvel::Uuid day = openSession();
    // A second session to go to, and back to the day.
    ASSERT_TRUE(testing::click(sidebar().newSessionButton()));
    const korvel::Uuid other = openSession();
    ASSERT_NE(other, day);
    ASSERT_NO_FATAL_FAILURE(reopen(day));
    ASSERT_NO_FATAL_FAILURE(open(*group));
    QToolButton* plusOne = nudgeButton(QStringLiteral("+1f"));
    ASSERT_NE(plusOne, nullptr);
    const double before = current(group->id).manualAudioOffsetSeconds;

    ASSERT_TRUE(testing::clickInSameTurn(plusOne));
    const double nudged = current(group->id).manualAudioOffsetSeconds;
    ASSERT_NE(nudged, before);
    const QRect otherRow = rowOf(other);
    ASSERT_FALSE(otherRow.isEmpty());
    ASSERT_TRUE(testing::clickInSameTurn(sidebar().sessionList()->viewport(), otherRow.center()));
    ASSERT_EQ(openSession(), other);

    ASSERT_NO_FATAL_FAILURE(reopen(day));
    EXPECT_DOUBLE_EQ(current(group->id).manualAudioOffsetSeconds, nudged);
    ASSERT_NO_FATAL_FAILURE(open(*group));
    EXPECT_EQ(shownOffset(), QStringLiteral("+1f"));
}

}  // namespace korvel::app::left_session_testing
