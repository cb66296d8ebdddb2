#include "core/services/scan/scan_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/audio/bwf_writer.h"
#include "core/platform/json_file.h"
#include "core/platform/user_defaults.h"
#include "core/services/probe/media_probe_service.h"
#include "core/services/scan/scan_result_writer.h"
#include "core/services/scan/scan_threads.h"
#include "models/record_json_text_writer.h"
#include "probe/probe_test_media.h"
#include "support/folder_faults.h"
#include "support/scoped_temp_folder.h"

namespace fs = std::filesystem;

namespace korvel {
namespace {

// A one-second camera clip at 25 fps starting at `timecode`.
bool writeClip(const fs::path& file, const std::string& timecode) {
    const std::string command = testing::fixtureFfmpeg("-f lavfi -i testsrc=size=160x120:rate=25 -t 1 -timecode " +
                                                       timecode + " '" + file.string() + "'");
    return std::system(command.c_str()) == 0;
}

// A silent five-second recording whose bext time reference puts it at `secondsSinceMidnight`.
void writeRecording(const fs::path& file, uint64_t secondsSinceMidnight) {
    BwfFormat format;
    format.bext = BwfBext{.originator = "Test", .timeReference = 48000 * secondsSinceMidnight};
    BwfWriter::writeFile(file, format, std::vector<float>(48000 * 5, 0.0f));
}

// Two clips, each covered by one recording, and one recording no clip claims.
class ScanPipelineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(camera());
        fs::create_directories(sound());
        ASSERT_TRUE(writeClip(camera() / "A001.mov", "10:00:10:00"));
        ASSERT_TRUE(writeClip(camera() / "A002.mov", "11:00:10:00"));
        writeRecording(sound() / "T01.wav", 36008);
        writeRecording(sound() / "T02.wav", 39608);
        writeRecording(sound() / "ATMO.wav", 50000);
    }

    fs::path camera() const { return folder_ / "camera"; }
    fs::path sound() const { return folder_ / "sound"; }

    testing::ScopedTempFolder folder_;
    ProbeCache cache_{folder_ / "cache.json"};
    UserDefaults defaults_{folder_ / "defaults.json"};
    MediaProbeService probe_{cache_, defaults_};
};

struct Recorded {
    std::vector<std::string> events;  // states, progress and results in the order heard

    ScanPipeline::Observer observer() {
        ScanPipeline::Observer o;
        o.stateChanged = [this](ScanState s) {
            events.push_back("state " + std::to_string(static_cast<int>(s)));
        };
        o.progressChanged = [this](const ScanProgress& p) {
            events.push_back(p.phase + " " + std::to_string(p.current) + "/" +
                             std::to_string(p.total));
        };
        o.discovered = [this](const DiscoveryResult& d) {
            events.push_back("discovered " + std::to_string(d.totalCount()));
        };
        o.probed = [this](const ScanResult& r) {
            events.push_back("probed " + std::to_string(r.totalFiles()));
        };
        return o;
    }
};

TEST_F(ScanPipelineTest, PhasesAreReportedInOrderAndCountAcrossBothProbes) {
    Recorded heard;
    const ScanOutcome outcome =
        ScanPipeline(probe_).run({camera()}, {sound()}, {}, heard.observer());
    const std::vector<std::string> expected = {
        "state 1",  // discovering
        " 0/0",
        "discovered 5",
        "state 2",  // probing
        "Probing video files 1/5",
        "Probing video files 2/5",
        "Probing audio files 3/5",
        "Probing audio files 4/5",
        "Probing audio files 5/5",
        "probed 5",
        "state 3",  // matching
        "Matching by timecode 0/0",
        "state 4",  // done
        " 0/0",
    };
    EXPECT_EQ(heard.events, expected);
    ASSERT_TRUE(outcome.matches);
    EXPECT_EQ(outcome.matches->groups.size(), 2u);
    for (const SyncGroup& group : outcome.matches->groups) EXPECT_EQ(group.audioMatches.size(), 1u);
    ASSERT_EQ(outcome.matches->wildTracks.size(), 1u);
    EXPECT_EQ(outcome.matches->wildTracks.front().displayName(), "ATMO");
    EXPECT_GT(outcome.result.scanDuration, 0.0);
    EXPECT_TRUE(outcome.warnings.empty());
}

// A rescan of unchanged files gives the wild tracks their earlier identifiers, names and
// approvals; a recording no longer wild drops its wild track.
TEST_F(ScanPipelineTest, RescanKeepsWildTrackNamesAndApprovals) {
    const ScanPipeline pipeline(probe_);
    std::vector<WildTrack> earlier = pipeline.run({camera()}, {sound()}).matches->wildTracks;
    ASSERT_EQ(earlier.size(), 1u);
    earlier.front().customName = "Room tone, stage 4";
    earlier.front().isApproved = true;
    const WildTrack gone(MediaAsset(Uuid::random(), sound() / "old.wav", AssetKind::audio));
    earlier.push_back(gone);

    const auto again = pipeline.run({camera()}, {sound()}, earlier).matches->wildTracks;
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again.front().id(), earlier.front().id());
    EXPECT_EQ(again.front().displayName(), "Room tone, stage 4");
    EXPECT_TRUE(again.front().isApproved);
}

// One folder given as both, and spelled two ways: every file is probed once.
TEST_F(ScanPipelineTest, FilesReachedTwiceAreScannedOnce) {
    const ScanOutcome outcome = ScanPipeline(probe_).run(
        {folder_.path(), folder_.path() / "camera/.."}, {folder_.path() / "." / "sound"});
    EXPECT_EQ(outcome.discovery.videoCount(), 2u);
    EXPECT_EQ(outcome.discovery.audioCount(), 3u);
    EXPECT_EQ(outcome.result.totalFiles(), 5);
    EXPECT_EQ(
        outcome.discovery.audioURLs,
        (std::vector<fs::path>{sound() / "ATMO.wav", sound() / "T01.wav", sound() / "T02.wav"}));
}

TEST_F(ScanPipelineTest, NoMediaEndsAfterDiscoveryAndKeepsEarlierMatches) {
    testing::ScopedTempFolder empty;
    Recorded heard;
    const ScanOutcome outcome = ScanPipeline(probe_).run({empty.path()}, {}, {}, heard.observer());
    EXPECT_EQ(heard.events,
              (std::vector<std::string>{"state 1", " 0/0", "discovered 0", "state 4", "probed 0"}));
    EXPECT_FALSE(outcome.matches);
    EXPECT_EQ(outcome.result.scanDuration, 0.0);
}

// What the scan passed over is named: a folder it could not open, a file with nothing readable.
// The result handed on before matching carries the file as an error, the folder as passed over.
TEST_F(ScanPipelineTest, FoldersAndFilesPassedOverAreNamed) {
    const testing::TooDeepFolder deep(sound());
    std::ofstream(sound() / "notes.wav") << "not audio";
    std::vector<ScanError> heard, heardPassedOver;
    ScanPipeline::Observer observer;
    observer.probed = [&](const ScanResult& result) {
        heard = result.errors;
        heardPassedOver = result.passedOver;
    };
    const ScanOutcome outcome = ScanPipeline(probe_).run({camera()}, {sound()}, {}, observer);
    ASSERT_EQ(outcome.warnings.size(), 2u);
    EXPECT_EQ(outcome.warnings[0].message, "folder passed over: File name too long");
    EXPECT_EQ(outcome.warnings[0].path.string().rfind(deep.top().string(), 0), 0u);
    EXPECT_EQ(outcome.warnings[1].path, sound() / "notes.wav");
    EXPECT_EQ(outcome.warnings[1].message, "nothing could be read");
    EXPECT_EQ(outcome.matches->groups.size(), 2u);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].url, sound() / "notes.wav");
    EXPECT_EQ(heard[0].message, "nothing could be read");
    ASSERT_EQ(heardPassedOver.size(), 1u);
    EXPECT_EQ(heardPassedOver[0].url, outcome.warnings[0].path);
    EXPECT_EQ(heardPassedOver[0].message, outcome.warnings[0].message);
}

