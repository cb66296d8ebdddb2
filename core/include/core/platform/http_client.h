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
};

struct HttpResponse {
    long status = 0;
    HttpHeaders headers;  // names as received
    std::string body;

    // The first header of that name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
};

// No answer: no connection, a time-out, a TLS failure. what() is libcurl's description.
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

    // Sends one request and returns whatever status came back. Throws HttpTransportError.
    // Safe to call from several threads at once.
    HttpResponse send(const HttpRequest& request) const;

    const Timeouts& timeouts() const { return timeouts_; }

  private:
    Timeouts timeouts_;
};

// Whether a service may be reached at this address: https with a host, or plain http to this
// machine (a local server standing in). Credentials and feedback never travel in the clear.
bool isSecureOrLoopbackURL(std::string_view url);

}  // namespace korvel
