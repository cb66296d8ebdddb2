#include "core/services/detection/slate_detector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "scratch_files.h"
#include "support/fixture_ffmpeg.h"

namespace korvel {
namespace {

using testing::ScratchDirectory;

// A clip whose pictures are tagged with their sample number through the picture width, so the
// fake recognizer can tell them apart. It records every requested time.
class FakeClip final : public VideoFrameReader {
  public:
    FakeClip(double duration, std::vector<double>& requests)
        : duration_(duration), requests_(requests) {}
    double durationSeconds() const override { return duration_; }
    std::optional<GrayImage> frameAt(double seconds) override {
        requests_.push_back(seconds);
        return GrayImage{static_cast<int>(std::lround(seconds * 4)) + 1, 1, {0}};
    }

  private:
    double duration_;
    std::vector<double>& requests_;
};

// Answers with the texts planned for a sample time (fast level) and with the slate lines
// (accurate level).
class FakeRecognizer final : public TextRecognizer {
  public:
    std::map<double, std::vector<std::string>> textAt;
    std::vector<std::string> slateLines;
    int accurateRequests = 0;

    std::optional<std::vector<TextObservation>> recognize(
        const GrayImage& image, const TextRecognitionRequest& request) override {
        std::vector<TextObservation> result;
        if (request.level == TextRecognitionLevel::accurate) {
            ++accurateRequests;
            for (const auto& line : slateLines) result.push_back({line});
            return result;
        }
        const auto it = textAt.find((image.width - 1) / 4.0);
        if (it == textAt.end()) return std::nullopt;
        for (const auto& text : it->second) result.push_back({text});
        return result;
    }
};

class SlateDetectorTest : public ::testing::Test {
  protected:
    std::shared_ptr<FakeRecognizer> recognizer = std::make_shared<FakeRecognizer>();
    std::vector<double> requests;

