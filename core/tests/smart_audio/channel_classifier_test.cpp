#include "core/services/smart_audio/channel_classifier.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

using Names = std::vector<IXMLTrack>;

struct NamedCase {
    std::string name;
    ChannelKind kind;
    float confidence;
    std::optional<std::string> speaker;
    bool preMixed;
};

TEST(ChannelClassifierTest, TrackNamesGiveKindSpeakerAndPreMix) {
    const NamedCase cases[] = {
        {"Boom", ChannelKind::boom, 0.95f, std::nullopt, false},
        {"Lav Anna", ChannelKind::lav, 0.95f, std::nullopt, false},
        {"Lav - Bob", ChannelKind::lav, 0.95f, "bob", false},
        {"Mix L", ChannelKind::mix, 0.95f, std::nullopt, true},
        {"Anna (Lav)", ChannelKind::lav, 0.95f, std::nullopt, false},
        {"Lav (Carol)", ChannelKind::lav, 0.95f, "carol", false},
        {"Tom", ChannelKind::unknown, 0.4f, "tom", false},
        {"Radio 1", ChannelKind::unknown, 0.4f, "radio 1", false},
        {"Wireless: Dana  Smith", ChannelKind::lav, 0.95f, "dana smith", false},
        {"Schoeps \xE2\x80\x94 Eve", ChannelKind::boom, 0.95f, "eve", false},
        {"Boom Mix", ChannelKind::boom, 0.95f, std::nullopt, true},
    };
    for (const auto& c : cases) {
        const auto result = ChannelClassifier::classify(1, Names{{1, c.name}}, {});
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(result[0].kind, c.kind) << c.name;
        EXPECT_FLOAT_EQ(result[0].confidence, c.confidence) << c.name;
        EXPECT_EQ(result[0].speakerName, c.speaker) << c.name;
        EXPECT_EQ(result[0].isPreMixed, c.preMixed) << c.name;
    }
    const auto tom = ChannelClassifier::classify(1, Names{{1, "Tom"}}, {});
    EXPECT_EQ(tom[0].source, "iXML: Tom (no role keyword \xE2\x80\x94 treated as unknown)");
    EXPECT_EQ(ChannelClassifier::classify(1, Names{{1, "Boom"}}, {})[0].source, "iXML: Boom");
}

TEST(ChannelClassifierTest, HeuristicsWithoutNames) {
    const auto two = ChannelClassifier::classify(2, {}, {});
    ASSERT_EQ(two.size(), 2u);
    for (const auto& c : two) {
        EXPECT_EQ(c.kind, ChannelKind::unknown);
        EXPECT_FLOAT_EQ(c.confidence, 0.3f);
        EXPECT_EQ(c.source, "Heuristic: 2-ch file \xE2\x80\x94 no role to assign");
    }

    std::vector<ChannelStats> stats;
    for (int64_t ch = 1; ch <= 8; ++ch) {
        stats.push_back({ch, 0.05f, 0.5f, ch % 2 == 0 ? 0.25f : 0.05f, 10, 0.5f});
    }
    const auto eight = ChannelClassifier::classify(8, {}, stats);
    ASSERT_EQ(eight.size(), 8u);
    EXPECT_EQ(eight[0].kind, ChannelKind::mix);
    EXPECT_EQ(eight[0].source,
              "Heuristic: ch 1 of multitrack \xE2\x86\x92 Mix (recorder convention)");
    EXPECT_EQ(eight[1].kind, ChannelKind::lav);  // demoted: only one mix
    EXPECT_FLOAT_EQ(eight[1].confidence, 0.5f);
    EXPECT_EQ(eight[2].kind, ChannelKind::lav);
    EXPECT_EQ(eight[2].source, "Heuristic: narrow spectrum \xE2\x86\x92 Lav");
    EXPECT_EQ(eight[3].kind, ChannelKind::boom);
    EXPECT_EQ(eight[3].source, "Heuristic: wide spectrum \xE2\x86\x92 Boom");

    stats[0].averageRMS = 0.00005f;
    const auto quietFirst = ChannelClassifier::classify(8, {}, stats);
    EXPECT_EQ(quietFirst[0].kind, ChannelKind::lav);
    EXPECT_EQ(quietFirst[0].source, "Heuristic: very low level on ch 1");
    EXPECT_EQ(quietFirst[1].kind, ChannelKind::mix);  // the only mix now
    EXPECT_TRUE(ChannelClassifier::classify(0, {}, {}).empty());
}

TEST(ChannelClassifierTest, PartialNamesBlankNamesDuplicatesAndNamedMixes) {
    const auto partial = ChannelClassifier::classify(
        3, Names{{1, "Boom"}, {2, "   "}, {3, "x"}, {3, "Lav - Zoe"}}, {});
    EXPECT_EQ(partial[0].kind, ChannelKind::boom);
    EXPECT_EQ(partial[1].kind, ChannelKind::lav);  // blank name: heuristic with names elsewhere
    EXPECT_EQ(partial[1].source, "Heuristic: no iXML on this ch \xE2\x80\x94 defaulting to Lav");
    EXPECT_EQ(partial[2].speakerName, "zoe");  // the later entry for channel 3 wins

    // Names win over conventions: both named mixes are mixes, and with a named mix the
    // unnamed channels 1 and 2 of a multitrack file are not taken for the mix.
    std::vector<ChannelStats> level(6);
    for (size_t i = 0; i < level.size(); ++i) level[i] = {static_cast<int64_t>(i) + 1, 0.05f, 0.3f, 0.05f, 12, 0.5f};
    const auto named = ChannelClassifier::classify(
        6, Names{{3, "Lav - Ann"}, {4, "Lav - Bob"}, {5, "Mix L"}, {6, "Mix R"}}, level);
    for (size_t i : {0u, 1u}) {
        EXPECT_EQ(named[i].kind, ChannelKind::lav) << i;
        EXPECT_EQ(named[i].source, "Heuristic: no iXML on this ch \xE2\x80\x94 defaulting to Lav");
    }
    for (size_t i : {4u, 5u}) {
        EXPECT_EQ(named[i].kind, ChannelKind::mix) << i;
        EXPECT_FLOAT_EQ(named[i].confidence, 0.95f);
        EXPECT_TRUE(named[i].isPreMixed);
        EXPECT_EQ(named[i].source, std::string("iXML: Mix ") + (i == 4 ? "L" : "R"));
    }
    // Without a named mix the convention still holds, and only its first track stays the mix.
    const auto lavsOnly =
        ChannelClassifier::classify(6, Names{{3, "Lav - Ann"}, {4, "Lav - Bob"}}, level);
    EXPECT_EQ(lavsOnly[0].kind, ChannelKind::mix);
    EXPECT_EQ(lavsOnly[1].kind, ChannelKind::lav);
    EXPECT_EQ(lavsOnly[1].source,
              "Heuristic: ch 2 of multitrack \xE2\x86\x92 Mix (recorder convention) (demoted: "
              "another track is Mix)");
}

}  // namespace
}  // namespace korvel
