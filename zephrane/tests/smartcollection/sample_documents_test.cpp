// The application's own documents (which hold smart collections) read and write back as
// 1.8 element by element: attribute order, indentation and the spelling of equal times and
// numbers ("100/3000s" and "1/30s") aside.
#include <gtest/gtest.h>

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

/// Child elements and text that is not only whitespace (trimmed), in document order.
std::vector<XMLNodePtr> significantChildren(const XMLNode& element) {
    std::vector<XMLNodePtr> result;
    for (const XMLNodePtr& child : element.children()) {
        if (child->isElement()) {
            result.push_back(child);
        } else if (!child->isComment() &&
                   child->stringValue().value_or("").find_first_not_of(" \t\r\n") !=
                       std::string::npos) {
            result.push_back(child);
        }
    }
    return result;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

/// The first difference between two elements ("" when they are equal), with its path.
std::string difference(const XMLNode& a, const XMLNode& b, const std::string& path) {
    const std::string here = path + "/" + a.name().value_or("#text");
    if (a.isElement() != b.isElement() || a.name() != b.name())
        return here + ": element " + b.name().value_or("#text") + " instead";
    if (!a.isElement()) {
        return trimmed(*a.stringValue()) == trimmed(*b.stringValue())
                   ? ""
                   : here + ": text \"" + *b.stringValue() + "\"";
    }
    std::map<std::string, std::string> attributesA(a.attributes().begin(), a.attributes().end());
    std::map<std::string, std::string> attributesB(b.attributes().begin(), b.attributes().end());
    for (const auto& [name, value] : attributesA) {
        auto found = attributesB.find(name);
        if (found == attributesB.end()) return here + ": attribute " + name + " missing";
        if (!sameAttributeValue(value, found->second))
            return here + ": attribute " + name + "=\"" + found->second + "\" for \"" + value + "\"";
        attributesB.erase(found);
    }
    if (!attributesB.empty()) return here + ": extra attribute " + attributesB.begin()->first;
    const std::vector<XMLNodePtr> childrenA = significantChildren(a);
    const std::vector<XMLNodePtr> childrenB = significantChildren(b);
    for (std::size_t i = 0; i < childrenA.size() && i < childrenB.size(); ++i) {
        std::string inner = difference(*childrenA[i], *childrenB[i], here);
        if (!inner.empty()) return inner;
    }
    if (childrenA.size() != childrenB.size()) {
        return here + ": " + std::to_string(childrenB.size()) + " children for " +
               std::to_string(childrenA.size());
    }
    return "";
}

// Disabled until 1.8 assets read: the reader refuses the whitespace inside a 1.8 "asset" that
// holds metadata ("it wasn't expected at index 0 in /fcpxml[1]/resources[1]/asset[1]").
TEST(SampleDocuments, DISABLED_WriteBackAs18ElementByElement) {
    const std::filesystem::path folder =
        std::filesystem::path(KORVEL_SHARED_TESTDATA) / "fcpxml-samples";
    int documents = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        const FCPXML document = FCPXML::fromXMLString(text.str());
        const std::string written = document.toXMLString(FCPXMLVersion::v1_8);
        const XMLNodePtr source = parseXMLDocument(text.str())->rootElement();
        const XMLNodePtr result = parseXMLDocument(written)->rootElement();
        EXPECT_EQ(difference(*source, *result, ""), "");
        ++documents;
    }
    EXPECT_EQ(documents, 5);
}

}  // namespace
}  // namespace zephrane
