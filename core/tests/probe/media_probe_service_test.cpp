#include "core/services/probe/media_probe_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/system_log.h"
#include "core/platform/user_defaults.h"
#include "core/services/scan/scan_threads.h"
#include "core/services/sync/sync_engine.h"
#include "core/utilities/timecode_utils.h"
#include "probe/probe_test_media.h"
#include "probe_formats/probe_formats_support.h"
#include "support/scoped_temp_folder.h"

namespace fs = std::filesystem;

namespace korvel {
namespace {

using testing::kRealRecordings;

// The start timecode label, as text.
std::optional<std::string> startText(const MediaAsset& asset) {
    if (!asset.startTimecode) return std::nullopt;
    return asset.startTimecode->text;
}

class MediaProbeServiceTest : public ::testing::Test {
  protected:
    MediaProbeServiceTest()
        : cache_(std::make_unique<ProbeCache>(folder_ / "cache.json")),
          defaults_(folder_ / "defaults.json") {}

    MediaProbeService service() { return MediaProbeService(*cache_, defaults_); }
    // A new cache on the same file, as after a restart of the program.
    void restartCache() {
        cache_.reset();
        cache_ = std::make_unique<ProbeCache>(folder_ / "cache.json");
    }

    testing::ScopedTempFolder folder_;
    std::unique_ptr<ProbeCache> cache_;
    UserDefaults defaults_;
};

// Recorder files: iXML and bext as the recorders wrote them.
// Every real recorder file still gives its timecode: the label of the frame that holds its
// first sample at the iXML rate, and a span that starts at its time reference.
TEST_F(MediaProbeServiceTest, RealRecordingsGiveTheirTimecodes) {
    struct Case {
        const char* file;
        uint64_t timeReference;
        const char* start;
        TimecodeRate rate;
    };
    const Case cases[] = {
        {"sounddevices/A101_1.WAV", 2190940753, "12:39:59:00", TimecodeRate::fps23_976},
        {"sounddevices/A101_1_1.WAV", 2190940753, "12:39:59:00", TimecodeRate::fps23_976},
        {"sounddevices/A101_1_2.WAV", 2190940753, "12:39:59:00", TimecodeRate::fps23_976},
        {"sounddevices/A101_2.WAV", 2191180996, "12:40:04:00", TimecodeRate::fps23_976},
        {"sounddevices/A101_3.WAV", 2191661476, "12:40:14:00", TimecodeRate::fps23_976},
        {"sounddevices/A101_4.WAV", 2191709524, "12:40:15:00", TimecodeRate::fps23_976},
        {"zoom-f8/Scene_1_2AG-T001_Tr1.WAV", 3917280000, "22:40:10:00", TimecodeRate::fps25},
        {"zoom-f8/Scene_1_2AG-T001_Tr2.WAV", 3917280000, "22:40:10:00", TimecodeRate::fps25},
        {"zoom-f8/Scene_1_2AG-T001_TrL_R.WAV", 3917280000, "22:40:10:00", TimecodeRate::fps25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const MediaAsset asset = service().probe(kRealRecordings / c.file, AssetKind::audio);
        EXPECT_EQ(asset.bextTimeReference, c.timeReference);
        EXPECT_EQ(startText(asset), c.start);
        ASSERT_TRUE(asset.startTimecode);
        EXPECT_EQ(asset.startTimecode->rate, c.rate);
        const auto range = SyncEngine::tcRange(asset);
        ASSERT_TRUE(range);
        EXPECT_DOUBLE_EQ(range->startSeconds, static_cast<double>(c.timeReference) / 48000);
    }
}

TEST_F(MediaProbeServiceTest, RealRecordingsProbeToTheirIXMLAndBext) {
    struct Case {
        std::string file, scene, take, tape;
        std::vector<std::string> tracks;
        int64_t channels;
        std::string start;
        double timecodeRate;
        std::string originator;
    };
    const std::vector<Case> cases = {
        {"sounddevices/A101_1.WAV",
         "A101",
         "1",
         "18Y12M31",
         {"MKH516 A", "Boom"},
         2,
         "12:39:59:00",
         24000.0 / 1001,
         "Sound Dev: 702T S#GR1112089007"},
        {"sounddevices/A101_1_2.WAV",
         "A101",
         "1",
         "18Y12M31",
         {"Boom"},
         1,
         "12:39:59:00",
         24000.0 / 1001,
         "Sound Dev: 702T S#GR1112089007"},
        {"sounddevices/A101_4.WAV",
         "A101",
         "4",
         "18Y12M31",
         {"MKH516 A", "Boom"},
         2,
         "12:40:15:00",
         24000.0 / 1001,
         "Sound Dev: 702T S#GR1112089007"},
        // Time reference 3,917,280,000 samples: above 2^31.
        {"zoom-f8/Scene_1_2AG-T001_Tr1.WAV",
         "Scene_1_2AG",
         "001",
         "WINFO",
         {"BOOM"},
         1,
         "22:40:10:00",
         25,
         "ZOOM F8"},
        {"zoom-f8/Scene_1_2AG-T001_TrL_R.WAV",
         "Scene_1_2AG",
         "001",
         "WINFO",
         {"Mix-L", "Mix-R"},
         2,
         "22:40:10:00",
         25,
         "ZOOM F8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const MediaAsset asset = service().probe(kRealRecordings / c.file, AssetKind::audio);
        ASSERT_TRUE(asset.ixmlData);
        EXPECT_EQ(asset.ixmlData->scene, c.scene);
        EXPECT_EQ(asset.ixmlData->take, c.take);
        EXPECT_EQ(asset.ixmlData->tape, c.tape);
        std::vector<std::string> names;
        for (const auto& track : asset.ixmlData->tracks) names.push_back(track.name);
        EXPECT_EQ(names, c.tracks);
        EXPECT_EQ(asset.sampleRate, 48000.0);
        EXPECT_EQ(asset.channelCount, c.channels);
        EXPECT_EQ(startText(asset), c.start);
        ASSERT_TRUE(asset.startTimecode && asset.startTimecode->rate);
        EXPECT_NEAR(asset.startTimecode->rate->framesPerSecond(), c.timecodeRate, 1e-9);
        EXPECT_EQ(asset.bextOriginator, c.originator);
        EXPECT_TRUE(asset.contentCreatedDate);
        EXPECT_GT(asset.durationSeconds.value_or(0), 0.9);
        EXPECT_FALSE(asset.offspeedConfidence);
        EXPECT_FALSE(asset.frameRate);
    }
    const MediaAsset zoom =
        service().probe(kRealRecordings / "zoom-f8/Scene_1_2AG-T001_Tr2.WAV", AssetKind::audio);
    EXPECT_EQ(zoom.bextTimeReference, 3917280000ull);
    // The span the matching engine gives it is the time reference itself.
    const auto range = SyncEngine::tcRange(zoom);
    ASSERT_TRUE(range);
    EXPECT_DOUBLE_EQ(range->startSeconds, 81610.0);
}

// A QuickTime timecode track whose rate is unusable (a timescale or frame duration of 0, or a
// rate past any camera's) gives no start timecode, and the probe says why, to the scan's
// warnings and the log: read at a guessed 24 fps, a label of frame 90,000 at 25 fps would land
// 12.5 minutes away. A track with a rate keeps its label.
TEST_F(MediaProbeServiceTest, ATimecodeTrackWithoutAUsableRateGivesNoStartTimecode) {
    struct Case {
        const char* name;
        std::uint32_t timescale, frameDuration;
        std::optional<std::string> start;
    };
    const Case cases[] = {
        {"0/0", 0, 0, std::nullopt},
        {"25/0", 25, 0, std::nullopt},
        {"0/1", 0, 1, std::nullopt},
        {"250/1", 250, 1, std::nullopt},
        {"25/1", 25, 1, "01:00:00:00"},
    };
    const auto problemOf = [&](const fs::path& file) {
        std::vector<std::optional<std::string>> problems;
        service().probeAll({file}, AssetKind::video, {}, &problems);
        return problems.at(0);
    };
    std::vector<std::string> lines;
    SystemLog::setSink([&](std::string_view category, SystemLog::Level, std::string_view line) {
        if (category == "probe") lines.emplace_back(line);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        const fs::path file = folder_ / ("tc_" + std::to_string(c.timescale) + "_" +
                                         std::to_string(c.frameDuration) + ".mov");
        test::writeBytes(file, test::movieFile({.timescale = c.timescale,
                                    .frameDuration = c.frameDuration,
                                    .frameNumber = 90'000}));
        const MediaAsset asset = service().probe(file, AssetKind::video);
        if (c.start) {
            EXPECT_EQ(startText(asset), *c.start);
            EXPECT_TRUE(lines.empty());
            EXPECT_EQ(problemOf(file), std::nullopt);
            continue;
        }
        EXPECT_FALSE(asset.startTimecode) << startText(asset).value_or("");
        MediaAsset timed = asset;
        timed.durationSeconds = 10;
        EXPECT_FALSE(SyncEngine::tcRange(timed)) << "matched as a clip without timecode";
        ASSERT_EQ(lines.size(), 1u);
        const std::string problem = "its timecode track's rate is unusable (timescale " +
                                    std::to_string(c.timescale) + ", frame duration " +
                                    std::to_string(c.frameDuration) +
                                    "), so the clip has no start timecode";
        EXPECT_EQ(lines[0], file.string() + ": " + problem);
        EXPECT_EQ(problemOf(file), problem);
    }
    SystemLog::setSink({});
}

// The Sound Devices recorder rolled takes 1 to 4 back to back: each starts within a frame of
// the previous one's end. A camera clip across two of them matches two takes, not one
// recording split in two; the take's own mono files share its file set.
TEST_F(MediaProbeServiceTest, RealTakesRolledBackToBackStayTwoRecordings) {
    const auto probe = [&](const char* name) {
        return service().probe(kRealRecordings / "sounddevices" / name, AssetKind::audio);
    };
    const MediaAsset takes[] = {probe("A101_1.WAV"), probe("A101_2.WAV"), probe("A101_3.WAV"),
                                probe("A101_4.WAV")};
    const MediaAsset mono = probe("A101_1_2.WAV");
    ASSERT_TRUE(takes[0].ixmlData && mono.ixmlData && takes[1].ixmlData);
    EXPECT_EQ(takes[0].ixmlData->familyUID, "USSDVGR1112089007124001008206300");
    EXPECT_EQ(mono.ixmlData->familyUID, takes[0].ixmlData->familyUID);
    EXPECT_NE(takes[1].ixmlData->familyUID, takes[0].ixmlData->familyUID);
    for (size_t i = 0; i + 1 < std::size(takes); ++i) {
        SCOPED_TRACE(takes[i].filename() + " then " + takes[i + 1].filename());
        const auto first = SyncEngine::tcRange(takes[i]);
        const auto next = SyncEngine::tcRange(takes[i + 1]);
        ASSERT_TRUE(first && next);
        ASSERT_LT(std::fabs(next->startSeconds - first->endSeconds), 0.5) << "rolled back to back";
        // Picture from half a second before the join to half a second after it.
        MediaAsset camera(Uuid::random(), "/camera/A001C001.mov", AssetKind::video);
        camera.frameRate = 24000.0 / 1001;
        camera.durationSeconds = 1;
        camera.startTimecode = StartTimecode::of(
            Timecode::fromSeconds(next->startSeconds - 0.5, TimecodeRate::fps23_976));
        const auto groups = SyncEngine().match({camera}, {takes[i], takes[i + 1]});
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].audioMatches.size(), 2u);
        EXPECT_FALSE(groups[0].matchStatus.isSplitRecording()) << groups[0].matchStatus.label();
    }
}

// Camera clips made by ffmpeg once for the suite.
class CameraProbeTest : public MediaProbeServiceTest {
  protected:
    static void SetUpTestSuite() {
        camera_ = new testing::ScopedTempFolder();
        const fs::path dir = camera_->path();
        ok_ = testing::makeCameraClip(
                  dir / "A001_C001.mov", "24000/1001", "01:02:03:04",
                  "-ac 2 -c:v mpeg4 -c:a pcm_s16le -metadata creation_time=2024-03-15T10:20:30Z",
                  "-f lavfi -i sine=sample_rate=48000") &&
              testing::makeCameraClip(dir / "B002.mp4", "30000/1001", "10:00:00;02",
                                      "-c:v mpeg4 -movflags +faststart") &&
              testing::makeCameraClip(dir / "C003.mp4", "30", "00:59:59:29", "-c:v mpeg4") &&
              testing::makeCameraClip(dir / "D004.mxf", "25", "02:00:00:00", "-c:v mpeg2video") &&
              testing::makeCameraClip(dir / "E005.mov", "120", "01:00:00:00",
                                      "-c:v mpeg4 -movflags use_metadata_tags "
                                      "-metadata com.vendor.camera.SensorFPS=120 "
                                      "-metadata com.vendor.camera.projectfps=24") &&
              testing::makeCameraClip(dir / "F006.mov", "25", "", "-c:v mpeg4");
    }
    static void TearDownTestSuite() {
        delete camera_;
        camera_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(ok_) << "ffmpeg could not make the camera clips"; }

    static fs::path clip(const std::string& name) { return camera_->path() / name; }

    static inline testing::ScopedTempFolder* camera_ = nullptr;
    static inline bool ok_ = false;
};

TEST_F(CameraProbeTest, ClipsGiveStartTimecodeRatesAndPictureFields) {
    struct Case {
        std::string file;
        std::optional<std::string> start;
        double frameRate;
        std::optional<double> projectRate;
        std::optional<OffspeedConfidence> verdict;
        std::string codec;
    };
    const double ntsc = 30000.0 / 1001, film = 24000.0 / 1001;
    const std::vector<Case> cases = {
        {"A001_C001.mov", "01:02:03:04", film, film, std::nullopt, "mp4v"},  // moov at end
        {"B002.mp4", "10:00:00;02", ntsc, ntsc, std::nullopt, "mp4v"},       // moov first, DF
        {"C003.mp4", "00:59:59:29", 30, 30.0, std::nullopt, "mp4v"},
        {"D004.mxf", std::nullopt, 25, std::nullopt, OffspeedConfidence::suspectedUnconfirmed(1.0),
         "m2v1"},
        {"E005.mov", "05:00:00:00", 120, 24.0, OffspeedConfidence::confirmed(true, 5.0), "mp4v"},
        {"F006.mov", std::nullopt, 25, std::nullopt, OffspeedConfidence::suspectedUnconfirmed(1.0),
         "mp4v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const MediaAsset asset = service().probe(clip(c.file), AssetKind::video);
        EXPECT_EQ(startText(asset), c.start);
        ASSERT_TRUE(asset.frameRate);
        EXPECT_NEAR(*asset.frameRate, c.frameRate, 1e-3);
        EXPECT_EQ(asset.projectFrameRate.has_value(), c.projectRate.has_value());
        if (c.projectRate) {
            EXPECT_NEAR(*asset.projectFrameRate, *c.projectRate, 1e-3);
        }
        EXPECT_EQ(asset.offspeedConfidence, c.verdict);
        EXPECT_EQ(asset.width, 160);
        EXPECT_EQ(asset.height, 120);
        EXPECT_EQ(asset.videoCodecFourCC, c.codec);
        EXPECT_NEAR(asset.durationSeconds.value_or(0), 1.0, 0.05);
        EXPECT_EQ(asset.contentCreatedDate.has_value(), c.file == "A001_C001.mov");
        EXPECT_FALSE(asset.ixmlData);
    }
    // A camera file with a scratch track also gets the sound fields.
    const MediaAsset withSound = service().probe(clip("A001_C001.mov"), AssetKind::video);
    EXPECT_EQ(withSound.channelCount, 2);
    EXPECT_EQ(withSound.sampleRate, 48000.0);
    EXPECT_EQ(withSound.contentCreatedDate, parseIso8601("2024-03-15T10:20:30Z"));
    EXPECT_FALSE(service().probe(clip("B002.mp4"), AssetKind::video).channelCount);
}

// A clip whose frames come at varying intervals (two seconds at 24 fps, then two at 30, as a
// phone records) has an average rate that is no capture rate: it is no offspeed clip beside its
// 24 fps timecode, and a camera clip of one steady rate keeps its rate as the capture rate.
TEST_F(CameraProbeTest, AClipOfVaryingFrameRateIsNoOffspeedClip) {
    const fs::path dir = folder_ / "vfr";
    fs::create_directories(dir);
    ASSERT_TRUE(testing::runFfmpeg("-f lavfi -i testsrc=size=160x120:rate=24 -t 2 -c:v mpeg4 "
                                   "-video_track_timescale 90000 " + testing::quoted(dir / "a.mp4")));
    ASSERT_TRUE(testing::runFfmpeg("-f lavfi -i testsrc=size=160x120:rate=30 -t 2 -c:v mpeg4 "
                                   "-video_track_timescale 90000 " + testing::quoted(dir / "b.mp4")));
    {
        std::ofstream list(dir / "list.txt");
        list << "file '" << (dir / "a.mp4").string() << "'\nfile '" << (dir / "b.mp4").string() << "'\n";
    }
    ASSERT_TRUE(testing::runFfmpeg("-f concat -safe 0 -i " + testing::quoted(dir / "list.txt") +
                                   " -c copy -timecode 01:00:00:00 " + testing::quoted(dir / "V001.mov")));
    const MediaAsset varying = service().probe(dir / "V001.mov", AssetKind::video);
    ASSERT_TRUE(varying.frameRate);
    EXPECT_NEAR(*varying.frameRate, 108.0 / 4, 0.5);  // 48 + 60 frames in 4 s
    EXPECT_FALSE(varying.sensorFrameRate);
    EXPECT_EQ(varying.projectFrameRate, 24.0);
    EXPECT_FALSE(varying.isOffspeed());
    EXPECT_FALSE(varying.offspeedConfidence);
    EXPECT_EQ(service().probe(clip("C003.mp4"), AssetKind::video).sensorFrameRate, 30.0);
}

TEST_F(CameraProbeTest, AudioKindGetsRatesButNoVerdict) {
    const MediaAsset asset = MediaProbeService::probeFile(clip("E005.mov"), AssetKind::audio,
                                                          IXMLReader(), LtcSettings());
    EXPECT_EQ(asset.sensorFrameRate, 120.0);
    EXPECT_EQ(asset.projectFrameRate, 24.0);
    EXPECT_FALSE(asset.offspeedConfidence);
}

TEST_F(CameraProbeTest, SecondScanIsServedFromTheCacheAlsoAfterARestart) {
    const std::vector<fs::path> urls = {clip("A001_C001.mov"), clip("B002.mp4"),
                                        kRealRecordings / "sounddevices/A101_2.WAV"};
    const auto first = service().probeAll(urls, AssetKind::video);
    const auto second = service().probeAll(urls, AssetKind::audio);
    restartCache();
    const auto third = service().probeAll(urls, AssetKind::audio);
    ASSERT_EQ(first.size(), urls.size());
    for (size_t i = 0; i < urls.size(); ++i) {
        EXPECT_EQ(second[i].id(), first[i].id()) << urls[i];
        EXPECT_EQ(third[i].id(), first[i].id()) << urls[i];
        EXPECT_EQ(third[i].kind(), AssetKind::video);  // the cached record, kind included
        EXPECT_EQ(startText(third[i]), startText(first[i]));
    }
    // A changed file is probed afresh.
    fs::copy_file(clip("C003.mp4"), folder_ / "copy.mp4");
    const MediaAsset before = service().probe(folder_ / "copy.mp4", AssetKind::video);
    fs::copy_file(clip("F006.mov"), folder_ / "copy.mp4", fs::copy_options::overwrite_existing);
    const MediaAsset after = service().probe(folder_ / "copy.mp4", AssetKind::video);
    EXPECT_NE(after.id(), before.id());
    EXPECT_FALSE(startText(after));
}

// Three runs of the program over one recording whose file is replaced between the first two:
// the second run probes it afresh, and the third is served that new entry from the cache file,
// not the first run's (a stale entry would be a miss, so the third run would probe again).
TEST_F(MediaProbeServiceTest, AFileChangedBetweenRunsGetsItsNewEntryInTheNextRun) {
    const fs::path take = folder_ / "take.WAV";
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "probed in a batch" : "probed alone");
        const auto probe = [&] {
            if (!batch) return service().probe(take, AssetKind::audio);
            return service().probeAll({take}, AssetKind::audio).front();
        };
        fs::copy_file(kRealRecordings / "sounddevices/A101_3.WAV", take,
                      fs::copy_options::overwrite_existing);
        const MediaAsset first = probe();
        EXPECT_EQ(startText(first), "12:40:14:00");
        restartCache();

        fs::copy_file(kRealRecordings / "sounddevices/A101_4.WAV", take,
                      fs::copy_options::overwrite_existing);
        const MediaAsset second = probe();
        EXPECT_NE(second.id(), first.id());
        EXPECT_EQ(startText(second), "12:40:15:00");
        restartCache();

        const MediaAsset third = probe();
        EXPECT_EQ(third.id(), second.id());
        EXPECT_EQ(startText(third), "12:40:15:00");
        EXPECT_EQ(third.bextTimeReference, uint64_t{2191709524});
        restartCache();
    }
}

TEST_F(MediaProbeServiceTest, ProbeAllKeepsUrlOrderAndReportsEveryFile) {
    EXPECT_TRUE(service().probeAll({}, AssetKind::audio, [](int64_t, int64_t) { FAIL(); }).empty());

    std::vector<fs::path> urls;
    for (const auto& entry : fs::directory_iterator(kRealRecordings / "sounddevices"))
        urls.push_back(entry.path());
    while (urls.size() < 18) urls.push_back(urls[urls.size() % 6]);
    urls.push_back(folder_ / "missing-1.wav");
    urls.push_back(folder_ / "missing-2.wav");

    std::vector<std::pair<int64_t, int64_t>> calls;
    const auto assets =
        service().probeAll(urls, AssetKind::audio,
                           [&](int64_t done, int64_t total) { calls.emplace_back(done, total); });
    ASSERT_EQ(assets.size(), 20u);
    ASSERT_EQ(calls.size(), 20u);
    for (size_t i = 0; i < urls.size(); ++i) {
        EXPECT_EQ(assets[i].url(), urls[i]);
        EXPECT_EQ(calls[i], std::make_pair(static_cast<int64_t>(i + 1), int64_t{20}));
    }
    EXPECT_TRUE(assets[0].ixmlData);
}

// The recordings of one recorder in the shared test data.
std::vector<fs::path> soundDevicesRecordings() {
    std::vector<fs::path> urls;
    for (const auto& entry : fs::directory_iterator(kRealRecordings / "sounddevices"))
        urls.push_back(entry.path());
    return urls;
}

std::mutex scanThreadStartsMutex;

// The threads the scan's start work runs on from here on, until the test sets it back.
const std::vector<std::thread::id>& recordScanThreadStarts() {
    static std::vector<std::thread::id> threads;
    threads.clear();
    setScanThreadStart([] {
        std::lock_guard lock(scanThreadStartsMutex);
        threads.push_back(std::this_thread::get_id());
    });
    return threads;
}

// How many threads have run the start work so far, read while they may still be starting.
size_t scanThreadStartCount(const std::vector<std::thread::id>& started) {
    std::lock_guard lock(scanThreadStartsMutex);
    return started.size();
}

// Every worker the probe starts runs the program's start work first, on its own thread, and
// the probe's answers are the same with it.
TEST_F(MediaProbeServiceTest, EveryWorkerRunsTheScanThreadStartOnItsOwnThread) {
    const std::vector<fs::path> urls = soundDevicesRecordings();
    ASSERT_GE(urls.size(), 2u);
    const std::vector<std::thread::id>& started = recordScanThreadStarts();
    const auto assets = service().probeAll(urls, AssetKind::audio);
    setScanThreadStart(nullptr);
    ASSERT_EQ(assets.size(), urls.size());
    // One worker a file to probe (up to the most at once), each started once, none this thread.
    ASSERT_FALSE(started.empty());
    std::vector<std::thread::id> distinct = started;
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(std::count(started.begin(), started.end(), std::this_thread::get_id()), 0);
    const size_t count = started.size();
    const auto again = service().probeAll(urls, AssetKind::audio);
    EXPECT_EQ(started.size(), count);  // no work set: none run
    for (size_t i = 0; i < urls.size(); ++i) EXPECT_EQ(again[i].id(), assets[i].id());
}

// The calling thread is one of the probe's workers: a list one worker takes (a single file)
// starts no thread at all, and a longer one starts one fewer than the workers it is shared by.
TEST_F(MediaProbeServiceTest, TheCallingThreadProbesBesideTheWorkersItStarts) {
    const std::vector<fs::path> urls = soundDevicesRecordings();
    ASSERT_GE(urls.size(), 2u);
    const std::vector<std::thread::id>& started = recordScanThreadStarts();
    std::vector<std::thread::id> progressed;
    const auto one = service().probeAll({urls.front()}, AssetKind::audio, [&](int64_t, int64_t) {
        progressed.push_back(std::this_thread::get_id());
    });
    const size_t afterOne = started.size();
    const auto all = service().probeAll(urls, AssetKind::audio);
    setScanThreadStart(nullptr);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one.front().url(), urls.front());
    EXPECT_EQ(progressed, std::vector<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(afterOne, 0u);
    // A worker for each of the files still to probe and one for the first, now in the cache:
    // all but one of them started.
    EXPECT_EQ(started.size(), urls.size() - 1);
    ASSERT_EQ(all.size(), urls.size());
    for (size_t i = 0; i < urls.size(); ++i) EXPECT_EQ(all[i].url(), urls[i]);
}

// With the program's pool set, the probe's workers are the pool's threads (the probe starts
// none of its own), and a list mostly answered from the cache beside files still to probe gets
// what the same list gets without the pool, in its order.
TEST_F(MediaProbeServiceTest, WorkersFromTheProgramsPoolAnswerAsThreadsOfTheirOwn) {
    const std::vector<fs::path> recordings = soundDevicesRecordings();
    ASSERT_GE(recordings.size(), 2u);
    std::vector<fs::path> urls;
    for (size_t i = 0; i < 600; ++i) urls.push_back(recordings[(i * 5) % recordings.size()]);
    urls.insert(urls.begin() + 300, folder_ / "missing.wav");
    service().probeAll(urls, AssetKind::audio);  // the cache holds them all from here on
    const auto alone = service().probeAll(urls, AssetKind::audio);
    const std::vector<std::thread::id>& started = recordScanThreadStarts();
    {
        ScanThreadPool pool;
        pool.reserve(2);
        setScanThreadPool(&pool);
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            std::vector<int64_t> done;
            const auto pooled = service().probeAll(
                urls, AssetKind::audio, [&](int64_t count, int64_t) { done.push_back(count); });
            ASSERT_EQ(pooled.size(), alone.size());
            for (size_t i = 0; i < urls.size(); ++i) {
                EXPECT_EQ(pooled[i].url(), urls[i]);
                if (i != 300) {
                    EXPECT_EQ(pooled[i].id(), alone[i].id());  // from the cache
                }
                EXPECT_EQ(pooled[i].durationSeconds, alone[i].durationSeconds);
            }
            ASSERT_EQ(done.size(), urls.size());
            for (size_t i = 0; i < done.size(); ++i) EXPECT_EQ(done[i], int64_t(i + 1));
            // Every thread started is one of the pool's. A pool thread runs the start work on
            // itself, and idle pool threads start the others a job wants: on a busy machine that
            // may come after the probe has finished without them, so the two counts are waited
            // for to meet. A thread of the probe's own would keep them apart.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            // The list asks for more workers than the two ahead of it.
            while ((scanThreadStartCount(started) != pool.threadCount() || pool.threadCount() <= 2) &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_EQ(scanThreadStartCount(started), pool.threadCount());
        }
        EXPECT_GT(pool.threadCount(), 2u);
        setScanThreadPool(nullptr);
    }
    setScanThreadStart(nullptr);
}

// A long list answered mostly from the cache (taken by fewer workers, in many batches) beside
// files still to probe: each file gets what it gets probed alone, in the order of the list, and
// the progress counts every file in turn.
TEST_F(MediaProbeServiceTest, ProbeAllOfAListMostlyInTheCacheAnswersAsEachFileAlone) {
    std::vector<fs::path> recordings;
    for (const auto& entry : fs::directory_iterator(kRealRecordings / "sounddevices"))
        recordings.push_back(entry.path());
    std::sort(recordings.begin(), recordings.end());
    std::vector<fs::path> urls;
    for (size_t i = 0; i < 700; ++i) urls.push_back(recordings[(i * 7) % recordings.size()]);
    service().probeAll(urls, AssetKind::audio);  // the cache holds them all from here on
    for (const size_t at : {size_t{0}, size_t{333}, size_t{699}})
        urls.insert(urls.begin() + static_cast<std::ptrdiff_t>(at),
                    folder_ / ("missing-" + std::to_string(at) + ".wav"));
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        std::vector<std::pair<int64_t, int64_t>> calls;
        const auto assets = service().probeAll(
            urls, AssetKind::audio,
            [&](int64_t done, int64_t total) { calls.emplace_back(done, total); });
        ASSERT_EQ(assets.size(), urls.size());
        ASSERT_EQ(calls.size(), urls.size());
        const auto total = static_cast<int64_t>(urls.size());
        for (size_t i = 0; i < urls.size(); ++i) {
            EXPECT_EQ(calls[i], std::make_pair(static_cast<int64_t>(i + 1), total));
            const MediaAsset alone = service().probe(urls[i], AssetKind::audio);
            EXPECT_EQ(assets[i].url(), urls[i]);
            if (urls[i].filename().native().starts_with("missing-")) {
                EXPECT_FALSE(assets[i].durationSeconds) << urls[i];
                continue;
            }
            // From the cache: the same record, identifier and all.
            EXPECT_EQ(assets[i].id(), alone.id()) << urls[i];
            EXPECT_EQ(assets[i].toJson(), alone.toJson()) << urls[i];
        }
    }
}

// Broken input never stops a probe: every file yields an asset, with what could be read.
TEST_F(MediaProbeServiceTest, DamagedFilesGiveAssetsWithEmptyProperties) {
    std::mt19937 random(7);
    std::string noise(64 * 1024, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    const std::string recorder = [] {
        std::ifstream in(kRealRecordings / "sounddevices/A101_1.WAV", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
        return folder_ / name;
    };
    const std::vector<std::pair<fs::path, AssetKind>> identityOnly = {
        {write("garbage.mov", noise), AssetKind::video},
        {write("garbage.wav", noise), AssetKind::audio},
        {write("garbage.mxf", noise), AssetKind::video},
        {write("empty.wav", ""), AssetKind::audio},
        {write("empty.mp4", ""), AssetKind::video},
        {write("riff-only.wav", "RIFF\x10\0\0\0WAVE"), AssetKind::audio},
        {folder_ / "missing.mov", AssetKind::video},
    };
    for (const auto& [url, kind] : identityOnly) {
        const MediaAsset asset = service().probe(url, kind);
        const nlohmann::json json = asset.toJson();
        EXPECT_EQ(json.size(), 4u) << url << ": " << json.dump();
        EXPECT_EQ(asset.filename(), url.filename().string());
        EXPECT_EQ(asset.kind(), kind);
    }
    // Cut inside the iXML chunk: the bext fields are still there, the rest is not.
    const MediaAsset cut =
        service().probe(write("cut.wav", recorder.substr(0, 2100)), AssetKind::audio);
    EXPECT_EQ(cut.bextTimeReference, 2190940753ull);
    EXPECT_FALSE(cut.ixmlData);
    // Cut inside the audio: headers intact, the time reference still places it.
    const MediaAsset shortened =
        service().probe(write("short.wav", recorder.substr(0, 200000)), AssetKind::audio);
    EXPECT_EQ(startText(shortened), "12:39:59:00");
    EXPECT_TRUE(shortened.ixmlData);
}

// Sample frames ffmpeg decodes from the file, on `channels` channels.
uint64_t framesDecoded(const fs::path& file, int channels) {
    const std::string command =
        "ffmpeg -nostdin -v quiet -i " + testing::quoted(file) + " -f s16le -";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return 0;
    uint64_t bytes = 0;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) bytes += n;
    ::pclose(pipe);
    return bytes / (2u * static_cast<unsigned>(channels));
}

// A compressed recording cut short inside a block is measured, and named, by the frames of the
// whole blocks it holds (as decoding a file of just those blocks gives them), never by what its
// header claims: ADPCM and GSM blocks of many frames, and codings that pack one or two frames
// in a byte or two.
TEST_F(MediaProbeServiceTest, CompressedRecordingCutShortIsMeasuredByItsWholeBlocks) {
    struct Case {
        const char* codec;
        int channels;
    };
    for (const Case c : {Case{"adpcm_ima_wav", 2}, Case{"adpcm_ms", 2}, Case{"libgsm_ms", 1},
                         Case{"pcm_alaw", 2}, Case{"g726", 1}}) {
        SCOPED_TRACE(c.codec);
        const fs::path whole = folder_ / (std::string(c.codec) + ".wav");
        ASSERT_TRUE(testing::runFfmpeg("-f lavfi -i sine=frequency=440:sample_rate=8000:duration=10 "
                                       "-ac " + std::to_string(c.channels) + " -c:a " + c.codec +
                                       " " + testing::quoted(whole)));
        const std::string bytes = test::readBytes(whole);
        const size_t format = bytes.find("fmt ") + 8;
        const size_t dataStart = bytes.find("data") + 8;
        ASSERT_NE(format, std::string::npos + 8);
        const auto blockAlign = static_cast<size_t>(static_cast<unsigned char>(bytes[format + 12]) |
                                                    static_cast<unsigned char>(bytes[format + 13]) << 8);
        ASSERT_GT(blockAlign, 0u);
        // About a third of the sound, with half of the next block (of a block of more than a
        // byte).
        const size_t blocks = (bytes.size() - dataStart) / 3 / blockAlign;
        const size_t held = blocks * blockAlign + blockAlign / 2;
        const fs::path cut = folder_ / (std::string(c.codec) + "_cut.wav");
        test::writeBytes(cut, bytes.substr(0, dataStart + held));
        // The reference: a whole file of just the whole blocks, decoded.
        std::string complete = bytes.substr(0, dataStart + blocks * blockAlign);
        complete.replace(4, 4, test::le(complete.size() - 8, 4));
        complete.replace(dataStart - 4, 4, test::le(blocks * blockAlign, 4));
        const fs::path reference = folder_ / (std::string(c.codec) + "_blocks.wav");
        test::writeBytes(reference, complete);
        const uint64_t frames = framesDecoded(reference, c.channels);
        const uint64_t claimed = framesDecoded(whole, c.channels);
        ASSERT_GT(frames, 0u);

        std::vector<std::optional<std::string>> problems;
        const auto assets = service().probeAll({cut}, AssetKind::audio, {}, &problems);
        ASSERT_EQ(assets.size(), 1u);
        ASSERT_TRUE(assets[0].durationSeconds);
        EXPECT_EQ(std::llround(*assets[0].durationSeconds * 8000), static_cast<long long>(frames));
        EXPECT_EQ(assets[0].sampleRate, 8000);
        char expected[160];
        std::snprintf(expected, sizeof expected,
                      "recording cut short: it holds %.1f s of the %.1f s its header gives; the "
                      "rest is missing",
                      static_cast<double>(frames) / 8000, static_cast<double>(claimed) / 8000);
        EXPECT_EQ(problems, (std::vector<std::optional<std::string>>{std::string(expected)}));
    }
}

// A recording cut a few samples into its sound says how little it holds, never 0.0 s.
TEST_F(MediaProbeServiceTest, ARecordingCutAfterAFewSamplesReadsThem) {
    BwfFormat format;
    format.bitsPerSample = 24;
    format.channelCount = 16;
    const std::vector<float> second(48000 * 16, 0.01f);
    BwfWriter::writeFile(folder_ / "whole.wav", format, second);
    const std::string bytes = test::readBytes(folder_ / "whole.wav");
    const size_t dataStart = bytes.find("data") + 8;
    const struct {
        size_t frames;
        const char* held;
    } cuts[] = {{5, "0.001 s"}, {100, "0.003 s"}, {4800, "0.1 s"}};
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.frames);
        test::writeBytes(folder_ / "cut.wav", bytes.substr(0, dataStart + cut.frames * 16 * 3));
        std::vector<std::optional<std::string>> problems;
        service().probeAll({folder_ / "cut.wav"}, AssetKind::audio, {}, &problems);
        EXPECT_EQ(problems, (std::vector<std::optional<std::string>>{
                                "recording cut short: it holds " + std::string(cut.held) +
                                " of the 1.0 s its header gives; the rest is missing"}));
    }
}

TEST_F(MediaProbeServiceTest, TimeReferenceWithoutIXMLRateCountsAt24) {
    BwfFormat format;
    format.bitsPerSample = 16;
    format.bext = BwfBext{.originator = "Recorder",
                          .originationDate = "2024:03:15",
                          .timeReference = 48000ull * 3600};
    const std::vector<float> silence(4800, 0.0f);
    BwfWriter::writeFile(folder_ / "hour.wav", format, silence);
    const MediaAsset asset = service().probe(folder_ / "hour.wav", AssetKind::audio);
    EXPECT_EQ(startText(asset), "01:00:00:00");
    EXPECT_EQ(asset.startTimecode->rate, TimecodeRate::fps24);
    EXPECT_EQ(asset.bextOriginator, "Recorder");
    EXPECT_NEAR(asset.durationSeconds.value_or(0), 0.1, 1e-6);
    ASSERT_TRUE(asset.contentCreatedDate);
    const std::time_t when = std::chrono::system_clock::to_time_t(*asset.contentCreatedDate);
    std::tm local{};
    localtime_r(&when, &local);
    EXPECT_EQ(local.tm_year + 1900, 2024);
    EXPECT_EQ(local.tm_mday, 15);
    EXPECT_EQ(local.tm_hour, 12);
}

// The iXML timecode flag decides drop-frame numbering: a 29.97 non-drop recording is written
// and read back with colons and lands at its true time.
TEST_F(MediaProbeServiceTest, IXMLTimecodeFlagDecidesDropFrame) {
    struct Case {
        const char* flag;
        const char* text;
    };
    for (const Case c : {Case{"NDF", "00:59:56:12"}, Case{"DF", "01:00:00;00"}}) {
        SCOPED_TRACE(c.flag);
        BwfFormat format;
        format.bitsPerSample = 16;
        format.bext = BwfBext{.originator = "Recorder", .timeReference = 48000ull * 3600};
        format.ixml = std::string(
                          "<BWFXML><SPEED><TIMECODE_RATE>30000/1001</TIMECODE_RATE>"
                          "<TIMECODE_FLAG>") +
                      c.flag + "</TIMECODE_FLAG></SPEED></BWFXML>";
        const auto file = folder_ / (std::string(c.flag) + ".wav");
        BwfWriter::writeFile(file, format, std::vector<float>(4800, 0.0f));
        const MediaAsset asset = service().probe(file, AssetKind::audio);
        EXPECT_EQ(startText(asset), c.text);
        const auto range = SyncEngine::tcRange(asset, std::nullopt);
        ASSERT_TRUE(range);
        EXPECT_NEAR(range->startSeconds, 3600.0, 0.02);
    }
}

// Linear timecode: the recording starts where the first frame's timecode, less the frame's
// position in the file, says, to the sample; the label names the frame in progress at that
// start, at the LTC's own rate and numbering, which travel with it.
TEST_F(MediaProbeServiceTest, LinearTimecodeGivesStartAtItsOwnRate) {
    struct Case {
        testing::LtcRecording recording;
        int64_t channelSetting;
        std::string start;
        TimecodeRate rate;
        double startSeconds;
    };
    const std::vector<Case> cases = {
        {{.fps = 25, .leadInSeconds = 0.4}, 0, "09:59:59:15", TimecodeRate::fps25, 35999.6},
        {{.fps = 24000.0 / 1001, .leadInSeconds = 0.5},
         0,
         "09:59:59:12",
         TimecodeRate::fps23_976,
         36035.5},
        {{.fps = 30, .hours = 1, .leadInSeconds = 0.2, .channelCount = 2, .ltcChannel = 1},
         1,
         "00:59:59:24",
         TimecodeRate::fps30,
         3599.8},
        {{.fps = 24,
          .hours = 23,
          .minutes = 59,
          .seconds = 59,
          .frames = 23,
          .leadInSeconds = 0.25,
          .lengthSeconds = 1.5},
         0,
         "23:59:59:17",
         TimecodeRate::fps24,
         86399.0 + 23.0 / 24 - 0.25},
        // 59.94 is kept as 60000/1001, not as the rate measured from the signal.
        {{.fps = 60000.0 / 1001, .hours = 2, .leadInSeconds = 0.1},
         0,
         "01:59:59:54",
         TimecodeRate::fps59_94,
         7207.1},
        // Drop-frame at 30: 01:00:00;00 is frame 107,892, 3,596.4 s.
        {{.fps = 30, .hours = 1, .leadInSeconds = 0.2, .dropFrame = true},
         0,
         "00:59:59;24",
         TimecodeRate::fps30DF,
         3596.2},
        {{.fps = 50, .hours = 4, .leadInSeconds = 0.13},
         0,
         "03:59:59:43",
         TimecodeRate::fps50,
         14399.87},
    };
    defaults_.set("ltc.enabled", true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        const fs::path file = folder_ / ("ltc-" + std::to_string(&c - cases.data()) + ".wav");
        testing::writeLtcRecording(file, c.recording);
        defaults_.set("ltc.channelIndex", c.channelSetting);
        MediaAsset asset = service().probe(file, AssetKind::audio);
        EXPECT_EQ(startText(asset), c.start);
        ASSERT_TRUE(asset.startTimecode && asset.startTimecode->rate);
        EXPECT_EQ(asset.startTimecode->rate, c.rate);

        asset.durationSeconds = 1;
        const auto range = SyncEngine::tcRange(asset);
        ASSERT_TRUE(range);
        EXPECT_NEAR(range->startSeconds, c.startSeconds, 1.5 / 48000);  // to the sample
    }
}

// A bext time reference of 0 is no time reference: linear timecode places the recording.
TEST_F(MediaProbeServiceTest, TimeReferenceOfZeroBesideLinearTimecode) {
    const fs::path file = folder_ / "zero.wav";
    testing::writeLtcRecording(
        file, {.fps = 25, .leadInSeconds = 0.4, .bextWithZeroTimeReference = true});
    const MediaAsset off = service().probe(file, AssetKind::audio);
    EXPECT_EQ(off.bextOriginator, "Recorder");
    EXPECT_FALSE(off.bextTimeReference);
    EXPECT_FALSE(off.startTimecode);
    defaults_.set("ltc.enabled", true);
    MediaAsset on = service().probe(file, AssetKind::audio);
    EXPECT_EQ(startText(on), "09:59:59:15");
    on.durationSeconds = 1;
    ASSERT_TRUE(SyncEngine::tcRange(on));
    EXPECT_NEAR(SyncEngine::tcRange(on)->startSeconds, 35999.6, 1.5 / 48000);
}

// A timecode track with the drop-frame flag at the whole rates 30 and 60 keeps its numbering:
// frame 107,892 at 30 (215,784 at 60) is 01:00:00;00 and starts at 3,596.4 s.
TEST_F(MediaProbeServiceTest, DropFrameTimecodeTracksAtThirtyAndSixty) {
    struct Case {
        std::uint32_t timescale;
        std::int32_t frameNumber;
        TimecodeRate rate;
    };
    for (const Case c :
         {Case{30, 107'892, TimecodeRate::fps30DF}, Case{60, 215'784, TimecodeRate::fps60DF}}) {
        SCOPED_TRACE(c.timescale);
        const fs::path file = folder_ / ("df" + std::to_string(c.timescale) + ".mov");
        test::writeBytes(
            file,
            test::movieFile({.timescale = c.timescale, .flags = 1, .frameNumber = c.frameNumber}));
        MediaAsset asset = service().probe(file, AssetKind::video);
        EXPECT_EQ(startText(asset), "01:00:00;00");
        ASSERT_TRUE(asset.startTimecode);
        EXPECT_EQ(asset.startTimecode->rate, c.rate);
        asset.durationSeconds = 1;
        const auto range = SyncEngine::tcRange(asset);
        ASSERT_TRUE(range);
        EXPECT_NEAR(range->startSeconds, 3596.4, 1e-9);
    }
}

TEST_F(MediaProbeServiceTest, LtcSettingsChangeIsACacheMiss) {
    const fs::path file = folder_ / "ltc.wav";
    testing::writeLtcRecording(file, {.fps = 25, .leadInSeconds = 0.4});
    const MediaAsset off = service().probe(file, AssetKind::audio);
    EXPECT_FALSE(startText(off));
    EXPECT_EQ(service().probe(file, AssetKind::audio).id(), off.id());

    defaults_.set("ltc.enabled", true);  // channel index never stored: channel 0
    const MediaAsset on = service().probe(file, AssetKind::audio);
    EXPECT_NE(on.id(), off.id());
    EXPECT_EQ(startText(on), "09:59:59:15");
    EXPECT_EQ(service().probe(file, AssetKind::audio).id(), on.id());
}

TEST(MediaProbeServiceHelpersTest, CreationDateTexts) {
    const auto at = [](const char* text) {
        return MediaProbeService::parseCreationDateString(text);
    };
    ASSERT_TRUE(at("2024-03-15T10:20:30.250Z"));
    EXPECT_DOUBLE_EQ(secondsSinceReferenceDate(*at("2024-03-15T10:20:30.250Z")),
                     secondsSinceReferenceDate(*at("2024-03-15T11:20:30.250+01:00")));
    ASSERT_TRUE(at("2024-03-15T10:20:30Z"));
    EXPECT_NEAR(secondsSinceReferenceDate(*at("2024-03-15T10:20:30.250Z")) -
                    secondsSinceReferenceDate(*at("2024-03-15T10:20:30Z")),
                0.25, 1e-3);
    const auto local = at("2024-03-15T10:20:30");
    ASSERT_TRUE(local);
    const std::time_t when = std::chrono::system_clock::to_time_t(*local);
    std::tm tm{};
    localtime_r(&when, &tm);
    EXPECT_EQ(tm.tm_hour, 10);
    EXPECT_EQ(tm.tm_min, 20);
    for (const char* bad :
         {"2024-03-15", "15.03.2024 10:20", "2024-03-15T10:20:30 ", "", "2024-13-15T10:20:30"}) {
        EXPECT_FALSE(at(bad)) << bad;
    }
    // The first creation-date item decides, even when it does not parse.
    const std::vector<ContainerMetadataItem> items = {
        {"title", std::nullopt, std::nullopt, std::string("x")},
        {"creation_time", std::string("creationDate"), std::nullopt, std::string("yesterday")},
        {"com.apple.quicktime.creationdate", std::string("creationDate"), std::nullopt,
         std::string("2024-03-15T10:20:30Z")},
    };
    EXPECT_FALSE(MediaProbeService::extractCreationDate(items));
    EXPECT_TRUE(MediaProbeService::extractCreationDate({items[2]}));
}

TEST(MediaProbeServiceHelpersTest, FourCharacterCodes) {
    EXPECT_EQ(fourCCToString(0x61766331), "avc1");
    EXPECT_EQ(fourCCToString(0x61706368), "apch");
    EXPECT_EQ(fourCCToString(0x617663F1), "");
}

}  // namespace
}  // namespace korvel
