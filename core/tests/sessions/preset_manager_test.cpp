#include "core/services/presets/preset_manager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>

#include "core/platform/json_file.h"
#include "session_test_support.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

using testing::ScopedEnvironment;
using testing::ScopedTempFolder;

class PresetManagerTest : public ::testing::Test {
  protected:
    ScopedTempFolder temp;
    ScopedEnvironment data{"XDG_DATA_HOME", (temp / "data").c_str()};
    UserDefaults defaults{temp / "defaults.json"};
    PresetManager presets;

    nlohmann::json snapshot() const {
        const std::vector<uint8_t> bytes = presets.snapshotData(defaults);
        return nlohmann::json::parse(bytes.begin(), bytes.end());
    }
    void apply(const std::string& text) {
        presets.applySnapshot(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                              defaults);
    }
};

TEST_F(PresetManagerTest, ManagedKeysAreSeventyThreeDistinctKeys) {
    std::set<std::string_view> keys;
    for (const auto& managed : PresetManager::managedKeys) keys.insert(managed.key);
    EXPECT_EQ(keys.size(), 73u);
    EXPECT_EQ(PresetManager::managedKeys.front().key, "eventName");
    EXPECT_EQ(PresetManager::managedKeys.back().key, "atmo.includeInExport");
}

TEST_F(PresetManagerTest, SnapshotHoldsManagedValuesAsTheirKinds) {
    defaults.registerDefaults({{"playback.applySmartAudio", true}});
    defaults.set("smartAudio.voiceIso", 1.0);   // a number, even at 1
    defaults.set("project.targetFrameRate", 25);  // a whole number setting of number kind
    defaults.set("alternateWidth", 1920.0);       // an integer stored as a float
    defaults.set("generateMulticam", 1);          // a flag stored as 1
    defaults.set("eventName", 7);                 // not text: left out
    defaults.set("lockit.fieldMapping.v1", {{"Scene", "scene"}, {"Take", "take"}});
    defaults.set("lockit.fieldMapping.customKeys.v1", {{"bad", 3}});  // not a map of texts
    defaults.set("window.frame", "0 0 800 600");  // not managed
    const nlohmann::json expected = {
        {"playback.applySmartAudio", true},
        {"smartAudio.voiceIso", 1.0},
        {"project.targetFrameRate", 25.0},
        {"alternateWidth", 1920},
        {"generateMulticam", true},
        {"lockit.fieldMapping.v1", {{"Scene", "scene"}, {"Take", "take"}}},
    };
    const nlohmann::json taken = snapshot();
    EXPECT_EQ(taken, expected);
    EXPECT_TRUE(taken["smartAudio.voiceIso"].is_number_float());
    EXPECT_TRUE(taken["alternateWidth"].is_number_integer());

    // Everything a snapshot holds applies again, unchanged, to a fresh store.
    UserDefaults other(temp / "other.json");
    const std::vector<uint8_t> bytes = presets.snapshotData(defaults);
    presets.applySnapshot(bytes, other);
    EXPECT_EQ(presets.snapshotData(other), bytes);
    EXPECT_EQ(other.doubleValue("smartAudio.voiceIso"), 1.0);
    EXPECT_EQ(other.jsonObject("lockit.fieldMapping.v1"), expected["lockit.fieldMapping.v1"]);
}

TEST_F(PresetManagerTest, ApplyWritesOnlyManagedMembersOfTheirKind) {
    defaults.set("ltc.enabled", true);
    defaults.set("eventName", "Day 1");
    apply(R"({"eventName": "Day 2", "window.frame": "x", "ltc.channelIndex": "two",
              "smartAudio.targetLUFS": -23, "generateSyncClips": 0})");
    EXPECT_EQ(defaults.stringValue("eventName"), "Day 2");
    EXPECT_TRUE(defaults.boolValue("ltc.enabled")) << "a key the snapshot lacks keeps its value";
    EXPECT_FALSE(defaults.object("window.frame").has_value());
    EXPECT_FALSE(defaults.object("ltc.channelIndex").has_value());
    EXPECT_EQ(defaults.doubleValue("smartAudio.targetLUFS"), -23.0);
    EXPECT_EQ(defaults.object("generateSyncClips"), nlohmann::json(false));
}

TEST_F(PresetManagerTest, SnapshotsThatCannotApplyChangeNothing) {
    defaults.set("eventName", "Day 1");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[1, 2]", "not a JSON object"},
        {R"({"eventName": "Day 2", "trimMode": null})", "AnyCodable: unsupported type"},
        {R"({"eventName": "Day 2", "lockit.fieldMapping.v1": {"a": null}})",
         "AnyCodable: unsupported type"},
        {R"({"eventName": )", "not JSON: it ends too early"},
        {"", "not JSON: it is empty"},
        // Deeper than any setting: refused as read, before a check recurses through it.
        {R"({"eventName": "Day 2", "x": )" + std::string(100'000, '[') + std::string(100'000, ']') + "}",
         "nested deeper than"},
    };
    for (const auto& [text, message] : cases) {
        try {
            apply(text);
            ADD_FAILURE() << text << " applied";
        } catch (const PresetError& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos)
                << text << ": " << error.what();
        }
        EXPECT_EQ(defaults.stringValue("eventName"), "Day 1") << text;
        EXPECT_FALSE(defaults.object("trimMode").has_value());
    }
}