// The result carries the folders and the damaged cache passed over as the warnings name them,
// in their order, also from a scan that finds no media; the next scan carries none of them.
TEST_F(ScanPipelineTest, TheResultCarriesTheFoldersAndTheCachePassedOver) {
    testing::ScopedTempFolder nothing;
    for (const bool findsMedia : {true, false}) {
        SCOPED_TRACE(findsMedia ? "media found" : "no media");
        const fs::path root = findsMedia ? sound() : nothing.path();
        const std::vector<fs::path> videoFolders =
            findsMedia ? std::vector<fs::path>{camera()} : std::vector<fs::path>{};
        std::optional<testing::TooDeepFolder> deep(std::in_place, root);
        const fs::path cacheFile = folder_ / (findsMedia ? "found.json" : "none.json");
        std::ofstream(cacheFile) << "{\"/a.wav\": " << std::string(100000, '[');
        ProbeCache cache(cacheFile);
        const MediaProbeService probe(cache, defaults_);
        std::optional<ScanResult> heard;
        ScanPipeline::Observer observer;
        observer.probed = [&](const ScanResult& result) { heard = result; };
        const ScanPipeline pipeline(probe);
        const ScanOutcome outcome = pipeline.run(videoFolders, {root}, {}, observer);
        EXPECT_EQ(outcome.matches.has_value(), findsMedia);
        ASSERT_EQ(outcome.warnings.size(), 2u);
        EXPECT_EQ(outcome.warnings[0].message, "folder passed over: File name too long");
        EXPECT_EQ(outcome.warnings[1].path, cacheFile);
        ASSERT_TRUE(heard);
        std::vector<std::pair<fs::path, std::string>> carried, named;
        for (const ScanError& passed : heard->passedOver)
            carried.emplace_back(passed.url, passed.message);
        for (const ScanWarning& warning : outcome.warnings)
            named.emplace_back(warning.path, warning.message);
        EXPECT_EQ(carried, named);
        EXPECT_EQ(outcome.result.passedOver.size(), 2u);
        EXPECT_TRUE(heard->errors.empty());

        deep.reset();
        EXPECT_TRUE(pipeline.run(videoFolders, {root}).result.passedOver.empty());
    }
}

