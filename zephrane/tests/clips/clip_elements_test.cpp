// The clip elements, their item choices and the retiming, transition and reserved
// elements: the texts they read and write, their defaults and their version gates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "elements/element_io.h"
#include "support/element_checks.h"
#include "support/fcpxml_dtd.h"
#include "zephrane/model/clips/anchor_item.h"
#include "zephrane/model/clips/audition_item.h"
#include "zephrane/model/clips/clip_item.h"
#include "zephrane/model/clips/mc_angle.h"
#include "zephrane/model/clips/mc_angle_item.h"
#include "zephrane/model/clips/mute.h"
#include "zephrane/model/clips/sync_clip_item.h"
#include "zephrane/model/containers/spine_item.h"
#include "zephrane/model/resources/multicam.h"

namespace zephrane {
namespace {

using testing::readError;
using testing::readXML;
using testing::writeXML;
using V = FCPXMLVersion;

/// One element text read as T and written back for a version.
struct RoundTrip {
    std::string read;
    std::string written;
    V version = V::v1_14;
};

template <class T>
void expectRoundTrips(const std::vector<RoundTrip>& cases) {
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.read);
        EXPECT_EQ(writeXML(readXML<T>(c.read), c.version), c.written);
    }
}

TEST(ClipElementsTest, ReadTextsWriteBackInTheirCanonicalForm) {
    expectRoundTrips<Audio>({
        {R"(<audio ref="r1" srcCh="1 , 2" duration="5s"/>)",
         R"(<audio ref="r1" duration="5s" srcCh="1, 2"/>)"},
        {R"(<audio ref="r1" duration="5s" srcCh="1,,2" outCh="L,R"/>)",
         R"(<audio ref="r1" duration="5s" srcCh="1, 2" outCh="L, R"/>)"},
        {R"(<audio ref="r1" duration="5s" srcCh="" srcID="1" enabled="1"/>)",
         R"(<audio ref="r1" duration="5s"/>)"},
        {R"(<audio ref="r1" duration="5s" srcID="2" enabled="0" lane="-1"/>)",
         R"(<audio ref="r1" lane="-1" duration="5s" enabled="0" srcID="2"/>)"},
    });
    expectRoundTrips<AssetClip>({
        {R"(<asset-clip ref="r2" srcEnable="all" videoRole="video" enabled="1"/>)",
         R"(<asset-clip ref="r2"/>)"},
        {R"(<asset-clip ref="r2" srcEnable="audio" enabled="0" duration="3s"/>)",
         R"(<asset-clip ref="r2" duration="3s" enabled="0" srcEnable="audio"/>)"},
    });
    // Video writes its attributes in the format's own order, whatever the text's order.
    expectRoundTrips<Video>({
        {R"(<video role="titles" srcID="2" enabled="0" duration="4s" start="1s" ref="r3" offset="2s" name="V" lane="1"/>)",
         R"(<video lane="1" name="V" offset="2s" ref="r3" start="1s" duration="4s" enabled="0" srcID="2" role="titles"/>)"},
        {R"(<video ref="r3" duration="4s" role="video" srcID="1"/>)",
         R"(<video ref="r3" duration="4s"/>)"},
    });
    expectRoundTrips<MCClip>({
        {R"(<mc-clip ref="r5" duration="10s" srcEnable="all" enabled="1"/>)",
         R"(<mc-clip ref="r5" duration="10s"/>)"},
        {R"(<mc-clip ref="r5" duration="10s" srcEnable="video"/>)",
         R"(<mc-clip ref="r5" duration="10s" srcEnable="video"/>)"},
    });
    expectRoundTrips<MCSource>({
        {R"(<mc-source angleID="a" srcEnable="all"/>)", R"(<mc-source angleID="a"/>)"},
        {R"(<mc-source angleID="a" srcEnable="none"/>)",
         R"(<mc-source angleID="a" srcEnable="none"/>)"},
    });
    expectRoundTrips<RefClip>({
        {R"(<ref-clip ref="r6" duration="2s" srcEnable="all" useAudioSubroles="0"/>)",
         R"(<ref-clip ref="r6" duration="2s"/>)"},
        {R"(<ref-clip ref="r6" duration="2s" useAudioSubroles="1" srcEnable="audio"/>)",
         R"(<ref-clip ref="r6" duration="2s" srcEnable="audio" useAudioSubroles="1"/>)"},
    });
    expectRoundTrips<Timept>({
        // Read without interp, written without it; a stored smooth2 is written.
        {R"(<timept time="0s" value="0s"/>)", R"(<timept time="0s" value="0s"/>)"},
    });
    expectRoundTrips<TimeMap>({
        {R"(<timeMap frameSampling="optical-flow-frc" preservesPitch="0"/>)",
         R"(<timeMap frameSampling="optical-flow-frc" preservesPitch="0"/>)"},
        // A version without optical flow FRC gets no frameSampling (its reader sees floor).
        {R"(<timeMap frameSampling="optical-flow-frc"/>)", R"(<timeMap/>)", V::v1_11},
        {R"(<timeMap frameSampling="optical-flow-frc"/>)",
         R"(<timeMap frameSampling="optical-flow-frc"/>)", V::v1_12},
    });
    expectRoundTrips<Mute>({
        {R"(<mute/>)", R"(<mute/>)", V::v1_6},
        {R"(<mute start="0s"><fadeIn type="easeIn" duration="1s"/><fadeOut duration="1s"/></mute>)",
         R"(<mute start="0s"><fadeIn type="easeIn" duration="1s"/><fadeOut duration="1s"/></mute>)"},
    });
    expectRoundTrips<Reserved>({
        {R"(<reserved/>)", R"(<reserved/>)"},
        {R"(<reserved>a &amp; b<x k="1"/>c<y/></reserved>)",
         R"(<reserved>a &amp; b<x k="1"/>c<y/></reserved>)"},
    });
    expectRoundTrips<Transition>({
        {R"(<transition duration="2s"><filter-video ref="r1" name="Cross"/><marker start="1s" value="m"/>)"
         R"(<marker start="2s" value="n"/><reserved>opaque</reserved></transition>)",
         R"(<transition duration="2s"><filter-video ref="r1" name="Cross"/><marker start="1s" value="m"/>)"
         R"(<marker start="2s" value="n"/><reserved>opaque</reserved></transition>)"},
    });
}

