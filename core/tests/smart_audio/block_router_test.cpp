#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <csignal>
#include <fstream>
#include <random>
#include <sstream>

#include "core/services/smart_audio/smart_audio_block_router.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

namespace R = SmartAudioBlockRouter;
using R::PerWindowFrame;
using R::WindowMetrics;

float linear(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }

WindowMetrics at(int64_t track, double rmsDB, bool speech, double peakDB = 0) {
    return {static_cast<int32_t>(track), linear(rmsDB), linear(peakDB == 0 ? rmsDB + 6 : peakDB),
            speech};
}

ChannelClassification role(int64_t track, ChannelKind kind, std::string source = "",
                           std::optional<std::string> speaker = std::nullopt) {
    return {track, kind, 0.95f, std::move(source), std::move(speaker), false};
}

// `count` frames from index `first`, each holding the entries `make(index)` gives.
template <typename Make>
std::vector<PerWindowFrame> framesOf(int64_t count, Make make, int64_t first = 0) {
    std::vector<PerWindowFrame> frames;
    for (int64_t i = first; i < first + count; ++i) frames.emplace_back(i, make(i));
    return frames;
}

TEST(TakeMeasuresTest, HoldsFramesAsTheyWereWithAbsentTracksAndTheirWindowNumbers) {
    struct Case {
        const char* what;
        std::vector<PerWindowFrame> frames;
    };
    auto flagged = [](WindowMetrics m, bool clipped) {
        m.clipped = clipped;
        return m;
    };
    const std::vector<Case> cases{
        {"no frames", {}},
        {"windows from 7 on, a track missing from one",
         framesOf(
             3,
             [&](int64_t i) {
                 std::vector<WindowMetrics> entries{at(2, -20, i == 8),
                                                    flagged(at(5, -3, true), true)};
                 if (i != 8) entries.push_back(at(9, -60, false, -50));
                 return entries;
             },
             7)},
        {"windows that do not follow on, a track only in the last",
         {PerWindowFrame(0, {at(1, -30, true)}), PerWindowFrame(4, {at(1, -31, false)}),
          PerWindowFrame(5, {at(3, -12, true), at(1, -32, true)})}},
        {"a window without entries",
         {PerWindowFrame(0, {}), PerWindowFrame(1, {at(4, -40, true)})}},
    };
    for (const Case& c : cases) {
        const R::TakeMeasures take(c.frames);
        ASSERT_EQ(take.windowCount(), c.frames.size()) << c.what;
        PerWindowFrame frame;
        for (size_t w = 0; w < c.frames.size(); ++w) {
            take.frameAt(w, frame);
            EXPECT_EQ(frame.index, c.frames[w].index) << c.what << " window " << w;
            EXPECT_EQ(frame.perChannel, c.frames[w].perChannel) << c.what << " window " << w;
        }
        EXPECT_FALSE(take.row(6).has_value()) << c.what;
    }
}

// The same entries laid into two tables the way the recording's measures are laid in: window by
// window, speech flags settled two windows behind, then every track's flags once more.
// Levels are few and repeat, so the whole-take percentiles meet ties.
void fillAlike(std::mt19937& random, std::vector<R::TakeMeasures*> tables, double speechShare) {
    const R::TakeMeasures& first = *tables.front();
    std::uniform_int_distribution<int> step(0, 40);
    std::uniform_real_distribution<double> unit(0, 1);
    auto level = [&] { return linear(-90 + 2 * step(random)); };
    auto settle = [&](size_t r, size_t w, bool speech) {
        for (R::TakeMeasures* table : tables) table->setSpeech(r, w, speech);
    };
    for (size_t w = 0; w < first.windowCount(); ++w) {
        for (size_t r = 0; r < first.tracks().size(); ++r) {
            if (unit(random) < 0.05) continue;  // absent here
            const float rms = level(), peak = rms * (1 + 4 * static_cast<float>(unit(random)));
            const bool speech = unit(random) < 0.5, clipped = unit(random) < 0.05;
            for (R::TakeMeasures* table : tables) table->set(r, w, rms, peak, speech, clipped);
        }
        if (w >= 2)
            for (size_t r = 0; r < first.tracks().size(); ++r)
                settle(r, w - 2, unit(random) < speechShare);
    }
    for (size_t r = 0; r < first.tracks().size(); ++r)
        for (size_t w = 0; w < first.windowCount(); ++w)
            if (unit(random) < 0.1) settle(r, w, false);
}

void expectSameTable(const R::TakeMeasures& spilled, const R::TakeMeasures& held,
                     const std::string& what) {
    ASSERT_EQ(spilled.windowCount(), held.windowCount()) << what;
    // Track by track over the whole take, then window by window: both ways the passes read.
    for (size_t r = 0; r < held.tracks().size(); ++r) {
        for (size_t w = 0; w < held.windowCount(); ++w) {
            ASSERT_EQ(spilled.has(r, w), held.has(r, w)) << what << " " << r << "/" << w;
            ASSERT_EQ(spilled.rms(r, w), held.rms(r, w)) << what << " " << r << "/" << w;
            ASSERT_EQ(spilled.peak(r, w), held.peak(r, w)) << what << " " << r << "/" << w;
            ASSERT_EQ(spilled.hasSpeech(r, w), held.hasSpeech(r, w))
                << what << " " << r << "/" << w;
            ASSERT_EQ(spilled.clipped(r, w), held.clipped(r, w)) << what << " " << r << "/" << w;
        }
    }
    PerWindowFrame a, b;
    for (size_t w = 0; w < held.windowCount(); ++w) {
        spilled.frameAt(w, a);
        held.frameAt(w, b);
        ASSERT_EQ(a.perChannel, b.perChannel) << what << " window " << w;
    }
}

