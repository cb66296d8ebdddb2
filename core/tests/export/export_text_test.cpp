// The export writes its text straight from the document model, putting each element's children
// in order as it goes. These tests hold it to the plain way of making the same text: the whole
// tree of the model, the child order fixed over the whole tree, rendered, and every editable
// metadata value typed as text by a plain search and replace.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/platform/user_defaults.h"
#include "core/services/export/fcpxml_dtd_fixer.h"
#include "core/services/export/fcpxml_exporter.h"
#include "export_fixtures.h"
#include "support/scoped_temp_folder.h"
#include "zephrane/document/fcpxml.h"

namespace korvel {
namespace {

// Every `from` replaced by `to`, scanning left to right.
std::string replacedEverywhere(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string plainExportText(const std::vector<SyncGroup>& groups,
                            const std::vector<WildTrack>& wild, const ExportSettings& settings,
                            const UserDefaults& store) {
    ExportResult ignored;
    const zephrane::XMLNodePtr document =
        FCPXMLExporter::documentModel(groups, wild, settings, store, ignored).toXMLDocument();
    FCPXMLDTDFixer::fix(document);
    return replacedEverywhere(document->xmlString(true), "editable=\"1\"",
                              "editable=\"1\" type=\"string\"");
}

// A day with a bit of everything: two cameras per take (multicam), a group with two recordings,
// an offspeed camera, a MOS clip, an unmatched clip, a wild track and room tone.
std::vector<SyncGroup> mixedDay() {
    std::vector<SyncGroup> groups;
    for (int take = 1; take <= 3; ++take) {
        SyncGroup a = exportGroup("A001C00" + std::to_string(take) + ".mov", "12B",
                                  std::to_string(take), "T0" + std::to_string(take) + ".WAV", "DAY1");
        a.audioMatches[0].audio.channelCount = 4;
        SyncGroup b = exportGroup("B001C00" + std::to_string(take) + ".mov", "12B",
                                  std::to_string(take));
        b.audioMatches = a.audioMatches;
        groups.push_back(a);
        groups.push_back(b);
    }
    groups[0].audioMatches.push_back(exportGroup("x.mov", "12B", "1", "T01_B.WAV").audioMatches[0]);
    SyncGroup offspeed = exportGroup("C001C001.mov", "7", "2", "T09.WAV");
    offspeed.video.sensorFrameRate = 120;
    offspeed.video.projectFrameRate = 24;
    offspeed.video.frameRate = 120;
    groups.push_back(offspeed);
    groups.push_back(exportGroup("D001C001.mov"));  // MOS
    SyncGroup unmatched = exportGroup("E001C001.mov");
    unmatched.matchStatus = MatchStatus::unmatched();
    groups.push_back(unmatched);
    return groups;
}

TEST(ExportTextTest, WrittenStraightFromTheModelAsThePlainTreeWritesIt) {
    korvel::testing::ScopedTempFolder folder;
    UserDefaults store{folder / "defaults.json"};
    const std::vector<SyncGroup> groups = mixedDay();
    WildTrack wild(MediaAsset(Uuid::random(), "/sound/WILD.WAV", AssetKind::audio));
    wild.isApproved = true;

    struct Case {
        const char* what;
        std::function<void(ExportSettings&)> set;
    };
    const std::vector<Case> cases{
        {"defaults", [](ExportSettings&) {}},
        {"multicam, scene events, room tone",
         [&](ExportSettings& s) {
             s.generateMulticam = true;
             s.splitEventsByScene = true;
             s.atmoFileURL = folder / "tone.wav";
         }},
        {"offspeed clips in events of their own, volume keyframes",
         [](ExportSettings& s) {
             s.generateNativeMOSForOffspeed = true;
             s.separateEventForNativeMOS = true;
             s.wrapNativeMOSInSyncClip = true;
             s.generateProjectRateForOffspeed = true;
             s.separateEventForProjectRate = true;
             s.experimentalVolumeKeyframes = true;
         }},
        {"older versions",
         [](ExportSettings& s) {
             s.generateMulticam = true;
             s.fcpxmlVersion = zephrane::FCPXMLVersion::v1_8;
         }},
        {"the oldest version", [](ExportSettings& s) {
             s.generateMulticam = true;
             s.fcpxmlVersion = zephrane::FCPXMLVersion::v1_6;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportSettings settings;
        settings.eventName = "Day 1";
        settings.subroleMap = {{1, "Mix"}, {2, "Boom"}, {3, "Lav 1"}, {4, "Lav 2"}};
        settings.metadataPrefix = "KS ";
        c.set(settings);
        const ExportResult result = FCPXMLExporter::exportDocument(groups, {wild}, settings, store);
        EXPECT_EQ(result.fcpxmlString, plainExportText(groups, {wild}, settings, store));
        EXPECT_NE(result.fcpxmlString.find("<sync-clip"), std::string::npos);
    }
}

}  // namespace
}  // namespace korvel
