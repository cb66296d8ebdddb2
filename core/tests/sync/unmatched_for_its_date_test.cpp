// A camera whose clock was set to another date than the recorder's meets no recording, though
// its timecode lies inside one: the engine's day window left the recording out. The issue cell
// and the export say so, naming the recording and both dates, and no other clip is told so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asset_builder.h"
#include "core/platform/user_defaults.h"
#include "core/services/export/fcpxml_exporter.h"
#include "core/services/sync/sync_engine.h"
#include "core/utilities/match_results.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

using testing::clip;
using testing::recording;

const std::string kDatedNote =
    "240315_T01.wav covers its timecode, but the dates differ: the camera's clock says 2024-03-01 and the "
    "recorder's 2024-03-15; correct the date, or attach the recording by hand";

TEST(UnmatchedForItsDate, TheRecordingTheDayWindowLeftOutIsNamedWithBothDates) {
    const std::vector<MediaAsset> audios = {
        recording("240315_T01.wav").timecode("10:00:00:00").rates(25).duration(60),
        // Of the clip's own day but elsewhere on the clock, and room tone of another day over it.
        recording("240301_T09.wav").timecode("15:00:00:00").rates(25).duration(60),
        recording("240315_ATMO.wav").timecode("10:00:00:00").rates(25).duration(600),
    };
    struct Case {
        std::string clip;
        std::string timecode;
        std::optional<std::string> note;  // none: no recording was left out for its day
    };
    const Case cases[] = {
        {"C001_240301.mov", "10:00:20:00", kDatedNote},
        // A day apart is within the window: matched, nothing to tell.
        {"C002_240314.mov", "10:00:20:00", std::nullopt},
        // No recording covers its timecode on any day: the dates are not the cause.
        {"C003_240301.mov", "12:00:00:00", std::nullopt},
        // Undated: compared with every recording, so nothing is left out for a date.
        {"C004.mov", "11:00:00:00", std::nullopt},
    };
    std::vector<MediaAsset> videos;
    for (const Case& c : cases) videos.push_back(clip(c.clip).timecode(c.timecode).rates(25).duration(10));
    const std::vector<SyncGroup> groups = SyncEngine().match(videos, audios);
    ASSERT_EQ(groups.size(), std::size(cases));
    std::vector<WildTrack> wildTracks;
    for (const MediaAsset& audio : audios) wildTracks.emplace_back(audio);

    const auto notes = MatchResults::otherDayNotes(groups, wildTracks);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE(cases[i].clip);
        ASSERT_EQ(groups[i].video.filename(), cases[i].clip);
        const auto found = notes.find(groups[i].id);
        ASSERT_EQ(found != notes.end(), cases[i].note.has_value());
        const auto issue = MatchResults::issueExplanation(groups[i], wildTracks, notes);
        if (cases[i].note) {
            EXPECT_EQ(found->second, *cases[i].note);
            EXPECT_EQ(issue, "No audio match \u2014 " + *cases[i].note + ".");
        } else if (issue) {
            EXPECT_EQ(issue->find("dates differ"), std::string::npos) << *issue;
        }
    }
    // A recording another clip took is named as well: the note does not rest on the wild tracks.
    EXPECT_EQ(MatchResults::otherDayNotes(groups, {}).size(), 1u);

    // With no clip to export, the error names the clip with the same reason.
    korvel::testing::ScopedTempFolder folder;
    UserDefaults store{folder / "defaults.json"};
    ExportSettings settings;
    try {
        FCPXMLExporter::exportDocument({groups[0]}, wildTracks, settings, store);
        FAIL() << "expected an error";
    } catch (const ExportError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "No sync groups to export: C001_240301.mov (no recording matched: " + kDatedNote + ")");
    }
}

}  // namespace
}  // namespace korvel