// A take whose blocks wait in a file reads and routes exactly as one held in memory, whether
// every block reached the file, the folder is missing, or the disk fills part-way (the blocks
// that could not be written stay in memory).
TEST(TakeMeasuresTest, ATakeInAFileReadsAndRoutesAsOneHeldInMemory) {
    ::korvel::testing::ScopedTempFolder folder;
    struct Case {
        const char* what;
        int tracks;
        size_t windows;
        size_t blockWindows, residentBlocks;
        bool missingFolder;
        rlim_t fileLimit;  // 0: none
        bool spills;
    };
    const std::vector<Case> cases{
        {"one window a block, one block held", 3, 97, 1, 1, false, 0, true},
        {"blocks of 3 rounded up to 4, two held", 6, 611, 3, 2, false, 0, true},
        {"blocks of 64, four held", 8, 2000, 64, 4, false, 0, true},
        {"a take that fits in the blocks held", 2, 200, 64, 4, false, 0, false},
        {"no such folder", 5, 701, 16, 2, true, 0, false},
        {"the disk fills after three blocks", 4, 900, 32, 2, false, 3 * 32 * 4 * 9 + 100, true},
        {"the disk is full", 4, 900, 32, 2, false, 1, false},
    };
    std::mt19937 random(915);
    SmartAudioBlockSettings settings;
    for (const Case& c : cases) {
        settings.blockMode = static_cast<BlockMode>((&c - cases.data()) % 4);
        std::vector<int64_t> tracks;
        for (int t = 1; t <= c.tracks; ++t) tracks.push_back(t);
        R::MeasuresSpill spill{c.missingFolder ? folder / "missing" : folder.path(), c.blockWindows,
                               c.residentBlocks};
        R::TakeMeasures held(tracks, c.windows);
        std::optional<R::TakeMeasures> spilled;
        {
            // A write past the limit fails with an error rather than ending the process.
            rlimit previous{};
            getrlimit(RLIMIT_FSIZE, &previous);
            void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
            if (c.fileLimit > 0) {
                const rlimit limited{c.fileLimit, previous.rlim_max};
                setrlimit(RLIMIT_FSIZE, &limited);
            }
            spilled.emplace(tracks, c.windows, 0, spill);
            fillAlike(random, {&held, &*spilled}, c.windows % 2 == 0 ? 0.6 : 0.25);
            setrlimit(RLIMIT_FSIZE, &previous);
            std::signal(SIGXFSZ, handler);
        }
        EXPECT_EQ(spilled->spilled(), c.spills) << c.what;
        expectSameTable(*spilled, held, c.what);

        std::vector<ChannelClassification> classes;
        const ChannelKind kinds[] = {ChannelKind::boom, ChannelKind::lav, ChannelKind::lav,
                                     ChannelKind::mix};
        for (int t = 1; t <= c.tracks; ++t)
            classes.push_back(role(t, kinds[t % 4], "", t % 4 == 2 ? "anna" : "bob"));
        EXPECT_EQ(R::computeChannelStats(*spilled), R::computeChannelStats(held)) << c.what;
        const auto reportA = folder / "a.txt", reportB = folder / "b.txt";
        std::ofstream(reportA) << "report\n";
        std::ofstream(reportB) << "report\n";
        const auto a =
            R::computeBlocks(*spilled, 0.25, classes, settings, std::nullopt, {}, reportA);
        const auto b = R::computeBlocks(held, 0.25, classes, settings, std::nullopt, {}, reportB);
        EXPECT_EQ(a.blocks, b.blocks) << c.what;
        EXPECT_EQ(a.activeTracks, b.activeTracks) << c.what;
        EXPECT_EQ(a.detected, b.detected) << c.what;
        EXPECT_EQ(::korvel::testing::readText(reportA), ::korvel::testing::readText(reportB))
            << c.what;
        EXPECT_FALSE(b.blocks.empty()) << c.what;
    }
    // Nothing is left behind in the folder but the reports.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++files;
    EXPECT_EQ(files, 2u);
}

// A block that cannot be read back from the file (here: the file's descriptor swapped for one
// that cannot be read, as a failing device would answer) marks the take lost, so the analysis
// answers as for a recording it could not read instead of routing from absent entries.
TEST(TakeMeasuresTest, ABlockThatCannotBeReadBackMarksTheTakeLost) {
    ::korvel::testing::ScopedTempFolder folder;
    std::mt19937 random(77);
    R::TakeMeasures take({1, 2, 3}, 400, 0, R::MeasuresSpill{folder.path(), 16, 2});
    fillAlike(random, {&take}, 0.5);
    ASSERT_TRUE(take.spilled());
    for (size_t w = 0; w < take.windowCount(); ++w) (void)take.rms(0, w);
    EXPECT_FALSE(take.lost());

    // The spill file is the one descriptor of the process open on a file in the folder.
    int spillFile = -1;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.rfind(folder.path().string() + "/", 0) == 0)
            spillFile = std::stoi(entry.path().filename().string());
    }
    ASSERT_GE(spillFile, 0);
    const int unreadable = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(unreadable, 0);
    ASSERT_EQ(::dup2(unreadable, spillFile), spillFile);
    ::close(unreadable);

    for (size_t w = 0; w < take.windowCount(); ++w) (void)take.rms(0, w);
    EXPECT_TRUE(take.lost());
}

