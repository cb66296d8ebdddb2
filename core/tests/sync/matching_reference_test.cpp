// The engine indexes recordings by shoot day and span; this compares it with the plain rule:
// every clip against every candidate recording, ranked by a stable sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "asset_builder.h"
#include "core/services/sync/file_name_order.h"
#include "core/services/sync/sync_engine.h"

namespace korvel {
namespace {

struct ReferenceMatch {
    Uuid audio;
    double offset;
    double overlap;
};

std::vector<MediaAsset> candidatesOf(const MediaAsset& video,
                                     const std::vector<MediaAsset>& audios) {
    const auto clipDay = video.shootDay();
    if (!clipDay) return audios;
    std::vector<MediaAsset> dated;
    std::vector<MediaAsset> undated;
    for (const auto& audio : audios) {
        const auto day = audio.shootDay();
        if (!day) {
            undated.push_back(audio);
        } else if (std::abs(std::chrono::duration<double>(*day - *clipDay).count()) <=
                   SyncEngine::dayWindowSeconds) {
            dated.push_back(audio);
        }
    }
    dated.insert(dated.end(), undated.begin(), undated.end());
    return dated;
}

std::vector<ReferenceMatch> referenceMatches(const MediaAsset& video,
                                             const std::vector<MediaAsset>& audios) {
    std::vector<ReferenceMatch> matches;
    const auto clipRange = SyncEngine::tcRange(video);
    if (!clipRange) return matches;
    // Spans continue past midnight: the clip is also compared one timecode day later and
    // one earlier.
    // Where both have a shoot day, the clip is compared one day later only with recordings of
    // an earlier day, and one day earlier only with recordings of a later day.
    const double day = SyncEngine::timecodeDaySeconds(video);
    const auto clipDay = video.shootDay();
    for (const auto& audio : candidatesOf(video, audios)) {
        if (audio.isAtmo()) continue;
        const auto range = SyncEngine::tcRange(audio);
        if (!range) continue;
        const auto audioDay = audio.shootDay();
        std::optional<ReferenceMatch> best;
        for (const double shift : {0.0, day, -day}) {
            if (shift != 0 && clipDay && audioDay &&
                (shift > 0 ? *audioDay >= *clipDay : *audioDay <= *clipDay)) {
                continue;
            }
            const double clipStart = clipRange->startSeconds + shift;
            const double overlap = std::min(range->endSeconds, clipRange->endSeconds + shift) -
                                   std::max(range->startSeconds, clipStart);
            if (overlap > 0 && (!best || overlap > best->overlap))
                best = ReferenceMatch{audio.id(), range->startSeconds - clipStart, overlap};
        }
        if (best) matches.push_back(*best);
    }
    std::stable_sort(
        matches.begin(), matches.end(),
        [](const ReferenceMatch& a, const ReferenceMatch& b) { return a.overlap > b.overlap; });
    return matches;
}

MediaAsset randomAsset(std::mt19937& random, AssetKind kind, int serial) {
    static const std::vector<std::string> days = {"", "230402", "230403", "230404", "230406"};
    std::uniform_int_distribution<int> pick(0, 99);
    const std::string& day = days[pick(random) % days.size()];
    std::string name = (kind == AssetKind::video ? "C" : "R") + std::to_string(serial % 7);
    if (!day.empty()) name += "_" + day;
    if (kind == AssetKind::audio && pick(random) < 5) name += "_ATMO";
    name += kind == AssetKind::video ? ".mov" : ".wav";
    testing::AssetBuilder builder(kind, name);
    // Starts on a coarse grid so that touching spans and equal overlaps occur often.
    const double start = 5.0 * (pick(random) % 40);
    const double length = 5.0 * (1 + pick(random) % 12);
    if (pick(random) < 5) return builder.build();  // no span
    if (pick(random) < 50) {
        builder.span(start, length);
    } else {
        // Some texts sit around midnight, so that spans cross 24:00 and clips start just after.
        const bool nearMidnight = pick(random) < 30;
        const int seconds = static_cast<int>(start) + (nearMidnight ? 86'400 - 100 : 3'600);
        char text[40];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d:00", seconds / 3600 % 24,
                      seconds / 60 % 60, seconds % 60);
        builder.timecode(text).duration(length);
    }
    if (kind == AssetKind::video && pick(random) < 10) builder.rates(24, 48, 48);
    return builder.build();
}

TEST(MatchingReferenceTest, IndexedMatchingEqualsThePlainRule) {
    std::mt19937 random(20240611);
    for (int round = 0; round < 25; ++round) {
        std::vector<MediaAsset> videos;
        std::vector<MediaAsset> audios;
        for (int i = 0; i < 40; ++i) videos.push_back(randomAsset(random, AssetKind::video, i));
        for (int i = 0; i < 80; ++i) audios.push_back(randomAsset(random, AssetKind::audio, i));

        const auto groups = SyncEngine().match(videos, audios);
        ASSERT_EQ(groups.size(), videos.size());
        std::vector<MediaAsset> sorted = videos;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const MediaAsset& a, const MediaAsset& b) {
                             return compareFileNames(a.filename(), b.filename()) < 0;
                         });
        for (std::size_t g = 0; g < groups.size(); ++g) {
            ASSERT_EQ(groups[g].video.id(), sorted[g].id()) << "round " << round;
            auto expected = referenceMatches(sorted[g], audios);
            // The parts of a split take follow in the order they were recorded.
            if (groups[g].matchStatus.isSplitRecording())
                std::stable_sort(expected.begin(), expected.end(),
                                 [](const ReferenceMatch& a, const ReferenceMatch& b) {
                                     return a.offset < b.offset;
                                 });
            const auto& actual = groups[g].audioMatches;
            ASSERT_EQ(actual.size(), expected.size())
                << "round " << round << " clip " << sorted[g].filename();
            for (std::size_t m = 0; m < actual.size(); ++m) {
                EXPECT_EQ(actual[m].audio.id(), expected[m].audio)
                    << "round " << round << " rank " << m;
                EXPECT_EQ(actual[m].syncOffsetSeconds, expected[m].offset);
                EXPECT_EQ(actual[m].overlapDurationSeconds, expected[m].overlap);
            }
        }
    }
}

