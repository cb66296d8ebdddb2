#include "core/services/metadata/lockit_oauth_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/platform/system_log.h"
#include "core/platform/user_defaults.h"
#include "metadata/local_http_server.h"
#include "metadata/memory_secret_store.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

using testing::LocalHttpServer;
using Response = LocalHttpServer::Response;
using testing::MemorySecretStore;

// Stands in for the browser: follows the authorization URL to the test server and returns
// where its redirect points, optionally rewritten.
class RedirectFollowingSession final : public WebAuthenticationSession {
  public:
    std::function<std::string(std::string)> rewrite = [](std::string url) { return url; };
    std::string authorizationURL;

    std::string authenticate(const std::string& url, const std::string& callbackScheme) override {
        authorizationURL = url;
        const HttpResponse response = HttpClient().send({"GET", url, {}, {}});
        const std::string location = response.header("Location").value_or("");
        EXPECT_TRUE(location.starts_with(callbackScheme + "://")) << location;
        return rewrite(location);
    }
};

constexpr double kNow = 1'800'000'000;
constexpr const char* kClientSecret =
    "s3cr3tS3cr3tS3cr3tS3cr3tS3cr3tS3cr3tS3cr3tS3cr3tS3cr3tS3cr3tAB";
// Codes and tokens holding characters that a query-style encoding would corrupt.
constexpr const char* kCode = "c0de+/=&x y";
constexpr const char* kAccessToken = "acc+ess=tok&en";
constexpr const char* kRefreshToken = "ref+resh/tok=en";

// The service's stand-in: authorization redirect, token endpoint and user record.
class FakeLockitService {
  public:
    std::atomic<int> tokenStatus{200};
    std::atomic<int> userStatus{200};
    std::atomic<int> tokenDelayMs{0};
    std::string userBody = R"({"uuid":"u1","email":"  editor@example.org \n","login":"ed"})";
    std::string tokenBody = std::string(R"({"access_token":")") + "new-access" +
                            R"(","refresh_token":"new-refresh","expires_in":3600})";
    std::mutex mutex;
    std::map<std::string, std::string> authorizeQuery;
    std::vector<std::map<std::string, std::string>> tokenForms;
    std::vector<std::map<std::string, std::string>> tokenHeaders;

    LocalHttpServer server{[this](const LocalHttpServer::Request& request) { return handle(request); }};

  private:
    Response handle(const LocalHttpServer::Request& request) {
        if (request.path() == "/api/oauth/authorize") {
            std::lock_guard lock(mutex);
            authorizeQuery = testing::decodeForm(request.target.substr(request.target.find('?') + 1));
            const std::string location = "korvel-plintar://oauth/callback?code=" +
                                         std::string("c0de%2B%2F%3D%26x%20y") +
                                         "&state=" + authorizeQuery["state"];
            return {302, "", {{"Location", location}}};
        }
        if (request.path() == "/api/oauth/access-token") {
            std::this_thread::sleep_for(std::chrono::milliseconds(tokenDelayMs.load()));
            std::lock_guard lock(mutex);
            tokenForms.push_back(testing::decodeForm(request.body));
            tokenHeaders.push_back(request.headers);
            return {tokenStatus.load(), tokenStatus == 200 ? tokenBody : "invalid_grant"};
        }
        if (request.path() == "/api/user") return {userStatus.load(), userBody};
        return {404, ""};
    }
};

class LockitOAuthServiceTest : public ::testing::Test {
  protected:
    FakeLockitService lockit;
    MemorySecretStore store;
    RedirectFollowingSession session;
    double now = kNow;

    LockitServiceConfiguration configuration() const {
        return {lockit.server.baseURL() + "/api", "korvel-client", kClientSecret};
    }
    std::unique_ptr<LockitOAuthService> makeService(bool configured = true) {
        return std::make_unique<LockitOAuthService>(
            configured ? std::optional(configuration()) : std::nullopt, store, session,
            [this] { return now; });
    }
    void storeTokens(double expiresAt) {
        store.items = {{"lockit.accessToken", kAccessToken},
                       {"lockit.refreshToken", kRefreshToken},
                       {"lockit.expiresAt", std::to_string(expiresAt)}};
    }
    OAuthError::Kind failureOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const OAuthError& error) {
            return error.kind();
        }
        ADD_FAILURE() << "no OAuthError";
        return OAuthError::Kind::unknown;
    }
};

