// Parameters, fades and keyframe animation.
#include <gtest/gtest.h>

#include "elements/element_io.h"
#include "support/element_checks.h"
#include "zephrane/model/filters/param.h"

namespace zephrane {
namespace {

using testing::readError;
using testing::readXML;
using testing::violationsOf;
using testing::writeXML;
using V = FCPXMLVersion;

TEST(ParamTest, WritesChildrenInTheFormatsOrder) {
    Param param("Opacity", "k/1", "0.5", "aux", false, FadeIn(FadeType::easeIn, Time(1, 1)),
                FadeOut(FadeType::linear, Time(2, 1)),
                KeyframeAnimation{Keyframe(Time(0, 1), "0", std::nullopt, InterpolationType::linear,
                                           CurveType::smooth)},
                {Param("Nested", "1")});
    const std::string later =
        R"(<param name="Opacity" key="k/1" value="0.5" auxValue="aux" enabled="0">)"
        R"(<fadeIn type="easeIn" duration="1s"/><fadeOut type="linear" duration="2s"/>)"
        R"(<keyframeAnimation><keyframe time="0s" value="0"/></keyframeAnimation>)"
        R"(<param name="Nested" value="1"/></param>)";
    EXPECT_EQ(writeXML(param), later);
    std::string earlier = later;
    earlier.erase(earlier.find(R"( auxValue="aux")"), std::string(R"( auxValue="aux")").size());
    EXPECT_EQ(writeXML(param, V::v1_10), earlier);
    EXPECT_EQ(readXML<Param>(later), param);
    for (V version : allFCPXMLVersions)
        EXPECT_EQ(testing::elementDTDViolations(writeXML(param, version), version), "") << rawValue(version);

    Param plain = readXML<Param>(R"(<param name="a"/>)");
    EXPECT_TRUE(plain.enabled.get());
    EXPECT_EQ(writeXML(plain), R"(<param name="a"/>)");
    EXPECT_EQ(readError<Param>(R"(<param value="1"/>)").kind(),
              FCPXMLError::Kind::uninitializedAttribute);
}

TEST(ParamTest, ValidationChecksNameAndKeyOfThisParamOnly) {
    Param emptyName("", std::nullopt);
    EXPECT_EQ(violationsOf(emptyName),
              (std::vector<Violation>{{"self.name", "not empty", "it was"}}));
    Param both("", "", std::nullopt, std::nullopt, true, std::nullopt, std::nullopt, std::nullopt, {});
    EXPECT_EQ(violationsOf(both),
              (std::vector<Violation>{{"self.name", "not empty", "it was"},
                                      {"self.key", "not present or not empty",
                                       "it provided as empty text"}}));
    Param spaceKey("a", " ", std::nullopt, std::nullopt, true, std::nullopt, std::nullopt,
                   std::nullopt, {});
    EXPECT_TRUE(violationsOf(spaceKey).empty());
    Param outer("outer", std::nullopt, std::nullopt, std::nullopt, true, std::nullopt, std::nullopt,
                std::nullopt, {emptyName});
    EXPECT_TRUE(violationsOf(outer).empty());
}

TEST(ParamTest, LooksUpTheFirstOfAName) {
    std::vector<Param> params{Param("a", "1"), Param("b", "2"), Param("a", "3")};
    params[1].params = {Param("c", "4")};
    EXPECT_EQ(paramNamed(params, "a")->value.get(), "1");
    EXPECT_FALSE(paramNamed(params, "c").has_value());
    EXPECT_FALSE(paramNamed(params, "z").has_value());
}

TEST(FadeTest, TypeIsWrittenByEachFadesOwnRule) {
    struct Case {
        const char* read;
        const char* written;
    };
    for (const Case& c : std::vector<Case>{
             {R"(<fadeIn duration="1s"/>)", R"(<fadeIn duration="1s"/>)"},
             {R"(<fadeIn type="easeIn" duration="1s"/>)", R"(<fadeIn type="easeIn" duration="1s"/>)"},
             {R"(<fadeIn type="easeInOut" duration="1s"/>)", R"(<fadeIn type="easeInOut" duration="1s"/>)"},
         }) {
        EXPECT_EQ(writeXML(readXML<FadeIn>(c.read)), c.written);
    }
    EXPECT_EQ(writeXML(readXML<FadeOut>(R"(<fadeOut type="easeOut" duration="1s"/>)")),
              R"(<fadeOut duration="1s"/>)");
    EXPECT_EQ(readXML<FadeOut>(R"(<fadeOut duration="1s"/>)").type.get(), FadeType::easeOut);
    EXPECT_EQ(writeXML(FadeIn(FadeType::easeIn, Time(1, 2))), R"(<fadeIn type="easeIn" duration="1/2s"/>)");
    EXPECT_EQ(writeXML(FadeOut(FadeType::easeIn, Time(1, 2))), R"(<fadeOut type="easeIn" duration="1/2s"/>)");
    EXPECT_EQ(writeXML(FadeOut(FadeType::easeOut, Time(1, 2))), R"(<fadeOut duration="1/2s"/>)");
    for (const char* type : {"EaseIn", "ease-in"}) {
        EXPECT_EQ(readError<FadeIn>(std::string(R"(<fadeIn type=")") + type + R"(" duration="1s"/>)").kind(),
                  FCPXMLError::Kind::invalidAttribute);
    }
    EXPECT_EQ(readError<FadeIn>("<fadeIn/>").kind(), FCPXMLError::Kind::uninitializedAttribute);
    FadeIn unset;
    unset.duration = Time(1, 1);
    EXPECT_EQ(unset, FadeIn(FadeType::easeIn, Time(1, 1)));
    EXPECT_EQ(FadeIn(FadeType::linear, Time(2, 4)), FadeIn(FadeType::linear, Time(1, 2)));
}

TEST(KeyframeTest, ValuesParseAsNumbersAndPoints) {
    struct Case {
        const char* value;
        std::optional<double> number;
        std::optional<Point2D> point;
    };
    for (const Case& c : std::vector<Case>{
             {"0.5", 0.5, std::nullopt},
             {"10 20", 10, Point2D{10, 20}},
             {"1 2 3", 1, std::nullopt},
             {"a 10 b 20", 10, Point2D{10, 20}},
             {"10,20", std::nullopt, std::nullopt},
             {"10\t20", std::nullopt, std::nullopt},
             {" ", std::nullopt, std::nullopt},
             {"", std::nullopt, std::nullopt},
             {"  1e3   -2.5 ", 1000, Point2D{1000, -2.5}},
             {"0x10 1", 16, Point2D{16, 1}},
         }) {
        Keyframe keyframe(Time(0, 1), c.value, std::nullopt, InterpolationType::linear, CurveType::smooth);
        EXPECT_EQ(keyframe.valueAsDouble(), c.number) << c.value;
        EXPECT_EQ(keyframe.valueAsPoint2D(), c.point) << c.value;
    }
    EXPECT_FALSE(Keyframe().valueAsDouble().has_value());
}

TEST(KeyframeTest, AttributesAndAnimationOrder) {
    EXPECT_EQ(writeXML(Keyframe(Time(1, 1), "1", std::nullopt, InterpolationType::ease, CurveType::linear)),
              R"(<keyframe time="1s" value="1" interp="ease" curve="linear"/>)");
    EXPECT_EQ(readError<Keyframe>(R"(<keyframe time="1s" value="1" interp="smooth"/>)").kind(),
              FCPXMLError::Kind::invalidAttribute);
    EXPECT_EQ(readError<Keyframe>(R"(<keyframe time="1s" value="1" curve="ease"/>)").kind(),
              FCPXMLError::Kind::invalidAttribute);
    EXPECT_EQ(readError<Keyframe>(R"(<keyframe time="1s"/>)").kind(),
              FCPXMLError::Kind::uninitializedAttribute);
    KeyframeAnimation animation;
    EXPECT_EQ(writeXML(animation), "<keyframeAnimation/>");
    animation.add(Keyframe(Time(2, 1), "2", "x", InterpolationType::linear, CurveType::smooth));
    KeyframeAnimation copy = animation;
    copy.add(Keyframe(Time(1, 1), "1", std::nullopt, InterpolationType::linear, CurveType::smooth));
    EXPECT_EQ(writeXML(animation),
              R"(<keyframeAnimation><keyframe time="2s" value="2" auxValue="x"/>)"
              R"(<keyframe time="1s" value="1"/></keyframeAnimation>)");
    EXPECT_EQ(writeXML(animation, V::v1_10),
              R"(<keyframeAnimation><keyframe time="2s" value="2"/>)"
              R"(<keyframe time="1s" value="1"/></keyframeAnimation>)");
    EXPECT_TRUE(readXML<KeyframeAnimation>("<keyframeAnimation/>").keyframes->empty());
}

}  // namespace
}  // namespace zephrane
