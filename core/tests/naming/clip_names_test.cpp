#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/naming/batch_renamer.h"
#include "core/naming/clip_names.h"
#include "core/naming/multicam_clips.h"
#include "core/platform/user_defaults.h"
#include "core/services/export/fcpxml_exporter.h"
#include "export/export_fixtures.h"
#include "support/document_tree.h"
#include "support/scoped_temp_folder.h"
#include "zephrane/xml/xml_node.h"

namespace korvel {
namespace {

using GroupNaming::Source;

NamingSettings naming(Source source, std::string pattern = "{scene}-{take}", std::string separator = "-") {
    NamingSettings settings;
    settings.source = source;
    settings.customPattern = std::move(pattern);
    settings.separator = std::move(separator);
    return settings;
}

std::vector<std::string> namesInOrder(const std::vector<SyncGroup>& groups, const NamingSettings& settings) {
    const auto names = ClipNames::names(groups, settings);
    std::vector<std::string> result;
    for (const SyncGroup& group : groups) result.push_back(names.at(group.id));
    return result;
}

// Each case: the clips of one export and the names they go out under, in list order.
TEST(ClipNamesTest, EveryClipOfAnExportHasANameOfItsOwn) {
    const auto named = [](SyncGroup group, std::string manual) {
        group.manualClipName = std::move(manual);
        return group;
    };
    const auto outOfMulticam = [](SyncGroup group) {
        group.isExcludedFromMulticamFlag = true;
        return group;
    };
    const auto pickup = [](SyncGroup group) {
        group.isPickup = true;
        return group;
    };
    const struct Case {
        std::string label;
        std::vector<SyncGroup> groups;
        NamingSettings settings;
        std::vector<std::string> expected;
    } cases[] = {
        {"two files of camera A on one take",
         {exportGroup("A001C003.mov", "12", "3"), exportGroup("A001C004.mov", "12", "3"),
          exportGroup("B001C003.mov", "12", "3")},
         naming(Source::sceneTake),
         {"12-3 Cam A", "12-3 Cam A (2)", "12-3 Cam B"}},
        {"one name after a batch prefix, clusters apart",
         {named(exportGroup("A001C001.mov", "12A", "1"), "D1_12A-1"),
          named(exportGroup("B001C002.mov", "12A", "1"), "D1_12A-1")},
         naming(Source::custom, "{scene}-{take}_{camera}{counter:3}"),
         {"D1_12A-1 Cam A", "D1_12A-1 Cam B"}},
        {"the counter counts in export order",
         {exportGroup("A001C001.mov", "12A", "1"), exportGroup("B001C002.mov", "12A", "1"),
          exportGroup("A001C002.mov", "12B", "1")},
         naming(Source::custom, "{scene}-{take}_{camera}{counter:3}"),
         {"12A-1_A001", "12A-1_B002", "12B-1_A003"}},
        {"files without a camera letter",
         {exportGroup("C0001.MP4", "7", "2"), exportGroup("C0002.MP4", "7", "2"), exportGroup("C0003.MP4", "7", "2")},
         naming(Source::sceneTake),
         {"7-2", "7-2 (2)", "7-2 (3)"}},
        {"a name that is already told apart",
         {exportGroup("C0001.MP4", "7", "2"), named(exportGroup("C0002.MP4"), "7-2 (2)"), exportGroup("C0003.MP4", "7", "2")},
         naming(Source::sceneTake),
         {"7-2", "7-2 (2)", "7-2 (3)"}},
        {"out of multicam the clip keeps its plain name",
         {outOfMulticam(exportGroup("A001C001.mov", "12A", "1")), exportGroup("B001C002.mov", "12A", "1")},
         naming(Source::sceneTake),
         {"12A-1", "12A-1 Cam B"}},
        {"pickups of one take",
         {pickup(exportGroup("A001C001.mov", "4", "1")), pickup(exportGroup("A002C001.mov", "4", "1"))},
         naming(Source::sceneTake, "", "_"),
         {"4_1 Cam A PU", "4_1 Cam A PU (2)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(namesInOrder(c.groups, c.settings), c.expected);
    }
}

// Clips the export leaves out take their numbers after those it writes, so that the written
// clips count 1, 2, 3 without a gap.
TEST(ClipNamesTest, TheCounterSkipsClipsTheExportLeavesOut) {
    std::vector<SyncGroup> groups{exportGroup("A001C001.mov", "1", "1"), exportGroup("A001C002.mov", "1", "2"),
                                  exportGroup("A001C003.mov", "1", "3"), exportGroup("A001C004.mov", "1", "4")};
    groups[1].isExcludedFromExport = true;
    EXPECT_EQ(ClipNames::countingOrder(groups), (std::vector<std::size_t>{0, 2, 3, 1}));
    EXPECT_EQ(namesInOrder(groups, naming(Source::custom, "{counter:3}_{take}")),
              (std::vector<std::string>{"001_1", "004_2", "002_3", "003_4"}));
}

// Whatever the clips, no two of one list share a name: random takes, camera letters, manual
// names and pickups, checked against the plain rule that a list's names are all distinct and
// that a clip's name starts with the name it is given by hand or by its source.
TEST(ClipNamesTest, NoTwoRandomClipsShareAName) {
    std::mt19937 random(20261217);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 200; ++round) {
        std::vector<SyncGroup> groups;
        const int count = 1 + pick(12);
        for (int i = 0; i < count; ++i) {
            const std::string letter(1, static_cast<char>('A' + pick(3)));
            const std::string file = pick(4) ? letter + "00" + std::to_string(1 + pick(3)) + "C00" +
                                                   std::to_string(1 + pick(3)) + ".mov"
                                             : "C000" + std::to_string(pick(3)) + ".MP4";
            SyncGroup group = exportGroup(file, std::to_string(1 + pick(2)), std::to_string(1 + pick(2)));
            if (pick(4) == 0) group.manualClipName = pick(2) ? "Take" : "Take (2)";
            group.isPickup = pick(5) == 0;
            if (pick(6) == 0) group.isExcludedFromMulticamFlag = true;
            groups.push_back(group);
        }
        const Source source = pick(2) ? Source::sceneTake : Source::custom;
        const NamingSettings settings = naming(source, pick(2) ? "{scene}-{take}" : "{scene}_{camera}");
        const std::vector<std::string> names = namesInOrder(groups, settings);
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << ::testing::PrintToString(names);
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const std::string given = groups[i].manualClipName.value_or(
                GroupNaming::baseName(groups[i], settings.source, settings.customPattern, settings.separator));
            EXPECT_EQ(names[i].rfind(given, 0), 0u) << names[i] << " from " << given;
        }
    }
}

// A batch rename starts from the names the clips go by, counters counted.
TEST(ClipNamesTest, ABatchRenameStartsFromTheCountedNames) {
    const std::vector<SyncGroup> groups{exportGroup("A001C001.mov", "12A", "1"), exportGroup("B001C002.mov", "12A", "1")};
    const BatchRenamer renamer(naming(Source::custom, "{scene}-{take}_{camera}{counter:3}"));
    BatchRenameFields fields;
    fields.prefix = "D1_";
    const auto renames = renamer.renames(groups, fields);
    ASSERT_EQ(renames.size(), 2u);
    EXPECT_EQ(renames[0].second, "D1_12A-1_A001");
    EXPECT_EQ(renames[1].second, "D1_12A-1_B002");
}

// The document the command line writes (the controller hands the export its whole list, as the
// window does) names every synchronized clip as the window's views show it.
TEST(ClipNamesTest, TheExportedDocumentNamesClipsAsTheViewsDo) {
    korvel::testing::ScopedTempFolder folder;
    UserDefaults store{folder / "defaults.json"};
    std::vector<SyncGroup> groups{exportGroup("A001C001.mov", "12A", "1", "T01.WAV"),
                                  exportGroup("B001C002.mov", "12A", "1", "T01.WAV"),
                                  exportGroup("A001C002.mov", "12B", "1", "T03.WAV"),
                                  exportGroup("A002C002.mov", "12B", "1", "T03.WAV")};
    groups[3].isPickup = true;
    groups[3].video.sensorFrameRate = 48;
    groups[3].video.projectFrameRate = 24;
    for (const auto& [pattern, prefix] : std::vector<std::pair<std::string, std::string>>{
             {"{scene}-{take}_{camera}{counter:3}", ""}, {"{scene}-{take}", ""}, {"{scene}-{take}", "D1_"}}) {
        SCOPED_TRACE(pattern + " " + prefix);
        std::vector<SyncGroup> session = groups;
        const NamingSettings settings = naming(Source::custom, pattern);
        if (!prefix.empty()) {
            BatchRenameFields fields;
            fields.prefix = prefix;
            for (const auto& [id, name] : BatchRenamer(settings).renames(session, fields))
                for (SyncGroup& group : session)
                    if (group.id == id) group.manualClipName = name;
        }
        ExportSettings exportSettings;
        exportSettings.frameRate = 24;
        exportSettings.projectFrameRate = 24;
        exportSettings.generateRawMediaEvent = false;
        exportSettings.generateMulticam = false;
        exportSettings.clipNamingSource = settings.source;
        exportSettings.customNamingPattern = settings.customPattern;
        exportSettings.namingSeparator = settings.separator;
        const ExportResult result = FCPXMLExporter::exportDocument(session, {}, exportSettings, store);
        const auto root = zephrane::parseXMLDocument(result.fcpxmlString)->rootElement();
        std::vector<std::string> written;
        for (const auto& clip : korvel::testing::descendants(root, "sync-clip"))
            written.push_back(korvel::testing::attr(clip, "name"));
        std::vector<std::string> shown;
        for (const SyncGroup& group : session) shown.push_back(ClipNames::shownName(group, session, settings));
        EXPECT_EQ(written, shown);
        EXPECT_EQ(std::set<std::string>(written.begin(), written.end()).size(), written.size());
    }
}

// ---- Multicam clips ------------------------------------------------------------------------
// The multicam clips the navigator and the preview show against those of the document the export
// writes of the same random sessions: the same clips, their angles in the same order under the
// same names, whatever names the clips take.

// A multicam clip as a list of its angles, each "angle name = clip name".
using Angles = std::vector<std::string>;

std::vector<Angles> writtenMulticams(const std::vector<SyncGroup>& groups, const NamingSettings& naming,
                                     const UserDefaults& store) {
    ExportSettings settings;
    settings.frameRate = 24;
    settings.projectFrameRate = 24;
    settings.generateRawMediaEvent = false;
    settings.generateMulticam = true;
    settings.clipNamingSource = naming.source;
    settings.customNamingPattern = naming.customPattern;
    settings.namingSeparator = naming.separator;
    const ExportResult result = FCPXMLExporter::exportDocument(groups, {}, settings, store);
    const auto root = zephrane::parseXMLDocument(result.fcpxmlString)->rootElement();
    std::vector<Angles> multicams;
    for (const auto& multicam : testing::descendants(root, "multicam")) {
        Angles angles;
        for (const auto& angle : testing::descendants(multicam, "mc-angle"))
            angles.push_back(testing::attr(angle, "name") + " = " +
                             testing::attr(testing::descendants(angle, "sync-clip").at(0), "name"));
        multicams.push_back(angles);
    }
    return multicams;
}

std::vector<Angles> shownMulticams(const std::vector<SyncGroup>& groups, const NamingSettings& naming) {
    std::vector<Angles> multicams;
    for (const MulticamClips::Clip& clip : MulticamClips::clips(groups, naming)) {
        Angles angles;
        EXPECT_EQ(clip.angleNames.size(), clip.memberIDs.size());
        for (std::size_t i = 0; i < clip.memberIDs.size(); ++i)
            for (const SyncGroup& group : groups)
                if (group.id == clip.memberIDs[i]) {
                    angles.push_back(clip.angleNames[i] + " = " + ClipNames::shownName(group, groups, naming));
                    break;
                }
        multicams.push_back(angles);
    }
    return multicams;
}

TEST(MulticamClips, AreTheExportedMulticamClipsOfRandomSessions) {
    korvel::testing::ScopedTempFolder folder;
    UserDefaults store{folder / "defaults.json"};
    std::mt19937 random(69);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* starts[] = {"10:00:00:00", "10:00:04:00", "10:00:30:00", "11:00:00:00"};
    const NamingSettings namings[] = {
        {Source::sceneTake, "{scene}-{take}", "-"},
        {Source::custom, "{scene}-{take}_{camera}{counter:3}", "-"},
        {Source::video, "{scene}-{take}", "_"},
        {Source::custom, "{camera}", "-"},
    };
    for (int session = 0; session < 200; ++session) {
        std::vector<SyncGroup> groups;
        const int count = 2 + pick(7);
        for (int i = 0; i < count; ++i) {
            // Camera files with a letter (two cameras may share one) or none.
            const std::string file = pick(5) == 0 ? "CLIP" + std::to_string(i) + ".MP4"
                                                  : std::string(1, static_cast<char>('A' + pick(3))) + "00" +
                                                        std::to_string(1 + pick(2)) + "C00" + std::to_string(i) + ".mov";
            SyncGroup group = pick(6) == 0 ? exportGroup(file)
                                           : exportGroup(file, std::to_string(1 + pick(2)), "1",
                                                         "T" + std::to_string(pick(3)) + ".WAV");
            group.video.startTimecode = StartTimecode(starts[pick(4)]);
            group.video.durationSeconds = 2 + pick(8);
            if (pick(8) == 0) group.isExcludedFromMulticamFlag = true;
            if (pick(10) == 0) group.isExcludedFromExport = true;
            if (pick(10) == 0) group.matchStatus = MatchStatus::ambiguous(2);
            if (pick(6) == 0) group.manualClipName = "Hero";
            if (pick(8) == 0) {
                group.video.sensorFrameRate = 48;
                group.video.projectFrameRate = 24;
            }
            groups.push_back(group);
        }
        if (std::none_of(groups.begin(), groups.end(),
                         [](const SyncGroup& g) { return !FCPXMLExporter::reasonLeftOut(g); }))
            continue;  // the export refuses a session with nothing to write
        const NamingSettings& naming = namings[pick(4)];
        SCOPED_TRACE("session " + std::to_string(session));
        ASSERT_EQ(shownMulticams(groups, naming), writtenMulticams(groups, naming, store));
    }
}

// Two cameras with one letter in one take are told apart as the document tells them, and the
// multicam clip is called by the name its clips share, or by all their names where they differ.
TEST(MulticamClips, AnglesAndTitles) {
    std::vector<SyncGroup> groups{exportGroup("A001C001.mov", "12A", "1"), exportGroup("A002C001.mov", "12A", "1"),
                                  exportGroup("B001C001.mov", "12A", "1"), exportGroup("wide.mov", "12A", "1")};
    const auto clips = MulticamClips::clips(groups, {});
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].angleNames, (std::vector<std::string>{"Cam A", "Cam A 2", "Cam B", "Cam D"}));
    EXPECT_EQ(clips[0].title, "12A-1");
    EXPECT_EQ(clips[0].key, groups[0].id.toString());
    const NamingSettings byCamera{Source::custom, "{scene}-{take}_{camera}", "-"};
    groups.pop_back();
    EXPECT_EQ(MulticamClips::clips(groups, byCamera).at(0).title,
              "12A-1_A Cam A + 12A-1_A Cam A (2) + 12A-1_B");
    // Found by its key, or by a clip's name by source as a results row's chip names it.
    EXPECT_EQ(MulticamClips::find(groups[0].id.toString(), groups, byCamera)->memberIDs.size(), 3u);
    EXPECT_EQ(MulticamClips::find("12A-1_B", groups, byCamera)->key, groups[0].id.toString());
    EXPECT_FALSE(MulticamClips::find("12B-1", groups, byCamera).has_value());
}

}  // namespace
}  // namespace korvel