TEST(PKCE, VerifierAndChallengeHaveTheirForm) {
    // RFC 7636, Appendix B.
    EXPECT_EQ(PKCE::fromVerifier("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk").challenge,
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    const PKCE first = PKCE::generate(), second = PKCE::generate();
    EXPECT_NE(first.verifier, second.verifier);
    for (const PKCE& pkce : {first, second}) {
        EXPECT_EQ(pkce.verifier.size(), 86u);
        EXPECT_EQ(pkce.challenge.size(), 43u);
        EXPECT_EQ(pkce.verifier.find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~"),
                  std::string::npos);
        EXPECT_EQ(PKCE::fromVerifier(pkce.verifier).challenge, pkce.challenge);
    }
}

TEST(LockitOAuthUrls, QueryParamsAndFormEncoding) {
    using S = LockitOAuthService;
    EXPECT_EQ(S::queryParam("korvel-plintar://oauth/callback?code=a%2Bb&state=X#frag", "state"), "X");
    EXPECT_EQ(S::queryParam("x://y?code=a%2Bb+c", "code"), "a+b+c");
    EXPECT_EQ(S::queryParam("x://y?Code=1&code", "code"), std::nullopt);
    EXPECT_EQ(S::queryParam("x://y?code=1&code=2", "code"), "1");
    EXPECT_EQ(S::queryParam("x://y", "code"), std::nullopt);
    EXPECT_EQ(S::queryParam("x://y?code=%zz", "code"), std::nullopt);
    const std::string body = S::formEncode({{"code", kCode}, {"redirect_uri", "korvel-plintar://oauth/callback"}});
    EXPECT_EQ(body, "code=c0de%2B%2F%3D%26x+y&redirect_uri=korvel-plintar%3A%2F%2Foauth%2Fcallback");
    EXPECT_EQ(testing::decodeForm(body).at("code"), kCode);
}

TEST(LockitServiceConfigurationTest, ComesFromTheEnvironmentOrTheSettings) {
    testing::ScopedTempFolder folder;
    UserDefaults defaults(folder / "defaults.json");
    testing::ScopedEnvironment a("KORVEL_LOCKIT_API_BASE_URL", nullptr);
    testing::ScopedEnvironment b("KORVEL_LOCKIT_CLIENT_ID", nullptr);
    testing::ScopedEnvironment c("KORVEL_LOCKIT_CLIENT_SECRET", nullptr);
    EXPECT_FALSE(LockitServiceConfiguration::load(defaults));
    defaults.set("lockit.apiBaseURL", "https://lockit.example/api");
    defaults.set("lockit.clientID", "id");
    EXPECT_FALSE(LockitServiceConfiguration::load(defaults));
    defaults.set("lockit.clientSecret", "secret");
    ASSERT_TRUE(LockitServiceConfiguration::load(defaults));
    EXPECT_EQ(LockitServiceConfiguration::load(defaults)->tokenURL(),
              "https://lockit.example/api/oauth/access-token");
    testing::ScopedEnvironment d("KORVEL_LOCKIT_CLIENT_ID", "from-env");
    EXPECT_EQ(LockitServiceConfiguration::load(defaults)->clientID, "from-env");
    defaults.set("lockit.apiBaseURL", "http://lockit.example/api");  // tokens in clear: refused
    EXPECT_FALSE(LockitServiceConfiguration::load(defaults));
    for (const char* url : {"http://127.0.0.1:8080/api", "http://localhost", "https://h"}) {
        EXPECT_TRUE(LockitServiceConfiguration::isAcceptableBaseURL(url)) << url;
    }
    for (const char* url : {"http://127.0.0.1.evil.example", "ftp://h", "https://", "h"}) {
        EXPECT_FALSE(LockitServiceConfiguration::isAcceptableBaseURL(url)) << url;
    }
}

TEST_F(LockitOAuthServiceTest, SignsInWithPKCEAndLooksUpTheAccount) {
    auto service = makeService();
    std::vector<LockitOAuthService::State> published;
    service->setObserver([&](const LockitOAuthService::State& s) { published.push_back(s); });
    service->signIn();

    const auto& query = lockit.authorizeQuery;
    EXPECT_EQ(query.at("response_type"), "code");
    EXPECT_EQ(query.at("client_id"), "korvel-client");
    EXPECT_EQ(query.at("redirect_uri"), "korvel-plintar://oauth/callback");
    EXPECT_EQ(query.at("code_challenge_method"), "S256");
    EXPECT_EQ(query.at("state").size(), 36u);
    EXPECT_EQ(query.count("scope"), 0u);

    ASSERT_EQ(lockit.tokenForms.size(), 1u);
    const auto& form = lockit.tokenForms[0];
    EXPECT_EQ(form, (std::map<std::string, std::string>{
                        {"grant_type", "authorization_code"},
                        {"code", kCode},
                        {"redirect_uri", "korvel-plintar://oauth/callback"},
                        {"code_verifier", form.at("code_verifier")}}));
    EXPECT_EQ(PKCE::fromVerifier(form.at("code_verifier")).challenge, query.at("code_challenge"));
    const auto& headers = lockit.tokenHeaders[0];
    EXPECT_EQ(headers.at("content-type"), "application/x-www-form-urlencoded");
    // Base64 of "korvel-client:" and the secret, computed apart from the code under test.
    EXPECT_EQ(headers.at("authorization"),
              "Basic a29ydmVsLWNsaWVudDpzM2NyM3RTM2NyM3RTM2NyM3RTM2NyM3RTM2NyM3RTM2NyM3RTM2"
              "NyM3RTM2NyM3RTM2NyM3RTM2NyM3RBQg==");

    EXPECT_EQ(store.items.at("lockit.accessToken"), "new-access");
    EXPECT_EQ(store.items.at("lockit.refreshToken"), "new-refresh");
    EXPECT_EQ(std::stod(store.items.at("lockit.expiresAt")), kNow + 3600);
    EXPECT_EQ(store.items.at("lockit.accountEmail"), "editor@example.org");
    const auto state = service->state();
    EXPECT_TRUE(state.isSignedIn);
    EXPECT_FALSE(state.isAuthenticating);
    EXPECT_FALSE(state.lastError);
    EXPECT_EQ(state.accountEmail, "editor@example.org");
    ASSERT_FALSE(published.empty());
    EXPECT_TRUE(published.front().isAuthenticating);
    EXPECT_EQ(lockit.server.requests().back().headers.at("authorization"), "Bearer new-access");
}

TEST_F(LockitOAuthServiceTest, CallbackProblemsFailWithoutAnyTokenRequest) {
    const std::vector<std::pair<std::function<std::string(std::string)>, OAuthError::Kind>> cases = {
        {[](std::string url) { return url.substr(0, url.find("&state=")) + "&state=WRONG"; },
         OAuthError::Kind::stateMismatch},
        {[](std::string url) { return url.substr(0, url.find("&state=")); },
         OAuthError::Kind::stateMismatch},
        {[](std::string url) {
             return "korvel-plintar://oauth/callback?error=access_denied&" +
                    url.substr(url.find("state="));
         },
         OAuthError::Kind::missingAuthCode},
    };
    for (const auto& [rewrite, kind] : cases) {
        session.rewrite = rewrite;
        auto service = makeService();
        EXPECT_EQ(failureOf([&] { service->signIn(); }), kind);
        const auto state = service->state();
        EXPECT_FALSE(state.isAuthenticating);
        EXPECT_FALSE(state.isSignedIn);
        EXPECT_EQ(state.lastError, std::string(OAuthError(kind).what()));
    }
    EXPECT_EQ(lockit.server.count("/api/oauth/access-token"), 0u);
    EXPECT_TRUE(store.items.empty());
}

TEST_F(LockitOAuthServiceTest, ReportsAMissingConfigurationAndRefusedWrites) {
    auto unconfigured = makeService(false);
    EXPECT_EQ(failureOf([&] { unconfigured->signIn(); }), OAuthError::Kind::notConfigured);
    EXPECT_TRUE(unconfigured->state().lastError->starts_with("LockitNetwork is not configured"));
    EXPECT_TRUE(lockit.server.requests().empty());

    store.refuseSaves = true;
    auto service = makeService();
    EXPECT_EQ(failureOf([&] { service->signIn(); }), OAuthError::Kind::keychainWriteFailed);
    EXPECT_EQ(*service->state().lastError,
              "Signed in with LockitNetwork, but the access token couldn't be saved to the "
              "keyring. Please try again.");

    store.refuseSaves = false;
    lockit.tokenStatus = 500;
    try {
        service->signIn();
        ADD_FAILURE();
    } catch (const OAuthError& error) {
        EXPECT_EQ(error.kind(), OAuthError::Kind::tokenRequestFailed);
        EXPECT_STREQ(error.what(), "Lockit token endpoint returned HTTP 500: invalid_grant");
    }
}

// No keyring answers (no D-Bus session, no Secret Service on it): signing in says so, and what
// to do, before the browser is opened; a keyring that goes away while the user signs in loses
// the token with the same words. No token is kept anywhere.
TEST_F(LockitOAuthServiceTest, WithoutAKeyringSigningInSaysWhatToDoAndKeepsNoToken) {
    const std::string expected =
        "KorvelSync keeps the LockitNetwork sign-in in the desktop's keyring, and no keyring answers "
        "(Cannot autolaunch D-Bus without X11 $DISPLAY). Start one (GNOME Keyring or KWallet, as the "
        "Secret Service) and sign in again; the sign-in is never kept anywhere else.";
    store.unavailableReason = "Cannot autolaunch D-Bus without X11 $DISPLAY";
    auto service = makeService();
    EXPECT_EQ(failureOf([&] { service->signIn(); }), OAuthError::Kind::keychainWriteFailed);
    EXPECT_EQ(service->state().lastError, expected);
    EXPECT_FALSE(service->state().isAuthenticating);
    EXPECT_FALSE(service->state().isSignedIn);
    EXPECT_TRUE(session.authorizationURL.empty()) << "the browser was opened";
    EXPECT_TRUE(lockit.server.requests().empty());

    store.unavailableReason.reset();
    store.goesAwayAtSave = "Cannot autolaunch D-Bus without X11 $DISPLAY";
    EXPECT_EQ(failureOf([&] { service->signIn(); }), OAuthError::Kind::keychainWriteFailed);
    EXPECT_EQ(service->state().lastError, expected);
    EXPECT_FALSE(service->state().isSignedIn);
    EXPECT_EQ(lockit.server.count("/api/oauth/access-token"), 1u);
    EXPECT_TRUE(store.items.empty());

    // A keyring that answers but keeps nothing (no collection set up, or locked) is named too.
    store.unavailableReason.reset();
    store.refuseSaves = true;
    store.refusalReason = "Object does not exist at path \u201c/org/freedesktop/secrets/collection/login\u201d";
    EXPECT_EQ(failureOf([&] { service->signIn(); }), OAuthError::Kind::keychainWriteFailed);
    EXPECT_EQ(service->state().lastError,
              "Signed in with LockitNetwork, but the keyring did not keep the access token (Object does not exist "
              "at path \u201c/org/freedesktop/secrets/collection/login\u201d). Check that the desktop's keyring is "
              "set up and unlocked, then sign in again; the sign-in is never kept anywhere else.");
    EXPECT_TRUE(store.items.empty());
}

TEST_F(LockitOAuthServiceTest, RefreshesShortlyBeforeExpiry) {
    auto service = makeService();
    storeTokens(kNow + 61);
    EXPECT_EQ(service->currentBearerToken(), kAccessToken);
    EXPECT_TRUE(lockit.tokenForms.empty());

    storeTokens(kNow + 60);  // exactly at the margin: refreshed
    EXPECT_EQ(service->currentBearerToken(), "new-access");
    ASSERT_EQ(lockit.tokenForms.size(), 1u);
    EXPECT_EQ(lockit.tokenForms[0], (std::map<std::string, std::string>{
                                        {"grant_type", "refresh_token"},
                                        {"refresh_token", kRefreshToken}}));
    EXPECT_EQ(store.items.at("lockit.refreshToken"), "new-refresh");

    // Without a lifetime the answer lasts a week; a longer one is capped at 30 days.
    lockit.tokenBody = R"({"access_token":"a2"})";
    store.items["lockit.expiresAt"] = "not a number";
    EXPECT_EQ(service->currentBearerToken(), "a2");
    EXPECT_EQ(std::stod(store.items.at("lockit.expiresAt")), kNow + 7 * 24 * 3600);
    EXPECT_EQ(store.items.at("lockit.refreshToken"), "new-refresh");
    lockit.tokenBody = R"({"access_token":"a3","expires_in":99999999})";
    store.items.erase("lockit.expiresAt");
    EXPECT_EQ(service->currentBearerToken(), "a3");
    EXPECT_EQ(std::stod(store.items.at("lockit.expiresAt")), kNow + 30 * 24 * 3600);

    store.items.erase("lockit.refreshToken");
    store.items.erase("lockit.expiresAt");
    EXPECT_EQ(failureOf([&] { service->currentBearerToken(); }), OAuthError::Kind::notSignedIn);
    store.items.clear();
    EXPECT_EQ(failureOf([&] { service->currentBearerToken(); }), OAuthError::Kind::notSignedIn);
    EXPECT_FALSE(service->state().isSignedIn);
}

TEST_F(LockitOAuthServiceTest, ConcurrentCallersShareOneRefresh) {
    storeTokens(kNow + 10);
    auto service = makeService();
    lockit.tokenDelayMs = 300;
    constexpr int kCallers = 8;
    std::vector<std::string> tokens(kCallers);
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i) {
        callers.emplace_back([&, i] { tokens[i] = service->currentBearerToken(); });
    }
    for (std::thread& caller : callers) caller.join();
    EXPECT_EQ(lockit.server.count("/api/oauth/access-token"), 1u);
    for (const std::string& token : tokens) EXPECT_EQ(token, "new-access");
}

