#include "zephrane/model/resources/asset.h"

#include <gtest/gtest.h>

#include "element_io.h"
#include "zephrane/xml/omissions.h"

namespace zephrane {
namespace {

using testing::readError;
using testing::readXML;
using testing::writeXML;
using V = FCPXMLVersion;

MediaRep rep(MediaRep::Kind kind, std::string src,
             std::optional<Bookmark> bookmark = std::nullopt) {
    return MediaRep(kind, std::nullopt, std::move(src), std::nullopt, std::move(bookmark));
}

Asset asset(std::vector<MediaRep> reps) {
    return Asset("r1", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt,
                 false, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                 std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                 std::move(reps));
}

Asset withOverrides(std::optional<LUTOverride> lut, std::optional<ColorSpaceOverride> space) {
    Asset value = asset({rep(MediaRep::Kind::original, "file:///a.mov")});
    value.customLUTOverride = std::move(lut);
    value.colorSpaceOverride = std::move(space);
    return value;
}

TEST(AssetReadingTest, OlderDocumentsMoveTheLocationIntoOneOriginalRepresentation) {
    Asset read = readXML<Asset>(
        R"(<asset id="r1" uid="U" src="file:///S.mov"><bookmark>Qg==</bookmark></asset>)", V::v1_8);
    MediaRep expected(MediaRep::Kind::original, "U", "file:///S.mov", std::nullopt,
                      Bookmark{"Qg=="});
    ASSERT_EQ(read.mediaReps->size(), 1u);
    EXPECT_EQ(read.mediaReps->front(), expected);
    Asset built = asset({expected});
    built.uid = "U";
    EXPECT_EQ(read, built);  // the asset's own location and bookmark are empty again
    EXPECT_EQ(
        writeXML(read, V::v1_9),
        R"(<asset id="r1" uid="U"><media-rep kind="original-media" sig="U" src="file:///S.mov"><bookmark>Qg==</bookmark></media-rep></asset>)");

    Asset bare = readXML<Asset>(R"(<asset id="r1"/>)", V::v1_7);
    ASSERT_EQ(bare.mediaReps->size(), 1u);
    EXPECT_EQ(bare.mediaReps->front().src.get(), "");
    EXPECT_FALSE(bare.mediaReps->front().sig.get());

    const char* reps =
        R"(<asset id="r1"><media-rep kind="proxy-media" src="p"/><media-rep src="o"/></asset>)";
    Asset later = readXML<Asset>(reps, V::v1_9);
    EXPECT_EQ(*later.mediaReps, (std::vector{rep(MediaRep::Kind::proxy, "p"),
                                             readXML<MediaRep>(R"(<media-rep src="o"/>)")}));
}

TEST(AssetReadingTest, RequiresIdAndRepresentationsFromOneNine) {
    EXPECT_EQ(readError<Asset>(R"(<asset/>)").kind(), FCPXMLError::Kind::uninitializedAttribute);
    EXPECT_EQ(readError<Asset>(R"(<asset id="r1"/>)", V::v1_9).kind(),
              FCPXMLError::Kind::minimumChildren);
}

TEST(AssetWritingTest, OlderDocumentsTakeTheFirstOriginalRepresentation) {
    Asset value = asset({rep(MediaRep::Kind::proxy, "file:///proxy.mov", Bookmark{"UA=="}),
                         rep(MediaRep::Kind::original, "file:///A.mov", Bookmark{"QQ=="}),
                         rep(MediaRep::Kind::original, "file:///B.mov")});
    Asset before = value.deepCopy();
    EXPECT_EQ(writeXML(value, V::v1_8),
              R"(<asset id="r1" src="file:///A.mov"><bookmark>QQ==</bookmark></asset>)");
    std::string later = writeXML(value, V::v1_9);
    EXPECT_EQ(
        later,
        R"(<asset id="r1"><media-rep kind="proxy-media" src="file:///proxy.mov"><bookmark>UA==</bookmark>)"
        R"(</media-rep><media-rep kind="original-media" src="file:///A.mov"><bookmark>QQ==</bookmark>)"
        R"(</media-rep><media-rep kind="original-media" src="file:///B.mov"/></asset>)");
    EXPECT_EQ(value, before);  // writing leaves the model as it was

    // Before 1.9 "src" is required: an asset without an original file has an empty one.
    EXPECT_EQ(
        writeXML(asset({rep(MediaRep::Kind::proxy, "file:///p.mov", Bookmark{"UA=="})}), V::v1_7),
        R"(<asset id="r1" src=""/>)");
    EXPECT_EQ(writeXML(asset({}), V::v1_8), R"(<asset id="r1" src=""/>)");
    EXPECT_THROW((void)writeXML(asset({}), V::v1_9), FCPXMLError);
}

TEST(AssetWritingTest, OverridesTakeTheirFormForTheVersion) {
    struct Case {
        std::optional<LUTOverride> lut;
        std::optional<ColorSpaceOverride> space;
        V version;
        const char* attributes;
    };
    const auto rec709 = ColorSpaceOverride::video(VideoColorSpace::rec709());
    const Case cases[] = {
        {LUTOverride::log(3, "ARRI_LogC_DefaultToneMap"), std::nullopt, V::v1_6,
         R"( customLogOverride="ARRI_LogC_DefaultToneMap")"},
        {LUTOverride::log(3, "ARRI_LogC_DefaultToneMap"), std::nullopt, V::v1_7,
         R"~( customLUTOverride="3 (ARRI_LogC_DefaultToneMap)")~"},
        {LUTOverride::lut("f98", "Custom"), std::nullopt, V::v1_6, ""},
        {std::nullopt, rec709, V::v1_6, R"( colorSpaceOverride="Rec. 709")"},
        {std::nullopt, ColorSpaceOverride::video(VideoColorSpace{"1-1-1", std::nullopt}), V::v1_6,
         ""},
        {std::nullopt, ColorSpaceOverride::video(VideoColorSpace::rec2020PQ()), V::v1_6, ""},
        {std::nullopt, rec709, V::v1_7, R"~( colorSpaceOverride="1-1-1 (Rec. 709)")~"},
        {std::nullopt, ColorSpaceOverride::image(ImageColorSpace::sRGB()), V::v1_6,
         R"( colorSpaceOverride="sRGB IEC61966-2.1")"},
    };
    for (const Case& c : cases) {
        std::string text = writeXML(withOverrides(c.lut, c.space), c.version);
        EXPECT_EQ(text, std::string(R"(<asset id="r1" src="file:///a.mov")") + c.attributes + "/>");
    }
}

TEST(AssetReadingTest, SixteenOverridesBecomeTheModel) {
    Asset known = readXML<Asset>(
        R"(<asset id="r1" src="s" customLogOverride="Sony_SLog3_SGamut3" colorSpaceOverride="sRGB IEC61966-2.1"/>)",
        V::v1_6);
    EXPECT_EQ(known.customLUTOverride.get(), LUTOverride::log(36, "Sony_SLog3_SGamut3"));
    EXPECT_EQ(known.colorSpaceOverride.get(), ColorSpaceOverride::image(ImageColorSpace::sRGB()));
    EXPECT_EQ(readXML<Asset>(R"(<asset id="r1" colorSpaceOverride="Rec. 2020"/>)", V::v1_6)
                  .colorSpaceOverride.get(),
              ColorSpaceOverride::video(VideoColorSpace::rec2020()));
    EXPECT_EQ(readError<Asset>(R"(<asset id="r1" colorSpaceOverride="Rec.709"/>)", V::v1_6).kind(),
              FCPXMLError::Kind::invalidAttribute);

    // A name that is no built-in log override has no model form: it is written back as it came.
    Asset unknown =
        readXML<Asset>(R"(<asset id="r1" src="s" customLogOverride="Studio_Log"/>)", V::v1_6);
    EXPECT_FALSE(unknown.customLUTOverride.get());
    EXPECT_EQ(writeXML(unknown, V::v1_6),
              R"(<asset id="r1" src="s" customLogOverride="Studio_Log"/>)");
    EXPECT_EQ(writeXML(unknown, V::v1_7), R"(<asset id="r1" src="s"/>)");
    // Every later version leaves the name out, and says so.
    for (const V version : {V::v1_7, V::v1_8, V::v1_9, V::v1_14}) {
        OmissionRecording recording;
        (void)writeXML(unknown, version);
        EXPECT_EQ(recording.counts(),
                  (std::map<std::string, std::size_t>{{"asset@customLogOverride", 1}}))
            << rawValue(version);
    }
}

TEST(AssetWritingTest, RemovedOverridesAreNotWrittenForOneSix) {
    Asset value = readXML<Asset>(
        R"(<asset id="r1" src="s" customLogOverride="Sony_SLog3_SGamut3" colorSpaceOverride="Rec. 709"/>)",
        V::v1_6);
    EXPECT_EQ(
        writeXML(value, V::v1_6),
        R"(<asset id="r1" src="s" customLogOverride="Sony_SLog3_SGamut3" colorSpaceOverride="Rec. 709"/>)");
    value.customLUTOverride.reset();
    value.colorSpaceOverride.reset();
    EXPECT_EQ(writeXML(value, V::v1_6), R"(<asset id="r1" src="s"/>)");

    Asset edited = withOverrides(LUTOverride::nikonNLog(),
                                 ColorSpaceOverride::video(VideoColorSpace::rec709()));
    Asset before = edited.deepCopy();
    (void)writeXML(edited, V::v1_6);
    EXPECT_EQ(edited, before);  // the 1.6 forms live only in the written element
    edited.customLUTOverride = LUTOverride::lut("f98", "Custom");
    edited.colorSpaceOverride = ColorSpaceOverride::video(VideoColorSpace::rec2020HLG());
    EXPECT_EQ(writeXML(edited, V::v1_6), R"(<asset id="r1" src="file:///a.mov"/>)");
}

TEST(AssetWritingTest, AttributesFollowTheirVersions) {
    Asset value = asset({rep(MediaRep::Kind::original, "file:///a.mov")});
    value.videoSources = 1;
    value.auxVideoFlags = "0";
    value.heroEye = HeroEye::left;
    value.hasVideo = true;
    EXPECT_EQ(writeXML(value, V::v1_8), R"(<asset id="r1" src="file:///a.mov" hasVideo="1"/>)");
    std::string v12 = writeXML(value, V::v1_12);
    EXPECT_NE(v12.find(R"(hasVideo="1" videoSources="1" auxVideoFlags="0")"), std::string::npos)
        << v12;
    EXPECT_EQ(v12.find("heroEye"), std::string::npos) << v12;
    EXPECT_NE(writeXML(value, V::v1_13).find(R"(heroEyeOverride="left")"), std::string::npos);
    value.hasVideo = false;
    EXPECT_EQ(writeXML(value, V::v1_8), R"(<asset id="r1" src="file:///a.mov"/>)");
    EXPECT_FALSE(readXML<Asset>(R"(<asset id="r1"/>)", V::v1_8).hasVideo.get());
}

TEST(AssetTest, FindsTheFirstRepresentationOfAKind) {
    EXPECT_FALSE(asset({}).mediaRep(MediaRep::Kind::original));
    Asset proxies = asset({rep(MediaRep::Kind::proxy, "one"), rep(MediaRep::Kind::proxy, "two")});
    EXPECT_EQ(proxies.mediaRep(MediaRep::Kind::proxy)->src.get(), "one");
    EXPECT_FALSE(proxies.mediaRep(MediaRep::Kind::original));
}

}  // namespace
}  // namespace zephrane
