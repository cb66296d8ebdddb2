#include "zephrane/document/fcpxml_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zephrane {
namespace {

TEST(FCPXMLSupportTest, DecidesFromTheRootStartTag) {
    const struct {
        const char* text;
        FCPXMLSupport expected;
    } cases[] = {
        {"<fcpxml version=\"1.14\"><resources><ass",
         FCPXMLSupport::supported(FCPXMLVersion::v1_14)},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE fcpxml>\n<!-- exported -->\n<fcpxml version=\"1.9\"/>",
         FCPXMLSupport::supported(FCPXMLVersion::v1_9)},
        {"<fcpxml version=\"1.5\"/>", FCPXMLSupport::unsupported("1.5")},
        {"<fcpxml version=\"2.0\"/>", FCPXMLSupport::unsupported("2.0")},
        {"<fcpxml/>", FCPXMLSupport::invalid("no version number specified")},
        {"<fcpxml id=\"x\"/>", FCPXMLSupport::invalid("no version number specified")},
        {"<FCPXML version=\"1.14\"/>",
         FCPXMLSupport::invalid("expected root element of 'fcpxml' but found 'FCPXML'")},
        {"<a:fcpxml xmlns:a=\"urn:x\" version=\"1.14\"/>",
         FCPXMLSupport::invalid("expected root element of 'fcpxml' but found 'a:fcpxml'")},
        {"", FCPXMLSupport::invalid("invalid document")},
        {"no markup at all", FCPXMLSupport::invalid("invalid document")},
        {"<fcpxml version=\"1.14\"", FCPXMLSupport::invalid("invalid document")},
        // Nothing after the root's start tag is read, damage included.
        {"<fcpxml version=\"1.11\">\x01<<&&</wrong>",
         FCPXMLSupport::supported(FCPXMLVersion::v1_11)},
        {"<?xml version=\"1.0\"?><!DOCTYPE fcpxml [<!-- a > b -->]><fcpxml a='>' version=\"1.12\">"
         "<resources><asset id=\"a\" <<<",
         FCPXMLSupport::supported(FCPXMLVersion::v1_12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FCPXMLSupport::checkXMLString(c.text), c.expected)
            << FCPXMLSupport::checkXMLString(c.text).description();
    }
}

// The same document in each encoding a reader must take, byte order marks or none.
TEST(FCPXMLSupportTest, ReadsEveryEncodingOfTheRootStartTag) {
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<fcpxml version=\"1.11\"><event name=\"E\"/>";
    const auto wide = [&](bool bigEndian, std::string_view mark) {
        std::string out(mark);
        for (const char c : text) {
            out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        }
        return out;
    };
    std::string utf8 = text;
    utf8.replace(utf8.find("UTF-16"), 6, "UTF-8");
    const std::string encoded[] = {
        "\xEF\xBB\xBF" + utf8,        wide(false, "\xFF\xFE"), wide(true, "\xFE\xFF"),
        wide(false, ""), wide(true, ""),
    };
    for (const std::string& document : encoded) {
        SCOPED_TRACE(document.substr(0, 4));
        EXPECT_EQ(FCPXMLSupport::checkXMLString(document),
                  FCPXMLSupport::supported(FCPXMLVersion::v1_11))
            << FCPXMLSupport::checkXMLString(document).description();
    }
}

TEST(FCPXMLSupportTest, ExpandsAndFetchesNothing) {
    // Nested entities that would expand to gigabytes, and an external entity.
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE fcpxml [\n<!ENTITY l0 \"1.14\">\n";
    for (int i = 1; i <= 10; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) {
            laughs += "&l" + std::to_string(i - 1) + ";";
        }
        laughs += "\">\n";
    }
    laughs += "]>\n<fcpxml version=\"&l10;\"/>";
    EXPECT_EQ(FCPXMLSupport::checkXMLString(laughs).kind(), FCPXMLSupport::Kind::invalid);

    const std::string external =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fcpxml [\n"
        "<!ENTITY v SYSTEM \"file:///etc/hostname\">\n]>\n"
        "<fcpxml version=\"&v;\"/>";
    EXPECT_EQ(FCPXMLSupport::checkXMLString(external).kind(), FCPXMLSupport::Kind::invalid);

    // An external parameter entity that would declare the version is never loaded.
    const auto declarations =
        std::filesystem::path(::testing::TempDir()) / "fcpxml_support_entities.dtd";
    std::ofstream(declarations) << "<!ENTITY v \"1.14\">";
    const std::string parameter =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fcpxml [\n<!ENTITY % p SYSTEM \"file://" +
        declarations.string() + "\"> %p;\n]>\n<fcpxml version=\"&v;\"/>";
    EXPECT_NE(FCPXMLSupport::checkXMLString(parameter).kind(), FCPXMLSupport::Kind::supported);
    std::filesystem::remove(declarations);
}

TEST(FCPXMLSupportTest, ChecksFilesAndBytes) {
    const auto folder = std::filesystem::path(::testing::TempDir()) / "fcpxml_support_test";
    std::filesystem::create_directories(folder);
    const auto file = folder / "a.fcpxml";
    std::ofstream(file) << "<fcpxml version=\"1.10\">";
    EXPECT_EQ(FCPXMLSupport::check(file), FCPXMLSupport::supported(FCPXMLVersion::v1_10));
    EXPECT_EQ(FCPXMLSupport::check(folder / "missing.fcpxml"),
              FCPXMLSupport::invalid("unable to read URL contents"));
    EXPECT_EQ(FCPXMLSupport::check(folder), FCPXMLSupport::invalid("unable to read URL contents"));
    const std::string text = "<fcpxml version=\"1.6\"/>";
    EXPECT_EQ(FCPXMLSupport::checkData(std::as_bytes(std::span(text.data(), text.size()))),
              FCPXMLSupport::supported(FCPXMLVersion::v1_6));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zephrane