TEST(ChannelRouteStatsTest, FloorCrestRankCoverageAndSpread) {
    EXPECT_TRUE(R::computeChannelStats({}).empty());
    // T1: ten levels −60 … −51 dB plus two at −90 dB; T2 at −20 dB; T3 near silence. Every
    // level counts and the floor is not clamped: a fixed bar would move with the recording
    // level.
    std::vector<PerWindowFrame> frames;
    for (int i = 0; i < 12; ++i) {
        const double t1 = i < 10 ? -60.0 + i : -90.0;
        frames.emplace_back(
            i, std::vector<WindowMetrics>{at(2, -20, i % 2 == 0, -20 + 3 + 2 * (i % 4)),
                                          at(1, t1, false), at(3, -100, false)});
    }
    const auto stats = R::computeChannelStats(frames);
    ASSERT_EQ(stats.size(), 3u);
    EXPECT_NEAR(stats.at(1).noiseFloorDB, -60.0, 1e-4);        // third quietest of twelve
    EXPECT_NEAR(stats.at(3).noiseFloorDB, -100.0, 1e-4);       // as quiet as it is
    EXPECT_NEAR(stats.at(2).noiseFloorDB, -20.0, 1e-4);        // as loud as it is
    EXPECT_NEAR(stats.at(2).speechLevelDB, -20.0, 1e-4);
    EXPECT_EQ(stats.at(1).speechLevelDB, -120.0);              // no speech
    EXPECT_NEAR(stats.at(2).typicalCrestFactorDB, 7.0, 1e-4);  // crests 3,7,3,7,3,7 → upper middle
    EXPECT_EQ(stats.at(1).typicalCrestFactorDB, 6.0);          // no speech
    EXPECT_EQ(stats.at(1).speechCoverage, 0.0);
    EXPECT_EQ(stats.at(2).speechCoverage, 0.5);
    EXPECT_EQ(stats.at(3).takeDominance, 0.0);
    EXPECT_EQ(stats.at(1).takeDominance, 0.5);
    EXPECT_EQ(stats.at(2).takeDominance, 1.0);
    EXPECT_NEAR(stats.at(2).rmsVarianceDB, 0.0, 1e-4);

    const auto single = R::computeChannelStats(
        framesOf(1, [](int64_t) { return std::vector<WindowMetrics>{at(4, -30, true)}; }));
    EXPECT_EQ(single.at(4).takeDominance, 0.0);
    EXPECT_EQ(single.at(4).rmsVarianceDB, 0.0);
}

TEST(ChannelRouteStatsTest, TheFloorIsTheRoomToneWhereverTheTrackSpeaks) {
    // Speech at −20 dB swinging down to −38 dB in its quieter windows, over room tone at −70 dB
    // in the windows without speech; the floor is the room tone as long as a second of it is
    // left, and the quietest window once the speaker talks through (nearly) all of the take.
    struct Case {
        int roomToneWindows;  // of 100
        double floorDB;
    };
    for (const Case& c :
         {Case{100, -70}, Case{40, -70}, Case{7, -70}, Case{4, -70}, Case{3, -70}, Case{0, -38}}) {
        const auto frames = framesOf(100, [&](int64_t i) {
            const bool speech = i >= c.roomToneWindows;
            const double level = !speech ? -70.0 : i % 5 == 0 ? -38.0 : -20.0 + (i % 3);
            return std::vector<WindowMetrics>{at(1, level, speech)};
        });
        const auto stats = R::computeChannelStats(frames);
        EXPECT_NEAR(stats.at(1).noiseFloorDB, c.floorDB, 1e-4) << c.roomToneWindows;
    }
    // Fewer than four windows without speech tell no room tone: the quietest window does,
    // here one of them; a dropout to digital silence counts as −120 dB.
    const auto dropout = framesOf(100, [](int64_t i) {
        return std::vector<WindowMetrics>{i == 50 ? WindowMetrics{1, 0.0f, 0.0f, false}
                                                  : at(1, -20.0 - (i % 7), true)};
    });
    EXPECT_EQ(R::computeChannelStats(dropout).at(1).noiseFloorDB, -120.0);
}

TEST(TakeDefaultTest, CloserMicrophonesTakeTheirSpeakersBlocksFromTheDefault) {
    // Four seconds: Anna in the first two, Bob in the last two. T1 is the default, T2 Anna's
    // lav, T3 a microphone closer to Bob.
    struct Case {
        const char* what;
        double defaultAnna, defaultBob;  // the default's level on each actor
        double bobMic;                   // T3's level on Bob (on Anna: 20 dB below)
        std::vector<int64_t> lavs, booms;
        double louderBy;
        double blockSeconds;
        int64_t anna, bob;  // the tracks expected for the two blocks
        BlockKind bobKind;
    };
    const std::vector<Case> cases{
        {"a second boom alone close to Bob", -6, -14, -6, {2}, {3}, 10, 2, 1, 3, BlockKind::boom},
        {"a boom listed as a lav too", -6, -14, -6, {2, 3}, {3}, 10, 2, 1, 3, BlockKind::lav},
        {"a boom not offered stays out", -6, -14, -6, {2}, {}, 10, 2, 1, 1, BlockKind::mix},
        {"lavs 3 dB above a plant default", -3, -3, 0, {2, 3}, {}, 2, 2, 2, 3, BlockKind::lav},
        {"lavs 3 dB above a boom default", -3, -3, 0, {2, 3}, {}, 10, 2, 1, 1, BlockKind::mix},
        {"lavs level with a plant default", 0, 0, 0, {2, 3}, {}, 2, 2, 1, 1, BlockKind::mix},
        {"blocks of a second", -20, -20, 0, {2, 3}, {}, 10, 1, 2, 3, BlockKind::lav},
    };
    for (const Case& c : cases) {
        const auto frames = framesOf(16, [&](int64_t i) {
            const bool anna = i < 8;
            return std::vector<WindowMetrics>{
                at(1, -20 + (anna ? c.defaultAnna : c.defaultBob), true),
                at(2, anna ? -20 : -40, true), at(3, -20 + c.bobMic - (anna ? 20 : 0), true)};
        });
        const auto stats = R::computeChannelStats(frames);
        for (double start = 0; start < 4; start += c.blockSeconds) {
            const auto source =
                R::chooseSourceForBlock(start, start + c.blockSeconds, 1, c.lavs, frames, 0.25,
                                        c.booms, {}, stats, c.louderBy);
            const bool anna = start < 2;
            EXPECT_EQ(source.track, anna ? c.anna : c.bob) << c.what << " at " << start;
            if (!anna) {
                EXPECT_EQ(source.kind, c.bobKind) << c.what << ": " << source.reason;
            }
        }
    }
}

