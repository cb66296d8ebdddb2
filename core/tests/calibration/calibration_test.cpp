#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

#include "core/platform/user_defaults.h"
#include "core/services/calibration/smart_audio_calibration.h"
#include "core/services/calibration/smart_audio_predictor.h"
#include "core/services/smart_audio/lufs_meter.h"
#include "smart_audio/smart_audio_fixtures.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using testing::quotedPath;
using testing::readChannels;
using testing::runSox;
using testing::ScopedEnvironment;
using testing::ScopedTempFolder;

class CalibrationTest : public ::testing::Test {
  protected:
    ScopedTempFolder home;
    ScopedEnvironment data{"XDG_DATA_HOME", (home.path() / "data").c_str()};
    ScopedEnvironment cache{"XDG_CACHE_HOME", (home.path() / "cache").c_str()};
    ScopedEnvironment homeVar{"HOME", home.path().c_str()};
};

TEST(CalibrationPermTest, TagsParseFromNames) {
    const std::vector<std::pair<std::string, std::optional<CalibrationPerm>>> cases = {
        {"Calib_VI50_L25_U10", CalibrationPerm{50, 25, 10}},
        {"U10_L25_VI50_take2", CalibrationPerm{50, 25, 10}},
        {"__Calib__VI50___L25_U10_", CalibrationPerm{50, 25, 10}},
        {"VI50_VI75_L0_U0", CalibrationPerm{75, 0, 0}},
        {"VI+5_L-3_U007", CalibrationPerm{5, -3, 7}},
        {"Calib_VI50_L25", std::nullopt},
        {"VI50_L25_Ux", std::nullopt},
        {"Calib_VI50_L25_U10 - Dialogue", std::nullopt},
        {"Calib_VI50_L25_U10 copy", std::nullopt},
        {"vi50_l25_u10", std::nullopt},
        {"VI50_L25_U99999999999999999999", std::nullopt},
        {"VI_L1_U2", std::nullopt},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(CalibrationPerm::parse(name), expected) << name;
    EXPECT_EQ((CalibrationPerm{0, 100, 5}).filenameTag(), "VI0_L100_U5");
    EXPECT_EQ((CalibrationPerm{-1, 2, 3}).filenameTag(), "VI-1_L2_U3");
}

TEST(CalibrationPermTest, MatricesListThePermutationsInOrderAndTheirTagsRoundTrip) {
    const auto& coarse = SmartAudioCalibration::coarseMatrix();
    ASSERT_EQ(coarse.size(), 27u);
    EXPECT_EQ(coarse[1], (CalibrationPerm{0, 0, 50}));
    EXPECT_EQ(coarse[3], (CalibrationPerm{0, 50, 0}));
    EXPECT_EQ(coarse.back(), (CalibrationPerm{100, 100, 100}));
    const auto& sweet = SmartAudioCalibration::sweetSpotMatrix();
    ASSERT_EQ(sweet.size(), 49u);
    EXPECT_EQ(sweet[6], (CalibrationPerm{50, 0, 100}));
    EXPECT_EQ(sweet[7], (CalibrationPerm{50, 15, 0}));
    EXPECT_EQ(sweet.back(), (CalibrationPerm{50, 100, 100}));
    EXPECT_EQ(SmartAudioCalibration::defaultMatrix(), sweet);
    for (const auto* matrix : {&coarse, &sweet}) {
        for (const auto& perm : *matrix) {
            EXPECT_EQ(CalibrationPerm::parse("Calib_" + perm.filenameTag()), perm);
        }
    }
}

CalibrationResult sampleResult() {
    CalibrationResult result;
    result.measuredAt = dateFromReferenceSeconds(787'654'321.25);
    result.sourcePeakDBFS = -3.5;
    result.sourceRMSDBFS = -18.25;
    result.sourceLUFS = -20.5;
    result.measurements = {{{50, 25, 10}, -1.5, -2.25, -3.0, "Calib_VI50_L25_U10.wav"},
                           {{50, 0, 0}, 0.5, 0.25, 0, "take.wav [2/49]"}};
    return result;
}

TEST_F(CalibrationTest, CalibrationFileRoundTripsInItsCompactForm) {
    const SmartAudioCalibration calibration;
    EXPECT_EQ(calibration.loadSaved(), std::nullopt);
    const fs::path file = SmartAudioCalibration::savedCalibrationURL();
    EXPECT_EQ(file.filename(), "calibration.json");
    EXPECT_EQ(file.parent_path().filename(), "Calibration");

    CalibrationResult empty = sampleResult();
    empty.measurements.clear();
    calibration.save(empty);
    EXPECT_EQ(calibration.loadSaved(), empty);
    calibration.save(sampleResult());
    EXPECT_EQ(calibration.loadSaved(), sampleResult());

    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_TRUE(text.starts_with("{\"measuredAt\":787654321.2")) << text;
    EXPECT_NE(text.find(",\"sourcePeakDBFS\":-3.5,\"sourceRMSDBFS\":-18.25,\"sourceLUFS\":-20.5,"
                        "\"measurements\":[{"),
              std::string::npos);
    EXPECT_NE(text.find("{\"perm\":{\"voiceIsoAmount\":50,\"loudnessAmount\":25,\"uniformity\":10},"
                        "\"peakDeltaDB\":-1.5,\"rmsDeltaDB\":-2.25,\"lufsDeltaDB\":-3.0,"
                        "\"bouncedFilename\":\"Calib_VI50_L25_U10.wav\"}"),
              std::string::npos);

    auto json = sampleResult().toJson();
    json["extra"] = true;
    writeFileAtomically(file, json.dump());
    EXPECT_EQ(calibration.loadSaved(), sampleResult());
    auto withoutLoudness = sampleResult().toJson();
    withoutLoudness.erase("sourceLUFS");
    writeFileAtomically(file, withoutLoudness.dump());
    EXPECT_EQ(calibration.loadSaved(), std::nullopt);
    auto withoutDelta = sampleResult().toJson();
    withoutDelta["measurements"][1].erase("lufsDeltaDB");
    writeFileAtomically(file, withoutDelta.dump());
    EXPECT_EQ(calibration.loadSaved(), std::nullopt);
    writeFileAtomically(file, sampleResult().toJson().dump().substr(0, 40));
    EXPECT_EQ(SmartAudioPredictor::loadingFromDisk().calibration(), std::nullopt);
}

TEST_F(CalibrationTest, BouncesMadeWithKnownGainsMeasureThoseGains) {
    if (!testing::haveTool("sox")) GTEST_SKIP() << "sox missing";
    const fs::path source = home / "source.wav";
    ASSERT_TRUE(runSox("-n -r 48000 -c 1 -b 32 -e floating-point " + quotedPath(source) +
                       " synth 10 pinknoise vol 0.3 tremolo 1 60"));
    const SmartAudioCalibration calibration;
    const auto sourceLevels = calibration.measureLevels(source);
    ASSERT_TRUE(sourceLevels);
    const double sourceLUFS = *LUFSMeter().measureIntegratedLUFS(source);

    const fs::path bounces = home / "bounces";
    fs::create_directories(bounces / "Calib_VI0_L0_U0.wav");  // a folder is no bounce
    const std::vector<std::pair<CalibrationPerm, double>> gains = {
        {{50, 0, 0}, -6.0}, {{50, 25, 10}, -2.5}, {{50, 100, 100}, 3.25}};
    std::string longFile;
    for (const auto& [perm, gain] : gains) {
        const fs::path bounce = bounces / ("Calib_" + perm.filenameTag() + ".wav");
        // A stereo bounce, the same signal on both sides.
        ASSERT_TRUE(runSox(quotedPath(source) + " -c 2 -b 32 -e floating-point " + quotedPath(bounce) +
                           " gain " + std::to_string(gain)));
        longFile += quotedPath(bounce) + " ";
    }
    ASSERT_TRUE(runSox(longFile + quotedPath(home / "single.wav")));
    fs::copy_file(bounces / "Calib_VI50_L0_U0.wav", bounces / "Calib_VI50_L0_U0 copy.WAV");
    fs::copy_file(bounces / "Calib_VI50_L0_U0.wav", bounces / "Calib_VI50_L0_U0.mov");
    std::ofstream(bounces / "Calib_VI1_L1_U1.txt") << "text";

    auto result = calibration.measure(bounces, sourceLevels->peakDBFS, sourceLevels->rmsDBFS, sourceLUFS);
    ASSERT_EQ(result.measurements.size(), gains.size());
    std::sort(result.measurements.begin(), result.measurements.end(),
              [](const auto& a, const auto& b) { return a.perm < b.perm; });
    for (size_t i = 0; i < gains.size(); ++i) {
        const auto& m = result.measurements[i];
        EXPECT_EQ(m.perm, gains[i].first);
        EXPECT_EQ(m.bouncedFilename, "Calib_" + gains[i].first.filenameTag() + ".wav");
        EXPECT_NEAR(m.peakDeltaDB, gains[i].second, 0.1);
        EXPECT_NEAR(m.rmsDeltaDB, gains[i].second, 0.1);
        // Two equal channels add 3 dB of loudness to the mono source.
        EXPECT_NEAR(m.lufsDeltaDB, gains[i].second + 3.01, 0.1);
    }
    EXPECT_EQ(result.sourceLUFS, sourceLUFS);

    std::vector<CalibrationPerm> perms;
    for (const auto& g : gains) perms.push_back(g.first);
    perms.push_back({0, 0, 0});  // more permutations than windows
    const auto single = calibration.measureSingle(home / "single.wav", 10, perms,
                                                  sourceLevels->peakDBFS, sourceLevels->rmsDBFS);
    ASSERT_EQ(single.measurements.size(), 3u);
    for (size_t i = 0; i < gains.size(); ++i) {
        EXPECT_EQ(single.measurements[i].perm, gains[i].first);
        EXPECT_NEAR(single.measurements[i].rmsDeltaDB, gains[i].second, 0.1);
        EXPECT_NEAR(single.measurements[i].peakDeltaDB, gains[i].second, 0.1);
        EXPECT_EQ(single.measurements[i].lufsDeltaDB, 0);
    }
    EXPECT_EQ(single.measurements[2].bouncedFilename, "single.wav [3/4]");
    EXPECT_EQ(single.sourceLUFS, -23.0);
    EXPECT_TRUE(calibration.measureSingle(home / "single.wav", 31, perms, 0, 0).measurements.empty());
    EXPECT_TRUE(calibration.measureSingle(home / "single.wav", 10, {}, 0, 0).measurements.empty());

    // Silence measures −120 dBFS.
    ASSERT_TRUE(testing::writeChannels(home / "silent.wav", {std::vector<float>(4800, 0.0f)}, 48000));
    EXPECT_EQ(calibration.measureLevels(home / "silent.wav")->peakDBFS, -120.0);
    EXPECT_EQ(calibration.measureLevels(home / "silent.wav")->rmsDBFS, -120.0);
}

std::vector<float> tone(double seconds, int rate, double hz, float amplitude) {
    std::vector<float> out(static_cast<size_t>(std::lround(seconds * rate)));
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * i / rate));
    }
    return out;
}

