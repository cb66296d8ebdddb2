#include "core/services/metadata/lockit_records.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace korvel {
namespace {

using nlohmann::json;

TEST(LockitRecords, DecodeListsStrictly) {
    const std::vector<std::pair<std::string, bool>> projectLists = {
        {R"([{"uuid":"p1","name":"Film","isSeries":null,"createdAt":"2024"}])", true},
        {R"([{"uuid":"p1","name":"Film"},{"uuid":"p2"}])", false},
        {R"([{"uuid":"p1","name":null}])", false},
        {R"([{"uuid":"p1","name":"Film","isSeries":"yes"}])", false},
        {R"([{"UUID":"p1","name":"Film"}])", false},
        {R"({"uuid":"p1","name":"Film"})", false},
        {"[]", true},
    };
    for (const auto& [text, ok] : projectLists) {
        if (ok) {
            EXPECT_NO_THROW(LockitProject::listFromJson(json::parse(text))) << text;
        } else {
            EXPECT_THROW(LockitProject::listFromJson(json::parse(text)), LockitDecodeError) << text;
        }
    }
    const auto projects = LockitProject::listFromJson(json::parse(projectLists[0].first));
    EXPECT_EQ(projects[0].id(), "p1");
    EXPECT_EQ(projects[0].isSeries, std::nullopt);

    const std::vector<std::pair<std::string, bool>> days = {
        {R"([{"uuid":"d"}])", true},
        {R"([{"uuid":"d","date":null}])", true},
        {R"([{"uuid":"d","day":7.0}])", true},
        {R"([{"uuid":"d","day":"7"}])", false},
        {R"([{"uuid":"d","day":7.5}])", false},
        {R"([{"uuid":"d","date":"2024-05-01"}])", false},
        {R"([{"uuid":"d","date":{"year":2024,"month":5}}])", false},
    };
    for (const auto& [text, ok] : days) {
        if (ok) {
            EXPECT_NO_THROW(LockitShootingDay::listFromJson(json::parse(text))) << text;
        } else {
            EXPECT_THROW(LockitShootingDay::listFromJson(json::parse(text)), LockitDecodeError)
                << text;
        }
    }
}

TEST(LockitRecords, ShootingDayLabel) {
    const auto label = [](const char* text) {
        return LockitShootingDay::fromJson(json::parse(text)).label();
    };
    EXPECT_EQ(label(R"({"uuid":"d"})"), "?");
    EXPECT_EQ(label(R"({"uuid":"d","prefix":"SD","day":7,"suffix":"A"})"), "SD7A");
    EXPECT_EQ(label(R"({"uuid":"d","day":12})"), "12");
    EXPECT_EQ(label(R"({"uuid":"d","prefix":"Day ","day":3})"), "Day 3");
    EXPECT_EQ(label(R"({"uuid":"d","day":-2,"date":{"year":2024,"month":5,"day":1}})"), "-2");
}

TEST(LockitRecords, ClipMatchResponseKeepsNullMatchesAndRoundTrips) {
    const json body = json::parse(R"({
      "matches": {
        "A001C003.mov": {"uuid":"c1","scene":{"number":12,"sets":[{"name":"Kitchen"}],
                         "insideOutside":"INT"},"take":{"number":3,"isPickup":false},
                         "preformatted":{"scene":"12A","take":"3","tags":["night","rain"]},
                         "camera":{"name":"A"},"slate":{"comment":"wide"},
                         "episode":{"number":2}},
        "A001C004.mov": null
      },
      "unmatched": [{}]
    })");
    const ClipMatchResponse response = ClipMatchResponse::fromJson(body);
    ASSERT_TRUE(response.matches);
    ASSERT_EQ(response.matches->size(), 2u);
    EXPECT_FALSE(response.matches->at("A001C004.mov"));
    const LockitClip& clip = *response.matches->at("A001C003.mov");
    EXPECT_EQ(clip.scene->number, 12);
    EXPECT_EQ(clip.scene->sets->at(0).name, "Kitchen");
    EXPECT_EQ(clip.preformatted->tags, (std::vector<std::string>{"night", "rain"}));
    EXPECT_EQ(response.unmatched->at(0), LockitClip{});
    EXPECT_EQ(ClipMatchResponse::fromJson(response.toJson()), response);
    EXPECT_TRUE(response.toJson()["matches"]["A001C004.mov"].is_null());
    EXPECT_EQ(ClipMatchResponse::fromJson(json::object()), ClipMatchResponse{});
    EXPECT_THROW(ClipMatchResponse::fromJson(json::parse(R"({"matches":{"a":{"scene":"12"}}})")),
                 LockitDecodeError);
    const auto sets = ClipMatchResponse::fromJson(
        json::parse(R"({"unmatched":[{"scene":{"sets":[]}},{"scene":{"sets":null}}]})"));
    EXPECT_EQ(sets.unmatched->at(0).scene->sets, std::vector<LockitClip::Set>{});
    EXPECT_EQ(sets.unmatched->at(1).scene->sets, std::nullopt);
}

TEST(LockitRecords, EncodingLeavesAbsentFieldsOut) {
    LockitUser user{"u1", std::nullopt, "karl"};
    EXPECT_EQ(user.toJson(), json::parse(R"({"uuid":"u1","login":"karl"})"));
    EXPECT_EQ(LockitUser::fromJson(user.toJson()), user);
    EXPECT_EQ(TokenResponse::fromJson(json::parse(R"({"access_token":"a","expires_in":3600})"))
                  .expires_in,
              3600);
    EXPECT_THROW(TokenResponse::fromJson(json::parse(R"({"token_type":"bearer"})")),
                 LockitDecodeError);
}

}  // namespace
}  // namespace korvel
