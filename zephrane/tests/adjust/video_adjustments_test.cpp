// The video adjustments: crop, corners, conform, transform, blend, colour conform,
// cinematic, orientation, reorientation, stabilisation, rolling shutter, stereo 3D and the
// 360 transform.
#include <gtest/gtest.h>

#include "elements/element_io.h"
#include "support/element_checks.h"
#include "zephrane/model/adjust/adjust_video.h"

namespace zephrane {
namespace {

using testing::readError;
using testing::readXML;
using testing::violationsOf;
using testing::writeXML;
using V = FCPXMLVersion;

TEST(AdjustCropTest, WritesTheRectanglesOfEveryMode) {
    EXPECT_EQ(writeXML(AdjustCrop(CropRect(0, 0, 0, 0, {}), true)),
              R"(<adjust-crop mode="crop"><crop-rect/></adjust-crop>)");
    EXPECT_EQ(writeXML(AdjustCrop(CropRect(0, 0, 0, 0, {}), false)),
              R"(<adjust-crop mode="crop" enabled="0"><crop-rect/></adjust-crop>)");
    EXPECT_EQ(writeXML(AdjustCrop(AdjustCrop::Pan{PanRect(0, 0, 0, 0), PanRect(1, 2, 3, 4)}, true)),
              R"(<adjust-crop mode="pan"><pan-rect left="0" top="0" right="0" bottom="0"/>)"
              R"(<pan-rect left="1" top="2" right="3" bottom="4"/></adjust-crop>)");
    // Every rectangle held is written, whatever the mode, in the format's order.
    AdjustCrop all(CropMode::trim, CropRect(1, 0, 0, 0, {}), TrimRect(0, 2, 0, 0, {}),
                   AdjustCrop::Pan{PanRect(), PanRect()}, true);
    EXPECT_EQ(writeXML(all),
              R"(<adjust-crop mode="trim"><crop-rect left="1"/><trim-rect top="2"/>)"
              R"(<pan-rect/><pan-rect/></adjust-crop>)");
    EXPECT_EQ(readError<AdjustCrop>("<adjust-crop/>").kind(),
              FCPXMLError::Kind::uninitializedAttribute);
    EXPECT_EQ(readError<AdjustCrop>(R"(<adjust-crop mode="Crop"/>)").kind(),
              FCPXMLError::Kind::invalidAttribute);
}

TEST(AdjustCropTest, ValidationWantsTheRectangleOfTheMode) {
    AdjustCrop pan = readXML<AdjustCrop>(
        R"(<adjust-crop mode="pan"><pan-rect left="1" top="0" right="0" bottom="0"/><pan-rect left="0" top="0" right="0" bottom="0"/></adjust-crop>)");
    ASSERT_TRUE(pan.pan().has_value());
    EXPECT_EQ(pan.pan()->from.left.get(), 1);
    EXPECT_TRUE(violationsOf(pan).empty());

    AdjustCrop noRect = readXML<AdjustCrop>(R"(<adjust-crop mode="crop"/>)");
    EXPECT_EQ(violationsOf(noRect), (std::vector<Violation>{{"self.crop", "something", "it is nil"}}));
    // A trim with its rectangle passes although it also holds a crop rectangle.
    EXPECT_TRUE(violationsOf(AdjustCrop(CropMode::trim, CropRect(), TrimRect(), std::nullopt, true)).empty());

    pan.setPan(std::nullopt);
    EXPECT_EQ(pan.mode.get(), CropMode::pan);
    EXPECT_EQ(violationsOf(pan), (std::vector<Violation>{{"self.pan", "something", "it is nil"}}));

    // One pan rectangle is read and kept, but it is no pan.
    AdjustCrop single = readXML<AdjustCrop>(
        R"(<adjust-crop mode="pan"><pan-rect left="0" top="0" right="0" bottom="0"/></adjust-crop>)");
    EXPECT_FALSE(single.pan().has_value());
    EXPECT_EQ(violationsOf(single).size(), 2U);
    EXPECT_THROW(writeXML(single), FCPXMLError);  // the list of one is refused on writing
    EXPECT_EQ(readError<AdjustCrop>(
                  R"(<adjust-crop mode="pan"><pan-rect/><pan-rect/><pan-rect/></adjust-crop>)")
                  .kind(),
              FCPXMLError::Kind::invalidNode);
}

TEST(AdjustConformAndTransformTest, DefaultsAreNotWritten) {
    EXPECT_EQ(writeXML(AdjustConform(ConformType::fit)), "<adjust-conform/>");
    EXPECT_EQ(writeXML(AdjustConform(ConformType::none)), R"(<adjust-conform type="none"/>)");
    EXPECT_EQ(readXML<AdjustConform>("<adjust-conform/>").type.get(), ConformType::fit);
    EXPECT_EQ(readError<AdjustConform>(R"(<adjust-conform type="Fit"/>)").kind(),
              FCPXMLError::Kind::invalidAttribute);

    AdjustTransform identity(Point2D::zeros(), Point2D::ones(), 0, Point2D::zeros(), std::nullopt,
                             true, {});
    EXPECT_EQ(writeXML(identity), "<adjust-transform/>");
    EXPECT_EQ(identity, AdjustTransform());
    EXPECT_EQ(readError<AdjustTransform>(R"(<adjust-transform rotation="x"/>)").kind(), FCPXMLError::Kind::invalidAttribute);
    EXPECT_EQ(readError<AdjustTransform>(R"(<adjust-transform enabled="true"/>)").kind(),
              FCPXMLError::Kind::invalidAttribute);

    AdjustCorners corners = readXML<AdjustCorners>(R"(<adjust-corners topRight="1,5 2"/>)");
    EXPECT_EQ(corners.topRight.get(), (Point2D{1.5, 2}));
    EXPECT_EQ(corners.botLeft.get(), Point2D::zeros());
    EXPECT_EQ(writeXML(corners), R"(<adjust-corners topRight="1.5 2"/>)");
    EXPECT_EQ(readXML<AdjustCorners>(R"(<adjust-corners topLeft="  1   2 "/>)").topLeft.get(),
              (Point2D{1, 2}));
    for (const char* point : {"1 2 3", "1"}) {
        EXPECT_EQ(readError<AdjustCorners>(std::string(R"(<adjust-corners topLeft=")") + point + "\"/>")
                      .kind(),
                  FCPXMLError::Kind::invalidAttribute)
            << point;
    }
}

TEST(AdjustTransformTest, TrackingExistsFromOneTen) {
    AdjustTransform tracked(Point2D{10, 0}, Point2D::ones(), 0, Point2D::zeros(),
                            IDREF<TrackingShape>("ts9"), true, {});
    EXPECT_EQ(writeXML(tracked, V::v1_10), R"(<adjust-transform position="10 0" tracking="ts9"/>)");
    EXPECT_EQ(writeXML(tracked, V::v1_9), R"(<adjust-transform position="10 0"/>)");
    EXPECT_FALSE(readXML<AdjustTransform>(R"(<adjust-transform tracking="ts9"/>)", V::v1_9)
                     .tracking.get()
                     .has_value());
    // Nothing resolves the reference.
    EXPECT_TRUE(violationsOf(tracked).empty());
}

TEST(AdjustBlendTest, ModesReadByTheirNumber) {
    for (const char* text : {"3 (Darken)", "3", "3 (Screen)", "003"}) {
        AdjustBlend blend = readXML<AdjustBlend>(std::string(R"(<adjust-blend mode=")") + text + "\"/>");
        EXPECT_EQ(blend.mode.get(), BlendMode::darken) << text;
        EXPECT_EQ(writeXML(blend), R"~(<adjust-blend mode="3 (Darken)"/>)~") << text;
    }
    for (const char* text : {"1", "7", "13", "21", "24", "30", "33", "+3", "Darken", "3 ()",
                             "3 (Darken", " 3", "3  (Darken)", "99999999999999999999"}) {
        const std::string xml = std::string(R"(<adjust-blend mode=")") + text + "\"/>";
        EXPECT_EQ(readError<AdjustBlend>(xml).kind(), FCPXMLError::Kind::invalidAttribute) << text;
    }
    EXPECT_EQ(readXML<AdjustBlend>("<adjust-blend/>").amount.get(), 1);
    EXPECT_EQ(writeXML(AdjustBlend(1, BlendMode::normal, {}, std::nullopt)),
              R"~(<adjust-blend mode="0 (Normal)"/>)~");
    EXPECT_EQ(writeXML(AdjustBlend(0.5, BlendMode::silhouetteAlpha, {}, std::nullopt)),
              R"~(<adjust-blend amount="0.5" mode="27 (Silhouette Alpha)"/>)~");
    const char* reserved =
        R"~(<adjust-blend mode="32 (Premultiplied Mix)"><param name="a"/><reserved>opaque</reserved></adjust-blend>)~";
    EXPECT_EQ(writeXML(readXML<AdjustBlend>(reserved)), reserved);
}

TEST(AdjustColorConformTest, WritesEnabledConformTypeAndBothPeaks) {
    AdjustColorConform conform(true, ColorConformAutoOrManual::automatic, ColorConformType::none,
                               1000, 203);
    EXPECT_EQ(writeXML(conform),
              R"(<adjust-colorConform enabled="1" conformType="conformNone" )"
              R"(peakNitsOfPQSource="1000" peakNitsOfSDRToPQSource="203"/>)");
    conform.autoOrManual = ColorConformAutoOrManual::manual;
    EXPECT_NE(writeXML(conform).find(R"(autoOrManual="manual")"), std::string::npos);
    EXPECT_EQ(readXML<AdjustColorConform>(
                  R"(<adjust-colorConform conformType="conformSDRtoHLG100" peakNitsOfPQSource="1" peakNitsOfSDRToPQSource="2"/>)")
                  .conformType.get(),
              ColorConformType::sdrToHlg100);
    EXPECT_EQ(readError<AdjustColorConform>(
                  R"(<adjust-colorConform conformType="conformSdrtoHLG100" peakNitsOfPQSource="1" peakNitsOfSDRToPQSource="2"/>)")
                  .kind(),
              FCPXMLError::Kind::invalidAttribute);
    EXPECT_EQ(readError<AdjustColorConform>(R"(<adjust-colorConform peakNitsOfPQSource="1"/>)").kind(),
              FCPXMLError::Kind::uninitializedAttribute);
}

TEST(AdjustCinematicTest, WritesEnabledOnlyWhenOff) {
    EXPECT_EQ(writeXML(AdjustCinematic(true, std::nullopt, std::nullopt, {})), "<adjust-cinematic/>");
    EXPECT_EQ(writeXML(AdjustCinematic(false, IDREF<Locator>("r9"), 2.8, {})),
              R"(<adjust-cinematic enabled="0" dataLocator="r9" aperture="2.8"/>)");
    const char* params = R"(<adjust-cinematic><param name="b"/><param name="a"/></adjust-cinematic>)";
    EXPECT_EQ(writeXML(readXML<AdjustCinematic>(params)), params);
}

TEST(AdjustOrientationTest, MappingExistsFromOneNine) {
    AdjustOrientation planet(0, 0, 0, 0.0, OrientationMapping::tinyPlanet, true, {});
    EXPECT_EQ(writeXML(planet, V::v1_9), R"(<adjust-orientation fieldOfView="0" mapping="tinyPlanet"/>)");
    EXPECT_EQ(writeXML(planet, V::v1_8), R"(<adjust-orientation fieldOfView="0"/>)");
    EXPECT_EQ(readXML<AdjustOrientation>(R"(<adjust-orientation mapping="tinyPlanet"/>)", V::v1_8)
                  .mapping.get(),
              OrientationMapping::normal);
    AdjustOrientation unset;
    AdjustOrientation normal;
    normal.mapping = OrientationMapping::normal;
    EXPECT_EQ(unset, normal);
    EXPECT_EQ(std::hash<AdjustOrientation>{}(unset), std::hash<AdjustOrientation>{}(normal));

    EXPECT_EQ(writeXML(AdjustReorient(0, 0, 0, -2, true, {})), R"(<adjust-reorient convergence="-2"/>)");
    EXPECT_EQ(readXML<AdjustReorient>(R"(<adjust-reorient convergence="0.5"/>)").convergence.get(), 0.5);
}

TEST(AdjustStabilizationTest, LeftOutWhereItsMethodOrItsDisabledStateCannotBeWritten) {
    struct Case {
        AdjustStabilization stabilization;
        V version;
        const char* written;
    };
    const std::vector<Case> cases{
        {AdjustStabilization(), V::v1_6, R"(<adjust-stabilization type="automatic"/>)"},
        {AdjustStabilization(true, StabilizationMethod::alignment360, {}), V::v1_9,
         R"(<adjust-stabilization type="alignment-360"/>)"},
        {AdjustStabilization(true, StabilizationMethod::alignment360, {}), V::v1_8, ""},
        {AdjustStabilization(true, StabilizationMethod::alignment360, {}), V::v1_10, ""},
        {AdjustStabilization(false, StabilizationMethod::smoothCam, {}), V::v1_10,
         R"(<adjust-stabilization enabled="0" type="smoothCam"/>)"},
        // Without "enabled" a disabled stabilisation would read back enabled.
        {AdjustStabilization(false, StabilizationMethod::smoothCam, {}), V::v1_9, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(writeXML(c.stabilization, c.version), c.written) << c.written;
    }
    EXPECT_EQ(AdjustStabilization(true, StabilizationMethod::alignment360, {}).debugDescription(),
              "adjust-stabilization");
    EXPECT_EQ(readXML<AdjustStabilization>(R"(<adjust-stabilization type="alignment-360"/>)", V::v1_9)
                  .type.get(),
              StabilizationMethod::alignment360);
    FCPXMLError error =
        readError<AdjustStabilization>(R"(<adjust-stabilization type="alignment-360"/>)", V::v1_12);
    EXPECT_EQ(error.reason(), "it is not supported in version 1.12");
    AdjustStabilization automatic;
    automatic.type = StabilizationMethod::automatic;
    EXPECT_EQ(automatic, AdjustStabilization());
    EXPECT_EQ(std::hash<AdjustStabilization>{}(automatic),
              std::hash<AdjustStabilization>{}(AdjustStabilization()));
}

TEST(AdjustRollingShutterTest, DisabledIsLeftOutBeforeOneTen) {
    EXPECT_EQ(writeXML(readXML<AdjustRollingShutter>("<adjust-rollingShutter/>")),
              "<adjust-rollingShutter/>");
    EXPECT_EQ(writeXML(AdjustRollingShutter(true, RollingShutterAmount::extraHigh)),
              R"(<adjust-rollingShutter amount="extraHigh"/>)");
    AdjustRollingShutter off(false, RollingShutterAmount::low);
    EXPECT_EQ(writeXML(off, V::v1_10), R"(<adjust-rollingShutter enabled="0" amount="low"/>)");
    EXPECT_EQ(writeXML(off, V::v1_9), "");
}

TEST(AdjustStereo3DTest, WritesEnabledAlwaysAndTheFormatsConvergenceName) {
    EXPECT_EQ(writeXML(AdjustStereo3D()), R"(<adjust-stereo-3D enabled="1"/>)");
    EXPECT_EQ(writeXML(readXML<AdjustStereo3D>("<adjust-stereo-3D/>")), R"(<adjust-stereo-3D/>)");
    AdjustStereo3D stereo(false, 1.5, false, true, 0.25, {});
    EXPECT_EQ(writeXML(stereo),
              R"(<adjust-stereo-3D enabled="0" convergence="1.5" autoScale="0" swapEyes="1" depth="0.25"/>)");
    EXPECT_EQ(readXML<AdjustStereo3D>(writeXML(stereo)), stereo);
    EXPECT_EQ(readError<AdjustStereo3D>("<adjust-stereo-3d/>").kind(), FCPXMLError::Kind::invalidElement);
}

TEST(AdjustTransform360Test, ReadsItsDefaultsAndGatesScale) {
    AdjustTransform360 spherical =
        readXML<AdjustTransform360>(R"(<adjust-360-transform coordinates="spherical"/>)");
    EXPECT_EQ(spherical.latitude.get(), 0);
    EXPECT_TRUE(spherical.autoOrient.get());
    EXPECT_EQ(spherical.scale.get(), Point2D::ones());
    EXPECT_FALSE(spherical.distance.get().has_value());
    EXPECT_EQ(writeXML(spherical), R"(<adjust-360-transform coordinates="spherical"/>)");
    EXPECT_EQ(readError<AdjustTransform360>(R"(<adjust-360-transform coordinates="Spherical"/>)").kind(),
              FCPXMLError::Kind::invalidAttribute);
    EXPECT_EQ(readError<AdjustTransform360>("<adjust-360-transform/>").kind(),
              FCPXMLError::Kind::uninitializedAttribute);

    AdjustTransform360 scaled(CoordinateType::cartesian);
    scaled.scale = Point2D{2, 2};
    scaled.distance = 0.0;
    EXPECT_EQ(writeXML(scaled, V::v1_9),
              R"(<adjust-360-transform coordinates="cartesian" distance="0" scale="2 2"/>)");
    EXPECT_EQ(writeXML(scaled, V::v1_8), R"(<adjust-360-transform coordinates="cartesian" distance="0"/>)");
    EXPECT_EQ(readXML<AdjustTransform360>(R"(<adjust-360-transform coordinates="cartesian" scale="2 2"/>)",
                                          V::v1_8)
                  .scale.get(),
              Point2D::ones());
}

}  // namespace
}  // namespace zephrane
