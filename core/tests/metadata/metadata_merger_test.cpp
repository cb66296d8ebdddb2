#include "core/services/metadata/metadata_merger.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/platform/user_defaults.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

using Fields = std::map<std::string, std::string>;

SyncGroup cameraGroup(const std::string& filename) {
    return SyncGroup(Uuid::random(), MediaAsset(Uuid::random(), "/camera/" + filename,
                                                AssetKind::video),
                     {}, MatchStatus::mos());
}

ALEFile table(std::vector<std::string> columns, const std::vector<std::vector<std::string>>& rows) {
    ALEFile file;
    file.columns = std::move(columns);
    for (const auto& row : rows) file.clips.push_back({ALEParser::zipFields(file.columns, row)});
    return file;
}

TEST(MetadataMerger, MergesByNameIgnoringExtensionAndCase) {
    std::vector<SyncGroup> groups = {cameraGroup("A001C003.mov"), cameraGroup("a001c004.MXF"),
                                     cameraGroup("B002.mp4")};
    const ALEFile file = table({"Name", "Scene", "Take"}, {{"A001C003", "12A", "3"},
                                                           {"A001C004.mov", "12A", "4"},
                                                           {"a001c004", "12B", "1"}});
    const auto result = MetadataMerger().merge(file, groups, ALEMatchStrategy::byName());
    EXPECT_EQ(result, (MetadataMerger::MergeResult{2, 3}));
    EXPECT_EQ(groups[0].clipName, "12A-3");
    EXPECT_EQ(groups[1].clipName, "12B-1");  // the later of two equal names wins
    EXPECT_EQ(groups[1].aleMetadata, (Fields{{"Name", "a001c004"}, {"Scene", "12B"}, {"Take", "1"}}));
    EXPECT_EQ(groups[2].clipName, "B002.mp4");
    EXPECT_FALSE(groups[2].aleMetadata);
}

// Names in any script match without regard to case, and an accent written as one character
// matches the same accent written as a letter and a combining mark (file names from a Mac).
TEST(MetadataMerger, MatchesNamesInUnicodeCase) {
    std::vector<SyncGroup> groups = {cameraGroup("\xC3\x9C" "ber_Clip_01.mov"),   // Über
                                     cameraGroup("u\xCC\x88" "ber_clip_02.mov"),  // u and a combining diaeresis
                                     cameraGroup("\xCE\xA3\xCE\x9A\xCE\x97\xCE\x9D\xCE\x97.mov"),
                                     cameraGroup("STRASSE.mov")};
    const ALEFile file = table({"Name", "Scene", "Take"},
                               {{"\xC3\xBC" "ber_clip_01", "1", "1"},             // über
                               {"\xC3\x9C" "BER_CLIP_02.MOV", "1", "2"},         // ÜBER
                               {"\xCF\x83\xCE\xBA\xCE\xB7\xCE\xBD\xCE\xAE", "2", "1"},  // σκηνή
                               {"stra\xC3\x9F" "e", "3", "1"}});                   // straße
    EXPECT_EQ(MetadataMerger().merge(file, groups, ALEMatchStrategy::byName()),
              (MetadataMerger::MergeResult{3, 4}));
    EXPECT_EQ(groups[0].clipName, "1-1");
    EXPECT_EQ(groups[1].clipName, "1-2");
    // ΣΚΗΝΗ without its accent is another word than σκηνή.
    EXPECT_FALSE(groups[2].aleMetadata);
    EXPECT_EQ(groups[3].clipName, "3-1");  // full case folding: ß is ss

    // Names that are not UTF-8 (Latin-1 file names) match byte for byte, never one another.
    std::vector<SyncGroup> latin = {cameraGroup("M\xFCller.mov"), cameraGroup("M\xE4ller.mov")};
    EXPECT_EQ(MetadataMerger().merge(table({"Name", "Scene", "Take"}, {{"m\xE4ller", "7", "1"}}),
                                     latin, ALEMatchStrategy::byName()),
              (MetadataMerger::MergeResult{1, 2}));
    EXPECT_EQ(latin[1].clipName, "7-1");

    // The column strategy folds the same way; the part before the first "_" keeps its case.
    std::vector<SyncGroup> byTape = {cameraGroup("\xC3\x9C" "ber_Clip_01.mov"),
                                     cameraGroup("A002C001_230101_R1AB.mov"),
                                     cameraGroup("A003C001_230101_R1AB.mov"),
                                     cameraGroup("A004C001_230101_R1AB.mov")};
    const ALEFile tapes = table({"Tape", "Scene", "Take"},
                                {{"\xC3\xBC" "ber_clip_01.mov", "1", "1"},
                                 {"A002C001", "4", "2"},
                                 {"a003c001", "5", "1"},
                                 {"A004C001_230101_R1AB", "6", "3"}});
    EXPECT_EQ(MetadataMerger().merge(tapes, byTape, ALEMatchStrategy::byColumn("Tape")),
              (MetadataMerger::MergeResult{3, 4}));
    EXPECT_EQ(byTape[0].clipName, "1-1");
    EXPECT_EQ(byTape[1].clipName, "4-2");  // camera names with two underscores
    EXPECT_FALSE(byTape[2].aleMetadata);
    EXPECT_EQ(byTape[3].clipName, "6-3");
}