TEST(ClipElementsTest, BuiltElementsWriteOnlyWhatTheyHold) {
    EXPECT_EQ(writeXML(Gap(), V::v1_6), R"(<gap duration="0s"/>)");
    EXPECT_EQ(writeXML(Timept(Time(1, 1), Time(2, 1), Timept::InterpolationType::smooth2,
                              std::nullopt, std::nullopt)),
              R"(<timept time="1s" value="2s" interp="smooth2"/>)");
    EXPECT_EQ(writeXML(TimeMap(FrameSampling::floor, true, {})), R"(<timeMap/>)");
    EXPECT_EQ(writeXML(MCSource("angle_cam_a", MCSource::SrcEnable::all, AdjustVideo())),
              R"(<mc-source angleID="angle_cam_a"/>)");
    EXPECT_EQ(writeXML(Transition(std::nullopt, std::nullopt, Time(2, 1), std::nullopt,
                                  std::nullopt, {}, std::nullopt, std::nullopt)),
              R"(<transition duration="2s"/>)");
    Clip clip;
    clip.duration = Time(5, 1);
    clip.item = ClipItem(Gap());
    EXPECT_EQ(writeXML(clip), R"(<clip duration="5s"><gap duration="0s"/></clip>)");
    // A caller's markup in a reserved value must be well formed.
    EXPECT_THROW((void)writeXML(Reserved("<open>")), XMLParseError);
}

TEST(ClipElementsTest, TimeMapDescribesItsValues) {
    EXPECT_EQ(TimeMap().debugDescription(),
              "TimeMap(\n  frameSampling: floor\n  preservesPitch: true\n  points: [\n    \n  ]\n)");
    TimeMap map{Timept(Time(), Time(), Timept::InterpolationType::linear, std::nullopt, Time(1, 2)),
                Timept(Time(1, 1), Time(2, 1), Timept::InterpolationType::linear, std::nullopt,
                       std::nullopt)};
    EXPECT_EQ(map, TimeMap(FrameSampling::floor, true, map.points.get()));
    EXPECT_EQ(map.debugDescription(),
              "TimeMap(\n  frameSampling: floor\n  preservesPitch: true\n  points: [\n"
              "    Timept(time: 0s, value: 0s, interp: linear, inTime: nil, outTime: 1/2s),\n"
              "Timept(time: 1s, value: 2s, interp: linear, inTime: nil, outTime: nil)\n  ]\n)");
}

