#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/platform/user_defaults.h"
#include "core/services/scan/scan_settings.h"

namespace korvel {
namespace {

// Both commands check settings against one table: the keys the desktop application stores
// (export and Smart Audio settings included) are known, and a value is taken only in its
// key's kind.
TEST(SettingsCheckTest, ValuesAreTakenOnlyInTheirKind) {
    const struct {
        const char* key;
        nlohmann::json value;
        std::optional<std::string> problem;  // the start of the message; none when taken
    } cases[] = {
        {"smartAudioMode", "standard", std::nullopt},
        {"smartAudioMode", "Cinematic", std::nullopt},
        {"smartAudioMode", "loud", "setting 'smartAudioMode' is not one of off, standard"},
        {"generateMulticam", true, std::nullopt},
        {"generateMulticam", "yes", "setting 'generateMulticam' is not true or false"},
        {"eventName", "Day 1", std::nullopt},
        {"eventName", 5, "setting 'eventName' is not a text"},
        {"eventName", std::string(70'000, 'x'), "setting 'eventName' is longer than 65536 bytes"},
        {"ltc.channelIndex", 2, std::nullopt},
        {"ltc.channelIndex", 2.0, std::nullopt},
        {"ltc.channelIndex", 2.5, "setting 'ltc.channelIndex' is not a whole number"},
        {"ltc.channelIndex", "two", "setting 'ltc.channelIndex' is not a whole number"},
        {"project.targetFrameRate", 23.976, std::nullopt},
        {"trimMode", "common", std::nullopt},
        {"trimMode", "shortest", "setting 'trimMode' is not one of"},
        {"lockit.clientSecret", "s3cret", std::nullopt},
        {"lockit.fieldMapping.v1", {{"scene", "Scene"}}, std::nullopt},
        {"lockit.fieldMapping.v1", {{"scene", 1}}, "setting 'lockit.fieldMapping.v1' is not an object"},
        {"ltc.enable", true, "unknown setting 'ltc.enable' is ignored"},
        {"ltc", {{"enabled", true}}, "setting 'ltc' is a nested object"},
        // Kept by the desktop application for itself.
        {"shortcuts.defaultsSchemaVersion", 2, std::nullopt},
        {"developerMode", true, std::nullopt},
        {"fullscreen.preferredScreen", 1, std::nullopt},
        {"update.feedURL", "https://example.com/feed.json", std::nullopt},
        {"calib.inputAudioURL", "/shoot/ref.wav", std::nullopt},
        {"atmo.outputPath", "/shoot/atmo", std::nullopt},
    };
    for (const auto& entry : cases) {
        const std::optional<std::string> problem = settingProblem(entry.key, entry.value);
        if (!entry.problem) {
            EXPECT_FALSE(problem.has_value()) << entry.key << ": " << *problem;
        } else {
            ASSERT_TRUE(problem.has_value()) << entry.key << " " << entry.value.dump().substr(0, 40);
            EXPECT_EQ(problem->rfind(*entry.problem, 0), 0u) << *problem;
        }
    }
}

TEST(SettingsCheckTest, UsableSettingsLeaveOutEveryProblem) {
    const nlohmann::json given = {{"generateMulticam", "yes"},
                                  {"smartAudioMode", "off"},
                                  {"unknown.key", 1},
                                  {"eventName", "Day 2"}};
    EXPECT_EQ(usableSettings(given),
              (nlohmann::json{{"smartAudioMode", "off"}, {"eventName", "Day 2"}}));
    const auto defaults = UserDefaults::inMemory("/settings.json", given);
    const auto warnings = checkSettings(*defaults);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].path, "/settings.json");
}

}  // namespace
}  // namespace korvel
