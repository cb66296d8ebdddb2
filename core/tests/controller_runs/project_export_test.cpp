// Project files, metadata files and the export entry points of the controller.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "core/controllers/domain_error.h"
#include "core/models/korvelsync_project.h"
#include "core/platform/json_file.h"
#include "core/services/export/fcpxml_exporter.h"
#include "runs_fixture.h"

namespace korvel::testing {
namespace {

using RunsProjectTest = RunsTest;

ExportSettings exportSettings(const std::vector<SyncGroup>& groups, UserDefaults& defaults,
                              bool multicam = true) {
    ExportSettings::DefaultsInput input;
    input.eventName = "Day";
    input.groups = groups;
    input.generateMulticam = multicam;
    return ExportSettings::fromUserDefaults(defaults, input);
}

TEST_F(RunsProjectTest, ASavedProjectOpensIntoANewSessionWithItsEdits) {
    scanShootingDay();
    const Uuid first = clip("A001.mov").id;
    controller().setManualClipName(first, "Opening shot");
    controller().toggleExcludedFromExport(clip("A002.mov").id);
    const auto saved = groupsJson();
    const auto file = folder_.path() / "day.korvelsync";
    controller().saveProject(file);
    EXPECT_EQ(*controller().project.currentURL, file);

    // Another session's work, with an undo history of its own.
    int newSessions = 0;
    controller().setNewSessionHandler([&] { ++newSessions; });
    controller().toggleApproved(first);
    ASSERT_TRUE(controller().undoManager.canUndo());

    bool opened = false;
    controller().loadProject(file, [&] { opened = true; });
    executor_.runUntilIdle();
    ASSERT_TRUE(opened);
    EXPECT_EQ(newSessions, 1);
    EXPECT_FALSE(controller().undoManager.canUndo());  // nothing to undo into the old session
    EXPECT_EQ(*controller().project.currentURL, file);
    EXPECT_FALSE(*controller().project.hasUnsavedChanges);
    ASSERT_EQ(controller().syncGroups->size(), 2u);
    EXPECT_EQ(clip("A001.mov").manualClipName, "Opening shot");
    EXPECT_FALSE(clip("A001.mov").isApproved);  // the approval came after the save
    EXPECT_TRUE(clip("A002.mov").isExcludedFromExport);
    // The rest of each group is as the scan made it, so the export sees the saved state.
    auto reopened = groupsJson();
    for (size_t i = 0; i < reopened.size(); ++i) {
        EXPECT_EQ(reopened[i].value("manualClipName", ""), saved[i].value("manualClipName", ""));
        EXPECT_EQ(reopened[i]["video"], saved[i]["video"]);
        EXPECT_EQ(reopened[i]["audioMatches"][0]["audio"], saved[i]["audioMatches"][0]["audio"]);
    }
}

TEST_F(RunsProjectTest, AProjectThatCannotBeScannedChangesNothingAndSaysWhy) {
    scanShootingDay();
    const auto file = folder_.path() / "day.korvelsync";
    controller().saveProject(file);
    controller().toggleApproved(clip("A001.mov").id);
    const auto before = groupsJson();
    int newSessions = 0;
    controller().setNewSessionHandler([&] { ++newSessions; });

    std::filesystem::rename(sound(), folder_.path() / "moved");
    try {
        controller().loadProject(file);
        FAIL() << "a missing folder must not open";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.domain(), "KorvelSync");
        EXPECT_EQ(std::string(error.what()),
                  "The project's sound folder is missing: " + sound().string());
    }
    // A file of a later version says so.
    std::ofstream(folder_.path() / "v2.korvelsync")
        << R"({"groups": [], "savedAt": "2026-01-01T00:00:00Z", "version": 2})";
    EXPECT_THROW(
        {
            try {
                controller().loadProject(folder_.path() / "v2.korvelsync");
            } catch (const ProjectError& error) {
                EXPECT_STREQ(error.what(), "Project version 2 is not supported (current: 1)");
                throw;
            }
        },
        ProjectError);
    executor_.runUntilIdle();
    EXPECT_EQ(newSessions, 0);
    EXPECT_EQ(groupsJson(), before);
    EXPECT_TRUE(controller().undoManager.canUndo());
    EXPECT_EQ(*controller().audioFolderURL, sound());
}

// Relative paths in a project file name places beside the file, wherever the program was
// started; a save goes only into a folder that is there.
TEST_F(RunsProjectTest, RelativePathsAreBesideTheProjectFileAndASaveNeedsItsFolder) {
    writeShootingDay();
    const auto projects = folder_.path() / "projects";
    const auto elsewhere = folder_.path() / "elsewhere" / "inner";
    std::filesystem::create_directories(projects);
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_directories(folder_.path() / "elsewhere" / "camera");  // a decoy
    std::ofstream(folder_.path() / "day.csv") << "Name,Scene,Take\nA001.mov,12A,3\n";
    const auto file = projects / "day.korvelsync";
    std::ofstream(file) << R"({"groups": [], "savedAt": "2026-01-01T00:00:00Z", "version": 1,
        "videoFolderPath": "../camera", "audioFolderPath": "../sound",
        "aleFilePath": "../day.csv"})";
    bool opened = false;
    {
        struct WorkingFolder {
            std::filesystem::path started = std::filesystem::current_path();
            explicit WorkingFolder(const std::filesystem::path& folder) {
                std::filesystem::current_path(folder);
            }
            ~WorkingFolder() { std::filesystem::current_path(started); }
        } workingFolder(elsewhere);
        controller().loadProject(std::filesystem::path("../../projects/day.korvelsync"),
                                 [&] { opened = true; });
        executor_.runUntilIdle();
    }
    ASSERT_TRUE(opened);
    EXPECT_EQ(*controller().videoFolderURL, camera());
    EXPECT_EQ(*controller().audioFolderURL, sound());
    EXPECT_EQ(*controller().aleFileURL, folder_.path() / "day.csv");
    ASSERT_EQ(controller().syncGroups->size(), 2u);
    EXPECT_EQ(clip("A001.mov").clipName, "12A-3");

    // A save into a folder that is not there fails with the reason and makes no folder.
    const auto current = *controller().project.currentURL;
    try {
        controller().saveProject(folder_.path() / "gone" / "day.korvelsync");
        FAIL() << "saved into a missing folder";
    } catch (const JsonFileError& error) {
        EXPECT_NE(std::string(error.what()).find("gone does not exist"), std::string::npos)
            << error.what();
    }
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "gone"));
    EXPECT_EQ(*controller().project.currentURL, current);

    // A folder that has become a file is reported as what it is.
    std::ofstream(projects / "file.korvelsync")
        << R"({"groups": [], "savedAt": "2026-01-01T00:00:00Z", "version": 1,
              "videoFolderPath": "../day.csv"})";
    try {
        controller().loadProject(projects / "file.korvelsync");
        FAIL() << "a file opened as a folder";
    } catch (const DomainError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The project's camera folder is not a folder: " +
                      (folder_.path() / "day.csv").string());
    }
}