TEST(MetadataMerger, MergesByColumnWithItsKeyRules) {
    std::vector<SyncGroup> groups = {cameraGroup("A001C003_230101.mov"), cameraGroup("A002C001_x.mov"),
                                     cameraGroup("A003C001_y.mov"), cameraGroup("Z9.mov")};
    const ALEFile file = table({"Name", "Tape", "Scene", "Take", "Notes"},
                               {{"r1", "A001C003_230101.MOV", "1", "1", "first"},
                                {"r2", "A001C003_230101.MOV", "1", "2", ""},
                                {"r3", "A002C001", "2", "1", "prefix"},
                                {"r4", "a003c001", "3", "1", "wrong case"},
                                {"r5", "", "9", "9", "no tape"}});
    const auto result =
        MetadataMerger().merge(file, groups, ALEMatchStrategy::byColumn("Tape"));
    EXPECT_EQ(result, (MetadataMerger::MergeResult{2, 4}));
    // Rows of one tape combine; an empty later value does not erase an earlier one.
    EXPECT_EQ(groups[0].clipName, "1-2");
    EXPECT_EQ(groups[0].aleMetadata->at("Notes"), "first");
    EXPECT_EQ(groups[0].aleMetadata->at("Name"), "r2");
    // The part before "_" matches in the same case only.
    EXPECT_EQ(groups[1].clipName, "2-1");
    EXPECT_FALSE(groups[2].aleMetadata);
    EXPECT_FALSE(groups[3].aleMetadata);

    // A blank column name merges by name.
    std::vector<SyncGroup> byName = {cameraGroup("r3.mov")};
    EXPECT_EQ(MetadataMerger().merge(file, byName, ALEMatchStrategy::byColumn(" \t")).matched, 1);
}

TEST(MetadataMerger, AppliesSceneTakeOnlyWhenBothPresent) {
    SyncGroup g = cameraGroup("A.mov");
    MetadataMerger::applyFields({{"Scene", "12A"}, {"Take", ""}}, g);
    EXPECT_EQ(g.clipName, "A.mov");
    MetadataMerger::applyFields({{"Scene", "12A"}, {"Take", "3"}}, g);
    EXPECT_EQ(g.clipName, "12A-3");
    EXPECT_EQ(g.aleMetadata, (Fields{{"Scene", "12A"}, {"Take", "3"}}));
}

