#include "core/services/metadata/lockit_oauth_service.h"

#include <openssl/rand.h>
#include <openssl/sha.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <charconv>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/platform/base64.h"
#include "core/platform/system_log.h"
#include "core/platform/user_defaults.h"
#include "core/platform/uuid.h"
#include "services/metadata/metadata_text.h"
#include "utilities/ascii_text.h"

extern char** environ;

namespace korvel {

namespace {

constexpr std::string_view kLogCategory = "oauth";

void log(SystemLog::Level level, const std::string& line) {
    SystemLog::write(kLogCategory, level, line);
}

std::string base64url(std::string_view bytes) {
    std::string out;
    for (const char c : base64Encode(bytes)) {
        if (c == '=') continue;
        out += c == '+' ? '-' : c == '/' ? '_' : c;
    }
    return out;
}

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        unsigned value = 0;
        if (i + 2 >= text.size()) return std::nullopt;
        const auto [end, error] =
            std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        if (error != std::errc() || end != text.data() + i + 3) return std::nullopt;
        out += static_cast<char>(value);
        i += 2;
    }
    return out;
}

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string secondsText(double seconds) {
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds);
    return error == std::errc() ? std::string(buffer.data(), end) : std::string("0");
}

double systemNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A short description of a failure for the log: kinds and statuses, never bodies or values.
std::string logDescription(const std::exception& error) {
    if (const auto* oauth = dynamic_cast<const OAuthError*>(&error)) {
        if (oauth->kind() == OAuthError::Kind::tokenRequestFailed) {
            return "token endpoint answered HTTP " + std::to_string(oauth->status());
        }
        return oauth->what();
    }
    if (dynamic_cast<const HttpTransportError*>(&error)) {
        return std::string("transfer failed: ") + error.what();
    }
    if (const auto* lockit = dynamic_cast<const LockitError*>(&error)) return lockit->what();
    if (dynamic_cast<const LockitDecodeError*>(&error)) return "answer did not decode";
    return "unexpected failure";
}

std::string messageFor(OAuthError::Kind kind) {
    switch (kind) {
        case OAuthError::Kind::tokenRequestFailed:
            return "Lockit token endpoint returned HTTP";
        case OAuthError::Kind::notSignedIn:
            return "Not signed in to LockitNetwork. Open Settings → LockitNetwork to sign in.";
        case OAuthError::Kind::userCancelled:
            return "Sign-in was cancelled.";
        case OAuthError::Kind::stateMismatch:
            return "Authorization state mismatch — possible interception. Try again.";
        case OAuthError::Kind::missingAuthCode:
            return "Lockit didn't return an authorization code. Try signing in again.";
        case OAuthError::Kind::keychainWriteFailed:
            return "Signed in with LockitNetwork, but the access token couldn't be saved to the "
                   "keyring. Please try again.";
        case OAuthError::Kind::unknown:
            return "Unknown OAuth error.";
        case OAuthError::Kind::notConfigured:
            return "LockitNetwork is not configured: set its base URL, client ID and client "
                   "secret (lockit.apiBaseURL, lockit.clientID, lockit.clientSecret).";
    }
    return "Unknown OAuth error.";
}

}  // namespace

// --- configuration ---

std::optional<LockitServiceConfiguration> LockitServiceConfiguration::load(
    const UserDefaults& defaults) {
    const auto setting = [&defaults](const char* variable, const char* key) {
        const std::string fromEnvironment = env(variable);
        return !fromEnvironment.empty() ? fromEnvironment : defaults.stringValue(key);
    };
    LockitServiceConfiguration configuration{
        setting("KORVEL_LOCKIT_API_BASE_URL", "lockit.apiBaseURL"),
        setting("KORVEL_LOCKIT_CLIENT_ID", "lockit.clientID"),
        setting("KORVEL_LOCKIT_CLIENT_SECRET", "lockit.clientSecret")};
    if (configuration.apiBaseURL.empty() || configuration.clientID.empty() ||
        configuration.clientSecret.empty()) {
        return std::nullopt;
    }
    if (!isAcceptableBaseURL(configuration.apiBaseURL)) {
        log(SystemLog::Level::error,
            "The LockitNetwork base URL is not an https URL; sign-in stays off");
        return std::nullopt;
    }
    return configuration;
}