TEST(ClipElementsTest, ReadingRefusesWhatTheFormatDoesNot) {
    struct Case {
        std::string text;
        FCPXMLError::Kind kind;
    };
    auto check = [](auto tag, const std::vector<Case>& cases) {
        using T = typename decltype(tag)::type;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(readError<T>(c.text).kind(), c.kind);
        }
    };
    using K = FCPXMLError::Kind;
    check(std::type_identity<Audio>{}, {
        // A list piece that is no channel number is the attribute's error, never a crash.
        {R"(<audio ref="r1" duration="1s" srcCh="1,x"/>)", K::invalidAttribute},
        {R"(<audio ref="r1" duration="1s" outCh="L,Q"/>)", K::invalidAttribute},
        {R"(<audio ref="r1"/>)", K::uninitializedAttribute},
        {R"(<Audio ref="r1" duration="1s"/>)", K::invalidElement},
    });
    check(std::type_identity<AssetClip>{}, {
        {R"(<asset-clip ref="r2" srcEnable="Audio"/>)", K::invalidAttribute},
        {R"(<asset-clip duration="1s"/>)", K::uninitializedAttribute},
    });
    // Metadata before the story items.
    EXPECT_THROW((void)readXML<SyncClip>(
                     R"(<sync-clip duration="1s"><metadata/><gap duration="1s"/></sync-clip>)"),
                 FCPXMLError);
    check(std::type_identity<Audition>{}, {{R"(<audition/>)", K::minimumChildren}});
    check(std::type_identity<SyncSource>{}, {
        {R"(<sync-source sourceID="Connected"/>)", K::invalidAttribute},
        {R"(<sync-source/>)", K::uninitializedAttribute},
    });
    check(std::type_identity<Timept>{}, {
        {R"(<timept time="x" value="0s"/>)", K::invalidAttribute},
        // A present value that cannot be read is an error, never dropped.
        {R"(<timept time="1s" value="2s" interp="smooth2" inTime="x"/>)", K::invalidAttribute},
        {R"(<timept time="0s" value="0s" interp="cubic"/>)", K::invalidAttribute},
    });
    check(std::type_identity<TimeMap>{}, {
        {R"(<timeMap frameSampling="sideways" preservesPitch="1"/>)", K::invalidAttribute},
    });
    check(std::type_identity<RefClip>{}, {
        {R"(<ref-clip ref="r1" duration="1s"><metadata/><note>n</note></ref-clip>)",
         K::invalidNode},
    });
}

TEST(ClipElementsTest, ChoicesTryTheirAlternativesInOrder) {
    // An unmatched element in an anchored position lists the alternatives in trial order.
    const std::vector<std::string> order = {"Audio",     "Video",    "Clip",    "Title",
                                            "Caption",   "MCClip",   "RefClip", "SyncClip",
                                            "AssetClip", "Audition", "Spine",   "LiveDrawing"};
    EXPECT_EQ(AnchorItem::wrappedTypeNames(), order);
    std::string expected = R"(element with name "gap" must match one of [)";
    for (std::size_t i = 0; i < order.size(); ++i) {
        expected += (i ? ", \"" : "\"") + order[i] + "\"";
    }
    FCPXMLError error = readError<AnchorItem>(R"(<gap duration="1s"/>)");
    EXPECT_EQ(error.kind(), FCPXMLError::Kind::unmatchedElement);
    EXPECT_EQ(std::string(error.what()), expected + "]");
    EXPECT_EQ(readError<ClipItem>(R"(<transition duration="1s"/>)").kind(),
              FCPXMLError::Kind::unmatchedElement);
    for (const char* text : {R"(<gap duration="1s"/>)", R"(<spine/>)",
                             R"(<mc-clip ref="r" duration="1s"/>)"}) {
        EXPECT_EQ(readError<AuditionItem>(text).kind(), FCPXMLError::Kind::unmatchedElement);
    }
    EXPECT_TRUE(readXML<ClipItem>(R"(<spine/>)").holds<Spine>());
    EXPECT_TRUE(readXML<SyncClipItem>(R"(<sync-clip duration="1s"><gap duration="1s"/></sync-clip>)")
                    .holds<SyncClip>());
    // The first story element of a compound clip is its item, the others are anchored.
    Clip clip = readXML<Clip>(
        R"(<clip duration="1s"><audio ref="r1" duration="1s"/><audio ref="r1" lane="-1" duration="1s"/>)"
        R"(<audio ref="r1" lane="-2" duration="1s"/></clip>)");
    EXPECT_TRUE(clip.item->holds<Audio>());
    ASSERT_EQ(clip.anchored->size(), 2u);
    EXPECT_EQ(clip.anchored->at(1).get<Audio>()->lane.get(), -2);

    // Conversions keep the element and refuse what the target lacks.
    const Gap gap;
    EXPECT_FALSE(convertItem<AnchorItem>(SpineItem(gap)));
    EXPECT_FALSE(convertItem<ClipItem>(SpineItem(Transition())));
    EXPECT_TRUE(convertItem<ClipItem>(SpineItem(gap))->holds<Gap>());
    EXPECT_TRUE(convertItem<MCAngleItem>(SpineItem(Audition()))->holds<Audition>());
    EXPECT_TRUE(convertItem<AnchorItem>(ClipItem(Spine()))->holds<Spine>());
    EXPECT_FALSE(AuditionItem::wrapping(MCClip()));
    EXPECT_TRUE(ClipItem::wrapping(MCClip()));
}

