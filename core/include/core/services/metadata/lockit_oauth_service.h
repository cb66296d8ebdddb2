#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/platform/http_client.h"
#include "core/services/metadata/keychain_store.h"
#include "core/services/metadata/lockit_network_client.h"
#include "core/services/metadata/lockit_records.h"

namespace korvel {

class UserDefaults;

// Where the Lockit Network service is and how this application signs in to it. Read from
// the environment (KORVEL_LOCKIT_API_BASE_URL, KORVEL_LOCKIT_CLIENT_ID,
// KORVEL_LOCKIT_CLIENT_SECRET), else from the settings `lockit.apiBaseURL`, `lockit.clientID`
// and `lockit.clientSecret`. None of the three is ever written to a log.
struct LockitServiceConfiguration {
    std::string apiBaseURL;
    std::string clientID;
    std::string clientSecret;

    // None when a value is missing, or when the base URL is not https (plain http is accepted
    // for the loopback address only, where a test server stands in for the service).
    static std::optional<LockitServiceConfiguration> load(const UserDefaults& defaults);
    static bool isAcceptableBaseURL(std::string_view url);

    std::string authorizeURL() const;  // <base>/oauth/authorize
    std::string tokenURL() const;      // <base>/oauth/access-token
};

// A failed sign-in or token request. what() is the user-facing message.
class OAuthError : public std::runtime_error {
  public:
    enum class Kind {
        tokenRequestFailed,
        notSignedIn,
        userCancelled,
        stateMismatch,
        missingAuthCode,
        keychainWriteFailed,
        unknown,
        notConfigured,
    };

    explicit OAuthError(Kind kind);
    // "Lockit token endpoint returned HTTP <status>: <body>".
    static OAuthError tokenRequestFailed(long status, std::string body);
    // A keychainWriteFailed error for a keyring that cannot be reached, with the reason and
    // what to do about it.
    static OAuthError keyringUnavailable(const std::string& reason);
    // A keychainWriteFailed error for a keyring that answers but refused the token (no
    // collection to keep it in, locked), with its reason and what to check.
    static OAuthError keyringRefused(const std::string& reason);

    Kind kind() const { return kind_; }
    long status() const { return status_; }
    const std::string& body() const { return body_; }

  private:
    OAuthError(Kind kind, long status, std::string body, const std::string& message);
    Kind kind_;
    long status_ = 0;
    std::string body_;
};

// A proof key (RFC 7636): the verifier is 86 characters of base64url from 64 random bytes, the
// challenge the base64url SHA-256 of the verifier (43 characters); no padding in either.
struct PKCE {
    std::string verifier;
    std::string challenge;

    static PKCE generate();
    static PKCE fromVerifier(std::string verifier);
};

// Shows the service's sign-in page and waits for the redirect to the application's own URL
// scheme. Returns the callback URL; throws OAuthError(userCancelled) when the user gives up.
class WebAuthenticationSession {
  public:
    virtual ~WebAuthenticationSession() = default;
    virtual std::string authenticate(const std::string& url, const std::string& callbackScheme) = 0;
};

// The desktop's form: the page opens in the user's browser (xdg-open) and the callback URL
// arrives through the desktop entry that registers the scheme as an x-scheme-handler: the
// running application hands it to deliverCallback(). A sign-in waits at most `timeout`.
class BrowserAuthenticationSession final : public WebAuthenticationSession {
  public:
    explicit BrowserAuthenticationSession(
        std::chrono::seconds timeout = std::chrono::minutes(10),
        std::vector<std::string> opener = {"xdg-open"});

    std::string authenticate(const std::string& url, const std::string& callbackScheme) override;
    // True when a sign-in was waiting for a URL on its scheme; it then completes with it.
    bool deliverCallback(const std::string& url);
    // Ends a waiting sign-in with userCancelled; with none waiting, the next sign-in ends so
    // as it starts, so a cancel is never lost to a sign-in that had not begun waiting yet.
    void cancel();