TEST_F(LockitOAuthServiceTest, ARefusedRefreshSignsOut) {
    storeTokens(kNow);
    store.items["lockit.accountEmail"] = "editor@example.org";
    auto service = makeService();
    ASSERT_TRUE(service->state().isSignedIn);
    lockit.tokenStatus = 503;  // the service is down: stay signed in
    EXPECT_EQ(failureOf([&] { service->currentBearerToken(); }), OAuthError::Kind::tokenRequestFailed);
    EXPECT_TRUE(service->state().isSignedIn);
    EXPECT_EQ(store.items.size(), 4u);
    lockit.tokenStatus = 400;
    EXPECT_EQ(failureOf([&] { service->currentBearerToken(); }), OAuthError::Kind::tokenRequestFailed);
    EXPECT_TRUE(store.items.empty());
    EXPECT_FALSE(service->state().isSignedIn);
    EXPECT_FALSE(service->state().accountEmail);
}

TEST_F(LockitOAuthServiceTest, AccountLookUpAndRevalidation) {
    storeTokens(kNow + 3600);
    auto service = makeService();
    EXPECT_TRUE(lockit.server.requests().empty());  // start-up sends nothing
    lockit.userBody = R"({"uuid":"u","email":" \t","login":" ed "})";
    service->refreshAccountEmail();
    EXPECT_EQ(service->state().accountEmail, " ed ");
    lockit.userBody = R"({"uuid":"u"})";
    service->refreshAccountEmail();
    EXPECT_EQ(service->state().accountEmail, " ed ");
    lockit.userStatus = 500;
    service->refreshAccountEmail();
    EXPECT_EQ(service->state().accountEmail, " ed ");

    int notifications = 0;
    service->setObserver([&](const LockitOAuthService::State&) { ++notifications; });
    EXPECT_TRUE(service->revalidateSignInState());
    EXPECT_EQ(notifications, 0);
    store.items.erase("lockit.accessToken");
    EXPECT_FALSE(service->revalidateSignInState());
    EXPECT_EQ(notifications, 1);
    service->signOut();
    EXPECT_TRUE(store.items.empty());
    EXPECT_FALSE(service->state().accountEmail);
}

