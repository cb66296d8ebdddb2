// A document's text is written straight from the model into the output, element by element.
// It must be the text of the plain whole tree, byte for byte, and count what it leaves out the
// same: for the sample documents and random documents of every version, each written for
// every version, and for a document of several megabytes, whose text outgrows the first
// buffer. A write whose reference would dangle is written from the whole tree instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/document_reading.h"
#include "support/dtd_documents.h"
#include "xml/text_stream.h"
#include "zephrane/document/fcpxml.h"
#include "zephrane/xml/omission_places.h"
#include "zephrane/xml/omissions.h"
#include "zephrane/xml/xml_node.h"

namespace zephrane {
namespace {

using OmissionCounts = std::map<std::string, std::size_t>;

struct WrittenBothWays {
    std::optional<std::string> text;  // nothing when the write failed
    OmissionCounts omissions;
    std::vector<std::pair<std::string, std::string>> places;  // what, where
};

std::vector<std::pair<std::string, std::string>> placesOf(const OmissionRecording& recording) {
    std::vector<std::pair<std::string, std::string>> places;
    for (const LeftOutPlace& place : leftOutPlaces(recording))
        places.emplace_back(place.what, place.where);
    return places;
}

WrittenBothWays treeText(const FCPXML& document, FCPXMLVersion version) {
    OmissionRecording recording;
    try {
        std::string text = documentXMLString(*document.toXMLDocument(version));
        return {std::move(text), recording.counts(), placesOf(recording)};
    } catch (const std::exception&) {
        return {};
    }
}

WrittenBothWays streamedText(const FCPXML& document, FCPXMLVersion version) {
    OmissionRecording recording;
    try {
        std::string text = document.toXMLString(version);
        return {std::move(text), recording.counts(), placesOf(recording)};
    } catch (const std::exception&) {
        return {};
    }
}

/// The element a place names ("/fcpxml[1]/library[1]/event[2]"), found step by step in a
/// document read from text; none when a step finds nothing.
const XMLNode* elementAt(const XMLNode& document, const std::string& where) {
    const XMLNode* at = &document;
    std::size_t from = 1;
    while (from <= where.size()) {
        const std::size_t end = std::min(where.find('/', from), where.size());
        const std::string step = where.substr(from, end - from);
        const std::size_t open = step.find('[');
        if (open == std::string::npos) return nullptr;
        const std::string name = step.substr(0, open);
        std::size_t position = std::stoul(step.substr(open + 1));
        const XMLNode* found = nullptr;
        for (const XMLNodePtr& child : at->children()) {
            if (child->isElement() && child->name() == name && --position == 0) {
                found = child.get();
                break;
            }
        }
        if (!found) return nullptr;
        at = found;
        from = end + 1;
    }
    return at;
}

/// Every place a write named holds what it says was left out, in the text of the document
/// written for its own version, where nothing is left out.
void expectPlacesInTheDocument(const WrittenBothWays& written, const std::string& ownText) {
    const XMLNodePtr own = parseXMLDocument(ownText);
    for (const auto& [what, where] : written.places) {
        SCOPED_TRACE(what + " at " + where);
        const std::size_t at = what.find('@');
        const bool counted = at == std::string::npos && where.ends_with("/" + what);
        if (counted) continue;  // copies counted together are placed at their parent only
        const XMLNode* element = elementAt(*own, where);
        ASSERT_NE(element, nullptr);
        if (at == std::string::npos) {
            EXPECT_EQ(element->name(), what);
        } else {
            EXPECT_EQ(element->name(), what.substr(0, at));
            EXPECT_TRUE(element->attribute(what.substr(at + 1)).has_value());
        }
    }
}

/// Writes the document for every version both ways; returns how many writes were streamed.
std::size_t expectEveryVersionAsTheTree(const FCPXML& document, const std::string& what) {
    std::size_t streamed = 0;
    for (const FCPXMLVersion version : allFCPXMLVersions) {
        SCOPED_TRACE(what + " written for " + std::string(rawValue(version)));
        const WrittenBothWays text = streamedText(document, version);
        streamed += detail::lastDocumentTextStreamed() ? 1 : 0;
        const WrittenBothWays tree = treeText(document, version);
        EXPECT_EQ(text.text.has_value(), tree.text.has_value());
        if (!text.text || !tree.text) continue;
        EXPECT_EQ(*text.text, *tree.text);
        EXPECT_EQ(text.omissions, tree.omissions);
        EXPECT_EQ(text.places, tree.places);
        for (const auto& counted : text.omissions) {
            const std::string& what = counted.first;
            EXPECT_TRUE(std::any_of(text.places.begin(), text.places.end(),
                                    [&](const auto& place) { return place.first == what; }))
                << what << " is counted but placed nowhere";
        }
        expectPlacesInTheDocument(text, document.toXMLString());
        std::string pieces;
        document.writeXML([&pieces](std::string_view piece) { pieces += piece; }, version);
        EXPECT_EQ(pieces, *text.text);
    }
    return streamed;
}

TEST(StreamedTextTest, SamplesAndGeneratedDocumentsOfEveryVersionAsTheWholeTreeWritesThem) {
    const std::filesystem::path folder =
        std::filesystem::path(KORVEL_SHARED_TESTDATA) / "fcpxml-samples";
    std::size_t samples = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".fcpxml") continue;
        const FCPXML document = FCPXML::fromXMLString(testing::fileText(entry.path()));
        expectEveryVersionAsTheTree(document, entry.path().filename().string());
        // Written for its own version nothing is left out, so nothing can dangle.
        (void)document.toXMLString();
        EXPECT_TRUE(detail::lastDocumentTextStreamed()) << entry.path().filename();
        ++samples;
    }
    EXPECT_GE(samples, 5u);

