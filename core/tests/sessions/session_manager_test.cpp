#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>

#include "core/models/korvelsync_project.h"
#include "core/platform/system_log.h"
#include "session_store_fixture.h"
#include "support/failing_writes.h"
#include "support/file_size_limit.h"
#include "support/record_fields.h"
#include "utilities/ascii_text.h"

namespace korvel {
namespace {

using testing::editedGroup;
using testing::FailingWrites;
using testing::FileSizeLimit;
using testing::kMarchFirst;
using testing::readText;
using testing::SessionStoreTest;
using testing::writeText;

std::vector<std::string> entryNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    if (!std::filesystem::exists(folder)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(SessionStoreTest, NewSessionWritesTheLayoutWithTheDatedDefaultName) {
    store->newSession(*controller);
    settle();
    const Uuid id = current();
    EXPECT_EQ(entryNames(sessionsDir), std::vector<std::string>{id.toString() + ".korvelsync"});
    EXPECT_EQ(entryNames(store->sessionDirectory(id)),
              (std::vector<std::string>{"folders.json", "groups.json", "session.json", "wildtracks.json"}));
    EXPECT_EQ(readSessionFile(id, "session.json"),
              (nlohmann::json{{"id", id.toString()},
                              {"name", "Session 01.03.2026"},
                              {"created", "2026-03-01T12:00:00Z"},
                              {"modified", "2026-03-01T12:00:00Z"},
                              {"groupCount", 0},
                              {"lockedCount", 0},
                              {"nameAutoDerived", true}}));
    EXPECT_EQ(readSessionFile(id, "groups.json"), nlohmann::json::array());
    EXPECT_EQ(readSessionFile(id, "folders.json"), nlohmann::json::object());
    EXPECT_EQ(readSessionFile(id, "wildtracks.json"), nlohmann::json::array());
    EXPECT_EQ(store->sessions->size(), 1u);
    EXPECT_FALSE(store->lastSaveError->has_value());
}

TEST_F(SessionStoreTest, SavedSessionLoadsBackEqualGroupsAndFolders) {
    const auto day = temp / "Volumes/Day 3";
    std::filesystem::create_directories(day);
    store->newSession(*controller);
    SyncGroup locked = editedGroup(day / "A001.mov");
    std::vector<SyncGroup> groups = {locked, editedGroup(day / "A002.mov")};
    groups[1].isLocked = false;
    controller->syncGroups.set(groups);
    controller->videoFolderURL.set(day);
    controller->audioFolderURL.set(temp / "gone/Sound");  // no bookmark: the path is kept
    clock.advance(60);
    store->save(*controller);
    settle();
    const Uuid id = current();
    const nlohmann::json info = readSessionFile(id, "session.json");
    EXPECT_EQ(info["name"], "Day 3");
    EXPECT_EQ(info["groupCount"], 2);
    EXPECT_EQ(info["lockedCount"], 1);
    EXPECT_EQ(info["created"], "2026-03-01T12:00:00Z");
    EXPECT_EQ(info["modified"], "2026-03-01T12:01:00Z");
    EXPECT_NE(readText(sessionFile(id, "folders.json")).find("\\/Volumes\\/Day 3"),
              std::string::npos);

    // Another start of the application.
    store.reset();
    controller = makeController();
    store = makeStore();
    controller->syncGroups.set({editedGroup("/elsewhere/x.mov")});
    controller->undoManager.registerUndo("Rename", [] {});
    store->loadMostRecentSession(*controller);
    EXPECT_EQ(store->currentSessionId.get(), id);
    ASSERT_EQ(controller->syncGroups->size(), 2u);
    for (size_t i = 0; i < groups.size(); ++i)
        testing::expectSameRecord(groups[i], controller->syncGroups.get()[i], "group");
    EXPECT_EQ(controller->videoFolderURL.get(), day);
    EXPECT_EQ(controller->audioFolderURL.get(), temp / "gone/Sound");
    EXPECT_FALSE(controller->undoManager.canUndo()) << "a load empties the undo history";
}

TEST_F(SessionStoreTest, DerivedNamesFollowTheFoldersUntilTheUserNamesTheSession) {
    store->newSession(*controller);
    const Uuid id = current();
    const std::vector<std::tuple<std::optional<std::string>, std::optional<std::string>, std::string>>
        cases = {
            {"/Volumes/Card/Day 3", "/Volumes/Sound/Day 3 Audio", "Day 3"},
            {"/Volumes/Card/Day 4/", std::nullopt, "Day 4"},
            {std::nullopt, "/Volumes/Sound/Day 5", "Day 5"},
            {std::nullopt, std::nullopt, "Session 01.03.2026"},
        };
    for (const auto& [video, audio, name] : cases) {
        controller->videoFolderURL.set(video ? std::optional<std::filesystem::path>(*video)
                                             : std::nullopt);
        controller->audioFolderURL.set(audio ? std::optional<std::filesystem::path>(*audio)
                                             : std::nullopt);
        store->save(*controller);
        EXPECT_EQ(store->sessions->front().name, name);
    }
    store->rename(id, "  Hero shots ");
    controller->videoFolderURL.set(std::filesystem::path("/Volumes/Card/Day 9"));
    store->save(*controller);
    settle();
    EXPECT_EQ(store->sessions->front().name, "  Hero shots ");
    EXPECT_FALSE(store->sessions->front().nameAutoDerived);
    EXPECT_EQ(readSessionFile(id, "session.json")["name"], "  Hero shots ");
}

TEST(SuggestedSessionNameTest, NextNumberAfterTheLargestDTNumberOfTheFolder) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"Shoot DT 002", "dt_7", "Notes"}, "Shoot DT 008"},
        {{}, "Shoot DT 001"},
        {{"Shoot DT 999"}, "Shoot DT 1000"},
        {{"ADT4 pickups"}, "Shoot DT 005"},                  // not anchored, no word boundary
        {{"DT 3 then DT 9"}, "Shoot DT 004"},                // the first match only
        {{"Dt--_ 0012"}, "Shoot DT 013"},
        {{"DT 99999999999999999999999", "DT 5"}, "Shoot DT 006"},  // too large: nothing
    };
    for (const auto& [names, expected] : cases)
        EXPECT_EQ(SessionManager::suggestedName("Shoot", names), expected) << names.size();
}