TEST(MaterialCharacterTest, SpeechRatioAndSwitchRateDecide) {
    EXPECT_EQ(R::detectMaterialCharacter({}, 0.25), MaterialCharacter::standardDialog);
    // 80 windows, speech in 70, switching the loudest track `switches` times.
    auto clip = [](int switches, int speechWindows, int64_t count = 80) {
        return framesOf(count, [=](int64_t i) {
            const bool speech = i < speechWindows;
            const int segment = static_cast<int>(i * (switches + 1) / std::max(speechWindows, 1));
            const int64_t loud = segment % 2 == 0 ? 1 : 2;
            return std::vector<WindowMetrics>{at(1, loud == 1 ? -20 : -30, speech),
                                              at(2, loud == 2 ? -20 : -30, speech)};
        });
    };
    EXPECT_EQ(R::detectMaterialCharacter(clip(3, 70), 0.25), MaterialCharacter::standardDialog);
    EXPECT_EQ(R::detectMaterialCharacter(clip(2, 70), 0.25), MaterialCharacter::interview);
    EXPECT_EQ(R::detectMaterialCharacter(clip(30, 31), 0.25), MaterialCharacter::actionAtmo);
    EXPECT_EQ(R::detectMaterialCharacter(clip(1, 8, 8), 0.25), MaterialCharacter::fastDialog);
    // Only the first minute counts.
    auto long_ = clip(2, 240, 240);
    auto tail = clip(60, 240, 240);
    for (auto& f : tail) long_.emplace_back(f.index + 240, f.perChannel);
    EXPECT_EQ(R::detectMaterialCharacter(long_, 0.25), MaterialCharacter::interview);
    // Equal levels: the lower track is the loudest, so no switch.
    EXPECT_EQ(
        R::detectMaterialCharacter(
            framesOf(80,
                     [](int64_t) {
                         return std::vector<WindowMetrics>{at(2, -20, true), at(1, -20, true)};
                     }),
            0.25),
        MaterialCharacter::interview);
}

TEST(TakeDefaultTest, IsoPassSpeechPassAndWholeWordIso) {
    auto stats = [](int64_t track, double coverage, double variance) {
        return ChannelRouteStats{track, -60, 6, 0.5, coverage, variance};
    };
    R::ChannelStatsMap map{{1, stats(1, 0.30, 2.0)}, {2, stats(2, 0.90, 5.0)}};
    std::vector<ChannelClassification> classes{role(1, ChannelKind::lav, "iXML: ISO 1"),
                                               role(2, ChannelKind::mix, "iXML: Iso Mix")};
    EXPECT_EQ(R::pickTakeDefault({}, map, classes), 1);  // lower spread wins in the iso pass
    EXPECT_EQ(R::pickTakeDefault({2}, map, classes), 2);

    // "Allison" holds "iso" but is no iso track; the speech pass then decides.
    map = {{1, stats(1, 0.30, 1.0)}, {2, stats(2, 0.80, 4.0)}, {3, stats(3, 0.77, 3.0)}};
    classes = {role(1, ChannelKind::lav, "iXML: Lav Allison"), role(2, ChannelKind::boom),
               role(3, ChannelKind::lav)};
    EXPECT_EQ(R::pickTakeDefault({}, map, classes), 3);  // within 0.05: lower spread
    map.at(3).speechCoverage = 0.70;
    EXPECT_EQ(R::pickTakeDefault({}, map, classes), 2);
    map.at(1).speechCoverage = 0.20;
    classes[0].source = "iXML: ISO 1";
    EXPECT_EQ(R::pickTakeDefault({}, map, classes), 2);  // iso below 0.25 does not qualify
    map = {{1, stats(1, 0.3, 1)}, {2, stats(2, 0.39, 1)}};
    EXPECT_EQ(R::pickTakeDefault({}, map, {}), std::nullopt);
}

TEST(TakeDefaultTest, BlocksOnTheDefaultMergeOverrideRescueAndSmooth) {
    // 10 s on T1 at −20 dB: 4 s blocks merge into one.
    auto steady = framesOf(40, [](int64_t) {
        return std::vector<WindowMetrics>{at(1, -20, true), at(2, -40, false)};
    });
    const std::vector<ChannelClassification> classes{role(1, ChannelKind::boom),
                                                     role(2, ChannelKind::lav)};
    auto blocks = R::buildBlocksFromDefault(1, steady, 0.25, classes, {}, 4.0, {});
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].endSeconds, 10.0);
    EXPECT_EQ(blocks[0].kind, BlockKind::mix);
    EXPECT_EQ(blocks[0].reason, "default \xC2\xB7 take-curated source (mean -20.0 dB)");

    // 2–4 s: the lav is 15 dB above the default → override; 6–8 s: the default is silent and the
    // lav speaks → rescue.
    auto varied = framesOf(40, [](int64_t i) {
        if (i >= 8 && i < 16) return std::vector<WindowMetrics>{at(1, -35, true), at(2, -20, true)};
        if (i >= 24 && i < 32)
            return std::vector<WindowMetrics>{at(1, -70, false), at(2, -30, true)};
        return std::vector<WindowMetrics>{at(1, -20, true), at(2, -45, false)};
    });
    blocks = R::buildBlocksFromDefault(1, varied, 0.25, classes, {}, 2.0, {});
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_EQ(blocks[1].activeTrack, 2);
    EXPECT_EQ(blocks[1].kind, BlockKind::lav);
    EXPECT_EQ(blocks[1].reason, "override: lav T2 is +15.0 dB louder than default");
    EXPECT_EQ(blocks[3].reason, "lav rescue: T2 has dialog (-30.0 dB) while default silent");
    for (size_t i = 1; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].startSeconds, blocks[i - 1].endSeconds);
    }

    // A short silence of the default between a 2 s rescue and a 1 s default block: absorbed
    // into the rescue track and merged with it, up to where the default's speech starts.
    auto smoothing = framesOf(18, [](int64_t i) {
        if (i < 8) return std::vector<WindowMetrics>{at(1, -70, false), at(3, -30, true)};
        if (i < 14) return std::vector<WindowMetrics>{at(1, -70, false), at(3, -70, false)};
        return std::vector<WindowMetrics>{at(1, -20, true), at(3, -70, false)};
    });
    const std::vector<ChannelClassification> withT3{role(1, ChannelKind::mix),
                                                    role(3, ChannelKind::lav)};
    blocks = R::buildBlocksFromDefault(1, smoothing, 0.25, withT3, {}, 1.0, {});
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].activeTrack, 3);
    EXPECT_EQ(blocks[0].kind, BlockKind::lav);
    EXPECT_EQ(blocks[0].endSeconds, 3.5);
    EXPECT_EQ(blocks[0].reason.rfind("lav rescue: T3", 0), 0u);
}

