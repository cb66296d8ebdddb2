#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/platform/user_defaults.h"
#include "core/services/export/fcpxml_dtd_fixer.h"
#include "core/services/export/fcpxml_exporter.h"
#include "core/services/export/lockit_field_mapping.h"
#include "export_fixtures.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

using zephrane::Time;

TEST(ExportTimeTest, FrameGrid) {
    struct Case {
        double fps;
        Time frame;
    };
    const Case cases[] = {{29.97, Time(1001, 30000)}, {24, Time(1, 24)},
                          {25, Time(1, 25)},          {23.976, Time(1001, 24000)},
                          {24.5, Time(1001, 25000)},  {59.94, Time(1001, 60000)}};
    for (const Case& c : cases) EXPECT_EQ(FCPXMLExporter::frameDurationTime(c.fps), c.frame) << c.fps;

    EXPECT_TRUE(FCPXMLExporter::isDropFrame(29.97));
    EXPECT_TRUE(FCPXMLExporter::isDropFrame(59.94));
    EXPECT_FALSE(FCPXMLExporter::isDropFrame(23.976));
    EXPECT_FALSE(FCPXMLExporter::isDropFrame(30));
    EXPECT_FALSE(FCPXMLExporter::isDropFrame(119.88));
}

// Positions land on the nearest frame of the exact grid; lengths hold the whole frames the
// media has: ten seconds at 23.976 are 239.76 frames, so a ten-second file lasts 239 frames
// (240 would claim a hundredth of a second past its end), while 240 frames' worth stays 240.
// A file shorter than a frame lasts one frame: no length at all is not a clip.
TEST(ExportTimeTest, PositionsRoundToTheNearestFrameAndLengthsDown) {
    EXPECT_EQ(FCPXMLExporter::durationTime(10, 23.976), Time(239 * 1001, 24000));
    EXPECT_EQ(FCPXMLExporter::durationTime(240 * 1001 / 24000.0, 23.976), Time(240 * 1001, 24000));
    EXPECT_EQ(FCPXMLExporter::durationTime(575232 / 48000.0, 25), Time(299, 25));  // 11.984 s
    EXPECT_EQ(FCPXMLExporter::durationTime(0.039, 25), Time(1, 25));
    EXPECT_EQ(FCPXMLExporter::durationTime(1 / 48000.0, 59.94), Time(1001, 60000));
    EXPECT_EQ(FCPXMLExporter::durationTime(0, 25), std::nullopt);
    EXPECT_EQ(FCPXMLExporter::durationTime(-1, 25), std::nullopt);
    EXPECT_EQ(FCPXMLExporter::manualOffsetTime(0.00005, 25), Time());
    EXPECT_EQ(FCPXMLExporter::manualOffsetTime(-0.5, 25), Time(-13, 25));
    EXPECT_EQ(FCPXMLExporter::manualOffsetTime(-0.04, 25), Time(-1, 25));
    // A frame boundary computed in floating point stays on its frame.
    const double frame1001 = 1001.0 / 30000.0 * 1001;
    EXPECT_EQ(FCPXMLExporter::manualOffsetTime(frame1001, 29.97), Time(1001 * 1001, 30000));
}

// Frame counts and grid times on machine integers agree with exact rational arithmetic, for
// random seconds, seconds a hair off a half frame, exact half frames (rates 1, 2 and 4 put them
// on binary fractions) and counts past 10^8 frames.
TEST(ExportTimeTest, FrameCountsMatchExactArithmeticOnRandomSeconds) {
    const auto exactFrames = [](double seconds, double fps) {
        const long nominal = std::lround(fps);
        mpq_class rate = std::fabs(fps - static_cast<double>(nominal)) > 0.01
                             ? mpq_class(nominal * 1000, 1001)
                             : mpq_class(nominal);
        rate.canonicalize();
        const mpq_class frames = mpq_class(seconds) * rate;
        mpq_class magnitude = abs(frames) + mpq_class(1, 2);
        mpz_class whole = magnitude.get_num() / magnitude.get_den();
        return sgn(frames) < 0 ? -whole.get_si() : whole.get_si();
    };
    std::mt19937_64 random(14);
    std::uniform_real_distribution<double> anySeconds(-1e5, 1e7);
    for (const double fps : {1.0, 2.0, 4.0, 23.976, 24.0, 25.0, 29.97, 30.0, 59.94, 119.88}) {
        const double rate = FCPXMLExporter::frameDurationTime(fps).reciprocal().toDouble();
        for (int i = 0; i < 2000; ++i) {
            double seconds = anySeconds(random);
            const double half = (std::floor(seconds * rate) + 0.5) / rate;
            if (i % 4 == 1) seconds = half;
            if (i % 4 == 2) seconds = std::nextafter(half, i % 8 == 2 ? 1e300 : -1e300);
            if (i % 50 == 3) seconds *= 1e3;
            SCOPED_TRACE(std::to_string(fps) + " fps, " + std::to_string(seconds) + " s");
            const int64_t frames = FCPXMLExporter::frameCount(seconds, fps);
            ASSERT_EQ(frames, exactFrames(seconds, fps));
            ASSERT_EQ(FCPXMLExporter::timeFromFrames(frames, fps),
                      FCPXMLExporter::frameDurationTime(fps) * frames);
        }
    }
}

