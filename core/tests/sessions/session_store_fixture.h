#pragma once

// A session store and a controller on a run loop, with every folder, the clock, the time zone
// and the settings debounce under the test's control.

#include <gtest/gtest.h>

#include <deque>

#include "core/controllers/import_controller.h"
#include "core/controllers/session_manager.h"
#include "core/platform/json_file.h"
#include "session_test_support.h"
#include "support/scoped_temp_folder.h"

namespace korvel::testing {

// 2026-03-01 12:00:00 UTC.
inline constexpr Date kMarchFirst{std::chrono::seconds{1'772'366'400}};

class SessionStoreTest : public ::testing::Test {
  protected:
    ScopedTempFolder temp;
    ScopedEnvironment dataHome{"XDG_DATA_HOME", (temp / "data").c_str()};
    ScopedEnvironment cacheHome{"XDG_CACHE_HOME", (temp / "cache").c_str()};
    ScopedEnvironment configHome{"XDG_CONFIG_HOME", (temp / "config").c_str()};
    ScopedEnvironment timeZone{"TZ", "UTC"};
    std::filesystem::path sessionsDir = temp / "Sessions";
    RunLoopExecutor executor{RunLoopExecutor::BackgroundWork::onLoop};
    UserDefaults settings{temp / "settings.json"};
    ManualClock clock{kMarchFirst};
    // Settings captures waiting for their debounce; the test fires them.
    std::deque<Executor::Task> delayedTasks;
    std::unique_ptr<ImportController> controller = makeController();
    std::unique_ptr<SessionManager> store = makeStore();

    std::unique_ptr<ImportController> makeController() {
        ImportController::Environment environment;
        environment.defaults = &settings;
        environment.clock = &clock;
        environment.cachesFolder = temp / "cache";
        return std::make_unique<ImportController>(executor, environment);
    }

    std::unique_ptr<SessionManager> makeStore() {
        return std::make_unique<SessionManager>(SessionManager::Environment{
            executor, settings, sessionsDir, &clock,
            [this](std::chrono::milliseconds delay, Executor::Task task) {
                EXPECT_EQ(delay, SessionManager::settingsDebounce);
                delayedTasks.push_back(std::move(task));
            }});
    }

    // The writes on disk and their results published.
    void settle() {
        executor.runUntilIdle();  // saves posted for this turn
        store->waitForPendingWrites();
        executor.runUntilIdle();  // their results
    }

    std::filesystem::path sessionFile(const Uuid& id, const char* name) const {
        return store->sessionDirectory(id) / name;
    }
    nlohmann::json readSessionFile(const Uuid& id, const char* name) const {
        return readJsonFile(sessionFile(id, name));
    }
    Uuid current() const { return store->currentSessionId->value(); }
};

}  // namespace korvel::testing