TEST_F(SessionStoreTest, SuggestionLooksAtTheOtherSessionsOfTheFolder) {
    std::vector<Uuid> ids;
    for (const char* name : {"Shoot DT 002", "dt_7", "Shoot DT 050"}) {
        store->newSession(*controller);
        ids.push_back(current());
        store->rename(current(), name);
        clock.advance(1);
    }
    for (size_t i = 0; i < 2; ++i) store->setFolder(ids[i], "Shoot");
    EXPECT_EQ(store->suggestedSessionName(ids[0]), "Shoot DT 008");  // its own name not counted
    EXPECT_EQ(store->suggestedSessionName(ids[1]), "Shoot DT 003");
    EXPECT_FALSE(store->suggestedSessionName(ids[2]).has_value()) << "in no folder";
    EXPECT_FALSE(store->suggestedSessionName(Uuid::random()).has_value());
}

TEST_F(SessionStoreTest, ListingKeepsOnlyReadableSessionDirectoriesNewestFirst) {
    const Uuid older = Uuid::random(), newer = Uuid::random(), other = Uuid::random();
    auto listing = [](const Uuid& id, const char* created) {
        return nlohmann::json{{"id", id.toString()}, {"name", "n"}, {"created", created},
                              {"modified", created}, {"groupCount", 0}, {"lockedCount", 0}}
            .dump();
    };
    writeText(sessionsDir / (older.toString() + ".korvelsync/session.json"),
              listing(older, "2026-01-01T00:00:00Z"));
    // Listed under its directory's identifier, whatever the record says.
    writeText(sessionsDir / (newer.toString() + ".korvelsync/session.json"),
              listing(other, "2026-02-01T00:00:00Z"));
    // Not sessions: extension in upper case, a name that is no identifier, a record that does
    // not read, dates with fractions.
    writeText(sessionsDir / (other.toString() + ".KORVELSYNC/session.json"),
              listing(other, "2026-03-01T00:00:00Z"));
    writeText(sessionsDir / "Day 1.korvelsync/session.json", listing(other, "2026-03-01T00:00:00Z"));
    const Uuid broken = Uuid::random(), fraction = Uuid::random();
    writeText(sessionsDir / (broken.toString() + ".korvelsync/session.json"), "{\"id\": ");
    writeText(sessionsDir / (fraction.toString() + ".korvelsync/session.json"),
              listing(fraction, "2026-03-01T00:00:00.5Z"));

    store->loadSessionList();
    ASSERT_EQ(store->sessions->size(), 2u);
    EXPECT_EQ(store->sessions.get()[0].id, newer);
    EXPECT_EQ(store->sessions.get()[1].id, older);
    EXPECT_TRUE(std::filesystem::exists(sessionsDir / (broken.toString() + ".korvelsync")));

    // At start-up the newest created session is opened.
    store->loadMostRecentSession(*controller);
    EXPECT_EQ(store->currentSessionId.get(), newer);
}

TEST_F(SessionStoreTest, WriteTokensStartAtOneAgainAfterDeletion) {
    const Uuid id = Uuid::random();
    EXPECT_EQ(store->nextWriteToken(id), 1u);
    EXPECT_EQ(store->nextWriteToken(id), 2u);
    store->deleteSession(id);
    EXPECT_EQ(store->nextWriteToken(id), 1u);

    // A record of a session without a directory is not written, and nothing is reported.
    store->persistSessionInfo(SessionInfo{id, "x", kMarchFirst, kMarchFirst, 0, 0, std::nullopt, true});
    EXPECT_FALSE(std::filesystem::exists(store->sessionDirectory(id)));
}