TEST(ExportTimeTest, TimecodeKeepsItsOwnFrameCount) {
    EXPECT_EQ(FCPXMLExporter::timecodeToTime("01:00:00:00", 25), Time(3600, 1));
    // 01:00:00;00 at 29.97 drop-frame is frame 107892.
    EXPECT_EQ(FCPXMLExporter::timecodeToTime("01:00:00;00", 29.97), Time(107892 * 1001, 30000));
    EXPECT_EQ(FCPXMLExporter::timecodeToTime("10:00:00:00", 23.976), Time(864000 * 1001, 24000));
    EXPECT_EQ(FCPXMLExporter::timecodeToTime(std::optional<std::string>(), 25), std::nullopt);
    EXPECT_EQ(FCPXMLExporter::timecodeToTime("garbage", 25), std::nullopt);
}

TEST(ExportTimeTest, AudioStartFromTimeReferenceOrTimecode) {
    MediaAsset audio(Uuid::random(), "/sound/T1.WAV", AssetKind::audio);
    audio.sampleRate = 48000;
    audio.bextTimeReference = 3600ull * 48000;
    EXPECT_EQ(FCPXMLExporter::audioStartTime(audio), Time(3600, 1));
    audio.bextTimeReference = 0;
    audio.startTimecode = StartTimecode("10:00:00:00");
    EXPECT_EQ(FCPXMLExporter::audioStartTime(audio), Time(36000, 1));
    audio.bextTimeReference = 48000ull * 3600 + 1;
    audio.sampleRate = 47999.9;  // not a whole rate: truncated
    EXPECT_EQ(FCPXMLExporter::audioStartTime(audio), Time(48000ll * 3600 + 1, 47999));
}

TEST(ExportRolesTest, RoleNamesFromIXMLOrSubroles) {
    EXPECT_EQ(FCPXMLExporter::defaultSubrole(1), "Mix");
    EXPECT_EQ(FCPXMLExporter::defaultSubrole(2), "Boom");
    EXPECT_EQ(FCPXMLExporter::defaultSubrole(3), "Lav 1");
    EXPECT_EQ(FCPXMLExporter::defaultSubrole(8), "Lav 6");

    ExportSettings settings;
    settings.subroleMap = {{1, "Mix"}, {2, "Boom"}, {3, "Lav 1"}};
    MediaAsset audio(Uuid::random(), "/sound/T1.WAV", AssetKind::audio);
    IXMLData ixml;
    ixml.tracks = {{1, "MixL"}, {2, ""}, {2, "Boom2"}};
    audio.ixmlData = ixml;
    EXPECT_EQ(FCPXMLExporter::audioRoleName(1, audio, settings), "dialogue.MixL");
    EXPECT_EQ(FCPXMLExporter::audioRoleName(2, audio, settings), "dialogue.Boom");
    EXPECT_EQ(FCPXMLExporter::audioRoleName(3, audio, settings), "dialogue.Lav 1");
    EXPECT_EQ(FCPXMLExporter::audioRoleName(5, audio, settings), "dialogue.Lav 3");
}

