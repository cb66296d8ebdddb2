#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/models/korvelsync_project.h"
#include "core/platform/json_coding.h"
#include "session_test_support.h"
#include "support/record_fields.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

using testing::editedGroup;
using testing::readText;
using testing::ScopedTempFolder;
using testing::writeText;

const ProjectService service;

// A saved project reads back equal, every field written under its own key.
TEST(ProjectFileTest, SavedProjectReadsBackWithEveryEdit) {
    ScopedTempFolder temp;
    const auto videoFolder = temp / "Day 3 Caméra";
    std::filesystem::create_directories(videoFolder);
    const SyncGroup group = editedGroup(videoFolder / "A001 C003.mov");
    const KorvelSyncProject project =
        service.snapshot(videoFolder, temp / "missing audio", temp / "day3.ale", {group});
    service.save(project, temp / "day.korvelsync");

    const KorvelSyncProject read = service.load(temp / "day.korvelsync");
    EXPECT_EQ(read.groups, project.groups);
    EXPECT_EQ(read.version, 1);
    EXPECT_EQ(read.savedAt, std::chrono::floor<std::chrono::seconds>(project.savedAt));
    EXPECT_EQ(read.videoFolderPath, videoFolder.string());  // blanks and accents as they are
    EXPECT_EQ(read.audioFolderPath, (temp / "missing audio").string());
    EXPECT_EQ(read.aleFilePath, (temp / "day3.ale").string());
    ASSERT_TRUE(read.videoFolderBookmark.has_value());
    EXPECT_EQ(read.videoFolderBookmark, project.videoFolderBookmark);
    EXPECT_FALSE(read.audioFolderBookmark.has_value());  // nothing there to bookmark

    const PersistedGroup& stored = read.groups.at(0);
    EXPECT_EQ(stored.id, group.id);
    EXPECT_EQ(stored.videoPath, (videoFolder / "A001 C003.mov").string());
    EXPECT_EQ(stored.audioPaths,
              (std::vector<std::string>{"/sound/SC1 T1.wav", "/sound/SC1 T1_2.wav"}));
    EXPECT_EQ(stored.manualActiveTracks, (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(stored.matchStatusRaw, "ambiguous:3");
    EXPECT_EQ(stored.syncOffsetSeconds, 3.5);
    EXPECT_TRUE(stored.isExcludedFromMulticam);

    const std::string text = readText(temp / "day.korvelsync");
    EXPECT_NE(text.find("\\/sound\\/SC1 T1.wav"), std::string::npos) << "slashes are escaped";
    EXPECT_NE(text.find("\n  \"groups\""), std::string::npos) << "pretty-printed";
    const auto json = nlohmann::json::parse(text);
    std::vector<std::string> groupKeys;
    for (const auto& [key, value] : json["groups"][0].items()) groupKeys.push_back(key);
    EXPECT_EQ(groupKeys, (std::vector<std::string>{
                             "algorithmExcludedTracks", "audioAnchorOffsetInAudioSeconds",
                             "audioPaths", "clipName", "id", "isApproved", "isExcludedFromExport",
                             "isExcludedFromMulticam", "isPickup", "manualActiveTracks",
                             "manualAudioOffsetSeconds", "manualBlockOverrides", "manualClipName",
                             "matchStatusRaw", "syncOffsetSeconds", "videoPath"}));
}

TEST(ProjectFileTest, EmptyProjectHoldsOnlyGroupsDateAndVersion) {
    const auto json = nlohmann::json::parse(
        ProjectService::encode(service.snapshot(std::nullopt, std::nullopt, std::nullopt, {})));
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"groups", "savedAt", "version"}));
    EXPECT_EQ(json["version"], 1);
    EXPECT_TRUE(json["groups"].empty());
    const std::string savedAt = json["savedAt"];
    EXPECT_EQ(savedAt.size(), 20u) << savedAt;  // 2026-12-14T15:24:19Z
    EXPECT_EQ(savedAt.back(), 'Z');

    // A group without matches has no offset member and an empty list of recordings.
    const SyncGroup mos(Uuid::random(), testing::cameraClip("/c/a.mov"), {}, MatchStatus::mos());
    const auto withMos = nlohmann::json::parse(ProjectService::encode(
        service.snapshot(std::nullopt, std::nullopt, std::nullopt, {mos})));
    EXPECT_FALSE(withMos["groups"][0].contains("syncOffsetSeconds"));
    EXPECT_TRUE(withMos["groups"][0]["audioPaths"].empty());
    EXPECT_EQ(withMos["groups"][0]["isExcludedFromMulticam"], false);
}

TEST(ProjectFileTest, MatchStatusTexts) {
    const std::vector<std::pair<MatchStatus, std::string>> cases = {
        {MatchStatus::matched(), "matched"},
        {MatchStatus::ambiguous(3), "ambiguous:3"},
        {MatchStatus::splitRecording(2), "splitRecording:2"},
        {MatchStatus::unmatched(), "unmatched"},
        {MatchStatus::mos(), "mos"},
        {MatchStatus::manual(), "manual"},
    };
    for (const auto& [status, text] : cases) EXPECT_EQ(ProjectService::matchStatusToRaw(status), text);
}