TEST_F(SessionStoreTest, NewestSaveOrRenameWinsOverSavesInFlight) {
    store->newSession(*controller);
    const Uuid id = current();
    for (int round = 0; round < 20; ++round) {
        controller->syncGroups.set({editedGroup("/c/" + std::to_string(round) + ".mov")});
        store->save(*controller, "first " + std::to_string(round));
        store->save(*controller, "second " + std::to_string(round));
        store->rename(id, "renamed " + std::to_string(round));
        settle();
        EXPECT_EQ(readSessionFile(id, "session.json")["name"], "renamed " + std::to_string(round));
        // The rename stops the saves in flight from writing the record, not the groups.
        EXPECT_NE(readText(sessionFile(id, "groups.json")).find("\\/c\\/" + std::to_string(round) + ".mov"),
                  std::string::npos);
    }
}

TEST_F(SessionStoreTest, NothingIsSavedWhileNoSessionIsOpen) {
    store->connect(*controller);
    EXPECT_FALSE(store->currentSessionId->has_value()) << "no session at the first start";
    controller->syncGroups.set({editedGroup("/c/a.mov")});
    executor.runUntilIdle();
    store->autosaveTimerFired();
    store->applicationWillResignActive();
    store->applicationDidBecomeActive();
    settle();
    EXPECT_TRUE(entryNames(sessionsDir).empty());
    store->disconnect();
}

TEST_F(SessionStoreTest, FirstEditOpensASessionThatKeepsTheWork) {
    store->connect(*controller);
    SyncGroup group = editedGroup("/c/a.mov");
    group.isApproved = false;
    controller->syncGroups.set({group});  // a scan's result, before any session
    controller->toggleApproved(group.id);
    ASSERT_TRUE(store->currentSessionId->has_value());
    settle();
    const nlohmann::json groups = readSessionFile(current(), "groups.json");
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]["isApproved"], true);
    EXPECT_EQ(readSessionFile(current(), "session.json")["groupCount"], 1);
    store->disconnect();
}

TEST_F(SessionStoreTest, OpeningAProjectStartsASessionOfItsOwn) {
    store->connect(*controller);
    controller->syncGroups.set({editedGroup("/c/a.mov")});
    controller->toggleApproved(controller->syncGroups->front().id);  // opens the first session
    settle();
    const Uuid first = current();
    const std::string firstGroups = readText(sessionFile(first, "groups.json"));

    const auto day = temp / "Day 4";
    std::filesystem::create_directories(day);
    const auto file = temp / "day4.korvelsync";
    ProjectService{}.save(ProjectService{}.snapshot(day, day, std::nullopt, {}), file);
    controller->loadProject(file);
    settle();

    ASSERT_TRUE(store->currentSessionId->has_value());
    EXPECT_NE(current(), first);
    EXPECT_EQ(store->sessions->size(), 2u);
    EXPECT_EQ(readText(sessionFile(first, "groups.json")), firstGroups)
        << "the earlier session keeps its own groups";
    EXPECT_FALSE(controller->undoManager.canUndo());
    store->disconnect();
}

// The store saves once per turn; a session left in the turn of an edit takes the edit along
// rather than leaving it to the save of the session opened in its place.
TEST_F(SessionStoreTest, AnEditOfTheTurnInWhichTheSessionIsLeftStaysInIt) {
    const auto day = temp / "Day 5";
    std::filesystem::create_directories(day);
    const auto project = temp / "day5.korvelsync";
    ProjectService{}.save(ProjectService{}.snapshot(day, day, std::nullopt, {}), project);

    store->connect(*controller);
    controller->syncGroups.set({editedGroup("/c/other.mov")});
    controller->toggleApproved(controller->syncGroups->front().id);
    settle();
    const Uuid other = current();

    const std::vector<std::pair<const char*, std::function<void()>>> leaves{
        {"new session", [&] { store->newSession(*controller); }},
        {"another session", [&] { store->load(other, *controller); }},
        {"a project", [&] { controller->loadProject(project); }},
    };
    for (const auto& [how, leave] : leaves) {
        SCOPED_TRACE(how);
        store->newSession(*controller);
        const SyncGroup group = editedGroup("/c/a.mov");
        controller->syncGroups.set({group});
        settle();
        const Uuid left = current();

        controller->setManualClipName(group.id, std::string("Typed ") + how);
        leave();  // in the same turn
        settle();
        ASSERT_NE(current(), left);
        const nlohmann::json groups = readSessionFile(left, "groups.json");
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0]["manualClipName"], std::string("Typed ") + how);
        EXPECT_EQ(readSessionFile(other, "groups.json").size(), 1u) << "the session opened keeps its own";
    }
    store->disconnect();
}