TEST(ClippingAndSteadyTracksTest, CleanSpeechIsPreferredAndSteadyTracksNeverWin) {
    // T2 and T3 carry Anna; T3 is 20 dB hotter and clips through her speech. T4 hums loudly
    // and never speaks. T1 is the boom.
    auto clipped = [](WindowMetrics m) {
        m.clipped = true;
        return m;
    };
    const auto frames = framesOf(40, [&](int64_t i) {
        const bool anna = i < 30;
        const bool clipsHere = anna && i % 3 != 0;  // quieter syllables do not clip
        WindowMetrics hot = at(3, anna ? -2 : -40, anna);
        return std::vector<WindowMetrics>{at(1, anna ? -34 : -62, anna), at(2, anna ? -22 : -60, anna),
                                          clipsHere ? clipped(hot) : hot, at(4, -30, false)};
    });
    const auto stats = R::computeChannelStats(frames);
    EXPECT_NEAR(stats.at(3).clippedSpeechShare, 20.0 / 30.0, 1e-9);
    EXPECT_TRUE(R::isClipping(stats.at(3)));
    EXPECT_FALSE(R::isClipping(stats.at(2)));

    // Window by window: the clean lav, also where the hot one does not clip.
    const std::vector<int64_t> booms{1}, lavs{2, 3, 4};
    for (int64_t i : {0, 1}) {
        const auto outcome = R::decideOneWindow(frames[static_cast<size_t>(i)], booms, lavs, {},
                                                {}, stats, std::nullopt, {}, {});
        EXPECT_EQ(outcome.activeTrack, 2) << i;
    }
    // Only the hot lav speaks: it is better than nothing.
    const auto alone = R::decideOneWindow(PerWindowFrame(0, {clipped(at(3, -2, true))}), {}, lavs,
                                          {}, {}, stats, std::nullopt, {}, {});
    EXPECT_EQ(alone.activeTrack, 3);
    // Nobody speaks and there is no boom or mix: the silence stays on a track that speaks
    // somewhere in the take, not on the louder hum.
    const auto quiet = R::decideOneWindow(frames[35], {}, lavs, {}, {}, stats, std::nullopt, {}, {});
    EXPECT_EQ(quiet.kind, BlockKind::silence);
    EXPECT_NE(quiet.activeTrack, 4);

    // The hot lav has as much speech as the clean one but never becomes the take default.
    const std::vector<ChannelClassification> classes{
        role(1, ChannelKind::boom), role(2, ChannelKind::lav, "iXML: Lav - Anna", "anna"),
        role(3, ChannelKind::lav, "iXML: Lav - Anna 2", "anna 2"), role(4, ChannelKind::unknown)};
    R::ChannelStatsMap onlyLavs{{2, stats.at(2)}, {3, stats.at(3)}};
    onlyLavs.at(3).rmsVarianceDB = 0;  // steadier than the clean lav, which used to win
    EXPECT_EQ(R::pickTakeDefault({}, onlyLavs, classes), 2);
    EXPECT_EQ(R::pickTakeDefault({3}, onlyLavs, classes), 3);  // the only candidate

    // On the boom as default: the hot lav never overrides it, the clean one does; the hum,
    // loud while the default is silent, rescues nothing.
    const auto blocks = R::buildBlocksFromDefault(1, frames, 0.25, classes, stats, 2.0, {});
    for (const auto& block : blocks) {
        EXPECT_NE(block.activeTrack, 3) << block.reason;
        EXPECT_NE(block.activeTrack, 4) << block.reason;
    }
    EXPECT_EQ(blocks.front().activeTrack, 2);
    EXPECT_EQ(blocks.front().reason.rfind("override: lav T2", 0), 0u);
    EXPECT_EQ(R::chooseSourceForBlock(8, 10, 1, {4}, frames, 0.25, {}).kind, BlockKind::silence);
}

TEST(PerWindowTest, ScoresMultiSpeakerCasesAndFallback) {
    const R::ChannelStatsMap stats{{1, {1, -80, 6, 0, 1, 0}},
                                   {2, {2, -60, 6, 0, 1, 0}},
                                   {3, {3, -60, 6, 0, 1, 0}},
                                   {4, {4, -60, 6, 0, 1, 0}}};
    const std::vector<int64_t> booms{1}, lavs{2, 3}, mixes{4};
    const std::map<int64_t, std::string> speakers{{2, "anna"}, {3, "bob"}};
    auto decide = [&](std::vector<WindowMetrics> entries, const std::vector<int64_t>& mix,
                      const std::map<int64_t, std::string>& who,
                      std::set<int64_t> candidates = {}) {
        return R::decideOneWindow(PerWindowFrame(0, std::move(entries)), booms, lavs, mix, who,
                                  stats, std::nullopt, {}, candidates);
    };

    auto boomOnly = decide({at(1, -20, true)}, mixes, speakers);
    EXPECT_EQ(boomOnly.activeTrack, 1);
    EXPECT_EQ(boomOnly.kind, BlockKind::boom);
    EXPECT_EQ(boomOnly.reason, "score -10.0 [rms -20.0 \xC2\xB7 snr +60.0 \xC2\xB7 clean +0.0]");

    auto floor = decide({at(2, -46, true)}, mixes, speakers);
    EXPECT_EQ(floor.activeTrack, 1);
    EXPECT_EQ(floor.kind, BlockKind::silence);
    EXPECT_EQ(floor.reason, "no speech above floor \xE2\x80\x94 keeping fallback track");

    auto warn = decide({at(2, -22, true), at(3, -25, true)}, {}, speakers);
    EXPECT_EQ(warn.kind, BlockKind::multiActiveWarn);
    EXPECT_EQ(warn.activeTrack, 2);
    EXPECT_EQ(warn.secondaryTrack, 3);

    auto toMix = decide({at(2, -22, true), at(3, -25, true), at(4, -30, true)}, mixes, speakers);
    EXPECT_EQ(toMix.activeTrack, 4);
    EXPECT_EQ(toMix.kind, BlockKind::mix);
    EXPECT_EQ(toMix.reason, "multi-speaker (anna + bob) \xE2\x86\x92 Mix");
    auto unnamed = decide({at(2, -22, true), at(3, -25, true), at(4, -30, true)}, mixes, {});
    EXPECT_EQ(unnamed.reason,
              "multi-speaker (RMS-similar lavs \xCE\x94"
              "3.0 dB) \xE2\x86\x92 Mix");

    auto bleed = decide({at(2, -22, true), at(3, -25, true)}, {}, {{2, "anna"}, {3, "anna"}});
    EXPECT_EQ(bleed.activeTrack, 2);
    EXPECT_EQ(bleed.kind, BlockKind::lav);
    EXPECT_EQ(bleed.reason,
              "two lavs (anna) \xE2\x80\x94 bleed \xCE\x94"
              "3.0 dB");

    // 7 dB apart: scores decide, and the clean boom beats the louder but noisy lav.
    R::ChannelStatsMap noisyLav = stats;
    noisyLav[2].noiseFloorDB = -30;
    auto clean = R::decideOneWindow(
        PerWindowFrame(0, {at(1, -28, true), at(2, -20, true), at(3, -27, true)}), booms, lavs, {},
        speakers, noisyLav, std::nullopt, {}, {});
    EXPECT_EQ(clean.activeTrack, 1);
    EXPECT_EQ(
        decide({at(1, -28, true), at(2, -20, true), at(3, -27, true)}, {}, speakers).activeTrack,
        2);

    // A track outside the candidates is never chosen, not even as fallback.
    auto excluded = R::decideOneWindow(PerWindowFrame(0, {at(5, -20, false), at(6, -30, false)}),
                                       {}, {}, {}, {}, stats, std::nullopt, {}, {6});
    EXPECT_EQ(excluded.activeTrack, 6);
    EXPECT_EQ(R::decideOneWindow(PerWindowFrame(0, {}), {}, {}, {}, {}, stats, std::nullopt, {}, {})
                  .activeTrack,
              0);
}

