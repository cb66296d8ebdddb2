// What the HTTP client lets through: addresses that keep credentials off the wire in clear, and
// answers no longer than the caller can use.
#include "core/platform/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>

#include "metadata/local_http_server.h"
#include "support/local_port.h"

namespace korvel {
namespace {

using testing::LocalHttpServer;

TEST(HttpClientTest, OnlyHttpsOrPlainHttpToThisMachinePasses) {
    struct Case {
        const char* url;
        bool accepted;
    };
    const Case cases[] = {
        {"https://lockit.example/api", true},
        {"HTTPS://lockit.example", true},
        {"http://127.0.0.1:8080/api", true},
        {"http://localhost", true},
        {"http://LOCALHOST:9/x", true},
        {"http://[::1]:80/", true},
        // The host libcurl connects to decides, not the text the address starts with.
        {"http://localhost:1@example.invalid/", false},
        {"http://localhost@example.invalid/", false},
        {"http://127.0.0.1:x@example.invalid:80/api", false},
        {"http://[::1]@example.invalid/", false},
        {"http://127.0.0.1.example.invalid/", false},
        {"http://localhost.example.invalid/", false},
        {"http://example.invalid/", false},
        {"ftp://localhost/", false},
        {"https://", false},
        {"https:///path", false},
        {"localhost", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isSecureOrLoopbackURL(c.url), c.accepted) << c.url;
}

TEST(HttpClientTest, AnAnswerOverTheRequestsBoundIsRefused) {
    const std::string big(200'000, 'x');
    LocalHttpServer server([&](const LocalHttpServer::Request&) -> LocalHttpServer::Response { return {200, big}; });
    const HttpClient client;
    HttpRequest request{"GET", server.baseURL() + "/answer", {}, {}};
    request.maxResponseBytes = big.size();
    EXPECT_EQ(client.send(request).body, big);

    request.maxResponseBytes = big.size() - 1;
    try {
        client.send(request);
        ADD_FAILURE() << "an answer over the bound was taken";
    } catch (const HttpTransportError& error) {
        EXPECT_STREQ(error.what(), "The server's answer is longer than the 199999 bytes this request accepts");
    }
    // Without a bound of its own a request takes at most a mebibyte.
    const std::string huge(HttpRequest::kDefaultMaxResponseBytes + 1, 'y');
    LocalHttpServer flooding([&](const LocalHttpServer::Request&) -> LocalHttpServer::Response { return {200, huge}; });
    EXPECT_THROW(client.send({"GET", flooding.baseURL() + "/answer", {}, {}}), HttpTransportError);
}

// No server, or one that never answers: the request ends within the client's bounds and says
// where it could not go and what to check, as every feature that talks to a server shows it.
TEST(HttpClientTest, AServerThatCannotBeReachedIsNamedWithWhatToCheck) {
    const HttpClient client(HttpClient::Timeouts{std::chrono::seconds(1), std::chrono::seconds(2)});
    const testing::LocalPort refusing(false);
    const testing::LocalPort silent(true);
    const std::pair<std::string, std::string> cases[] = {
        {refusing.url(), "Could not reach 127.0.0.1 (Couldn't connect to server). Check the network connection, "
                         "then try again."},
        {silent.url(), "Could not reach 127.0.0.1 (Timeout was reached). Check the network connection, then "
                       "try again."},
    };
    for (const auto& [url, message] : cases) {
        try {
            client.send({"GET", url, {}, {}});
            ADD_FAILURE() << url << " answered";
        } catch (const HttpTransportError& error) {
            EXPECT_EQ(error.what(), message) << url;
        }
    }
}

}  // namespace
}  // namespace korvel