TEST_F(CalibrationTest, SourceIsTheLoudestMinuteOrTheSyntheticBursts) {
    const SmartAudioCalibration calibration;
    const fs::path folder = home / "Calibration";
    const fs::path destination = folder / "calibration_source.wav";

    // 48 kHz, 70 s: quiet for the first 6 s, so the window at 6 s is the loudest.
    std::vector<float> input = tone(6, 48000, 440, 0.01f);
    const auto loud = tone(64, 48000, 440, 0.5f);
    input.insert(input.end(), loud.begin(), loud.end());
    ASSERT_TRUE(testing::writeChannels(home / "take.wav", {input, input}, 48000));
    const auto window = calibration.extractWindow(home / "take.wav", 2'880'000, 48000);
    ASSERT_TRUE(window);
    ASSERT_EQ(window->size(), 2'880'000u);
    EXPECT_TRUE(std::equal(window->begin(), window->end(), input.begin() + 6 * 48000));

    // 44.1 kHz is converted: the tone keeps its pitch and the result its length.
    ASSERT_TRUE(testing::writeChannels(home / "cd.wav", {tone(61, 44100, 1000, 0.5f)}, 44100));
    const auto converted = calibration.extractWindow(home / "cd.wav", 2'880'000, 48000);
    ASSERT_TRUE(converted);
    ASSERT_EQ(converted->size(), 2'880'000u);
    int crossings = 0;
    for (size_t i = 48000; i < 48000 * 11; ++i) crossings += (*converted)[i - 1] < 0 && (*converted)[i] >= 0;
    EXPECT_NEAR(crossings, 10'000, 3);
    ASSERT_TRUE(testing::writeChannels(home / "short.wav", {tone(59, 48000, 440, 0.5f)}, 48000));
    EXPECT_FALSE(calibration.extractWindow(home / "short.wav", 2'880'000, 48000));

    // Without a usable input: the synthetic bursts.
    const auto info = calibration.generateSource(destination, home / "short.wav");
    EXPECT_EQ(info.url, destination);
    EXPECT_EQ(info.videoURL, folder / "calibration_source.mov");
    EXPECT_EQ(info.durationSeconds, 60);
    EXPECT_EQ(info.sampleRate, 48000);
    double rate = 0;
    const auto written = readChannels(destination, &rate);
    ASSERT_EQ(written.size(), 1u);
    ASSERT_EQ(written[0].size(), 2'880'000u);
    EXPECT_EQ(rate, 48000);
    float peak = 0;
    for (size_t second = 0; second < 60; ++second) {
        const size_t base = second * 48000;
        EXPECT_EQ(written[0][base], 0.0f);
        for (size_t i = base + 28800; i < base + 48000; ++i) ASSERT_EQ(written[0][i], 0.0f) << i;
        for (size_t i = base; i < base + 28800; ++i) peak = std::max(peak, std::fabs(written[0][i]));
    }
    EXPECT_NEAR(info.peakDBFS, 20 * std::log10(peak), 1e-4);
    EXPECT_NEAR(info.integratedLUFS, *LUFSMeter().measureIntegratedLUFS(destination), 1e-9);

    // The reference video: black 1080p H.264 in QuickTime, 1,440 frames at 24 fps, 60 s.
    ASSERT_TRUE(fs::exists(info.videoURL));
    if (testing::haveTool("ffprobe")) {
        const std::string command =
            "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
            "stream=codec_name,width,height,r_frame_rate,nb_read_frames,duration -show_entries "
            "format=format_name "
            "-of csv=p=0 " +
            quotedPath(info.videoURL);
        std::string output;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
            ::pclose(pipe);
        }
        // The stream lasts the 60 seconds the calibration document declares, to the frame.
        EXPECT_NE(output.find("h264,1920,1080,24/1,60.000000,1440"), std::string::npos) << output;
        EXPECT_NE(output.find("mov,mp4"), std::string::npos) << output;
    }
    // A second run keeps the video and takes the loudest minute of a usable input.
    const auto videoTime = fs::last_write_time(info.videoURL);
    const auto again = calibration.generateSource(destination, home / "take.wav");
    EXPECT_EQ(fs::last_write_time(info.videoURL), videoTime);
    EXPECT_EQ(readChannels(destination)[0], *window);
    EXPECT_NEAR(again.peakDBFS, 20 * std::log10(0.5), 0.01);
    EXPECT_NEAR(again.rmsDBFS, 20 * std::log10(0.5 / std::sqrt(2.0)), 0.01);
}

