// Parsing through libxml2's SAX interface straight into our own tree: libxml2 builds no tree
// of its own, so a document is held once while it is read.
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "xml/consumed_tree.h"
#include "xml/libxml_errors.h"
#include "xml/tree_recording.h"
#include "zephrane/xml/references.h"
#include "zephrane/xml/xml_node.h"

namespace zephrane {

namespace {

constexpr const char* entityRefusal = "documents that declare entities are not accepted";

std::string text(const xmlChar* characters) {
    return characters ? std::string(reinterpret_cast<const char*>(characters)) : std::string();
}

std::string qualifiedName(const xmlChar* localName, const xmlChar* prefix) {
    if (prefix) return text(prefix) + ":" + text(localName);
    return text(localName);
}

/// The state of one parse, reached from libxml2's callbacks through the context.
///
/// A parse either builds the tree as it goes, or (for a tree read once, element by element)
/// records the parser's events in one piece of text and leaves each element's content to be
/// built from there when it is first looked at: the tree is then never held whole, only the
/// part being read. The recording holds, one after the other:
///   'E' name, packed attributes, content (each behind its 4-byte length)
///   'T' text, 'C' CDATA, 'M' comment (behind its length)
///   'P' target, data (each behind its length)
struct TreeBuilding {
    XMLNodePtr document = XMLNode::makeDocument();
    std::vector<XMLNode*> open{document.get()};
    std::optional<std::string> refusal;
    libxml_errors::Capture errors;
    std::shared_ptr<detail::XMLRecording> record;  // when recording
    std::vector<std::size_t> openRecords;  // where the content length of each open element goes
    std::size_t textRun = 0;  // the length of the text read since the last tag
};

TreeBuilding& building(void* context) {
    return *static_cast<TreeBuilding*>(static_cast<xmlParserCtxt*>(context)->_private);
}

using detail::recorded::RecordLength;
using detail::recorded::appendLength;
using detail::recorded::appendSized;
using detail::recorded::setLength;

void refuse(void* context, std::string reason) {
    TreeBuilding& state = building(context);
    if (!state.refusal) state.refusal = std::move(reason);
    xmlStopParser(static_cast<xmlParserCtxt*>(context));
}

// libxml2 refuses longer texts of some kinds by itself, and start tags longer than it looks
// ahead; ours must end there or first, so that every kind of text ends at one limit.
static_assert(xmlReadLimits.textBytes <= XML_MAX_LOOKUP_LIMIT);
static_assert(xmlReadLimits.textBytes <= XML_MAX_TEXT_LENGTH);

void refuseLongText(void* context) {
    refuse(context, textTooLong(xmlSAX2GetLineNumber(context)).what());
}

/// Whether a text of `length` more bytes keeps the run of text it continues within the limit;
/// refuses the document when not. A run is all text between two tags, however libxml2 hands
/// it over.
bool withinTextLimit(void* context, std::size_t length) {
    TreeBuilding& state = building(context);
    state.textRun += length;
    if (state.textRun <= xmlReadLimits.textBytes) return true;
    refuseLongText(context);
    return false;
}

/// Whether a whole text (a comment, one attribute's value) is within the limit.
bool withinTextLimit(void* context, const xmlChar* begin, const xmlChar* end) {
    if (static_cast<std::size_t>(end - begin) <= xmlReadLimits.textBytes) return true;
    refuseLongText(context);
    return false;
}

/// Entities are never expanded: the parser stops at the first declaration, so neither
/// external entities nor expansion bombs can reach the model.
void onEntityDeclaration(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*,
                         xmlChar*) {
    refuse(context, entityRefusal);
}

void onUnparsedEntity(void* context, const xmlChar*, const xmlChar*, const xmlChar*,
                      const xmlChar*) {
    refuse(context, entityRefusal);
}

void onReference(void* context, const xmlChar* name) {
    refuse(context, "reference to the undeclared entity &" + text(name) + ";");
}

xmlEntityPtr onGetEntity(void* context, const xmlChar* name) {
    // Only the predefined entities (&amp; &lt; ...) exist.
    (void)context;
    return xmlGetPredefinedEntity(name);
}

void onInternalSubset(void* context, const xmlChar* name, const xmlChar*, const xmlChar*) {
    building(context).document->setDocumentTypeName(text(name));
}

/// With entities left unreplaced, libxml2 hands "&" in attribute values over as "&#38;".
std::string attributeText(const xmlChar* begin, const xmlChar* end) {
    std::string value(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
    for (std::size_t at = 0; (at = value.find("&#38;", at)) != std::string::npos; ++at)
        value.replace(at, 5, "&");
    return value;
}

/// Appends the namespace declarations and attributes of a start tag, packed.
template <class Text>
void packAttributes(Text& packed, int namespaceCount, const xmlChar** namespaces,
                    int attributeCount, const xmlChar** attributes) {
    for (int i = 0; i < namespaceCount; ++i) {
        const xmlChar* namespacePrefix = namespaces[2 * i];
        appendSized(packed, namespacePrefix ? "xmlns:" + text(namespacePrefix) : "xmlns");
        appendSized(packed, text(namespaces[2 * i + 1]));
    }
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar** attribute = attributes + 5 * i;
        // Most names have no prefix and most values no "&": those are taken as they stand.
        const std::string_view value(reinterpret_cast<const char*>(attribute[3]),
                                     static_cast<std::size_t>(attribute[4] - attribute[3]));
        const bool plainValue = value.find('&') == std::string_view::npos;
        if (!attribute[1] && plainValue) {
            appendSized(packed, reinterpret_cast<const char*>(attribute[0]));
            appendSized(packed, value);
        } else {
            appendSized(packed, qualifiedName(attribute[0], attribute[1]));
            appendSized(packed, attributeText(attribute[3], attribute[4]));
        }
    }
}

/// Notes the element's attributes in the reference scan active on this thread, as the tree
/// holds them.
void noteReferences(ParsedReferenceScan& scan, const xmlChar* localName, const xmlChar* prefix,
                    int attributeCount, const xmlChar** attributes) {
    const std::string element = qualifiedName(localName, prefix);
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar** attribute = attributes + 5 * i;
        scan.note(element, qualifiedName(attribute[0], attribute[1]),
                  attributeText(attribute[3], attribute[4]));
    }
}

void onStartElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar*,
                    int namespaceCount, const xmlChar** namespaces, int attributeCount, int,
                    const xmlChar** attributes) {
    TreeBuilding& state = building(context);
    state.textRun = 0;
    for (int i = 0; i < attributeCount; ++i) {
        if (!withinTextLimit(context, attributes[5 * i + 3], attributes[5 * i + 4])) return;
    }
    if (ParsedReferenceScan* scan = ParsedReferenceScan::active())
        noteReferences(*scan, localName, prefix, attributeCount, attributes);
    if (state.record) {
        state.record->prefaultAhead();
        detail::RecordText& record = state.record->text;
        record += 'E';
        if (prefix) {
            appendSized(record, qualifiedName(localName, prefix));
        } else {
            appendSized(record, reinterpret_cast<const char*>(localName));
        }
        const std::size_t attributesAt = record.size();
        appendLength(record, 0);
        packAttributes(record, namespaceCount, namespaces, attributeCount, attributes);
        setLength(record, attributesAt, record.size() - attributesAt - sizeof(RecordLength));
        state.openRecords.push_back(record.size());
        appendLength(record, 0);  // the content's, once it ends
        return;
    }
    XMLNodePtr element = XMLNode::makeElement(qualifiedName(localName, prefix));
    std::size_t packedBytes = 0;  // each name and value behind its 4-byte length
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar** attribute = attributes + 5 * i;
        packedBytes += 8 + std::strlen(reinterpret_cast<const char*>(attribute[0])) +
                       static_cast<std::size_t>(attribute[4] - attribute[3]) +
                       (attribute[1] ? 1 + std::strlen(reinterpret_cast<const char*>(attribute[1]))
                                     : 0);
    }
    // Room for the packed attributes at once, so that they are never copied as they grow.
    std::string& packed = XMLTreeBuilder::attributes(*element);
    if (namespaceCount == 0) packed.reserve(packedBytes);
    packAttributes(packed, namespaceCount, namespaces, attributeCount, attributes);
    XMLNode* node = element.get();
    XMLTreeBuilder::appendChild(*state.open.back(), std::move(element));
    state.open.push_back(node);
}

void onEndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    TreeBuilding& state = building(context);
    state.textRun = 0;
    if (state.record) {
        if (state.openRecords.empty()) return;
        const std::size_t at = state.openRecords.back();
        state.openRecords.pop_back();
        setLength(state.record->text, at, state.record->text.size() - at - sizeof(RecordLength));
        return;
    }
    if (state.open.size() <= 1) return;
    XMLTreeBuilder::finishElement(*state.open.back());
    state.open.pop_back();
}

void recordText(TreeBuilding& state, char kind, std::string_view content) {
    state.record->prefaultAhead();
    state.record->text += kind;
    appendSized(state.record->text, content);
}

void onCharacters(void* context, const xmlChar* characters, int length) {
    if (!withinTextLimit(context, static_cast<std::size_t>(length))) return;
    TreeBuilding& state = building(context);
    const std::string_view content(reinterpret_cast<const char*>(characters),
                                   static_cast<std::size_t>(length));
    if (state.record) {
        if (!state.openRecords.empty()) recordText(state, 'T', content);
        return;
    }
    if (state.open.size() <= 1) return;  // outside the root: white space only
    XMLTreeBuilder::appendText(*state.open.back(), content.data(), content.size());
}

void onCDATA(void* context, const xmlChar* characters, int length) {
    if (!withinTextLimit(context, static_cast<std::size_t>(length))) return;
    TreeBuilding& state = building(context);
    std::string content(reinterpret_cast<const char*>(characters),
                        static_cast<std::size_t>(length));
    if (state.record) return recordText(state, 'C', content);
    XMLTreeBuilder::appendChild(*state.open.back(), XMLNode::makeCDATA(std::move(content)));
}

