// The mixdown cache: renders are found again by their content (a renderer of a later run makes
// no new file for the same take and routing), a changed take or routing gets a render of its
// own, and the folder stays within its bound, the renders used least recently going first.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>

#include "core/services/smart_audio/mixdown_renderer.h"
#include "smart_audio_fixtures.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace mixdown_cache_test {
namespace {

namespace fs = std::filesystem;
using testing::ScopedTempFolder;

constexpr int kRate = 48000;

std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

uintmax_t bytesIn(const fs::path& folder) {
    uintmax_t total = 0;
    for (const auto& entry : fs::directory_iterator(folder)) total += entry.file_size();
    return total;
}

BlockDecision block(double start, double end, int64_t track, double gain) {
    return {start, end, track, std::nullopt, BlockKind::lav, gain, 0, ""};
}

std::vector<float> ramp(size_t frames, float scale) {
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i) out[i] = scale * static_cast<float>(i % 480) / 480.0f;
    return out;
}

TEST(MixdownCacheTest, RendersAreKeyedByContentAndTheFolderStaysWithinItsBound) {
    ScopedTempFolder folder;
    const fs::path take = folder / "take.wav";
    ASSERT_TRUE(testing::writeChannels(take, {ramp(kRate, 0.5f), ramp(kRate, 0.25f)}, kRate));
    const fs::path cache = folder / "mixdowns";
    const std::vector<BlockDecision> routing{block(0, 0.5, 1, 1.0), block(0.5, 1, 2, 0.5)};

    // One second of stereo float is 384,000 bytes of samples: the bound holds two renders.
    const uintmax_t bound = 2 * 384000 + 4096;
    const auto first = SmartAudioMixdownRenderer(cache, bound).render(take, routing, 0.25);
    ASSERT_TRUE(first);
    const auto afterFirst = filesIn(cache);
    ASSERT_EQ(afterFirst.size(), 1u);

    // A renderer of a later export finds the same render: no new file, the same name.
    const auto again = SmartAudioMixdownRenderer(cache, bound).render(take, routing, 0.25);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->url, first->url);
    EXPECT_EQ(filesIn(cache), afterFirst);

    // A changed routing, ramp or solo track is a render of its own.
    const SmartAudioMixdownRenderer renderer(cache, bound);
    const std::vector<BlockDecision> other{block(0, 1, 2, 1.0)};
    const auto otherRender = renderer.render(take, other, 0.25);
    ASSERT_TRUE(otherRender);
    EXPECT_NE(otherRender->url, first->url);
    EXPECT_EQ(filesIn(cache).size(), 2u);

    // A third render goes over the bound: the render used least recently goes. The first was
    // used again after the other, so the other goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(renderer.render(take, routing, 0.25));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto solo = renderer.renderSolo(take, 2);
    ASSERT_TRUE(solo);
    const auto kept = filesIn(cache);
    EXPECT_EQ(kept.size(), 2u);
    EXPECT_TRUE(kept.count(first->url.filename().string()));
    EXPECT_TRUE(kept.count(solo->url.filename().string()));
    EXPECT_FALSE(kept.count(otherRender->url.filename().string()));
    EXPECT_LE(bytesIn(cache), bound);

    // A render larger than the bound is kept all the same: it is the one in use.
    const auto alone = SmartAudioMixdownRenderer(cache, 1000).render(take, other, 0.25);
    ASSERT_TRUE(alone);
    EXPECT_EQ(filesIn(cache), std::set<std::string>{alone->url.filename().string()});

    // A take rewritten in place is a new take.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(testing::writeChannels(take, {ramp(kRate, 0.25f), ramp(kRate, 0.5f)}, kRate));
    const auto rewritten = SmartAudioMixdownRenderer(cache, bound).render(take, other, 0.25);
    ASSERT_TRUE(rewritten);
    EXPECT_NE(rewritten->url, alone->url);
}

}  // namespace
}  // namespace mixdown_cache_test
}  // namespace korvel