TEST_F(SessionStoreTest, AutosaveRunsOnTimerAndActivationOnlyWithGroups) {
    store->setAutosaveController(controller.get());
    store->newSession(*controller);
    settle();
    auto modified = [&] { return formatIso8601(store->sessions->front().modified); };

    clock.advance(5);
    store->scheduleTimer();
    store->autosaveTimerFired();
    EXPECT_EQ(modified(), "2026-03-01T12:00:00Z") << "an empty session is not autosaved";

    controller->syncGroups.set({editedGroup("/c/a.mov")});
    store->autosaveTimerFired();
    EXPECT_EQ(modified(), "2026-03-01T12:00:05Z");

    store->attachLifecycleObserversIfNeeded();
    clock.advance(5);
    store->applicationWillResignActive();
    EXPECT_EQ(modified(), "2026-03-01T12:00:10Z");
    EXPECT_FALSE(store->isTimerScheduled());
    clock.advance(5);
    store->autosaveTimerFired();
    EXPECT_EQ(modified(), "2026-03-01T12:00:10Z") << "the timer stopped";
    store->applicationDidBecomeActive();
    EXPECT_EQ(modified(), "2026-03-01T12:00:15Z");
    EXPECT_TRUE(store->isTimerScheduled());
}

TEST_F(SessionStoreTest, DeletingTheOpenSessionClosesItAndSavesNothingMore) {
    store->setAutosaveController(controller.get());
    store->newSession(*controller);
    controller->syncGroups.set({editedGroup("/c/a.mov")});
    store->save(*controller);
    const Uuid id = current();
    store->deleteSession(id);
    settle();
    EXPECT_FALSE(store->currentSessionId->has_value());
    EXPECT_EQ(controller->syncGroups->size(), 1u);
    store->scheduleTimer();
    store->autosaveTimerFired();
    store->save(*controller);
    settle();
    EXPECT_FALSE(std::filesystem::exists(store->sessionDirectory(id)));
    EXPECT_TRUE(store->sessions->empty());
}

// The recordings no clip claimed are part of the session: the export's source media lists them.
TEST_F(SessionStoreTest, WildTracksLoadBackWithTheirNamesAndApprovalAndOlderSessionsHaveNone) {
    store->newSession(*controller);
    const Uuid id = current();
    MediaAsset hall(Uuid::random(), "/sound/ROOM TONE hall.wav", AssetKind::audio);
    hall.sampleRate = 48000;
    hall.channelCount = 2;
    hall.durationSeconds = 31.5;
    WildTrack named(hall, std::string("Hall"));
    named.isApproved = true;
    const std::vector<WildTrack> tracks = {
        named, WildTrack(MediaAsset(Uuid::random(), "/sound/T09.wav", AssetKind::audio))};
    controller->syncGroups.set({editedGroup("/day/A001.mov")});
    controller->wildTracks.set(tracks);
    store->save(*controller);
    settle();

    store.reset();
    controller = makeController();
    store = makeStore();
    store->loadMostRecentSession(*controller);
    ASSERT_EQ(controller->wildTracks->size(), 2u);
    for (size_t i = 0; i < tracks.size(); ++i) {
        EXPECT_EQ(controller->wildTracks.get()[i], tracks[i]);
        testing::expectSameRecord(tracks[i].audio(), controller->wildTracks.get()[i].audio(), "wild track");
    }

    // A session stored before wild tracks were kept opens with none; a new session starts empty.
    std::filesystem::remove(sessionFile(id, "wildtracks.json"));
    store->load(id, *controller);
    EXPECT_TRUE(controller->wildTracks->empty());
    EXPECT_FALSE(store->lastLoadError->has_value());
    controller->wildTracks.set(tracks);
    store->newSession(*controller);
    EXPECT_TRUE(controller->wildTracks->empty());

    // A damaged list is kept aside and reported; the groups still open.
    const std::string damaged = "[{\"id\": ";
    writeText(sessionFile(id, "wildtracks.json"), damaged);
    store->load(id, *controller);
    EXPECT_EQ(controller->syncGroups->size(), 1u);
    EXPECT_TRUE(controller->wildTracks->empty());
    EXPECT_EQ(readText(sessionFile(id, "wildtracks.json.corrupt")), damaged);
    ASSERT_TRUE(store->lastLoadError->has_value());
    EXPECT_NE(store->lastLoadError->value().find("wildtracks.json.corrupt"), std::string::npos);
}

