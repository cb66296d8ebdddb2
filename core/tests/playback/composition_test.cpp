#include <gtest/gtest.h>

#include <cmath>

#include "core/playback/composition.h"

namespace korvel::playback::composition_test {

struct PlacementCase {
    double media, audio, offset;
    bool placed;
    double sourceStart, mediaStart, length;
};

TEST(RecordingPlacement, FollowsTheOffsetAndStaysUnderTheMedia) {
    const PlacementCase cases[] = {
        {10, 20, 2, true, 0, 2, 8},      // audio 0–8 s at media 2–10 s
        {10, 20, -3, true, 3, 0, 10},    // audio 3–13 s at media 0–10 s
        {10, 5, -3, true, 3, 0, 2},      // audio 3–5 s at media 0–2 s
        {10, 4, 1, true, 0, 1, 4},       // the whole recording inside the media
        {10, 20, 12, false, 0, 0, 0},    // starts after the media ends
        {20, 20, -30, false, 0, 0, 0},   // ends before the media starts
        {10, 20, 10, false, 0, 0, 0},    // starts exactly at the end
        {10, 0, 0, true, 0, 0, 10},      // unknown length: as long as the media
        {10, 20, NAN, false, 0, 0, 0},
        {0, 20, 0, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "media " << c.media << " audio " << c.audio
                                        << " offset " << c.offset);
        const auto placement = placeRecording(c.media, c.audio, c.offset);
        ASSERT_EQ(placement.has_value(), c.placed);
        if (!placement) continue;
        EXPECT_DOUBLE_EQ(placement->sourceStartSeconds, c.sourceStart);
        EXPECT_DOUBLE_EQ(placement->mediaStartSeconds, c.mediaStart);
        EXPECT_DOUBLE_EQ(placement->lengthSeconds, c.length);
        // The recording's second under a media second is the inverse of the offset.
        EXPECT_DOUBLE_EQ(placement->sourceSeconds(1.0), 1.0 - c.offset);
    }
}

}  // namespace korvel::playback::composition_test
