#include "core/services/metadata/lockit_network_client.h"

#include <gtest/gtest.h>

#include "metadata/local_http_server.h"

namespace korvel {
namespace {

using testing::LocalHttpServer;
using Response = LocalHttpServer::Response;

TEST(LockitNetworkClient, SendsAuthorisedRequestsUnderTheBasePath) {
    LocalHttpServer server([](const LocalHttpServer::Request& request) -> Response {
        if (request.path() == "/v1/projects") return {200, R"([{"uuid":"p/1?","name":"Film"}])"};
        if (request.path() == "/v1/projects/p%2F1%3F/projectdays") {
            return {200, R"([{"uuid":"d 1","day":1},{"uuid":"..","day":2}])"};
        }
        if (request.path() == "/v1/projects/p%2F1%3F/projectdays/%2E%2E/matchClips") {
            return {200, R"({"matches":{"A.mov":{"clipName":"A"}}})"};
        }
        if (request.path() == "/v1/user") return {200, R"({"uuid":"u","email":"a@b"})"};
        return {404, ""};
    });
    int tokenCalls = 0;
    const LockitNetworkClient client(server.baseURL() + "/v1/", [&tokenCalls] {
        ++tokenCalls;
        return std::string("token-1");
    });
    const auto projects = client.listProjects();
    ASSERT_EQ(projects.size(), 1u);
    const auto days = client.listShootingDays(projects[0].uuid);
    ASSERT_EQ(days.size(), 2u);
    const ClipMatchResponse matches = client.matchClips(projects[0].uuid, days[1].uuid, {"A.mov"});
    EXPECT_EQ(matches.matches->at("A.mov")->clipName, "A");
    EXPECT_EQ(client.matchClips(projects[0].uuid, days[1].uuid, {}).matches->size(), 1u);
    EXPECT_EQ(client.currentUser().email, "a@b");
    EXPECT_EQ(tokenCalls, 5);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 5u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.headers.at("authorization"), "Bearer token-1");
        EXPECT_EQ(request.headers.at("accept"), "application/json");
    }
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].headers.count("content-type"), 0u);
    EXPECT_EQ(requests[2].method, "POST");
    EXPECT_EQ(requests[2].headers.at("content-type"), "application/json");
    EXPECT_EQ(requests[2].body, R"(["A.mov"])");
    EXPECT_EQ(requests[3].body, "[]");
}

TEST(LockitNetworkClient, MapsStatusesToErrors) {
    int status = 200;
    std::string body = "[]";
    LocalHttpServer server([&](const LocalHttpServer::Request&) { return Response{status, body}; });
    const LockitNetworkClient client(server.baseURL(), [] { return std::string("t"); });

    const auto kindOf = [&]() -> std::optional<LockitError> {
        try {
            client.listProjects();
        } catch (const LockitError& error) {
            return error;
        }
        return std::nullopt;
    };
    status = 299;
    EXPECT_FALSE(kindOf());
    status = 401;
    body = "";
    ASSERT_TRUE(kindOf());
    EXPECT_EQ(kindOf()->kind(), LockitError::Kind::unauthorized);
    EXPECT_STREQ(kindOf()->what(), "Lockit access token rejected — sign in again");
    for (const int failing : {300, 403, 500}) {
        status = failing;
        ASSERT_TRUE(kindOf()) << failing;
        EXPECT_EQ(kindOf()->kind(), LockitError::Kind::httpError);
        EXPECT_EQ(kindOf()->statusCode(), failing);
        EXPECT_EQ(std::string(kindOf()->what()), "LockitNetwork HTTP error: " + std::to_string(failing));
    }
    status = 204;
    body = "";
    EXPECT_THROW(client.listProjects(), LockitDecodeError);
    status = 200;
    body = R"([{"uuid":"p"}])";
    EXPECT_THROW(client.listProjects(), LockitDecodeError);
}

TEST(LockitNetworkClient, AFailingBearerProviderSendsNothing) {
    LocalHttpServer server([](const LocalHttpServer::Request&) { return Response{200, "[]"}; });
    const LockitNetworkClient client(server.baseURL(),
                                     []() -> std::string { throw std::runtime_error("no token"); });
    EXPECT_THROW(client.listProjects(), std::runtime_error);
    EXPECT_THROW(client.matchClips("p", "d", {"a"}), std::runtime_error);
    EXPECT_TRUE(server.requests().empty());
}

TEST(LockitNetworkClient, ReportsTransportFailures) {
    std::string deadURL;
    {
        LocalHttpServer server([](const LocalHttpServer::Request&) { return Response{}; });
        deadURL = server.baseURL();
    }
    const LockitNetworkClient client(deadURL, [] { return std::string("t"); });
    EXPECT_THROW(client.currentUser(), HttpTransportError);
}

TEST(LockitNetworkClient, EncodesPathSegments) {
    EXPECT_EQ(LockitNetworkClient::encodePathSegment("6F9619FF-8B86-D011-B42D-00CF4FC964FF"),
              "6F9619FF-8B86-D011-B42D-00CF4FC964FF");
    EXPECT_EQ(LockitNetworkClient::encodePathSegment("a/b?c#d e%"), "a%2Fb%3Fc%23d%20e%25");
    EXPECT_EQ(LockitNetworkClient::encodePathSegment(".."), "%2E%2E");
    EXPECT_EQ(LockitNetworkClient::encodePathSegment("\xC3\xA9"), "%C3%A9");
}

}  // namespace
}  // namespace korvel