TEST_F(SessionStoreTest, UnreadableGroupsAreKeptAsideAndReported) {
    store->newSession(*controller);
    const Uuid id = current();
    settle();
    const std::string damaged = "[{\"id\": \"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\", \"vid";
    writeText(sessionFile(id, "groups.json"), damaged);

    std::vector<std::string> logged;
    SystemLog::setSink([&](std::string_view category, SystemLog::Level, std::string_view line) {
        if (category == "session") logged.emplace_back(line);
    });
    store->load(id, *controller);
    SystemLog::setSink({});
    EXPECT_EQ(store->currentSessionId.get(), id) << "the session still opens";
    EXPECT_TRUE(controller->syncGroups->empty());
    EXPECT_EQ(readText(sessionFile(id, "groups.json.corrupt")), damaged);
    ASSERT_TRUE(store->lastLoadError->has_value());
    EXPECT_NE(store->lastLoadError->value().find("groups.json.corrupt"), std::string::npos);
    EXPECT_EQ(logged.size(), 1u);

    // Saving the now empty session leaves the damaged file where it was kept.
    store->save(*controller);
    settle();
    EXPECT_EQ(readSessionFile(id, "groups.json"), nlohmann::json::array());
    EXPECT_EQ(readText(sessionFile(id, "groups.json.corrupt")), damaged);
}

// One clip of "groups.json" that does not read (an offset beyond a project file's bounds, which
// would reach the export as some other number, or a damaged entry) is set aside alone: the
// session opens with every other clip, the problem names the clip and why, and the file as it
// was is kept beside before the next save replaces it.
TEST_F(SessionStoreTest, AClipThatDoesNotReadIsSetAsideAndTheOthersOpen) {
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> damage;
        const char* said;  // empty: the clip reads
    };
    const Case cases[] = {
        {"offsets at the bound",
         [](nlohmann::json& clip) {
             clip["manualAudioOffsetSeconds"] = -ProjectService::kLargestOffsetSeconds;
             clip["audioAnchorOffsetInAudioSeconds"] = ProjectService::kLargestOffsetSeconds;
         },
         ""},
        {"huge manual offset", [](nlohmann::json& clip) { clip["manualAudioOffsetSeconds"] = 1e300; },
         "[1].manualAudioOffsetSeconds"},
        {"huge anchor", [](nlohmann::json& clip) { clip["audioAnchorOffsetInAudioSeconds"] = -2e6; },
         "[1].audioAnchorOffsetInAudioSeconds"},
        {"no identifier", [](nlohmann::json& clip) { clip.erase("id"); }, "[1].id"},
        {"not a clip", [](nlohmann::json& clip) { clip = "A002.mov"; }, "[1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->newSession(*controller);
        const Uuid id = current();
        const std::vector<SyncGroup> groups = {editedGroup("/card/A001.mov"), editedGroup("/card/A002.mov"),
                                               editedGroup("/card/A003.mov")};
        controller->syncGroups.set(groups);
        store->save(*controller);
        settle();
        nlohmann::json stored = readSessionFile(id, "groups.json");
        c.damage(stored[1]);
        const std::string damaged = stored.dump();
        writeText(sessionFile(id, "groups.json"), damaged);
        const size_t problemsBefore = store->loadProblems().size();

        store->load(id, *controller);
        const bool reads = std::string_view(c.said).empty();
        std::vector<Uuid> opened;
        for (const SyncGroup& group : *controller->syncGroups) opened.push_back(group.id);
        const std::vector<Uuid> expected = reads ? std::vector<Uuid>{groups[0].id, groups[1].id, groups[2].id}
                                                 : std::vector<Uuid>{groups[0].id, groups[2].id};
        EXPECT_EQ(opened, expected);
        ASSERT_EQ(store->loadProblems().size(), problemsBefore + (reads ? 0 : 1));
        if (reads) {
            EXPECT_FALSE(std::filesystem::exists(sessionFile(id, "groups.json.corrupt")));
            continue;
        }
        const std::string& problem = store->loadProblems().back();
        for (const std::string& part : {std::string(c.said), std::string("1 clip set aside"),
                                       std::string("kept as groups.json.corrupt"),
                                       std::string("opens with the 2 clips that read")})
            EXPECT_NE(problem.find(part), std::string::npos) << problem << "\nlacks " << part;
        EXPECT_EQ(store->lastLoadError.get(), problem);
        // Nothing is lost: the file as it was stays until the next save, and is kept beside.
        EXPECT_EQ(readText(sessionFile(id, "groups.json.corrupt")), damaged);
        EXPECT_EQ(readText(sessionFile(id, "groups.json")), damaged);
        store->save(*controller);
        settle();
        EXPECT_EQ(readSessionFile(id, "groups.json").size(), 2u);
        EXPECT_EQ(readText(sessionFile(id, "groups.json.corrupt")), damaged);
    }
}

