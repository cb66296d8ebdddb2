#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "core/audio/audio_file.h"
#include "core/platform/file_writes.h"
#include "core/platform/system_log.h"
#include "core/services/smart_audio/bandit_stem_separator.h"
#include "core/services/smart_audio/stem_cache.h"
#include "smart_audio_fixtures.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;
using testing::ScopedTempFolder;

// A model of our own: speech is the input, music half of it, effects silence. Outputs can be
// made malformed to exercise the checks.
class ScalingRunner : public StemModelRunner {
  public:
    enum class Fault { none, missingOutput, shortOutput, halfPrecision, throws, fails };
    explicit ScalingRunner(std::atomic<int>& calls, Fault fault = Fault::none)
        : calls_(calls), fault_(fault) {}

    std::optional<std::map<std::string, StemModelTensor>> predict(
        const StemModelTensor& input) override {
        ++calls_;
        EXPECT_EQ(input.shape, (std::vector<int64_t>{1, 1, 1025, 5168, 2}));
        if (fault_ == Fault::throws) throw std::runtime_error("model failed");
        if (fault_ == Fault::fails) return std::nullopt;
        std::map<std::string, StemModelTensor> out;
        out["speech"] = input;
        out["music"] = input;
        for (float& v : out["music"].values) v *= 0.5f;
        out["sfx"] = input;
        std::fill(out["sfx"].values.begin(), out["sfx"].values.end(), 0.0f);
        if (fault_ == Fault::missingOutput) out.erase("sfx");
        if (fault_ == Fault::shortOutput) {
            out["music"].shape = {1, 1, 1025, 100, 2};
            out["music"].values.resize(1025 * 100 * 2);
        }
        if (fault_ == Fault::halfPrecision)
            out["speech"].type = StemModelTensor::ElementType::float16;
        return out;
    }

  private:
    std::atomic<int>& calls_;
    Fault fault_;
};

class TestBackend : public StemModelBackend {
  public:
    explicit TestBackend(fs::path scratch, ScalingRunner::Fault fault = ScalingRunner::Fault::none)
        : scratch_(std::move(scratch)), fault_(fault) {}
    std::optional<fs::path> compile(const fs::path& package) override {
        ++compiles;
        const fs::path out = scratch_ / ("compiled-" + std::to_string(compiles.load()));
        fs::create_directories(out);
        std::ofstream(out / "model.bin") << package.filename().string();
        return out;
    }
    std::unique_ptr<StemModelRunner> load(const fs::path& compiled) override {
        loaded = compiled;
        return std::make_unique<ScalingRunner>(predictions, fault_);
    }
    std::atomic<int> compiles{0};
    std::atomic<int> predictions{0};
    fs::path loaded;

  private:
    fs::path scratch_;
    ScalingRunner::Fault fault_;
};

std::vector<float> tone(size_t frames, int rate, double frequency, float amplitude) {
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i) {
        out[i] = amplitude * static_cast<float>(std::sin(2 * M_PI * frequency * i / rate));
    }
    return out;
}

struct SeparationTest : ::testing::Test {
    ScopedTempFolder folder;
    ScopedEnvironment data{"XDG_DATA_HOME", (folder / "data").c_str()};
    ScopedEnvironment cache{"XDG_CACHE_HOME", (folder / "cache").c_str()};
    fs::path package() {
        fs::create_directories(folder / "BanditV2.mlpackage");
        return folder / "BanditV2.mlpackage";
    }
};

TEST_F(SeparationTest, WithoutABackendTheSeparatorIsUnavailable) {
    BanditStemSeparator separator;
    separator.prepare();
    EXPECT_FALSE(separator.isAvailable());
    EXPECT_FALSE(separator.separate(folder / "any.wav"));
    StubStemSeparator stub;
    EXPECT_FALSE(stub.isAvailable());
    EXPECT_FALSE(stub.separate(folder / "missing.wav"));
    EXPECT_FALSE(stub.isAvailable());

    StemCache stubCache(std::make_shared<StubStemSeparator>(), folder / "stems");
    fs::create_directories(folder / "stems");
    EXPECT_FALSE(stubCache.isBackendAvailable());
    EXPECT_FALSE(stubCache.stems(folder / "any.wav"));
    EXPECT_TRUE(fs::is_empty(folder / "stems"));
}