TEST(ClipElementsTest, LiveDrawingsExistFrom111InEveryStoryline) {
    LiveDrawing drawing;
    drawing.duration = Time(1, 1);
    AssetClip clip;
    clip.ref = "r2";
    Audio audio;
    audio.ref = "r1";
    audio.duration = Time(1, 1);
    clip.anchored = {AnchorItem(audio), AnchorItem(drawing)};
    EXPECT_EQ(writeXML(clip, V::v1_10), R"(<asset-clip ref="r2"><audio ref="r1" duration="1s"/></asset-clip>)");
    EXPECT_EQ(writeXML(clip, V::v1_11),
              R"(<asset-clip ref="r2"><audio ref="r1" duration="1s"/><live-drawing duration="1s"/></asset-clip>)");

    // An angle gates live drawings like every other storyline.
    MCAngle angle(std::nullopt, "a", {MCAngleItem(drawing), MCAngleItem(Gap())});
    EXPECT_EQ(writeXML(angle, V::v1_10), R"(<mc-angle angleID="a"><gap duration="0s"/></mc-angle>)");
    EXPECT_EQ(writeXML(angle, V::v1_11),
              R"(<mc-angle angleID="a"><live-drawing duration="1s"/><gap duration="0s"/></mc-angle>)");

    // An audition keeps the alternatives the version has; the first one written is active.
    Audition audition(std::nullopt, std::nullopt, std::nullopt, AuditionItem(drawing),
                      {AuditionItem(clip), AuditionItem(drawing)});
    std::string text = writeXML(audition, V::v1_10);
    EXPECT_EQ(text, R"(<audition><asset-clip ref="r2"><audio ref="r1" duration="1s"/></asset-clip></audition>)");
    EXPECT_TRUE(readXML<Audition>(text, V::v1_10).active->holds<AssetClip>());
}

TEST(ClipElementsTest, ARequiredContentItemThatIsNotWrittenFailsTheWrite) {
    LiveDrawing drawing;
    drawing.duration = Time(1, 1);
    auto failsNaming = [](auto value, V version, const std::string& name) {
        try {
            (void)writeXML(value, version);
            ADD_FAILURE() << name << " was written";
        } catch (const FCPXMLError& error) {
            EXPECT_EQ(error.kind(), FCPXMLError::Kind::invalidChild);
            EXPECT_NE(std::string(error.what()).find("\"" + name + "\""), std::string::npos)
                << error.what();
        }
    };
    Clip clip;
    clip.duration = Time(1, 1);
    // A clip may have no story item; connected items without the content before them would
    // read back as the content.
    EXPECT_EQ(writeXML(clip, V::v1_14), R"(<clip duration="1s"/>)");
    clip.anchored = std::vector<AnchorItem>{AnchorItem(drawing)};
    failsNaming(clip, V::v1_14, "clip");
    clip.anchored = std::vector<AnchorItem>{};
    // A content item the version lacks is left out, as any element the version lacks.
    clip.item = ClipItem(drawing);
    EXPECT_EQ(writeXML(clip, V::v1_10), R"(<clip duration="1s"/>)");
    EXPECT_NE(writeXML(clip, V::v1_11), "");

    SyncClip sync;
    sync.duration = Time(1, 1);
    EXPECT_EQ(writeXML(sync, V::v1_14), R"(<sync-clip duration="1s"/>)");
    sync.item = SyncClipItem(drawing);
    EXPECT_EQ(writeXML(sync, V::v1_10), R"(<sync-clip duration="1s"/>)");

    // An audition none of whose items the version has is left out.
    Audition audition;
    EXPECT_EQ(writeXML(audition, V::v1_14), "");
    audition.active = AuditionItem(drawing);
    EXPECT_EQ(writeXML(audition, V::v1_10), "");
    EXPECT_EQ(writeXML(audition, V::v1_11), R"(<audition><live-drawing duration="1s"/></audition>)");
}