TEST_F(SessionStoreTest, ARecordThatIsNoFileIsReportedOnceAndKeptAside) {
    store->newSession(*controller);
    const Uuid id = current();
    settle();
    const std::filesystem::path record = sessionFile(id, "session.json");
    std::filesystem::rename(record, sessionFile(id, "record.saved"));
    ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0);

    store->loadSessionList();
    store->loadSessionList();
    EXPECT_TRUE(store->sessions->empty());
    ASSERT_EQ(store->loadProblems().size(), 1u);
    EXPECT_NE(store->loadProblems().front().find("is not listed"), std::string::npos);
    EXPECT_NE(store->loadProblems().front().find("session.json.corrupt"), std::string::npos);
    // groups, wild tracks, folders, the record kept aside and its copy
    EXPECT_EQ(entryNames(sessionFile(id, "")).size(), 5u);
}

// A session directory named in lower case (written by hand, or by another tool) is listed, so
// it opens, saves into itself and deletes; a damaged "folders.json" in it is kept aside.
TEST_F(SessionStoreTest, LowerCaseSessionOpensSavesAndDeletesAndKeepsDamagedFoldersAside) {
    const Uuid id = Uuid::random();
    const auto directory = sessionsDir / (ascii::lowerCased(id.toString()) + ".korvelsync");
    writeText(directory / "session.json",
              nlohmann::json{{"id", id.toString()}, {"name", "Day 2"},
                             {"created", "2026-02-01T00:00:00Z"},
                             {"modified", "2026-02-01T00:00:00Z"}, {"groupCount", 1},
                             {"lockedCount", 0}, {"nameAutoDerived", false}}
                  .dump());
    writeText(directory / "groups.json",
              SyncGroup::listToJson({editedGroup("/Volumes/Day 2/A001.mov")}).dump());
    const std::string damaged = "{\"videoFolder\": \"/Volumes/Day 2\", \"audioFol";
    writeText(directory / "folders.json", damaged);

    store.reset();
    store = makeStore();
    controller->videoFolderURL.set(temp / "earlier");
    store->loadMostRecentSession(*controller);
    EXPECT_EQ(store->currentSessionId.get(), id);
    EXPECT_EQ(store->sessionDirectory(id), directory);
    EXPECT_EQ(controller->syncGroups->size(), 1u);
    EXPECT_FALSE(controller->videoFolderURL->has_value());
    EXPECT_EQ(readText(directory / "folders.json.corrupt"), damaged);
    ASSERT_TRUE(store->lastLoadError->has_value());
    EXPECT_NE(store->lastLoadError->value().find("folders.json.corrupt"), std::string::npos);

    // Saves go into the session's own directory and leave the damaged file where it was kept.
    store->save(*controller);
    settle();
    EXPECT_EQ(entryNames(sessionsDir),
              std::vector<std::string>{directory.filename().string()});
    EXPECT_EQ(readSessionFile(id, "session.json")["name"], "Day 2");
    EXPECT_EQ(readSessionFile(id, "folders.json"), nlohmann::json::object());
    EXPECT_EQ(readText(directory / "folders.json.corrupt"), damaged);

    store->deleteSession(id);
    EXPECT_FALSE(std::filesystem::exists(directory));
    EXPECT_FALSE(store->currentSessionId->has_value());
    EXPECT_TRUE(store->sessions->empty());
}

TEST_F(SessionStoreTest, FailedWritesArePublishedAndClearedByTheNextSave) {
    store->newSession(*controller);
    settle();
    const Uuid id = current();
    // A folder in the way of the file: the rename over it fails, for every user.
    std::filesystem::remove(sessionFile(id, "groups.json"));
    std::filesystem::create_directories(sessionFile(id, "groups.json") / "blocker");
    store->save(*controller);
    settle();
    ASSERT_TRUE(store->lastSaveError->has_value());
    EXPECT_EQ(store->lastSaveError->value().session, id);
    EXPECT_TRUE(store->lastSaveError->value().reason.starts_with("groups.json: "))
        << store->lastSaveError->value().reason;
    EXPECT_EQ(store->lastSaveError->value().reason.find("; "), std::string::npos);

    std::filesystem::remove_all(sessionFile(id, "groups.json"));
    store->save(*controller);
    settle();
    EXPECT_FALSE(store->lastSaveError->has_value());
}

TEST_F(SessionStoreTest, ASaveThatCannotBeWrittenKeepsTheLastGoodSave) {
    store->connect(*controller);
    controller->syncGroups.set({editedGroup("/c/a.mov")});
    controller->toggleApproved(controller->syncGroups->front().id);
    settle();
    const Uuid id = current();
    const std::string goodGroups = readText(sessionFile(id, "groups.json"));
    const std::string goodRecord = readText(sessionFile(id, "session.json"));

    {
        const FileSizeLimit full(16);
        controller->syncGroups.modify([&](std::vector<SyncGroup>& groups) { groups.push_back(editedGroup("/c/b.mov")); });
        clock.advance(60);
        settle();
    }
    ASSERT_TRUE(store->lastSaveError->has_value());
    EXPECT_EQ(store->lastSaveError->value().session, id);
    const std::string error = store->lastSaveError->value().reason;
    EXPECT_TRUE(error.starts_with("groups.json: ")) << error;
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_EQ(error.find(store->sessionDirectory(id).string()), std::string::npos)
        << "each file by its name, the folder not repeated: " << error;
    EXPECT_EQ(readText(sessionFile(id, "groups.json")), goodGroups);
    EXPECT_EQ(readText(sessionFile(id, "session.json")), goodRecord) << "the record tells of the last good save";
    EXPECT_EQ(entryNames(store->sessionDirectory(id)),
              (std::vector<std::string>{"folders.json", "groups.json", "session.json", "wildtracks.json"}))
        << "no temporary file left";

    store->save(*controller);
    settle();
    EXPECT_FALSE(store->lastSaveError->has_value());
    EXPECT_EQ(readSessionFile(id, "groups.json").size(), 2u);
    EXPECT_EQ(readSessionFile(id, "session.json")["groupCount"], 2);
    store->disconnect();
}