TEST(ExportRolesTest, TrackNamesThatMeanTimecode) {
    const std::pair<const char*, bool> names[] = {
        {"LTC", true},       {"ltc", true},    {"TC", true},      {"TC In", true},
        {"Timecode", true},  {"Time Code", true}, {"SMPTE-LTC", true}, {"LTC 2", true},
        {"Boom", false},     {"Mix-L", false}, {"MKH416 TCX", false}, {"Tactic", false},
        {"Lav 1", false},    {"", false},
    };
    ExportSettings settings;
    for (const auto& [name, timecode] : names) {
        SCOPED_TRACE(name);
        MediaAsset audio(Uuid::random(), "/sound/T1.WAV", AssetKind::audio);
        IXMLData ixml;
        ixml.tracks = {{1, name}};
        audio.ixmlData = ixml;
        EXPECT_EQ(FCPXMLExporter::carriesTimecode(1, audio, settings), timecode);
        EXPECT_EQ(FCPXMLExporter::audioRoleName(1, audio, settings),
                  timecode ? "timecode." + std::string(name)
                           : "dialogue." + std::string(*name ? name : "Mix"));
    }
}

class ExportMetadataTest : public ::testing::Test {
  protected:
    korvel::testing::ScopedTempFolder folder;
    UserDefaults store{folder / "defaults.json"};
};

TEST_F(ExportMetadataTest, FieldMappingStoresChoices) {
    const auto defaults = LockitFieldMapping::current(store);
    EXPECT_EQ(defaults.at(LockitField::take), FCPMetaTarget::shotTake);
    EXPECT_EQ(defaults.at(LockitField::takeComment), FCPMetaTarget::notes);
    EXPECT_EQ(defaults.at(LockitField::episode), FCPMetaTarget::off);

    LockitFieldMapping::set(store, FCPMetaTarget::keyword, LockitField::take);
    EXPECT_EQ(store.object("lockit.fieldMapping.v1"), nlohmann::json({{"take", "keyword"}}));
    EXPECT_EQ(LockitFieldMapping::target(store, LockitField::take), FCPMetaTarget::keyword);

    store.set("lockit.fieldMapping.v1", {{"scene", "nowhere"}, {"bogus", "scene"}});
    EXPECT_EQ(LockitFieldMapping::target(store, LockitField::scene), FCPMetaTarget::scene);
    store.set("lockit.fieldMapping.v1", {{"scene", "off"}, {"take", 3}});
    EXPECT_EQ(LockitFieldMapping::current(store), LockitFieldMapping::defaults());
    LockitFieldMapping::set(store, FCPMetaTarget::off, LockitField::episode);
    EXPECT_EQ(store.object("lockit.fieldMapping.v1"), nlohmann::json({{"episode", "off"}}));

    EXPECT_EQ(LockitFieldMapping::customKey(store, LockitField::tags), "");
    LockitFieldMapping::setCustomKey(store, " my.key ", LockitField::tags);
    EXPECT_EQ(mdKey(FCPMetaTarget::custom, LockitFieldMapping::customKey(store, LockitField::tags)),
              "my.key");
    EXPECT_EQ(mdKey(FCPMetaTarget::custom, std::string("  ")), std::nullopt);
    EXPECT_EQ(mdKey(FCPMetaTarget::scene, std::string("x")), "com.apple.proapps.studio.scene");
    LockitFieldMapping::resetToDefaults(store);
    EXPECT_EQ(LockitFieldMapping::customKey(store, LockitField::tags), "");

    EXPECT_EQ(composedTake(std::string(" 12 "), std::string("3")), "12-3");
    EXPECT_EQ(composedTake(std::string(""), std::string("3")), "3");
    EXPECT_EQ(composedTake(std::string("12"), std::nullopt), "12");
    EXPECT_EQ(composedTake(std::string(" \n"), std::string("\t")), std::nullopt);
}

