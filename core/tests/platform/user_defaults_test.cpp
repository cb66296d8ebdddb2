#include "core/platform/user_defaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/json_file.h"
#include "support/scoped_temp_folder.h"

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

}  // namespace
}  // namespace korvel
