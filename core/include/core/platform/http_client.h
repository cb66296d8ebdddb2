#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// HTTP requests through libcurl. TLS peers and host names are always verified, redirects are
// not followed and only http and https are spoken. Every transfer is bounded: it fails when
// no data moves for `idle` or when the whole transfer takes longer than `total`.
namespace korvel {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;
    std::string body;
    // The largest answer body the caller can use; a longer one fails the request.
    size_t maxResponseBytes = kDefaultMaxResponseBytes;

    static constexpr size_t kDefaultMaxResponseBytes = 1024 * 1024;
};

struct HttpResponse {
    long status = 0;
    HttpHeaders headers;  // names as received
    std::string body;

    // The first header of that name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
};

// No usable answer: no connection, a time-out, a TLS failure (what() names the server and
// gives libcurl's description; when the server could not be reached at all it says to check
// the network connection), or an answer longer than the request allows.
class HttpTransportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class HttpClient {
  public:
    struct Timeouts {
        std::chrono::seconds idle{30};
        std::chrono::seconds total{120};
    };

    HttpClient();
    explicit HttpClient(Timeouts timeouts) : timeouts_(timeouts) {}

    // Sends one request and returns whatever status came back. Throws HttpTransportError, also
    // for an answer body over the request's `maxResponseBytes` or header lines over 256 KiB.
    // Safe to call from several threads at once.
    HttpResponse send(const HttpRequest& request) const;

    const Timeouts& timeouts() const { return timeouts_; }

  private:
    Timeouts timeouts_;
};

// A transfer libcurl could not finish, as its user can act on it: the server it went to, then
// libcurl's description of `curlCode` (a CURLcode); when the server could not be reached at
// all, "Could not reach <host> (<description>)" and the advice to check the network
// connection. For other failures `detail`, libcurl's fuller account when it gave one, stands
// in for the description.
std::string transportFailureMessage(int curlCode, std::string_view url, std::string_view detail = {});

// The scheme (lower case) and the host of an absolute URL, read as libcurl reads it when it
// connects (user information, port and path set apart); none when it does not parse or libcurl
// cannot be loaded.
struct URLParts {
    std::string scheme;
    std::string host;
};
std::optional<URLParts> parseURL(std::string_view url);

// Whether a service may be reached at this address: https with a host, or plain http to this
// machine (a local server standing in). Credentials and feedback never travel in the clear.
// The host compared is the one libcurl would connect to.
bool isSecureOrLoopbackURL(std::string_view url);

}  // namespace korvel
