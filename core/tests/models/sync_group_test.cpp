#include "core/models/sync_group.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/models/offspeed_naming.h"
#include "support/record_fields.h"

namespace korvel {
namespace {

MediaAsset video(const std::string& name = "A001C003_230101.mov") {
    MediaAsset asset(Uuid::random(), "/camera/" + name, AssetKind::video);
    asset.startTimecode = StartTimecode{"10:00:00:00"};
    asset.frameRate = 25;
    return asset;
}

AudioMatch match(double offset, double overlap = 10) {
    MediaAsset audio(Uuid::random(), "/sound/SC1_T1.wav", AssetKind::audio);
    audio.sampleRate = 48000;
    return AudioMatch(Uuid::random(), audio, offset, overlap);
}

SyncGroup fullGroup() {
    SyncGroup group(Uuid::random(), video(), {match(10.0, 30), match(-2.5, 12)},
                    MatchStatus::ambiguous(2), "1-3");
    group.aleMetadata = std::map<std::string, std::string>{{"Scene", "1"}, {"Take", "3"}};
    group.lockitMetadata = std::map<std::string, std::string>{{"scene", "1"}};
    group.algorithmExcludedTracks = {3, 1};
    group.manualActiveTracks = {2};
    group.tracksManuallyEdited = true;
    group.manualBlockOverrides = {BlockOverride{Uuid::random(), 1.5, 4.25, 2}};
    group.manualAudioOffsetSeconds = -0.04;
    group.audioAnchorOffsetInAudioSeconds = 2.0;
    group.isApproved = true;
    group.pictureClapAnchorSeconds = 12.0;
    group.isLocked = true;
    group.lockedAtAudioAnchor = 2.0;
    group.lockedAtPictureAnchor = 12.0;
    group.lockedAtManualOffset = -0.04;
    group.syncMethod = SyncMethod::clap;
    group.generateNativeMOSClip = true;
    group.nativeMOSNameSuffix = "_{fps}";
    group.generateProjectRateClipFlag = false;
    group.projectRateNameSuffix = "{fps}fps";
    group.manualClipName = "Hero";
    group.isPickup = true;
    group.isExcludedFromExport = true;
    group.isExcludedFromMulticamFlag = true;
    group.masterGainDB = -3.5;
    group.measuredLUFS = -23.1;
    group.masterGainAuto = false;
    return group;
}

TEST(SyncGroupTest, NewGroupCarriesDefaults) {
    const MediaAsset clip = video();
    const SyncGroup group(Uuid::random(), clip, {}, MatchStatus::mos());
    EXPECT_EQ(group.clipName, clip.filename());
    EXPECT_TRUE(group.masterGainAuto);
    EXPECT_EQ(group.syncMethod, SyncMethod::timecode);
    EXPECT_EQ(group.manualAudioOffsetSeconds, 0.0);
    EXPECT_FALSE(group.isApproved || group.isLocked || group.isPickup ||
                 group.isExcludedFromExport || group.generateNativeMOSClip);
    EXPECT_FALSE(group.hasManualTrackEdits() || group.isExcludedFromMulticam() ||
                 group.shouldGenerateProjectRateClip() || group.hasALEMetadata());
    EXPECT_FALSE(group.primaryAudio().has_value());
    // Everything optional is absent, so the JSON holds only the required keys.
    EXPECT_EQ(group.toJson().size(), 17u);
}

// The stored fields in the order of the JSON form: writing, reading and the comparison below
// walk this one list, so only this independent key list notices a field dropped from it.
TEST(SyncGroupTest, FieldListNamesEveryStoredField) {
    const std::vector<std::string> stored = {"id",
                                             "video",
                                             "audioMatches",
                                             "matchStatus",
                                             "clipName",
                                             "aleMetadata",
                                             "lockitMetadata",
                                             "algorithmExcludedTracks",
                                             "manualActiveTracks",
                                             "tracksManuallyEdited",
                                             "manualBlockOverrides",
                                             "manualAudioOffsetSeconds",
                                             "audioAnchorOffsetInAudioSeconds",
                                             "isApproved",
                                             "pictureClapAnchorSeconds",
                                             "isLocked",
                                             "lockedAtAudioAnchor",
                                             "lockedAtPictureAnchor",
                                             "lockedAtManualOffset",
                                             "syncMethod",
                                             "generateNativeMOSClip",
                                             "nativeMOSNameSuffix",
                                             "generateProjectRateClipFlag",
                                             "projectRateNameSuffix",
                                             "manualClipName",
                                             "isPickup",
                                             "isExcludedFromExport",
                                             "isExcludedFromMulticamFlag",
                                             "masterGainDB",
                                             "measuredLUFS",
                                             "masterGainAuto"};
    EXPECT_EQ(testing::fieldKeys(fullGroup()), stored);
    EXPECT_EQ(
        testing::fieldKeys(match(1)),
        (std::vector<std::string>{"id", "audio", "syncOffsetSeconds", "overlapDurationSeconds"}));
}

// Field by field, nested assets and matches included, not through == (identifiers only).
TEST(SyncGroupTest, JsonReadsBackEveryFieldAsWritten) {
    const SyncGroup group = fullGroup();
    testing::expectEveryFieldSet(group);
    for (JsonDateForm form : {JsonDateForm::iso8601, JsonDateForm::referenceSeconds}) {
        const SyncGroup back = SyncGroup::fromJson(group.toJson(form), form);
        testing::expectSameFields(group, back, "group");
    }
}

TEST(SyncGroupTest, DerivedValues) {
    SyncGroup mosWithMatch(Uuid::random(), video(), {match(0)}, MatchStatus::mos());
    EXPECT_FALSE(mosWithMatch.isMOS());
    EXPECT_EQ(mosWithMatch.primaryAudio(), mosWithMatch.audioMatches[0].audio);
    SyncGroup manualWithout(Uuid::random(), video(), {}, MatchStatus::manual());
    EXPECT_TRUE(manualWithout.isMOS());

    manualWithout.aleMetadata = std::map<std::string, std::string>{};
    EXPECT_FALSE(manualWithout.hasALEMetadata());
    manualWithout.lockitMetadata = std::map<std::string, std::string>{{"take", "2"}};
    EXPECT_TRUE(manualWithout.hasLockitMetadata());

    struct ClapCase {
        std::vector<AudioMatch> matches;
        std::optional<double> picture, audio;
        double manual;
        std::optional<double> clap, fromAnchors;
    };
    const ClapCase cases[] = {
        {{match(10.0)}, 7.0, 2.0, -0.5, 7.0, 5.0},
        {{match(10.0)}, std::nullopt, 2.0, -0.5, 11.5, std::nullopt},
        {{}, std::nullopt, 2.0, 0.25, 2.25, std::nullopt},
        {{match(10.0)}, std::nullopt, std::nullopt, 1.0, std::nullopt, std::nullopt},
        {{}, 1.0, 3.0, 0.0, 1.0, -2.0},
    };
    for (const ClapCase& c : cases) {
        SyncGroup group(Uuid::random(), video(), c.matches, MatchStatus::matched());
        group.pictureClapAnchorSeconds = c.picture;
        group.audioAnchorOffsetInAudioSeconds = c.audio;
        group.manualAudioOffsetSeconds = c.manual;
        EXPECT_EQ(group.resolvedClapPointSeconds(), c.clap);
        EXPECT_EQ(group.syncOffsetFromAnchors(), c.fromAnchors);
    }
}

TEST(SyncGroupTest, EqualityIsByIdentifierAlone) {
    SyncGroup a = fullGroup();
    SyncGroup b = a;
    b.clipName = "other";
    b.audioMatches.clear();
    EXPECT_EQ(a, b);
    EXPECT_NE(a, fullGroup());
    AudioMatch m = match(1.0);
    AudioMatch n = m;
    n.syncOffsetSeconds = 99;
    EXPECT_EQ(m, n);
}

TEST(SyncGroupTest, ListWrittenToJsonReadsBackEqual) {
    const std::vector<SyncGroup> groups = {
        fullGroup(), SyncGroup(Uuid::random(), video("B.mov"), {}, MatchStatus::mos())};
    const nlohmann::json json = SyncGroup::listToJson(groups);
    const std::vector<SyncGroup> back = SyncGroup::listFromJson(json);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(SyncGroup::listToJson(back), json);
    EXPECT_EQ(back[0], groups[0]);
    EXPECT_EQ(back[0].matchStatus, MatchStatus::ambiguous(2));
    EXPECT_EQ(back[0].algorithmExcludedTracks, (std::set<int64_t>{1, 3}));
    EXPECT_EQ(back[0].manualBlockOverrides, groups[0].manualBlockOverrides);
    EXPECT_EQ(back[0].audioMatches[1].syncOffsetSeconds, -2.5);
    EXPECT_EQ(back[0].syncMethod, SyncMethod::clap);
    EXPECT_EQ(back[0].measuredLUFS, -23.1);
    EXPECT_EQ(back[1].clipName, "B.mov");
    EXPECT_EQ(json[0]["id"], groups[0].id.toString());

    // The pretty-printed, key-sorted file form and the probe-cache date form read back too.
    const auto reparsed = nlohmann::json::parse(json.dump(2));
    EXPECT_EQ(SyncGroup::listToJson(SyncGroup::listFromJson(reparsed)), json);
    const auto seconds = SyncGroup::listToJson(groups, JsonDateForm::referenceSeconds);
    EXPECT_EQ(
        SyncGroup::listToJson(SyncGroup::listFromJson(seconds, JsonDateForm::referenceSeconds),
                              JsonDateForm::referenceSeconds),
        seconds);
}

TEST(SyncGroupTest, EveryMissingRequiredKeyFailsNamingTheKey) {
    const nlohmann::json good = fullGroup().toJson();
    for (const char* key :
         {"id", "video", "audioMatches", "matchStatus", "clipName", "algorithmExcludedTracks",
          "manualActiveTracks", "manualBlockOverrides", "manualAudioOffsetSeconds", "isApproved",
          "isLocked", "syncMethod", "generateNativeMOSClip", "isPickup", "isExcludedFromExport",
          "masterGainDB", "masterGainAuto"}) {
        nlohmann::json list = {good, good};
        list[1].erase(key);
        try {
            SyncGroup::listFromJson(list);
            ADD_FAILURE() << "read a group without " << key;
        } catch (const JsonDecodeError& error) {
            EXPECT_EQ(error.kind(), JsonDecodeError::Kind::keyNotFound) << key;
            EXPECT_EQ(error.path(), std::string("[1].") + key);
            EXPECT_NE(std::string(error.what()).find(key), std::string::npos);
        }
    }
    nlohmann::json nested = good;
    nested["audioMatches"][1]["audio"].erase("filename");
    try {
        SyncGroup::fromJson(nested);
        ADD_FAILURE() << "read a match without a file name";
    } catch (const JsonDecodeError& error) {
        EXPECT_EQ(error.path(), "audioMatches[1].audio.filename");
    }
}

TEST(SyncGroupTest, ReadingRulesForNullsTypesAndSets) {
    nlohmann::json json = fullGroup().toJson();
    json["measuredLUFS"] = nullptr;
    json.erase("manualClipName");
    json["unknownKey"] = {{"nested", true}};
    json["algorithmExcludedTracks"] = {4, 4, 2};
    const SyncGroup group = SyncGroup::fromJson(json);
    EXPECT_FALSE(group.measuredLUFS.has_value());
    EXPECT_FALSE(group.manualClipName.has_value());
    EXPECT_EQ(group.algorithmExcludedTracks, (std::set<int64_t>{2, 4}));

    const std::pair<const char*, nlohmann::json> broken[] = {
        {"masterGainAuto", nullptr},      // null in a required key
        {"isPickup", 1},                  // wrong type
        {"syncMethod", "Timecode"},       // raw values are case-sensitive
        {"manualActiveTracks", {1.5}},    // fraction where an integer belongs
        {"aleMetadata", {{"Scene", 1}}},  // map values must be texts
        {"id", "not-a-uuid"},
    };
    for (const auto& [key, value] : broken) {
        nlohmann::json copy = fullGroup().toJson();
        copy[key] = value;
        EXPECT_THROW(SyncGroup::fromJson(copy), JsonDecodeError) << key << " = " << value.dump();
    }
    nlohmann::json lower = fullGroup().toJson();
    lower["id"] = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f";
    EXPECT_EQ(SyncGroup::fromJson(lower).id.toString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
}

TEST(SyncGroupTest, NumbersJsonCannotHoldFailTheWrite) {
    SyncGroup group = fullGroup();
    group.manualAudioOffsetSeconds = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(group.toJson(), JsonEncodeError);
    group = fullGroup();
    group.manualBlockOverrides[0].endSeconds = std::numeric_limits<double>::infinity();
    EXPECT_THROW(group.toJson(), JsonEncodeError);
    group = fullGroup();
    group.audioMatches[0].overlapDurationSeconds = std::numeric_limits<double>::infinity();
    EXPECT_THROW(group.toJson(), JsonEncodeError);
}

TEST(MatchStatusTest, LabelsAndVerdicts) {
    const std::tuple<MatchStatus, const char*, bool> cases[] = {
        {MatchStatus::matched(), "Matched", true},
        {MatchStatus::ambiguous(2), "Ambiguous (2)", false},
        {MatchStatus::splitRecording(2), "Split Recording (2)", true},
        {MatchStatus::unmatched(), "No Match", false},
        {MatchStatus::mos(), "MOS (no audio)", true},
        {MatchStatus::manual(), "Manual", true},
    };
    for (const auto& [status, label, ok] : cases) {
        EXPECT_EQ(status.label(), label);
        EXPECT_EQ(status.isOK(), ok) << label;
        EXPECT_EQ(status.isSplitRecording(), status.kind == MatchStatus::Case::splitRecording);
        EXPECT_EQ(MatchStatus::fromJson(status.toJson()), status) << label;
    }
    EXPECT_NE(MatchStatus::ambiguous(2), MatchStatus::ambiguous(3));
    EXPECT_EQ(MatchStatus::ambiguous(3).toJson(), (nlohmann::json{{"ambiguous", {{"count", 3}}}}));
    EXPECT_EQ(MatchStatus::matched().toJson(),
              (nlohmann::json{{"matched", nlohmann::json::object()}}));
}

TEST(MatchStatusTest, JsonNeedsExactlyOneCase) {
    EXPECT_EQ(MatchStatus::fromJson({{"matched", nlohmann::json::object()}, {"note", 1}}),
              MatchStatus::matched());
    for (const nlohmann::json& bad : {nlohmann::json::object(), nlohmann::json{{"other", {}}},
                                      nlohmann::json{{"matched", {}}, {"mos", {}}}}) {
        try {
            MatchStatus::fromJson(bad);
            ADD_FAILURE() << bad.dump();
        } catch (const JsonDecodeError& error) {
            EXPECT_EQ(error.detail(), "Invalid number of keys found, expected one.");
        }
    }
    EXPECT_THROW(MatchStatus::fromJson({{"ambiguous", nlohmann::json::object()}}), JsonDecodeError);
    EXPECT_THROW(MatchStatus::fromJson({{"matched", 1}}), JsonDecodeError);
}

TEST(SyncMethodTest, RawValuesAndLabels) {
    for (SyncMethod method : allSyncMethods) {
        EXPECT_EQ(syncMethodFromRawValue(rawValue(method)), method);
    }
    EXPECT_EQ(label(SyncMethod::clap), "Clap-based");
    EXPECT_EQ(description(SyncMethod::manual),
              "Use the sync anchor + arrow keys to set offset manually");
    EXPECT_FALSE(syncMethodFromRawValue("Clap").has_value());
}

TEST(OffspeedNamingTest, SuffixTemplates) {
    using namespace OffspeedNaming;
    const std::tuple<const char*, double, const char*> cases[] = {
        {"{fps}fps", 24, "A001C003 24fps"},          {"[{fps} FPS]", 48, "A001C003 [48 FPS]"},
        {"_{fps}", 23.976, "A001C003_24"},           {"", 24, "A001C003"},
        {"native", 120, "A001C003 native"},          {".{fps}", 59.94, "A001C003.59.9"},
        {"{fps}/{fps}", 12.5, "A001C003 12.5/12.5"}, {"{FPS}", 25, "A001C003 {FPS}"},
        {"_{fps}", 1000.5, "A001C003_1e+03"},        {" x", 25.0, "A001C003 x"},
    };
    for (const auto& [suffix, fps, expected] : cases) {
        EXPECT_EQ(resolveSuffixedName("A001C003", suffix, fps), expected) << suffix;
    }
    EXPECT_EQ(resolveNativeMOSName("A", "{fps}", 25.0), resolveProjectRateName("A", "{fps}", 25.0));
}

}  // namespace
}  // namespace korvel