TEST(MetadataMerger, FindsOnlyUsableSensorRates) {
    const std::vector<std::pair<Fields, std::optional<double>>> cases = {
        {{{"Sensor FPS", "120"}}, 120},
        {{{"sensor_fps", " 23.976 "}}, 23.976},
        {{{"Sensor FPS", "abc"}, {"Shooting Rate", "48"}}, 48},
        {{{"Capture FPS", "0"}}, std::nullopt},
        {{{"Capture FPS", "-50"}}, std::nullopt},
        {{{"Sensor FPS", "25 fps"}}, std::nullopt},
        {{{"Sensor FPS", "23,976"}}, std::nullopt},
        {{{"Sensor FPS", "inf"}}, std::nullopt},
        {{{"Sensor FPS", "nan"}}, std::nullopt},
        {{{"Sensor FPS", "1e300"}}, std::nullopt},
        {{{"Sensor FPS", "1e-300"}}, std::nullopt},
        {{{"Sensor FPS", "1e300"}, {"Original FPS", "60"}}, 60},
        {{{"Sensor FPS", "x"}, {"Sensor_FPS", "96"}}, 96},  // both spellings are consulted
        {{{"Sensor-FPS", "96"}}, std::nullopt},               // hyphens stay in the name
        {{{"Frame Rate", "50"}}, std::nullopt},
    };
    for (const auto& [fields, rate] : cases) {
        EXPECT_EQ(MetadataMerger::lookupSensorFPS(fields), rate) << fields.begin()->first << "="
                                                                 << fields.begin()->second;
    }
    SyncGroup g = cameraGroup("A.mov");
    g.video.sensorFrameRate = 25;
    MetadataMerger::applyFields({{"Sensor FPS", "inf"}}, g);
    EXPECT_EQ(g.video.sensorFrameRate, 25);
    MetadataMerger::applyFields({{"Shoot FPS", "100"}}, g);
    EXPECT_EQ(g.video.sensorFrameRate, 100);
}

TEST(MetadataMerger, StatusMessageAddsAHintWhenFewClipsMatched) {
    const auto column = ALEMatchStrategy::byColumn("Tape");
    const auto name = ALEMatchStrategy::byName();
    EXPECT_EQ(MetadataMerger::statusMessage({1, 1}, name), "ALE geladen: 1 von 1 Clips zugeordnet");
    EXPECT_EQ(MetadataMerger::statusMessage({0, 4}, column),
              "ALE geladen: 0 von 4 Clips zugeordnet — Match-Einstellung prüfen (aktuell: Spalte "
              "„Tape“)");
    EXPECT_EQ(MetadataMerger::statusMessage({4, 20}, name),
              "ALE geladen: 4 von 20 Clips zugeordnet — Match-Einstellung prüfen (aktuell: "
              "Dateiname ⇄ ALE-Spalte „Name“)");
    EXPECT_EQ(MetadataMerger::statusMessage({5, 20}, name),
              "ALE geladen: 5 von 20 Clips zugeordnet");
    EXPECT_EQ(MetadataMerger::statusMessage({0, 0}, column),
              "ALE geladen: 0 von 0 Clips zugeordnet");
}

TEST(MetadataMerger, StrategyComesFromTheSettings) {
    testing::ScopedTempFolder folder;
    UserDefaults defaults(folder / "defaults.json");
    EXPECT_EQ(ALEMatchStrategy::fromDefaults(defaults), ALEMatchStrategy::byName());
    defaults.set("ale.matchField", "column");
    EXPECT_EQ(ALEMatchStrategy::fromDefaults(defaults), ALEMatchStrategy::byColumn("Tape"));
    defaults.set("ale.matchColumn", "Camroll");
    EXPECT_EQ(ALEMatchStrategy::fromDefaults(defaults), ALEMatchStrategy::byColumn("Camroll"));
    defaults.set("ale.matchField", "Column");
    EXPECT_EQ(ALEMatchStrategy::fromDefaults(defaults), ALEMatchStrategy::byName());
}