void onComment(void* context, const xmlChar* value) {
    if (!withinTextLimit(context, value, value + std::strlen(reinterpret_cast<const char*>(value))))
        return;
    TreeBuilding& state = building(context);
    if (state.record) return recordText(state, 'M', text(value));
    XMLTreeBuilder::appendChild(*state.open.back(), XMLNode::makeComment(text(value)));
}

void onProcessingInstruction(void* context, const xmlChar* target, const xmlChar* data) {
    if (data && !withinTextLimit(context, data, data + std::strlen(reinterpret_cast<const char*>(data))))
        return;
    TreeBuilding& state = building(context);
    if (state.record) {
        recordText(state, 'P', text(target));
        appendSized(state.record->text, text(data));
        return;
    }
    XMLTreeBuilder::appendChild(*state.open.back(),
                                XMLNode::makeProcessingInstruction(text(target), text(data)));
}

/// libxml2's own refusal of a text past its length limit, or of a start tag whose attributes
/// together pass its limit on what it looks ahead: the same refusal as ours.
bool isTextLengthRefusal(const xmlError& error) {
    if (error.level < XML_ERR_ERROR) return false;  // what the parser reads on from
    switch (error.code) {
        case XML_ERR_INTERNAL_ERROR:
        case XML_ERR_ATTRIBUTE_NOT_FINISHED:
        case XML_ERR_COMMENT_NOT_FINISHED:
        case XML_ERR_PI_NOT_FINISHED:
        case XML_ERR_CDATA_NOT_FINISHED:
            break;
        default:
            return false;
    }
    const std::string_view message = error.message ? error.message : "";
    return message.find("too long") != std::string_view::npos ||
           message.find("too big") != std::string_view::npos ||
           message.find("Huge input lookup") != std::string_view::npos;
}

void onStructuredError(void* context, xmlErrorPtr error) {
    if (error && isTextLengthRefusal(*error)) {
        TreeBuilding& state = building(context);
        if (!state.refusal) state.refusal = textTooLong(error->line).what();
    }
    building(context).errors.record(error);
}

void ignoreDocumentEvent(void*) {}