bool LockitServiceConfiguration::isAcceptableBaseURL(std::string_view url) {
    return isSecureOrLoopbackURL(url);
}

std::string LockitServiceConfiguration::authorizeURL() const {
    std::string base = apiBaseURL;
    while (base.ends_with('/')) base.pop_back();
    return base + "/oauth/authorize";
}

std::string LockitServiceConfiguration::tokenURL() const {
    std::string base = apiBaseURL;
    while (base.ends_with('/')) base.pop_back();
    return base + "/oauth/access-token";
}

// --- errors and proof keys ---

OAuthError::OAuthError(Kind kind) : OAuthError(kind, 0, {}, messageFor(kind)) {}

OAuthError::OAuthError(Kind kind, long status, std::string body, const std::string& message)
    : std::runtime_error(message), kind_(kind), status_(status), body_(std::move(body)) {}

OAuthError OAuthError::tokenRequestFailed(long status, std::string body) {
    const std::string message =
        messageFor(Kind::tokenRequestFailed) + " " + std::to_string(status) + ": " + body;
    return OAuthError(Kind::tokenRequestFailed, status, std::move(body), message);
}

OAuthError OAuthError::keyringUnavailable(const std::string& reason) {
    return OAuthError(Kind::keychainWriteFailed, 0, {},
                      "KorvelSync keeps the LockitNetwork sign-in in the desktop's keyring, and no keyring "
                      "answers (" + reason + "). Start one (GNOME Keyring or KWallet, as the Secret Service) "
                      "and sign in again; the sign-in is never kept anywhere else.");
}

OAuthError OAuthError::keyringRefused(const std::string& reason) {
    return OAuthError(Kind::keychainWriteFailed, 0, {},
                      "Signed in with LockitNetwork, but the keyring did not keep the access token (" + reason +
                          "). Check that the desktop's keyring is set up and unlocked, then sign in again; the "
                          "sign-in is never kept anywhere else.");
}

PKCE PKCE::generate() {
    std::array<unsigned char, 64> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw std::runtime_error("The system's random generator failed");
    }
    return fromVerifier(
        base64url(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

PKCE PKCE::fromVerifier(std::string verifier) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(),
           digest.data());
    std::string challenge =
        base64url(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
    return {std::move(verifier), std::move(challenge)};
}

// --- browser session ---

BrowserAuthenticationSession::BrowserAuthenticationSession(std::chrono::seconds timeout,
                                                           std::vector<std::string> opener)
    : timeout_(timeout), opener_(std::move(opener)) {}

std::string BrowserAuthenticationSession::authenticate(const std::string& url,
                                                       const std::string& callbackScheme) {
    {
        std::lock_guard lock(mutex_);
        // A cancel that came before this sign-in began waiting (the window closed while the
        // sign-in was still starting on its worker) ends it here, before the browser opens.
        if (std::exchange(cancelled_, false)) throw OAuthError(OAuthError::Kind::userCancelled);
        waitingScheme_ = ascii::lowerCased(callbackScheme);
        callback_.reset();
    }
    std::vector<std::string> arguments = opener_;
    arguments.push_back(url);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (argv.size() < 2 ||
        ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::lock_guard lock(mutex_);
        waitingScheme_.reset();
        throw std::runtime_error("Could not open the sign-in page in the web browser");
    }
    // The opener may hand over to the browser and return, or stay until it closes.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();

    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout_, [this] { return callback_.has_value() || cancelled_; });
    waitingScheme_.reset();
    cancelled_ = false;  // spent on this sign-in
    if (!callback_) throw OAuthError(OAuthError::Kind::userCancelled);
    return *std::exchange(callback_, std::nullopt);
}