TEST(MetadataMerger, ImportsAFileAndReportsOneLine) {
    testing::ScopedTempFolder folder;
    std::ofstream(folder / "day1.ale", std::ios::binary)
        << "Heading\nFPS\t25\n\nColumn\nName\tScene\tTake\tTape\n\nData\nA001C003\t4\t2\tA001\n";
    std::vector<SyncGroup> groups = {cameraGroup("A001C003.mov")};
    const auto outcome = importMetadataFile(folder / "day1.ale", groups, ALEMatchStrategy::byName());
    EXPECT_EQ(outcome.report, "ALE geladen: 1 von 1 Clips zugeordnet");
    EXPECT_EQ(groups[0].clipName, "4-2");

    std::vector<SyncGroup> others = {cameraGroup("X.mov"), cameraGroup("Y.mov"), cameraGroup("Z.mov"), cameraGroup("W.mov")};
    EXPECT_EQ(importMetadataFile(folder / "day1.ale", others, ALEMatchStrategy::byColumn("Tape"))
                  .report,
              "ALE geladen: 0 von 4 Clips zugeordnet — Match-Einstellung prüfen (aktuell: Spalte "
              "„Tape“)");

    // A file read in another encoding than UTF-8 says which.
    std::ofstream(folder / "mac.tsv", std::ios::binary)
        << "Name\tScene\tTake\tNotes\nA001C003\t5\t1\tK\x9Aln\n";
    const auto mac = importMetadataFile(folder / "mac.tsv", groups, ALEMatchStrategy::byName());
    EXPECT_EQ(mac.report, "ALE geladen: 1 von 1 Clips zugeordnet (Zeichensatz: Mac OS Roman)");
    EXPECT_EQ(groups[0].aleMetadata->at("Notes"), "K\xC3\xB6ln");
    importMetadataFile(folder / "day1.ale", groups, ALEMatchStrategy::byName());

    std::ofstream(folder / "one.csv") << "Name\nA001C003\n";
    const auto failed = importMetadataFile(folder / "one.csv", groups, ALEMatchStrategy::byName());
    EXPECT_EQ(failed.report, "one.csv: No column header found in the file");
    EXPECT_FALSE(failed.file);
    EXPECT_EQ(groups[0].clipName, "4-2");
}

TEST(ImportedMetadataClearing, ClearsPerGroupAndForAll) {
    std::vector<SyncGroup> groups = {cameraGroup("a.mov"), cameraGroup("b.mov"), cameraGroup("c.mov")};
    groups[0].aleMetadata = Fields{{"Scene", "1"}};
    groups[1].aleMetadata = Fields{};
    groups[0].lockitMetadata = Fields{{"scene", "1"}};
    groups[2].lockitMetadata = Fields{{"take", "2"}};

    EXPECT_EQ(ImportedMetadataClearing::clearALEMetadataForAllClips(groups), 1);
    EXPECT_FALSE(groups[0].aleMetadata);
    EXPECT_TRUE(groups[1].aleMetadata);  // an empty map stays and is not counted
    EXPECT_EQ(groups[0].lockitMetadata, (Fields{{"scene", "1"}}));

    EXPECT_TRUE(ImportedMetadataClearing::clearLockitMetadata(groups[2]));
    EXPECT_FALSE(ImportedMetadataClearing::clearLockitMetadata(groups[2]));
    EXPECT_FALSE(ImportedMetadataClearing::clearALEMetadata(groups[1]));
    EXPECT_EQ(ImportedMetadataClearing::clearLockitMetadataForAllClips(groups), 1);
    std::vector<SyncGroup> none;
    EXPECT_EQ(ImportedMetadataClearing::clearALEMetadataForAllClips(none), 0);
    EXPECT_EQ(MetadataMerger().merge(ALEFile{}, none, ALEMatchStrategy::byName()),
              (MetadataMerger::MergeResult{0, 0}));
}

}  // namespace
}  // namespace korvel
