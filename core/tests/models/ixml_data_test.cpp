#include "core/models/ixml_data.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(IXMLDataTest, CircledAndWildTrackFlags) {
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {"TRUE", true}, {"true", true}, {"True", true},
        {"YES", false}, {"1", false},   {std::nullopt, false},
    };
    for (const auto& [text, expected] : cases) {
        IXMLData data;
        data.circled = text;
        data.wildTrack = text;
        EXPECT_EQ(data.isCircled(), expected) << text.value_or("(absent)");
        EXPECT_EQ(data.isWildTrack(), expected) << text.value_or("(absent)");
    }
}

TEST(IXMLDataTest, JsonLeavesAbsentTextsOutAndRequiresTracks) {
    EXPECT_EQ(IXMLData{}.toJson(), (nlohmann::json{{"tracks", nlohmann::json::array()}}));
    EXPECT_EQ(IXMLData::fromJson(IXMLData{}.toJson()), IXMLData{});

    const IXMLData scene = IXMLData::fromJson(
        {{"scene", "12A"}, {"tracks", nlohmann::json::array()}, {"take", nullptr}, {"unknown", 5}});
    EXPECT_EQ(scene.scene, "12A");
    EXPECT_FALSE(scene.take || scene.tape || scene.note || scene.project || scene.circled ||
                 scene.wildTrack || scene.timecodeRate);
    try {
        IXMLData::fromJson({{"scene", "12A"}});
        FAIL() << "decoded without tracks";
    } catch (const JsonDecodeError& error) {
        EXPECT_EQ(error.kind(), JsonDecodeError::Kind::keyNotFound);
        EXPECT_EQ(error.path(), "tracks");
    }
    EXPECT_THROW(IXMLData::fromJson({{"scene", 12}, {"tracks", nlohmann::json::array()}}),
                 JsonDecodeError);
}

TEST(IXMLDataTest, TracksRoundTripInOrder) {
    IXMLData data{"1",     "2",        "T01",
                  "note",  "Film",     "TRUE",
                  "FALSE", "23.976ND", {{0, "Mix"}, {-3, "Boom"}, {7, "Lav 1"}},
                  "F1"};
    const IXMLData back = IXMLData::fromJson(data.toJson());
    EXPECT_EQ(back, data);
    EXPECT_EQ(back.tracks[1].channelIndex, -3);

    IXMLData reordered = data;
    std::swap(reordered.tracks[0], reordered.tracks[1]);
    EXPECT_NE(reordered, data);

    try {
        IXMLData::fromJson({{"tracks", {{{"channelIndex", 1.5}, {"name", "x"}}}}});
        FAIL() << "fractional channel index accepted";
    } catch (const JsonDecodeError& error) {
        EXPECT_EQ(error.path(), "tracks[0].channelIndex");
    }
}

TEST(MediaFileMetadataTest, OnlyTheUrlIsRequired) {
    MediaFileMetadata metadata;
    metadata.url = "/media/A001.mov";
    metadata.width = 1920;
    const nlohmann::json json = metadata.toJson();
    EXPECT_EQ(json, (nlohmann::json{{"url", "file:///media/A001.mov"}, {"width", 1920}}));
    const MediaFileMetadata back = MediaFileMetadata::fromJson(json);
    EXPECT_EQ(back.url, metadata.url);
    EXPECT_EQ(back.width, 1920);
    EXPECT_FALSE(back.height.has_value());
    EXPECT_THROW(MediaFileMetadata::fromJson({{"width", 1}}), JsonDecodeError);
}

}  // namespace
}  // namespace korvel