bool BrowserAuthenticationSession::deliverCallback(const std::string& url) {
    std::lock_guard lock(mutex_);
    if (!waitingScheme_ || !ascii::lowerCased(url).starts_with(*waitingScheme_ + ":")) {
        return false;
    }
    callback_ = url;
    waitingScheme_.reset();
    changed_.notify_all();
    return true;
}

void BrowserAuthenticationSession::cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    changed_.notify_all();
}

// --- the service ---

LockitOAuthService::LockitOAuthService(std::optional<LockitServiceConfiguration> configuration,
                                       SecretStore& store, WebAuthenticationSession& session,
                                       Clock clock, HttpClient http, StoreRead read)
    : configuration_(std::move(configuration)),
      store_(store),
      session_(session),
      clock_(clock ? std::move(clock) : Clock(systemNow)),
      http_(http) {
    if (read == StoreRead::atConstruction) {
        state_.isSignedIn = store_.read(kAccessTokenKey).has_value();
        state_.accountEmail = store_.read(kAccountEmailKey);
    }
}

void LockitOAuthService::readStoredSignIn() {
    const bool present = store_.read(kAccessTokenKey).has_value();
    std::optional<std::string> email = store_.read(kAccountEmailKey);
    update([&](State& s) {
        s.isSignedIn = present;
        s.accountEmail = std::move(email);
    });
}

LockitOAuthService::State LockitOAuthService::state() const {
    std::lock_guard lock(stateMutex_);
    return state_;
}

void LockitOAuthService::setObserver(std::function<void(const State&)> observer) {
    std::lock_guard lock(stateMutex_);
    observer_ = std::move(observer);
}

template <class Change>
void LockitOAuthService::update(Change change) {
    std::unique_lock lock(stateMutex_);
    change(state_);
    const State snapshot = state_;
    const auto observer = observer_;
    lock.unlock();
    if (observer) observer(snapshot);
}

const LockitServiceConfiguration& LockitOAuthService::configuration() const {
    if (!configuration_) throw OAuthError(OAuthError::Kind::notConfigured);
    return *configuration_;
}

bool LockitOAuthService::revalidateSignInState() {
    const bool present = store_.read(kAccessTokenKey).has_value();
    if (present != state().isSignedIn) update([present](State& s) { s.isSignedIn = present; });
    return present;
}

std::string LockitOAuthService::currentBearerToken() {
    const std::optional<std::string> token = store_.read(kAccessTokenKey);
    if (!token) {
        update([](State& s) { s.isSignedIn = false; });
        throw OAuthError(OAuthError::Kind::notSignedIn);
    }
    if (!isExpired(kRefreshMarginSeconds)) return *token;

    std::unique_lock lock(refreshMutex_);
    if (refreshInFlight_) {
        const std::shared_future<std::string> inFlight = *refreshInFlight_;
        lock.unlock();
        return inFlight.get();
    }
    // A refresh may have finished between the look above and taking the lock.
    if (!isExpired(kRefreshMarginSeconds)) {
        if (std::optional<std::string> fresh = store_.read(kAccessTokenKey)) return *fresh;
    }
    std::promise<std::string> promise;
    const std::shared_future<std::string> result = promise.get_future().share();
    refreshInFlight_ = result;
    lock.unlock();
    try {
        promise.set_value(refreshToken());
    } catch (...) {
        promise.set_exception(std::current_exception());
    }
    lock.lock();
    refreshInFlight_.reset();
    lock.unlock();
    return result.get();
}

