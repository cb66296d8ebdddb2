#include "core/platform/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string>

#include "platform/curl_library.h"
#include "utilities/ascii_text.h"

namespace korvel {

namespace {

void initialiseCurlOnce() {
    if (!lazy::curl().load()) {
        throw HttpTransportError("HTTP is not available: " + lazy::curl().problem());
    }
    static std::once_flag once;
    std::call_once(once, [] { lazy::http().curl_global_init(CURL_GLOBAL_DEFAULT); });
}

constexpr size_t kMaxHeaderBytes = 256 * 1024;

struct Reception {
    HttpResponse& response;
    size_t maxBodyBytes;
    size_t headerBytes = 0;
    bool tooLong = false;
};

size_t appendBody(char* data, size_t size, size_t count, void* target) {
    auto& reception = *static_cast<Reception*>(target);
    const size_t bytes = size * count;
    if (bytes > reception.maxBodyBytes - reception.response.body.size()) {
        reception.tooLong = true;
        return 0;  // makes libcurl stop with a write error
    }
    reception.response.body.append(data, bytes);
    return bytes;
}

// Keeps the header lines of the last response (a 100 Continue answer comes first).
size_t appendHeader(char* data, size_t size, size_t count, void* target) {
    auto& reception = *static_cast<Reception*>(target);
    reception.headerBytes += size * count;
    if (reception.headerBytes > kMaxHeaderBytes) {
        reception.tooLong = true;
        return 0;
    }
    auto& headers = reception.response.headers;
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) headers.clear();
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
            value.remove_prefix(1);
        }
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n' ||
                                  value.back() == ' ')) {
            value.remove_suffix(1);
        }
        headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    return size * count;
}

struct CurlDeleter {
    void operator()(CURL* curl) const { lazy::http().curl_easy_cleanup(curl); }
    void operator()(curl_slist* list) const { lazy::http().curl_slist_free_all(list); }
};

}  // namespace

HttpClient::HttpClient() : timeouts_() {}

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    const std::string wanted = ascii::lowerCased(name);
    for (const auto& [key, value] : headers) {
        if (ascii::lowerCased(key) == wanted) return value;
    }
    return std::nullopt;
}

HttpResponse HttpClient::send(const HttpRequest& request) const {
    initialiseCurlOnce();
    const std::unique_ptr<CURL, CurlDeleter> curl(lazy::http().curl_easy_init());
    if (!curl) throw HttpTransportError("Could not start an HTTP transfer");
    std::unique_ptr<curl_slist, CurlDeleter> headerList;
    for (const auto& [name, value] : request.headers) {
        const std::string line = name + ": " + value;
        curl_slist* extended = lazy::http().curl_slist_append(headerList.get(), line.c_str());
        if (!extended) throw HttpTransportError("Could not build the request headers");
        headerList.release();
        headerList.reset(extended);
    }

    HttpResponse response;
    CURL* handle = curl.get();
    lazy::http().curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    lazy::http().curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    lazy::http().curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    lazy::http().curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    lazy::http().curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    lazy::http().curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    lazy::http().curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT,
                                  static_cast<long>(timeouts_.idle.count()));
    lazy::http().curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    lazy::http().curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                                  static_cast<long>(timeouts_.idle.count()));
    lazy::http().curl_easy_setopt(handle, CURLOPT_TIMEOUT,
                                  static_cast<long>(timeouts_.total.count()));
    lazy::http().curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (request.method == "HEAD") lazy::http().curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    if (!request.body.empty() || request.method == "POST" || request.method == "PUT") {
        lazy::http().curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
        lazy::http().curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                                      static_cast<curl_off_t>(request.body.size()));
    }
    lazy::http().curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());
    Reception reception{response, request.maxResponseBytes};
    // An announced length over the bound is refused before the body is read.
    lazy::http().curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE,
                                  static_cast<curl_off_t>(request.maxResponseBytes));
    lazy::http().curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendBody);
    lazy::http().curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reception);
    lazy::http().curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, appendHeader);
    lazy::http().curl_easy_setopt(handle, CURLOPT_HEADERDATA, &reception);

    const CURLcode result = lazy::http().curl_easy_perform(handle);
    if (reception.tooLong || result == CURLE_FILESIZE_EXCEEDED) {
        throw HttpTransportError("The server's answer is longer than the " +
                                 std::to_string(request.maxResponseBytes) +
                                 " bytes this request accepts");
    }
    if (result != CURLE_OK) throw HttpTransportError(transportFailureMessage(result, request.url));
    lazy::http().curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

std::string transportFailureMessage(int curlCode, std::string_view url, std::string_view detail) {
    const auto result = static_cast<CURLcode>(curlCode);
    const std::optional<URLParts> parts = parseURL(url);
    const std::string server = parts && !parts->host.empty() ? parts->host : "the server";
    const std::string cause = lazy::http().curl_easy_strerror(result);
    switch (result) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
            return "Could not reach " + server + " (" + cause +
                   "). Check the network connection, then try again.";
        default:
            return server + ": " + (detail.empty() ? cause : std::string(detail));
    }
}

std::optional<URLParts> parseURL(std::string_view text) {
    if (!lazy::curl().load()) return std::nullopt;
    const lazy::CurlFunctions& curl = lazy::http();
    const std::unique_ptr<CURLU, decltype(curl.curl_url_cleanup)> url(curl.curl_url(),
                                                                      curl.curl_url_cleanup);
    const std::string copy(text);
    if (!url || copy.find('\0') != std::string::npos ||
        lazy::http().curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    URLParts parts;
    for (auto [part, out] : {std::pair{CURLUPART_SCHEME, &parts.scheme},
                             std::pair{CURLUPART_HOST, &parts.host}}) {
        char* value = nullptr;
        if (lazy::http().curl_url_get(url.get(), part, &value, 0) != CURLUE_OK) return std::nullopt;
        *out = value;
        lazy::http().curl_free(value);
    }
    parts.scheme = ascii::lowerCased(parts.scheme);
    return parts;
}

bool isSecureOrLoopbackURL(std::string_view url) {
    // An address without a host ("https:///x") is refused as written, whatever a lenient
    // parser would make of it.
    const size_t authority = url.find("://");
    if (authority == std::string_view::npos || url.substr(authority + 3).starts_with('/')) return false;
    const std::optional<URLParts> parts = parseURL(url);
    if (!parts || parts->host.empty()) return false;
    if (parts->scheme == "https") return true;
    const std::string host = ascii::lowerCased(parts->host);
    return parts->scheme == "http" && (host == "127.0.0.1" || host == "localhost" || host == "[::1]");
}

}  // namespace korvel
