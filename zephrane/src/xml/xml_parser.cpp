// Parsing through libxml2, converted into our own tree.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <memory>

#include "zephrane/xml/xml_node.h"

namespace zephrane {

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

bool isBlank(const std::string& value) {
    return value.find_first_not_of(" \t\r\n") == std::string::npos;
}

void convertChildren(const xmlNode* first, XMLNode& target);

XMLNodePtr convert(const xmlNode* node) {
    switch (node->type) {
        case XML_ELEMENT_NODE: {
            XMLNodePtr element = XMLNode::makeElement(qualifiedName(node->name, node->ns));
            for (const xmlNs* ns = node->nsDef; ns; ns = ns->next) {
                element->setAttribute(ns->prefix ? "xmlns:" + text(ns->prefix) : "xmlns",
                                      text(ns->href));
            }
            for (const xmlAttr* attribute = node->properties; attribute;
                 attribute = attribute->next) {
                xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
                element->setAttribute(qualifiedName(attribute->name, attribute->ns), text(value));
                xmlFree(value);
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
    std::vector<XMLNodePtr> children;
    bool holdsElements = false;
    for (const xmlNode* child = first; child; child = child->next) {
        if (XMLNodePtr converted = convert(child)) {
            holdsElements = holdsElements || converted->isElement();
            children.push_back(std::move(converted));
        }
    }
    for (XMLNodePtr& child : children) {
        // Layout white space between elements is not content.
        if (holdsElements && child->kind() == XMLNode::Kind::text && isBlank(*child->stringValue()))
            continue;
        target.addChild(std::move(child));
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