TEST(SmartAudioPredictorTest, ExactNearestAndRuleOfThumb) {
    const SmartAudioPredictor none(std::nullopt);
    const std::vector<std::pair<SmartAudioPreset, double>> ruleOfThumb = {
        {SmartAudioPreset::cinematic, -4.0}, {SmartAudioPreset::drama, -2.25},
        {SmartAudioPreset::documentary, 0.0}, {{0, 0, 0, ""}, 0.0},
        {{0, 50, 0, ""}, 0.0},  {{50, 100, 0, ""}, -6.0},
        {{1, 0, 0, ""}, -6.0},  {{100, 100, 100, ""}, 9.0},
        {{0, 100, 100, ""}, 15.0}};
    for (const auto& [preset, delta] : ruleOfThumb) {
        EXPECT_DOUBLE_EQ(none.lookupLUFSDelta(preset), delta) << preset.voiceIsolation << " " << preset.loudness;
    }
    CalibrationResult empty;
    EXPECT_DOUBLE_EQ(SmartAudioPredictor(empty).lookupLUFSDelta(SmartAudioPreset::drama), -2.25);

    CalibrationResult one;
    one.measurements = {{{0, 0, 0}, 0, 0, -1.75, "a"}};
    EXPECT_DOUBLE_EQ(SmartAudioPredictor(one).lookupLUFSDelta(SmartAudioPreset::documentary), -1.75);

    CalibrationResult calibration;
    calibration.measurements = {{{50, 35, 49}, 0, 0, -1.0, "near"},
                                {{50, 35, 50}, 0, 0, -2.0, "exact"},
                                {{50, 25, 25}, 0, 0, -3.0, "drama at 50"},
                                {{50, 15, 10}, 0, 0, -4.0, "first of two"},
                                {{50, 15, 10}, 0, 0, -5.0, "second of two"},
                                {{30, 15, 10}, 0, 0, -6.0, "equally near, later"}};
    const SmartAudioPredictor predictor(calibration);
    EXPECT_DOUBLE_EQ(predictor.lookupLUFSDelta(SmartAudioPreset::documentary), -2.0);
    EXPECT_DOUBLE_EQ(predictor.lookupLUFSDelta(SmartAudioPreset::drama), -3.0);
    EXPECT_DOUBLE_EQ(predictor.lookupLUFSDelta(SmartAudioPreset::cinematic), -4.0);

    const auto prediction = predictor.predict(-30.0, SmartAudioPreset::documentary, -27.0);
    EXPECT_DOUBLE_EQ(prediction.postProcessingLUFS, -32.0);
    EXPECT_DOUBLE_EQ(prediction.masterGainDB, 5.0);
    EXPECT_DOUBLE_EQ(prediction.predictedLUFS, -27.0);
    EXPECT_FALSE(prediction.clippingRisk);
    EXPECT_FALSE(predictor.predict(-37.0, SmartAudioPreset::documentary, -27.0).clippingRisk);  // 12 dB
    EXPECT_TRUE(predictor.predict(-37.5, SmartAudioPreset::documentary, -27.0).clippingRisk);
}