// A minimal valid file with one group, as text, to break member by member.
nlohmann::json minimalFile() {
    return nlohmann::json::parse(R"({
      "version": 1, "savedAt": "2026-03-01T12:00:00Z",
      "groups": [{"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "videoPath": "/c/a.mov",
                  "audioPaths": [], "clipName": "1-1", "manualAudioOffsetSeconds": 0.5,
                  "matchStatusRaw": "mos"}]})");
}

TEST(ProjectFileTest, LoadRefusesOtherVersionsAndBrokenRequiredMembers) {
    struct Case {
        const char* what;
        std::function<void(nlohmann::json&)> change;
        std::string expected;  // the error text, or a part of it
    };
    const std::vector<Case> cases = {
        {"version 2", [](auto& j) { j["version"] = 2; },
         "Project version 2 is not supported (current: 1)"},
        {"version 0", [](auto& j) { j["version"] = 0; },
         "Project version 0 is not supported (current: 1)"},
        {"no version", [](auto& j) { j.erase("version"); }, "version"},
        {"no date", [](auto& j) { j.erase("savedAt"); }, "savedAt"},
        {"fractional seconds", [](auto& j) { j["savedAt"] = "2026-03-01T12:00:00.5Z"; },
         "savedAt"},
        {"no groups", [](auto& j) { j.erase("groups"); }, "groups"},
        {"no status", [](auto& j) { j["groups"][0].erase("matchStatusRaw"); }, "matchStatusRaw"},
        {"no clip name", [](auto& j) { j["groups"][0].erase("clipName"); }, "clipName"},
        {"offset as text", [](auto& j) { j["groups"][0]["manualAudioOffsetSeconds"] = "1"; },
         "manualAudioOffsetSeconds"},
        // An offset no recording has would reach the export as another number.
        {"offset 1e300", [](auto& j) { j["groups"][0]["manualAudioOffsetSeconds"] = 1e300; },
         "\"groups[0].manualAudioOffsetSeconds\": offset 1e+300 s is out of range"},
        {"anchor offset beyond a million seconds",
         [](auto& j) { j["groups"][0]["audioAnchorOffsetInAudioSeconds"] = -1.5e6; },
         "audioAnchorOffsetInAudioSeconds"},
        {"manual name of another type", [](auto& j) { j["groups"][0]["manualClipName"] = 5; },
         "manualClipName"},
        {"bookmark not Base64", [](auto& j) { j["videoFolderBookmark"] = "%%%"; },
         "videoFolderBookmark"},
        // A file of version 2 that also breaks version 1's form fails as unreadable.
        {"version 2 without groups", [](auto& j) { j["version"] = 2; j.erase("groups"); },
         "groups"},
    };
    for (const Case& c : cases) {
        nlohmann::json file = minimalFile();
        c.change(file);
        try {
            ProjectService::decode(file.dump());
            ADD_FAILURE() << c.what << " loaded";
        } catch (const ProjectError& error) {
            EXPECT_EQ(error.what(), c.expected) << c.what;
            EXPECT_EQ(error.kind(), ProjectError::Kind::unsupportedVersion);
        } catch (const JsonDecodeError& error) {
            EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos)
                << c.what << ": " << error.what();
        }
    }
    EXPECT_THROW(ProjectService::decode("{\"version\": 1,"), JsonDecodeError);
    EXPECT_THROW(ProjectService::decode("[]"), JsonDecodeError);
    EXPECT_THROW(service.load("/nonexistent/x.korvelsync"), JsonFileError);
}

TEST(ProjectFileTest, UnreadableEditsFallBackWhileTheRestOfTheGroupReads) {
    nlohmann::json file = minimalFile();
    nlohmann::json& group = file["groups"][0];
    group["isApproved"] = "yes";
    group["isPickup"] = true;
    group["manualActiveTracks"] = {1, "two"};  // one bad element empties the list
    group["algorithmExcludedTracks"] = {4, 2};
    group["manualBlockOverrides"] = {{{"id", "not an id"}}};
    group["manualClipName"] = nullptr;
    group["someday"] = {{"unknown", true}};
    file["unknownTopLevel"] = 3;
    // The reader takes "\/" as well as "/".
    std::string text = file.dump();
    const std::string plain = "\"/c/a.mov\"";
    text.replace(text.find(plain), plain.size(), "\"\\/c\\/a.mov\"");
    ASSERT_NE(text.find("\\/c"), std::string::npos);

    const KorvelSyncProject project = ProjectService::decode(text);
    const PersistedGroup& read = project.groups.at(0);
    EXPECT_EQ(read.videoPath, "/c/a.mov");
    EXPECT_FALSE(read.isApproved);
    EXPECT_TRUE(read.isPickup);
    EXPECT_TRUE(read.manualActiveTracks.empty());
    EXPECT_EQ(read.algorithmExcludedTracks, (std::vector<int64_t>{4, 2}));
    EXPECT_TRUE(read.manualBlockOverrides.empty());
    EXPECT_FALSE(read.manualClipName.has_value());
    EXPECT_FALSE(read.audioAnchorOffsetInAudioSeconds.has_value());
    EXPECT_EQ(read.manualAudioOffsetSeconds, 0.5);
}

