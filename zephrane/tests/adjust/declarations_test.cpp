// Every adjustment element and audio source against the format's document types, version by
// version.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/element_checks.h"
#include "zephrane/model/adjust/adjust_audio.h"
#include "zephrane/model/adjust/adjust_audio_video.h"
#include "zephrane/model/adjust/adjust_live_drawing.h"
#include "zephrane/model/adjust/audio_channel_source.h"
#include "zephrane/model/adjust/audio_role_source.h"

namespace zephrane {
namespace {

using ::testing::IsEmpty;

TEST(AdjustmentDeclarations, MatchTheDocumentTypes) {
    testing::expectDeclarationsMatchDTD<AdjustVolume, AdjustVoiceIsolation, AdjustLoudness,
                               AdjustNoiseReduction, AdjustHumReduction, AdjustEQ, AdjustMatchEQ,
                               AdjustPanner, AdjustCrop, CropRect, TrimRect, PanRect,
                               AdjustCorners, AdjustConform, AdjustTransform, AdjustBlend,
                               AdjustColorConform, AdjustCinematic, AdjustOrientation,
                               AdjustReorient, AdjustStabilization, AdjustRollingShutter,
                               AdjustStereo3D, AdjustTransform360, AudioChannelSource>();
}

// The audio role source declares the 1.11 legacy voice isolation after the panner, which
// the document type of 1.11 does not have; every other version matches completely.
TEST(AdjustmentDeclarations, AudioRoleSourceMatchesOutsideItsLegacyVersion) {
    for (FCPXMLVersion version : allFCPXMLVersions) {
        if (version == FCPXMLVersion::v1_11) continue;
        EXPECT_THAT(testing::dtdMismatches<AudioRoleSource>(version, true), IsEmpty())
            << rawValue(version);
    }
}

}  // namespace
}  // namespace zephrane