    SlateDetector detectorFor(double duration) {
        return SlateDetector(std::nullopt, recognizer,
                             [this, duration](const std::filesystem::path&) {
                                 return std::make_unique<FakeClip>(duration, requests);
                             });
    }
};

std::vector<double> samples(double from, int count) {
    std::vector<double> times;
    for (int k = 0; k < count; ++k) times.push_back(from + k * 0.25);
    return times;
}

TEST_F(SlateDetectorTest, SamplesTheHeadAndThenTheTailOfTheClip) {
    struct Case {
        const char* name;
        double duration;
        std::vector<double> expected;
    };
    std::vector<double> longClip = samples(0, 40);
    const auto tail = samples(5, 40);
    longClip.insert(longClip.end(), tail.begin(), tail.end());
    const std::vector<Case> cases = {
        {"8 s clip: one window, never its tail", 8, samples(0, 32)},
        {"15 s clip: the tail window runs from 5 to 15 s", 15, longClip},
        {"unknown duration: the first 10 s only", std::nan(""), samples(0, 40)},
    };
    for (const auto& c : cases) {
        requests.clear();
        const auto result = detectorFor(c.duration).detect("clip.mov", std::nullopt);
        EXPECT_EQ(requests, c.expected) << c.name;
        EXPECT_FALSE(result.hasSlate()) << c.name;
        EXPECT_FALSE(result.hasClap()) << c.name;
    }
}

TEST_F(SlateDetectorTest, ChoosesTheEarliestFrameScoringAboveTheMinimum) {
    recognizer->textAt = {
        {0.5, {"a", "b", "c"}},            // exactly 0.3: never chosen
        {1.0, {"SCENE", "TAKE", "12A"}},   // 0.7
        {1.25, {"SCENE", "TAKE", "12A"}},  // equal score, later
        {2.0, {"scene", "4"}},             // 0.45
    };
    recognizer->slateLines = {"SCENE: 24B", "TAKE 3", "ROLL A012"};
    const auto result = detectorFor(8).detect("clip.mov", std::nullopt);
    EXPECT_EQ(result.slateFrameTime, 1.0);
    EXPECT_EQ(result.clapPointSeconds, 1.0);
    EXPECT_EQ(result.clapMethod, ClapMethod::visualSlate);
    EXPECT_EQ(result.ocrScene, "24B");
    EXPECT_EQ(result.ocrTake, "3");
    EXPECT_EQ(result.ocrRoll, "A012");
    EXPECT_TRUE(result.hasOCR());
    EXPECT_EQ(recognizer->accurateRequests, 1);
}

TEST_F(SlateDetectorTest, ATailSlateIsTimedFromTheStartOfTheClip) {
    recognizer->textAt = {{17.5, {"SCENE", "TAKE"}}};
    const auto result = detectorFor(20).detect("clip.mov", std::nullopt);
    EXPECT_EQ(result.slateFrameTime, 17.5);
    EXPECT_FALSE(result.hasOCR());
}

TEST_F(SlateDetectorTest, AnAudioClapTakesPrecedenceOverThePicture) {
    ScratchDirectory dir;
    std::vector<float> audio(48000 * 4, 0.0f);
    audio[48000 + 10] = 0.9f;
    ASSERT_TRUE(testing::writeFloatWav(dir.file("take.wav"), 48000, 1, audio));
    recognizer->textAt = {{2.0, {"SCENE", "TAKE", "12A"}}};
    const auto result = detectorFor(8).detect("clip.mov", dir.file("take.wav"));
    EXPECT_EQ(result.clapPointSeconds, 1.0);
    EXPECT_EQ(result.clapMethod, ClapMethod::audioTransient);
    EXPECT_EQ(result.slateFrameTime, 2.0);
}

TEST_F(SlateDetectorTest, AClipThatCannotBeOpenedGivesOnlyTheAudioResult) {
    SlateDetector detector(std::nullopt, recognizer,
                           [](const std::filesystem::path&) { return nullptr; });
    EXPECT_FALSE(detector.detect("missing.mov", std::nullopt).hasSlate());
    EXPECT_FALSE(SlateDetector().detect("/nonexistent/clip.mov", std::nullopt).hasSlate());
}

// Answers the texts planned for each picture from whichever thread asks, and reads a slate whose
// scene is the picture's sample time. Notes a call that comes while another is running: every
// recognizer serves one thread at a time.
class PlannedRecognizer final : public TextRecognizer {
  public:
    struct Shared {
        std::map<double, std::vector<std::string>> textAt;  // no entry: the recognition fails
        std::atomic<int> made{0};
        std::atomic<int> overlappingCalls{0};
        std::atomic<unsigned> seed{1};
    };
    explicit PlannedRecognizer(Shared& shared) : shared_(shared), random_(shared.seed++) {}

    std::optional<std::vector<TextObservation>> recognize(
        const GrayImage& image, const TextRecognitionRequest& request) override {
        if (busy_.exchange(true)) ++shared_.overlappingCalls;
        // A varying time per picture, so that the scores come back out of order.
        std::this_thread::sleep_for(std::chrono::microseconds(random_() % 200));
        const double time = (image.width - 1) / 4.0;
        std::optional<std::vector<TextObservation>> result;
        if (request.level == TextRecognitionLevel::accurate) {
            result = {{TextObservation{"SCENE: " + std::to_string(time)}}};
        } else if (const auto it = shared_.textAt.find(time); it != shared_.textAt.end()) {
            result.emplace();
            for (const auto& text : it->second) result->push_back({text});
        }
        busy_ = false;
        return result;
    }

