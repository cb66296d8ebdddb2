#include "core/services/detection/slate_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel {
namespace {

std::vector<TextObservation> observations(const std::vector<std::string>& texts) {
    std::vector<TextObservation> result;
    for (const auto& text : texts) result.push_back({text});
    return result;
}

TEST(SlateTextTest, ScoresTextAmountKeywordsAndBareNumbers) {
    struct Case {
        std::vector<std::string> texts;
        float expected;
    };
    const std::vector<Case> cases = {
        {{}, 0.0f},
        {{"SCENE", "TAKE", "12A"}, 0.3f + 0.15f + 0.15f + 0.1f},
        {{"a", "b", "c"}, 0.3f},
        {{"1", "2", "3", "4", "5", "6", "7", "8"}, 0.5f + 0.1f},  // text amount capped at 0.5
        {{"Klappe 3 Szene"}, 0.1f + 0.15f + 0.15f},               // "3" is not a whole text
        {{"12ab", "x12"}, 0.2f},
        // Keywords count once each, also inside words; the total stops at 1.0.
        {{"scene take roll prod date director camera szene"}, 1.0f},
        {{"Camera", "camera"}, 0.2f + 0.15f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(SlateText::score(observations(c.texts)), c.expected)
            << ::testing::PrintToString(c.texts);
    }
    // Observations without a reading still count toward the amount of text.
    const std::vector<TextObservation> unread(3);
    EXPECT_FLOAT_EQ(SlateText::score(unread), 0.3f);
}

TEST(SlateTextTest, ExtractsTheValueAfterALabel) {
    struct Case {
        std::string line;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"SCENE: 24B", "24B"},     {"TAKE 3", "3"},          {"Scene 12 A", "12 A"},
        {"scene12", std::nullopt}, {"Roll:", std::nullopt},  {"Take:\t 7 \t", "7"},
        {"  Cam   B", "B"},        {"Scene ", std::nullopt}, {"a: b: c", "b: c"},
    };
    for (const auto& c : cases) EXPECT_EQ(SlateText::extractValue(c.line), c.expected) << c.line;
}

TEST(SlateTextTest, ReadsSceneTakeAndRollFromSlateLines) {
    struct Case {
        std::vector<std::string> lines;
        SlateFields expected;
    };
    const std::vector<Case> cases = {
        {{"SCENE: 24B", "TAKE 3", "ROLL A012"}, {"24B", "3", "A012"}},
        {{"Szene", "  14  "}, {"14", std::nullopt, std::nullopt}},
        {{"T 5"}, {std::nullopt, "5", std::nullopt}},
        {{"T5"}, {}},
        {{"CAM B"}, {std::nullopt, std::nullopt, "B"}},
        {{"Scene 12 A"}, {"12 A", std::nullopt, std::nullopt}},
        {{"scene12", "7"}, {}},
        {{"scene"}, {}},  // a label alone at the end has nothing to read
        // The last value found wins; a line without a value keeps the earlier one.
        {{"Take 1", "Take 2", "Take"}, {std::nullopt, "2", std::nullopt}},
        {{"\tAufnahme: 4", "Kamera: C"}, {std::nullopt, "4", "C"}},
    };
    for (const auto& c : cases) {
        const auto fields = SlateText::readFields(c.lines);
        const auto label = ::testing::PrintToString(c.lines);
        EXPECT_EQ(fields.scene, c.expected.scene) << label;
        EXPECT_EQ(fields.take, c.expected.take) << label;
        EXPECT_EQ(fields.roll, c.expected.roll) << label;
    }
}

}  // namespace
}  // namespace korvel
