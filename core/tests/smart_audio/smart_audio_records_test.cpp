#include <gtest/gtest.h>

#include "core/platform/user_defaults.h"
#include "core/services/smart_audio/smart_audio_block_model.h"
#include "core/services/smart_audio/smart_audio_model.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

using testing::ScopedTempFolder;

TEST(SmartAudioModeTest, UiTagsAreTrimmedAndCaseInsensitiveRawValuesAreExact) {
    EXPECT_EQ(smartAudioModeFromUiTag(" Studio\t"), SmartAudioMode::studio);
    EXPECT_EQ(smartAudioModeFromUiTag("OFF"), SmartAudioMode::off);
    EXPECT_EQ(smartAudioModeFromUiTag(""), std::nullopt);
    EXPECT_EQ(smartAudioModeFromUiTag("perClip"), std::nullopt);
    EXPECT_EQ(smartAudioModeFromUiTag("\nstudio"), std::nullopt);  // line breaks are not trimmed
    EXPECT_EQ(smartAudioModeFromRaw("studio"), std::nullopt);
    EXPECT_EQ(smartAudioModeFromRaw("Studio"), SmartAudioMode::studio);
    EXPECT_EQ(rawValue(SmartAudioMode::cinematic), "Cinematic");
}

TEST(SmartAudioConfigTest, PresetsAndTheOffPreset) {
    EXPECT_EQ(SmartAudioConfig::preset(SmartAudioMode::custom), SmartAudioConfig::studio);
    EXPECT_EQ(SmartAudioConfig::preset(SmartAudioMode::standard), SmartAudioConfig::standard);
    EXPECT_EQ(SmartAudioConfig::preset(SmartAudioMode::off),
              (SmartAudioConfig{0, 20, 0, 0.5f, 0, 50, true}));
    EXPECT_EQ(SmartAudioConfig::cinematic, (SmartAudioConfig{0.7f, 25, 0.6f, 0.7f, 0, 50, true}));
    const SmartAudioConfig config = SmartAudioConfig::cinematic;
    EXPECT_EQ(SmartAudioConfig::fromJson(config.toJson()), config);
    nlohmann::json missing = config.toJson();
    missing.erase("humFrequency");
    EXPECT_ANY_THROW(SmartAudioConfig::fromJson(missing));
}

TEST(SmartAudioConfigTest, ReadsTheSettingsStoreWithDefaultsAndNoClamping) {
    ScopedTempFolder folder;
    UserDefaults defaults(folder / "defaults.json");
    EXPECT_EQ(SmartAudioConfig::fromUserDefaults(defaults),
              (SmartAudioConfig{0.5f, 20, 0.5f, 0.5f, -8, 50, true}));
    EXPECT_EQ(SmartAudioBlockSettings::fromUserDefaults(defaults),
              (SmartAudioBlockSettings{Aggressiveness::balanced, BlockMode::adaptive, -8, 12, 6, -1,
                                       0.25}));

    defaults.set("smartAudio.autoHum", false);
    defaults.set("smartAudio.loudnessTargetDB", 0);
    defaults.set("smartAudio.humFreq", 55);
    defaults.set("smartAudio.aggressiveness", "Conservative");
    defaults.set("smartAudio.blockMode", "tiny");
    const SmartAudioConfig config = SmartAudioConfig::fromUserDefaults(defaults);
    EXPECT_FALSE(config.autoHumReduction);
    EXPECT_EQ(config.loudnessTargetDB, 0);
    EXPECT_EQ(config.humFrequency, 55);
    const SmartAudioBlockSettings settings = SmartAudioBlockSettings::fromUserDefaults(defaults);
    EXPECT_EQ(settings.loudnessTargetDB, 0);
    EXPECT_EQ(settings.aggressiveness, Aggressiveness::balanced);
    EXPECT_EQ(settings.blockMode, BlockMode::adaptive);
    defaults.set("smartAudio.aggressiveness", "inclusive");
    defaults.set("smartAudio.blockMode", "coarse");
    EXPECT_EQ(SmartAudioBlockSettings::fromUserDefaults(defaults).aggressiveness,
              Aggressiveness::inclusive);
    EXPECT_EQ(SmartAudioBlockSettings::fromUserDefaults(defaults).blockMode, BlockMode::coarse);
}