// The recording the day window kept from a clip, by the plain rule: of the dated recordings
// (room tone aside) whose day lies further from the clip's than the window, the one overlapping
// the clip most on the same timecode day, the first given among equal overlaps.
std::optional<std::size_t> referenceOtherDay(const MediaAsset& video, const std::vector<MediaAsset>& audios) {
    const auto clipDay = video.shootDay();
    const auto clipRange = SyncEngine::tcRange(video);
    if (!clipDay || !clipRange) return std::nullopt;
    std::optional<std::size_t> best;
    double bestOverlap = 0;
    for (std::size_t i = 0; i < audios.size(); ++i) {
        const auto day = audios[i].shootDay();
        const auto range = SyncEngine::tcRange(audios[i]);
        if (audios[i].isAtmo() || !day || !range) continue;
        if (std::abs(std::chrono::duration<double>(*day - *clipDay).count()) <= SyncEngine::dayWindowSeconds)
            continue;
        const double overlap = std::min(range->endSeconds, clipRange->endSeconds) -
                               std::max(range->startSeconds, clipRange->startSeconds);
        if (overlap > 0 && (!best || overlap > bestOverlap)) {
            best = i;
            bestOverlap = overlap;
        }
    }
    return best;
}

// A clip unmatched for its date is told by the recording the day window left out: the indexed
// search names the recording the plain rule does, with both days, and that recording is one the
// clip would have met had its date been the recorder's.
TEST(MatchingReferenceTest, TheRecordingOnAnotherDayIsTheOneTheDayWindowLeftOut) {
    std::mt19937 random(20261218);
    int named = 0;
    for (int round = 0; round < 25; ++round) {
        std::vector<MediaAsset> videos;
        std::vector<MediaAsset> audios;
        for (int i = 0; i < 40; ++i) videos.push_back(randomAsset(random, AssetKind::video, i));
        for (int i = 0; i < 80; ++i) audios.push_back(randomAsset(random, AssetKind::audio, i));
        std::vector<const MediaAsset*> clips, recordings;
        for (const MediaAsset& video : videos) clips.push_back(&video);
        for (const MediaAsset& audio : audios) recordings.push_back(&audio);

        const auto found = SyncEngine::recordingsOnAnotherDay(clips, recordings);
        ASSERT_EQ(found.size(), videos.size());
        for (std::size_t c = 0; c < videos.size(); ++c) {
            SCOPED_TRACE("round " + std::to_string(round) + " clip " + videos[c].filename());
            const auto expected = referenceOtherDay(videos[c], audios);
            ASSERT_EQ(found[c].has_value(), expected.has_value());
            if (!expected) continue;
            ++named;
            EXPECT_EQ(found[c]->recording, *expected);
            EXPECT_EQ(found[c]->clipDay, *videos[c].shootDay());
            EXPECT_EQ(found[c]->recordingDay, *audios[*expected].shootDay());
            // The same clip dated as the recording meets it.
            const std::string name = videos[c].filename();
            const std::string recordingName = audios[*expected].filename();
            const std::size_t date = name.find('_');
            ASSERT_NE(date, std::string::npos);
            MediaAsset redated(Uuid::random(), "/media/" + name.substr(0, date + 1) +
                                                   recordingName.substr(recordingName.find('_') + 1, 6) + ".mov",
                               AssetKind::video);
            redated.startTimecode = videos[c].startTimecode;
            redated.durationSeconds = videos[c].durationSeconds;
            redated.bextTimeReference = videos[c].bextTimeReference;
            redated.sampleRate = videos[c].sampleRate;
            redated.projectFrameRate = videos[c].projectFrameRate;
            redated.frameRate = videos[c].frameRate;
            redated.sensorFrameRate = videos[c].sensorFrameRate;
            const auto groups = SyncEngine().match({redated}, audios);
            ASSERT_EQ(groups.size(), 1u);
            EXPECT_TRUE(std::any_of(groups[0].audioMatches.begin(), groups[0].audioMatches.end(),
                                    [&](const AudioMatch& m) { return m.audio.id() == audios[*expected].id(); }))
                << redated.filename() << " does not meet " << recordingName;
        }
    }
    EXPECT_GT(named, 20) << "the rounds hardly ever leave a recording out for its day";
}

TEST(FileNameOrderTest, OrdersNamesLikeAFileBrowser) {
    const std::vector<std::pair<std::string, std::string>> ascending = {
        {"Clip2.mov", "Clip10.mov"},
        {"clip2.mov", "Clip10.mov"},
        {"a.mov", "B.mov"},
        {"A001C002", "a001c010"},
        {"A_2.mov", "A1.mov"},
        {"A 1.mov", "A_1.mov"},
        {"A1.mov", "AB.mov"},
        {"Clip.mov", "Clip1.mov"},
        {"clip.mov", "Clip.mov"},
        {"A1.mov", "A01.mov"},
        {"Zeta.mov", "Émile.mov"},
        {"x9", "x00010"},
        {"99999999999999999999", "100000000000000000000"},
    };
    for (const auto& [first, second] : ascending) {
        EXPECT_TRUE(compareFileNames(first, second) < 0) << first << " < " << second;
        EXPECT_TRUE(compareFileNames(second, first) > 0) << second << " > " << first;
    }
    EXPECT_TRUE(compareFileNames("B.mov", "B.mov") == 0);
}

}  // namespace
}  // namespace korvel
