#include "core/services/metadata/lockit_sync.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/services/metadata/lockit_oauth_service.h"
#include "metadata/local_http_server.h"
#include "metadata/memory_secret_store.h"

namespace korvel {
namespace {

using Fields = std::map<std::string, std::string>;
using testing::LocalHttpServer;
using Response = LocalHttpServer::Response;

SyncGroup group(const std::string& filename) {
    return SyncGroup(Uuid::random(),
                     MediaAsset(Uuid::random(), "/camera/" + filename, AssetKind::video), {},
                     MatchStatus::mos());
}

ClipMatchResponse response(const char* text) {
    return ClipMatchResponse::fromJson(nlohmann::json::parse(text));
}

class NoBrowser final : public WebAuthenticationSession {
  public:
    std::string authenticate(const std::string&, const std::string&) override {
        throw OAuthError(OAuthError::Kind::userCancelled);
    }
};

TEST(LockitSync, ComposesTakes) {
    using LockitSync::composedTake;
    EXPECT_EQ(composedTake(" 12 ", "3"), "12-3");
    EXPECT_EQ(composedTake(" ", "3"), "3");
    EXPECT_EQ(composedTake("12", std::nullopt), "12");
    EXPECT_EQ(composedTake(std::nullopt, "\t"), std::nullopt);
}

TEST(LockitSync, BuildsMetadataFromTheFirstPresentSource) {
    const auto full = response(R"({"matches":{"A.mov":{
        "scene":{"number":12,"content":" Dinner ","insideOutside":"INT/NIGHT",
                 "sets":[{"name":"Kitchen"},{"name":"Hall"}]},
        "slate":{"comment":"wide"},"take":{"number":3,"comment":""},"episode":{"number":2},
        "camera":{"label":"A-Cam"},
        "preformatted":{"scene":"12A","shot":"1","take":"3","takeComment":"good",
                        "tags":["night","rain"],"episode":"E02"}}}})");
    EXPECT_EQ(LockitSync::metadataFor(*full.matches->at("A.mov")),
              (Fields{{"scene", "12A"},          {"take", "1-3"},          {"shotDescription", "wide"},
                      {"intExtDayNight", "INT/NIGHT"}, {"sceneContent", "Dinner"}, {"setName", "Kitchen"},
                      {"tags", "night, rain"},   {"episode", "2"},         {"cameraName", "A-Cam"}}));
    // A present but blank source hides its fallback and gives no key.
    const auto blank = response(R"({"matches":{"A.mov":{"scene":{"number":7},
        "preformatted":{"scene":"  "},"take":{"number":4}}}})");
    EXPECT_EQ(LockitSync::metadataFor(*blank.matches->at("A.mov")), (Fields{{"take", "4"}}));
}

TEST(LockitSync, AppliesMatchesByFileName) {
    std::vector<SyncGroup> groups = {group("A.mov"), group("B.mov"), group("C.mov"), group("D.mov")};
    groups[1].lockitMetadata = Fields{{"scene", "old"}, {"tags", "old"}};
    groups[2].lockitMetadata = Fields{{"scene", "kept"}};
    const auto matches = response(R"({"matches":{
        "A.mov":{"take":{"number":1}}, "B.mov":{"scene":{"number":5}},
        "C.mov":{"scene":{"content":"  "}}, "D.mov":null, "Z.mov":{"take":{"number":9}}}})");
    EXPECT_EQ(LockitSync::applyLockitMatches(matches, groups), 2);
    EXPECT_EQ(groups[0].lockitMetadata, (Fields{{"take", "1"}}));
    EXPECT_EQ(groups[1].lockitMetadata, (Fields{{"scene", "5"}}));  // earlier keys dropped
    EXPECT_EQ(groups[2].lockitMetadata, (Fields{{"scene", "kept"}}));
    EXPECT_FALSE(groups[3].lockitMetadata);
    EXPECT_EQ(LockitSync::applyLockitMatches(ClipMatchResponse{}, groups), 0);
}