TEST_F(SeparationTest, StemsRoundTripThroughTheModelFromTheFirstChannel) {
    auto backend = std::make_shared<TestBackend>(folder.path());
    BanditStemSeparator separator(package(), backend);
    separator.prepare();
    ASSERT_TRUE(separator.isAvailable());
    EXPECT_EQ(backend->compiles, 1);
    EXPECT_EQ(backend->loaded, folder / "cache" / "KorvelSync" / "Korvel Plintar" /
                                   "bandit-compiled" / "BanditV2.mlmodelc");

    const size_t frames = 44100 * 10 + 37;
    const auto first = tone(frames, 44100, 440, 0.5f);
    ASSERT_TRUE(testing::writeChannels(folder / "take.wav",
                                       {first, tone(frames, 44100, 1000, 0.9f)}, 44100));
    const auto stems = separator.separate(folder / "take.wav");
    ASSERT_TRUE(stems);
    EXPECT_EQ(backend->predictions, 1);  // one zero-padded chunk
    EXPECT_EQ(stems->sampleRate, 44100);
    EXPECT_DOUBLE_EQ(stems->durationSeconds, frames / 44100.0);
    EXPECT_EQ(stems->dialogueURL.filename(), "take_DX.wav");
    const auto dx = testing::readChannels(stems->dialogueURL);
    const auto mx = testing::readChannels(stems->musicURL);
    const auto fx = testing::readChannels(stems->effectsURL);
    ASSERT_EQ(dx.size(), 1u);
    ASSERT_EQ(dx[0].size(), frames);
    double worst = 0;
    for (size_t i = 0; i < frames; ++i) {
        worst = std::max({worst, std::abs(double(dx[0][i]) - first[i]),
                          std::abs(double(mx[0][i]) - 0.5 * first[i]), std::abs(double(fx[0][i]))});
    }
    EXPECT_LT(worst, 1e-4);

    // A second separator finds the compiled copy and does not compile again.
    BanditStemSeparator again(package(), backend);
    again.prepare();
    EXPECT_TRUE(again.isAvailable());
    EXPECT_EQ(backend->compiles, 1);
    // A compiled model is loaded where it is.
    fs::create_directories(folder / "Other.mlmodelc");
    BanditStemSeparator compiled(folder / "Other.mlmodelc", backend);
    compiled.prepare();
    EXPECT_EQ(backend->loaded, folder / "Other.mlmodelc");
    EXPECT_EQ(backend->compiles, 1);
}

TEST_F(SeparationTest, OtherRatesAreResampledAndLongInputsAreChunked) {
    auto backend = std::make_shared<TestBackend>(folder.path());
    BanditStemSeparator separator(package(), backend);
    // 60 s and one sample at 44.1 kHz: two chunks.
    const size_t frames = BanditStemSeparator::chunkSamples + 1;
    const auto samples = tone(frames, 44100, 220, 0.25f);
    ASSERT_TRUE(testing::writeChannels(folder / "long.wav", {samples}, 44100));
    const auto stems = separator.separate(folder / "long.wav");
    ASSERT_TRUE(stems);
    EXPECT_EQ(backend->predictions, 2);
    const auto dx = testing::readChannels(stems->dialogueURL);
    ASSERT_EQ(dx[0].size(), frames);
    EXPECT_NEAR(dx[0][frames - 2], samples[frames - 2], 1e-4);
    EXPECT_NEAR(dx[0][frames - 1], samples[frames - 1], 1e-3);

    // 48 kHz: stems come out at 44.1 kHz with the same duration.
    ASSERT_TRUE(
        testing::writeChannels(folder / "take48.wav", {tone(48000 * 3, 48000, 440, 0.5f)}, 48000));
    const auto resampled = separator.separate(folder / "take48.wav");
    ASSERT_TRUE(resampled);
    EXPECT_NEAR(resampled->durationSeconds, 3.0, 0.001);
    double rate = 0;
    const auto out = testing::readChannels(resampled->dialogueURL, &rate);
    EXPECT_EQ(rate, 44100);
    double squares = 0;
    for (size_t i = 44100; i < 88200; ++i) squares += double(out[0][i]) * out[0][i];
    EXPECT_NEAR(std::sqrt(squares / 44100), 0.5 / std::sqrt(2.0), 0.01);
}