// The save as the application ends waits for its files and answers with what became of them:
// a disk that fills during it is named with every file it refused, the last good save stays,
// and with room again the same call stores the work.
TEST_F(SessionStoreTest, TheSaveAsTheApplicationEndsSaysWhetherItReachedTheDisk) {
    store->connect(*controller);
    controller->syncGroups.set({editedGroup("/c/a.mov")});
    controller->toggleApproved(controller->syncGroups->front().id);
    settle();
    const Uuid id = current();
    const std::string goodGroups = readText(sessionFile(id, "groups.json"));
    const std::string goodRecord = readText(sessionFile(id, "session.json"));
    {
        const FailingWrites full(1, ENOSPC, true);
        controller->syncGroups.modify([&](std::vector<SyncGroup>& groups) { groups.push_back(editedGroup("/c/b.mov")); });
        const auto failure = store->saveAndWait();
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->session, id);
        // Each reason once, after the files it kept out.
        EXPECT_EQ(failure->reason, "groups.json, folders.json, wildtracks.json: No space left on device");
        settle();
    }
    EXPECT_EQ(readText(sessionFile(id, "groups.json")), goodGroups);
    EXPECT_EQ(readText(sessionFile(id, "session.json")), goodRecord);
    EXPECT_FALSE(store->saveAndWait().has_value());
    EXPECT_EQ(readSessionFile(id, "groups.json").size(), 2u);
    store->disconnect();
}

// ---- Folders ------------------------------------------------------------------------------

