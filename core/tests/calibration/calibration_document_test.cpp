#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/platform/file_url.h"
#include "core/services/calibration/smart_audio_calibration.h"
#include "export/dtd_validation.h"
#include "support/document_tree.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

using ::testing::ElementsAre;
using testing::attr;
using testing::childNames;
using testing::children;
using testing::descendants;
using zephrane::XMLNodePtr;

class CalibrationDocumentTest : public ::testing::Test {
  protected:
    // Builds, validates against the 1.14 document type and returns the event.
    XMLNodePtr build(double seconds, double rate, const std::vector<CalibrationPerm>& perms) {
        const std::string text = SmartAudioCalibration().buildFCPXML(
            folder / "calibration_source.wav", folder / "calibration_source.mov", seconds, rate,
            perms, "KorvelSync Calibration");
        EXPECT_EQ(testing::dtdViolations(text), "") << text;
        root = zephrane::parseXMLDocument(text)->rootElement();
        return children(children(root, "library")[0], "event")[0];
    }
    XMLNodePtr resources() const { return children(root, "resources")[0]; }

    testing::ScopedTempFolder folder;
    XMLNodePtr root;
};

TEST_F(CalibrationDocumentTest, OneSynchronizedClipPerPermutationOfTheDefaultMatrix) {
    const auto& matrix = SmartAudioCalibration::defaultMatrix();
    const XMLNodePtr event = build(60, 48000, matrix);
    EXPECT_EQ(attr(root, "version"), "1.14");
    EXPECT_EQ(attr(event, "name"), "KorvelSync Calibration");

    // r1 and r2 1080p24, r3 without a rate, then the black video and the source audio.
    const auto items = resources()->childElements();
    ASSERT_EQ(items.size(), 5u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(attr(items[i], "id"), "r" + std::to_string(i + 1));
        EXPECT_EQ(attr(items[i], "name"), "FFVideoFormat1080p24");
        EXPECT_EQ(attr(items[i], "frameDuration"), "1/24s");
        EXPECT_EQ(attr(items[i], "width") + "x" + attr(items[i], "height"), "1920x1080");
    }
    EXPECT_EQ(attr(items[2], "name"), "FFVideoFormatRateUndefined");
    EXPECT_EQ(attr(items[3], "name"), "CalibrationVideo");
    EXPECT_EQ(attr(items[3], "format"), "r2");
    EXPECT_EQ(attr(items[3], "hasAudio"), "<none>");
    EXPECT_EQ(attr(children(items[3], "media-rep")[0], "src"),
              fileUrlFromPath(folder / "calibration_source.mov"));
    EXPECT_EQ(attr(items[4], "name"), "CalibrationAudio");
    EXPECT_EQ(attr(items[4], "audioRate"), "48000");
    EXPECT_EQ(attr(items[4], "audioChannels"), "1");
    EXPECT_EQ(attr(children(items[4], "media-rep")[0], "src"),
              fileUrlFromPath(folder / "calibration_source.wav"));

    const auto clips = children(event, "sync-clip");
    ASSERT_EQ(clips.size(), matrix.size());
    ASSERT_EQ(clips.size(), 49u);
    EXPECT_EQ(attr(clips.front(), "name"), "Calib_VI50_L0_U0");
    EXPECT_EQ(attr(clips.back(), "name"), "Calib_VI50_L100_U100");
    for (size_t i = 0; i < clips.size(); ++i) {
        const CalibrationPerm& perm = matrix[i];
        const XMLNodePtr& sync = clips[i];
        const std::string name = "Calib_" + perm.filenameTag();
        SCOPED_TRACE(name);
        EXPECT_EQ(attr(sync, "name"), name);
        EXPECT_EQ(attr(sync, "duration"), "60s");
        EXPECT_EQ(attr(sync, "format"), "r1");
        EXPECT_EQ(attr(sync, "tcFormat"), "NDF");
        EXPECT_THAT(childNames(sync), ElementsAre("asset-clip", "sync-source"));

        const XMLNodePtr picture = children(sync, "asset-clip")[0];
        EXPECT_EQ(attr(picture, "ref"), "r4");
        EXPECT_EQ(attr(picture, "name"), name);
        EXPECT_EQ(attr(picture, "format"), "r2");
        EXPECT_THAT(childNames(picture), ElementsAre("adjust-conform", "clip"));
        EXPECT_EQ(attr(children(picture, "adjust-conform")[0], "type"), "fill");
        const XMLNodePtr holder = children(picture, "clip")[0];
        EXPECT_EQ(attr(holder, "lane"), "-1");
        EXPECT_EQ(attr(holder, "name"), name);
        EXPECT_EQ(attr(holder, "format"), "r3");
        const auto audio = children(holder, "audio");
        ASSERT_EQ(audio.size(), 1u);
        EXPECT_EQ(attr(audio[0], "ref"), "r5");
        EXPECT_EQ(attr(audio[0], "role"), "dialogue.Calibration");
        EXPECT_EQ(attr(audio[0], "srcCh"), "1");

        const XMLNodePtr source = children(sync, "sync-source")[0];
        EXPECT_EQ(attr(source, "sourceID"), "connected");
        const auto roles = children(source, "audio-role-source");
        ASSERT_EQ(roles.size(), 1u);
        EXPECT_EQ(attr(roles[0], "role"), "dialogue.Calibration");
        const auto loudness = children(roles[0], "adjust-loudness");
        const auto isolation = children(roles[0], "adjust-voiceIsolation");
        ASSERT_EQ(loudness.size(), perm.loudnessAmount > 0 ? 1u : 0u);
        if (!loudness.empty()) {
            EXPECT_EQ(attr(loudness[0], "amount"), std::to_string(perm.loudnessAmount));
            EXPECT_EQ(attr(loudness[0], "uniformity"), std::to_string(perm.uniformity));
        }
        ASSERT_EQ(isolation.size(), 1u);
        EXPECT_EQ(attr(isolation[0], "amount"), "50");
    }
}

TEST_F(CalibrationDocumentTest, WholeFramesWholeHertzAndPermutationsWithNothingOn) {
    // Two equal permutations give two clips of one name; (0, 0, 0) carries no adjustment.
    XMLNodePtr event = build(59.99, 47999.9, {{0, 0, 0}, {0, 0, 0}, {25, 0, 40}});
    const auto clips = children(event, "sync-clip");
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(attr(clips[0], "name"), "Calib_VI0_L0_U0");
    EXPECT_EQ(attr(clips[1], "name"), "Calib_VI0_L0_U0");
    EXPECT_EQ(attr(clips[0], "duration"), "1439/24s");
    EXPECT_TRUE(descendants(clips[0], "audio-role-source")[0]->childElements().empty());
    // Loudness 0 leaves its uniformity out; voice isolation alone.
    EXPECT_THAT(childNames(descendants(clips[2], "audio-role-source")[0]),
                ElementsAre("adjust-voiceIsolation"));
    EXPECT_EQ(attr(resources()->childElements()[4], "audioRate"), "47999");

    event = build(60, 44100, {});
    EXPECT_TRUE(event->childElements().empty());
    EXPECT_EQ(resources()->childElements().size(), 5u);
    EXPECT_EQ(attr(resources()->childElements()[4], "audioRate"), "44100");
}

}  // namespace
}  // namespace korvel