std::string LockitOAuthService::refreshToken() {
    const std::optional<std::string> refresh = store_.read(kRefreshTokenKey);
    if (!refresh) throw OAuthError(OAuthError::Kind::notSignedIn);
    TokenResponse answer;
    try {
        answer = tokenRequest({{"grant_type", "refresh_token"}, {"refresh_token", *refresh}});
    } catch (const OAuthError& error) {
        const bool refused = error.kind() == OAuthError::Kind::tokenRequestFailed &&
                             (error.status() == 400 || error.status() == 401);
        if (refused) {
            log(SystemLog::Level::error, "Token refresh refused (HTTP " +
                                             std::to_string(error.status()) + "); signing out");
            signOut();
        }
        throw;
    }
    persist(answer);
    log(SystemLog::Level::info, "Access token refreshed");
    return answer.access_token;
}

void LockitOAuthService::signIn() {
    update([](State& s) {
        s.isAuthenticating = true;
        s.lastError.reset();
    });
    try {
        configuration();  // fails first when the service is not configured
        // Then when the tokens could not be kept: before the browser, not after the user
        // signed in there.
        if (const std::optional<std::string> reason = store_.unavailable())
            throw OAuthError::keyringUnavailable(*reason);
        const PKCE pkce = PKCE::generate();
        const std::string state = Uuid::random().toString();
        log(SystemLog::Level::info, "Sign-in started");
        const std::string callback = session_.authenticate(
            buildAuthorizationURL(state, pkce), std::string(kCallbackURLScheme));
        const std::optional<std::string> returnedState = queryParam(callback, "state");
        if (!returnedState || *returnedState != state) {
            throw OAuthError(OAuthError::Kind::stateMismatch);
        }
        const std::optional<std::string> code = queryParam(callback, "code");
        if (!code) throw OAuthError(OAuthError::Kind::missingAuthCode);
        persist(exchange(*code, pkce));
        const bool signedIn = store_.read(kAccessTokenKey).has_value();
        update([signedIn](State& s) { s.isSignedIn = signedIn; });
        if (!signedIn) throw OAuthError(OAuthError::Kind::keychainWriteFailed);
    } catch (const std::exception& error) {
        log(SystemLog::Level::error, "Sign-in failed: " + logDescription(error));
        const std::string message = error.what();
        update([&message](State& s) {
            s.isAuthenticating = false;
            s.lastError = message;
        });
        throw;
    }
    log(SystemLog::Level::info, "Signed in");
    refreshAccountEmail();
    update([](State& s) { s.isAuthenticating = false; });
}

void LockitOAuthService::signOut() {
    deleteStoredTokens();
    update([](State& s) {
        s.isSignedIn = false;
        s.accountEmail.reset();
    });
}

void LockitOAuthService::deleteStoredTokens() {
    for (const std::string_view key :
         {kAccessTokenKey, kRefreshTokenKey, kExpiresAtKey, kAccountEmailKey}) {
        store_.remove(key);
    }
}

void LockitOAuthService::refreshAccountEmail() {
    if (!state().isSignedIn) return;
    LockitUser user;
    try {
        user = makeClient().currentUser();
    } catch (const std::exception& error) {
        log(SystemLog::Level::info, "Account look-up failed: " + logDescription(error));
        return;
    }
    std::string candidate = user.email ? metadata_text::trimWhitespace(*user.email) : std::string();
    if (candidate.empty()) candidate = user.login.value_or("");
    if (candidate.empty()) return;
    store_.save(candidate, kAccountEmailKey);
    update([&candidate](State& s) { s.accountEmail = candidate; });
}

LockitNetworkClient LockitOAuthService::makeClient() {
    return LockitNetworkClient(
        configuration().apiBaseURL, [this] { return currentBearerToken(); }, http_);
}

std::string LockitOAuthService::buildAuthorizationURL(const std::string& state,
                                                      const PKCE& pkce) const {
    const LockitServiceConfiguration& config = configuration();
    return config.authorizeURL() + "?" +
           formEncode({{"response_type", "code"},
                       {"client_id", config.clientID},
                       {"state", state},
                       {"redirect_uri", std::string(kRedirectURI)},
                       {"code_challenge", pkce.challenge},
                       {"code_challenge_method", "S256"}});
}