TEST_F(RunsProjectTest, AMetadataFileIsMergedNowOrByTheNextScan) {
    const auto ale = folder_.path() / "day.csv";
    std::ofstream(ale) << "Name,Scene,Take\nA001.mov,12A,3\nA002.mov,12A,4\n";
    controller().loadALE(ale);  // no groups yet: loaded, merged by the scan
    EXPECT_EQ(*controller().aleFileURL, ale);
    EXPECT_EQ(*controller().aleMatchStatus, std::nullopt);
    scanShootingDay();
    EXPECT_EQ(clip("A001.mov").clipName, "12A-3");

    controller().loadALE(ale);
    EXPECT_EQ(*controller().aleMatchStatus, "ALE geladen: 2 von 2 Clips zugeordnet");

    const auto missing = folder_.path() / "gone.ale";
    controller().loadALE(missing);
    EXPECT_EQ(*controller().aleFile, std::nullopt);
    EXPECT_EQ(*controller().aleFileURL, std::nullopt);
    ASSERT_TRUE(controller().aleImportError->has_value());
    EXPECT_EQ(controller().aleImportError->value().rfind("gone.ale: ", 0), 0u);
    EXPECT_EQ(clip("A001.mov").clipName, "12A-3");  // earlier merges stay
}

TEST_F(RunsProjectTest, SessionExportKeepsPlacedGroupsAndSingleClipExportTakesOneGroup) {
    scanShootingDay();
    const ExportSettings settings = exportSettings(*controller().syncGroups, defaults_);
    const std::vector<WildTrack> wild = *controller().wildTracks;

    // The session export equals the exporter's document of every group and every wild track;
    // the exporter names an ambiguous or unmatched clip in its warnings and lists it with the
    // source media.
    changeClip(clip("A002.mov").id, [](SyncGroup& group) { group.matchStatus = MatchStatus::ambiguous(2); });
    const ExportResult session = controller().exportFCPXML(settings);
    EXPECT_EQ(session.fcpxmlString,
              FCPXMLExporter::exportDocument(*controller().syncGroups, wild, settings, defaults_)
                  .fcpxmlString);
    EXPECT_EQ(session.syncClipCount, 1);
    EXPECT_EQ(session.warnings.size(), 1u);

    // A single clip goes alone, without wild tracks or multicam; one that cannot be placed
    // gives the exporter's error with its reason.
    ExportSettings single = settings;
    single.generateMulticam = false;
    EXPECT_EQ(
        controller().exportSingleClip(clip("A001.mov").id, settings).fcpxmlString,
        FCPXMLExporter::exportDocument({clip("A001.mov")}, {}, single, defaults_).fcpxmlString);
    EXPECT_TRUE(settings.generateMulticam);  // the caller's settings are left as they were
    try {
        controller().exportSingleClip(clip("A002.mov").id, settings);
        FAIL() << "an ambiguous clip alone leaves nothing to export";
    } catch (const ExportError& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("A002.mov (several recordings overlap it"));
    }

    try {
        controller().exportSingleClip(Uuid::random(), settings);
        FAIL() << "an unknown group must not export";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.domain(), "KorvelSync");
        EXPECT_EQ(error.code(), 404);
        EXPECT_STREQ(error.what(), "Group not found");
    }

    // Nothing placed: the exporter's error, also with wild tracks.
    changeClip(clip("A001.mov").id, [](SyncGroup& group) { group.matchStatus = MatchStatus::unmatched(); });
    EXPECT_THROW(controller().exportFCPXML(settings), ExportError);
}

}  // namespace
}  // namespace korvel::testing
