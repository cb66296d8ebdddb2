// The token store against a real keyring: a gnome-keyring-daemon started and unlocked by the
// test, on the private D-Bus session that ctest runs this program in (dbus-run-session).

#include "core/services/metadata/keychain_store.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "support/scoped_temp_folder.h"

extern char** environ;

namespace korvel {
namespace {

constexpr const char* kDaemon = "gnome-keyring-daemon";

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        const size_t colon = std::min(rest.find(':'), rest.size());
        const std::string candidate = std::string(rest.substr(0, colon)) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        rest.remove_prefix(std::min(colon + 1, rest.size()));
    }
    return false;
}

class KeyringTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (std::getenv("KORVEL_PRIVATE_SESSION_BUS") == nullptr) {
            skipReason_ = "needs a private D-Bus session: run it through ctest, which starts it "
                          "under dbus-run-session (package dbus-daemon)";
            return;
        }
        if (!onPath(kDaemon)) {
            skipReason_ = "gnome-keyring-daemon is not installed (scripts/install-deps.sh)";
            return;
        }
        // A keyring of its own: data and control folders in a temporary folder.
        folder_ = std::make_unique<testing::ScopedTempFolder>();
        const std::string home = folder_->path().string();
        const std::string runtime = home + "/run";
        ::mkdir(runtime.c_str(), 0700);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

        // The password goes in on standard input; --unlock creates and unlocks "login".
        int input[2];
        if (::pipe(input) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, input[1]);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        std::string program = kDaemon, unlock = "--unlock", components = "--components=secrets",
                    foreground = "--foreground";
        char* argv[] = {program.data(), unlock.data(), components.data(), foreground.data(),
                        nullptr};
        const int spawned = ::posix_spawnp(&daemon_, kDaemon, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        if (spawned != 0) {
            ::close(input[1]);
            daemon_ = 0;
            skipReason_ = "could not start gnome-keyring-daemon";
            return;
        }
        const std::string password = "korvel-test-keyring";
        (void)!::write(input[1], password.data(), password.size());
        ::close(input[1]);

        // Wait (bounded) until the daemon answers on the bus; the bus activates no other.
        KeychainStore probe("org.korvelsync.KorvelSync.KeyringProbe");
        for (int attempt = 0; attempt < 300 && !ready_; ++attempt) {
            ready_ = probe.save("ready", "probe");
            if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // A daemon that died at start means this machine cannot host a keyring: skip. One
        // that runs but whose keyring never takes a value is a failure of the store.
        int status = 0;
        if (!ready_ && ::waitpid(daemon_, &status, WNOHANG) == daemon_) {
            daemon_ = 0;
            skipReason_ = "gnome-keyring-daemon exited at start (status " +
                          std::to_string(status) + ")";
        }
    }

    static void TearDownTestSuite() {
        if (daemon_ > 0) {
            ::kill(daemon_, SIGTERM);
            ::waitpid(daemon_, nullptr, 0);
        }
        folder_.reset();
    }

    void SetUp() override {
        if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
        ASSERT_TRUE(ready_) << "gnome-keyring-daemon started but the keyring never answered";
    }

    static inline std::string skipReason_;
    static inline bool ready_ = false;
    static inline pid_t daemon_ = 0;
    static inline std::unique_ptr<testing::ScopedTempFolder> folder_;
};

TEST_F(KeyringTest, TokensRoundTripThroughTheKeyring) {
    KeychainStore store;
    EXPECT_EQ(store.unavailable(), std::nullopt) << "a keyring that answers";
    EXPECT_EQ(store.read("lockit.never"), std::nullopt);
    const std::string token = "eyJhbGciOi+/=&\xC3\xA9";
    ASSERT_TRUE(store.save(token, "lockit.accessToken"));
    EXPECT_EQ(store.saveProblem(), std::nullopt);
    EXPECT_EQ(store.read("lockit.accessToken"), token);
    ASSERT_TRUE(store.save("second", "lockit.accessToken"));  // updated in place
    EXPECT_EQ(store.read("lockit.accessToken"), "second");
    ASSERT_TRUE(store.save("refresh", "lockit.refreshToken"));

    // Another service name sees nothing of ours.
    EXPECT_EQ(KeychainStore("org.example.Other").read("lockit.accessToken"), std::nullopt);

    store.remove("lockit.accessToken");
    EXPECT_EQ(store.read("lockit.accessToken"), std::nullopt);
    EXPECT_EQ(store.read("lockit.refreshToken"), "refresh");
    store.remove("lockit.accessToken");  // nothing there: silent
    store.remove("lockit.refreshToken");
}

TEST_F(KeyringTest, RefusesTextThatIsNotUtf8AndKeepsTheOldValue) {
    KeychainStore store;
    ASSERT_TRUE(store.save("kept", "lockit.expiresAt"));
    EXPECT_FALSE(store.save("\xFF\xFE", "lockit.expiresAt"));
    EXPECT_EQ(store.read("lockit.expiresAt"), "kept");
    store.remove("lockit.expiresAt");
}

}  // namespace
}  // namespace korvel
