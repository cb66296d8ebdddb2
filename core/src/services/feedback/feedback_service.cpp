#include "core/services/feedback/feedback_service.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>

#include "core/platform/user_defaults.h"
#include "core/platform/uuid.h"
#include "core/utilities/app_storage_helper.h"
#include "services/metadata/metadata_text.h"
#include "utilities/ascii_text.h"

namespace korvel {
namespace fs = std::filesystem;
namespace {

constexpr size_t kBodyCharactersShown = 200;

// The first `count` code points of valid UTF-8 text.
std::string prefixCharacters(const std::string& text, size_t count) {
    size_t end = 0;
    for (size_t seen = 0; end < text.size() && seen < count; ++seen) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    return text.substr(0, end);
}

std::string describe(FeedbackError::Kind kind) {
    switch (kind) {
        case FeedbackError::Kind::notConfigured:
            return "Feedback is not configured: set the feedback server's address "
                   "(feedback.serverURL) in the settings.";
        case FeedbackError::Kind::invalidURL:
            return "Invalid feedback URL";
        case FeedbackError::Kind::invalidResponse:
            return "Invalid response from feedback server";
        case FeedbackError::Kind::httpError:
            break;
    }
    return "HTTP error";
}

// https with a host, or plain http to this machine (a local server standing in).
bool isAcceptableURL(std::string_view url) {
    return isSecureOrLoopbackURL(url);
}

struct Member {
    std::string_view name;
    const std::string* value;
};

std::array<Member, 6> membersOf(const FeedbackPayload& payload) {
    return {{{"text", &payload.text},
             {"user_name", &payload.userName},
             {"app_version", &payload.appVersion},
             {"os_version", &payload.osVersion},
             {"app_module", &payload.appModule},
             {"diagnose", &payload.diagnose}}};
}

std::string osReleasePrettyName() {
    std::ifstream file("/etc/os-release");
    std::string line;
    while (std::getline(file, line)) {
        if (!line.starts_with("PRETTY_NAME=")) continue;
        std::string value = line.substr(12);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return value;
    }
    return {};
}

std::string settingText(const UserDefaults& defaults, std::string_view key) {
    return defaults.object(key) ? defaults.stringValue(key) : "\u2014";
}

std::string flagText(const UserDefaults& defaults, std::string_view key) {
    return defaults.boolValue(key, false) ? "true" : "false";
}

size_t entryCount(const fs::path& folder) {
    size_t count = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        ++count;
    }
    return error ? 0 : count;
}

std::string localDateTime(Date now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) > 0 ? text : "";
}

bool startsValue(std::string_view line, size_t i) {
    return i == 0 || std::string_view(" \t:=(\"'").find(line[i - 1]) != std::string_view::npos;
}

// Where the first absolute path (or file URL) of a line starts, or npos.
size_t pathStart(std::string_view line) {
    for (size_t i = 0; i < line.size(); ++i) {
        if (!startsValue(line, i)) continue;
        const std::string_view rest = line.substr(i);
        if (rest.starts_with("file:///")) return i;
        if (rest.starts_with("~/") && rest.size() > 2) return i;
        if (rest.size() > 1 && rest[0] == '/' && rest[1] != '/' && rest[1] != ' ' &&
            rest[1] != '\t') {
            return i;
        }
    }
    return std::string_view::npos;
}

std::string shortenedLine(std::string_view line) {
    const size_t start = pathStart(line);
    if (start == std::string_view::npos) return std::string(line);
    std::string_view path = line.substr(start);
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    const std::string_view name =
        slash == std::string_view::npos || slash + 1 == path.size() ? path : path.substr(slash + 1);
    return std::string(line.substr(0, start)) + std::string(name);
}

}  // namespace

// --- errors ---

FeedbackError::FeedbackError(Kind kind, long status, std::string body, const std::string& message)
    : std::runtime_error(message), kind_(kind), status_(status), body_(std::move(body)) {}

