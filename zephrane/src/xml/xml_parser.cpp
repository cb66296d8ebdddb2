// Parsing through libxml2, converted into our own tree.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <memory>

#include "zephrane/xml/xml_node.h"

namespace zephrane {

/// Fills the nodes the parser makes: the lists are sized once, and attributes are appended
/// without a search for an earlier one of the same name (the parser admits no duplicates).
class XMLTreeBuilder {
  public:
    static void reserveAttributes(XMLNode& node, std::size_t count) {
        node.attributes_.reserve(count);
    }
    static void reserveChildren(XMLNode& node, std::size_t count) { node.children_.reserve(count); }
    static void appendAttribute(XMLNode& node, std::string name, std::string value) {
        node.attributes_.emplace_back(std::move(name), std::move(value));
    }
};

namespace {

struct ParserContextDeleter {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
struct DocumentDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using ParserContext = std::unique_ptr<xmlParserCtxt, ParserContextDeleter>;
using Document = std::unique_ptr<xmlDoc, DocumentDeleter>;

constexpr const char* entityRefusal = "documents that declare entities are not accepted";

/// Stops the parser at the first entity declaration: entities are never expanded, so
/// neither external entities nor expansion bombs can reach the model.
void refuseEntityDeclaration(void* userData, const xmlChar*, int, const xmlChar*, const xmlChar*,
                             xmlChar*) {
    auto* context = static_cast<xmlParserCtxt*>(userData);
    context->_private = const_cast<char*>(entityRefusal);
    xmlStopParser(context);
}

void refuseUnparsedEntity(void* userData, const xmlChar*, const xmlChar*, const xmlChar*,
                          const xmlChar*) {
    refuseEntityDeclaration(userData, nullptr, 0, nullptr, nullptr, nullptr);
}

void ignoreStructuredError(void*, xmlErrorPtr) {}

std::string text(const xmlChar* characters) {
    return characters ? std::string(reinterpret_cast<const char*>(characters)) : std::string();
}

std::string qualifiedName(const xmlChar* name, const xmlNs* ns) {
    if (ns && ns->prefix) return text(ns->prefix) + ":" + text(name);
    return text(name);
}

/// The value of an attribute; most hold one text node, read without a copy of libxml2's.
std::string attributeValue(xmlDoc* document, const xmlAttr* attribute) {
    const xmlNode* only = attribute->children;
    if (!only) return std::string();
    if (only->type == XML_TEXT_NODE && !only->next) return text(only->content);
    xmlChar* value = xmlNodeListGetString(document, only, 1);
    std::string result = text(value);
    xmlFree(value);
    return result;
}

/// A text node that holds only white space.
bool isBlankText(const xmlNode* node) {
    if (node->type != XML_TEXT_NODE) return false;
    for (const xmlChar* c = node->content; c && *c; ++c) {
        if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n') return false;
    }
    return true;
}

void convertChildren(const xmlNode* first, XMLNode& target);

XMLNodePtr convert(const xmlNode* node) {
    switch (node->type) {
        case XML_ELEMENT_NODE: {
            XMLNodePtr element = XMLNode::makeElement(qualifiedName(node->name, node->ns));
            std::size_t attributes = 0;
            for (const xmlNs* ns = node->nsDef; ns; ns = ns->next) ++attributes;
            for (const xmlAttr* a = node->properties; a; a = a->next) ++attributes;
            XMLTreeBuilder::reserveAttributes(*element, attributes);
            for (const xmlNs* ns = node->nsDef; ns; ns = ns->next) {
                element->setAttribute(ns->prefix ? "xmlns:" + text(ns->prefix) : "xmlns",
                                      text(ns->href));
            }
            for (const xmlAttr* attribute = node->properties; attribute;
                 attribute = attribute->next) {
                XMLTreeBuilder::appendAttribute(*element,
                                                qualifiedName(attribute->name, attribute->ns),
                                                attributeValue(node->doc, attribute));
            }
            convertChildren(node->children, *element);
            return element;
        }
        case XML_TEXT_NODE:
            return XMLNode::makeText(text(node->content));
        case XML_CDATA_SECTION_NODE:
            return XMLNode::makeCDATA(text(node->content));
        case XML_COMMENT_NODE:
            return XMLNode::makeComment(text(node->content));
        case XML_PI_NODE:
            return XMLNode::makeProcessingInstruction(text(node->name), text(node->content));
        case XML_ENTITY_REF_NODE:
            throw XMLParseError("reference to the undeclared entity &" + text(node->name) + ";");
        default:
            return nullptr;  // DTD and other declaration nodes are not part of the model
    }
}

void convertChildren(const xmlNode* first, XMLNode& target) {
    bool holdsElements = false;
    for (const xmlNode* child = first; child && !holdsElements; child = child->next) {
        holdsElements = child->type == XML_ELEMENT_NODE;
    }
    // Layout white space between elements is not content.
    auto kept = [holdsElements](const xmlNode* child) {
        return !(holdsElements && isBlankText(child));
    };
    std::size_t count = 0;
    for (const xmlNode* child = first; child; child = child->next) count += kept(child) ? 1 : 0;
    XMLTreeBuilder::reserveChildren(target, count);
    for (const xmlNode* child = first; child; child = child->next) {
        if (kept(child)) target.addChild(convert(child));
    }
}

}  // namespace

XMLNodePtr parseXMLDocument(std::string_view input) {
    if (input.size() > static_cast<std::size_t>(INT_MAX)) throw XMLParseError("document too large");
    ParserContext context(xmlNewParserCtxt());
    if (!context) throw XMLParseError("unable to create the XML parser");
    context->sax->entityDecl = refuseEntityDeclaration;
    context->sax->unparsedEntityDecl = refuseUnparsedEntity;
    context->sax->serror = ignoreStructuredError;
    context->sax->warning = nullptr;
    context->sax->error = nullptr;
    Document document(xmlCtxtReadMemory(context.get(), input.data(), static_cast<int>(input.size()),
                                        nullptr, nullptr,
                                        XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR));
    if (context->_private == entityRefusal) throw XMLParseError(entityRefusal);
    if (!document) {
        std::string message = text(reinterpret_cast<const xmlChar*>(context->lastError.message));
        while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
            message.pop_back();
        if (message.empty()) message = "the text is not well-formed XML";
        throw XMLParseError("line " + std::to_string(context->lastError.line) + ": " + message);
    }
    // The parser's input holds a copy of the whole text: release it before the tree is built,
    // while few small blocks wait in the allocator to be merged.
    context.reset();
    if (document->intSubset && (document->intSubset->entities || document->intSubset->pentities)) {
        throw XMLParseError(entityRefusal);
    }
    XMLNodePtr result = XMLNode::makeDocument();
    if (document->intSubset) result->setDocumentTypeName(text(document->intSubset->name));
    convertChildren(document->children, *result);
    return result;
}

XMLNodePtr parseXMLElement(std::string_view input) {
    XMLNodePtr document = parseXMLDocument(input);
    XMLNodePtr root = document->rootElement();
    if (!root) throw XMLParseError("the text holds no element");
    XMLNodePtr element = root->copy();
    return element;
}

}  // namespace zephrane