TEST(ProjectFileTest, ApplyEditsMatchesCameraFilesByPath) {
    const SyncGroup edited = editedGroup("/shoot/A001.mov");
    KorvelSyncProject project = service.snapshot(std::nullopt, std::nullopt, std::nullopt,
                                                 {edited, editedGroup("/shoot/B001.mov")});
    // A later record for the same camera file wins.
    PersistedGroup later = project.groups[0];
    later.clipName = "later";
    later.manualClipName.reset();
    later.isExcludedFromMulticam = false;
    project.groups.push_back(later);

    // A fresh scan: new identifiers, matches and statuses; one clip the project never saw,
    // one whose folder has been renamed since.
    SyncGroup freshA(Uuid::random(), testing::cameraClip("/shoot/A001.mov"), {},
                     MatchStatus::unmatched());
    freshA.manualClipName = "scan's name";
    freshA.tracksManuallyEdited = true;
    const SyncGroup unknown(Uuid::random(), testing::cameraClip("/shoot/C001.mov"), {},
                            MatchStatus::mos());
    const SyncGroup moved(Uuid::random(), testing::cameraClip("/shoot-moved/B001.mov"), {},
                          MatchStatus::mos());
    std::vector<SyncGroup> groups = {freshA, unknown, moved};
    service.applyEdits(project, groups);

    ASSERT_EQ(groups.size(), 3u);
    const SyncGroup& a = groups[0];
    EXPECT_EQ(a.clipName, "later");
    EXPECT_FALSE(a.manualClipName.has_value()) << "an absent stored name clears the name";
    EXPECT_EQ(a.isExcludedFromMulticamFlag, std::optional<bool>(false)) << "a definite false";
    EXPECT_EQ(a.manualAudioOffsetSeconds, edited.manualAudioOffsetSeconds);
    EXPECT_EQ(a.audioAnchorOffsetInAudioSeconds, edited.audioAnchorOffsetInAudioSeconds);
    EXPECT_EQ(a.manualActiveTracks, edited.manualActiveTracks);
    EXPECT_EQ(a.algorithmExcludedTracks, edited.algorithmExcludedTracks);
    EXPECT_EQ(a.manualBlockOverrides, edited.manualBlockOverrides);
    EXPECT_TRUE(a.isApproved && a.isPickup && a.isExcludedFromExport);
    // What the scan computes stays the scan's.
    EXPECT_EQ(a.id, freshA.id);
    EXPECT_EQ(a.matchStatus, MatchStatus::unmatched());
    EXPECT_TRUE(a.audioMatches.empty());
    EXPECT_EQ(a.tracksManuallyEdited, std::optional<bool>(true));
    EXPECT_FALSE(a.isLocked);
    EXPECT_EQ(a.masterGainDB, 0.0);

    testing::expectSameRecord(unknown, groups[1], "unknown");
    testing::expectSameRecord(moved, groups[2], "moved");
}

TEST(ProjectFileTest, FailedSaveLeavesTheExistingFileWhole) {
    ScopedTempFolder temp;
    const auto file = temp / "p.korvelsync";
    service.save(service.snapshot(std::nullopt, std::nullopt, std::nullopt, {}), file);
    const std::string before = readText(file);

    SyncGroup broken = editedGroup("/c/a.mov");
    broken.manualAudioOffsetSeconds = std::numeric_limits<double>::quiet_NaN();
    EXPECT_ANY_THROW(
        service.save(service.snapshot(std::nullopt, std::nullopt, std::nullopt, {broken}), file));
    EXPECT_EQ(readText(file), before);
    // A folder that is not there is not made; one that is a file is named as such.
    const auto empty = service.snapshot(std::nullopt, std::nullopt, std::nullopt, {});
    const std::vector<std::pair<std::filesystem::path, std::string>> refused = {
        {temp / "missing" / "p.korvelsync",
         "Cannot write " + (temp / "missing" / "p.korvelsync").string() + ": the folder " +
             (temp / "missing").string() + " does not exist"},
        {file / "inside a file", "Cannot write " + (file / "inside a file").string() +
                                     ": the folder " + file.string() + " is not a folder"},
    };
    for (const auto& [target, message] : refused) {
        try {
            service.save(empty, target);
            ADD_FAILURE() << target << " written";
        } catch (const JsonFileError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(temp / "missing"));
    EXPECT_EQ(readText(file), before);
}

}  // namespace
}  // namespace korvel