TEST_F(LockitOAuthServiceTest, NoSecretReachesTheLog) {
    std::vector<std::string> lines;
    std::mutex linesMutex;
    SystemLog::setSink([&](std::string_view category, SystemLog::Level, std::string_view line) {
        std::lock_guard lock(linesMutex);
        lines.push_back(std::string(category) + " " + std::string(line));
    });
    auto service = makeService();
    service->signIn();
    const std::string verifier = lockit.tokenForms.at(0).at("code_verifier");
    storeTokens(kNow);
    service->currentBearerToken();
    lockit.tokenStatus = 400;
    storeTokens(kNow);
    EXPECT_ANY_THROW(service->currentBearerToken());
    session.rewrite = [](std::string url) { return url + "x"; };
    EXPECT_ANY_THROW(service->signIn());
    SystemLog::setSink({});

    ASSERT_GE(lines.size(), 4u);
    for (const std::string& line : lines) {
        for (const std::string& secret :
             {std::string(kClientSecret), std::string(kCode), std::string("c0de"),
              std::string(kAccessToken), std::string(kRefreshToken), std::string("new-access"),
              std::string("new-refresh"), verifier, std::string("invalid_grant")}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

// Delivers `url` to whatever sign-in of `session` waits, until `returned` is set: the thread
// that signs in sets it once authenticate() has come back, so the helper never outlives it and
// needs no time limit of its own.
std::thread completeUntilReturned(BrowserAuthenticationSession& session, std::string url,
                                  const std::atomic<bool>& returned) {
    return std::thread([&session, url = std::move(url), &returned] {
        while (!returned.load()) {
            EXPECT_FALSE(session.deliverCallback("https://elsewhere/?code=1"));
            if (session.deliverCallback(url)) return;
            std::this_thread::yield();
        }
    });
}

TEST(BrowserAuthenticationSessionTest, WaitsForTheCallbackOnItsScheme) {
    BrowserAuthenticationSession session(std::chrono::seconds(20), {"true"});
    std::atomic<bool> returned{false};
    std::thread deliverer =
        completeUntilReturned(session, "KORVEL-PLINTAR://oauth/callback?code=1", returned);
    EXPECT_EQ(session.authenticate("https://lockit.example/oauth/authorize", "korvel-plintar"),
              "KORVEL-PLINTAR://oauth/callback?code=1");
    returned = true;
    deliverer.join();
    EXPECT_FALSE(session.deliverCallback("korvel-plintar://oauth/callback?code=2"));

    // A cancel ends the sign-in whether it comes while the sign-in waits or before it began
    // waiting: the canceller runs at once, so either order happens.
    std::thread canceller([&session] { session.cancel(); });
    try {
        session.authenticate("https://lockit.example/oauth/authorize", "korvel-plintar");
        ADD_FAILURE();
    } catch (const OAuthError& error) {
        EXPECT_EQ(error.kind(), OAuthError::Kind::userCancelled);
        EXPECT_STREQ(error.what(), "Sign-in was cancelled.");
    }
    canceller.join();

    BrowserAuthenticationSession missing(std::chrono::seconds(1), {"/nonexistent/opener"});
    EXPECT_THROW(missing.authenticate("https://x", "korvel-plintar"), std::runtime_error);
}

// A cancel that comes before the sign-in starts (the window closes while the sign-in is still
// being set up on its worker) is not lost: that sign-in ends at once, and only that one.
TEST(BrowserAuthenticationSessionTest, ACancelBeforeTheSignInEndsThatSignIn) {
    BrowserAuthenticationSession session(std::chrono::seconds(20), {"true"});
    session.cancel();
    std::atomic<bool> returned{false};
    // A lost cancel shows as a sign-in that completes instead of ending.
    const std::string late = "korvel-plintar://oauth/callback?code=late";
    std::thread completer = completeUntilReturned(session, late, returned);
    try {
        session.authenticate("https://lockit.example/oauth/authorize", "korvel-plintar");
        ADD_FAILURE() << "the sign-in completed although it was cancelled first";
    } catch (const OAuthError& error) {
        EXPECT_EQ(error.kind(), OAuthError::Kind::userCancelled);
    }
    returned = true;
    completer.join();

    // The cancel was spent: the next sign-in waits for its callback as usual.
    std::atomic<bool> secondReturned{false};
    std::thread second = completeUntilReturned(session, late, secondReturned);
    EXPECT_EQ(session.authenticate("https://lockit.example/oauth/authorize", "korvel-plintar"),
              late);
    secondReturned = true;
    second.join();
}

}  // namespace
}  // namespace korvel