TEST_F(ExportMetadataTest, NotesFromLockitAndIXML) {
    SyncGroup group = exportGroup("A001C001.mov", "12", "3", "T01.WAV", "T01");
    group.lockitMetadata = std::map<std::string, std::string>{{"takeComment", "Boom in frame"}};
    ExportSettings settings;
    const auto mapped = FCPXMLExporter::lockitMappedItems(group, settings, store);
    EXPECT_THAT(mapped.notes, ::testing::ElementsAre("Boom in frame"));
    EXPECT_EQ(FCPXMLExporter::buildNotesString(group, settings, mapped.notes),
              "V: Boom in frame | A: Scene 12, Take 3, Tape T01");

    settings.notesSource = NotesSource::video;
    EXPECT_EQ(FCPXMLExporter::buildNotesString(group, settings, {}), std::nullopt);
    settings.notesVideoPrefix = "";
    EXPECT_EQ(FCPXMLExporter::buildNotesString(group, settings, {"x"}), " x");

    SyncGroup takeOnly = exportGroup("A001C001.mov", std::nullopt, "4");
    settings.notesSource = NotesSource::audio;
    EXPECT_EQ(FCPXMLExporter::buildNotesString(takeOnly, settings, {"x"}), "A: Take 4");
    settings.notesSource = NotesSource::none;
    EXPECT_EQ(FCPXMLExporter::buildNotesString(group, settings, {"x"}), std::nullopt);
}

TEST_F(ExportMetadataTest, MappedItemsShareKeysAndCarryThePrefix) {
    SyncGroup group = exportGroup("A001C001.mov", "12");
    group.lockitMetadata = std::map<std::string, std::string>{
        {"scene", "12"}, {"shotDescription", "Wide"}, {"tags", "PU"}, {"episode", "E1"}};
    LockitFieldMapping::set(store, FCPMetaTarget::description, LockitField::scene);
    LockitFieldMapping::set(store, FCPMetaTarget::keyword, LockitField::tags);
    LockitFieldMapping::set(store, FCPMetaTarget::custom, LockitField::episode);
    ExportSettings settings;
    settings.metadataPrefix = "P";
    auto mapped = FCPXMLExporter::lockitMappedItems(group, settings, store);
    ASSERT_EQ(mapped.items.size(), 1u);  // the episode's custom key is blank
    EXPECT_EQ(mapped.items[0].key, "com.apple.proapps.metadataField.description");
    EXPECT_EQ(mapped.items[0].value, "P12 \u00b7 PWide");
    EXPECT_THAT(mapped.keywords, ::testing::ElementsAre("PU"));

    group.lockitMetadata = std::map<std::string, std::string>{};
    mapped = FCPXMLExporter::lockitMappedItems(group, settings, store);
    EXPECT_TRUE(mapped.items.empty() && mapped.keywords.empty() && mapped.notes.empty());
}

TEST(ExportScenesTest, BestSceneAndTake) {
    SyncGroup group = exportGroup("A001C001.mov", "12", "3");
    EXPECT_EQ(FCPXMLExporter::bestSceneAleIxml(group), "12");
    group.aleMetadata = std::map<std::string, std::string>{{"Scene", ""}, {"Take", "9"}};
    EXPECT_EQ(FCPXMLExporter::bestSceneAleIxml(group), "12");
    EXPECT_EQ(FCPXMLExporter::bestTakeAleIxml(group), "9");
    group.aleMetadata = std::map<std::string, std::string>{{"Scene", "7"}};
    EXPECT_EQ(FCPXMLExporter::bestSceneAleIxml(group), "7");
    EXPECT_EQ(FCPXMLExporter::bestSceneAleIxml(exportGroup("A001C001.mov")), std::nullopt);
}

