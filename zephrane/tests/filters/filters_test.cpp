// Audio and video filters, masked filters, masks and object trackers.
#include <gtest/gtest.h>

#include "elements/element_io.h"
#include "support/element_checks.h"
#include "zephrane/model/filters/filter_audio.h"
#include "zephrane/model/filters/filter_video_item.h"

namespace zephrane {
namespace {

using testing::readError;
using testing::readXML;
using testing::violationsOf;
using testing::writeXML;
using V = FCPXMLVersion;

TEST(FilterAudioTest, WritesItsAttributesAndChildrenByVersion) {
    FilterAudio filter(IDREF<Effect>("r4"), std::nullopt, true, std::nullopt, std::nullopt, {});
    EXPECT_EQ(writeXML(filter), R"(<filter-audio ref="r4"/>)");
    EXPECT_FALSE(filter.nameOverride.get().has_value());
    filter.enabled = false;
    filter.nameOverride = "Mine";
    filter.data = Data{"state", "abc"};
    filter.params = {Param("Gain", "2"), Param("Mix", "1")};
    EXPECT_EQ(writeXML(filter, V::v1_12),
              R"(<filter-audio ref="r4" nameOverride="Mine" enabled="0"><data key="state">abc</data>)"
              R"(<param name="Gain" value="2"/><param name="Mix" value="1"/></filter-audio>)");
    EXPECT_EQ(writeXML(filter, V::v1_11).find("nameOverride"), std::string::npos);
    for (V version : allFCPXMLVersions)
        EXPECT_EQ(testing::elementDTDViolations(writeXML(filter, version), version), "") << rawValue(version);
    EXPECT_TRUE(readXML<FilterAudio>(R"(<filter-audio ref="r4"/>)").enabled.get());
}

TEST(FilterVideoTest, EffectDataAndConfigByKey) {
    FilterVideo filter(IDREF<Effect>("r5"), "Color", true, {}, {});
    filter.setEffectConfig("c1");
    EXPECT_EQ(filter.data->size(), 1U);
    filter.setEffectConfig("c2");
    EXPECT_EQ(filter.effectConfig(), "c2");
    filter.setEffectData("d");
    filter.setEffectConfig(std::nullopt);
    ASSERT_EQ(filter.data->size(), 1U);
    EXPECT_EQ(filter.data.get()[0].key, "effectData");
    EXPECT_FALSE(filter.effectConfig().has_value());

    FilterVideo twice(IDREF<Effect>("r5"), std::nullopt, true,
                      {Data{"effectData", "first"}, Data{"effectData", "second"}}, {});
    EXPECT_EQ(twice.effectData(), "first");
    twice.setEffectData("new");
    EXPECT_EQ(twice.data.get()[1].value, "second");
}

TEST(FilterVideoTest, ValidationAcceptsOnlyTheTwoDataKeys) {
    FilterVideo good(IDREF<Effect>("r5"), std::nullopt, true,
                     {Data{"effectConfig", "c"}, Data{"effectData", "d"}}, {});
    auto withoutReference = [](const std::vector<Violation>& violations) {
        std::vector<Violation> kept;
        for (const Violation& v : violations)
            if (v.context.rfind("self._ref", 0) != 0) kept.push_back(v);
        return kept;
    };
    EXPECT_TRUE(withoutReference(violationsOf(good)).empty());
    FilterVideo bad(IDREF<Effect>("r5"), std::nullopt, true,
                    {Data{std::nullopt, "x"}, Data{"effectdata", "y"}}, {});
    EXPECT_EQ(withoutReference(violationsOf(bad)),
              (std::vector<Violation>{
                  {"self.data[0]", "a key of either 'effectData' or 'effectConfig'", "the key was 'nil'"},
                  {"self.data[1]", "a key of either 'effectData' or 'effectConfig'",
                   "the key was 'effectdata'"}}));
    FilterVideo three(IDREF<Effect>("r5"), std::nullopt, true,
                      {Data{"effectData", "1"}, Data{"effectData", "2"}, Data{"effectData", "3"}}, {});
    // The format allows any number of data children; before 1.9 only the first is written.
    EXPECT_TRUE(withoutReference(violationsOf(three)).empty());
    const std::string all = writeXML(three);
    EXPECT_NE(all.find(">3</data>"), std::string::npos) << all;
    const std::string older = writeXML(three, FCPXMLVersion::v1_8);
    EXPECT_NE(older.find(">1</data>"), std::string::npos) << older;
    EXPECT_EQ(older.find(">2</data>"), std::string::npos) << older;
}

TEST(FilterVideoTest, ColourDecisionComment) {
    FilterVideo filter(IDREF<Effect>("r5"), std::nullopt, true, {}, {});
    filter.infoAscCdl = InfoAscCdl{R"(slope="1 1 1")"};
    EXPECT_EQ(writeXML(filter),
              R"(<filter-video ref="r5"><!-- info-asc-cdl: slope="1 1 1" --></filter-video>)");
    FilterVideo read =
        readXML<FilterVideo>(R"(<filter-video ref="r5"><!--info-asc-cdl:x   --><param name="p"/></filter-video>)");
    EXPECT_EQ(read.infoAscCdl->value, "x");
    EXPECT_EQ(read.params->size(), 1U);
}

TEST(FilterVideoMaskTest, CorrectionsAreToldApartByPosition) {
    const char* one =
        R"(<filter-video-mask><mask-isolation><data>d</data></mask-isolation><mask-shape/>)"
        R"(<filter-video ref="r1"/></filter-video-mask>)";
    FilterVideoMask mask = readXML<FilterVideoMask>(one);
    ASSERT_EQ(mask.masks->size(), 2U);
    EXPECT_TRUE(mask.masks.get()[0].holds<MaskIsolation>());
    EXPECT_FALSE(mask.outerCorrection.hasValue());
    EXPECT_EQ(writeXML(mask), one);

    const char* two =
        R"(<filter-video-mask enabled="0" inverted="1"><mask-shape/><filter-video ref="r1"/>)"
        R"(<filter-video ref="r2"/></filter-video-mask>)";
    FilterVideoMask both = readXML<FilterVideoMask>(two);
    EXPECT_EQ(both.innerCorrection->ref.get().id.value, "r1");
    EXPECT_EQ(both.outerCorrection.get()->ref.get().id.value, "r2");
    EXPECT_EQ(writeXML(both), two);
    EXPECT_TRUE(readXML<FilterVideoItem>(two).holds<FilterVideoMask>());
    EXPECT_TRUE(readXML<FilterVideoItem>(R"(<filter-video ref="r1"/>)").holds<FilterVideo>());

    EXPECT_THROW(readXML<FilterVideoMask>(R"(<filter-video-mask><filter-video ref="r1"/></filter-video-mask>)"),
                 FCPXMLError);
    FilterVideoMask empty(true, false, FilterVideo(IDREF<Effect>("r1"), std::nullopt, true, {}, {}),
                          std::nullopt);
    EXPECT_EQ(violationsOf(empty).size(), 1U);
    EXPECT_THROW(writeXML(empty), FCPXMLError);
}

TEST(MaskTest, BlendModesAndVersionedAttributes) {
    MaskShape shape(std::nullopt, true, MaskBlendMode::add, IDREF<TrackingShape>("ts1"), {});
    EXPECT_EQ(writeXML(shape, V::v1_10), R"(<mask-shape blendMode="add" tracking="ts1"/>)");
    EXPECT_EQ(writeXML(shape, V::v1_9), R"(<mask-shape blendMode="add"/>)");
    EXPECT_EQ(writeXML(readXML<MaskShape>("<mask-shape/>")), "<mask-shape/>");
    EXPECT_EQ(readXML<MaskShape>("<mask-shape/>").blendMode.get(), MaskBlendMode::add);

    MaskIsolation hsl(std::nullopt, false, MaskBlendMode::multiply, MaskIsolationType::hsl,
                      Data{std::nullopt, "d"}, {});
    EXPECT_EQ(writeXML(hsl, V::v1_9),
              R"(<mask-isolation enabled="0" blendMode="multiply" type="HSL"><data>d</data></mask-isolation>)");
    EXPECT_EQ(writeXML(hsl, V::v1_8),
              R"(<mask-isolation enabled="0" blendMode="multiply"><data>d</data></mask-isolation>)");
    EXPECT_EQ(readXML<MaskIsolation>(R"(<mask-isolation><data>d</data></mask-isolation>)").blendMode.get(),
              MaskBlendMode::multiply);
    EXPECT_EQ(readError<MaskIsolation>(R"(<mask-isolation type="hsl"><data>d</data></mask-isolation>)").kind(),
              FCPXMLError::Kind::invalidAttribute);
    EXPECT_EQ(readError<MaskIsolation>("<mask-isolation/>").kind(), FCPXMLError::Kind::minimumChildren);
    EXPECT_EQ(readError<MaskIsolation>(R"(<mask-isolation><param name="p"/><data>d</data></mask-isolation>)")
                  .kind(),
              FCPXMLError::Kind::invalidNode);

    FilterVideoMask masked(true, false, FilterVideo(IDREF<Effect>("r1"), std::nullopt, true, {}, {}),
                           FilterVideo(IDREF<Effect>("r2"), std::nullopt, true, {}, {}), {shape, hsl});
    for (V version : allFCPXMLVersions) {
        // The tracking reference needs its shape in the same document to validate.
        MaskShape untracked = shape.deepCopy();
        untracked.trackingShape = std::nullopt;
        FilterVideoMask checked = masked.deepCopy();
        checked.masks = {untracked, hsl};
        EXPECT_EQ(testing::elementDTDViolations(writeXML(checked, version), version), "") << rawValue(version);
    }
}

TEST(ObjectTrackerTest, NeedsAtLeastOneShape) {
    try {
        ObjectTracker(std::vector<TrackingShape>{});
        FAIL() << "an empty tracker was built";
    } catch (const ExpectationError& error) {
        EXPECT_STREQ(error.what(), "expected at least 1 of tracking-shape but matched 0");
    }
    ObjectTracker tracker({TrackingShape("ts1", std::nullopt, false, TrackingAnalysisMethod::automatic,
                                         std::nullopt),
                           TrackingShape("ts2", "Face", true, TrackingAnalysisMethod::pointCloud,
                                         IDREF<Locator>("r7"))});
    const char* xml =
        R"(<object-tracker><tracking-shape id="ts1"/><tracking-shape id="ts2" name="Face" )"
        R"(offsetEnabled="1" analysisMethod="pointCloud" dataLocator="r7"/></object-tracker>)";
    EXPECT_EQ(writeXML(tracker), xml);
    EXPECT_EQ(readXML<ObjectTracker>(xml), tracker);
    EXPECT_EQ(readError<ObjectTracker>("<object-tracker/>").kind(), FCPXMLError::Kind::minimumChildren);
    EXPECT_EQ(readError<TrackingShape>(R"(<tracking-shape id="a" analysisMethod="PointCloud"/>)").kind(),
              FCPXMLError::Kind::invalidAttribute);
    EXPECT_EQ(readError<TrackingShape>("<tracking-shape/>").kind(),
              FCPXMLError::Kind::uninitializedAttribute);
    tracker.trackingShapes = std::vector<TrackingShape>{};
    EXPECT_EQ(violationsOf(tracker),
              (std::vector<Violation>{{"self._trackingShapes.count", "at least 1", "it was 0"}}));
    EXPECT_THROW(writeXML(tracker), FCPXMLError);
}

}  // namespace
}  // namespace zephrane