TEST_F(CalibrationTest, PresetAndTargetComeFromTheSettings) {
    UserDefaults defaults(home / "defaults.json");
    EXPECT_EQ(SmartAudioPreset::fromUserDefaults(defaults), SmartAudioPreset::drama);
    EXPECT_EQ(SmartAudioPreset::targetLUFSFromUserDefaults(defaults), -27.0);
    for (const auto& [stored, preset] : std::vector<std::pair<std::string, SmartAudioPreset>>{
             {"Cinematic", SmartAudioPreset::cinematic},
             {"cinematic", SmartAudioPreset::drama},
             {"Documentary", SmartAudioPreset::documentary},
             {"Other", SmartAudioPreset::drama}}) {
        defaults.set("smartAudio.preset", stored);
        EXPECT_EQ(SmartAudioPreset::fromUserDefaults(defaults), preset) << stored;
    }
    defaults.set("smartAudio.targetLUFS", -23.5);
    EXPECT_EQ(SmartAudioPreset::targetLUFSFromUserDefaults(defaults), -23.5);
    defaults.set("smartAudio.targetLUFS", "loud");
    EXPECT_EQ(SmartAudioPreset::targetLUFSFromUserDefaults(defaults), -27.0);
    for (const auto& preset : SmartAudioPreset::all()) {
        EXPECT_EQ(SmartAudioPreset::fromJson(preset.toJson()), preset);
    }
}

TEST_F(CalibrationTest, PredictorReadsTheSavedCalibrationEachTime) {
    EXPECT_DOUBLE_EQ(SmartAudioPredictor::loadingFromDisk().lookupLUFSDelta(SmartAudioPreset::drama), -2.25);
    SmartAudioCalibration().save(sampleResult());
    EXPECT_DOUBLE_EQ(SmartAudioPredictor::loadingFromDisk().lookupLUFSDelta({50, 25, 10, "x"}), -3.0);
    fs::remove(SmartAudioCalibration::savedCalibrationURL());
    EXPECT_DOUBLE_EQ(SmartAudioPredictor::loadingFromDisk().lookupLUFSDelta(SmartAudioPreset::drama), -2.25);
}

}  // namespace
}  // namespace korvel
