#include <gtest/gtest.h>

#include "core/models/scan_records.h"
#include "core/models/wild_track.h"

namespace korvel {
namespace {

MediaAsset audio(const std::string& name) {
    return MediaAsset(Uuid::random(), "/sound/" + name, AssetKind::audio);
}

TEST(ScanRecordsTest, ProgressFractionsAndCounts) {
    const std::tuple<int64_t, int64_t, double, bool> cases[] = {
        {7, 10, 0.7, true},
        {3, 0, 0.0, false},
        {3, -2, 0.0, false},
        {12, 10, 1.2, true},
    };
    for (const auto& [current, total, fraction, active] : cases) {
        const ScanProgress progress{"Probing audio files", current, total};
        EXPECT_DOUBLE_EQ(progress.fraction(), fraction);
        EXPECT_EQ(progress.isActive(), active);
    }
    EXPECT_EQ(ScanProgress::idle, (ScanProgress{"", 0, 0}));

    ScanResult result;
    result.videoAssets.assign(3, MediaAsset(Uuid::random(), "/c/a.mov", AssetKind::video));
    result.audioAssets.assign(5, audio("a.wav"));
    EXPECT_EQ(result.totalFiles(), 8);
    EXPECT_FALSE(result.hasErrors());
    result.errors.push_back({Uuid::random(), "/c/bad.mov", "unreadable"});
    EXPECT_TRUE(result.hasErrors());
}

TEST(WildTrackTest, NameIdentityAndApproval) {
    const MediaAsset roomTone = audio("Room Tone 01.wav");
    const std::tuple<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "Room Tone 01"},
        {"", "Room Tone 01"},
        {" ", " "},
        {"Kitchen", "Kitchen"},
    };
    for (const auto& [given, expected] : cases) {
        const WildTrack track(roomTone, given);
        EXPECT_EQ(track.displayName(), expected);
        EXPECT_EQ(track.id(), roomTone.id());
        EXPECT_FALSE(track.isApproved);
    }
    EXPECT_EQ(WildTrack(audio("A.B.wav")).displayName(), "A.B");
    EXPECT_EQ(WildTrack(audio("NOEXT")).displayName(), "NOEXT");

    WildTrack track(roomTone);
    track.customName = "Renamed";
    EXPECT_EQ(track.displayName(), "Renamed");

    MediaAsset sameFile(roomTone.id(), "/elsewhere/x.wav", AssetKind::audio);
    EXPECT_EQ(WildTrack(roomTone, "N"), WildTrack(sameFile, "N"));
    WildTrack approved(roomTone, "N");
    approved.isApproved = true;
    EXPECT_NE(approved, WildTrack(roomTone, "N"));
}

TEST(WildTrackTest, JsonRoundTripAndRequiredKeys) {
    WildTrack track(audio("SC1_ATMO.wav"), "Atmo 1");
    track.isApproved = true;
    const nlohmann::json json = track.toJson();
    const WildTrack back = WildTrack::fromJson(json);
    EXPECT_EQ(back, track);
    EXPECT_EQ(back.audio().filename(), "SC1_ATMO.wav");
    for (const char* key : {"id", "audio", "customName", "isApproved"}) {
        nlohmann::json copy = json;
        copy.erase(key);
        EXPECT_THROW(WildTrack::fromJson(copy), JsonDecodeError) << key;
    }
}

}  // namespace
}  // namespace korvel