FeedbackError FeedbackError::notConfigured() {
    return {Kind::notConfigured, 0, {}, describe(Kind::notConfigured)};
}

FeedbackError FeedbackError::invalidURL() {
    return {Kind::invalidURL, 0, {}, describe(Kind::invalidURL)};
}

FeedbackError FeedbackError::invalidResponse() {
    return {Kind::invalidResponse, 0, {}, describe(Kind::invalidResponse)};
}

FeedbackError FeedbackError::httpError(long status, std::string body) {
    if (!metadata_text::isValidUtf8(body)) body.clear();
    const std::string message =
        "HTTP " + std::to_string(status) + ": " + prefixCharacters(body, kBodyCharactersShown);
    return {Kind::httpError, status, std::move(body), message};
}

// --- configuration ---

std::optional<FeedbackConfiguration> FeedbackConfiguration::load(const UserDefaults& defaults) {
    FeedbackConfiguration configuration{
        metadata_text::trimWhitespace(defaults.stringValue(kServerURLKey)),
        metadata_text::trimWhitespace(defaults.stringValue(kAPIKeyKey))};
    if (configuration.serverURL.empty()) return std::nullopt;
    return configuration;
}

std::string FeedbackConfiguration::recordsURL() const {
    std::string base = serverURL;
    while (base.ends_with('/')) base.pop_back();
    return base + std::string(kRecordsPath);
}

// --- sending ---

FeedbackService::FeedbackService(std::optional<FeedbackConfiguration> configuration,
                                 HttpClient http)
    : configuration_(std::move(configuration)), http_(std::move(http)) {}

std::string FeedbackService::send(const FeedbackPayload& payload) const {
    if (!configuration_) throw FeedbackError::notConfigured();
    HttpRequest request;
    request.method = "POST";
    request.url = configuration_->recordsURL();
    if (!isAcceptableURL(request.url)) throw FeedbackError::invalidURL();
    if (payload.screenshotPNG) {
        const std::string boundary = std::string(kBoundaryPrefix) + Uuid::random().toString();
        request.headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary);
        request.body = multipartBody(payload, *payload.screenshotPNG, boundary);
    } else {
        request.headers.emplace_back("Content-Type", "application/json");
        request.body = jsonBody(payload);
    }
    if (!configuration_->apiKey.empty()) {
        request.headers.emplace_back("Authorization", "Bearer " + configuration_->apiKey);
    }
    // An empty value removes the header: servers that never answer "100 Continue" would
    // otherwise hold a large upload for a second.
    request.headers.emplace_back("Expect", "");

    const HttpResponse response = http_.send(request);
    if (response.status < 200 || response.status > 299) {
        throw FeedbackError::httpError(response.status, response.body);
    }
    const nlohmann::json reply = nlohmann::json::parse(response.body, nullptr, false);
    if (reply.is_object()) {
        const auto id = reply.find("id");
        if (id != reply.end() && id->is_string()) return id->get<std::string>();
    }
    throw FeedbackError::invalidResponse();
}

std::string FeedbackService::jsonBody(const FeedbackPayload& payload) {
    nlohmann::json object = nlohmann::json::object();
    for (const Member& member : membersOf(payload)) object[member.name] = *member.value;
    return formatJson(object, JsonStyle::compact);
}

std::string FeedbackService::multipartBody(const FeedbackPayload& payload,
                                           const std::vector<uint8_t>& screenshot,
                                           std::string_view boundary) {
    const std::string delimiter = "--" + std::string(boundary) + "\r\n";
    std::string body;
    for (const Member& member : membersOf(payload)) {
        body += delimiter;
        body += "Content-Disposition: form-data; name=\"" + std::string(member.name) + "\"\r\n\r\n";
        body += *member.value + "\r\n";
    }
    body += delimiter;
    body += "Content-Disposition: form-data; name=\"screenshot\"; filename=\"feedback.png\"\r\n";
    body += "Content-Type: image/png\r\n\r\n";
    body.append(screenshot.begin(), screenshot.end());
    body += "\r\n--" + std::string(boundary) + "--\r\n";
    return body;
}