    std::size_t compared = 0, writes = 0, streamed = 0;
    for (const FCPXMLVersion version : allFCPXMLVersions) {
        const auto& generator = testing::dtdDocumentGenerator(version);
        for (std::uint64_t seed = 1; seed <= 4; ++seed) {
            std::mt19937_64 random(seed * 104729 + static_cast<std::uint64_t>(version));
            const std::string xml = generator.document(random);
            if (!generator.violations(xml).empty()) continue;
            std::optional<FCPXML> document;
            try {
                document = FCPXML::fromXMLString(xml);
            } catch (const std::exception&) {
                continue;  // reading is tested elsewhere
            }
            streamed += expectEveryVersionAsTheTree(
                *document, std::string(rawValue(version)) + " seed " + std::to_string(seed));
            writes += allFCPXMLVersions.size();
            ++compared;
        }
    }
    EXPECT_GE(compared, allFCPXMLVersions.size() * 2);
    // Only the rare write with a reference left dangling goes through the tree (and those
    // that fail).
    EXPECT_GE(streamed * 2, writes);
}

// Formats, `assets` assets with a representation each (some 250 to 330 bytes of text an asset), and
// a library whose events hold projects.
FCPXML documentOfManyAssets(int assets) {
    std::vector<ResourceItem> resources;
    for (int i = 0; i < 8; ++i) {
        resources.emplace_back(Format(
            "f" + std::to_string(i), std::nullopt, Time(1001, 24000 + i), FieldOrder::progressive,
            3840, 2160, 1, 1, VideoColorSpace::rec709(), std::nullopt, std::nullopt, std::nullopt));
    }
    for (int i = 0; i < assets; ++i) {
        const std::string name = "A" + std::to_string(i / 100) + "_C" + std::to_string(i % 100);
        resources.emplace_back(Asset(
            "a" + std::to_string(i), name, "UID" + std::to_string(i * 7919),
            Time(3600 * 24000 + i, 24000), Time(240240 + i, 24000), true,
            IDREF<Format>("f" + std::to_string(i % 8)), true, 1, 1, 2, Hertz{48000}, std::nullopt,
            std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
            {MediaRep(MediaRep::Kind::original, std::nullopt,
                      "file:///Volumes/Shoot/Day%201/" + name + ".mov", std::nullopt,
                      std::nullopt)}));
    }
    std::vector<LibraryItem> events;
    for (int e = 0; e < 20; ++e) {
        std::vector<EventItem> items;
        for (int p = 0; p < 10; ++p) {
            items.emplace_back(KeywordCollection("Scene " + std::to_string(p)));
            items.emplace_back(Project("Cut " + std::to_string(p), std::nullopt, std::nullopt,
                                       std::nullopt, Time(600, 1), "f1", Time(3600, 1),
                                       TcFormat::ndf, {}));
        }
        events.emplace_back(
            Event("Day " + std::to_string(e), "event-" + std::to_string(e), std::move(items)));
    }
    return FCPXML(FCPXMLVersion::v1_14, std::nullopt, Resources(std::move(resources)),
                  {FCPXMLItem(Library("file:///Users/editor/Movies/Sync.fcpbundle/", std::nullopt,
                                      std::move(events)))});
}

TEST(StreamedTextTest, ADocumentOfSeveralMegabytesAsTheWholeTreeWritesIt) {
    const FCPXML document = documentOfManyAssets(7000);
    for (const FCPXMLVersion version : {FCPXMLVersion::v1_14, FCPXMLVersion::v1_8}) {
        SCOPED_TRACE(rawValue(version));
        const std::string text = document.toXMLString(version);
        EXPECT_TRUE(detail::lastDocumentTextStreamed());
        // Past the first buffer, over stretches, and larger than any piece handed out.
        EXPECT_GT(text.size(), std::size_t{3} << 19);
        EXPECT_EQ(text, documentXMLString(*document.toXMLDocument(version)));
        std::string pieces;
        std::size_t largest = 0;
        document.writeXML(
            [&](std::string_view piece) {
                pieces += piece;
                largest = std::max(largest, piece.size());
            },
            version);
        EXPECT_EQ(pieces, text);
        EXPECT_LE(largest, std::size_t{1} << 20);  // handed out in pieces, never whole
    }
}

