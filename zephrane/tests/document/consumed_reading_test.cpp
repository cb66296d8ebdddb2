// Reading a document from text gives back each part of its tree as soon as that part is in
// the model. The result must be the plain read of the whole tree: the same model and the same
// written text, or the same error at the same place, for random documents of every version,
// the same documents with an element that does not belong, or an attribute taken out, in a
// random place, and the sample documents.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/document_reading.h"
#include "support/dtd_documents.h"
#include "zephrane/document/fcpxml.h"
#include "zephrane/xml/element.h"

namespace zephrane {
namespace {

/// What a read gives: the model's written text at its own version, or the error and where.
struct ReadOutcome {
    bool read = false;
    std::string text;
    std::optional<std::string> failurePath;
    std::optional<FCPXML> document;
};

template <class Read>
ReadOutcome outcomeOf(Read&& read) {
    ReadOutcome outcome;
    clearReadFailurePath();
    try {
        outcome.document = read();
        outcome.read = true;
    } catch (const std::exception& error) {
        outcome.text = error.what();
        outcome.failurePath = readFailurePath();
        return outcome;
    }
    try {
        outcome.text = outcome.document->toXMLString();
    } catch (const std::exception& error) {
        outcome.text = std::string("write: ") + error.what();
    }
    return outcome;
}

/// The plain read (the whole tree kept to the end) and the read from text agree.
void expectSameRead(const std::string& xml, const std::string& what) {
    SCOPED_TRACE(what);
    const ReadOutcome plain =
        outcomeOf([&] { return FCPXML::fromDocument(*parseXMLDocument(xml)); });
    const ReadOutcome consumed = outcomeOf([&] { return FCPXML::fromXMLString(xml); });
    ASSERT_EQ(consumed.read, plain.read) << (consumed.read ? plain.text : consumed.text);
    EXPECT_EQ(consumed.text, plain.text);
    EXPECT_EQ(consumed.failurePath, plain.failurePath);
    if (plain.read) {
        EXPECT_TRUE(*consumed.document == *plain.document);
        EXPECT_EQ(consumed.document->propertiesHash(), plain.document->propertiesHash());
    }
}

/// The end of a random start tag (not the root's), or npos for a text without one.
std::size_t randomStartTagEnd(const std::string& xml, std::mt19937_64& random) {
    std::vector<std::size_t> ends;
    const std::size_t root = xml.find("<fcpxml");
    for (std::size_t at = xml.find('<', root + 1); at != std::string::npos;
         at = xml.find('<', at + 1)) {
        if (xml[at + 1] == '/' || xml[at + 1] == '!' || xml[at + 1] == '?') continue;
        const std::size_t end = xml.find('>', at);
        if (end != std::string::npos && xml[end - 1] != '/') ends.push_back(end);
    }
    if (ends.empty()) return std::string::npos;
    return ends[std::uniform_int_distribution<std::size_t>(0, ends.size() - 1)(random)];
}

/// The document with an element no element holds, first among a random element's children.
std::string withStrayElement(std::string xml, std::mt19937_64& random) {
    const std::size_t end = randomStartTagEnd(xml, random);
    if (end != std::string::npos) xml.insert(end + 1, "<stray-element/>");
    return xml;
}

/// The document without one of its attributes, picked at random (not the root's).
std::string withoutAnAttribute(std::string xml, std::mt19937_64& random) {
    std::vector<std::pair<std::size_t, std::size_t>> attributes;
    const std::size_t root = xml.find('>', xml.find("<fcpxml"));
    for (std::size_t at = xml.find("=\"", root); at != std::string::npos;
         at = xml.find("=\"", at + 2)) {
        const std::size_t nameStart = xml.rfind(' ', at);
        const std::size_t valueEnd = xml.find('"', at + 2);
        if (nameStart == std::string::npos || valueEnd == std::string::npos) break;
        attributes.emplace_back(nameStart, valueEnd + 1);
    }
    if (attributes.empty()) return xml;
    const auto [from, to] =
        attributes[std::uniform_int_distribution<std::size_t>(0, attributes.size() - 1)(random)];
    xml.erase(from, to - from);
    return xml;
}

TEST(ConsumedReadingTest, RandomDocumentsReadAsTheirWholeTree) {
    std::size_t read = 0;
    std::size_t refused = 0;
    for (const FCPXMLVersion version : allFCPXMLVersions) {
        const auto& generator = testing::dtdDocumentGenerator(version);
        for (std::uint64_t seed = 1; seed <= 10; ++seed) {
            std::mt19937_64 random(seed * 104729 + static_cast<std::uint64_t>(version));
            const std::string xml = generator.document(random);
            const std::string what =
                std::string(rawValue(version)) + " seed " + std::to_string(seed);
            expectSameRead(xml, what);
            expectSameRead(withStrayElement(xml, random), what + " with a stray element");
            expectSameRead(withoutAnAttribute(xml, random), what + " without an attribute");
            try {
                FCPXML::fromXMLString(xml);
                ++read;
            } catch (const std::exception&) {
                ++refused;
            }
        }
    }
    // Most random documents read: the comparison is mostly of models, not of errors.
    EXPECT_GT(read, refused);
}

TEST(ConsumedReadingTest, AFailureAmongManyResourcesIsReportedAsAPlainReadReportsIt) {
    // The resources are read in place, one after the other: the third one fails.
    std::string resources;
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i + 1);
        resources += "<asset id=\"r" + n + "\" name=\"A" + n + "\" start=\"" +
                     (i == 2 ? "not a time" : "0s") +
                     "\" duration=\"10s\"><media-rep kind=\"original-media\" src=\"file:///a" + n +
                     ".mov\"/></asset>";
    }
    const std::string xml = "<?xml version=\"1.0\"?>\n<fcpxml version=\"1.10\"><resources>" +
                            resources + "</resources><library/></fcpxml>";
    expectSameRead(xml, "a bad third asset");
    std::string valid = xml;
    valid.replace(valid.find("not a time"), 10, "5s");
    expectSameRead(valid, "every asset good");
    EXPECT_NO_THROW(FCPXML::fromXMLString(valid));
}

