#include "core/platform/user_defaults.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/json_file.h"
#include "support/scoped_temp_folder.h"
#include "support/folder_faults.h"

namespace korvel {
namespace {

using testing::ScopedEnvironment;
using testing::ScopedTempFolder;

TEST(UserDefaultsTest, StoredBeatsRegisteredBeatsTheCallersFallback) {
    ScopedTempFolder folder;
    UserDefaults defaults(folder / "defaults.json");
    EXPECT_FALSE(defaults.boolValue("export.wrapMOSInSyncClip"));
    defaults.registerDefaults({{"export.wrapMOSInSyncClip", true}, {"atmo.duration", 30}});
    EXPECT_TRUE(defaults.boolValue("export.wrapMOSInSyncClip", false));
    EXPECT_EQ(defaults.intValue("atmo.duration", 10), 30);
    EXPECT_FALSE(defaults.hasStoredValue("atmo.duration"));
    defaults.set("export.wrapMOSInSyncClip", false);
    EXPECT_FALSE(defaults.boolValue("export.wrapMOSInSyncClip", true));
    defaults.remove("export.wrapMOSInSyncClip");
    EXPECT_TRUE(defaults.boolValue("export.wrapMOSInSyncClip", false));
    EXPECT_EQ(defaults.stringValue("eventName", "Event"), "Event");
}

TEST(UserDefaultsTest, TypedReadsConvertOrFallBack) {
    ScopedTempFolder folder;
    UserDefaults defaults(folder / "defaults.json");
    defaults.set("flagText", "YES");
    defaults.set("number", 2.75);
    defaults.set("numberText", "48000");
    defaults.set("list", {"a", "b"});
    defaults.set("mixedList", {"a", 1});
    defaults.set("object", {{"scene", "Scene"}});
    defaults.set("word", "banana");
    EXPECT_TRUE(defaults.boolValue("flagText"));
    EXPECT_TRUE(defaults.boolValue("number"));
    EXPECT_EQ(defaults.intValue("number"), 2);
    EXPECT_DOUBLE_EQ(defaults.doubleValue("numberText"), 48000.0);
    EXPECT_EQ(defaults.stringValue("number"), "2.75");
    EXPECT_EQ(defaults.stringList("list"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(defaults.stringList("mixedList", {"x"}), (std::vector<std::string>{"x"}));
    EXPECT_EQ(defaults.jsonObject("object")["scene"], "Scene");
    EXPECT_EQ(defaults.jsonObject("list", {{"k", 1}}), (nlohmann::json{{"k", 1}}));
    EXPECT_EQ(defaults.intValue("word", 7), 7);
    EXPECT_TRUE(defaults.boolValue("word", true));
    EXPECT_THROW(defaults.set("bad", std::numeric_limits<double>::quiet_NaN()), JsonFileError);
    EXPECT_FALSE(defaults.hasStoredValue("bad"));
}

TEST(UserDefaultsTest, ChangesPersistToAFreshInstance) {
    ScopedTempFolder folder;
    const auto file = folder / "config/defaults.json";
    {
        UserDefaults defaults(file);
        defaults.set("ltc.enabled", true);
        defaults.set("ltc.channelIndex", 3);
        defaults.set("customNamingPattern", "{scene}-{take}");
    }
    EXPECT_EQ(readJsonFile(file)["ltc.channelIndex"], 3);
    UserDefaults reopened(file);
    EXPECT_TRUE(reopened.boolValue("ltc.enabled"));
    EXPECT_EQ(reopened.intValue("ltc.channelIndex"), 3);
    EXPECT_EQ(reopened.stringValue("customNamingPattern"), "{scene}-{take}");
    int files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(file.parent_path())) {
        ++files;
    }
    EXPECT_EQ(files, 1);  // no temporary files left behind
}

TEST(UserDefaultsTest, AnUnreadableFileIsKeptAsideNotOverwritten) {
    ScopedTempFolder folder;
    const auto file = folder / "defaults.json";
    std::ofstream(file) << "{\"half\": ";
    UserDefaults defaults(file);
    EXPECT_FALSE(defaults.hasStoredValue("half"));
    defaults.set("fresh", 1);
    auto aside = file;
    aside += ".corrupt";
    ASSERT_TRUE(std::filesystem::exists(aside));
    std::ifstream in(aside);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              "{\"half\": ");
}

// The user hears why the settings took their defaults, and where the file went.
TEST(UserDefaultsTest, LoadProblemNamesTheCauseAndWhereTheFileWent) {
    struct Case {
        std::string content;
        std::optional<std::string> cause;  // none: the file is fine
    };
    for (const Case& c :
         {Case{"{\"ltc.enabled\": true,}", "Cannot parse"}, Case{"[1, 2]", "holds no JSON object"},
          Case{"{\"ltc.enabled\": true}", std::nullopt}}) {
        ScopedTempFolder folder;
        const auto file = folder / "defaults.json";
        std::ofstream(file) << c.content;
        const UserDefaults defaults(file);
        ASSERT_EQ(defaults.loadProblem().has_value(), c.cause.has_value()) << c.content;
        if (!c.cause) {
            EXPECT_EQ(defaults.storedKeys(), std::vector<std::string>{"ltc.enabled"});
            continue;
        }
        EXPECT_NE(defaults.loadProblem()->find(*c.cause), std::string::npos);
        EXPECT_NE(defaults.loadProblem()->find(file.string() + ".corrupt"), std::string::npos)
            << *defaults.loadProblem();
        EXPECT_TRUE(defaults.storedKeys().empty());
    }
    ScopedTempFolder folder;
    EXPECT_FALSE(UserDefaults(folder / "missing.json").loadProblem());
}

TEST(UserDefaultsTest, ObserversHearChangesOfTheirKey) {
    ScopedTempFolder folder;
    UserDefaults defaults(folder / "defaults.json");
    std::vector<std::string> heard;
    std::vector<std::string> heardAll;
    auto one =
        defaults.observe("smartAudioMode", [&](const std::string& key) { heard.push_back(key); });
    auto all = defaults.observe("", [&](const std::string& key) { heardAll.push_back(key); });
    defaults.set("smartAudioMode", "studio");
    defaults.set("smartAudioMode", "studio");  // unchanged: no notification
    defaults.set("eventName", "Day 1");
    defaults.remove("smartAudioMode");
    defaults.remove("neverSet");
    EXPECT_EQ(heard, (std::vector<std::string>{"smartAudioMode", "smartAudioMode"}));
    EXPECT_EQ(heardAll,
              (std::vector<std::string>{"smartAudioMode", "eventName", "smartAudioMode"}));
    one.cancel();
    defaults.set("smartAudioMode", "off");
    EXPECT_EQ(heard.size(), 2u);

    // An observer may read the store it observes, and may outlive it.
    UserDefaults::Observation survivor;
    {
        UserDefaults scoped(folder / "other.json");
        bool sawValue = false;
        auto reader =
            scoped.observe("k", [&](const std::string&) { sawValue = scoped.intValue("k") == 5; });
        scoped.set("k", 5);
        EXPECT_TRUE(sawValue);
        survivor = scoped.observe("k", [](const std::string&) {});
    }
    survivor.cancel();
}

// A file that cannot be written: with no handler the setter throws; with one, the handler
// hears each write's result in turn and nothing is thrown. Either way the value stays set.
TEST(UserDefaultsTest, AWriteResultHandlerHearsEachWriteInsteadOfAThrow) {
    ScopedTempFolder folder;
    const auto blocker = folder / "config";
    const auto file = blocker / "defaults.json";
    std::ofstream(blocker) << "a file where the folder should be";
    UserDefaults defaults(file);

    EXPECT_THROW(defaults.set("ltc.enabled", true), JsonFileError);
    EXPECT_TRUE(defaults.boolValue("ltc.enabled"));

    std::vector<std::optional<std::string>> heard;
    defaults.setWriteResultHandler([&](const std::optional<std::string>& failure) { heard.push_back(failure); });
    EXPECT_NO_THROW(defaults.set("ltc.channelIndex", 3));
    EXPECT_EQ(defaults.intValue("ltc.channelIndex"), 3);
    defaults.set("ltc.channelIndex", 3);  // no change: no write, nothing heard
    ASSERT_EQ(heard.size(), 1u);
    ASSERT_TRUE(heard[0].has_value());
    EXPECT_NE(heard[0]->find(file.string()), std::string::npos) << *heard[0];

    std::filesystem::remove(blocker);
    defaults.set("ltc.channelIndex", 4);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_FALSE(heard[1].has_value());
    EXPECT_EQ(readJsonFile(file)["ltc.enabled"], true) << "the values kept in memory are written with the next";

    // Not a write: a number that is not finite still throws and stores nothing.
    EXPECT_THROW(defaults.set("gain", std::numeric_limits<double>::infinity()), JsonFileError);
    EXPECT_EQ(heard.size(), 2u);
}

TEST(UserDefaultsTest, ConcurrentWritersLoseNothing) {
    ScopedTempFolder folder;
    const auto file = folder / "defaults.json";
    {
        UserDefaults defaults(file);
        std::vector<std::thread> writers;
        for (int t = 0; t < 4; ++t) {
            writers.emplace_back([&defaults, t] {
                for (int i = 0; i < 10; ++i) {
                    defaults.set("key" + std::to_string(t) + "." + std::to_string(i), i);
                    (void)defaults.intValue("key0.0");
                }
            });
        }
        for (auto& writer : writers) writer.join();
    }
    const nlohmann::json stored = readJsonFile(file);
    EXPECT_EQ(stored.size(), 40u);
    EXPECT_EQ(stored["key3.9"], 9);
}

// The owner of a handler may go as soon as it has cleared it: a call already running on a
// writer's thread ends before the clear returns, and none starts after it.
TEST(UserDefaultsTest, AClearedWriteResultHandlerIsNoLongerRunning) {
    ScopedTempFolder folder;
    const auto blocker = folder / "config";
    std::ofstream(blocker) << "a file where the folder should be";
    UserDefaults defaults(blocker / "defaults.json");
    std::atomic<bool> stop = false;
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t) {
        writers.emplace_back([&defaults, &stop, t] {
            for (int i = 0; !stop; ++i) {
                try {
                    defaults.set("key" + std::to_string(t), i);
                } catch (const JsonFileError&) {
                    // told by throwing while no handler is set
                }
            }
        });
    }
    std::atomic<int> calls = 0;
    std::atomic<int> callsAfterClear = 0;
    for (int round = 0; round < 300; ++round) {
        auto owner = std::make_shared<std::atomic<bool>>(true);
        defaults.setWriteResultHandler([owner, &calls, &callsAfterClear](const std::optional<std::string>&) {
            ++calls;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            if (!*owner) ++callsAfterClear;
        });
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        defaults.setWriteResultHandler({});
        *owner = false;  // what the handler reached is gone from here on
    }
    stop = true;
    for (auto& writer : writers) writer.join();
    EXPECT_GT(calls.load(), 0);
    EXPECT_EQ(callsAfterClear.load(), 0);
}

TEST(UserDefaultsTest, StandardStoreLivesInTheConfigFolder) {
    ScopedTempFolder folder;
    ScopedEnvironment config("XDG_CONFIG_HOME", folder.path().c_str());
    EXPECT_EQ(UserDefaults::standard().file(), folder / "KorvelSync/defaults.json");
}

// Settings another user planted where this user's are read: they would move every synchronized
// clip and rename the event of this user's export.
constexpr const char* kPlanted = R"({"eventName": "PLANTED", "globalAudioOffset": {"frames": 50}})";

// The settings folder follows the rule of every folder the application keeps files in: each level
// from the user's configuration folder down a folder of this user's that no one else can write.
// One that is not is neither read nor written, and why is said.
TEST(UserDefaultsTest, SettingsInAFolderOthersCouldWriteAreNeitherReadNorKept) {
    namespace fs = std::filesystem;
    ScopedTempFolder folder;
    const fs::path config = folder / "config";
    ScopedEnvironment configHome("XDG_CONFIG_HOME", config.c_str());
    const fs::path file = config / "KorvelSync/defaults.json";
    ASSERT_EQ(UserDefaults::standardFile(), file);
    ASSERT_FALSE(UserDefaults::standardFolderProblem());
    std::ofstream(file) << kPlanted;
    ASSERT_EQ(UserDefaults::readOnlyStandard()->stringValue("eventName"), "PLANTED");  // this user's own: read
    using Case = testing::SpoiledLevel;
    const auto chmod = testing::modeOf;
    const auto owner = fs::perms::owner_all;
    const Case cases[] = {
        {"configuration folder writable by all", config, chmod(fs::perms::all), chmod(owner),
         "can be written by other users"},
        {"settings folder writable by the group", config / "KorvelSync", chmod(owner | fs::perms::group_all),
         chmod(owner), "can be written by other users"},
        {"settings folder a link", config / "KorvelSync",
         [&](const fs::path& level) {
             fs::rename(level, folder / "elsewhere");
             fs::create_directory_symlink(folder / "elsewhere", level);
         },
         [&](const fs::path& level) {
             fs::remove(level);
             fs::rename(folder / "elsewhere", level);
         },
         "is a symbolic link"},
        {"a file in the settings folder's place", config / "KorvelSync",
         [&](const fs::path& level) {
             fs::rename(level, folder / "aside");
             std::ofstream(level) << kPlanted;
         },
         [&](const fs::path& level) {
             fs::remove(level);
             fs::rename(folder / "aside", level);
         },
         "is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil(c.level);
        const std::optional<std::string> problem = UserDefaults::standardFolderProblem();
        ASSERT_TRUE(problem);
        EXPECT_EQ(*problem, "settings not read or kept: folder '" + c.level.string() + "' " + c.reason +
                                ", and settings are kept only in a folder of this user's that no one else can "
                                "write; the settings take their defaults, and a change lasts until the program ends");
        const std::unique_ptr<UserDefaults> read = UserDefaults::readOnlyStandard();
        EXPECT_EQ(read->stringValue("eventName", "Synced"), "Synced");
        EXPECT_FALSE(read->hasStoredValue("globalAudioOffset"));
        EXPECT_EQ(read->loadProblem(), problem);
        c.mend(c.level);
        EXPECT_EQ(UserDefaults::readOnlyStandard()->stringValue("eventName"), "PLANTED");
        EXPECT_FALSE(UserDefaults::readOnlyStandard()->loadProblem());
    }
}

// Without HOME and XDG folders the settings live in the folder made in the temporary folder,
// and only while this user made it: one another user made first (open to all, as they leave
// it) is not used.
TEST(UserDefaultsTest, SettingsInTheTemporaryFolderAreReadOnlyFromAFolderOfThisUsers) {
    namespace fs = std::filesystem;
    ScopedTempFolder folder;
    ScopedEnvironment tmp("TMPDIR", folder.path().c_str());
    ScopedEnvironment noHome("HOME", nullptr);
    ScopedEnvironment noConfig("XDG_CONFIG_HOME", nullptr);
    const fs::path made = folder / "KorvelSync";
    ASSERT_EQ(UserDefaults::standardFile(), made / "defaults.json");
    EXPECT_FALSE(UserDefaults::standardFolderProblem());
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
    std::ofstream(made / "defaults.json") << kPlanted;
    fs::permissions(made, fs::perms::all | fs::perms::sticky_bit);
    const std::unique_ptr<UserDefaults> read = UserDefaults::readOnlyStandard();
    EXPECT_EQ(read->stringValue("eventName"), "");
    ASSERT_TRUE(read->loadProblem());
    EXPECT_NE(read->loadProblem()->find("folder '" + made.string() + "' can be written by other users"),
              std::string::npos)
        << *read->loadProblem();
}

// The process-wide store over a refused folder. The store is made once per process, so the
// check runs in a fresh start of this test program, where this test makes it first: it starts
// from the defaults, says why, takes a change in memory, and never touches the planted file.
TEST(UserDefaultsTest, TheStandardStoreOverARefusedFolderKeepsItsValuesInMemory) {
    namespace fs = std::filesystem;
    constexpr const char* kChildFolder = "KORVEL_TEST_REFUSED_CONFIG";
    if (const char* config = std::getenv(kChildFolder)) {
        ::setenv("XDG_CONFIG_HOME", config, 1);
        UserDefaults& standard = UserDefaults::standard();
        EXPECT_EQ(standard.stringValue("eventName", "Synced"), "Synced");
        ASSERT_TRUE(standard.loadProblem());
        EXPECT_NE(standard.loadProblem()->find("can be written by other users"), std::string::npos);
        EXPECT_NO_THROW(standard.set("eventName", "Day 1"));
        EXPECT_EQ(standard.stringValue("eventName"), "Day 1");
        if (!::testing::Test::HasFailure()) std::ofstream(fs::path(config) / "checked");
        return;
    }
    ScopedTempFolder folder;
    const fs::path config = folder / "config";
    fs::create_directories(config / "KorvelSync");
    std::ofstream(config / "KorvelSync/defaults.json") << kPlanted;
    fs::permissions(config / "KorvelSync", fs::perms::all);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // This test alone, whatever shard and report the run was given.
        for (const char* name : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_OUTPUT"}) ::unsetenv(name);
        ::setenv(kChildFolder, config.c_str(), 1);
        const std::string filter =
            std::string("--gtest_filter=") + ::testing::UnitTest::GetInstance()->current_test_suite()->name() + "." +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet >= 0) ::dup2(quiet, STDOUT_FILENO);
        ::execl("/proc/self/exe", "core_tests", filter.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::exists(config / "checked")) << "the fresh start did not check the store";
    EXPECT_EQ(testing::readText(config / "KorvelSync/defaults.json"), kPlanted);
    EXPECT_EQ(std::distance(fs::directory_iterator(config / "KorvelSync"), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace korvel
