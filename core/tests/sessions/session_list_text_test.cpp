// The session's clip and wild-track lists are written one record at a time, in pieces; the text
// must be byte for byte what formatting the whole list's tree gives, for lists of any length and
// any texts (slashes, quotes, control characters, foreign bytes).
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "controllers/session_store_parts.h"
#include "session_test_support.h"

namespace korvel {
namespace {

// A text of up to 12 pieces, each a character that JSON escapes, a slash, a multi-byte letter,
// a byte that is no UTF-8, or a plain letter.
std::string randomText(std::mt19937& random) {
    static const char* const pieces[] = {"/", "\\", "\"", "\n", "\t", "\x01", "\xc3\xa9", "\xff", "a", "Z", "7", " "};
    std::string text;
    for (int i = int(random() % 13); i > 0; --i) text += pieces[random() % std::size(pieces)];
    return text;
}

std::vector<SyncGroup> randomGroups(std::mt19937& random, size_t count) {
    std::vector<SyncGroup> groups;
    for (size_t i = 0; i < count; ++i) {
        SyncGroup group = random() % 2 ? testing::editedGroup("/camera/" + randomText(random) + ".mov")
                                       : SyncGroup(Uuid::random(), testing::cameraClip("/c/" + randomText(random)), {},
                                                   MatchStatus::unmatched(), randomText(random));
        if (random() % 2) group.manualClipName = randomText(random);
        groups.push_back(std::move(group));
    }
    return groups;
}

std::vector<WildTrack> randomTracks(std::mt19937& random, size_t count) {
    std::vector<WildTrack> tracks;
    for (size_t i = 0; i < count; ++i) {
        MediaAsset audio(Uuid::random(), "/sound/" + randomText(random) + ".wav", AssetKind::audio);
        WildTrack track(std::move(audio), randomText(random));
        track.isApproved = random() % 2 == 0;
        tracks.push_back(std::move(track));
    }
    return tracks;
}

std::string joined(const std::vector<std::string>& pieces) {
    std::string text;
    for (const std::string& piece : pieces) {
        EXPECT_LE(piece.size(), size_t(1) << 20);  // no piece grows past its megabyte
        text += piece;
    }
    return text;
}

TEST(SessionListTextTest, RecordByRecordTextEqualsTheWholeTreesText) {
    std::mt19937 random(1511);
    // 3,000 clips make several pieces.
    for (const size_t count : {0, 1, 2, 3, 17, 40, 3000}) {
        const std::vector<SyncGroup> groups = randomGroups(random, count);
        nlohmann::json groupTree = nlohmann::json::array();
        for (const SyncGroup& group : groups) groupTree.push_back(group.toJson(session_store::kSessionDateForm));
        const std::vector<std::string> pieces = session_store::groupsText(groups);
        EXPECT_EQ(joined(pieces), session_store::storeText(groupTree)) << count << " clips";
        if (count == 3000) {
            EXPECT_GT(pieces.size(), 2u);
        }

        const std::vector<WildTrack> tracks = randomTracks(random, count);
        nlohmann::json trackTree = nlohmann::json::array();
        for (const WildTrack& track : tracks) trackTree.push_back(track.toJson(session_store::kSessionDateForm));
        EXPECT_EQ(joined(session_store::wildTracksText(tracks)), session_store::storeText(trackTree))
            << count << " tracks";
    }
}

// A value JSON cannot hold fails the list as it fails the whole tree, instead of writing null.
TEST(SessionListTextTest, ANumberThatIsNotFiniteFailsTheList) {
    std::vector<SyncGroup> groups = {testing::editedGroup("/c/a.mov"), testing::editedGroup("/c/b.mov")};
    groups[1].masterGainDB = std::numeric_limits<double>::infinity();
    EXPECT_THROW(session_store::storeText(SyncGroup::listToJson(groups, session_store::kSessionDateForm)),
                 JsonEncodeError);
    EXPECT_THROW(session_store::groupsText(groups), JsonEncodeError);
}

}  // namespace
}  // namespace korvel