TEST_F(SessionStoreTest, FoldersAreCreatedRenamedAndDeletedByExactName) {
    EXPECT_TRUE(store->createFolder("  Shoot \n"));
    EXPECT_FALSE(store->createFolder("Shoot"));
    EXPECT_TRUE(store->createFolder("shoot"));
    EXPECT_FALSE(store->createFolder(" \n"));
    store->newSession(*controller);
    const Uuid id = current();
    store->setFolder(id, "Commercial");  // a folder only a session names
    EXPECT_FALSE(store->createFolder("Commercial"));
    EXPECT_EQ(store->folderNames(), (std::vector<std::string>{"Commercial", "Shoot", "shoot"}));

    store->setLockitProject("Commercial", "  lockit 7 ");
    store->setMetadataPrefix("Commercial", " PFX ");
    store->setActivePreset("Commercial", "Night");
    store->captureActiveSettingsSnapshot();
    const auto before = store->folderInfo("Commercial");
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->lockitProjectID, "  lockit 7 ") << "stored unchanged";
    EXPECT_EQ(before->metadataPrefix, "PFX");

    EXPECT_FALSE(store->renameFolder("Commercial", " Commercial "));
    EXPECT_FALSE(store->renameFolder("Commercial", "Shoot"));
    clock.advance(30);
    EXPECT_TRUE(store->renameFolder("Commercial", "Ad"));
    settle();
    const auto after = store->folderInfo("Ad");
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->lockitProjectID, before->lockitProjectID);
    EXPECT_EQ(after->activeSettingsSnapshot, before->activeSettingsSnapshot);
    EXPECT_EQ(store->lockitProjectID(id), "  lockit 7 ");
    EXPECT_EQ(store->metadataPrefix(id), "PFX");
    const nlohmann::json record = readSessionFile(id, "session.json");
    EXPECT_EQ(record["folder"], "Ad");
    EXPECT_EQ(record["modified"], "2026-03-01T12:00:30Z");

    store->deleteEmptyFolder("Ad");
    EXPECT_TRUE(store->folderInfo("Ad").has_value()) << "it still has a session";
    store->setFolder(id, "   ");
    EXPECT_FALSE(store->sessions->front().folder.has_value());
    store->deleteEmptyFolder("Ad");
    EXPECT_EQ(store->folderNames(), (std::vector<std::string>{"Shoot", "shoot"}));

    // A folder that only sessions carry gets a record of its own name when renamed.
    store->setFolder(id, "Loose");
    EXPECT_TRUE(store->renameFolder("Loose", "Tight"));
    EXPECT_EQ(store->folderInfo("Tight"), SessionFolderInfo::named("Tight"));
    store->setMetadataPrefix("New", "   ");
    EXPECT_EQ(store->folderInfo("New"), SessionFolderInfo::named("New"));

    // The registry on disk, sorted by name, each record's keys in ascending order.
    const nlohmann::json registry = readJsonFile(sessionsDir / "folders.json");
    std::vector<std::string> names;
    for (const auto& info : registry) names.push_back(info["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"New", "Shoot", "Tight", "shoot"}));
}

TEST_F(SessionStoreTest, OlderFolderListIsMigratedOnceAndDamagedRegistryKeptAside) {
    writeText(sessionsDir / "empty_folders.json", R"(["Zulu", "Alpha"])");
    store = makeStore();
    EXPECT_EQ(store->folderNames(), (std::vector<std::string>{"Alpha", "Zulu"}));
    EXPECT_FALSE(std::filesystem::exists(sessionsDir / "empty_folders.json"));
    EXPECT_EQ(readJsonFile(sessionsDir / "folders.json"),
              (nlohmann::json{{{"name", "Alpha"}}, {{"name", "Zulu"}}}));

    // With a valid registry the older file is ignored and left in place.
    writeText(sessionsDir / "empty_folders.json", R"(["Old"])");
    store = makeStore();
    EXPECT_EQ(store->folderNames(), (std::vector<std::string>{"Alpha", "Zulu"}));
    EXPECT_TRUE(std::filesystem::exists(sessionsDir / "empty_folders.json"));
    std::filesystem::remove(sessionsDir / "empty_folders.json");

    const std::string damaged = R"([{"name": "Alpha"}, {"lockitProjectID": "7"}])";
    writeText(sessionsDir / "folders.json", damaged);
    store = makeStore();
    EXPECT_TRUE(store->folderInfos->empty());
    EXPECT_TRUE(store->lastLoadError->has_value());
    EXPECT_EQ(readText(sessionsDir / "folders.json.corrupt"), damaged);
    EXPECT_TRUE(store->createFolder("Beta"));
    EXPECT_EQ(readText(sessionsDir / "folders.json.corrupt"), damaged);
}

TEST_F(SessionStoreTest, SwitchingSessionsCarriesEachFolderItsSettings) {
    store->newSession(*controller);
    const Uuid a = current();
    store->setFolder(a, "A");
    store->newSession(*controller);
    const Uuid b = current();
    store->setFolder(b, "B");
    settings.set("eventName", "B's day");
    settings.set("ltc.enabled", true);
    store->load(a, *controller);  // B's settings go with B
    settings.set("eventName", "A's day");
    settings.set("ltc.enabled", false);
    settings.set("trimMode", "handles");  // a key B's snapshot does not hold
    store->load(b, *controller);          // A's settings go with A, B's come back
    EXPECT_EQ(settings.stringValue("eventName"), "B's day");
    EXPECT_TRUE(settings.boolValue("ltc.enabled"));
    EXPECT_EQ(settings.stringValue("trimMode"), "handles");
    const auto aInfo = store->folderInfo("A");
    ASSERT_TRUE(aInfo && aInfo->activeSettingsSnapshot);
    const std::string aSnapshot(aInfo->activeSettingsSnapshot->begin(),
                                aInfo->activeSettingsSnapshot->end());
    EXPECT_NE(aSnapshot.find("A's day"), std::string::npos);

    // A capture of unchanged settings writes nothing.
    store->captureActiveSettingsSnapshot();
    std::filesystem::remove(sessionsDir / "folders.json");
    store->captureActiveSettingsSnapshot();
    EXPECT_FALSE(std::filesystem::exists(sessionsDir / "folders.json"));
}

TEST_F(SessionStoreTest, SettingsAreCapturedOnceAfterABurstOfChanges) {
    store->startObservingSettingsChanges();
    store->newSession(*controller);
    store->setFolder(current(), "Shoot");
    settings.set("eventName", "one");
    settings.set("eventName", "two");
    executor.runUntilIdle();
    ASSERT_EQ(delayedTasks.size(), 2u);
    delayedTasks.front()();  // superseded by the second change
    EXPECT_FALSE(store->folderInfo("Shoot").has_value());
    delayedTasks.back()();
    const auto info = store->folderInfo("Shoot");
    ASSERT_TRUE(info && info->activeSettingsSnapshot);
    EXPECT_EQ(nlohmann::json::parse(*info->activeSettingsSnapshot)["eventName"], "two");

    // Starting again leaves one subscription.
    delayedTasks.clear();
    store->startObservingSettingsChanges();
    settings.set("eventName", "three");
    executor.runUntilIdle();
    EXPECT_EQ(delayedTasks.size(), 1u);
}

}  // namespace
}  // namespace korvel