TEST_F(PresetManagerTest, NamedPresetsSaveLoadListAndRemove) {
    defaults.set("eventName", "first");
    presets.save("Feature/Day:1", defaults);
    defaults.set("eventName", "second");
    presets.save("Feature/Day:1", defaults);  // replaces the first
    EXPECT_EQ(PresetManager::presetFile("Feature/Day:1").filename(), "Feature-Day-1.json");
    EXPECT_TRUE(std::filesystem::exists(PresetManager::presetFile("Feature/Day:1")));
    EXPECT_EQ(PresetManager::presetFile("x").string().rfind((temp / "data").string(), 0), 0u);
    EXPECT_TRUE(presets.exists("Feature-Day-1"));

    defaults.set("eventName", "changed");
    presets.load("Feature/Day:1", defaults);
    EXPECT_EQ(defaults.stringValue("eventName"), "second");
    defaults.set("eventName", "changed");
    presets.load("Feature-Day-1", defaults);
    EXPECT_EQ(defaults.stringValue("eventName"), "second");

    // Only lower-case ".json" files are presets, listed in a file browser's order.
    const auto folder = PresetManager::presetsDirectory();
    for (const char* name : {"take 10.json", "Take 9.json", "alpha.json", "notes.txt",
                             "UPPER.JSON", ".hidden.json"})
        testing::writeText(folder / name, "{}");
    EXPECT_EQ(presets.list(), (std::vector<std::string>{".hidden", "alpha", "Feature-Day-1",
                                                        "Take 9", "take 10"}));

    presets.remove("Feature/Day:1");
    EXPECT_FALSE(presets.exists("Feature-Day-1"));
    EXPECT_THROW(presets.remove("Feature/Day:1"), std::filesystem::filesystem_error);
    defaults.set("eventName", "changed");
    EXPECT_THROW(presets.load("missing", defaults), JsonFileError);
    EXPECT_EQ(defaults.stringValue("eventName"), "changed");
}

// A preset that does not read says which preset, which file and why, and changes nothing; a
// pipe standing in the folder under a preset's name is refused, not waited on.
TEST_F(PresetManagerTest, APresetThatCannotBeUsedIsNamedWithItsFileAndChangesNothing) {
    defaults.set("eventName", "kept");
    const auto folder = PresetManager::presetsDirectory();
    testing::writeText(folder / "Cut.json", R"({"eventName": "Day 2", "trimMode": "none")");
    try {
        presets.load("Cut", defaults);
        ADD_FAILURE() << "a preset cut short applied";
    } catch (const PresetError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The preset \"Cut\" (" + (folder / "Cut.json").string() +
                      ") cannot be used. The settings snapshot is not JSON: it ends too early (line 1, "
                      "column 42): the file may have been cut short. The settings stay as they were.");
    }
    testing::writeText(folder / "Null.json", R"({"eventName": "Day 2", "ltc.enabled": null})");
    try {
        presets.load("Null", defaults);
        ADD_FAILURE() << "a preset with a null applied";
    } catch (const PresetError& error) {
        EXPECT_NE(std::string(error.what()).find("a null value at \"ltc.enabled\""), std::string::npos)
            << error.what();
    }
    ASSERT_EQ(::mkfifo((folder / "Pipe.json").c_str(), 0600), 0);
    try {
        presets.load("Pipe", defaults);
        ADD_FAILURE() << "a pipe read as a preset";
    } catch (const JsonFileError& error) {
        EXPECT_NE(std::string(error.what()).find("not a regular file"), std::string::npos) << error.what();
    }
    EXPECT_EQ(defaults.stringValue("eventName"), "kept");
}

TEST_F(PresetManagerTest, EmptyOrUnreadablePresetFolderListsNothing) {
    EXPECT_TRUE(presets.list().empty());
    const auto folder = PresetManager::presetsDirectory();
    std::filesystem::remove_all(folder);
    testing::writeText(folder, "a file, not a folder");
    EXPECT_TRUE(presets.list().empty());
}

TEST(PresetNameOrderTest, CaseInsensitiveWithNumbersByValue) {
    const std::vector<std::pair<std::string, std::string>> ordered = {
        {"a", "B"}, {"b2", "B10"}, {"x 9", "x 010"}, {"Day", "day 1"}, {"", "a"}, {"1", "a"},
    };
    for (const auto& [first, second] : ordered) {
        EXPECT_TRUE(PresetManager::standardNameLess(first, second)) << first << " < " << second;
        EXPECT_FALSE(PresetManager::standardNameLess(second, first)) << second << " < " << first;
    }
}

}  // namespace
}  // namespace korvel