TEST_F(SeparationTest, FailedMissingOrMalformedOutputsGiveNoStems) {
    ASSERT_TRUE(
        testing::writeChannels(folder / "take.wav", {tone(44100, 44100, 440, 0.5f)}, 44100));
    for (auto fault : {ScalingRunner::Fault::missingOutput, ScalingRunner::Fault::shortOutput,
                       ScalingRunner::Fault::halfPrecision, ScalingRunner::Fault::throws,
                       ScalingRunner::Fault::fails}) {
        auto backend = std::make_shared<TestBackend>(folder.path(), fault);
        BanditStemSeparator separator(package(), backend);
        EXPECT_FALSE(separator.separate(folder / "take.wav")) << static_cast<int>(fault);
        EXPECT_EQ(backend->predictions, 1);
    }
    // An empty recording makes no model call and no stems.
    auto backend = std::make_shared<TestBackend>(folder.path());
    BanditStemSeparator separator(package(), backend);
    ASSERT_TRUE(testing::writeChannels(folder / "empty.wav", {std::vector<float>{}}, 44100));
    EXPECT_FALSE(separator.separate(folder / "empty.wav"));
    EXPECT_EQ(backend->predictions, 0);
}

// Writes tiny stems and counts separations; can be held back to test single flight, and can
// produce zero-length stems.
class CountingSeparator : public AudioStemSeparator {
  public:
    explicit CountingSeparator(fs::path scratch) : scratch_(std::move(scratch)) {}
    bool isAvailable() const override { return true; }
    std::optional<SeparatedStems> separate(const fs::path& audioURL) override {
        if (onInput) onInput(audioURL);
        const int n = ++separations;
        while (hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const fs::path base = scratch_ / (audioURL.stem().string() + std::to_string(n));
        std::array<fs::path, 3> files{base.string() + "_DX.wav", base.string() + "_MX.wav",
                                      base.string() + "_FX.wav"};
        const size_t frames = empty ? 0 : 441;
        for (const auto& f : files) {
            if (!testing::writeChannels(f, {std::vector<float>(frames, 0.1f)}, 44100)) return {};
        }
        if (afterSeparation) afterSeparation();
        return SeparatedStems{files[0], files[1], files[2], 44100, frames / 44100.0};
    }
    std::function<void()> afterSeparation;  // once the stems are written
    std::function<void(const fs::path&)> onInput;  // the file given to separate
    std::atomic<int> separations{0};
    std::atomic<bool> hold{false};
    bool empty = false;

  private:
    fs::path scratch_;
};

TEST_F(SeparationTest, CacheServesFromDiskKeysByPathAndTimeAndNeverKeepsEmptyStems) {
    auto separator = std::make_shared<CountingSeparator>(folder.path());
    StemCache cache(separator);
    EXPECT_EQ(cache.cacheRoot(), folder / "cache" / "KorvelSync" / "Korvel Plintar" / "StemCache");
    ASSERT_TRUE(testing::writeChannels(folder / "take.wav", {std::vector<float>(100)}, 44100));

    const auto first = cache.stems(folder / "take.wav");
    ASSERT_TRUE(first);
    const std::string key = StemCache::cacheKey(folder / "take.wav");
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(first->dialogueURL, cache.cacheRoot() / key / "dialogue.wav");
    EXPECT_EQ(first->durationSeconds, 0.01);
    // Later requests, also from a new cache over the same root, are answered from disk.
    EXPECT_EQ(cache.stems(folder / "take.wav"), first);
    EXPECT_EQ(StemCache(separator).stems(folder / "take.wav"), first);
    EXPECT_EQ(separator->separations, 1);

    // A new modification time is a new key; the old entry stays.
    fs::last_write_time(folder / "take.wav",
                        fs::last_write_time(folder / "take.wav") + std::chrono::seconds(5));
    EXPECT_NE(StemCache::cacheKey(folder / "take.wav"), key);
    EXPECT_TRUE(cache.stems(folder / "take.wav"));
    EXPECT_EQ(separator->separations, 2);
    EXPECT_TRUE(fs::exists(cache.cacheRoot() / key));

    // An entry without its duration is absent and gets separated again.
    const std::string newKey = StemCache::cacheKey(folder / "take.wav");
    std::ofstream(cache.cacheRoot() / newKey / "meta.json") << "{\"sampleRate\":44100}";
    EXPECT_TRUE(cache.stems(folder / "take.wav"));
    EXPECT_EQ(separator->separations, 3);

    // Zero-length stems are neither answered nor cached.
    separator->empty = true;
    ASSERT_TRUE(testing::writeChannels(folder / "other.wav", {std::vector<float>(100)}, 44100));
    EXPECT_FALSE(cache.stems(folder / "other.wav"));
    EXPECT_FALSE(fs::exists(cache.cacheRoot() / StemCache::cacheKey(folder / "other.wav")));
    for (const auto& entry : fs::directory_iterator(cache.cacheRoot())) {
        EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos);
    }