// --- what is sent ---

FeedbackPayload FeedbackService::payload(const FeedbackDraft& draft, const std::string& report) {
    std::string diagnose = report;
    if (!metadata_text::trimWhitespace(draft.liveDiagnostics).empty()) {
        diagnose += "\n\n" + draft.liveDiagnostics;
    }
    return {draft.text,           draft.includeUserName ? loginName() : std::string(),
            draft.appVersion,     osVersion(),
            module(draft.origin), shortenPaths(diagnose),
            draft.screenshotPNG};
}

std::string FeedbackService::preview(const FeedbackPayload& payload) {
    std::string text;
    for (const Member& member : membersOf(payload)) {
        const std::string& value = *member.value;
        text += std::string(member.name) + ":";
        if (value.empty()) {
            text += " (empty)\n";
        } else if (value.find('\n') != std::string::npos) {
            text += "\n" + value + "\n\n";
        } else {
            text += " " + value + "\n";
        }
    }
    if (payload.screenshotPNG) {
        text += "screenshot: feedback.png, " + std::to_string(payload.screenshotPNG->size()) +
                " bytes (PNG image)\n";
    } else {
        text += "screenshot: none\n";
    }
    return text;
}

std::string FeedbackService::module(std::string_view origin) {
    const std::string trimmed = metadata_text::trimWhitespace(origin);
    if (trimmed.empty()) return std::string(kAppName);
    return std::string(kAppName) + " \u2013 " + trimmed;
}

std::string FeedbackService::osVersion() {
    utsname system{};
    const std::string kernel =
        ::uname(&system) == 0 ? std::string(system.sysname) + " " + system.release : "Linux";
    const std::string name = osReleasePrettyName();
    return name.empty() ? kernel : name + ", " + kernel;
}

std::string FeedbackService::loginName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        return found->pw_name;
    }
    const char* user = std::getenv("USER");
    return user != nullptr ? user : "";
}

std::string FeedbackService::shortenPaths(std::string_view text) {
    std::string out;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        out += shortenedLine(text.substr(start, end - start));
        if (end == text.size()) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

std::string FeedbackService::diagnosticsReport(const UserDefaults& defaults,
                                               const std::string& appVersion, Date now) {
    const fs::path support = AppStorageHelper::applicationSupportDirectory();
    std::error_code error;
    const bool modelInstalled = fs::exists(support / "BanditV2.mlpackage", error);
    const std::vector<std::string> lines{
        "=== Korvel Plintar Diagnostics ===",
        "Date: " + localDateTime(now),
        "App: " + appVersion + "  \u00B7  " + osVersion(),
        "\nSettings:",
        "  Aggressiveness: " + settingText(defaults, "smartAudio.aggressiveness"),
        "  Block Granularity: " + settingText(defaults, "smartAudio.blockMode"),
        "  Loudness Target: " + settingText(defaults, "smartAudio.loudnessTargetDB"),
        "  apply Smart Audio (playback): " + flagText(defaults, "playback.applySmartAudio"),
        "  Developer Mode: " + flagText(defaults, "developerMode"),
        "  Bandit enabled: " + flagText(defaults, "smartAudio.banditEnabled"),
        "  Clip Naming: " + settingText(defaults, "clipNamingSource"),
        "\nStored sessions: " + std::to_string(entryCount(AppStorageHelper::sessionsDirectory())),
        "Presets: " + std::to_string(entryCount(AppStorageHelper::presetsDirectory())),
        std::string("Bandit model installed: ") + (modelInstalled ? "yes" : "no"),
    };
    std::string report;
    for (const std::string& line : lines) report += (report.empty() ? "" : "\n") + line;
    return report;
}

}  // namespace korvel