TokenResponse LockitOAuthService::exchange(const std::string& code, const PKCE& pkce) {
    return tokenRequest({{"grant_type", "authorization_code"},
                         {"code", code},
                         {"redirect_uri", std::string(kRedirectURI)},
                         {"code_verifier", pkce.verifier}});
}

TokenResponse LockitOAuthService::tokenRequest(
    const std::vector<std::pair<std::string, std::string>>& body) {
    const LockitServiceConfiguration& config = configuration();
    HttpRequest request{
        "POST",
        config.tokenURL(),
        {{"Content-Type", "application/x-www-form-urlencoded"},
         {"Authorization", "Basic " + base64Encode(config.clientID + ":" + config.clientSecret)}},
        formEncode(body)};
    const HttpResponse response = http_.send(request);
    if (response.status != 200) {
        throw OAuthError::tokenRequestFailed(
            response.status, metadata_text::isValidUtf8(response.body) ? response.body : "");
    }
    nlohmann::json answer;
    try {
        answer = nlohmann::json::parse(response.body);
    } catch (const nlohmann::json::parse_error&) {
        throw LockitDecodeError("token answer: not JSON");
    }
    return TokenResponse::fromJson(answer);
}

void LockitOAuthService::persist(const TokenResponse& answer) {
    if (!store_.save(answer.access_token, kAccessTokenKey)) {
        if (const std::optional<std::string> reason = store_.unavailable())
            throw OAuthError::keyringUnavailable(*reason);
        if (const std::optional<std::string> reason = store_.saveProblem())
            throw OAuthError::keyringRefused(*reason);
        throw OAuthError(OAuthError::Kind::keychainWriteFailed);
    }
    if (answer.refresh_token) store_.save(*answer.refresh_token, kRefreshTokenKey);
    double lifetime = answer.expires_in ? static_cast<double>(*answer.expires_in)
                                        : kDefaultLifetimeSeconds;
    lifetime = std::min(lifetime, kMaxLifetimeSeconds);
    store_.save(secondsText(clock_() + lifetime), kExpiresAtKey);
}

bool LockitOAuthService::isExpired(double marginSeconds) const {
    const std::optional<std::string> stored = store_.read(kExpiresAtKey);
    if (!stored) return true;
    const std::optional<double> expiresAt = ascii::wholeNumber(*stored);
    if (!expiresAt || std::isnan(*expiresAt)) return true;
    return *expiresAt <= clock_() + marginSeconds;
}

std::optional<std::string> LockitOAuthService::queryParam(std::string_view url,
                                                         std::string_view name) {
    const size_t question = url.find('?');
    if (question == std::string_view::npos) return std::nullopt;
    std::string_view query = url.substr(question + 1);
    query = query.substr(0, query.find('#'));
    for (const std::string_view item : ascii::nonEmptyPieces(query, '&')) {
        const size_t equals = item.find('=');
        const std::optional<std::string> itemName = percentDecoded(item.substr(0, equals));
        if (!itemName || *itemName != name) continue;
        if (equals == std::string_view::npos) return std::nullopt;
        return percentDecoded(item.substr(equals + 1));
    }
    return std::nullopt;
}

std::string LockitOAuthService::formEncode(
    const std::vector<std::pair<std::string, std::string>>& body) {
    const auto encode = [](std::string_view text) {
        std::string out = metadata_text::percentEncoded(text, [](unsigned char c) {
            return metadata_text::isAsciiAlphanumeric(c) || c == '*' || c == '-' || c == '.' ||
                   c == '_' || c == ' ';
        });
        std::replace(out.begin(), out.end(), ' ', '+');
        return out;
    };
    std::string out;
    for (const auto& [key, value] : body) {
        if (!out.empty()) out += '&';
        out += encode(key) + "=" + encode(value);
    }
    return out;
}

}  // namespace korvel
