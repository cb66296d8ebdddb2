// Documents exported by the editing application read, write back as 1.8 and compare equal to
// their source element by element: attribute order, indentation and the spelling of equal
// times and numbers ("100/3000s" and "1/30s") aside. Every difference is listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "zephrane/document/fcpxml.h"
#include "zephrane/xml/xml_node.h"

namespace zephrane {
namespace {

/// A time text "n/ds" or "ns" as numerator and denominator.
std::optional<std::pair<long long, long long>> timeText(const std::string& text) {
    static const std::regex form(R"(^(-?\d+)(?:/(\d+))?s$)");
    std::smatch match;
    if (!std::regex_match(text, match, form)) return std::nullopt;
    return std::pair{std::stoll(match[1]), match[2].matched ? std::stoll(match[2]) : 1LL};
}

bool sameAttributeValue(const std::string& a, const std::string& b) {
    if (a == b) return true;
    const auto ta = timeText(a), tb = timeText(b);
    if (ta && tb) {
        return static_cast<__int128>(ta->first) * tb->second ==
               static_cast<__int128>(tb->first) * ta->second;
    }
    char* endA = nullptr;
    char* endB = nullptr;
    const double na = std::strtod(a.c_str(), &endA);
    const double nb = std::strtod(b.c_str(), &endB);
    return !a.empty() && !b.empty() && *endA == '\0' && *endB == '\0' && na == nb;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

/// Child elements and text that is not only white space, in document order.
std::vector<XMLNodePtr> significantChildren(const XMLNode& element) {
    std::vector<XMLNodePtr> result;
    for (const XMLNodePtr& child : element.children()) {
        if (child->isElement() ||
            (!child->isComment() && !trimmed(child->stringValue().value_or("")).empty())) {
            result.push_back(child);
        }
    }
    return result;
}

std::string nodeName(const XMLNode& node) { return node.name().value_or("#text"); }

/// Appends every difference between the source node and the written one, with its path.
void compare(const XMLNode& source, const XMLNode& written, const std::string& path,
             std::vector<std::string>& differences) {
    const std::string here = path + "/" + nodeName(source);
    if (source.isElement() != written.isElement() || source.name() != written.name()) {
        differences.push_back(here + ": written as " + nodeName(written));
        return;
    }
    if (!source.isElement()) {
        if (trimmed(*source.stringValue()) != trimmed(*written.stringValue()))
            differences.push_back(here + ": text \"" + *written.stringValue() + "\"");
        return;
    }
    std::map<std::string, std::string> a(source.attributes().begin(), source.attributes().end());
    std::map<std::string, std::string> b(written.attributes().begin(), written.attributes().end());
    for (const auto& [name, value] : a) {
        auto found = b.find(name);
        if (found == b.end()) {
            differences.push_back(here + " @" + name + "=\"" + value + "\": not written");
        } else if (!sameAttributeValue(value, found->second)) {
            differences.push_back(here + " @" + name + ": \"" + value + "\" written as \"" +
                                  found->second + "\"");
        }
    }
    for (const auto& [name, value] : b) {
        if (!a.contains(name)) differences.push_back(here + " @" + name + ": added");
    }
    const std::vector<XMLNodePtr> sourceChildren = significantChildren(source);
    const std::vector<XMLNodePtr> writtenChildren = significantChildren(written);
    for (std::size_t i = 0; i < std::max(sourceChildren.size(), writtenChildren.size()); ++i) {
        if (i >= sourceChildren.size()) {
            differences.push_back(here + ": added " + nodeName(*writtenChildren[i]));
        } else if (i >= writtenChildren.size()) {
            differences.push_back(here + ": not written " + nodeName(*sourceChildren[i]));
        } else {
            compare(*sourceChildren[i], *writtenChildren[i], here + "[" + std::to_string(i) + "]",
                    differences);
        }
    }
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class SampleDocuments : public ::testing::TestWithParam<const char*> {};

TEST_P(SampleDocuments, WriteBackAs18ElementByElement) {
    const std::string source = fileText(std::filesystem::path(KORVEL_SHARED_TESTDATA) /
                                        "fcpxml-samples" / GetParam());
    ASSERT_FALSE(source.empty());
    const FCPXML document = FCPXML::fromXMLString(source);
    const std::string written = document.toXMLString(FCPXMLVersion::v1_8);
    std::vector<std::string> differences;
    compare(*parseXMLDocument(source)->rootElement(), *parseXMLDocument(written)->rootElement(),
            "", differences);
    std::string listed;
    for (const std::string& difference : differences) listed += difference + "\n";
    EXPECT_TRUE(differences.empty()) << listed;
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleDocuments,
                         ::testing::Values("fcpx_clips.fcpxml", "fcpx_event.fcpxml",
                                           "fcpx_example.fcpxml", "fcpx_library.fcpxml",
                                           "fcpx_project.fcpxml"));

// The samples lay out assets that hold nothing with a line break inside: that white space is
// layout, not content, in a 1.8 asset as anywhere else.
TEST(SampleDocuments, LaidOutEmptyAssetReadsLikeACompactOne) {
    auto document = [](const std::string& asset) {
        return "<fcpxml version=\"1.8\"><resources>" + asset + "</resources></fcpxml>";
    };
    const std::string attributes = R"(id="r3" src="file:///Media/IMG_0233.MOV" hasVideo="1")";
    const FCPXML laidOut =
        FCPXML::fromXMLString(document("<asset " + attributes + ">\n        </asset>"));
    const FCPXML compact = FCPXML::fromXMLString(document("<asset " + attributes + "/>"));
    EXPECT_EQ(laidOut, compact);
    EXPECT_EQ(laidOut.toXMLString(FCPXMLVersion::v1_8), compact.toXMLString(FCPXMLVersion::v1_8));
}

}  // namespace
}  // namespace zephrane