  private:
    std::chrono::seconds timeout_;
    std::vector<std::string> opener_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::string> waitingScheme_;
    std::optional<std::string> callback_;
    bool cancelled_ = false;
};

// Signs the user in to the Lockit Network service (OAuth 2.0 authorization code with PKCE)
// and hands out a valid access token. Tokens live in the secret store under "lockit.*" keys.
//
// Refreshes are coalesced: callers that find the token about to expire wait for the one
// refresh in flight. A refresh the token endpoint refuses (400 or 401) signs out and deletes
// the stored tokens. Thread-safe; every operation blocks its caller.
class LockitOAuthService {
  public:
    static constexpr std::string_view kAccessTokenKey = "lockit.accessToken";
    static constexpr std::string_view kRefreshTokenKey = "lockit.refreshToken";
    static constexpr std::string_view kExpiresAtKey = "lockit.expiresAt";
    static constexpr std::string_view kAccountEmailKey = "lockit.accountEmail";
    static constexpr std::string_view kRedirectURI = "korvel-plintar://oauth/callback";
    static constexpr std::string_view kCallbackURLScheme = "korvel-plintar";
    // A token this close to its expiry is refreshed before use.
    static constexpr double kRefreshMarginSeconds = 60;
    // Lifetime assumed when the answer gives none, and the longest one believed.
    static constexpr double kDefaultLifetimeSeconds = 7 * 24 * 3600;
    static constexpr double kMaxLifetimeSeconds = 30 * 24 * 3600;

    struct State {
        bool isSignedIn = false;
        std::optional<std::string> lastError;
        bool isAuthenticating = false;
        std::optional<std::string> accountEmail;
        friend bool operator==(const State&, const State&) = default;
    };
    using Clock = std::function<double()>;  // seconds since 1970
    // When the sign-in state is first read from the store: at construction, or by the caller
    // through readStoredSignIn() (a keyring may take long to answer, so an interface thread
    // leaves the read to a background one).
    enum class StoreRead { atConstruction, byCaller };

    // Sends nothing. A missing configuration lets every network operation fail with
    // OAuthError(notConfigured). Until the store has been read the state is signed out.
    LockitOAuthService(std::optional<LockitServiceConfiguration> configuration, SecretStore& store,
                       WebAuthenticationSession& session, Clock clock = {},
                       HttpClient http = HttpClient(), StoreRead read = StoreRead::atConstruction);

    State state() const;
    // Called after every change of the state (outside the service's lock).
    void setObserver(std::function<void(const State&)> observer);

    // Re-reads the store: signed in when an access token is stored (expiry not considered).
    bool revalidateSignInState();
    // Reads whether an access token is stored and the account's e-mail, and publishes them.
    void readStoredSignIn();
    // The access token, refreshed first when it expires within a minute or its expiry is
    // unknown. Throws OAuthError (notSignedIn, tokenRequestFailed, …) or HttpTransportError.
    std::string currentBearerToken();
    // The whole interactive sign-in; on success looks up the account's e-mail.
    void signIn();
    // Deletes the four stored entries; nothing is sent to the service.
    void signOut();
    // Fills accountEmail from the service's user record; failures are swallowed.
    void refreshAccountEmail();

    // A REST client on the configured service whose bearer provider is this service.
    LockitNetworkClient makeClient();

    // Steps, public for tests.
    std::string buildAuthorizationURL(const std::string& state, const PKCE& pkce) const;
    TokenResponse exchange(const std::string& code, const PKCE& pkce);
    std::string refreshToken();
    bool isExpired(double marginSeconds) const;
    // The percent-decoded value of the first query item of that exact name.
    static std::optional<std::string> queryParam(std::string_view url, std::string_view name);
    // application/x-www-form-urlencoded: letters, digits and "*-._" stay, a space becomes "+",
    // everything else %XX (so "+", "&" and "=" inside a value survive the trip).
    static std::string formEncode(const std::vector<std::pair<std::string, std::string>>& body);

  private:
    const LockitServiceConfiguration& configuration() const;
    TokenResponse tokenRequest(const std::vector<std::pair<std::string, std::string>>& body);
    void persist(const TokenResponse& answer);
    void deleteStoredTokens();
    template <class Change>
    void update(Change change);

    std::optional<LockitServiceConfiguration> configuration_;
    SecretStore& store_;
    WebAuthenticationSession& session_;
    Clock clock_;
    HttpClient http_;

    mutable std::mutex stateMutex_;
    State state_;
    std::function<void(const State&)> observer_;

    std::mutex refreshMutex_;
    std::optional<std::shared_future<std::string>> refreshInFlight_;
};

}  // namespace korvel
