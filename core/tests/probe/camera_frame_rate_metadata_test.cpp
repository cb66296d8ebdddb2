#include "core/services/probe/camera_frame_rate_metadata.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace korvel {
namespace {

ContainerMetadataItem text(std::string key, std::string value) {
    return ContainerMetadataItem{std::move(key), std::nullopt, std::nullopt, std::move(value)};
}
ContainerMetadataItem number(std::string key, double value) {
    return ContainerMetadataItem{std::move(key), std::nullopt, value, std::nullopt};
}

MediaAsset videoAsset() { return MediaAsset(Uuid::random(), "/clips/A001.mov", AssetKind::video); }

TEST(CameraFrameRateMetadataTest, LoadDoubleValueReadsNumbersThenWholeTexts) {
    struct Case {
        ContainerMetadataItem item;
        std::optional<double> expected;
    };
    const std::vector<Case> cases = {
        {number("k", 48), 48.0},
        {ContainerMetadataItem{"k", std::nullopt, 50.0, std::string("60")}, 50.0},
        {text("k", "119.88"), 119.88},
        {text("k", "1.2e2"), 120.0},
        {text("k", "+24"), 24.0},
        {text("k", "120 fps"), std::nullopt},
        {text("k", " 24"), std::nullopt},
        {text("k", "23,976"), std::nullopt},
        {text("k", "+-24"), std::nullopt},
        {text("k", ""), std::nullopt},
        {ContainerMetadataItem{"k", std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CameraFrameRateMetadata::loadDoubleValue(c.item), c.expected)
            << c.item.stringValue.value_or("<none>");
    }
}

TEST(CameraFrameRateMetadataTest, KeysAreMatchedByWordAfterLowercasing) {
    struct Case {
        std::vector<ContainerMetadataItem> items;
        std::optional<double> sensor, project;
        bool projectFromMetadata;
    };
    const std::vector<Case> cases = {
        {{number("com.vendor.camera.SensorFPS", 120)}, 120.0, std::nullopt, false},
        {{text("sensor_fps", "119.88")}, 119.88, std::nullopt, false},
        {{text("sensor_fps", "120 fps")}, 30.0, std::nullopt, false},  // unreadable: keeps 30
        {{number("SensorFps", 48), number("x.sensorfps", 96)}, 96.0, std::nullopt, false},
        {{number("com.x.PlaybackFrameRate", 24), number("com.x.RecordFrameRate", 96)},
         96.0,
         24.0,
         true},
        {{number("com.x.CaptureFrameRate", 60), number("com.x.MasterFPS", 25)}, 60.0, 25.0, true},
        {{number("FrameRate", 60)}, 30.0, std::nullopt, false},
        {{number("sensorfps_projectfps", 50)}, 50.0, 50.0, true},
        {{ContainerMetadataItem{"", std::string("project_fps"), 24.0, std::nullopt}},
         30.0,
         24.0,
         true},
    };
    for (const Case& c : cases) {
        MediaAsset asset = videoAsset();
        asset.sensorFrameRate = 30.0;  // the nominal rate the probe found before this step
        const bool flag = CameraFrameRateMetadata::extractOffspeedMetadata(c.items, asset);
        EXPECT_EQ(asset.sensorFrameRate, c.sensor) << c.items.front().key;
        EXPECT_EQ(asset.projectFrameRate, c.project) << c.items.front().key;
        EXPECT_EQ(flag, c.projectFromMetadata) << c.items.front().key;
    }
}

TEST(CameraFrameRateMetadataTest, MetadataProjectRateReplacesTimecodeTrackRate) {
    MediaAsset asset = videoAsset();
    asset.projectFrameRate = 23.976;
    EXPECT_TRUE(
        CameraFrameRateMetadata::extractOffspeedMetadata({number("projectfps", 24)}, asset));
    EXPECT_EQ(asset.projectFrameRate, 24.0);
}

TEST(CameraFrameRateMetadataTest, OffspeedVerdict) {
    struct Case {
        std::optional<double> sensor, project;
        bool fromTimecodeTrack, fromMetadata;
        std::optional<OffspeedConfidence> expected;
    };
    const std::vector<Case> cases = {
        {120.0, 24.0, true, false, OffspeedConfidence::confirmed(true, 5.0)},
        {120.0, std::nullopt, false, false, OffspeedConfidence::suspectedUnconfirmed(1.0)},
        {24.0, 23.976, true, false, std::nullopt},
        {24.0, 24.0, false, true, std::nullopt},
        {std::nullopt, std::nullopt, false, false, std::nullopt},
        {0.0, std::nullopt, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        MediaAsset asset = videoAsset();
        asset.sensorFrameRate = c.sensor;
        asset.projectFrameRate = c.project;
        EXPECT_EQ(
            CameraFrameRateMetadata::offspeedVerdict(asset, c.fromTimecodeTrack, c.fromMetadata),
            c.expected)
            << c.sensor.value_or(-1) << " / " << c.project.value_or(-1);
    }
}

}  // namespace
}  // namespace korvel
