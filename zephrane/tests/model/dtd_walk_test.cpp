// The format's document types, walked with libxml2's own DTD reader: every element, every
// attribute and every child element that a version declares must be one the model holds in
// that version. Whatever the model cannot hold is reported by name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/fcpxml_dtd.h"
#include "support/model_element_types.h"

namespace zephrane::testing {
namespace {

/// What the model leaves out on purpose, with the reason. Empty: the model holds the whole
/// format.
const std::set<std::string> notHeld = {};

struct DTDDeleter {
    void operator()(xmlDtd* dtd) const { xmlFreeDtd(dtd); }
};

std::unique_ptr<xmlDtd, DTDDeleter> loadDTD(FCPXMLVersion version) {
    std::string name(rawValue(version));
    std::replace(name.begin(), name.end(), '.', '_');
    const std::filesystem::path path = std::filesystem::path(KORVEL_SHARED_TESTDATA) /
                                       "fcpxml-dtd" / ("FCPXMLv" + name + ".dtd");
    return std::unique_ptr<xmlDtd, DTDDeleter>(
        xmlParseDTD(nullptr, reinterpret_cast<const xmlChar*>(path.c_str())));
}

std::string text(const xmlChar* characters) {
    return characters ? reinterpret_cast<const char*>(characters) : "";
}

/// The element names (and "#PCDATA") a content model mentions.
void contentNames(const xmlElementContent* content, std::set<std::string>& names) {
    if (!content) return;
    if (content->type == XML_ELEMENT_CONTENT_PCDATA) names.insert("#PCDATA");
    if (content->type == XML_ELEMENT_CONTENT_ELEMENT) names.insert(text(content->name));
    contentNames(content->c1, names);
    contentNames(content->c2, names);
}

struct Walk {
    std::vector<std::string> unheld;  // what the version declares and the model does not hold
    std::size_t elements = 0;         // element declarations walked
};

Walk walk(FCPXMLVersion version, const ModelDeclarations& model) {
    Walk result;
    const auto dtd = loadDTD(version);
    if (!dtd) return {{"no document type for " + std::string(rawValue(version))}, 0};
    const std::string prefix = std::string(rawValue(version)) + " ";
    std::vector<std::string>& reports = result.unheld;
    for (xmlNode* node = dtd->children; node; node = node->next) {
        if (node->type == XML_ELEMENT_DECL) {
            ++result.elements;
            const auto* declaration = reinterpret_cast<const xmlElement*>(node);
            const std::string name = text(declaration->name);
            const auto held = model.find(name);
            if (held == model.end()) {
                reports.push_back(prefix + name + ": no element type");
                continue;
            }
            if (held->second.children.contains("ANY")) continue;
            std::set<std::string> children;
            contentNames(declaration->content, children);
            for (const std::string& child : children) {
                if (!held->second.children.contains(child))
                    reports.push_back(prefix + name + " > " + child + ": not held");
            }
        } else if (node->type == XML_ATTRIBUTE_DECL) {
            const auto* declaration = reinterpret_cast<const xmlAttribute*>(node);
            const std::string element = text(declaration->elem);
            const std::string name = text(declaration->name);
            const auto held = model.find(element);
            if (held != model.end() && !held->second.attributes.contains(name))
                reports.push_back(prefix + element + " @" + name + ": not held");
        }
    }
    std::erase_if(reports, [](const std::string& report) { return notHeld.contains(report); });
    return result;
}

TEST(DTDWalk, ModelHoldsEveryElementAttributeAndChildOfEachVersion) {
    for (FCPXMLVersion version : allFCPXMLVersions) {
        const Walk result = walk(version, modelDeclarations(version));
        EXPECT_THAT(result.unheld, ::testing::IsEmpty()) << rawValue(version);
        // Every element was walked (counted by the tests' own reader of the document types).
        EXPECT_EQ(result.elements, fcpxmlDTD(version).elements.size()) << rawValue(version);
    }
}

// What a model lacks is reported by name; the declarations follow the version (the asset's
// "src" is held up to 1.8 only).
TEST(DTDWalk, ReportsWhatTheModelLacks) {
    ModelDeclarations model = modelDeclarations(FCPXMLVersion::v1_8);
    model.erase("caption");
    model.at("asset").attributes.erase("src");
    model.at("clip").children.erase("spine");
    EXPECT_THAT(walk(FCPXMLVersion::v1_8, model).unheld,
                ::testing::UnorderedElementsAre("1.8 caption: no element type",
                                                "1.8 asset @src: not held",
                                                "1.8 clip > spine: not held"));
    EXPECT_FALSE(modelDeclarations(FCPXMLVersion::v1_9).at("asset").attributes.contains("src"));
}

}  // namespace
}  // namespace zephrane::testing