TEST(ClipElementsTest, DefaultsCompareEqualToTheirExplicitValues) {
    const AssetClip read = readXML<AssetClip>(R"(<asset-clip ref="r2" duration="1s"/>)");
    AssetClip built(IDREF<Asset>("r2"), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                    Time(1, 1), true, AssetClip::SrcEnable::all, std::nullopt, std::nullopt,
                    std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                    VideoRole::video(), std::nullopt, std::nullopt, std::nullopt,
                    AdjustAudioVideo(), std::nullopt);
    EXPECT_EQ(read, built);
    EXPECT_EQ(std::hash<AssetClip>{}(read), std::hash<AssetClip>{}(built));
    EXPECT_EQ(writeXML(built), R"(<asset-clip ref="r2" duration="1s"/>)");
    // An explicit nil video role reads as the default.
    built.videoRole = std::nullopt;
    EXPECT_EQ(built.videoRole.get(), VideoRole::video());

    const LiveDrawing drawing = readXML<LiveDrawing>(R"(<live-drawing duration="1s"/>)");
    EXPECT_EQ(drawing.start.get(), Time());
    EXPECT_EQ(drawing.role.get(), VideoRole::video());
    LiveDrawing explicitDrawing = drawing.deepCopy();
    explicitDrawing.start = Time();
    explicitDrawing.enabled = true;
    EXPECT_EQ(drawing, explicitDrawing);
    EXPECT_EQ(writeXML(explicitDrawing), R"(<live-drawing duration="1s"/>)");

    // Copies share their cells; a deep copy does not.
    Gap gap = readXML<Gap>(R"(<gap duration="5s"/>)");
    Gap copy = gap;
    copy.name = "pad";
    EXPECT_EQ(gap.name.get(), "pad");
    Gap apart = gap.deepCopy();
    apart.name = "other";
    EXPECT_EQ(gap.name.get(), "pad");
    EXPECT_NE(gap, apart);
}

TEST(ClipElementsTest, DeclarationsAgreeWithTheFormat) {
    testing::expectDeclarationsMatchDTD<AssetClip, Audio, Audition, Caption, Clip, Gap, LiveDrawing,
                                        MCAngle, MCClip, MCSource, Mute, RefClip, SyncClip,
                                        SyncSource, TimeMap, Timept, Transition, Video, Spine,
                                        Multicam>();
}

TEST(ClipElementsTest, MulticamClipPicksItsSources) {
    auto source = [](MCSource::SrcEnable e) {
        return MCSource(std::string(rawValue(e)), e, AdjustVideo());
    };
    using E = MCSource::SrcEnable;
    MCClip clip;
    clip.sources = {source(E::video), source(E::audio), source(E::all), source(E::none)};
    ASSERT_EQ(clip.audioSources().size(), 2u);
    EXPECT_EQ(clip.audioSources()[0].angleID.get(), "audio");
    EXPECT_EQ(clip.audioSources()[1].angleID.get(), "all");
    EXPECT_EQ(clip.videoSource()->angleID.get(), "video");
    clip.sources = {source(E::audio), source(E::none)};
    EXPECT_FALSE(clip.videoSource());
    clip.sources = {readXML<MCSource>(R"(<mc-source angleID="x"/>)")};
    EXPECT_EQ(clip.audioSources().size(), 1u);
    EXPECT_EQ(clip.videoSource()->angleID.get(), "x");
}

}  // namespace
}  // namespace zephrane
