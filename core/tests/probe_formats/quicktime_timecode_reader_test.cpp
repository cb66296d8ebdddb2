#include "core/services/probe/quicktime_timecode_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "probe_formats/probe_formats_support.h"
#include "support/fixture_ffmpeg.h"

namespace korvel {
namespace {

using test::atom;
using test::be;
using test::Movie;
using test::movieFile;
using test::ScratchFolder;
using test::writeBytes;

TEST(QuickTimeTimecodeReader, ReadsTheTimecodeTrackOfCraftedMovies) {
    ScratchFolder folder("qt_crafted");
    struct Case {
        const char* name;
        Movie movie;
        std::optional<std::string> text;
        std::optional<double> rate;
        bool dropFrame = false;
    };
    const Case cases[] = {
        {"24 fps", {}, "01:00:00:00", 24.0},
        {"29.97 without the drop flag",
         {.timescale = 30000, .frameDuration = 1001, .frameNumber = 108'000},
         "01:00:00:00",
         30000.0 / 1001.0},
        {"29.97 drop-frame",
         {.timescale = 30000, .frameDuration = 1001, .flags = 1, .frameNumber = 108'000},
         "01:00:03;18",
         30000.0 / 1001.0,
         true},
        {"25 with a (meaningless) drop flag",
         {.timescale = 25, .flags = 1, .frameNumber = 90'000},
         "01:00:00:00",
         25.0,
         true},
        {"frame duration 0",
         {.frameDuration = 0, .frameNumber = 90'000},
         "01:02:30:00",
         std::nullopt},
        {"rate above 240", {.timescale = 250, .frameNumber = 90'000}, "01:02:30:00", std::nullopt},
        {"negative frame number", {.frameNumber = -86'400}, "01:00:00:00", 24.0},
        {"no timecode description",
         {.frameNumber = 90'000, .withDescription = false},
         "01:02:30:00",
         std::nullopt},
        {"64-bit chunk offset", {.use64BitOffset = true}, "01:00:00:00", 24.0},
        {"media data with a 64-bit size", {.largeMediaData = true}, "01:00:00:00", 24.0},
        {"atom of size 0 before the movie header",
         {.zeroSizedAtomFirst = true},
         "01:00:00:00",
         24.0},
        {"first timecode track has no chunk offset",
         {.leadingTrackWithoutOffset = true},
         "01:00:00:00",
         24.0},
        {"sizes in a table (uniform size 0)", {.sampleSize = 0}, std::nullopt, std::nullopt},
        {"sample past the end of the file", {.offsetShift = 1'000'000}, std::nullopt, std::nullopt},
        {"no timecode track", {.timecodeHandler = false}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(folder / "clip.mov", movieFile(c.movie));
        const auto result = QuickTimeTimecodeReader::read(folder / "clip.mov");
        ASSERT_EQ(result.has_value(), c.text.has_value());
        if (result) {
            EXPECT_EQ(result->timecode, *c.text);
            EXPECT_EQ(result->projectFrameRate, c.rate);
            EXPECT_EQ(result->dropFrame, c.dropFrame);
        }
    }
}

TEST(QuickTimeTimecodeReader, DamagedFilesGiveNothing) {
    ScratchFolder folder("qt_damaged");
    const std::string good = movieFile({});
    test::Noise noise(5);
    std::string garbage(3000, '\0');
    for (auto& c : garbage) {
        c = static_cast<char>(noise.next());
    }
    std::vector<std::string> files = {"",
                                      "1234567",
                                      garbage,
                                      atom("moov", "") + garbage,
                                      be(0xFFFFFFFF, 4) + "moov" + garbage,
                                      be(1, 4) + "moov" + be(~0ull, 8) + garbage};
    for (std::size_t cut = 8; cut < good.size(); cut += 7) {
        files.push_back(good.substr(0, cut));
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        writeBytes(folder / "bad.mov", files[i]);
        EXPECT_FALSE(QuickTimeTimecodeReader::read(folder / "bad.mov").has_value()) << i;
    }
    EXPECT_FALSE(QuickTimeTimecodeReader::read(folder / "missing.mov").has_value());
}

// Camera-like files from ffmpeg: mov and mp4, movie header first and last, drop and non-drop.
TEST(QuickTimeTimecodeReader, ReadsMoviesWrittenByFfmpeg) {
    if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    ScratchFolder folder("qt_ffmpeg");
    struct Case {
        const char* rate;
        const char* timecode;
        double fps;
        bool dropFrame;
    };
    const Case cases[] = {
        {"30000/1001", "01:00:00;02", 30000.0 / 1001.0, true},
        {"30000/1001", "01:00:00:02", 30000.0 / 1001.0, false},
        {"24000/1001", "10:20:30:12", 24000.0 / 1001.0, false},
        {"25", "23:59:59:24", 25.0, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        for (const char* extension : {"mov", "mp4"}) {
            for (const bool faststart : {false, true}) {
                const auto path = folder / ("clip" + std::to_string(index++) + "." + extension);
                SCOPED_TRACE(path.filename().string() + " " + c.timecode);
                const std::string command = korvel::testing::fixtureFfmpeg(
                    std::string("-f lavfi -i testsrc=size=32x24:rate=") + c.rate +
                    ":duration=0.2 -timecode '" + c.timecode + "' -c:v mpeg4 " +
                    (faststart ? "-movflags +faststart " : "") + path.string());
                ASSERT_EQ(std::system(command.c_str()), 0);
                const auto result = QuickTimeTimecodeReader::read(path);
                ASSERT_TRUE(result.has_value());
                EXPECT_EQ(result->timecode, c.timecode);
                ASSERT_TRUE(result->projectFrameRate.has_value());
                EXPECT_NEAR(*result->projectFrameRate, c.fps, 1e-9);
                EXPECT_EQ(result->dropFrame, c.dropFrame);
                ASSERT_TRUE(result->timecodeRate.has_value());
                EXPECT_EQ(result->timecodeRate->dropFrame, c.dropFrame);
            }
        }
    }
}

}  // namespace
}  // namespace korvel