TEST(ExportScenesTest, MulticamJoinsTheSceneOfMostAnglesAndWarnsOfMixedScenes) {
    // Angle camera files and their scene keys, in angle order.
    struct Case {
        std::vector<std::pair<std::string, std::optional<std::string>>> angles;
        std::optional<size_t> chosen;  // the angle whose group is returned
        std::string warning;          // empty: none
    };
    const std::string mixed = "Multicam angles span different scenes (Synced 012, Synced 013): ";
    const std::string placed = " \u2014 placed in the first angle's scene event.";
    const Case cases[] = {
        {{{"B001.mov", "Synced 013"}, {"A001.mov", "Synced 012"}}, 0,
         mixed + "B001.mov, A001.mov" + placed},
        {{{"A001.mov", "Synced 012"}, {"B001.mov", "Synced 013"}, {"C001.mov", "Synced 013"}}, 1,
         mixed + "A001.mov, B001.mov, C001.mov" + placed},
        {{{"A001.mov", std::nullopt}, {"B001.mov", "Synced 012"}}, 1, ""},
        {{{"A001.mov", std::nullopt}, {"B001.mov", std::nullopt}}, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        std::vector<SyncGroup> angles;
        std::map<Uuid, std::string> keys;
        for (const auto& [file, key] : c.angles) {
            angles.push_back(exportGroup(file, "1", "1"));
            if (key) keys[angles.back().id] = *key;
        }
        std::vector<std::string> warnings;
        const auto chosen = FCPXMLExporter::multicamBucketGroupID(angles, keys, true, warnings);
        SCOPED_TRACE(c.angles.front().first + ", " + std::to_string(c.angles.size()) + " angles");
        EXPECT_EQ(chosen, c.chosen ? std::optional<Uuid>(angles[*c.chosen].id) : std::nullopt);
        EXPECT_EQ(warnings, c.warning.empty() ? std::vector<std::string>{}
                                              : std::vector<std::string>{c.warning});
        warnings.clear();
        EXPECT_EQ(FCPXMLExporter::multicamBucketGroupID(angles, keys, false, warnings), std::nullopt);
        EXPECT_TRUE(warnings.empty());
    }
}

TEST(ExportClipNamesTest, NamesWithSiblingsAndPickups) {
    SyncGroup a = exportGroup("A001C003.mov", "12", "3");
    SyncGroup b = exportGroup("B001C003.mov", "12", "3");
    SyncGroup lone = exportGroup("a001c004.mov", "13", "1");
    lone.manualClipName = " Take 5 ";
    lone.isPickup = true;
    ExportSettings settings;
    auto names = FCPXMLExporter::exportClipNames({a, b, lone}, settings);
    EXPECT_EQ(names[a.id], "12-3 Cam A");
    EXPECT_EQ(names[b.id], "12-3 Cam B");
    EXPECT_EQ(names[lone.id], "Take 5 PU");

    settings.clipNamingSource = GroupNaming::Source::custom;
    settings.namingSeparator = "_";
    names = FCPXMLExporter::exportClipNames({a}, settings);
    EXPECT_EQ(names[a.id], "12_3");
}

TEST(DTDFixerTest, OrdersClipChildrenAsTheFormatDemands) {
    using zephrane::parseXMLDocument;
    auto doc = parseXMLDocument(
        "<fcpxml><library><event>"
        "<sync-clip><metadata/><spine/><sync-source/><note/></sync-clip>"
        "<asset-clip><metadata/><audio-channel-source/><asset-clip/><marker/><adjust-volume/>"
        "<note/></asset-clip>"
        "<mc-clip><filter-audio/><mc-source/><note/></mc-clip>"
        "<gap><metadata/><note/></gap>"
        "</event></library></fcpxml>");
    EXPECT_EQ(FCPXMLDTDFixer::fix(doc), 4);
    const auto event = doc->rootElement()->childElements()[0]->childElements()[0];
    const auto names = [](const zephrane::XMLNodePtr& element) {
        std::vector<std::string> out;
        for (const auto& child : element->childElements()) out.push_back(*child->name());
        return out;
    };
    using ::testing::ElementsAre;
    EXPECT_THAT(names(event->childElements()[0]),
                ElementsAre("note", "spine", "sync-source", "metadata"));
    EXPECT_THAT(names(event->childElements()[1]),
                ElementsAre("note", "adjust-volume", "asset-clip", "marker",
                            "audio-channel-source", "metadata"));
    EXPECT_THAT(names(event->childElements()[2]), ElementsAre("note", "mc-source", "filter-audio"));
    EXPECT_THAT(names(event->childElements()[3]), ElementsAre("note", "metadata"));
    // In order already: untouched.
    EXPECT_EQ(FCPXMLDTDFixer::fix(doc), 0);
    // Storyline items of one choice keep their order.
    auto storyline = parseXMLDocument(
        "<fcpxml><sync-clip><spine/><asset-clip/><audio/><note/></sync-clip></fcpxml>");
    EXPECT_EQ(FCPXMLDTDFixer::fix(storyline), 1);
    EXPECT_THAT(names(storyline->rootElement()->childElements()[0]),
                ElementsAre("note", "spine", "asset-clip", "audio"));
    EXPECT_EQ(FCPXMLDTDFixer::fix(zephrane::XMLNode::makeDocument()), 0);
}

}  // namespace
}  // namespace korvel