xmlSAXHandler treeBuildingHandler() {
    xmlSAXHandler handler{};
    handler.initialized = XML_SAX2_MAGIC;
    handler.internalSubset = onInternalSubset;
    handler.getEntity = onGetEntity;
    handler.entityDecl = onEntityDeclaration;
    handler.unparsedEntityDecl = onUnparsedEntity;
    handler.reference = onReference;
    handler.startDocument = ignoreDocumentEvent;
    handler.endDocument = ignoreDocumentEvent;
    handler.startElementNs = onStartElement;
    handler.endElementNs = onEndElement;
    handler.characters = onCharacters;
    handler.ignorableWhitespace = onCharacters;
    handler.cdataBlock = onCDATA;
    handler.comment = onComment;
    handler.processingInstruction = onProcessingInstruction;
    handler.serror = onStructuredError;
    return handler;
}

struct ParserContextDeleter {
    void operator()(xmlParserCtxt* context) const {
        // libxml2 makes a document of its own to keep entity declarations in.
        if (context->myDoc) xmlFreeDoc(context->myDoc);
        context->myDoc = nullptr;
        context->sax = nullptr;  // the handler is ours, on the stack
        xmlFreeParserCtxt(context);
    }
};

}  // namespace


namespace {

// The largest text whose recording certainly fits the 4-byte lengths and offsets: an element
// of a few bytes ("<a/>") records at most four times its text.
constexpr std::size_t recordableText = std::numeric_limits<RecordLength>::max() / 4;

XMLNodePtr parseDocument(std::string_view input, bool recording) {
    static_assert(xmlReadLimits.documentBytes <= static_cast<std::size_t>(INT_MAX));
    if (input.size() > xmlReadLimits.documentBytes) throw documentTooLarge(input.size());
    if (ParsedReferenceScan* scan = ParsedReferenceScan::active()) scan->restart();
    TreeBuilding state;
    if (recording && input.size() <= recordableText) {
        state.record = std::make_shared<detail::XMLRecording>();
        // Only what is written is ever touched: the room beyond costs no memory.
        state.record->text.reserve(input.size() + input.size() / 2 + 4096);
    }
    xmlSAXHandler handler = treeBuildingHandler();
    std::unique_ptr<xmlParserCtxt, ParserContextDeleter> context(xmlCreateMemoryParserCtxt(
        input.empty() ? "" : input.data(), static_cast<int>(input.size())));
    if (!context) throw XMLParseError(state.errors.first().value_or("the text holds no XML"));
    xmlSAXHandler* defaultHandler = context->sax;
    context->sax = &handler;
    xmlFree(defaultHandler);
    context->_private = &state;
    context->userData = context.get();
    xmlCtxtUseOptions(context.get(), XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
    context->replaceEntities = 0;
    context->loadsubset = 0;
    context->validate = 0;
    xmlParseDocument(context.get());
    if (state.refusal) throw XMLParseError(*state.refusal);
    if (!context->wellFormed || state.errors.first()) {
        throw XMLParseError(state.errors.first().value_or("the text is not well-formed XML"));
    }
    if (state.record && !state.record->text.empty()) {
        const auto size = static_cast<RecordLength>(state.record->text.size());
        state.record->settle();
        XMLTreeBuilder::setPending(*state.document, std::move(state.record), 0, size);
    }
    if (!state.document->rootElement()) throw XMLParseError("the text holds no element");
    return std::move(state.document);
}

}  // namespace

XMLParseError documentTooLarge(std::uint64_t size) {
    return XMLParseError("document too large: " + std::to_string(size) + " bytes, more than the " +
                         std::to_string(xmlReadLimits.documentBytes) + " bytes a document may have");
}

XMLParseError textTooLong(long line) {
    return XMLParseError((line > 0 ? "line " + std::to_string(line) + ": " : std::string()) +
                         "text too long: more than " + std::to_string(xmlReadLimits.textBytes) +
                         " bytes in one attribute value, text or comment");
}

namespace detail {

XMLNodePtr parseRecordedDocument(std::string_view text) { return parseDocument(text, true); }

}  // namespace detail

XMLNodePtr parseXMLDocument(std::string_view input) { return parseDocument(input, false); }

XMLNodePtr parseXMLElement(std::string_view input) {
    XMLNodePtr document = parseXMLDocument(input);
    XMLNodePtr root = document->rootElement();
    if (!root) throw XMLParseError("the text holds no element");
    XMLNodePtr element = root->copy();
    return element;
}

}  // namespace zephrane