// A recording its recorder did not finish is named with the part that can be used and measured
// by it; an empty file, and one gone before it could be opened, are named with the reason. None
// of them is kept in the probe cache, so a complete copy put in its place is read afresh.
TEST_F(ScanPipelineTest, UnfinishedRecordingsAreNamedWithThePartThatCanBeUsed) {
    std::string whole;
    {
        std::ifstream in(sound() / "T01.wav", std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const size_t soundStart = whole.rfind("data") + 8;  // mono 24-bit: 3 bytes a frame
    ASSERT_EQ(whole.size() - soundStart, 3u * 48000 * 5);
    const auto write = [&](const std::string& name, std::string bytes) {
        std::ofstream(sound() / name, std::ios::binary) << bytes;
    };
    write("T03_cut.wav", whole.substr(0, soundStart + 3 * 96000 + 2));
    std::string unfinished = whole;
    unfinished.replace(4, 4, std::string(4, '\0'));
    unfinished.replace(soundStart - 4, 4, std::string(4, '\0'));
    write("T04_power.wav", unfinished);
    write("T05_header.wav", whole.substr(0, 100));
    write("empty.wav", "");
    // Cut in a 64-byte chunk the recorder wrote after the sound, which the RIFF size counts.
    const auto le32 = [](size_t value) {
        std::string bytes;
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        return bytes;
    };
    std::string tail = whole + "iXML" + le32(64) + "<BWFXML>";
    tail.replace(4, 4, le32(whole.size() + 64));
    write("T06_tail.wav", tail);

    using Named = std::vector<std::pair<std::string, std::string>>;
    const Named expected = {
        {"T03_cut.wav",
         "recording cut short: it holds 2.0 s of the 5.0 s its header gives; the rest is "
         "missing"},
        {"T04_power.wav",
         "recording never finished: its header was never completed (as when a recorder loses "
         "power); the 5.0 s of sound it holds are used"},
        {"T05_header.wav",
         "recording cut short: the file ends inside its header, before any sound; nothing can "
         "be used"},
        {"T06_tail.wav",
         "recording cut short after its sound: all 5.0 s of sound are there, but what the "
         "recorder wrote after it (such as iXML) is missing"},
        {"empty.wav", "the file is empty (0 bytes)"},
    };
    const ScanPipeline pipeline(probe_);
    for (int scan = 0; scan < 2; ++scan) {
        SCOPED_TRACE(scan == 0 ? "first scan" : "rescan");
        const ScanOutcome outcome = pipeline.run({camera()}, {sound()});
        Named named, failed;
        for (const ScanWarning& warning : outcome.warnings)
            named.emplace_back(warning.path.filename().string(), warning.message);
        for (const ScanError& error : outcome.result.errors)
            failed.emplace_back(error.url.filename().string(), error.message);
        EXPECT_EQ(named, expected);
        EXPECT_EQ(failed, expected);
        const auto duration = [&](const std::string& name) {
            for (const MediaAsset& asset : outcome.result.audioAssets)
                if (asset.filename() == name) return asset.durationSeconds;
            return std::optional<double>();
        };
        EXPECT_EQ(duration("T03_cut.wav"), 2.0);
        EXPECT_EQ(duration("T04_power.wav"), 5.0);
        EXPECT_EQ(duration("T06_tail.wav"), 5.0);
        EXPECT_EQ(duration("T01.wav"), 5.0);
    }
    for (const auto& [name, message] : expected)
        EXPECT_FALSE(cache_.lookup(sound() / name)) << name;
    EXPECT_TRUE(cache_.lookup(sound() / "T01.wav"));

    std::vector<std::optional<std::string>> problems;
    probe_.probeAll({sound() / "gone.wav", sound() / "T01.wav"}, AssetKind::audio, {}, &problems);
    EXPECT_EQ(problems, (std::vector<std::optional<std::string>>{
                            "cannot be opened: No such file or directory", std::nullopt}));
}

// A recording that ends inside its header, or before the end of its first sample frame, holds
// nothing that can be used, whatever its format and bext chunks say: it is named, and like a
// file nothing could be read from it is neither measured, placed nor matched, and no wild track
// (of no length) is made of it. Its time reference would put it over a clip.
TEST_F(ScanPipelineTest, ARecordingWithNothingUsableIsNamedButNeitherMatchedNorKept) {
    std::string whole;
    {
        std::ifstream in(sound() / "T01.wav", std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const size_t dataHeader = whole.rfind("data");
    const size_t formatEnd = whole.find("fmt ") + 8 + 16;
    ASSERT_LE(formatEnd, dataHeader);
    const auto write = [&](const std::string& name, size_t bytes) {
        std::ofstream(sound() / name, std::ios::binary) << whole.substr(0, bytes);
    };
    write("T01_in_data_header.wav", dataHeader + 6);
    write("T01_after_format.wav", formatEnd);
    write("T01_in_file_header.wav", 10);
    write("T01_at_sound.wav", dataHeader + 8);
    write("T01_in_first_frame.wav", dataHeader + 8 + 2);  // mono 24-bit: 3 bytes a frame
    std::ofstream(sound() / "notes.wav") << "not audio";
    const std::vector<std::string> unusable = {
        "T01_after_format.wav",   "T01_at_sound.wav",       "T01_in_data_header.wav",
        "T01_in_file_header.wav", "T01_in_first_frame.wav", "notes.wav"};

    const ScanPipeline pipeline(probe_);
    for (int scan = 0; scan < 2; ++scan) {
        SCOPED_TRACE(scan == 0 ? "first scan" : "rescan");
        const ScanOutcome outcome = pipeline.run({camera()}, {sound()});
        std::vector<std::string> named;
        for (const ScanError& error : outcome.result.errors)
            named.push_back(error.url.filename().string());
        EXPECT_EQ(named, unusable);
        for (const MediaAsset& asset : outcome.result.audioAssets) {
            if (std::find(unusable.begin(), unusable.end(), asset.filename()) == unusable.end())
                continue;
            SCOPED_TRACE(asset.filename());
            EXPECT_FALSE(asset.durationSeconds);
            EXPECT_FALSE(asset.sampleRate);
            EXPECT_FALSE(asset.channelCount);
            EXPECT_FALSE(asset.startTimecode);
        }
        ASSERT_TRUE(outcome.matches);
        ASSERT_EQ(outcome.matches->groups.size(), 2u);
        for (const SyncGroup& group : outcome.matches->groups) {
            ASSERT_EQ(group.audioMatches.size(), 1u);
            EXPECT_NE(group.audioMatches.front().audio.filename().rfind("T01_", 0), 0u);
        }
        ASSERT_EQ(outcome.matches->wildTracks.size(), 1u);
        EXPECT_EQ(outcome.matches->wildTracks.front().audio().filename(), "ATMO.wav");
    }
}

// A recording whose format chunk leaves its length unknown (samples and blocks of no size) is
// named, and not made a wild track whose length the export would have to guess.
TEST_F(ScanPipelineTest, ARecordingWhoseLengthCannotBeReadIsNamedAndNotKept) {
    std::string whole;
    {
        std::ifstream in(sound() / "T01.wav", std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const size_t format = whole.find("fmt ") + 8;
    // Zeroes the 16-bit fields of the format chunk at the given offsets.
    const auto write = [&](const std::string& name, std::vector<size_t> offsets) {
        std::string changed = whole;
        for (const size_t offset : offsets) changed.replace(format + offset, 2, "\0\0", 2);
        std::ofstream(sound() / name, std::ios::binary) << changed;
    };
    write("T01_no_sample_size.wav", {12, 14});  // blocks and samples of no size

    const ScanOutcome outcome = ScanPipeline(probe_).run({camera()}, {sound()});
    std::vector<std::pair<std::string, std::string>> named;
    for (const ScanError& error : outcome.result.errors)
        named.emplace_back(error.url.filename().string(), error.message);
    EXPECT_EQ(named, (std::vector<std::pair<std::string, std::string>>{
                         {"T01_no_sample_size.wav", "its length could not be read"}}));
    ASSERT_TRUE(outcome.matches);
    ASSERT_EQ(outcome.matches->wildTracks.size(), 1u);
    EXPECT_EQ(outcome.matches->wildTracks.front().audio().filename(), "ATMO.wav");
    for (const SyncGroup& group : outcome.matches->groups) {
        ASSERT_EQ(group.audioMatches.size(), 1u);
        EXPECT_NE(group.audioMatches.front().audio.filename().rfind("T01_", 0), 0u);
    }
}

// A recording placed by nothing but the linear timecode on one of its channels, scanned while
// reading LTC is off, is named with the channel and the setting that would place it; one
// without any timecode is not. With the setting on, it has its start and nothing to say.
TEST_F(ScanPipelineTest, ARecordingWhoseLtcIsLeftUnreadSaysWhichChannelAndSetting) {
    testing::writeLtcRecording(sound() / "T03.wav", {.fps = 25, .hours = 12, .leadInSeconds = 0.2,
                                                     .channelCount = 3, .ltcChannel = 1});
    BwfWriter::writeFile(sound() / "NOTC.wav", BwfFormat{}, std::vector<float>(48000, 0.0f));
    const auto named = [&] {
        const ScanOutcome outcome = ScanPipeline(probe_).run({camera()}, {sound()});
        std::vector<std::pair<std::string, std::string>> files;
        for (const ScanError& error : outcome.result.errors)
            files.emplace_back(error.url.filename().string(), error.message);
        for (const ScanWarning& warning : outcome.warnings)
            EXPECT_NE(std::find(files.begin(), files.end(),
                                std::pair{warning.path.filename().string(), warning.message}),
                      files.end());
        return std::pair{files, outcome};
    };
    const auto [off, offOutcome] = named();
    EXPECT_EQ(off, (std::vector<std::pair<std::string, std::string>>{
                       {"T03.wav",
                        "no start timecode: channel 2 carries linear timecode (LTC), but reading "
                        "it is off; turn on \"Read timecode from LTC audio channel\" with channel 2 "
                        "to match the recording"}}));
    ASSERT_TRUE(offOutcome.matches);
    EXPECT_EQ(offOutcome.matches->wildTracks.size(), 3u);  // ATMO, NOTC and T03, still kept

    defaults_.set("ltc.enabled", true);
    defaults_.set("ltc.channelIndex", 1);
    const auto [on, onOutcome] = named();
    EXPECT_TRUE(on.empty());
    const auto t03 = std::find_if(onOutcome.result.audioAssets.begin(),
                                  onOutcome.result.audioAssets.end(), [](const MediaAsset& audio) {
                                      return audio.filename() == "T03.wav";
                                  });
    ASSERT_NE(t03, onOutcome.result.audioAssets.end());
    EXPECT_TRUE(t03->startTimecode);
}

// The result as one tree, formatted whole: what the written result must equal.
std::string resultAsOneTree(const ScanOutcome& outcome) {
    nlohmann::json out = nlohmann::json::object();
    out["videos"] = nlohmann::json::array();
    for (const MediaAsset& asset : outcome.result.videoAssets)
        out["videos"].push_back(asset.toJson());
    out["audios"] = nlohmann::json::array();
    for (const MediaAsset& asset : outcome.result.audioAssets)
        out["audios"].push_back(asset.toJson());
    out["groups"] = nlohmann::json::array();
    out["wildTracks"] = nlohmann::json::array();
    if (outcome.matches) {
        out["groups"] = SyncGroup::listToJson(outcome.matches->groups);
        for (const WildTrack& track : outcome.matches->wildTracks)
            out["wildTracks"].push_back(track.toJson());
    }
    return formatJson(out, JsonStyle::pretty) + "\n";
}

std::string written(const ScanOutcome& outcome, std::vector<std::string>* pieces = nullptr) {
    std::string text;
    writeScanResult(outcome, [&](std::string_view piece) {
        text += piece;
        if (pieces) pieces->emplace_back(piece);
    });
    return text;
}

// The written result fails with the error the whole tree fails with.
// A result of `audios` recordings (all wild tracks) and `videos` clips, the clip at `badVideo`
// with a length no document can hold.
ScanOutcome generatedOutcome(size_t audios, size_t videos, std::optional<size_t> badVideo) {
    ScanOutcome outcome;
    for (size_t i = 0; i < audios; ++i) {
        MediaAsset asset(Uuid::random(), "/day/sound/T" + std::to_string(i) + ".wav", AssetKind::audio);
        asset.durationSeconds = 3.0 + double(i) / 7.0;
        asset.sampleRate = 48000;
        outcome.result.audioAssets.push_back(asset);
    }
    for (size_t i = 0; i < videos; ++i) {
        MediaAsset asset(Uuid::random(), "/day/camera/C" + std::to_string(i) + ".mov", AssetKind::video);
        asset.durationSeconds = badVideo == i ? std::numeric_limits<double>::infinity() : 10.0 + double(i);
        outcome.result.videoAssets.push_back(asset);
    }
    outcome.matches.emplace();
    outcome.matches->wildTracks = ScanPipeline::wildTracks({}, outcome.result.audioAssets, {});
    return outcome;
}

void expectFailsAsTheWholeTree(const ScanOutcome& outcome) {
    const auto failure = [](const auto& produce) -> std::string {
        try {
            produce();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "no failure";
    };
    const std::string expected = failure([&] { resultAsOneTree(outcome); });
    EXPECT_NE(expected, "no failure");
    EXPECT_EQ(failure([&] { written(outcome); }), expected);
}

TEST_F(ScanPipelineTest, ResultIsWrittenRecordByRecordAsTheWholeTreeFormatsIt) {
    const ScanPipeline pipeline(probe_);
    std::vector<WildTrack> earlier = pipeline.run({camera()}, {sound()}).matches->wildTracks;
    earlier.front().customName = "Room tone \x7F \u00e9 \"stage\"\n4";
    earlier.front().isApproved = true;
    const ScanOutcome outcome = pipeline.run({camera()}, {sound()}, earlier);
    EXPECT_EQ(written(outcome), resultAsOneTree(outcome));

    testing::ScopedTempFolder empty;
    const ScanOutcome nothing = pipeline.run({empty.path()}, {});
    EXPECT_EQ(written(nothing), resultAsOneTree(nothing));
}

// Every identifier in the text replaced by one placeholder.
std::string withoutIdentifiers(const std::string& text) {
    static const std::regex identifier(
        "[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    return std::regex_replace(text, identifier, "ID");
}

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A rescan that finds every file in the probe cache writes byte for byte the result of the scan
// that probed them, in a later process (a cache read from its file) and again in the same one,
// and leaves the cache file as it was; a file changed since is probed again. (Matching gives
// its groups new identifiers on every run; the recordings alone make none.)
TEST_F(ScanPipelineTest, RescanFromTheProbeCacheWritesTheResultOfTheScanThatProbed) {
    BwfFormat named;
    named.channelCount = 2;
    named.bext = BwfBext{.originator = "Recorder \"8\"", .timeReference = 48000 * 36020};
    named.ixml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><BWFXML><PROJECT>Night</PROJECT>"
        "<SCENE>12A</SCENE><TAKE>3</TAKE><TAPE>DAY02</TAPE><NOTE>car pass \u00e9</NOTE>"
        "<SPEED><TIMECODE_RATE>25/1</TIMECODE_RATE><TIMECODE_FLAG>NDF</TIMECODE_FLAG></SPEED>"
        "<TRACK_LIST><TRACK_COUNT>2</TRACK_COUNT><TRACK><CHANNEL_INDEX>1</CHANNEL_INDEX>"
        "<INTERLEAVE_INDEX>1</INTERLEAVE_INDEX><NAME>Boom</NAME></TRACK><TRACK><CHANNEL_INDEX>2"
        "</CHANNEL_INDEX><INTERLEAVE_INDEX>2</INTERLEAVE_INDEX><NAME>Lav \"Anna\"</NAME></TRACK>"
        "</TRACK_LIST></BWFXML>";
    BwfWriter::writeFile(sound() / "T03 \"night\".wav", named, std::vector<float>(48000 * 4, 0.0f));
    // No time reference: its start would come from linear timecode.
    BwfWriter::writeFile(sound() / "NOTC.wav", BwfFormat{}, std::vector<float>(48000, 0.0f));
    writeRecording(sound() / "T\xff\xfe.wav", 40000);
    std::ofstream(sound() / "broken.wav") << "not a recording";

    struct Texts {
        std::string clips, recordings, both;
    };
    const auto scan = [&](ProbeCache& cache) {
        const MediaProbeService probe(cache, defaults_);
        const ScanPipeline pipeline(probe);
        // Clips alone still make groups: only their assets are compared.
        ScanOutcome clips = pipeline.run({camera()}, {});
        clips.matches.reset();
        return Texts{written(clips), written(pipeline.run({}, {sound()})),
                     written(pipeline.run({camera()}, {sound()}))};
    };
    const auto expectSame = [](const Texts& found, const Texts& probed) {
        EXPECT_EQ(found.clips, probed.clips);
        EXPECT_EQ(found.recordings, probed.recordings);
        EXPECT_EQ(withoutIdentifiers(found.both), withoutIdentifiers(probed.both));
    };
    const Texts probed = scan(cache_);
    cache_.close();
    const std::string stored = fileText(cache_.file());
    ASSERT_NE(stored.find("NOTC.wav"), std::string::npos);
    {
        ProbeCache later(cache_.file());
        expectSame(scan(later), probed);
        expectSame(scan(later), probed);  // the entries looked up once, looked up again
    }
    EXPECT_EQ(fileText(cache_.file()), stored);

    // ATMO.wav written again at another time: only it is probed anew.
    writeRecording(sound() / "ATMO.wav", 50100);
    fs::last_write_time(sound() / "ATMO.wav",
                        fs::last_write_time(sound() / "ATMO.wav") + std::chrono::seconds(5));
    ProbeCache later(cache_.file());
    const std::string rescanned = scan(later).recordings;
    ProbeCache empty(folder_ / "empty-cache.json");
    EXPECT_EQ(withoutIdentifiers(rescanned), withoutIdentifiers(scan(empty).recordings));
    EXPECT_NE(rescanned.find("13:55:00:00"), std::string::npos);  // 50100 s after midnight
}

// A large result reaches the sink in several pieces, each ending after a whole record.
TEST(ScanResultWriter, LargeResultArrivesInPiecesBetweenRecords) {
    ScanOutcome outcome;
    for (int i = 0; i < 3000; ++i) {
        MediaAsset asset(Uuid::random(), "/day/sound/T" + std::to_string(i) + "\xC2\x85.wav",
                         AssetKind::audio);
        asset.durationSeconds = 3.0 + i / 7.0;
        asset.sampleRate = 48000;
        asset.channelCount = 8;
        asset.bextTimeReference = 48000ull * (30000 + i);
        IXMLData ixml;
        ixml.scene = std::to_string(i / 8) + "A";
        ixml.tracks = {IXMLTrack{1, "Boom"}, IXMLTrack{2, "Lav \u00e9"}};
        asset.ixmlData = ixml;
        outcome.result.audioAssets.push_back(asset);
    }
    outcome.matches.emplace();
    outcome.matches->wildTracks = ScanPipeline::wildTracks({}, outcome.result.audioAssets, {});
    std::vector<std::string> pieces;
    EXPECT_EQ(written(outcome, &pieces), resultAsOneTree(outcome));
    EXPECT_GT(pieces.size(), 2u);
    for (const std::string& piece : pieces) {
        EXPECT_TRUE(piece.back() == '}' || piece.back() == '\n') << piece.substr(piece.size() - 20);
    }
}

// A number JSON has no form for fails the result as it fails the whole tree.
TEST(ScanResultWriter, NumberThatIsNotFiniteFailsAsInTheWholeTree) {
    ScanOutcome outcome;
    MediaAsset asset(Uuid::random(), "/a.wav", AssetKind::audio);
    asset.durationSeconds = std::numeric_limits<double>::infinity();
    asset.sampleRate = std::numeric_limits<double>::quiet_NaN();
    outcome.result.audioAssets.push_back(asset);
    expectFailsAsTheWholeTree(outcome);
}

// Records of every shape: each field present or absent, odd texts, extreme numbers.
class RandomRecords {
  public:
    explicit RandomRecords(uint32_t seed) : random_(seed) {}

    bool chance(size_t percent) { return below(100) < percent; }
    size_t below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
    template <typename T>
    T pick(const std::vector<T>& values) {
        return values[below(values.size())];
    }

    std::string bytes(size_t most) {
        std::string out(below(most + 1), '\0');
        for (char& c : out) c = static_cast<char>(below(256));
        return out;
    }
    std::string text() {
        using namespace std::string_literals;
        static const std::vector<std::string> odd = {
            "",
            "A001C003_230415_R1AB",
            "quote \" and back \\ slash / here",
            "nul \0 and \x01\x1f\x7f\b\f\n\r\t"s,
            "\xC2\x85 next line",
            "Lav \xC3\xA9",
            "cut \xC3",
            "\xFF\xFE bytes",
            "\xED\xA0\x80 surrogate",
            "\xF4\x90\x80\x80 past the last",
            "\xE0\x80\x80 overlong \xC0\xAF",
            "\xF0\x9F\x8E\xAC clapper \xEF\xBF\xBD",
            std::string(300, 'x') + "\xE2\x82\xAC\"",
        };
        return chance(25) ? bytes(40) : pick(odd);
    }
    double number() {
        using Limits = std::numeric_limits<double>;
        static const std::vector<double> extreme = {
            1e300, -1e300, 5e-324, -0.0, 0.0, 48000.0, 23.976023976023978, 1.0 / 3, 3.0, 0.1,
            9007199254740992.0, 9007199254740993.0, 1e15, 1e16, 1e17, 1e-5, 1e-4, Limits::max(),
            Limits::min(), 9.223372036854776e18, -9.223372036854776e18, 18446744073709551615.0};
        if (chance(70)) return pick(extreme);
        while (true) {
            const double value =
                std::bit_cast<double>(std::uniform_int_distribution<uint64_t>()(random_));
            if (std::isfinite(value)) return value;
        }
    }
    // Rates that are left out as well as written ones.
    double rate() {
        using Limits = std::numeric_limits<double>;
        static const std::vector<double> odd = {
            0.0, -0.0, -25.0, Limits::quiet_NaN(), Limits::infinity(), -Limits::infinity()};
        return chance(30) ? pick(odd) : number();
    }
    int64_t integer() {
        using Limits = std::numeric_limits<int64_t>;
        static const std::vector<int64_t> extreme = {
            Limits::max(), Limits::min(), Limits::max() - 1, 0, -1, 8, (int64_t{1} << 53) + 1};
        return chance(50) ? pick(extreme) : std::uniform_int_distribution<int64_t>()(random_);
    }
    uint64_t unsignedInteger() {
        static const std::vector<uint64_t> extreme = {
            std::numeric_limits<uint64_t>::max(), uint64_t{1} << 63, (uint64_t{1} << 63) - 1, 0,
            48000ull * 30000};
        return chance(50) ? pick(extreme) : std::uniform_int_distribution<uint64_t>()(random_);
    }
    template <typename T, typename Make>
    std::optional<T> maybe(size_t percent, Make make) {
        if (!chance(presence_.value_or(percent))) return std::nullopt;
        return make();
    }
    // From here on every optional value is present with this chance in a hundred (0: none, 100:
    // all), in place of each one's own.
    void setPresence(std::optional<size_t> percent) { presence_ = percent; }

    IXMLData ixml() {
        IXMLData data;
        for (auto* member : {&data.scene, &data.take, &data.tape, &data.note, &data.project,
                             &data.circled, &data.wildTrack, &data.timecodeRate}) {
            *member = maybe<std::string>(50, [&] { return text(); });
        }
        const size_t tracks = below(4);
        for (size_t i = 0; i < tracks; ++i) data.tracks.push_back({integer(), text()});
        return data;
    }

    MediaAsset asset(AssetKind kind, Uuid id = Uuid::random()) {
        MediaAsset asset(id, "/day/" + text() + "/" + text() + ".wav", kind);
        asset.startTimecode = maybe<StartTimecode>(60, [&] {
            std::optional<TimecodeRate> timecodeRate;
            if (chance(70)) {
                const auto all = TimecodeRate::all();
                timecodeRate = chance(80) ? all[below(all.size())]
                                          : pick(std::vector<TimecodeRate>{
                                                {0, 1, false}, {30000, 0, true}, {-24, 1, false}});
            }
            return StartTimecode(text(), timecodeRate, maybe<double>(40, [&] { return number(); }));
        });
        asset.durationSeconds = maybe<double>(60, [&] { return number(); });
        asset.contentCreatedDate = maybe<Date>(50, [&] {
            return dateFromReferenceSeconds(
                std::uniform_real_distribution<double>(-1e10, 1e10)(random_));
        });
        for (auto* rate :
             {&asset.frameRate, &asset.sampleRate, &asset.sensorFrameRate, &asset.projectFrameRate})
            *rate = maybe<double>(50, [&] { return this->rate(); });
        for (auto* size : {&asset.width, &asset.height, &asset.channelCount})
            *size = maybe<int64_t>(50, [&] { return integer(); });
        asset.videoCodecFourCC = maybe<std::string>(40, [&] { return text(); });
        asset.offspeedConfidence = maybe<OffspeedConfidence>(30, [&] {
            return chance(50) ? OffspeedConfidence::confirmed(chance(50), number())
                              : OffspeedConfidence::suspectedUnconfirmed(number());
        });
        asset.sourceRateDomainOverride = maybe<SourceRateDomain>(30, [&] {
            return chance(50) ? SourceRateDomain::sensorRate
                              : SourceRateDomain::conformedExternally;
        });
        asset.ixmlData = maybe<IXMLData>(70, [&] { return ixml(); });
        asset.bextTimeReference = maybe<uint64_t>(50, [&] { return unsignedInteger(); });
        asset.bextOriginator = maybe<std::string>(50, [&] { return text(); });
        return asset;
    }

  private:
    std::mt19937_64 random_;
    std::optional<size_t> presence_;
};

// Where two texts first differ, with some text around it.
std::string firstDifference(const std::string& a, const std::string& b) {
    const auto at = static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first -
                                        a.begin());
    if (at == a.size() && at == b.size()) return "none";
    const size_t from = at < 200 ? 0 : at - 200;
    return "at " + std::to_string(at) + ":\n" + a.substr(from, 400) + "\n---\n" +
           b.substr(from, 400);
}

// Results small and large (formatted on one thread, and on several with the smallest chunks and
// window, chunks and window in between, and the largest, with the recordings' texts kept for
// their wild tracks), of records of every shape, with wild tracks of listed recordings and of
// recordings not listed, and different recordings under one identifier.
TEST(ScanResultWriter, RecordsOfEveryShapeAreWrittenAsTheWholeTreeFormatsThem) {
    for (const size_t count : {size_t{40}, size_t{300}, size_t{1000}, size_t{3000}, size_t{4500}}) {
        SCOPED_TRACE(count);
        RandomRecords random(static_cast<uint32_t>(count));
        ScanOutcome outcome;
        std::vector<MediaAsset>& audios = outcome.result.audioAssets.edit();
        for (size_t i = 0; i < count; ++i) {
            const bool sameId = !audios.empty() && random.chance(3);
            audios.push_back(sameId ? random.asset(AssetKind::audio, random.pick(audios).id())
                                    : random.asset(AssetKind::audio));
        }
        for (size_t i = 0; i < count / 10; ++i)
            outcome.result.videoAssets.push_back(random.asset(AssetKind::video));
        std::vector<WildTrack> earlier;
        for (const MediaAsset& audio : outcome.result.audioAssets) {
            if (!random.chance(20)) continue;
            earlier.emplace_back(audio, random.text());
            earlier.back().isApproved = random.chance(50);
        }
        outcome.matches.emplace();
        outcome.matches->wildTracks =
            ScanPipeline::wildTracks({}, outcome.result.audioAssets, earlier);
        for (size_t i = 0; i < count / 20 + 1; ++i)
            outcome.matches->wildTracks.emplace_back(random.asset(AssetKind::audio), random.text());
        const std::string text = written(outcome);
        const std::string expected = resultAsOneTree(outcome);
        EXPECT_EQ(text == expected, true) << firstDifference(text, expected);
    }
}

// A record far in (keys past the width written as one piece, and keys next to it) is laid out as
// the tree lays it out at that depth.
TEST(ScanResultWriter, RecordsFarInAreWrittenAsTheTreeFormatsThem) {
    RandomRecords random(11);
    for (int i = 0; i < 40; ++i) {
        const MediaAsset asset = random.asset(i % 2 ? AssetKind::audio : AssetKind::video);
        const WildTrack track(asset, random.text());
        for (const unsigned indent : {0u, 4u, 100u, 110u, 117u, 118u, 124u, 200u}) {
            SCOPED_TRACE(indent);
            std::string text, expected;
            appendMediaAssetJson(text, asset, indent);
            appendPrettyJson(expected, asset.toJson(), indent);
            ASSERT_EQ(text == expected, true) << firstDifference(text, expected);
            text.clear();
            expected.clear();
            appendWildTrackJson(text, track, indent, {});
            appendPrettyJson(expected, track.toJson(), indent);
            ASSERT_EQ(text == expected, true) << firstDifference(text, expected);
        }
    }
}

// Each optional field alone (at its edges: rates left out, timecodes with and without their
// rate and seconds, both offspeed cases, empty and long texts), and records with every field
// present or none, at the depths the result uses, are laid out as the tree lays them out.
TEST(ScanResultWriter, EachFieldAloneAndEveryFieldTogetherAreWrittenAsTheTreeFormatsThem) {
    using Limits = std::numeric_limits<double>;
    const auto base = [] {
        return MediaAsset(Uuid::random(), "/day/sound/T001.WAV", AssetKind::audio);
    };
    std::vector<std::pair<std::string, MediaAsset>> cases;
    const auto add = [&](std::string name, const std::function<void(MediaAsset&)>& set) {
        MediaAsset asset = base();
        set(asset);
        cases.emplace_back(std::move(name), std::move(asset));
    };
    add("nothing", [](MediaAsset&) {});
    add("video",
        [](MediaAsset& a) { a = MediaAsset(Uuid(), "/day/A 001#?%.MOV", AssetKind::video); });
    add("timecode text", [](MediaAsset& a) { a.startTimecode = StartTimecode("10:00:00:00"); });
    add("timecode rate", [](MediaAsset& a) {
        a.startTimecode = StartTimecode("10:00:00;00", TimecodeRate::fps29_97DF);
    });
    add("timecode unusable rate", [](MediaAsset& a) {
        a.startTimecode = StartTimecode("", TimecodeRate{0, 1, true}, 0.5);
    });
    add("timecode seconds", [](MediaAsset& a) {
        a.startTimecode = StartTimecode("01:00:00:00", std::nullopt, 3600.25);
    });
    add("duration", [](MediaAsset& a) { a.durationSeconds = -0.0; });
    add("date", [](MediaAsset& a) { a.contentCreatedDate = dateFromReferenceSeconds(-1e9); });
    for (const double value : {0.0, -1.0, Limits::quiet_NaN(), Limits::infinity(), 23.976, 1e300}) {
        const std::string named = " " + std::to_string(value);
        add("frame rate" + named, [=](MediaAsset& a) { a.frameRate = value; });
        add("sample rate" + named, [=](MediaAsset& a) { a.sampleRate = value; });
        add("sensor rate" + named, [=](MediaAsset& a) { a.sensorFrameRate = value; });
        add("project rate" + named, [=](MediaAsset& a) { a.projectFrameRate = value; });
    }
    add("width", [](MediaAsset& a) { a.width = std::numeric_limits<int64_t>::min(); });
    add("height", [](MediaAsset& a) { a.height = 0; });
    add("channels", [](MediaAsset& a) { a.channelCount = std::numeric_limits<int64_t>::max(); });
    add("codec", [](MediaAsset& a) { a.videoCodecFourCC = ""; });
    add("offspeed confirmed",
        [](MediaAsset& a) { a.offspeedConfidence = OffspeedConfidence::confirmed(true, 2.5); });
    add("offspeed suspected", [](MediaAsset& a) {
        a.offspeedConfidence = OffspeedConfidence::suspectedUnconfirmed(-1e-300);
    });
    add("rate domain",
        [](MediaAsset& a) { a.sourceRateDomainOverride = SourceRateDomain::conformedExternally; });
    add("empty iXML", [](MediaAsset& a) { a.ixmlData = IXMLData(); });
    add("iXML wild track alone", [](MediaAsset& a) {
        a.ixmlData = IXMLData();
        a.ixmlData->wildTrack = "TRUE";
    });
    add("iXML tracks", [](MediaAsset& a) {
        a.ixmlData = IXMLData();
        a.ixmlData->note = std::string(5000, 'n');
        a.ixmlData->tracks = {IXMLTrack{-1, ""}, IXMLTrack{2, "Lav \"2\"\n"}};
    });
    add("bext reference",
        [](MediaAsset& a) { a.bextTimeReference = std::numeric_limits<uint64_t>::max(); });
    add("bext originator", [](MediaAsset& a) { a.bextOriginator = "\xF0\x9F\x8E\xAC \xFF"; });
    RandomRecords random(23);
    for (const size_t presence : {size_t{0}, size_t{100}}) {
        random.setPresence(presence);
        for (int i = 0; i < 100; ++i) {
            cases.emplace_back("random, every optional field " +
                                   std::string(presence ? "present " : "absent ") +
                                   std::to_string(i),
                               random.asset(i % 3 ? AssetKind::audio : AssetKind::video));
        }
    }
    for (const auto& [name, asset] : cases) {
        SCOPED_TRACE(name);
        std::optional<nlohmann::json> tree;
        try {
            tree = asset.toJson();
        } catch (const std::exception&) {
            continue;  // numbers JSON has no form for: the failures have tests of their own
        }
        for (const unsigned indent : {0u, 4u, 6u}) {
            std::string text = "before", expected = "before";
            appendMediaAssetJson(text, asset, indent);
            appendPrettyJson(expected, *tree, indent);
            ASSERT_EQ(text == expected, true) << firstDifference(text, expected);
            const WildTrack track(asset, name);
            text.clear();
            expected.clear();
            appendWildTrackJson(text, track, indent, {});
            appendPrettyJson(expected, track.toJson(), indent);
            ASSERT_EQ(text == expected, true) << firstDifference(text, expected);
            // And from the recording's own text, as a large result writes it.
            std::string audioText;
            appendMediaAssetJson(audioText, asset, indent);
            text.clear();
            appendWildTrackJson(text, track, indent, audioText);
            ASSERT_EQ(text == expected, true) << firstDifference(text, expected);
        }
    }
}

// Texts and numbers alone, against the tree's dump of each.
TEST(ScanResultWriter, TextsAndNumbersAreWrittenAsTheTreeDumpsThem) {
    constexpr auto replace = nlohmann::json::error_handler_t::replace;
    RandomRecords random(7);
    for (int i = 0; i < 20000; ++i) {
        const std::string text = i % 2 ? random.bytes(12) : random.text();
        std::string out;
        appendJsonText(out, text);
        ASSERT_EQ(out, nlohmann::json(text).dump(-1, ' ', false, replace))
            << nlohmann::json(text).dump(-1, ' ', true, replace);
        const double number = random.number();
        out.clear();
        appendJsonNumber(out, number);
        ASSERT_EQ(out, nlohmann::json(number).dump()) << number;
        const int64_t integer = random.integer();
        out.clear();
        appendJsonInteger(out, integer);
        ASSERT_EQ(out, nlohmann::json(integer).dump());
        const uint64_t unsignedInteger = random.unsignedInteger();
        out.clear();
        appendJsonInteger(out, unsignedInteger);
        ASSERT_EQ(out, nlohmann::json(unsignedInteger).dump());
    }
}

// Whole numbers of every size, either side of each power of ten and of the largest written in
// full, and just off whole, against the tree's dump of each.
TEST(ScanResultWriter, WholeNumbersAreWrittenAsTheTreeDumpsThem) {
    std::vector<double> numbers = {0.0,
                                   -0.0,
                                   1.0,
                                   -1.0,
                                   999999999999999.0,
                                   1e15 - 0.5,
                                   1e15 + 1,
                                   4503599627370496.0,
                                   9007199254740993.0};
    for (double ten = 1; ten < 1e20; ten *= 10) {
        for (const double near : {ten - 1, ten, ten + 1, ten * 7, ten + 0.5}) {
            numbers.push_back(near);
            numbers.push_back(-near);
            numbers.push_back(std::nextafter(near, 0.0));
            numbers.push_back(std::nextafter(near, 1e300));
        }
    }
    std::mt19937_64 random(5);
    for (int i = 0; i < 20000; ++i) {
        const int digits = static_cast<int>(random() % 17);
        const auto most = static_cast<int64_t>(std::pow(10.0, digits));
        numbers.push_back(
            static_cast<double>(std::uniform_int_distribution<int64_t>(-most, most)(random)));
    }
    for (const double number : numbers) {
        std::string out;
        appendJsonNumber(out, number);
        ASSERT_EQ(out, nlohmann::json(number).dump()) << std::to_string(number);
    }
}

// Of several numbers JSON has no form for, the first in the record's field order names the
// failure, as building the record's tree does.
TEST(ScanResultWriter, FirstNumberThatIsNotFiniteNamesTheFailure) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::optional<double> exactSeconds, duration, factor;
    };
    for (const Case& c : {Case{nan, inf, std::nullopt}, Case{std::nullopt, -inf, nan},
                          Case{std::nullopt, std::nullopt, inf}, Case{3.0, 2.0, -inf}}) {
        ScanOutcome outcome;
        MediaAsset asset(Uuid::random(), "/a.wav", AssetKind::audio);
        asset.startTimecode = StartTimecode("10:00:00:00", TimecodeRate::fps25, c.exactSeconds);
        asset.durationSeconds = c.duration;
        if (c.factor)
            asset.offspeedConfidence = OffspeedConfidence::suspectedUnconfirmed(*c.factor);
        outcome.result.audioAssets.push_back(asset);
        expectFailsAsTheWholeTree(outcome);
    }
}

// The files found are sorted as paths sort, component by component, whatever bytes the names
// hold around the separators.
TEST(ScanPipelineDiscover, FilesAreInTheOrderOfTheirPaths) {
    testing::ScopedTempFolder folder;
    const std::vector<std::string> names = {
        "a.wav",    "a/x.wav",   "a-b/x.wav",      "a b/x.wav", "A/x.wav",      "a/b/x.wav",
        "ab.wav",   "a.b/x.wav", "\xC3\xA9/x.wav", "a/a.wav",   "a!/x.wav",     "a/b.wav",
        "a0/x.wav", "z.wav",     "a/b-c/x.wav",    "a/b/c.wav", "a/b\x7F/x.wav"};
    std::vector<fs::path> expected;
    for (const std::string& name : names) {
        const fs::path file = folder.path() / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
        expected.push_back(file.lexically_normal());
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ScanPipeline::discover({folder.path()}).audioURLs, expected);
    // A relative folder is found as relative paths, in the same order.
    const fs::path before = fs::current_path();
    fs::current_path(folder.path());
    std::vector<fs::path> relative;
    for (const fs::path& file : expected)
        relative.push_back(file.lexically_relative(folder.path()));
    const std::vector<fs::path> found = ScanPipeline::discover({"."}).audioURLs;
    fs::current_path(before);
    EXPECT_EQ(found, relative);
}

// A long list of recordings, some claimed by clips and some named by an earlier scan, gives the
// tracks a plain pass over the list gives, in the list's order.
TEST(ScanPipelineWildTracks, LongListIsTheListInOrderLessWhatClipsClaim) {
    std::vector<MediaAsset> audios;
    for (int i = 0; i < 5000; ++i)
        audios.emplace_back(Uuid::random(), "/day/T" + std::to_string(i) + ".wav", AssetKind::audio);
    std::vector<AudioMatch> matches;
    for (const int claimed : {0, 1999, 2000, 4999})
        matches.emplace_back(Uuid::random(), audios[claimed], 0.0, 1.0);
    const SyncGroup group(Uuid::random(), MediaAsset(Uuid::random(), "/day/A001.mov", AssetKind::video),
                          matches, MatchStatus::matched());
    std::vector<WildTrack> earlier;
    for (const int named : {5, 3072, 4998}) {
        earlier.emplace_back(audios[named], "Named " + std::to_string(named));
        earlier.back().isApproved = named % 2 == 0;
    }
    std::vector<WildTrack> expected;
    for (int i = 0; i < 5000; ++i) {
        if (i == 0 || i == 1999 || i == 2000 || i == 4999) continue;
        const auto before = std::find_if(earlier.begin(), earlier.end(),
                                         [&](const WildTrack& t) { return t.id() == audios[i].id(); });
        if (before == earlier.end()) {
            expected.emplace_back(audios[i]);
        } else {
            expected.emplace_back(audios[i], before->customName);
            expected.back().isApproved = before->isApproved;
        }
    }
    EXPECT_EQ(ScanPipeline::wildTracks({group}, audios, earlier), expected);
    // Given the scan result's list, each track holds its recording from that list, not a copy.
    const SharedAssetList list = audios;
    const std::vector<WildTrack> tracks = ScanPipeline::wildTracks({group}, list, earlier);
    EXPECT_EQ(tracks, expected);
    const MediaAsset* const first = list.list().data();
    for (const WildTrack& track : tracks) {
        const MediaAsset* const held = &track.audio();
        ASSERT_TRUE(std::less_equal<>()(first, held) && std::less<>()(held, first + list.size()));
        EXPECT_EQ(held->id(), track.id());
    }
}

// Folders named in other forms, or holding one another, give each file once, in normal form.
TEST(ScanPipelineDiscover, FilesAreFoundOnceInNormalFormWhateverTheFolderForm) {
    testing::ScopedTempFolder folder;
    fs::create_directories(folder.path() / "day" / "sound");
    for (const char* name : {"day/a.wav", "day/sound/b.WAV", "day/sound/.hidden.wav", "day/c.txt"})
        std::ofstream(folder.path() / name) << "x";
    const fs::path day = folder.path() / "day";
    const std::vector<fs::path> expected = {day / "a.wav", day / "sound" / "b.WAV"};
    const std::vector<std::vector<fs::path>> forms = {
        {day},
        {folder.path() / "day" / ""},
        {folder.path() / "." / "day"},
        {day / "sound" / ".."},
        {fs::path(folder.path().native() + "//day")},
        {day, day / "sound"},
        {day / "sound", folder.path() / "day/./"},
    };
    for (const std::vector<fs::path>& folders : forms) {
        SCOPED_TRACE(folders.back().string());
        std::vector<std::string> found;  // the bytes: paths compare equal across "//" and "/"
        for (const fs::path& path : ScanPipeline::discover(folders).audioURLs)
            found.push_back(path.native());
        EXPECT_EQ(found, (std::vector<std::string>{expected[0].native(), expected[1].native()}));
    }
}

// In a result large enough to be formatted on several threads (in small chunks with a short
// window, in larger ones, and in the largest, with the recordings' texts kept), the first record
// JSON has no form for fails the result wherever it stands, and the text written before it is the
// whole tree's text up to there.
TEST(ScanResultWriter, NumberThatIsNotFiniteFailsALargeResultWhereverItStands) {
    struct Case {
        size_t records, bad;
    };
    for (const Case c : {Case{3000, 0}, Case{3000, 1337}, Case{3000, 2600}, Case{3000, 2999},
                         Case{1000, 0}, Case{1000, 517}, Case{1000, 999}, Case{4500, 2222}}) {
        const size_t bad = c.bad;
        SCOPED_TRACE(std::to_string(c.records) + " records, failing at " + std::to_string(bad));
        ScanOutcome outcome;
        for (size_t i = 0; i < c.records; ++i) {
            MediaAsset asset(Uuid::random(), "/day/T" + std::to_string(i) + ".wav",
                             AssetKind::audio);
            asset.durationSeconds = i == bad ? std::numeric_limits<double>::infinity() : 3.0;
            asset.sampleRate = 48000;
            outcome.result.audioAssets.push_back(asset);
        }
        std::string text;
        std::string failure = "no failure";
        try {
            writeScanResult(outcome, [&](std::string_view piece) { text += piece; });
        } catch (const std::exception& error) {
            failure = error.what();
        }
        EXPECT_NE(failure, "no failure");
        ScanOutcome before;
        before.result.audioAssets.assign(outcome.result.audioAssets.begin(),
                                         outcome.result.audioAssets.begin() +
                                             static_cast<std::ptrdiff_t>(bad));
        const std::string whole = resultAsOneTree(before);
        EXPECT_LE(text.size(), whole.size());
        EXPECT_EQ(whole.compare(0, text.size(), text), 0);
    }
}

// The lists of one result share the threads that format them: a list longer than the one
// before needs more of them, a shorter one fewer. Each list is written as the whole tree
// formats it, and a failure in a later list (a bad record, or the sink refusing a piece) stops
// the result where the tree would.
TEST(ScanResultWriter, ListsOfEveryLengthShareTheirWorkersAndWriteAsTheTree) {
    struct Case {
        size_t audios, videos;
        std::optional<size_t> badVideo;    // a record that cannot be written
        std::optional<size_t> refusedPiece;  // the piece the sink throws on
    };
    const std::vector<Case> cases = {
        {600, 2500, {}, {}},    // few workers, then more
        {3000, 700, {}, {}},    // many, then fewer
        {1200, 1200, {}, {}},   // as many for each
        {600, 2500, 1999, {}},  // more workers, and one fails
        {3000, 2500, {}, 5},    // the sink gives up in the first list
        {700, 3000, {}, 60},    // or in a later one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.audios) + " recordings, " + std::to_string(c.videos) +
                     " clips");
        const ScanOutcome outcome = generatedOutcome(c.audios, c.videos, c.badVideo);
        if (!c.badVideo && !c.refusedPiece) {
            EXPECT_EQ(written(outcome), resultAsOneTree(outcome));
            continue;
        }
        if (c.badVideo) {
            expectFailsAsTheWholeTree(outcome);
            continue;
        }
        std::string text;
        size_t pieces = 0;
        bool refused = false;
        try {
            writeScanResult(outcome, [&](std::string_view piece) {
                if (pieces++ == *c.refusedPiece) throw std::runtime_error("disk full");
                text += piece;
            });
        } catch (const std::runtime_error& error) {
            refused = std::string(error.what()) == "disk full";
        }
        EXPECT_TRUE(refused);
        EXPECT_EQ(pieces, *c.refusedPiece + 1);
        const std::string whole = resultAsOneTree(outcome);
        EXPECT_LT(text.size(), whole.size());
        EXPECT_EQ(whole.compare(0, text.size(), text), 0);
    }
}

// With the program's pool set, a result's lists are formatted on the pool's threads (started
// for the first list that needs them and kept for the next result) and written as the whole tree
// formats them; a failing record stops the result where the tree fails.
TEST(ScanResultWriter, ListsFormattedOnTheProgramsPoolWriteAsTheTree) {
    ScanThreadPool pool;
    setScanThreadPool(&pool);
    struct Case {
        size_t audios, videos;
        std::optional<size_t> badVideo;
    };
    size_t threads = 0;
    for (const Case c : {Case{1000, 0, {}}, Case{600, 2500, {}}, Case{3000, 700, {}},
                         Case{1000, 0, {}}, Case{700, 2600, 1999}}) {
        SCOPED_TRACE(std::to_string(c.audios) + " recordings, " + std::to_string(c.videos) +
                     " clips");
        const ScanOutcome outcome = generatedOutcome(c.audios, c.videos, c.badVideo);
        if (c.badVideo) {
            expectFailsAsTheWholeTree(outcome);
        } else {
            EXPECT_EQ(written(outcome), resultAsOneTree(outcome));
        }
        // Threads are only ever added, and only when a list needs more than the pool holds.
        EXPECT_GE(pool.threadCount(), threads);
        threads = pool.threadCount();
        EXPECT_GT(threads, 0u);
    }
    setScanThreadPool(nullptr);
}

// A damaged probe cache is named once among the warnings, and the scan goes on without it.
TEST_F(ScanPipelineTest, DamagedProbeCacheIsNamedOnce) {
    std::ofstream(folder_ / "cache.json") << "{\"/a.wav\": " << std::string(100000, '[');
    const ScanPipeline pipeline(probe_);
    const ScanOutcome outcome = pipeline.run({camera()}, {sound()});
    ASSERT_EQ(outcome.warnings.size(), 1u);
    EXPECT_EQ(outcome.warnings[0].path, folder_ / "cache.json");
    EXPECT_EQ(outcome.warnings[0].message,
              "damaged probe cache set aside as '" + (folder_ / "cache.json.damaged").string() +
                  "'; its files are probed again");
    EXPECT_EQ(outcome.matches->groups.size(), 2u);
    EXPECT_TRUE(pipeline.run({camera()}, {sound()}).warnings.empty());
}

// The cache is read while the folders are walked, so a scan that finds nothing still names a
// damaged cache it set aside, once.
TEST_F(ScanPipelineTest, DamagedProbeCacheIsNamedByAScanThatFindsNothing) {
    std::ofstream(folder_ / "cache.json") << "{\"/a.wav\": " << std::string(100000, '[');
    testing::ScopedTempFolder empty;
    const ScanPipeline pipeline(probe_);
    const ScanOutcome outcome = pipeline.run({empty.path()}, {});
    EXPECT_FALSE(outcome.matches);
    ASSERT_EQ(outcome.warnings.size(), 1u);
    EXPECT_EQ(outcome.warnings[0].path, folder_ / "cache.json");
    EXPECT_TRUE(fs::exists(folder_ / "cache.json.damaged"));
    EXPECT_TRUE(pipeline.run({camera()}, {sound()}).warnings.empty());
}

}  // namespace
}  // namespace korvel