TEST(ConsumedReadingTest, ALargeDocumentAndItsBrokenFormsReadAsTheirWholeTree) {
    // Large enough that the parser's recording is given back in parts while the model is
    // read: a failure late in the document is found once the start of the recording is gone,
    // and must still be reported as the plain read reports it. The media lie deep in folders,
    // so that the text is long with few elements (the bytes decide the parts, and every
    // element costs a read).
    std::string resources = "<format id=\"f1\" frameDuration=\"1001/24000s\" width=\"1920\" "
                            "height=\"1080\"/>";
    std::string clips;
    std::string folder = "file:///Volumes/Shoot/";
    for (int day = 1; day <= 30; ++day) folder += "Shooting%20Day%20" + std::to_string(day) + "/";
    constexpr int assets = 1200;
    for (int i = 0; i < assets; ++i) {
        const std::string n = std::to_string(i + 1);
        resources += "<asset id=\"a" + n + "\" name=\"Clip " + n + "\" uid=\"U" + n +
                     "\" start=\"0s\" duration=\"" + std::to_string(10 + i % 50) +
                     "s\" hasVideo=\"1\" format=\"f1\"><media-rep kind=\"original-media\" "
                     "src=\"" + folder + "Clip%20" + n + ".mov\"/></asset>";
        if (i % 4 == 0)
            clips += "<asset-clip ref=\"a" + n + "\" offset=\"" + std::to_string(i) +
                     "s\" name=\"Clip " + n + "\" duration=\"5s\"/>";
    }
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n<fcpxml "
        "version=\"1.11\"><resources>" + resources +
        "</resources><library><event name=\"Day 1\"><project name=\"Cut\"><sequence "
        "format=\"f1\"><spine>" + clips + "</spine></sequence></project></event></library></fcpxml>";
    ASSERT_GT(xml.size(), std::size_t{3} << 18);  // three of the recording's stretches
    // The last `what` in the document replaced by `by`.
    const auto replaced = [&xml](std::string_view what, std::string_view by) {
        std::string changed = xml;
        const std::size_t at = changed.rfind(what);
        changed.replace(at, what.size(), by);
        return changed;
    };
    expectSameRead(xml, "whole");
    expectSameRead(xml.substr(0, xml.size() - 20), "cut short at its end");
    expectSameRead(replaced("</asset>", "</assex>"), "a mismatched end tag late");
    expectSameRead(replaced("start=\"0s\"", "start=\"not a time\""), "a bad value late");
    expectSameRead(replaced("<asset-clip ", "<stray-element/><asset-clip "),
                   "a stray element late");
}

TEST(ConsumedReadingTest, SampleDocumentsReadAsTheirWholeTree) {
    const std::filesystem::path folder =
        std::filesystem::path(KORVEL_SHARED_TESTDATA) / "fcpxml-samples";
    std::size_t samples = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".fcpxml") continue;
        expectSameRead(testing::fileText(entry.path()), entry.path().filename().string());
        ++samples;
    }
    EXPECT_GE(samples, 5u);
}

}  // namespace
}  // namespace zephrane