class LockitSyncRun : public ::testing::Test {
  protected:
    int failOnDay = 0;  // the day (1-based) whose match request answers failStatus
    int failStatus = 401;
    std::vector<std::string> dayIDs = {"d1", "d2", "d3"};
    LocalHttpServer server{[this](const LocalHttpServer::Request& request) -> Response {
        if (request.path() == "/projects/p1/projectdays") {
            nlohmann::json days = nlohmann::json::array();
            for (size_t i = 0; i < dayIDs.size(); ++i) {
                days.push_back({{"uuid", dayIDs[i]}, {"prefix", "SD"}, {"day", i + 1}});
            }
            return {200, days.dump()};
        }
        for (size_t i = 0; i < dayIDs.size(); ++i) {
            if (request.path() != "/projects/p1/projectdays/" + dayIDs[i] + "/matchClips") continue;
            if (static_cast<int>(i) + 1 == failOnDay) return {failStatus, ""};
            const auto names = nlohmann::json::parse(request.body);
            nlohmann::json matches = nlohmann::json::object();
            // Day n knows the n-th file name.
            if (i < names.size()) matches[names[i].get<std::string>()] = {{"take", {{"number", i + 1}}}};
            return {200, nlohmann::json{{"matches", matches}}.dump()};
        }
        return {404, ""};
    }};
    testing::MemorySecretStore store;
    NoBrowser browser;
    LockitOAuthService service{LockitServiceConfiguration{server.baseURL(), "id", "secret"}, store,
                               browser, [] { return 1000.0; }};

    void SetUp() override {
        store.items = {{"lockit.accessToken", "t"},
                       {"lockit.refreshToken", "r"},
                       {"lockit.expiresAt", "999999"}};
        service.revalidateSignInState();
    }
};

TEST_F(LockitSyncRun, MatchesDayByDayUntilEveryClipHasMetadata) {
    std::vector<SyncGroup> groups = {group("A.mov"), group("B.mov")};
    EXPECT_EQ(LockitSync::run(service, "p1", groups),
              "✓ Matched 2 of 2 clips with LockitNetwork (shooting day(s): SD1, SD2; checked 3 "
              "days).");
    EXPECT_EQ(server.count("/projects/p1/projectdays/d3/matchClips"), 0u);
    EXPECT_EQ(groups[1].lockitMetadata, (Fields{{"take", "2"}}));
}

TEST_F(LockitSyncRun, ReportsNoMatchesWithAnExample) {
    std::vector<SyncGroup> none;
    EXPECT_EQ(LockitSync::run(service, "p1", none),
              "No matches across all 3 shooting days.\n• Clips sent: 0, example: —\nSince not a "
              "single day matched, it's a filename-format mismatch: Lockit likely knows the clips "
              "under different names (e.g. without extension, or .mxf instead of .mov). Tell me "
              "how a clip is named in LockitNetwork and I'll adjust the matching.");
    EXPECT_EQ(server.count("/projects/p1/projectdays/d1/matchClips"), 1u);
}

TEST_F(LockitSyncRun, A401SignsOutAndKeepsEarlierDays) {
    std::vector<SyncGroup> groups = {group("A.mov"), group("B.mov"), group("C.mov"), group("D.mov")};
    failOnDay = 3;
    EXPECT_EQ(LockitSync::run(service, "p1", groups),
              "Not authorized (401). Please sign in again in Settings → Metadata.");
    EXPECT_TRUE(groups[0].hasLockitMetadata());
    EXPECT_TRUE(groups[1].hasLockitMetadata());
    EXPECT_FALSE(groups[2].hasLockitMetadata());
    EXPECT_TRUE(store.items.empty());
    EXPECT_FALSE(service.state().isSignedIn);
    // Signed out now: the next run stops before asking anything.
    const size_t asked = server.requests().size();
    EXPECT_EQ(LockitSync::run(service, "p1", groups),
              "Not signed in to LockitNetwork. Settings → Metadata → “Sign In with LockitNetwork”.");
    EXPECT_EQ(server.requests().size(), asked);
}

TEST_F(LockitSyncRun, ReportsOtherFailuresAndMissingProjects) {
    std::vector<SyncGroup> groups = {group("A.mov")};
    failOnDay = 1;
    failStatus = 500;
    EXPECT_EQ(LockitSync::run(service, "p1", groups), "LockitNetwork server error HTTP 500.");
    EXPECT_EQ(LockitSync::run(service, "", groups),
              "No Lockit project assigned. Assign one to the folder (= production) first, via "
              "the “Lockit” pill on the folder header.");
    dayIDs.clear();
    EXPECT_EQ(LockitSync::run(service, "p1", groups),
              "The Lockit project has no shooting days (projectdays). Sync not possible.");
    EXPECT_EQ(LockitSync::run(service, "unknown", groups),
              "LockitNetwork server error HTTP 404.");
}

}  // namespace
}  // namespace korvel
