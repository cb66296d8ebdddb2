// A process killed at a random moment of a save leaves every session file whole: the one of
// the save before or of the save it was killed in.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>

#include "core/controllers/import_controller.h"
#include "core/controllers/session_manager.h"
#include "core/platform/json_coding.h"
#include "session_test_support.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

constexpr size_t kSmallList = 300;
constexpr size_t kLargeList = 700;

std::vector<SyncGroup> groupList(size_t count) {
    std::vector<SyncGroup> groups;
    for (size_t i = 0; i < count; ++i)
        groups.push_back(testing::editedGroup("/Volumes/Card/A" + std::to_string(i) + ".mov"));
    return groups;
}

// The child: opens the session (or starts it) and saves the two lists in turn, forever, each
// time with a setting changed (a list as long as the clip list's, so that a kill can land in its
// write too), writing one byte to `progress` after each save is on disk.
[[noreturn]] void saveForever(const fs::path& sessions, int progress) {
    RunLoopExecutor executor(RunLoopExecutor::BackgroundWork::onLoop);
    UserDefaults settings(sessions.parent_path() / "settings.json");
    ImportController::Environment environment;
    environment.defaults = &settings;
    ImportController controller(executor, environment);
    SessionManager store(SessionManager::Environment{executor, settings, sessions, nullptr, {}});
    store.loadMostRecentSession(controller);
    if (!store.currentSessionId->has_value()) store.newSession(controller);
    const std::vector<SyncGroup> lists[] = {groupList(kSmallList), groupList(kLargeList)};
    for (size_t round = 0;; ++round) {
        controller.syncGroups.set(lists[round % 2]);
        settings.set("round", nlohmann::json{{"list", std::vector<size_t>(round % 2 ? kLargeList * 40 : kSmallList * 40, round)}});
        store.save(controller);
        store.waitForPendingWrites();
        const char byte = 1;
        if (::write(progress, &byte, 1) != 1) ::_exit(3);
    }
}

void expectWholeSession(const fs::path& sessions) {
    std::vector<fs::path> directories;
    for (const auto& entry : fs::directory_iterator(sessions))
        if (entry.path().extension() == ".korvelsync") directories.push_back(entry.path());
    ASSERT_EQ(directories.size(), 1u);
    const fs::path& directory = directories.front();

    const SessionInfo info = SessionInfo::fromJson(readJsonFile(directory / "session.json"));
    EXPECT_TRUE(info.groupCount == 0 || info.groupCount == int64_t(kSmallList) ||
                info.groupCount == int64_t(kLargeList))
        << info.groupCount;
    const std::vector<SyncGroup> groups =
        SyncGroup::listFromJson(readJsonFile(directory / "groups.json"));
    EXPECT_TRUE(groups.empty() || groups.size() == kSmallList || groups.size() == kLargeList)
        << groups.size();
    EXPECT_NO_THROW(SessionFolders::fromJson(readJsonFile(directory / "folders.json")));

    // The settings read as the last change written before the kill or the one it was in.
    const UserDefaults settings(sessions.parent_path() / "settings.json");
    EXPECT_EQ(settings.loadProblem(), std::nullopt);
    const size_t length = settings.jsonObject("round")["list"].size();
    EXPECT_TRUE(length == kSmallList * 40 || length == kLargeList * 40) << length;
}

TEST(KilledSaveTest, FilesStayWholeWhenTheProcessIsKilledDuringSaves) {
    testing::ScopedTempFolder temp;
    testing::ScopedEnvironment data("XDG_DATA_HOME", (temp / "data").c_str());
    testing::ScopedEnvironment cache("XDG_CACHE_HOME", (temp / "cache").c_str());
    testing::ScopedEnvironment config("XDG_CONFIG_HOME", (temp / "config").c_str());
    const fs::path sessions = temp / "Sessions";
    std::mt19937 random(2026);

    for (int round = 0; round < 12; ++round) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            saveForever(sessions, pipeFds[1]);
        }
        ::close(pipeFds[1]);
        // Let a few saves finish, then kill the child somewhere inside the next one.
        const int saves = 1 + int(random() % 3);
        for (int done = 0; done < saves;) {
            char byte;
            const ssize_t n = ::read(pipeFds[0], &byte, 1);
            ASSERT_EQ(n, 1) << "the saving process ended early";
            ++done;
        }
        ::usleep(useconds_t(random() % 30000));  // a random moment of the next save
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(pipeFds[0]);
        ASSERT_TRUE(WIFSIGNALED(status));
        expectWholeSession(sessions);
    }
}

}  // namespace
}  // namespace korvel
