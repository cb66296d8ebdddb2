// Kept records of the sidebar: two sessions of the sample day, the prompt for a new folder and the
// folder it makes, the sidebar hidden with the pointer resting on its toggle (the toggle's
// tooltip then says what a click does next), and the project popover of a folder while signed in
// to LockitNetwork, one of the account's projects the folder's.
#include <QApplication>
#include <QCursor>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <atomic>

#include "core/services/metadata/lockit_oauth_service.h"
#include "core/tests/metadata/local_http_server.h"
#include "core/tests/metadata/memory_secret_store.h"
#include "navigator/folder_lockit_badge.h"
#include "navigator/session_list_model.h"
#include "navigator/sidebar_view.h"
#include "design_kit/tooltip.h"
#include "records/record_fixture.h"
#include "shell/app_services.h"
#include "shell/content_view.h"
#include "shell/main_window.h"

namespace korvel::app::testing {
namespace {

class SidebarRecords : public RecordFixture {
  protected:
    SidebarView& sidebar() { return *window_->findChild<SidebarView*>(); }
};

TEST_F(SidebarRecords, TwoSessionsAFolderAndTheHiddenSidebar) {
    ASSERT_TRUE(dropSampleDay());
    ASSERT_TRUE(scan());
    QWidget* newSession = named(window_.get(), QStringLiteral("New session"));
    ASSERT_NE(newSession, nullptr);
    ASSERT_TRUE(click(newSession));
    settle();
    ASSERT_TRUE(dropSampleDay());
    ASSERT_TRUE(scan());
    record(QStringLiteral("sidebar-two-sessions"));

    // A folder named in the prompt that the header's button brings up.
    bool prompted = answerModal([&] { click(sidebar().newFolderButton()); }, [&](QWidget& prompt) {
        settle();
        // The prompt alone: the button under the pointer may bring up its tooltip meanwhile.
        EXPECT_TRUE(matchesKeptRecord(QStringLiteral("sidebar-new-folder-prompt"), {&prompt}));
        type(&prompt, QStringLiteral("Day 1"));
        pressKey(&prompt, Qt::Key_Return);
    });
    ASSERT_TRUE(prompted);
    // The pointer leaves the button it clicked, and its tooltip goes.
    QTest::mouseMove(window_->windowHandle(), QPoint(window_->width() - 40, window_->height() - 40));
    QTest::mouseMove(window_->windowHandle(), QPoint(window_->width() - 4, window_->height() - 4));
    EXPECT_TRUE(waitUntil([&] {
        for (QWidget* bubble : window_->findChildren<design_kit::TooltipBubble*>())
            if (bubble->isVisible()) return false;
        return true;
    }, 3));
    settle(300);
    record(QStringLiteral("sidebar-folder"));

    // The pointer rests on the toggle, whose tooltip comes; a click hides the sidebar and the
    // tooltip then says the toggle shows it again.
    QToolButton* toggle = window_->contentView()->sidebarToggle();
    ASSERT_TRUE(restPointer(toggle, centreOf(toggle)));
    ASSERT_TRUE(click(toggle));
    settle(400);
    record(QStringLiteral("sidebar-hidden"));
    ASSERT_TRUE(click(toggle));
    settle(400);
}

// A browser that no sign-in reaches: the account is signed in from the stored tokens.
class NoBrowser final : public korvel::WebAuthenticationSession {
  public:
    std::string authenticate(const std::string&, const std::string&) override {
        throw korvel::OAuthError(korvel::OAuthError::Kind::userCancelled);
    }
};

// The sidebar of a run signed in to LockitNetwork: the account's tokens stored in the keyring from
// an earlier sign-in, its service on the loopback address with four projects.
class SignedInSidebarRecords : public SidebarRecords {
  protected:
    void SetUp() override {
        AppServices::makeLockitAccountsWith([this](korvel::UserDefaults&, QtExecutor& executor) {
            auto keyring = std::make_unique<korvel::testing::MemorySecretStore>();
            keyring->items = {{"lockit.accessToken", "access"},
                              {"lockit.expiresAt", "4102444800"},
                              {"lockit.accountEmail", "editor@example.org"}};
            return std::make_unique<ServiceLockitAccount>(
                korvel::LockitServiceConfiguration{service_.baseURL() + "/api", "client", "secret"}, std::move(keyring),
                std::make_unique<NoBrowser>(), executor);
        });
        SidebarRecords::SetUp();
        ASSERT_TRUE(waitUntil([&] { return services_->lockitAccount().isSignedIn(); }, 10));
    }
    void TearDown() override {
        SidebarRecords::TearDown();
        AppServices::makeLockitAccountsWith({});
    }
    // Clicks the Lockit badge of `folder`'s header where the sessions list draws it, the pointer
    // on it (the list asks the pointer where its press was).
    bool clickBadge(const QString& folder) {
        QListView& list = *sidebar().sessionList();
        SessionListModel& model = *sidebar().sessionModel();
        for (int row = 0; row < model.rowCount(); ++row) {
            if (!model.row(row).isHeader || model.row(row).folder != folder) continue;
            const QModelIndex header = model.index(row);
            list.scrollTo(header);
            const QRect place = list.visualRect(header);
            const QString label = sidebar().badges().label(folder);
            for (const DrawnText& text : drawnTexts(list.viewport())) {
                if (text.text != label || !place.contains(text.where.center().toPoint())) continue;
                const QPoint at = text.where.center().toPoint();
                QCursor::setPos(list.viewport()->mapToGlobal(at));
                const bool reached = click(list.viewport(), at);
                if (const QScreen* screen = QGuiApplication::primaryScreen()) QCursor::setPos(screen->geometry().bottomRight());
                return reached;
            }
        }
        return false;
    }
    // The sample day scanned, and a folder "Day 1" made through the header's prompt.
    void scanIntoAFolder() {
        ASSERT_TRUE(dropSampleDay());
        ASSERT_TRUE(scan());
        const bool prompted = answerModal([&] { click(sidebar().newFolderButton()); }, [&](QWidget& prompt) {
            settle();
            type(&prompt, QStringLiteral("Day 1"));
            pressKey(&prompt, Qt::Key_Return);
        });
        ASSERT_TRUE(prompted);
        settle();
    }
    // The popover shown, once it lists the account's projects.
    QFrame* projectPopover() {
        QFrame* shown = nullptr;
        waitUntil([&] {
            shown = sidebar().badges().popup();
            return shown && shown->isVisible() && named<QPushButton>(shown, QStringLiteral("Second Unit")) != nullptr;
        }, 10);
        return shown && shown->isVisible() ? shown : nullptr;
    }
    // What the service answers a request for the projects with: a failure's status, or 200 and
    // the list.
    std::atomic<int> projectsStatus_{200};
    korvel::testing::LocalHttpServer service_{[this](const korvel::testing::LocalHttpServer::Request& request)
                                                   -> korvel::testing::LocalHttpServer::Response {
        if (request.path() == "/api/projects" && projectsStatus_ != 200) return {projectsStatus_, ""};
        if (request.path() == "/api/projects")
            return {200, R"([{"uuid":"p-night","name":"Night Exteriors"},{"uuid":"p-pilot","name":"Pilot Episode"},)"
                         R"({"uuid":"p-second","name":"Second Unit"},{"uuid":"p-harbour","name":"Harbour Lights"}])"};
        return {404, ""};
    }};
};

// A folder's badge clicked, a project chosen in its popover, and the badge clicked again: the
// popover lists the account's projects by name, the folder's with the check mark.
TEST_F(SignedInSidebarRecords, TheProjectPopoverOfAFolderWithItsProject) {
    ASSERT_NO_FATAL_FAILURE(scanIntoAFolder());
    const QString folder = QStringLiteral("Day 1");
    ASSERT_TRUE(clickBadge(folder));
    QPointer<QFrame> popover = projectPopover();
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(click(named<QPushButton>(popover, QStringLiteral("Night Exteriors"))));
    // The choice closes the popover, which goes.
    ASSERT_TRUE(waitUntil([&] { return !popover || !popover->isVisible(); }, 5));
    settle();
    ASSERT_TRUE(clickBadge(folder));
    popover = projectPopover();
    ASSERT_NE(popover, nullptr);
    settle(400);
    record(QStringLiteral("sidebar-project-popover"), {popover});
    pressKey(popover, Qt::Key_Escape);
}

// The service failing to list the projects: a refused sign-in ends the sign-in and says so in the
// popover; any other failure is named there and the folder stays signed in.
TEST_F(SignedInSidebarRecords, TheProjectPopoverSaysWhyTheProjectsDidNotCome) {
    ASSERT_NO_FATAL_FAILURE(scanIntoAFolder());
    const QString folder = QStringLiteral("Day 1");
    auto shownInPopover = [&](const QString& start) {
        QWidget* shown = nullptr;
        waitUntil([&] {
            QFrame* popover = sidebar().badges().popup();
            shown = popover && popover->isVisible() ? findShownStarting(popover, start) : nullptr;
            return shown != nullptr;
        }, 10);
        return shown;
    };
    projectsStatus_ = 500;
    ASSERT_TRUE(clickBadge(folder));
    EXPECT_NE(shownInPopover(QStringLiteral("Could not load projects: ")), nullptr);
    EXPECT_TRUE(services_->lockitAccount().isSignedIn());
    pressKey(sidebar().badges().popup(), Qt::Key_Escape);
    settle();
    projectsStatus_ = 401;
    ASSERT_TRUE(clickBadge(folder));
    EXPECT_NE(shownInPopover(QStringLiteral("Sign in to LockitNetwork is required.")), nullptr);
    EXPECT_TRUE(waitUntil([&] { return !services_->lockitAccount().isSignedIn(); }, 10));
}

}  // namespace
}  // namespace korvel::app::testing
