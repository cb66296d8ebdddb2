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

// Records handed out of a list, and copies of the list, stay as they were when the list is
// changed or gone; a list changed while nothing else holds it is changed in place.
TEST(SharedAssetListTest, WhatWasSharedNeverChanges) {
    SharedAssetList empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.begin(), empty.end());
    EXPECT_TRUE(empty.list().empty());

    SharedAssetList list(std::vector<MediaAsset>{audio("T1.wav"), audio("T2.wav")});
    list.push_back(audio("T3.wav"));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].filename(), "T3.wav");
    const WildTrack track(list.share(1));
    EXPECT_EQ(&track.audio(), &list[1]);  // shared, not copied
    EXPECT_EQ(track.displayName(), "T2");
    const SharedAssetList copy = list;
    EXPECT_EQ(&copy[0], &list[0]);

    list.edit()[1].durationSeconds = 4.0;
    list.push_back(audio("T4.wav"));
    EXPECT_NE(&list[1], &track.audio());
    EXPECT_EQ(list[1].durationSeconds, 4.0);
    EXPECT_FALSE(track.audio().durationSeconds);
    EXPECT_FALSE(copy[1].durationSeconds);
    EXPECT_EQ(copy.size(), 3u);
    EXPECT_EQ(list.size(), 4u);

    std::shared_ptr<const MediaAsset> kept;
    {
        SharedAssetList alone(std::vector<MediaAsset>{audio("A.wav"), audio("B.wav")});
        const MediaAsset* const first = &alone[0];
        alone.edit().front().durationSeconds = 1.0;
        EXPECT_EQ(&alone[0], first);  // held by nothing else: changed where it stands
        kept = alone.share(1);
    }
    EXPECT_EQ(kept->filename(), "B.wav");  // outlives the list

    // A track holding its record shared equals one holding a copy, as tracks compare.
    EXPECT_EQ(WildTrack(copy.share(0)), WildTrack(copy[0]));
    const std::vector<MediaAsset>& plain = copy;
    EXPECT_EQ(plain, copy.list());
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