TEST(SmartAudioResultTest, AdjustmentsCountOnlyRealSuggestions) {
    TrackAdjustment uniformityOnly(1);
    uniformityOnly.loudnessUniformity = 0.5f;
    EXPECT_FALSE(uniformityOnly.hasAdjustments());
    TrackAdjustment volumeOnly(2);
    volumeOnly.volumeGainDB = 3;
    EXPECT_TRUE(volumeOnly.hasAdjustments());
    SmartAudioResult empty;
    EXPECT_FALSE(empty.hasAdjustments());
    EXPECT_FALSE(empty.bestTrackIndex);
    empty.tracks = {uniformityOnly, volumeOnly};
    EXPECT_TRUE(empty.hasAdjustments());
}

TEST(BlockModelTest, MinimumBlockLengthsAndRawValues) {
    EXPECT_EQ(minBlockSeconds(BlockMode::adaptive, MaterialCharacter::interview), 4.0);
    EXPECT_EQ(minBlockSeconds(BlockMode::adaptive, MaterialCharacter::fastDialog), 1.0);
    EXPECT_EQ(minBlockSeconds(BlockMode::adaptive, MaterialCharacter::actionAtmo), 2.0);
    EXPECT_EQ(minBlockSeconds(BlockMode::adaptive, std::nullopt), 2.0);
    for (MaterialCharacter c : allMaterialCharacters()) {
        EXPECT_EQ(minBlockSeconds(BlockMode::fine, c), 1.0);
        EXPECT_EQ(minBlockSeconds(BlockMode::standard, c), 2.0);
        EXPECT_EQ(minBlockSeconds(BlockMode::coarse, c), 4.0);
        EXPECT_EQ(materialCharacterFromRaw(rawValue(c)), c);
    }
    EXPECT_EQ(displayName(MaterialCharacter::fastDialog), "Fast Dialog / Comedy");
    EXPECT_EQ(materialCharacterFromRaw("Interview"), std::nullopt);
    EXPECT_EQ(blockKindFromRaw("multiactivewarn"), std::nullopt);
    EXPECT_EQ(blockKindFromRaw("multiActiveWarn"), BlockKind::multiActiveWarn);
}

TEST(BlockModelTest, JsonFormsLeaveOutAbsentOptionalsAndRequireTheRest) {
    const BlockDecision block{0, 2.5, 2, std::nullopt, BlockKind::lav, 1.5, -12, "why"};
    const nlohmann::json json = block.toJson();
    EXPECT_FALSE(json.contains("secondaryTrack"));
    EXPECT_EQ(json["kind"], "lav");
    EXPECT_EQ(BlockDecision::fromJson(json), block);
    BlockDecision warn = block;
    warn.secondaryTrack = 3;
    warn.kind = BlockKind::multiActiveWarn;
    EXPECT_EQ(BlockDecision::fromJson(warn.toJson()), warn);
    nlohmann::json noReason = json;
    noReason.erase("reason");
    EXPECT_ANY_THROW(BlockDecision::fromJson(noReason));
    nlohmann::json badKind = json;
    badKind["kind"] = "Lav";
    EXPECT_ANY_THROW(BlockDecision::fromJson(badKind));
    EXPECT_LT((BlockDecision{5, 4, 1, std::nullopt, BlockKind::mix, 1, 0, ""}).durationSeconds(),
              0);

    const ChannelClassification named{1, ChannelKind::lav, 0.95f, "iXML: Lav - Bob", "bob", false};
    EXPECT_EQ(ChannelClassification::fromJson(named.toJson()), named);
    ChannelClassification unnamed = named;
    unnamed.speakerName.reset();
    EXPECT_FALSE(unnamed.toJson().contains("speakerName"));
    EXPECT_EQ(ChannelClassification::fromJson(unnamed.toJson()), unnamed);

    const SmartAudioBlockSettings settings{
        Aggressiveness::inclusive, BlockMode::fine, -10, 12, 6, -1, 0.25};
    EXPECT_EQ(SmartAudioBlockSettings::fromJson(settings.toJson()), settings);
}

}  // namespace
}  // namespace korvel
