#include "zephrane/document/fcpxml.h"

#include <exception>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <unordered_set>
#include <string>

#include "document/fcpxml_reading.h"
#include "xml/consumed_tree.h"
#include "xml/omission_places.h"
#include "xml/text_stream.h"
#include "zephrane/xml/block_memory.h"
#include "zephrane/xml/element.h"
#include "zephrane/xml/omissions.h"
#include "zephrane/xml/references.h"

namespace zephrane {

FCPXML::FCPXML(FCPXMLVersion documentVersion, std::optional<ImportOptions> documentImportOptions,
               std::optional<Resources> documentResources, std::vector<FCPXMLItem> documentItems)
    : version(documentVersion) {
    importOptions = std::move(documentImportOptions);
    resources = std::move(documentResources);
    items = std::move(documentItems);
}

FCPXML& FCPXML::operator=(const FCPXML& other) {
    version = other.version;
    importOptions = other.importOptions;
    resources = other.resources;
    items = other.items;
    return *this;
}

FCPXML FCPXML::fromDocument(const XMLNode& document) {
    clearReadFailurePath();
    const XMLNodePtr root = document.rootElement();
    if (!root || !matches(*root)) {
        throw FCPXMLError::invalidRoot();
    }
    const auto versionText = root->attribute("version");
    if (!versionText) {
        throw FCPXMLError::invalidVersion(std::nullopt);
    }
    const auto documentVersion = fcpxmlVersion(*versionText);
    if (!documentVersion) {
        throw FCPXMLError::invalidVersion(*versionText);
    }
    FCPXML result(*documentVersion);
    try {
        applyProperties(result.properties(), *root, XMLContext(*documentVersion));
    } catch (...) {
        detail::noteReadFailure(*root);
        throw;
    }
    return result;
}

namespace {

/// Reads the document of a tree parsed for this read alone, giving each part back once it is
/// in the model; nothing when that read failed (it is then read from a whole tree, and
/// reported exactly as a plain read reports it).
std::optional<FCPXML> readConsumedTree(XMLNodePtr document) {
    try {
        FCPXML read = FCPXML::fromDocument(*document);
        if (!detail::readFailedInConsumedTree()) return read;
    } catch (const std::bad_alloc&) {
        throw;  // a whole tree would need more memory still
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace

FCPXML FCPXML::fromXMLString(std::string_view text) {
    {
        const detail::ConsumedTreeScope consumed;
        if (std::optional<FCPXML> read = readConsumedTree(detail::parseRecordedDocument(text)))
            return std::move(*read);
    }
    return fromDocument(*parseXMLDocument(text));
}

namespace detail {

FCPXML readFCPXMLText(const std::function<std::string()>& text) {
    {
        const ConsumedTreeScope consumed;
        XMLNodePtr document;
        {
            const std::string parsed = text();
            document = parseRecordedDocument(parsed);
        }
        if (std::optional<FCPXML> read = readConsumedTree(std::move(document)))
            return std::move(*read);
    }
    return FCPXML::fromDocument(*parseXMLDocument(text()));
}

}  // namespace detail

namespace {

XMLNodePtr writtenDocument(const PropertyList& properties, const XMLContext& context) {
    XMLNodePtr root = XMLNode::makeElement("fcpxml");
    writeProperties(properties, *root, context);
    root->setAttribute("version", std::string(rawValue(context.version)));
    if (const WrittenElementHook finish = writtenElementHook()) finish(*root);
    XMLNodePtr document = XMLNode::makeDocument();
    document->setDocumentTypeName("fcpxml");
    document->addChild(root);
    return document;
}

}  // namespace

namespace {

// The ids the document holds: those it writes in its own version or in the newest one.
// Found only when a write has a reference it does not resolve, which is rare.
std::unordered_set<std::string> documentIds(const PropertyList& properties,
                                            FCPXMLVersion version) {
    OmissionRecording ignored;  // these writes leave nothing out of the caller's count
    const WrittenElementHookScope plain(nullptr);  // nor run the caller's hook
    std::unordered_set<std::string> ids;
    for (const FCPXMLVersion written : {version, allFCPXMLVersions.back()}) {
        XMLContext context(written);
        context.writingText = true;
        ReferenceScan scan;
        try {
            const XMLNodePtr document = writtenDocument(properties, context);
            scan.note(*document);
        } catch (const std::exception&) {
            continue;  // a version that cannot hold the content holds none of its ids
        }
        for (const std::string_view id : scan.ids()) ids.emplace(id);
    }
    return ids;
}

// Whether a reference of the write names an id the write left out while the document holds it
// (`ids`: the document's ids); one the document holds nowhere is left as it stands.
bool refersToLeftOutId(const ReferenceScan& scan, const std::unordered_set<std::string>& ids) {
    for (const std::string_view reference : scan.references()) {
        if (!scan.ids().contains(reference) && ids.contains(std::string(reference))) return true;
    }
    return false;
}

}  // namespace

XMLNodePtr FCPXML::toXMLDocument(std::optional<FCPXMLVersion> target) const {
    XMLNodePtr document = writtenDocument(properties(), XMLContext(target.value_or(version)));
    if (hasDanglingReferences(*document)) {
        dropDanglingReferences(*document, documentIds(properties(), version));
    }
    return document;
}

namespace {

// The tree is only rendered: its elements may keep just their text as they are written.
// Once written, a reference whose id was left out can no longer be taken out of that text:
// such a document (rare, only from a write for an older version) is written again as a whole
// tree, and what it leaves out is counted from that write alone.
XMLNodePtr documentForText(const PropertyList& properties, FCPXMLVersion documentVersion,
                           FCPXMLVersion version, WrittenElementHook finish = nullptr) {
    XMLContext context(version);
    context.writingText = true;
    const WrittenElementHookScope hook(finish);
    XMLNodePtr document;
    std::map<std::string, std::size_t> omissions;
    std::vector<LeftOutPlace> places;
    std::unordered_set<std::string> ids;
    bool dangling = false;
    {
        std::optional<OmissionRecording> recording;
        if (recordingOmissions()) recording.emplace();
        ReferenceScan scan;
        document = writtenDocument(properties, context);
        scan.note(*document);
        if (scan.dangling()) {
            ids = documentIds(properties, documentVersion);
            dangling = refersToLeftOutId(scan, ids);
        }
        if (recording) {
            omissions = recording->counts();
            places = leftOutPlaces(*recording);
        }
    }
    if (!dangling) {
        detail::noteOmissions(omissions, places);
        return document;
    }
    document.reset();
    document = writtenDocument(properties, XMLContext(version));
    dropDanglingReferences(*document, ids);
    return document;
}

}  // namespace

namespace {

std::size_t documentTextSize(const XMLNode& document);
void writeDocumentHead(const XMLNode& document, const XMLTextSink& write);

/// The text documentXMLString() gives, from a document nobody else holds: each part of the
/// tree goes as soon as it is written, so that the text is not held twice.
std::string consumedDocumentXMLString(XMLNodePtr document) {
    std::string text;
    text.reserve(documentTextSize(*document));
    detail::adviseHugePages(text.data(), text.capacity());
    writeDocumentHead(*document, [&text](std::string_view piece) { text += piece; });
    detail::writeConsumedDocument(std::move(document), text);
    return text;
}

}  // namespace

namespace {

thread_local bool lastTextStreamed = false;

/// Writes the document's text straight from the model into `text` (see text_stream.h); false
/// when it must be written from a whole tree instead, as documentForText() does: a reference
/// the write leaves dangling is only known once everything is written, and then the text is
/// thrown away (as it is for content the stream cannot lay out and for any error, which the
/// tree's write then reports as it always has).
bool streamDocumentText(const PropertyList& properties, FCPXMLVersion documentVersion,
                        FCPXMLVersion version, detail::StreamedText& text) {
    lastTextStreamed = false;
    XMLContext context(version);
    context.writingText = true;
    const WrittenElementHookScope hook(nullptr);
    std::map<std::string, std::size_t> omissions;
    std::vector<LeftOutPlace> places;
    {
        std::optional<OmissionRecording> recording;
        if (recordingOmissions()) recording.emplace();
        ReferenceScan scan;
        try {
            const detail::TextStream stream(text);
            const XMLNodePtr document = XMLNode::makeDocument();
            document->setDocumentTypeName("fcpxml");
            writeDocumentHead(*document,
                              [&text](std::string_view piece) { text.pending() += piece; });
            const XMLNodePtr root = XMLNode::makeElement("fcpxml");
            const detail::WritePlace place("fcpxml");
            detail::writeAttributeProperties(properties, *root, context);
            root->setAttribute("version", std::string(rawValue(context.version)));
            noteWrittenReferences(*root);
            detail::streamChildren(*root, properties, context);
            text.pending() += '\n';
        } catch (...) {
            return false;
        }
        if (scan.dangling() &&
            refersToLeftOutId(scan, documentIds(properties, documentVersion)))
            return false;
        if (recording) {
            omissions = recording->counts();
            places = leftOutPlaces(*recording);
        }
    }
    detail::noteOmissions(omissions, places);
    lastTextStreamed = true;
    return true;
}

}  // namespace

std::string FCPXML::toXMLString(std::optional<FCPXMLVersion> target) const {
    return toXMLString(target, nullptr);
}

std::string FCPXML::toXMLString(std::optional<FCPXMLVersion> target,
                                WrittenElementHook finish) const {
    if (!finish) {
        std::optional<std::string> streamed;
        {
            detail::StreamedText text;  // what a write that cannot be streamed made goes first
            if (streamDocumentText(properties(), version, target.value_or(version), text))
                streamed = text.take();
        }
        if (streamed) return std::move(*streamed);
    }
    return consumedDocumentXMLString(
        documentForText(properties(), version, target.value_or(version), finish));
}

void FCPXML::writeXML(const XMLTextSink& write, std::optional<FCPXMLVersion> target) const {
    {
        detail::StreamedText text;
        if (streamDocumentText(properties(), version, target.value_or(version), text)) {
            text.handTo(write);
            return;
        }
    }
    writeDocumentXML(*documentForText(properties(), version, target.value_or(version)), write);
}

namespace detail {
bool lastDocumentTextStreamed() { return lastTextStreamed; }
}  // namespace detail

std::optional<Project> FCPXML::project() const {
    for (const FCPXMLItem& item : items.get()) {
        if (const Project* found = item.project()) {
            return *found;
        }
    }
    return std::nullopt;
}

std::optional<Library> FCPXML::library() const {
    for (const FCPXMLItem& item : items.get()) {
        if (const Library* found = item.library()) {
            return *found;
        }
    }
    return std::nullopt;
}

std::vector<Event> FCPXML::events() const {
    std::vector<Event> result;
    for (const FCPXMLItem& item : items.get()) {
        if (const Event* found = item.event()) {
            result.push_back(*found);
        }
    }
    return result;
}

std::optional<Event> FCPXML::event(std::string_view name) const {
    for (const Event& candidate : events()) {
        if (candidate.name.get() == name) {
            return candidate;
        }
    }
    return std::nullopt;
}

const RegistryValue* FCPXML::value(const ID& id) const {
    const auto& stored = resources.box().value();
    return stored ? stored->value(id) : nullptr;
}

void FCPXML::add(RegistryValue value, const ID& id) {
    auto& stored = resources.box().mutableValue();
    if (!stored) {
        stored.emplace();
    }
    stored->add(std::move(value), id);
}

void addResources(Registry& registry, const FCPXML& document) {
    const std::optional<Resources>& resources = document.resources.get();
    if (!resources) return;
    // The items themselves are registered, so that a document's resources can be added to
    // another document's.
    for (const ResourceItem& entry : resources->items.get()) registry.add(entry, entry.id());
}

namespace {

// Sized first: grown by doubling, a large document's text would be held twice over.
std::size_t documentTextSize(const XMLNode& document) {
    std::size_t length = 64;
    if (const auto& doctype = document.documentTypeName()) length += doctype->size();
    for (const XMLNodePtr& child : document.children()) length += child->renderedSize(true) + 1;
    return length;
}

void writeDocumentHead(const XMLNode& document, const XMLTextSink& write) {
    // No standalone flag: the document is indented, and white space between elements is only
    // valid content when the document type's declarations may be consulted.
    write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    if (const auto& doctype = document.documentTypeName()) {
        write("<!DOCTYPE " + *doctype + ">\n");
    }
}

}  // namespace

std::string documentXMLString(const XMLNode& document) {
    const std::size_t length = documentTextSize(document);
    std::string text;
    text.reserve(length);
    detail::adviseHugePages(text.data(), length);
    writeDocumentXML(document, [&text](std::string_view piece) { text += piece; });
    return text;
}

void writeDocumentXML(const XMLNode& document, const XMLTextSink& write) {
    writeDocumentHead(document, write);
    char last = '\n';
    const XMLTextSink tracked = [&](std::string_view piece) {
        if (!piece.empty()) last = piece.back();
        write(piece);
    };
    for (const XMLNodePtr& child : document.children()) {
        child->writeXMLString(tracked, true);
        if (last != '\n') {
            write("\n");
            last = '\n';
        }
    }
}

}  // namespace zephrane