    cache.purgeAll();
    EXPECT_TRUE(fs::is_directory(cache.cacheRoot()));
    EXPECT_TRUE(fs::is_empty(cache.cacheRoot()));
    // A missing file is keyed by its path alone.
    EXPECT_EQ(StemCache::cacheKey(folder / "nothing.wav"),
              StemCache::cacheKey(folder / "nothing.wav"));
}

// The interleaved samples of a file.
std::vector<float> samplesOf(const fs::path& file) {
    auto reader = AudioFileReader::open(file);
    if (!reader) return {};
    std::vector<float> samples(static_cast<size_t>(reader->frameCount() * reader->channelCount()));
    if (reader->read(samples.data(), reader->frameCount()) != reader->frameCount()) return {};
    return samples;
}

// A take written as mono files or split in two is separated as its polyphonic file would be,
// once, and the file written for the separator does not stay; a take of one file read as it is
// is that file's entry.
TEST_F(SeparationTest, ATakeOfSeveralFilesIsSeparatedAsItsPolyphonicFile) {
    auto separator = std::make_shared<CountingSeparator>(folder.path());
    StemCache cache(separator);
    std::vector<float> boom(100), lav(100);
    for (size_t i = 0; i < 100; ++i) {
        boom[i] = 0.01f * static_cast<float>(i);
        lav[i] = -0.005f * static_cast<float>(i);
    }
    ASSERT_TRUE(testing::writeChannels(folder / "poly.wav", {boom, lav}, 44100));
    ASSERT_TRUE(testing::writeChannels(folder / "boom.wav", {boom}, 44100));
    ASSERT_TRUE(testing::writeChannels(folder / "lav.wav", {lav}, 44100));
    ASSERT_TRUE(testing::writeChannels(folder / "part1.wav",
                                       {{boom.begin(), boom.begin() + 60}, {lav.begin(), lav.begin() + 60}}, 44100));
    ASSERT_TRUE(testing::writeChannels(folder / "part2.wav",
                                       {{boom.begin() + 60, boom.end()}, {lav.begin() + 60, lav.end()}}, 44100));
    const std::vector<float> poly = samplesOf(folder / "poly.wav");
    ASSERT_EQ(poly.size(), 200u);

    std::vector<float> heard;
    separator->onInput = [&](const fs::path& input) { heard = samplesOf(input); };
    const TakeAudio layouts[] = {
        {{{folder / "boom.wav", 0, {0}}, {folder / "lav.wav", 0, {1}}}, 2},
        {{{folder / "part1.wav", 0, {}}, {folder / "part2.wav", 60, {}}}, 2},
    };
    int separations = 0;
    for (const TakeAudio& take : layouts) {
        heard.clear();
        const auto stems = cache.stems(take);
        ASSERT_TRUE(stems);
        EXPECT_EQ(separator->separations, ++separations);
        EXPECT_EQ(heard, poly);
        EXPECT_EQ(cache.stems(take), stems);  // from the cache
        EXPECT_EQ(separator->separations, separations);
        for (const auto& entry : fs::directory_iterator(cache.cacheRoot()))
            EXPECT_FALSE(entry.is_regular_file()) << entry.path();
    }
    const auto one = cache.stems(TakeAudio::file(folder / "poly.wav"));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->dialogueURL.parent_path().filename(), StemCache::cacheKey(folder / "poly.wav"));
}

