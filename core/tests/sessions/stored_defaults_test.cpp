// The initial values of the stored fields of the core's records and services, listed once
// for the whole system: each type must start with them whenever a constructor is not handed
// a value.

#include <gtest/gtest.h>

#include "core/korvel_sync_core.h"
#include "core/models/sync_group.h"
#include "core/models/wild_track.h"
#include "core/services/calibration/calibration_records.h"
#include "core/services/export/export_settings.h"
#include "core/services/probe/media_probe_service.h"
#include "core/services/room_tone/quiet_ambient_generator.h"
#include "core/services/smart_audio/smart_audio_model.h"
#include "core/utilities/bookmark_manager.h"

namespace korvel {
namespace {

TEST(StoredDefaultsTest, ModuleVersion) { EXPECT_EQ(KorvelSyncCore::version, "0.1.0"); }

TEST(StoredDefaultsTest, MediaRecordsStartAbsentAndNeutral) {
    const MediaAsset asset(Uuid::random(), "/c/a.mov", AssetKind::video);
    EXPECT_FALSE(asset.startTimecode || asset.durationSeconds || asset.contentCreatedDate ||
                 asset.frameRate || asset.width || asset.height || asset.channelCount ||
                 asset.sampleRate || asset.videoCodecFourCC || asset.sensorFrameRate ||
                 asset.projectFrameRate || asset.offspeedConfidence ||
                 asset.sourceRateDomainOverride || asset.ixmlData || asset.bextTimeReference ||
                 asset.bextOriginator);
    EXPECT_FALSE(WildTrack(MediaAsset(Uuid::random(), "/s/a.wav", AssetKind::audio)).isApproved);

    const TrackAdjustment track(3);
    EXPECT_FALSE(track.voiceIsolationAmount || track.loudnessAmount || track.loudnessUniformity ||
                 track.humReductionFrequency || track.volumeGainDB);
    EXPECT_EQ(track.speechRatio, 0.0f);
    EXPECT_EQ(track.estimatedSNR, 0.0f);
    EXPECT_EQ(track.averageLevelDB, 0.0f);
    EXPECT_EQ(track.bestSourceScore, 0.0f);
}

TEST(StoredDefaultsTest, ExportSettingsDefaults) {
    const ExportSettings settings;
    EXPECT_EQ(settings.projectFrameRate, 24.0);
    EXPECT_TRUE(settings.generateSyncClips && settings.wrapMOSInSyncClip &&
                settings.offspeedAutoKeyword);
    EXPECT_FALSE(settings.atmoFileURL || settings.globalAudioOffsetStartingFromFilename ||
                 settings.globalAudioOffsetStartingFromTC || settings.customNamingPattern);
    EXPECT_FALSE(settings.wrapNativeMOSInSyncClip || settings.splitEventsByScene ||
                 settings.experimentalVolumeKeyframes);
    EXPECT_EQ(settings.eventNamePattern, "{eventName} {scene:3}");
    EXPECT_EQ(settings.notesSource, NotesSource::both);
    EXPECT_EQ(settings.notesVideoPrefix, "V:");
    EXPECT_EQ(settings.notesAudioPrefix, "A:");
    EXPECT_EQ(settings.metadataPrefix, "");
    EXPECT_EQ(settings.multicamCodec, MulticamCodec::auto_);
    EXPECT_EQ(settings.globalAudioOffsetSeconds, 0.0);
    EXPECT_EQ(settings.clipNamingSource, GroupNaming::Source::sceneTake);
    EXPECT_EQ(settings.namingSeparator, "-");
}

TEST(StoredDefaultsTest, ServiceConstants) {
    EXPECT_EQ(MediaProbeService::maxConcurrentProbes, 8);
    EXPECT_EQ(QuietAmbientGenerator::windowSeconds, 0.1);
    EXPECT_EQ(QuietAmbientGenerator::minSegmentSeconds, 2.5);
    EXPECT_EQ(QuietAmbientGenerator::absoluteSilenceDB, -60.0f);
    EXPECT_EQ(QuietAmbientGenerator::crossfadeSeconds, 0.25);
    EXPECT_EQ(QuietAmbientGenerator::maxSegments, 40);
    EXPECT_EQ(QuietAmbientGenerator::maxRMSCoefficientOfVariation, 0.25f);
    EXPECT_EQ(QuietAmbientGenerator::maxAdjacentDeltaFraction, 0.5f);
    EXPECT_EQ(CalibrationResult{}.sourceLUFS, -23.0);
    EXPECT_EQ(BookmarkManager::bookmarkKey, "KorvelSync.SecurityScopedBookmarks");
}

}  // namespace
}  // namespace korvel
