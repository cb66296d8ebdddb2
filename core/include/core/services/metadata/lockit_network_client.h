#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/http_client.h"
#include "core/services/metadata/lockit_records.h"

namespace korvel {

// A refused request. what() gives the texts callers show.
class LockitError : public std::runtime_error {
  public:
    enum class Kind { httpError, invalidResponse, unauthorized };

    static LockitError httpError(long statusCode);
    static LockitError invalidResponse();
    static LockitError unauthorized();

    Kind kind() const { return kind_; }
    long statusCode() const { return statusCode_; }  // for httpError

  private:
    LockitError(Kind kind, long statusCode, const std::string& text)
        : std::runtime_error(text), kind_(kind), statusCode_(statusCode) {}
    Kind kind_;
    long statusCode_;
};

// The REST client of the Lockit Network service. Every request asks the bearer provider for
// the access token first (a provider that throws ends the call before anything is sent) and
// is exactly one request: no retry, no refresh on 401, no paging. Identifiers are
// percent-encoded as path segments. Status 401 throws `unauthorized`, any other status
// outside 200–299 `httpError`; a body that does not decode throws LockitDecodeError and a
// failed transfer HttpTransportError. Safe to use from several threads at once.
class LockitNetworkClient {
  public:
    using BearerProvider = std::function<std::string()>;

    // `baseURL` is the API's base (its own path stays in front of every request path).
    LockitNetworkClient(std::string baseURL, BearerProvider bearerProvider,
                        HttpClient http = HttpClient());

    // GET /projects
    std::vector<LockitProject> listProjects() const;
    // GET /projects/{project}/projectdays
    std::vector<LockitShootingDay> listShootingDays(const std::string& projectID) const;
    // POST /projects/{project}/projectdays/{day}/matchClips with the names as a JSON array.
    ClipMatchResponse matchClips(const std::string& projectID, const std::string& shootingDayID,
                                 const std::vector<std::string>& filenames) const;
    // GET /user
    LockitUser currentUser() const;

    const std::string& baseURL() const { return baseURL_; }

    // Letters, digits and "-._~" stay; everything else becomes %XX (so "/", "?" and "#" cannot
    // change the request), and the segments "." and ".." are escaped whole.
    static std::string encodePathSegment(std::string_view segment);

  private:
    std::string url(const std::vector<std::string_view>& segments) const;
    std::string send(HttpRequest request) const;

    std::string baseURL_;
    BearerProvider bearerProvider_;
    HttpClient http_;
};

}  // namespace korvel
