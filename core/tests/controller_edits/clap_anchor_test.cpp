// Filling a missing audio anchor from the clap in the clip's recording, and what a user edit
// made while the detection runs wins over.
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "core/audio/bwf_writer.h"

namespace korvel::testing {
namespace {

class ClapAnchorTest : public ControllerTest {
  protected:
    ClapAnchorTest() {
        // Six seconds of a quiet tone with one click at 3 s (the 10 ms block it starts).
        std::vector<float> samples(6 * 48'000);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = 0.001f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 *
                                                              static_cast<double>(i) / 48'000));
        }
        samples[3 * 48'000 + 7] = 0.9f;
        const auto file = folder_.path() / "clap.wav";
        BwfWriter::writeFile(file, BwfFormat{}, samples);
        MediaAsset recording(Uuid::random(), file, AssetKind::audio);
        original = group("A.mov", {recording});
        id = original.id;
        controller().syncGroups.set({original});
    }

    SyncGroup original = group("none.mov");
    Uuid id;
};

TEST_F(ClapAnchorTest, DetectedClapBecomesTheAnchorUnlessAnEditCameFirst) {
    struct Case {
        const char* what;
        std::function<void(ImportController&, const Uuid&)> meanwhile;
        std::optional<double> anchor;
    };
    const std::vector<Case> cases{
        {"nothing happens meanwhile", [](auto&, auto&) {}, 3.0},
        {"the user sets an anchor", [](auto& c, auto& g) { c.setAudioAnchor(g, 1.25); }, 1.25},
        {"the user locks the clip", [](auto& c, auto& g) { c.toggleLocked(g); }, std::nullopt},
        {"the clip is removed", [](auto& c, auto& g) { c.removeVideoFromSync(g); }, std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        auto& c = controller();
        c.syncGroups.set({original});
        bool done = false;
        c.autoDetectAudioAnchorIfMissing(id, [&] { done = true; });
        test.meanwhile(c, id);
        const auto steps = c.undoManager.undoCount();
        executor_.runUntilIdle();
        EXPECT_TRUE(done);
        EXPECT_EQ(c.undoManager.undoCount(), steps);  // the detection is no undo step
        const SyncGroup* g = c.syncGroups->empty() ? nullptr : &groupAt(0);
        EXPECT_EQ(g ? g->audioAnchorOffsetInAudioSeconds : std::nullopt, test.anchor);
    }
}

TEST_F(ClapAnchorTest, NoDetectionForAClipThatHasAnAnchorOrIsLocked) {
    auto& c = controller();
    c.setAudioAnchor(id, 0.5);
    c.autoDetectAudioAnchorIfMissing(id);
    executor_.runUntilIdle();
    EXPECT_EQ(groupAt(0).audioAnchorOffsetInAudioSeconds, 0.5);

    c.syncGroups.set({original});
    c.toggleLocked(id);
    c.autoDetectAudioAnchorIfMissing(id);
    executor_.runUntilIdle();
    EXPECT_FALSE(groupAt(0).audioAnchorOffsetInAudioSeconds);
}

}  // namespace
}  // namespace korvel::testing