TEST(ActiveTracksTest, AShareOfTheRoutedSpeechOrTheOnlyCopyOfALineKeepsATrackActive) {
    // 40 s of windows. Anna speaks on T1 throughout except 0–2 s, where only T3 carries a
    // line (its wearer's, or Anna's before her lav came on) and T2 hears it as bleed, 20 dB
    // below Bob's level on T2 (its own speaker, who speaks 20–40 s).
    auto frames = [](bool t1CarriesTheStart) {
        return framesOf(160, [=](int64_t i) {
            const bool start = i < 8, bob = i >= 80;
            return std::vector<WindowMetrics>{
                at(1, start && !t1CarriesTheStart ? -80 : -20, !start || t1CarriesTheStart),
                at(2, bob ? -20 : -40, bob || start), at(3, start ? -10 : -30, true)};
        });
    };
    auto block = [](double from, double to, int64_t track, BlockKind kind = BlockKind::lav) {
        return BlockDecision{from, to, track, std::nullopt, kind, 1.0, 0.0, ""};
    };
    struct Case {
        const char* what;
        bool t1CarriesTheStart;
        std::vector<BlockDecision> blocks;
        std::set<int64_t> active;
    };
    const std::vector<Case> cases{
        {"T3's two seconds are the only copy of that line", false,
         {block(0, 2, 3), block(2, 20, 1), block(20, 40, 2)}, {1, 2, 3}},
        {"T1 carries the line too: T3 is not kept for two seconds", true,
         {block(0, 2, 3), block(2, 20, 1), block(20, 40, 2)}, {1, 2}},
        {"a routed silence counts for nothing", false,
         {block(0, 2, 1, BlockKind::silence), block(2, 20, 1), block(20, 40, 2)}, {1, 2}},
        {"a short line that T3 alone carries", false,
         {block(0, 0.25, 3), block(0.25, 20, 1), block(20, 40, 2)}, {1, 2}},
        {"without routed speech, every routed track", false,
         {block(0, 40, 1, BlockKind::silence), block(40, 40, 2, BlockKind::silence)}, {1, 2}},
    };
    for (const Case& c : cases) {
        const auto f = frames(c.t1CarriesTheStart);
        EXPECT_EQ(R::activeTracks(c.blocks, f, 0.25, R::computeChannelStats(f)), c.active)
            << c.what;
    }
}

// One window per letter: A, B, C… choose tracks 1, 2, 3… as lavs, S is silence on track 1, M
// the mix on track 5 and W a two-lav warning on tracks 3 and 4.
R::WindowDecisions decisions(const std::string& pattern) {
    R::WindowDecisions out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        R::PerWindowOutcome outcome{c - 'A' + 1, std::nullopt, BlockKind::lav, std::string(1, c)};
        if (c == 'W') outcome = {3, 4, BlockKind::multiActiveWarn, "W"};
        if (c == 'S') outcome = {1, std::nullopt, BlockKind::silence, "S"};
        if (c == 'M') outcome = {5, std::nullopt, BlockKind::mix, "M"};
        out.emplace_back(static_cast<int64_t>(i), outcome);
    }
    return out;
}

// The blocks as letters, one per window, to compare with the pattern they came from.
std::string lettersOf(const std::vector<BlockDecision>& blocks) {
    std::string out;
    for (const auto& block : blocks) {
        out += std::string(static_cast<size_t>(std::llround(block.durationSeconds() * 4)),
                           block.reason.front());
    }
    return out;
}

