#include "core/utilities/filename_utils.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

using namespace FilenameUtils;

TEST(FilenameUtilsTest, RoomToneByWholeTokens) {
    for (const char* name :
         {"SC12_ATMO_01.wav", "roomtone.WAV", "Room Tone 3.wav", "Room-Tone.wav", "ROOM__TONE.wav",
          "WILD_TRACK_5.wav", "amb.wav", "x.ambience.wav", "wildtrack"}) {
        EXPECT_TRUE(isAtmo(name)) << name;
    }
    for (const char* name :
         {"AMBULANCE.wav", "ATMOS.wav", "ROOMTONES.wav", "ROOM.wav", "TONE_ROOM.wav", ""}) {
        EXPECT_FALSE(isAtmo(name)) << name;
    }
    EXPECT_TRUE(isAtmo("sc1_atmo"));   // no extension to drop
    EXPECT_FALSE(isAtmo("SC1.ATMO"));  // the extension is dropped before the tokens are taken
}

TEST(FilenameUtilsTest, MosByWholeToken) {
    for (const char* name :
         {"A001_MOS.mov", "a001-mos.MOV", "A001 MOS.mov", "MOS.mov", "A.MOS.x.mov"}) {
        EXPECT_TRUE(isMOS(name)) << name;
    }
    for (const char* name : {"A001_MOSAIC.mov", "A001MOS.mov", "A001_MOS2.mov", "A001.MOS"}) {
        EXPECT_FALSE(isMOS(name)) << name;
    }
}

TEST(FilenameUtilsTest, NormalizeAndExtensions) {
    EXPECT_EQ(normalize("Clip_01.MOV"), "clip_01");
    EXPECT_EQ(normalize("archive.tar.gz"), "archive.tar");
    EXPECT_EQ(deletingPathExtension(".hidden"), ".hidden");
    EXPECT_EQ(deletingPathExtension("name."), "name.");
    EXPECT_EQ(deletingPathExtension("dir.d/file"), "dir.d/file");
    EXPECT_EQ(deletingPathExtension("noext"), "noext");
}

TEST(FilenameUtilsTest, MobIdSuffix) {
    const std::pair<const char*, const char*> cases[] = {
        {"A001C003_230101_ABCDEF12", "A001C003_230101"},
        {"A__B_1234567890abcdef", "A_B"},
        {"_A_B_deadbeef_", "A_B"},
        {"A_\uFF21\uFF22\uFF23\uFF24\uFF25\uFF26\uFF11\uFF12", "A"},  // full-width hex digits
        {"ABCDEF12", "ABCDEF12"},
        {"A001_ABCDEF1", "A001_ABCDEF1"},
        {"A001_ABCDEFGH", "A001_ABCDEFGH"},
        {"A001_DEADBEEF.mov", "A001_DEADBEEF.mov"},
        {"", ""},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(stripMobIDSuffix(name), expected) << name;
    }
}

TEST(FilenameUtilsTest, EditDistanceInCharacters) {
    EXPECT_EQ(levenshtein("flaw", "lawn"), 2);
    EXPECT_EQ(levenshtein("", "abc"), 3);
    EXPECT_EQ(levenshtein("abc", ""), 3);
    EXPECT_EQ(levenshtein("take", "take"), 0);
    EXPECT_EQ(levenshtein("kitten", "sitting"), 3);
    EXPECT_EQ(levenshtein("café", "cafe"), 1);  // one character, two bytes
    EXPECT_EQ(levenshtein("Szene_ä", "Szene_ö"), 1);
}

}  // namespace
}  // namespace korvel