// `assets` assets with a representation each, the first one's name `padding` letters longer
// than the others': the text grows by exactly that many bytes.
FCPXML documentOfPaddedAssets(int assets, std::size_t padding) {
    std::vector<ResourceItem> resources;
    resources.emplace_back(Format("f0", std::nullopt, Time(1001, 24000), FieldOrder::progressive,
                                  3840, 2160, 1, 1, std::nullopt, std::nullopt, std::nullopt,
                                  std::nullopt));
    for (int i = 0; i < assets; ++i) {
        const std::string name = "A" + std::to_string(i) + (i == 0 ? std::string(padding, 'x') : "");
        resources.emplace_back(Asset(
            "a" + std::to_string(i), name, std::nullopt, Time(i, 24000), Time(240240, 24000), true,
            IDREF<Format>("f0"), true, 1, 1, 2, Hertz{48000}, std::nullopt, std::nullopt,
            std::nullopt, std::nullopt, std::nullopt, std::nullopt,
            {MediaRep(MediaRep::Kind::original, std::nullopt,
                      "file:///Volumes/Shoot/" + std::to_string(i) + ".mov", std::nullopt,
                      std::nullopt)}));
    }
    return FCPXML(FCPXMLVersion::v1_14, std::nullopt, Resources(std::move(resources)));
}

// The text goes from its first string into memory mapped for it past 256 KB, and is handed
// out and given back in stretches of 512 KB: texts of one byte short of each, exactly it and
// one byte past it, and the smallest documents, are the whole tree's text byte for byte.
TEST(StreamedTextTest, TextsEndingAroundTheBufferStepsAsTheWholeTreeWritesThem) {
    const auto expectAsTheTree = [](const FCPXML& document) {
        const std::string text = document.toXMLString();
        EXPECT_TRUE(detail::lastDocumentTextStreamed());
        EXPECT_EQ(text, documentXMLString(*document.toXMLDocument()));
        std::string pieces;
        document.writeXML([&pieces](std::string_view piece) { pieces += piece; });
        EXPECT_EQ(pieces, text);
        return text.size();
    };
    {
        SCOPED_TRACE("a document with nothing in it");
        expectAsTheTree(FCPXML(FCPXMLVersion::v1_14));
    }
    {
        SCOPED_TRACE("a document of one asset");
        expectAsTheTree(documentOfPaddedAssets(1, 0));
    }
    const std::size_t one = documentOfPaddedAssets(1, 0).toXMLString().size();
    const std::size_t perAsset = documentOfPaddedAssets(2, 0).toXMLString().size() - one;
    for (const std::size_t boundary : {std::size_t{256} << 10, std::size_t{512} << 10}) {
        // Fewer assets than would fill it (their ids grow longer), then the first name padded.
        const int assets = static_cast<int>((boundary - one) / perAsset * 9 / 10);
        const std::size_t unpadded = documentOfPaddedAssets(assets, 0).toXMLString().size();
        ASSERT_LT(unpadded + 1, boundary);
        for (const std::size_t size : {boundary - 1, boundary, boundary + 1}) {
            SCOPED_TRACE("a text of " + std::to_string(size) + " bytes");
            EXPECT_EQ(expectAsTheTree(documentOfPaddedAssets(assets, size - unpadded)), size);
        }
    }
}

// From a generated document: the tracking shape sits in a clip anchored to a live drawing,
// which 1.10 does not have, while a clip that 1.10 keeps tracks it.
constexpr const char* trackedThroughALeftOutDrawing = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE fcpxml>
<fcpxml version="1.11"><resources><format id="r1"/><asset id="r2" start="0s" duration="10s"><media-rep kind="original-media" src="file:///media/A001.mov"/></asset></resources><library><event name="E"><project name="P"><sequence format="r1"><spine><live-drawing duration="5s"><asset-clip ref="r2" lane="1" duration="1s"><object-tracker><tracking-shape id="r3"/></object-tracker></asset-clip></live-drawing><asset-clip ref="r2" duration="5s"><adjust-transform tracking="r3"/></asset-clip></spine></sequence></project></event></library></fcpxml>
)";

TEST(StreamedTextTest, AWriteThatLeavesAReferenceDanglingIsWrittenFromTheWholeTree) {
    const FCPXML document = FCPXML::fromXMLString(trackedThroughALeftOutDrawing);
    const WrittenBothWays older = streamedText(document, FCPXMLVersion::v1_10);
    EXPECT_FALSE(detail::lastDocumentTextStreamed());
    const WrittenBothWays tree = treeText(document, FCPXMLVersion::v1_10);
    ASSERT_TRUE(older.text && tree.text);
    EXPECT_EQ(*older.text, *tree.text);
    // Counted once, as the tree's write counts it, not once more for the streamed attempt.
    EXPECT_EQ(older.omissions,
              (OmissionCounts{{"adjust-transform@tracking", 1}, {"live-drawing", 1}}));
    EXPECT_EQ(older.omissions, tree.omissions);

    (void)document.toXMLString(FCPXMLVersion::v1_11);
    EXPECT_TRUE(detail::lastDocumentTextStreamed());
}

}  // namespace
}  // namespace zephrane