TEST(ConsolidationTest, ShortRunsJoinDialogueAndDialogueIsNeverFoldedIntoSilence) {
    struct Case {
        const char* windows;
        double minBlock;
        const char* blocks;
    };
    const Case cases[] = {
        // A short run inside one speaker's line is absorbed; the line stays one block.
        {"AAAAAAAABAAAAAAAA", 2.0, "AAAAAAAAAAAAAAAAA"},
        {"BAAAAAAAA", 2.0, "AAAAAAAAA"},  // at the start, a short run joins the line after it
        {"SBAAAAAAAA", 2.0, "SAAAAAAAAA"},  // the first run stands, however short
        {"AAAAWWW", 0.5, "AAAAAAA"},      // a warning needs 1 s to stand
        {"AAAAWWWW", 0.5, "AAAAWWWW"},
        // Short pauses inside dialogue stay with the speaker; a long silence stands.
        {"SSSSSSSSAAAAAAAASSAAAAAAAASSSSSSSS", 2.0, "SSSSSSSSAAAAAAAAAAAAAAAAAASSSSSSSS"},
        // Two people over each other after a silence: mix, lav and warning windows too short
        // to stand alone are one dialogue block, routed as most of them are, never silence.
        {"SSSSSSSSMMMBMMMWWMMMCMMMMSSSSSSSS", 2.0, "SSSSSSSSMMMMMMMMMMMMMMMMMSSSSSSSS"},
        // A short line before a long one joins it; a short line alone stands.
        {"SSSSSSSSBBAAAAAAAASSSSSSSSCCSSSSSSSS", 2.0, "SSSSSSSSAAAAAAAAAASSSSSSSSCCSSSSSSSS"},
    };
    for (const auto& c : cases) {
        const auto blocks = R::consolidateRuns(decisions(c.windows), 0.25, c.minBlock);
        EXPECT_EQ(lettersOf(blocks), c.blocks) << c.windows;
        for (size_t i = 1; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].startSeconds, blocks[i - 1].endSeconds) << c.windows;
            EXPECT_FALSE(blocks[i].activeTrack == blocks[i - 1].activeTrack &&
                         blocks[i].kind == blocks[i - 1].kind)
                << c.windows << ": neighbours with one choice are one block";
        }
    }
    EXPECT_TRUE(R::consolidateRuns({}, 0.25, 2.0).empty());

    // Windows that choose the same track differ in their score text; they still form one run,
    // which keeps its first window's reason.
    auto scored = decisions("AAAAAAAABBBBBBBB");
    for (auto& [idx, outcome] : scored) outcome.reason = "score " + std::to_string(idx);
    const auto blocks = R::consolidateRuns(scored, 0.25, 2.0);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].activeTrack, 2);
    EXPECT_EQ(blocks[1].startSeconds, 2.0);
    EXPECT_EQ(blocks[1].reason, "score 8");
}

TEST(SnappingTest, BoundariesMoveToTheNearestSilenceAndStayInsideTheirNeighbours) {
    auto silentAt = [](std::set<int64_t> silent) {
        return framesOf(40, [=](int64_t i) {
            return std::vector<WindowMetrics>{at(1, -20, !silent.contains(i))};
        });
    };
    auto twoBlocks = [](double cut) {
        return std::vector<BlockDecision>{{0, cut, 1, std::nullopt, BlockKind::lav, 1, 0, "a"},
                                          {cut, 10, 2, std::nullopt, BlockKind::lav, 1, 0, "b"}};
    };
    auto snapped = R::snapBoundariesToSilence(twoBlocks(5.0), silentAt({18, 22}), 0.25, 0.5, {});
    EXPECT_EQ(snapped[0].endSeconds, 4.5);
    EXPECT_EQ(snapped[1].startSeconds, 4.5);
    snapped = R::snapBoundariesToSilence(twoBlocks(5.0), silentAt({23}), 0.25, 0.5, {});
    EXPECT_EQ(snapped[0].endSeconds, 5.0);
    // A dialogue stem at −50 dBFS makes window 21 silent although the track has speech.
    StemMetrics stems;
    stems.dialogPerWindowRMS.assign(40, 0.5f);
    stems.dialogPerWindowRMS[21] = linear(-50);
    snapped = R::snapBoundariesToSilence(twoBlocks(5.0), silentAt({}), 0.25, 0.5, stems);
    EXPECT_EQ(snapped[0].endSeconds, 5.25);

    // A 0.25 s block between two boundaries: snapping must not empty or invert it.
    std::vector<BlockDecision> tight{{0, 5.0, 1, std::nullopt, BlockKind::lav, 1, 0, "a"},
                                     {5.0, 5.25, 2, std::nullopt, BlockKind::lav, 1, 0, "b"},
                                     {5.25, 10, 1, std::nullopt, BlockKind::lav, 1, 0, "c"}};
    snapped = R::snapBoundariesToSilence(tight, silentAt({19, 23}), 0.25, 0.5, {});
    for (const auto& block : snapped) EXPECT_GT(block.durationSeconds(), 0) << block.reason;
    for (size_t i = 1; i < snapped.size(); ++i) {
        EXPECT_EQ(snapped[i].startSeconds, snapped[i - 1].endSeconds);
    }
    // Near the end the search stops at the last frame.
    snapped = R::snapBoundariesToSilence(twoBlocks(9.75), silentAt({39}), 0.25, 0.5, {});
    EXPECT_EQ(snapped[0].endSeconds, 9.75);
}

TEST(ComputeBlocksTest, GainPassAndEmptyStemFallback) {
    ::korvel::testing::ScopedTempFolder folder;
    EXPECT_TRUE(
        R::computeBlocks({}, 0.25, {}, {}, std::nullopt, {}, folder / "r.txt").blocks.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "r.txt"));

    // One steady speech track (take default) whose peak is `peak` dBFS.
    auto single = [](double peak) {
        return framesOf(
            40, [=](int64_t) { return std::vector<WindowMetrics>{at(1, peak - 10, true, peak)}; });
    };
    const std::vector<ChannelClassification> classes{role(1, ChannelKind::boom)};
    const SmartAudioBlockSettings defaults;
    auto gainFor = [&](double peak, const std::optional<StemMetrics>& stems = std::nullopt) {
        const auto result =
            R::computeBlocks(single(peak), 0.25, classes, defaults, stems, {}, std::nullopt);
        EXPECT_EQ(result.blocks.size(), 1u);
        return result.blocks.at(0);
    };
    EXPECT_NEAR(gainFor(-20).gainMultiplier, 3.981, 0.001);
    EXPECT_NEAR(gainFor(-5).gainMultiplier, 1.0, 1e-9);
    EXPECT_NEAR(gainFor(-1e-7).gainMultiplier, std::pow(10.0, -1.0 / 20), 1e-6);
    EXPECT_NEAR(gainFor(-5).peakDB, -5.0, 1e-4);

    // A silent dialogue stem boosts by the limit; an empty one (a failed separation) must not:
    // the block is measured on its track.
    StemMetrics silentStem;
    silentStem.dialogPerWindowPeak.assign(40, 0.0f);
    EXPECT_NEAR(gainFor(-5, silentStem).gainMultiplier, 3.981, 0.001);
    EXPECT_NEAR(gainFor(-5, StemMetrics{}).gainMultiplier, 1.0, 1e-9);

    SmartAudioBlockSettings noTarget;
    noTarget.loudnessTargetDB = 0;
    const auto flat =
        R::computeBlocks(single(-30), 0.25, classes, noTarget, std::nullopt, {}, std::nullopt);
    EXPECT_EQ(flat.blocks.at(0).gainMultiplier, 1.0);
    EXPECT_NEAR(flat.blocks.at(0).peakDB, -30.0, 1e-4);
}

