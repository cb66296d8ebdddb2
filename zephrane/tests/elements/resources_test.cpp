#include "zephrane/model/resources/resources.h"

#include <gtest/gtest.h>

#include "element_io.h"

namespace zephrane {
namespace {

using testing::readError;
using testing::readXML;
using testing::writeXML;
using V = FCPXMLVersion;

Format format(ID id) {
    return Format(std::move(id), VideoFormat{"FFVideoFormat1080p25"}, std::nullopt, std::nullopt,
                  std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                  std::nullopt, std::nullopt, std::nullopt);
}

Asset asset(ID id) {
    return Asset(std::move(id), std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
                 std::nullopt, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                 std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                 {MediaRep(MediaRep::Kind::original, std::nullopt, "file:///a.mov", std::nullopt,
                           std::nullopt)});
}

TEST(ResourcesTest, LooksUpByIdInListOrder) {
    Resources resources{asset("r1"), format("r1"), format("r2"), asset("r3"), format("r4")};
    EXPECT_TRUE(resources.item("r1")->holds<Asset>());
    EXPECT_FALSE(resources.item<Format>("r1"));  // the first item with the id is an asset
    EXPECT_TRUE(resources.item<Format>("r2"));
    EXPECT_FALSE(resources.item("r9"));
    std::vector<Format> formats = resources.formats();
    ASSERT_EQ(formats.size(), 3u);
    EXPECT_EQ(formats[1].id.get(), ID("r2"));
    EXPECT_EQ(resource(IDREF<Format>("r4"), resources).id.get(), ID("r4"));
    try {
        (void)resource(IDREF<Asset>("r9"), resources);
        FAIL() << "expected missingResource";
    } catch (const FCPXMLError& error) {
        EXPECT_EQ(error.kind(), FCPXMLError::Kind::missingResource);
        EXPECT_EQ(error.id(), ID("r9"));
    }
}

TEST(ResourcesTest, ReadsAndWritesInDocumentOrderWithLocatorsFromOneTen) {
    const char* text =
        R"(<resources><locator id="r5" url="u"/><format id="r1" width="10"/><media id="r2"/></resources>)";
    Resources read = readXML<Resources>(text, V::v1_10);
    ASSERT_EQ(read.items->size(), 3u);
    EXPECT_TRUE(read.items->front().holds<Locator>());
    EXPECT_EQ(writeXML(read, V::v1_10), text);
    EXPECT_EQ(writeXML(read, V::v1_9),
              R"(<resources><format id="r1" width="10"/><media id="r2"/></resources>)");
    EXPECT_EQ(writeXML(readXML<Resources>("<resources/>")), "<resources/>");
}

TEST(ResourcesTest, ReadingFailsAsTheGeneralReaderDoes) {
    const char* cases[] = {
        R"(<resources><format id="r1"/><asset/></resources>)",
        R"(<resources><format/><!-- note --></resources>)",
        R"(<resources><format id="r1"/><media id="r2"><spine/></media></resources>)",
    };
    auto failure = [](const std::function<void()>& read) {
        try {
            read();
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    for (const char* text : cases) {
        XMLNodePtr element = parseXMLElement(text);
        std::string general = failure([&] {
            Resources value;
            applyProperties(value.properties(), *element, XMLContext());
        });
        EXPECT_NE(general, "") << text;
        EXPECT_EQ(failure([&] { (void)readXML<Resources>(text); }), general);
    }
    EXPECT_EQ(readError<Resources>(R"(<resources><format id="r1"/><event/></resources>)").kind(),
              FCPXMLError::Kind::invalidNode);
}

TEST(ResourcesTest, ValidationReportsRepeatedIds) {
    Resources resources{format("r1"), asset("r2"), format("r1")};
    auto collector = std::make_shared<Validate>();
    DefaultRegistry registry;
    resources.validate(Require("self", collector, XMLContext(), registry));
    ASSERT_EQ(collector->violations.size(), 1u);
    EXPECT_EQ(collector->violations[0].context, "self.r1");
    EXPECT_EQ(collector->violations[0].required, "nil");
    EXPECT_EQ(collector->violations[0].actual.rfind("it is <format id=\"r1\"", 0), 0u)
        << collector->violations[0].actual;
    EXPECT_TRUE(registry.containsValue<Asset>("r2"));
}

TEST(ResourcesTest, IsARegistryOfItsItems) {
    Resources resources{format("r1")};
    EXPECT_TRUE(resources.containsValue<ResourceItem>("r1"));
    EXPECT_FALSE(resources.containsValue<Format>("r1"));
    const RegistryValue* answer = resources.value(ID("r1"));
    EXPECT_EQ(resources.value(ID("r1")), answer);  // stable while the item is unchanged
    // Answers follow the list; an answer for an item no longer listed is not kept.
    resources.items = std::vector<ResourceItem>{asset("r1")};
    ASSERT_TRUE(resources.value(ID("r1"))->as<ResourceItem>()->holds<Asset>());
    resources.items = std::vector<ResourceItem>{format("r1")};
    EXPECT_THROW(resources.add(asset("r2"), ID("r2")), RegistryError);
    EXPECT_EQ(resources.items->size(), 1u);
    resources.add(ResourceItem(format("r1")), ID("ignored"));
    EXPECT_EQ(resources.items->size(), 2u);
}

}  // namespace
}  // namespace zephrane
