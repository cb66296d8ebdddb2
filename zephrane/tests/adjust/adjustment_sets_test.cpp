// The adjustment sets as their holders write them: member order, version gates, shared
// members, the 1.11 voice-isolation placement, and validity against every version's
// document type.
#include <gtest/gtest.h>

#include "adjust/set_holders.h"
#include "elements/element_io.h"
#include "support/element_checks.h"
#include "zephrane/model/adjust/adjust_audio.h"
#include "zephrane/model/adjust/adjust_audio_video.h"
#include "zephrane/model/adjust/adjust_live_drawing.h"
#include "zephrane/model/adjust/audio_channel_source.h"
#include "zephrane/model/adjust/audio_role_source.h"

namespace zephrane {
namespace {

using testing::readError;
using testing::readXML;
using testing::writeXML;
using V = FCPXMLVersion;

using set_holders::ClipHolder;
using set_holders::LiveDrawingHolder;
using set_holders::MulticamClipHolder;
using set_holders::VideoHolder;

std::vector<std::string> childNames(const std::string& xml) {
    std::vector<std::string> names;
    XMLNodePtr node = parseXMLElement(xml);
    for (const XMLNodePtr& child : node->childElements()) names.push_back(child->name().value_or(""));
    return names;
}

Param param() { return Param("Amount", "1"); }
ObjectTracker tracker() {
    return ObjectTracker({TrackingShape("ts1", "Face", true, TrackingAnalysisMethod::pointCloud,
                                        IDREF<Locator>("r7"))});
}

// Every member of the clip set, each with values away from its defaults.
AdjustAudioVideo everyClipAdjustment() {
    return AdjustAudioVideo(
        tracker(), AdjustCrop(CropRect(1, 2, 3, 4, {param()}), false),
        AdjustCorners(Point2D{1, 1}, Point2D::zeros(), Point2D::zeros(), Point2D{2, 0}, false, {}),
        AdjustConform(ConformType::fill),
        AdjustTransform(Point2D{1, 2}, Point2D{2, 2}, 45, Point2D::zeros(), IDREF<TrackingShape>("ts1"),
                        true, {param()}),
        AdjustBlend(0.5, BlendMode::screen, {param()}, Reserved("x")),
        AdjustStabilization(false, StabilizationMethod::inertiaCam, {param()}),
        AdjustRollingShutter(true, RollingShutterAmount::high),
        AdjustTransform360(CoordinateType::spherical),
        AdjustReorient(1, 2, 3, 4, false, {}),
        AdjustOrientation(1, 2, 3, 90.0, OrientationMapping::tinyPlanet, true, {}),
        AdjustCinematic(false, IDREF<Locator>("r7"), 2.8, {param()}),
        AdjustColorConform(true, ColorConformAutoOrManual::manual, ColorConformType::hlgToPq, 1000, 203),
        AdjustStereo3D(true, 1, false, true, 2, {}), AdjustVolume(Decibels{-3}, {param()}),
        AdjustPanner(PannerMode::dialogue, 10, 1, std::nullopt, std::nullopt, std::nullopt,
                     std::nullopt, 0.5, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}));
}

AdjustAudioEnhanced everyEnhancement() {
    return AdjustAudioEnhanced(AdjustLoudness(0.3, 0.25), AdjustNoiseReduction(40),
                               AdjustHumReduction(HumFrequency::sixtyHz),
                               AdjustAudioEQ(AdjustMatchEQ(Data{std::nullopt, "eq"})),
                               AdjustVoiceIsolation(50), AdjustVolume(Decibels{2}, {}),
                               AdjustPanner());
}

TEST(AdjustmentSetsTest, ClipSetWritesVideoThenVolumeAndPannerInEveryVersion) {
    ClipHolder clip;
    *clip.adjust = everyClipAdjustment();
    const std::vector<std::string> all{
        "object-tracker", "adjust-crop", "adjust-corners", "adjust-conform", "adjust-transform",
        "adjust-blend", "adjust-stabilization", "adjust-rollingShutter", "adjust-360-transform",
        "adjust-reorient", "adjust-orientation", "adjust-cinematic", "adjust-colorConform",
        "adjust-stereo-3D", "adjust-volume", "adjust-panner"};
    for (V version : allFCPXMLVersions) {
        const std::string xml = writeXML(clip, version);
        std::vector<std::string> expected;
        for (const std::string& name : all) {
            const bool missing =
                (name == "object-tracker" || name == "adjust-cinematic") ? version < V::v1_10
                : name == "adjust-colorConform"                          ? version < V::v1_11
                : name == "adjust-stereo-3D"                             ? version < V::v1_13
                : (name == "adjust-360-transform" || name == "adjust-reorient" ||
                   name == "adjust-orientation")
                    ? version < V::v1_7
                    // disabled: only where "enabled" can say so
                    : name == "adjust-stabilization" && version < V::v1_10;
            if (!missing) expected.push_back(name);
        }
        EXPECT_EQ(childNames(xml), expected) << rawValue(version);
        EXPECT_EQ(testing::elementDTDViolations(xml, version), "") << rawValue(version) << "\n" << xml;
        EXPECT_EQ(writeXML(readXML<ClipHolder>(xml, version), version), xml) << rawValue(version);
    }
}

TEST(AdjustmentSetsTest, ReadsVolumeAndPannerAfterCinematic) {
    const char* xml =
        R"(<asset-clip ref="r1" duration="1s"><adjust-cinematic/><adjust-volume amount="1dB"/>)"
        R"(<adjust-panner amount="0"/></asset-clip>)";
    ClipHolder clip = readXML<ClipHolder>(xml);
    EXPECT_TRUE(clip.adjust->cinematic.hasValue());
    EXPECT_TRUE(clip.adjust->volume.hasValue());
    EXPECT_TRUE(clip.adjust->panner.hasValue());
    // The old order, volume before cinematic, is not the format's.
    EXPECT_EQ(readError<ClipHolder>(
                  R"(<asset-clip ref="r1" duration="1s"><adjust-volume/><adjust-cinematic/></asset-clip>)")
                  .kind(),
              FCPXMLError::Kind::invalidNode);
    // A colour conform in a 1.10 document has no place.
    EXPECT_EQ(readError<ClipHolder>(
                  R"(<asset-clip ref="r1" duration="1s"><adjust-colorConform peakNitsOfPQSource="1" peakNitsOfSDRToPQSource="1"/></asset-clip>)",
                  V::v1_10)
                  .kind(),
              FCPXMLError::Kind::invalidNode);
}

TEST(AdjustmentSetsTest, MembersAreSharedByCopiesAndRemovable) {
    ClipHolder clip;
    EXPECT_EQ(writeXML(clip), R"(<asset-clip ref="r1" duration="1s"/>)");
    EXPECT_EQ(*readXML<ClipHolder>(writeXML(clip)).adjust, *clip.adjust);

    AdjustAudioVideo copy = *clip.adjust;
    copy.volume = AdjustVolume(Decibels{1}, {});
    copy.conform = AdjustConform(ConformType::none);
    EXPECT_EQ(childNames(writeXML(clip)), (std::vector<std::string>{"adjust-conform", "adjust-volume"}));
    clip.adjust->volume = std::nullopt;
    EXPECT_EQ(childNames(writeXML(clip)), (std::vector<std::string>{"adjust-conform"}));
}

TEST(AdjustmentSetsTest, VideoSetPutsCinematicBeforeColourConform) {
    VideoHolder video;
    video.adjust->colorConform =
        AdjustColorConform(true, ColorConformAutoOrManual::automatic, ColorConformType::none, 1, 1);
    video.adjust->cinematic = AdjustCinematic();
    video.adjust->transform360 = AdjustTransform360(CoordinateType::cartesian);
    video.adjust->reorient = AdjustReorient();
    video.adjust->orientation = AdjustOrientation();
    EXPECT_EQ(childNames(writeXML(video)),
              (std::vector<std::string>{"adjust-360-transform", "adjust-reorient", "adjust-orientation",
                                        "adjust-cinematic", "adjust-colorConform"}));
    EXPECT_TRUE(childNames(writeXML(video, V::v1_6)).empty());
    for (V version : allFCPXMLVersions)
        EXPECT_EQ(testing::elementDTDViolations(writeXML(video, version), version), "") << rawValue(version);
}

TEST(AdjustmentSetsTest, LiveDrawingAndMulticamSets) {
    LiveDrawingHolder drawing;
    drawing.adjust->blend = AdjustBlend();
    drawing.adjust->crop = AdjustCrop(TrimRect(), true);
    drawing.adjust->stereo3D = AdjustStereo3D();
    drawing.adjust->colorConform =
        AdjustColorConform(true, ColorConformAutoOrManual::automatic, ColorConformType::none, 1, 1);
    EXPECT_EQ(childNames(writeXML(drawing, V::v1_12)),
              (std::vector<std::string>{"adjust-crop", "adjust-blend", "adjust-colorConform"}));
    EXPECT_EQ(childNames(writeXML(drawing, V::v1_13)),
              (std::vector<std::string>{"adjust-crop", "adjust-blend", "adjust-colorConform",
                                        "adjust-stereo-3D"}));
    for (V version : {V::v1_11, V::v1_12, V::v1_13, V::v1_14}) {
        EXPECT_EQ(testing::elementDTDViolations(writeXML(drawing, version), version), "") << rawValue(version);
    }

    MulticamClipHolder multicam;
    multicam.adjust->panner = AdjustPanner();
    EXPECT_EQ(childNames(writeXML(multicam)), (std::vector<std::string>{"adjust-panner"}));
    multicam.adjust->volume = AdjustVolume(Decibels{1}, {});
    EXPECT_EQ(childNames(writeXML(multicam)), (std::vector<std::string>{"adjust-volume", "adjust-panner"}));
    for (V version : allFCPXMLVersions)
        EXPECT_EQ(testing::elementDTDViolations(writeXML(multicam, version), version), "") << rawValue(version);
}

TEST(AudioSourcesTest, EnhancedSetsFollowVoiceIsolationsVersions) {
    AudioRoleSource source(AudioRole::dialogue(), std::nullopt, std::nullopt, true, true,
                           everyEnhancement());
    source.filterAudio = {FilterAudio(IDREF<Effect>("r4"), "EQ", false, std::nullopt, std::nullopt, {})};
    source.mutes = {Mute(Time(0, 1), Time(1, 1), std::nullopt, std::nullopt)};
    const std::vector<std::string> enhancements{"adjust-loudness", "adjust-noiseReduction",
                                                "adjust-humReduction", "adjust-matchEQ"};
    for (V version : allFCPXMLVersions) {
        std::vector<std::string> expected = enhancements;
        if (version >= V::v1_11) expected.push_back("adjust-voiceIsolation");
        for (const char* rest : {"adjust-volume", "adjust-panner", "filter-audio", "mute"})
            expected.push_back(rest);
        const std::string xml = writeXML(source, version);
        EXPECT_EQ(childNames(xml), expected) << rawValue(version);
        EXPECT_EQ(testing::elementDTDViolations(xml, version), "") << rawValue(version) << "\n" << xml;
        EXPECT_EQ(writeXML(readXML<AudioRoleSource>(xml, version), version), xml);
    }
    EXPECT_EQ(writeXML(AudioRoleSource(AudioRole::dialogue(), std::nullopt, std::nullopt, true, true,
                                       AdjustAudioEnhanced())),
              R"(<audio-role-source role="dialogue"/>)");
    AudioRoleSource inactive(AudioRole::dialogue(), std::nullopt, std::nullopt, true, false, {});
    EXPECT_EQ(writeXML(inactive), R"(<audio-role-source role="dialogue" active="0"/>)");
    EXPECT_EQ(readError<AudioRoleSource>("<audio-role-source/>").kind(),
              FCPXMLError::Kind::uninitializedAttribute);
}

TEST(AudioSourcesTest, SettingAMemberThroughACopyChangesTheSource) {
    AudioRoleSource source(AudioRole::dialogue(), std::nullopt, std::nullopt, true, true, {});
    AdjustAudioEnhanced set = *source.adjust;
    set.loudness = AdjustLoudness(0.3, 0.25);
    set.voiceIsolation = AdjustVoiceIsolation(12.5);
    EXPECT_EQ(childNames(writeXML(source, V::v1_10)), (std::vector<std::string>{"adjust-loudness"}));
    EXPECT_EQ(childNames(writeXML(source, V::v1_11)),
              (std::vector<std::string>{"adjust-loudness", "adjust-voiceIsolation"}));
}

TEST(AudioSourcesTest, VoiceIsolationAfterThePannerOfOneElevenMovesIntoTheSet) {
    const char* legacy =
        R"(<audio-role-source role="dialogue"><adjust-volume/><adjust-panner/>)"
        R"(<adjust-voiceIsolation amount="30"/></audio-role-source>)";
    AudioRoleSource moved = readXML<AudioRoleSource>(legacy, V::v1_11);
    ASSERT_TRUE(moved.adjust->voiceIsolation.hasValue());
    EXPECT_EQ(moved.adjust->voiceIsolation->amount.get(), 30);
    EXPECT_EQ(writeXML(moved, V::v1_14),
              R"(<audio-role-source role="dialogue"><adjust-voiceIsolation amount="30"/>)"
              R"(<adjust-volume/><adjust-panner/></audio-role-source>)");
    EXPECT_EQ(moved, readXML<AudioRoleSource>(writeXML(moved, V::v1_14)));
    // In any other version the legacy place does not exist.
    EXPECT_EQ(readError<AudioRoleSource>(legacy, V::v1_12).kind(), FCPXMLError::Kind::invalidNode);
    // In its own place the voice isolation is read directly.
    const char* direct =
        R"(<audio-role-source role="dialogue"><adjust-voiceIsolation amount="30"/><adjust-volume/></audio-role-source>)";
    EXPECT_EQ(writeXML(readXML<AudioRoleSource>(direct, V::v1_11), V::v1_11), direct);
}

TEST(AudioSourcesTest, ChannelSourceListsAndFlags) {
    AudioChannelSource source;
    EXPECT_EQ(writeXML(source), "<audio-channel-source/>");
    source.srcCh = std::vector<std::int64_t>{1, 2};
    source.outCh = std::vector<OutputChannel>{OutputChannel::left, OutputChannel::right};
    source.enabled = false;
    EXPECT_EQ(writeXML(source), R"(<audio-channel-source srcCh="1, 2" outCh="L, R" enabled="0"/>)");
    EXPECT_EQ(readXML<AudioChannelSource>(R"(<audio-channel-source srcCh=" 1 , 2 "/>)").srcCh.get(),
              (std::vector<std::int64_t>{1, 2}));
    *source.adjust = everyEnhancement();
    source.filterAudio = {FilterAudio(IDREF<Effect>("r4"), std::nullopt, true, std::nullopt, std::nullopt, {})};
    for (V version : allFCPXMLVersions) {
        const std::string xml = writeXML(source, version);
        EXPECT_EQ(testing::elementDTDViolations(xml, version), "") << rawValue(version) << "\n" << xml;
        EXPECT_EQ(readXML<AudioChannelSource>(xml, version).srcCh.get(), source.srcCh.get());
    }
}

}  // namespace
}  // namespace zephrane