TEST(OverridesTest, OverridesCutRoutedBlocksAndStandAsLavBlocks) {
    auto block = [](double s, double e, int64_t track, std::string reason = "r") {
        return BlockDecision{s, e, track, std::nullopt, BlockKind::mix, 2.0, -3, std::move(reason)};
    };
    auto over = [](double s, double e, int64_t track) {
        return BlockOverride{Uuid::random(), s, e, track};
    };
    const std::vector<BlockDecision> routed{block(0, 10, 1), block(10, 12, 0)};
    EXPECT_EQ(R::applyOverrides(routed, {}), routed);

    auto out = R::applyOverrides({block(0, 10, 1)}, {over(4, 6, 2)});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], block(0, 4, 1));
    EXPECT_EQ(out[1], (BlockDecision{4, 6, 2, std::nullopt, BlockKind::lav, 1.0, 0.0,
                                     "manual override \xE2\x86\x92 T2"}));
    EXPECT_EQ(out[2], block(6, 10, 1));

    out = R::applyOverrides({block(0, 10, 1)}, {over(4, 8, 3), over(2, 6, 2)});
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].endSeconds, 2);
    EXPECT_EQ(out[1].activeTrack, 2);
    EXPECT_EQ(out[2].activeTrack, 3);
    EXPECT_EQ(out[3], block(8, 10, 1));

    out = R::applyOverrides({block(5, 10, 1), block(10, 12, 0)}, {over(0, 5, 2), over(20, 25, 3)});
    ASSERT_EQ(out.size(), 3u);  // touching ranges do not cut; the track-0 block goes
    EXPECT_EQ(out[0].activeTrack, 2);
    EXPECT_EQ(out[1], block(5, 10, 1));
    EXPECT_EQ(out[2].startSeconds, 20);

    const auto same = over(3, 4, 5);
    const auto sameStart = over(3, 5, 6);
    out = R::applyOverrides({}, {same, sameStart});
    EXPECT_EQ(out[0].activeTrack, 5);
    EXPECT_EQ(out[1].activeTrack, 6);

    const auto segments =
        R::toLegacyWindowedSegments({block(0, 2, 2), block(2, 3, 0), block(3, 5, 2)});
    EXPECT_EQ(segments, (std::vector<WindowedBestSegment>{{0, 2, 2}, {3, 5, 2}}));
}

using testing::readText;

TEST(RoutingReportTest, GoldenReportOfAPerWindowRunAndAccumulatedTakeDefaultRuns) {
    ::korvel::testing::ScopedTempFolder folder;
    const auto report = folder / "korvel_routing_debug.txt";
    const std::vector<ChannelClassification> classes{
        role(1, ChannelKind::boom, "iXML: Boom"),
        role(2, ChannelKind::lav, "iXML: Lav - Anna", "anna"),
        role(3, ChannelKind::lav, "iXML: Lav - Bob", "bob"),
        role(4, ChannelKind::mix, "iXML: Mix", "")};
    // 120 windows: the boom speaks, then Anna, then both lavs at once, then nobody; no track
    // speaks in 40 % of the take, so the windows are decided one by one.
    const auto frames = framesOf(120, [](int64_t i) {
        const bool boom = i < 36, anna = i >= 36 && i < 72, bob = i >= 54 && i < 90;
        return std::vector<WindowMetrics>{at(1, boom ? -24 : -50, boom),
                                          at(2, anna ? -18 : -55, anna),
                                          at(3, bob ? -21 : -55, bob), at(4, -60, false)};
    });

    // A take-default run before any per-window run starts the report with its blocks.
    const auto steady =
        framesOf(40, [](int64_t) { return std::vector<WindowMetrics>{at(1, -20, true)}; });
    R::computeBlocks(steady, 0.25, {role(1, ChannelKind::boom, "iXML: Boom")}, {}, std::nullopt, {},
                     report);
    ASSERT_TRUE(std::filesystem::exists(report));
    EXPECT_EQ(readText(report).rfind("\n=== FINAL CONSOLIDATED BLOCKS", 0), 0u);
    EXPECT_NE(readText(report).find("Take-default: T1 (iXML: Boom)"), std::string::npos);

    R::computeBlocks(frames, 0.25, classes, {}, std::nullopt, {1, 2, 3, 4}, report);
    const std::string golden = readText(std::filesystem::path(KORVEL_TEST_FIXTURES) /
                                        "smart_audio" / "routing_report.txt");
    EXPECT_EQ(readText(report), golden);

    R::computeBlocks(steady, 0.25, {role(1, ChannelKind::boom, "iXML: Boom")}, {}, std::nullopt, {},
                     report);
    R::computeBlocks(steady, 0.25, {role(1, ChannelKind::boom, "iXML: Boom")}, {}, std::nullopt, {},
                     report);
    const std::string text = readText(report);
    size_t finals = 0;
    for (size_t at = text.find("=== FINAL"); at != std::string::npos;
         at = text.find("=== FINAL", at + 1)) {
        ++finals;
    }
    EXPECT_EQ(finals, 3u);
    EXPECT_EQ(text.find("=== Smart-Audio routing diagnostic ==="),
              text.rfind("=== Smart-Audio routing diagnostic ==="));
    EXPECT_NE(text.find("Take-default: T1 (iXML: Boom)"), std::string::npos);
}

}  // namespace
}  // namespace korvel
