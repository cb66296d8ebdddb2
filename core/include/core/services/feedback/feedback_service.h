#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/http_client.h"
#include "core/platform/json_file.h"

// Feedback from the feedback sheet to the maker's feedback server, where each submission
// becomes one record of the records collection "feedback". Nothing about the server is built
// in: its address and an optional key are the settings `feedback.serverURL` and
// `feedback.apiKey`, and without an address every send fails with "not configured".
//
// A submission carries six texts (text, user_name, app_version, os_version, app_module,
// diagnose) and an optional PNG screenshot. What leaves the machine is decided by the person:
// the login name travels only when they allow it, and every file path in the diagnostics is
// cut down to its file name. `preview()` renders exactly what `send()` will send, for the sheet
// to show before anything goes out.
namespace korvel {

class UserDefaults;

class FeedbackError : public std::runtime_error {
  public:
    enum class Kind { notConfigured, invalidURL, httpError, invalidResponse };

    static FeedbackError notConfigured();
    static FeedbackError invalidURL();
    // "HTTP <status>: <the body's first 200 characters>".
    static FeedbackError httpError(long status, std::string body);
    static FeedbackError invalidResponse();

    Kind kind() const { return kind_; }
    long status() const { return status_; }
    const std::string& body() const { return body_; }

  private:
    FeedbackError(Kind kind, long status, std::string body, const std::string& message);
    Kind kind_;
    long status_;
    std::string body_;
};

// The six texts and the screenshot, exactly as they are sent.
struct FeedbackPayload {
    std::string text;
    std::string userName;
    std::string appVersion;
    std::string osVersion;
    std::string appModule;
    std::string diagnose;
    std::optional<std::vector<uint8_t>> screenshotPNG;
};

// What the person chose in the sheet; `FeedbackService::payload` turns it into a payload.
struct FeedbackDraft {
    std::string text;              // sent as typed, not trimmed
    bool includeUserName = false;  // the login name travels only when this is set
    std::string appVersion;        // the application's version text
    std::string origin;            // where the sheet was opened ("Menu"); see module()
    std::string liveDiagnostics;   // the open session's summary; appended when not blank
    std::optional<std::vector<uint8_t>> screenshotPNG;
};

// Where the server is. `serverURL` is the server's origin (the records path is appended);
// https, or http to the loopback address where a local server stands in.
struct FeedbackConfiguration {
    static constexpr std::string_view kServerURLKey = "feedback.serverURL";
    static constexpr std::string_view kAPIKeyKey = "feedback.apiKey";
    static constexpr std::string_view kRecordsPath = "/api/collections/feedback/records";

    std::string serverURL;
    // Sent as "Authorization: Bearer <key>" when not empty; never logged or previewed.
    std::string apiKey;

    // From the settings; none when no server address is set.
    static std::optional<FeedbackConfiguration> load(const UserDefaults& defaults);
    // <server without trailing "/">/api/collections/feedback/records.
    std::string recordsURL() const;
};

class FeedbackService {
  public:
    static constexpr std::string_view kAppName = "Korvel Plintar";
    static constexpr std::string_view kBoundaryPrefix = "----KSFeedback-";

    // No configuration: every send fails with FeedbackError::notConfigured.
    explicit FeedbackService(std::optional<FeedbackConfiguration> configuration,
                             HttpClient http = HttpClient({std::chrono::seconds(60),
                                                           std::chrono::seconds(300)}));

    bool isConfigured() const { return configuration_.has_value(); }

    // POSTs the payload to the records collection and returns the "id" of the record the
    // server created. Without a screenshot the body is a compact JSON object with exactly the
    // six text members; with one it is multipart form data (boundary "----KSFeedback-" and a
    // new upper-case UUID). Throws FeedbackError (not configured, a URL that is not https or
    // loopback http, a status outside 200–299, a 2xx reply that is not a JSON object with a
    // text "id") and HttpTransportError when no answer comes. Thread-safe; keeps nothing.
    std::string send(const FeedbackPayload& payload) const;

    // The payload a draft becomes: user_name empty unless allowed, the module label from the
    // origin, and the diagnostics report followed (after two line feeds) by the live
    // diagnostics when those are not blank, with every path shortened to its file name.
    static FeedbackPayload payload(const FeedbackDraft& draft, const std::string& report);

    // Exactly what send() transmits, for a person to read: each of the six members with its
    // value, then the screenshot's file name and size when there is one.
    static std::string preview(const FeedbackPayload& payload);

    static std::string jsonBody(const FeedbackPayload& payload);
    static std::string multipartBody(const FeedbackPayload& payload,
                                     const std::vector<uint8_t>& screenshot,
                                     std::string_view boundary);

    // "Korvel Plintar – <origin>" (an en dash), or the name alone when the origin is blank.
    static std::string module(std::string_view origin);
    // The system's name and version: the PRETTY_NAME of /etc/os-release and the kernel
    // release, "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64".
    static std::string osVersion();
    // The login name of the user running the application.
    static std::string loginName();

    // Every absolute path in the text cut to its last component: from a "/" (or "~/" or
    // "file://") that starts a value (at a line's start or after a blank, ":", "=", "(" or a
    // quotation mark) to the end of its line, only what follows the last "/" stays.
    static std::string shortenPaths(std::string_view text);

    // The diagnostics report: application and system versions, the main settings, the number
    // of stored sessions and presets and whether the stem model is installed, one item per
    // line. Reads the settings store and the application-support folder; never fails.
    static std::string diagnosticsReport(const UserDefaults& defaults,
                                         const std::string& appVersion, Date now);

  private:
    std::optional<FeedbackConfiguration> configuration_;
    HttpClient http_;
};

}  // namespace korvel
