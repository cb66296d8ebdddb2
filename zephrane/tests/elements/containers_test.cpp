// Sequence, spine and project.
#include <gtest/gtest.h>

#include "element_io.h"
#include "zephrane/model/library/project.h"

namespace zephrane {
namespace {

using testing::readError;
using testing::readXML;
using testing::writeXML;
using V = FCPXMLVersion;

Sequence sequence(AudioRate rate) {
    return Sequence(std::nullopt, "r1", std::nullopt, std::nullopt, std::nullopt, rate,
                    std::nullopt, std::nullopt, Spine());
}

TEST(SequenceTest, AudioRateIsWrittenWhenStoredOnly) {
    EXPECT_EQ(writeXML(sequence(AudioRate::at48k)),
              R"(<sequence format="r1" audioRate="48k"><spine/></sequence>)");
    Sequence read = readXML<Sequence>(R"(<sequence format="r1"><spine/></sequence>)");
    EXPECT_EQ(read.audioRate.get(), AudioRate::at48k);
    EXPECT_EQ(writeXML(read), R"(<sequence format="r1"><spine/></sequence>)");
    EXPECT_EQ(
        readError<Sequence>(R"(<sequence format="r1" audioRate="48K"><spine/></sequence>)").kind(),
        FCPXMLError::Kind::invalidAttribute);
    EXPECT_EQ(readError<Sequence>(R"(<sequence><spine/></sequence>)").kind(),
              FCPXMLError::Kind::uninitializedAttribute);
    EXPECT_EQ(readError<Sequence>(R"(<sequence format="r1"/>)").kind(),
              FCPXMLError::Kind::minimumChildren);
}

TEST(SpineTest, LaneAndOffsetRoundTrip) {
    Spine spine(-2, Time(5, 2), "B", IDREF<Format>("r1"), {});
    std::string text = writeXML(spine);
    EXPECT_EQ(text, R"(<spine lane="-2" offset="5/2s" name="B" format="r1"/>)");
    Spine read = readXML<Spine>(text);
    EXPECT_EQ(read.lane.get(), -2);
    EXPECT_EQ(read.offset.get(), Time(5, 2));
    EXPECT_EQ(read, spine);
    EXPECT_EQ(readError<Spine>(R"(<spine><caption/></spine>)").kind(),
              FCPXMLError::Kind::invalidNode);
}

TEST(ProjectTest, BuildsItsSequenceAndForwardsTimelineValues) {
    Project project(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "r1",
                    std::nullopt, std::nullopt, {});
    EXPECT_EQ(writeXML(project),
              R"(<project><sequence format="r1" audioRate="48k"><spine/></sequence></project>)");
    EXPECT_EQ(project.sequence->audioRate.get(), AudioRate::at48k);
    EXPECT_TRUE(project.items().empty());

    Project copy = project;
    copy.setDuration(Time(10, 1));
    copy.setTcStart(Time(3600, 1));
    copy.setTcFormat(TcFormat::df);
    copy.setFormat("r2");
    EXPECT_EQ(project.sequence->duration.get(), Time(10, 1));  // copies share the sequence
    EXPECT_EQ(
        writeXML(project),
        R"(<project><sequence duration="10s" format="r2" tcStart="3600s" tcFormat="DF" audioRate="48k">)"
        R"(<spine/></sequence></project>)");

    EXPECT_EQ(readError<Project>(R"(<project name="p"/>)").kind(),
              FCPXMLError::Kind::minimumChildren);
    Project read =
        readXML<Project>(R"(<project><sequence format="r1"><spine/></sequence></project>)");
    EXPECT_FALSE(read.name.get());
    EXPECT_FALSE(read.id.get());
    Project dated = readXML<Project>(
        R"(<project modDate="2026-12-14 09:30:00 +0100"><sequence format="r1"><spine/></sequence></project>)");
    EXPECT_NE(read, dated);
}

}  // namespace
}  // namespace zephrane
