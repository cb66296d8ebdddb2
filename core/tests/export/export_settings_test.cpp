#include <gtest/gtest.h>

#include "core/platform/user_defaults.h"
#include "core/services/export/export_settings.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

class ExportSettingsTest : public ::testing::Test {
  protected:
    ExportSettings build(ExportSettings::DefaultsInput input = {}) {
        return ExportSettings::fromUserDefaults(store, input);
    }
    korvel::testing::ScopedTempFolder folder;
    UserDefaults store{folder / "defaults.json"};
};

TEST_F(ExportSettingsTest, OptionRawValuesAndLabels) {
    EXPECT_EQ(optionFromRawValue<VideoResolutionMode>("Alternate"), std::nullopt);
    EXPECT_EQ(optionFromRawValue<VideoResolutionMode>("alternate"),
              VideoResolutionMode::useAlternateFrameSize);
    EXPECT_EQ(optionFromRawValue<TrimMode>("none"), TrimMode::noTrim);
    EXPECT_EQ(optionFromRawValue<NotesSource>("none"), NotesSource::none);
    EXPECT_EQ(optionFromRawValue<TrimMode>("video"), TrimMode::videoDuration);
    EXPECT_EQ(label(MulticamCodec::auto_), "Auto (from source, fallback ProRes LT)");
    EXPECT_EQ(rawValue(MulticamCodec::h264), "H.264");
    EXPECT_EQ(label(MulticamCodec::h264), "H.264");
    EXPECT_EQ(allCases<SpatialConformType>().back(), SpatialConformType::none);
    EXPECT_STREQ(ExportError(ExportError::Code::noGroups).what(), "No sync groups to export");
}

TEST_F(ExportSettingsTest, EmptyStoreGivesTheDefaults) {
    const ExportSettings s = build();
    EXPECT_EQ(s.outputWidth, 1920);
    EXPECT_EQ(s.outputHeight, 1080);
    EXPECT_EQ(s.alternateWidth, 1920);
    EXPECT_EQ(s.alternateHeight, 1080);
    EXPECT_EQ(s.frameRate, 24);
    EXPECT_EQ(s.videoResolution, VideoResolutionMode::useVideoFrameSize);
    EXPECT_EQ(s.spatialConform, SpatialConformType::fill);
    EXPECT_EQ(s.trimMode, TrimMode::commonDuration);
    EXPECT_EQ(s.audioBaseRole, "dialogue");
    EXPECT_EQ(s.subroleMap.at(1), "Mix");
    EXPECT_EQ(s.subroleMap.at(2), "Boom");
    EXPECT_EQ(s.subroleMap.at(8), "Lav 6");
    EXPECT_EQ(s.atmoAudioRole, "effects.atmosphere");
    EXPECT_EQ(s.atmoDurationSeconds, 180);
    EXPECT_EQ(s.notesSource, NotesSource::both);
    EXPECT_EQ(s.multicamCodec, MulticamCodec::auto_);
    EXPECT_EQ(s.globalAudioOffsetSeconds, 0);
    EXPECT_FALSE(s.globalAudioOffsetStartingFromFilename || s.globalAudioOffsetStartingFromTC);
    EXPECT_EQ(s.clipNamingSource, GroupNaming::Source::sceneTake);
    EXPECT_EQ(s.customNamingPattern, "{scene}-{take}");
    EXPECT_EQ(s.namingSeparator, "-");
    EXPECT_TRUE(s.generateSyncClips && s.wrapMOSInSyncClip && s.offspeedAutoKeyword &&
                s.generateRawMediaEvent);
    EXPECT_FALSE(s.generateNativeMOSForOffspeed || s.splitEventsByScene ||
                 s.experimentalVolumeKeyframes || s.wrapNativeMOSInSyncClip ||
                 s.overrideAnamorphic || s.generateMulticam);
    EXPECT_EQ(s.fcpxmlVersion, zephrane::FCPXMLVersion::v1_14);
    EXPECT_EQ(s.defaultAudioTracks, 2);
}

TEST_F(ExportSettingsTest, ContainerSizes) {
    struct Case {
        nlohmann::json aspect;
        std::optional<int64_t> anchor;
        nlohmann::json width, height;
        int64_t expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {"2.39:1", 1920, nullptr, nullptr, 1920, 804},
        {"1.85:1", 1920, nullptr, nullptr, 1920, 1038},
        {"9:16", 1920, nullptr, nullptr, 1920, 3414},
        {"3:2", 1920, nullptr, nullptr, 1920, 1080},
        {"custom", 1920, 4096, nullptr, 4096, 1080},
        {"16:9", 0, nullptr, nullptr, 1920, 1080},
        {"16:9", std::nullopt, 3840, nullptr, 3840, 2160},
    };
    for (const Case& c : cases) {
        store.set("container.aspectRatio", c.aspect);
        store.set("alternateWidth", c.width);
        store.set("alternateHeight", c.height);
        ExportSettings::DefaultsInput input;
        input.aspectAnchorWidth = c.anchor;
        const ExportSettings s = build(input);
        EXPECT_EQ(s.alternateWidth, c.expectedWidth) << c.aspect;
        EXPECT_EQ(s.alternateHeight, c.expectedHeight) << c.aspect;
    }
}

TEST_F(ExportSettingsTest, OffsetsRoomToneAndFallbacks) {
    store.set("project.targetFrameRate", 24);
    store.set("globalAudioOffset.frames", 12);
    EXPECT_DOUBLE_EQ(build().globalAudioOffsetSeconds, 0.5);
    store.set("globalAudioOffset.frames", -12);
    EXPECT_DOUBLE_EQ(build().globalAudioOffsetSeconds, -0.5);

    store.set("globalAudioOffset.startMode", "fromTC");
    EXPECT_FALSE(build().globalAudioOffsetStartingFromTC);
    store.set("globalAudioOffset.startFromTC", "10:00:00:00");
    store.set("globalAudioOffset.startFromFilename", "A001C010.mov");
    EXPECT_EQ(build().globalAudioOffsetStartingFromTC, "10:00:00:00");
    EXPECT_FALSE(build().globalAudioOffsetStartingFromFilename);

    store.set("generateSyncClips", false);
    EXPECT_FALSE(build().generateSyncClips);
    store.set("generateSyncClips", true);
    EXPECT_TRUE(build().generateSyncClips);

    store.set("atmo.duration", -3);
    EXPECT_EQ(build().atmoDurationSeconds, 180);
    ExportSettings::DefaultsInput input;
    input.atmoDurationOverride = 0;
    input.atmoAudioRoleOverride = "";
    EXPECT_EQ(build(input).atmoDurationSeconds, 180);
    EXPECT_EQ(build(input).atmoAudioRole, "");

    store.set("videoResolution", "Alternate");
    store.set("multicam.codec", "ProRes");
    store.set("spatialConform", "crop");
    store.set("clipNamingSource", "file");
    const ExportSettings s = build();
    EXPECT_EQ(s.videoResolution, VideoResolutionMode::useVideoFrameSize);
    EXPECT_EQ(s.multicamCodec, MulticamCodec::auto_);
    EXPECT_EQ(s.spatialConform, SpatialConformType::fill);
    EXPECT_EQ(s.clipNamingSource, GroupNaming::Source::sceneTake);
}

}  // namespace
}  // namespace korvel
