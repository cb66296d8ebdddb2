// A document whose storyline holds titles (connected titles, styled text, definitions) and whose
// library holds a smart collection, written for every version, against the document types.
#include <gtest/gtest.h>

#include <string>

#include "elements/dtd_check.h"
#include "zephrane/document/fcpxml.h"

namespace zephrane {
namespace {

constexpr const char* titledDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<fcpxml version="1.14">
  <resources>
    <format id="r1" frameDuration="1/25s" width="1920" height="1080"/>
    <effect id="r2" name="Basic Title" uid=".../Titles.localized/Basic Title.moti"/>
  </resources>
  <library>
    <event name="Titles">
      <project name="Credits">
        <sequence format="r1" duration="10s" tcStart="0s">
          <spine>
            <title ref="r2" name="Opening" duration="5s" role="titles">
              <param name="Position" key="9999/1/100/101" value="0 -400"/>
              <text><text-style ref="ts1">Opening</text-style> night</text>
              <text-style-def id="ts1" name="Main"><text-style font="Helvetica" fontSize="63" bold="1" alignment="center" backgroundColor="0 0 0 1" underline="0"/></text-style-def>
              <title ref="r2" lane="1" offset="1s" duration="2s"><text display-style="pop-on" placement="top" alignment="left">Sub</text></title>
            </title>
            <gap duration="5s"><title ref="r2" lane="1" offset="0s" duration="1s"/></gap>
          </spine>
        </sequence>
      </project>
    </event>
    <smart-collection name="Favourite titles" match="all">
      <match-ratings value="favorites"/>
      <match-text rule="startsWith" value="Open" scope="names"/>
      <match-usage rule="used"/>
      <match-markers type="allTodo"/>
      <match-analysis-type value="visual" rule="isMissing"/>
    </smart-collection>
  </library>
</fcpxml>
)";

TEST(TitleDocuments, PassTheDocumentTypeOfEveryVersion) {
    const FCPXML document = FCPXML::fromXMLString(titledDocument);
    for (FCPXMLVersion version : allFCPXMLVersions) {
        const std::string written = document.toXMLString(version);
        EXPECT_EQ(testing::dtdViolations(written, version), "") << rawValue(version);
        EXPECT_NE(written.find("<title ref=\"r2\" lane=\"1\""), std::string::npos);
        EXPECT_EQ(written.find("match-text") != std::string::npos,
                  version >= FCPXMLVersion::v1_12);
    }
}

}  // namespace
}  // namespace zephrane