// A disk that fills while the stems are copied into the cache: the stems still serve from where
// the separator wrote them, the cache keeps no entry and nothing half-written, and the log says
// why; with room again the next request keeps them.
TEST_F(SeparationTest, ACacheThatCannotBeWrittenSaysWhyAndKeepsNothingHalfWritten) {
    auto separator = std::make_shared<CountingSeparator>(folder.path());
    StemCache cache(separator, folder / "stems");
    ASSERT_TRUE(testing::writeChannels(folder / "take.wav", {std::vector<float>(100)}, 44100));
    std::vector<std::string> logged;
    SystemLog::setSink([&](std::string_view category, SystemLog::Level, std::string_view line) {
        if (category == "stem cache") logged.emplace_back(line);
    });
    std::optional<SeparatedStems> stems;
    {
        separator->afterSeparation = [] { write_faults::failNthWrite(1, ENOSPC, true); };
        stems = cache.stems(folder / "take.wav");
        write_faults::failNthWrite(0, 0);
        separator->afterSeparation = nullptr;
    }
    SystemLog::setSink({});
    ASSERT_TRUE(stems);
    EXPECT_EQ(stems->dialogueURL.parent_path(), folder.path());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(logged[0].ends_with(": No space left on device")) << logged[0];
    EXPECT_TRUE(fs::is_empty(folder / "stems"));

    const auto kept = cache.stems(folder / "take.wav");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->dialogueURL, folder / "stems" / StemCache::cacheKey(folder / "take.wav") / "dialogue.wav");
    EXPECT_EQ(separator->separations, 2);
}

TEST_F(SeparationTest, ConcurrentRequestsForOneFileShareOneSeparation) {
    auto separator = std::make_shared<CountingSeparator>(folder.path());
    StemCache cache(separator, folder / "stems");
    ASSERT_TRUE(testing::writeChannels(folder / "take.wav", {std::vector<float>(100)}, 44100));
    separator->hold = true;
    std::optional<SeparatedStems> a, b;
    std::thread first([&] { a = cache.stems(folder / "take.wav"); });
    while (separator->separations.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread second([&] { b = cache.stems(folder / "take.wav"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    separator->hold = false;
    first.join();
    second.join();
    EXPECT_EQ(separator->separations, 1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->durationSeconds, b->durationSeconds);
    EXPECT_EQ(a->sampleRate, b->sampleRate);
}

TEST_F(SeparationTest, TheCacheOverTheModelSeparatorKeepsItsStems) {
    auto backend = std::make_shared<TestBackend>(folder.path());
    auto separator = std::make_shared<BanditStemSeparator>(package(), backend);
    separator->prepare();
    StemCache cache(separator, folder / "stems");
    ASSERT_TRUE(cache.isBackendAvailable());
    ASSERT_TRUE(
        testing::writeChannels(folder / "take.wav", {tone(22050, 44100, 440, 0.5f)}, 44100));
    const auto stems = cache.stems(folder / "take.wav");
    ASSERT_TRUE(stems);
    EXPECT_EQ(stems->dialogueURL.parent_path().parent_path(), folder / "stems");
    EXPECT_EQ(cache.stems(folder / "take.wav"), stems);
    EXPECT_EQ(backend->predictions, 1);
    EXPECT_EQ(testing::readChannels(stems->musicURL)[0].size(), 22050u);
}

TEST_F(SeparationTest, TheScratchFolderGoesWithTheSeparatorAndTheCachedStemsStay) {
    ASSERT_TRUE(
        testing::writeChannels(folder / "take.wav", {tone(22050, 44100, 440, 0.5f)}, 44100));
    fs::path scratch;
    std::optional<SeparatedStems> stems;
    {
        auto separator = std::make_shared<BanditStemSeparator>(
            package(), std::make_shared<TestBackend>(folder.path()));
        separator->prepare();
        StemCache cache(separator, folder / "stems");
        stems = cache.stems(folder / "take.wav");
        ASSERT_TRUE(stems);
        scratch = separator->scratchDirectory();
        EXPECT_FALSE(fs::is_empty(scratch));
    }
    EXPECT_FALSE(fs::exists(scratch));
    EXPECT_EQ(testing::readChannels(stems->dialogueURL)[0].size(), 22050u);
    // A separator that never separated leaves nothing either.
    { scratch = BanditStemSeparator().scratchDirectory(); }
    EXPECT_FALSE(fs::exists(scratch));
}

}  // namespace
}  // namespace korvel