  private:
    Shared& shared_;
    std::minstd_rand random_;
    std::atomic<bool> busy_{false};
};

// The slate frame as the pictures scored one at a time, in order, choose it.
std::optional<double> slateTimeInOrder(const std::map<double, std::vector<std::string>>& textAt,
                                       double duration) {
    const auto window = [&](double from, double to) -> std::optional<double> {
        std::optional<double> best;
        float bestScore = 0.0f;
        for (int k = 0; k < 100 && from + k * 0.25 < to; ++k) {
            const auto it = textAt.find(from + k * 0.25);
            if (it == textAt.end()) continue;
            std::vector<TextObservation> observations;
            for (const auto& text : it->second) observations.push_back({text});
            const float score = SlateText::score(observations);
            if (score > bestScore && score > 0.3f) {
                bestScore = score;
                best = from + k * 0.25;
            }
        }
        return best;
    };
    auto found = window(0, std::min(duration, 10.0));
    if (!found && duration > 10.0) found = window(duration - 10.0, duration);
    return found;
}

TEST_F(SlateDetectorTest, PicturesScoredSideBySideChooseTheFrameAScanInOrderChooses) {
    const std::vector<std::string> words = {"SCENE", "TAKE", "roll", "12A", "3", "x", "y", "z"};
    std::mt19937 random(68);
    for (int round = 0; round < 60; ++round) {
        PlannedRecognizer::Shared shared;
        const double duration = 0.25 * std::uniform_int_distribution<>(1, 100)(random);
        for (double time = 0; time < duration; time += 0.25) {
            if (random() % 5 == 0) continue;
            auto& texts = shared.textAt[time];
            for (int n = std::uniform_int_distribution<>(0, 6)(random); n > 0; --n) {
                texts.push_back(words[random() % words.size()]);
            }
        }
        const int threads = std::uniform_int_distribution<>(1, 6)(random);
        SlateDetector detector(
            std::nullopt,
            [&shared] {
                ++shared.made;
                return std::make_unique<PlannedRecognizer>(shared);
            },
            [this, duration](const std::filesystem::path&) {
                return std::make_unique<FakeClip>(duration, requests);
            },
            threads);
        const auto expected = slateTimeInOrder(shared.textAt, duration);
        const auto result = detector.detect("clip.mov", std::nullopt);
        const std::string name = "round " + std::to_string(round) + ", " +
                                 std::to_string(duration) + " s on " + std::to_string(threads) +
                                 " threads";
        EXPECT_EQ(result.slateFrameTime, expected) << name;
        // The slate is read from the chosen picture, not from another one scored about then.
        if (expected) {
            EXPECT_EQ(result.ocrScene, std::to_string(*expected)) << name;
        }
        EXPECT_LE(shared.made.load(), threads) << name;
        EXPECT_EQ(shared.overlappingCalls.load(), 0) << name;
    }
}

// Holds each recognition until as many run at once as the detector has threads (or a generous
// time has passed, after which none waits).
class RendezvousRecognizer final : public TextRecognizer {
  public:
    struct Shared {
        int expected = 0;
        std::mutex mutex;
        std::condition_variable changed;
        int inside = 0;
        int mostAtOnce = 0;
        bool gaveUp = false;
    };
    explicit RendezvousRecognizer(Shared& shared) : shared_(shared) {}

    std::optional<std::vector<TextObservation>> recognize(const GrayImage&,
                                                          const TextRecognitionRequest&) override {
        std::unique_lock lock(shared_.mutex);
        shared_.mostAtOnce = std::max(shared_.mostAtOnce, ++shared_.inside);
        shared_.changed.notify_all();
        if (!shared_.changed.wait_for(lock, std::chrono::seconds(30), [&] {
                return shared_.gaveUp || shared_.mostAtOnce >= shared_.expected;
            })) {
            shared_.gaveUp = true;
        }
        --shared_.inside;
        return std::vector<TextObservation>{};
    }

