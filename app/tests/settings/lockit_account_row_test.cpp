// The Lockit Network account row of the Metadata settings over the real sign-in service, with a
// stand-in for the browser and the service's token endpoint on the loopback address.
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "activity_spinner.h"
#include "navigator/folder_lockit_badge.h"
#include "settings/lockit_account_row.h"
#include "metadata/local_http_server.h"
#include "metadata/memory_secret_store.h"
#include "shell/qt_executor.h"
#include "support/app_fixture.h"
#include "support/user_input.h"

namespace korvel::app {

namespace lockit_account_row_test {

using korvel::testing::LocalHttpServer;
using korvel::testing::MemorySecretStore;

// The browser: a sign-in waits until the test answers it (or finds an answer given ahead), then
// returns the service's redirect (with the state the authorization URL carried) or gives up as a
// closed browser does.
class HeldBrowserSession final : public korvel::WebAuthenticationSession {
  public:
    enum class Answer { redirect, close };

    std::string authenticate(const std::string& url, const std::string& callbackScheme) override {
        std::unique_lock lock(mutex_);
        waiting_ = true;
        changed_.wait(lock, [this] { return answer_.has_value(); });
        waiting_ = false;
        const Answer answer = *std::exchange(answer_, std::nullopt);
        if (answer == Answer::close) throw korvel::OAuthError(korvel::OAuthError::Kind::userCancelled);
        return callbackScheme + "://oauth/callback?code=the-code&state=" +
               korvel::LockitOAuthService::queryParam(url, "state").value_or("");
    }
    bool isWaiting() const {
        std::lock_guard lock(mutex_);
        return waiting_;
    }
    void answer(Answer answer) {
        std::lock_guard lock(mutex_);
        answer_ = answer;
        changed_.notify_all();
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool waiting_ = false;
    std::optional<Answer> answer_;
};

class LockitAccountRowTest : public ::testing::Test {
  protected:
    // The account over the test's service; `configured` false: no service settings.
    void makeRow(bool configured = true) {
        auto store = std::make_unique<MemorySecretStore>();
        auto session = std::make_unique<HeldBrowserSession>();
        store->items = storedItems;
        // Without a configuration the account keeps neither.
        store_ = configured ? store.get() : nullptr;
        browser_ = configured ? session.get() : nullptr;
        std::optional<korvel::LockitServiceConfiguration> configuration;
        if (configured) configuration = korvel::LockitServiceConfiguration{server_.baseURL() + "/api", "client", "secret"};
        account_ = std::make_unique<ServiceLockitAccount>(std::move(configuration), std::move(store), std::move(session),
                                                          executor_);
        row_ = std::make_unique<LockitAccountRow>(*account_);
        row_->resize(row_->sizeHint().expandedTo(QSize(480, 80)));
        row_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(row_.get()));
    }
    void TearDown() override {
        // A sign-in still held, or about to be, is let go so that the executor's work ends.
        if (browser_) browser_->answer(HeldBrowserSession::Answer::close);
        row_.reset();
        account_.reset();
        executor_.waitForBackgroundWork();
        browser_ = nullptr;
        store_ = nullptr;
    }
    // A click on the sign-in button, answered before the event loop turns again: what the
    // press shows at once is read before any background work reports.
    void pressSignIn() { EXPECT_TRUE(testing::clickInSameTurn(row_->signInButton())); }
    bool waitForBrowser() {
        return testing::waitUntil([this] { return browser_->isWaiting(); });
    }
    bool waitUntilIdle() {
        return testing::waitUntil([this] { return row_->signInButton()->isEnabled() || !row_->signOutButton()->isHidden(); });
    }
    // The row as a person reads it: the status, the second line, the one button shown, the error.
    QString reading() const {
        QStringList parts{row_->status()->text()};
        if (!row_->detail()->isHidden()) parts << row_->detail()->text();
        QPushButton* button = row_->signOutButton()->isHidden() ? row_->signInButton() : row_->signOutButton();
        parts << button->text() + (button->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
        if (!row_->spinner()->isHidden()) parts << QStringLiteral("spinner");
        if (!row_->errorLine()->isHidden()) parts << row_->errorLine()->text();
        return parts.join(QStringLiteral(" | "));
    }

    std::atomic<int> tokenStatus_ = 200;
    std::atomic<int> userStatus_ = 200;
    std::map<std::string, std::string> storedItems;
    LocalHttpServer server_{[this](const LocalHttpServer::Request& request) -> LocalHttpServer::Response {
        if (request.path() == "/api/oauth/access-token")
            return {tokenStatus_.load(), tokenStatus_ == 200
                                      ? R"({"access_token":"access","refresh_token":"refresh","expires_in":3600})"
                                      : "invalid_grant"};
        if (request.path() == "/api/user")
            return {userStatus_.load(), R"({"uuid":"u1","email":"editor@example.org","login":"ed"})"};
        return {404, ""};
    }};
    QtExecutor executor_;
    MemorySecretStore* store_ = nullptr;
    HeldBrowserSession* browser_ = nullptr;
    std::unique_ptr<ServiceLockitAccount> account_;
    std::unique_ptr<LockitAccountRow> row_;
};

TEST_F(LockitAccountRowTest, TheRowReadsTheStoredAccountWithoutAskingTheService) {
    struct Case {
        const char* name;
        bool configured;
        std::map<std::string, std::string> stored;
        QString reading;
    };
    const Case cases[] = {
        {"no service settings", false, {},
         QStringLiteral("Not signed in | No LockitNetwork service is set up (settings lockit.apiBaseURL, "
                        "lockit.clientID, lockit.clientSecret). | Sign In with LockitNetwork (disabled)")},
        {"signed out", true, {}, QStringLiteral("Not signed in | Sign In with LockitNetwork")},
        {"signed in, e-mail known", true,
         {{"lockit.accessToken", "a"}, {"lockit.accountEmail", "editor@example.org"}},
         QStringLiteral("Signed in | editor@example.org | Sign Out")},
        {"signed in, e-mail not found", true, {{"lockit.accessToken", "a"}, {"lockit.expiresAt", "4102444800"}}, QStringLiteral("Signed in | Sign Out")},
    };
    userStatus_ = 500;  // the look-up of a missing e-mail finds none
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storedItems = c.stored;
        ASSERT_NO_FATAL_FAILURE(makeRow(c.configured));
        executor_.waitForBackgroundWork();
        QCoreApplication::processEvents();  // what the background work posted
        EXPECT_EQ(reading(), c.reading);
        if (!c.configured) {
            pressSignIn();  // disabled: starts nothing
            EXPECT_EQ(reading(), c.reading);
        }
        TearDown();
    }
    EXPECT_EQ(server_.count("/api/oauth/access-token"), 0u);
    EXPECT_EQ(server_.count("/api/user"), 1u);  // only where the e-mail was missing
}

// A keyring on the bus that does not answer until the test lets it: each read waits for that
// (at most ten seconds, so that a read on the interface thread fails the test instead of hanging
// it), and reads made on the interface thread are counted.
class HeldSecretStore final : public korvel::SecretStore {
  public:
    explicit HeldSecretStore(std::map<std::string, std::string> items) : items_(std::move(items)) {}
    bool save(std::string_view value, std::string_view key) override {
        std::lock_guard lock(mutex_);
        items_[std::string(key)] = value;
        return true;
    }
    std::optional<std::string> read(std::string_view key) const override {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) ++readsOnInterfaceThread;
        std::unique_lock lock(mutex_);
        opened_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
        const auto it = items_.find(std::string(key));
        return it == items_.end() ? std::nullopt : std::optional(it->second);
    }
    void remove(std::string_view key) override {
        std::lock_guard lock(mutex_);
        items_.erase(std::string(key));
    }
    std::optional<std::string> unavailable() const override { return std::nullopt; }
    std::optional<std::string> saveProblem() const override { return std::nullopt; }
    void answer() {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    mutable std::atomic<int> readsOnInterfaceThread = 0;

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable opened_;
    bool open_ = false;
    std::map<std::string, std::string> items_;
};

// The window opens while the keyring has not answered yet: nothing waits for it on the
// interface thread, and once it answers the row shows the stored account as it always does.
TEST_F(LockitAccountRowTest, AKeyringThatHasNotAnsweredYetHoldsNothingOnTheInterfaceThread) {
    auto held = std::make_unique<HeldSecretStore>(
        std::map<std::string, std::string>{{"lockit.accessToken", "a"}, {"lockit.accountEmail", "editor@example.org"}});
    HeldSecretStore& store = *held;
    account_ = std::make_unique<ServiceLockitAccount>(
        korvel::LockitServiceConfiguration{server_.baseURL() + "/api", "client", "secret"}, std::move(held),
        std::make_unique<HeldBrowserSession>(), executor_);
    row_ = std::make_unique<LockitAccountRow>(*account_);
    QCoreApplication::processEvents();
    EXPECT_EQ(store.readsOnInterfaceThread, 0);
    store.answer();
    ASSERT_TRUE(testing::waitUntil([this] { return reading() == QStringLiteral("Signed in | editor@example.org | Sign Out"); }))
        << reading().toStdString();
    EXPECT_EQ(store.readsOnInterfaceThread, 0);
    EXPECT_EQ(server_.count("/api/user"), 0u) << "the e-mail was stored";
}

TEST_F(LockitAccountRowTest, AnAccountSignedInWithoutItsEmailLooksItUpOnce) {
    storedItems = {{"lockit.accessToken", "a"}, {"lockit.expiresAt", "4102444800"}};
    ASSERT_NO_FATAL_FAILURE(makeRow());
    ASSERT_TRUE(testing::waitUntil([this] { return reading() == QStringLiteral("Signed in | editor@example.org | Sign Out"); }))
        << reading().toStdString();
    EXPECT_EQ(store_->read("lockit.accountEmail").value_or(""), "editor@example.org");
    EXPECT_EQ(server_.count("/api/user"), 1u);
}

TEST_F(LockitAccountRowTest, ASignInShowsTheBrowserStepThenTheAccountAndSignsOut) {
    ASSERT_NO_FATAL_FAILURE(makeRow());
    pressSignIn();
    // At once, before the background work has begun.
    EXPECT_EQ(reading(), QStringLiteral("Not signed in | Opening browser… (disabled) | spinner"));
    ASSERT_TRUE(waitForBrowser());
    pressSignIn();  // disabled: no second sign-in
    browser_->answer(HeldBrowserSession::Answer::redirect);
    ASSERT_TRUE(testing::waitUntil([this] { return reading() == QStringLiteral("Signed in | editor@example.org | Sign Out"); }))
        << reading().toStdString();
    EXPECT_EQ(server_.count("/api/oauth/access-token"), 1u);
    EXPECT_EQ(store_->read("lockit.accessToken").value_or(""), "access");
    EXPECT_TRUE(account_->isSignedIn());

    ASSERT_TRUE(testing::click(row_->signOutButton()));
    ASSERT_TRUE(testing::waitUntil([this] { return reading() == QStringLiteral("Not signed in | Sign In with LockitNetwork"); }))
        << reading().toStdString();
    EXPECT_FALSE(store_->read("lockit.accessToken").has_value());
    EXPECT_FALSE(store_->read("lockit.accountEmail").has_value());
}

TEST_F(LockitAccountRowTest, AFailedSignInShowsItsMessageUntilTheNextPress) {
    struct Case {
        const char* name;
        HeldBrowserSession::Answer answer;
        int tokenStatus;
        QString message;
    };
    const Case cases[] = {
        {"browser closed", HeldBrowserSession::Answer::close, 200, QStringLiteral("Sign-in was cancelled.")},
        {"token refused", HeldBrowserSession::Answer::redirect, 400,
         QStringLiteral("Lockit token endpoint returned HTTP 400: invalid_grant")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tokenStatus_ = c.tokenStatus;
        ASSERT_NO_FATAL_FAILURE(makeRow());
        pressSignIn();
        ASSERT_TRUE(waitForBrowser());
        browser_->answer(c.answer);
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(reading(), QStringLiteral("Not signed in | Sign In with LockitNetwork | ") + c.message);
        EXPECT_TRUE(store_->items.empty());

        pressSignIn();
        EXPECT_EQ(reading(), QStringLiteral("Not signed in | Opening browser… (disabled) | spinner"));
        TearDown();
    }
}

}  // namespace lockit_account_row_test

}  // namespace korvel::app