  private:
    Shared& shared_;
};

TEST_F(SlateDetectorTest, ScoresThePicturesOfAWindowOnEveryThreadAtOnce) {
    RendezvousRecognizer::Shared shared;
    shared.expected = 4;
    SlateDetector detector(
        std::nullopt, [&shared] { return std::make_unique<RendezvousRecognizer>(shared); },
        [this](const std::filesystem::path&) { return std::make_unique<FakeClip>(8, requests); },
        4);
    EXPECT_FALSE(detector.detect("clip.mov", std::nullopt).hasSlate());
    EXPECT_EQ(shared.mostAtOnce, 4);
    EXPECT_EQ(requests, samples(0, 32));
}

TEST(SlateResultTest, ClapMethodRawValuesRoundTrip) {
    for (const auto method :
         {ClapMethod::audioTransient, ClapMethod::visualSlate, ClapMethod::manual}) {
        EXPECT_EQ(clapMethodFromRawValue(rawValue(method)), method);
    }
    EXPECT_EQ(rawValue(ClapMethod::visualSlate), "Visual");
    EXPECT_EQ(clapMethodFromRawValue("audio"), std::nullopt);
    SlateResult rollOnly;
    rollOnly.ocrRoll = "A001";
    EXPECT_FALSE(rollOnly.hasOCR());
}

constexpr const char* kSlateFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Generates a white 640x360 clip that shows the given slate lines from `slateFrom` seconds on.
// With `storedSideways` the pictures are stored turned a quarter clockwise and the file asks
// players to turn them back, as phones record portrait footage.
bool writeSlateClip(const std::filesystem::path& clip, double seconds, double slateFrom,
                    const std::vector<std::string>& lines, bool storedSideways = false) {
    std::string filters;
    int y = 60;
    for (const auto& line : lines) {
        if (!filters.empty()) filters += ",";
        filters += "drawtext=fontfile=" + std::string(kSlateFont) +
                   ":fontcolor=black:fontsize=56:x=60:y=" + std::to_string(y) + ":text='" + line +
                   "':enable='gte(t," + std::to_string(slateFrom) + ")'";
        y += 90;
    }
    if (storedSideways) filters += ",transpose=1";
    const std::filesystem::path encoded =
        storedSideways ? std::filesystem::path(clip.string() + ".stored.mp4") : clip;
    std::string command = korvel::testing::fixtureFfmpeg(
        "-f lavfi -i color=c=white:s=640x360:r=24:d=" + std::to_string(seconds) + " -vf \"" + filters +
        "\" -c:v libx264 -g 12 -pix_fmt yuv420p \"" + encoded.string() + "\"");
    if (storedSideways) {
        command += " && " + korvel::testing::fixtureFfmpeg("-i \"" + encoded.string() +
                                                         "\" -c copy -metadata:s:v:0 rotate=90 \"" +
                                                         clip.string() + "\"");
    }
    return std::system(command.c_str()) == 0;
}

// Generated clips read by FFmpeg and Tesseract.
TEST(SlateDetectorMediaTest, FindsAndReadsAWrittenSlateInAGeneratedClip) {
    if (!std::filesystem::exists(kSlateFont)) GTEST_SKIP() << "no font to write the slate with";
    ScratchDirectory dir;
    const auto clip = dir.file("slate.mp4");
    ASSERT_TRUE(writeSlateClip(clip, 4, 2, {"SCENE\\: 24B", "TAKE 3", "ROLL A012"}));

    SlateDetector detector;
    const auto result = detector.detect(clip, std::nullopt);
    ASSERT_TRUE(result.hasSlate());
    EXPECT_EQ(result.slateFrameTime, 2.0);
    EXPECT_EQ(result.clapMethod, ClapMethod::visualSlate);
    EXPECT_EQ(result.ocrScene, "24B");
    EXPECT_EQ(result.ocrTake, "3");
    EXPECT_EQ(result.ocrRoll, "A012");
}

TEST(SlateDetectorMediaTest, TurnsSidewaysFootageUprightBeforeReading) {
    if (!std::filesystem::exists(kSlateFont)) GTEST_SKIP() << "no font to write the slate with";
    ScratchDirectory dir;
    const auto clip = dir.file("portrait.mp4");
    ASSERT_TRUE(writeSlateClip(clip, 1, 0, {"SCENE\\: 7", "TAKE 2"}, true));

    const auto result = SlateDetector().detect(clip, std::nullopt);
    ASSERT_TRUE(result.hasSlate());
    EXPECT_EQ(result.slateFrameTime, 0.0);
    EXPECT_EQ(result.ocrScene, "7");
    EXPECT_EQ(result.ocrTake, "2");
}

}  // namespace
}  // namespace korvel
