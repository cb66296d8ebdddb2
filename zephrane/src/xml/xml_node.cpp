#include "zephrane/xml/xml_node.h"

#include <algorithm>

namespace zephrane {

XMLNode::XMLNode(ConstructionTag, Kind kind, std::optional<std::string> name, std::string text)
    : kind_(kind), name_(std::move(name)), text_(std::move(text)) {}

XMLNodePtr XMLNode::make(Kind kind, std::optional<std::string> name, std::string text) {
    return std::make_shared<XMLNode>(ConstructionTag{}, kind, std::move(name), std::move(text));
}

XMLNode::~XMLNode() {
    for (const XMLNodePtr& child : children_) child->parent_ = nullptr;
}

XMLNodePtr XMLNode::makeElement(std::string name) {
    return make(Kind::element, std::move(name), {});
}
XMLNodePtr XMLNode::makeText(std::string text) { return make(Kind::text, {}, std::move(text)); }
XMLNodePtr XMLNode::makeCDATA(std::string text) { return make(Kind::cdata, {}, std::move(text)); }
XMLNodePtr XMLNode::makeComment(std::string text) {
    return make(Kind::comment, {}, std::move(text));
}
XMLNodePtr XMLNode::makeProcessingInstruction(std::string target, std::string data) {
    return make(Kind::processingInstruction, std::move(target), std::move(data));
}
XMLNodePtr XMLNode::makeAttribute(std::string name, std::string value) {
    return make(Kind::attribute, std::move(name), std::move(value));
}
XMLNodePtr XMLNode::makeDocument() { return make(Kind::document, {}, {}); }

std::optional<std::string> XMLNode::stringValue() const {
    switch (kind_) {
        case Kind::document:
        case Kind::element: {
            std::string text;
            for (const XMLNodePtr& child : children_) {
                if (child->kind_ == Kind::comment || child->kind_ == Kind::processingInstruction)
                    continue;
                if (auto value = child->stringValue()) text += *value;
            }
            return text;
        }
        default:
            return text_;
    }
}

void XMLNode::addChild(XMLNodePtr child) {
    if (!child) return;
    if (XMLNode* former = child->parent_) {
        auto& siblings = former->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
    }
    child->parent_ = this;
    children_.push_back(std::move(child));
}

void XMLNode::removeAllChildren() {
    for (const XMLNodePtr& child : children_) child->parent_ = nullptr;
    children_.clear();
}

std::vector<XMLNodePtr> XMLNode::childElements() const {
    std::vector<XMLNodePtr> elements;
    for (const XMLNodePtr& child : children_) {
        if (child->isElement()) elements.push_back(child);
    }
    return elements;
}

XMLNodePtr XMLNode::rootElement() const {
    if (kind_ != Kind::document) return nullptr;
    for (const XMLNodePtr& child : children_) {
        if (child->isElement()) return child;
    }
    return nullptr;
}

std::optional<std::string> XMLNode::attribute(std::string_view name) const {
    for (const auto& [key, value] : attributes_) {
        if (key == name) return value;
    }
    return std::nullopt;
}

void XMLNode::setAttribute(std::string name, std::string value) {
    for (auto& [key, existing] : attributes_) {
        if (key == name) {
            existing = std::move(value);
            return;
        }
    }
    attributes_.emplace_back(std::move(name), std::move(value));
}

void XMLNode::addAttribute(const XMLNode& attributeNode) {
    setAttribute(attributeNode.name_.value_or(""), attributeNode.text_);
}

void XMLNode::removeAttribute(std::string_view name) {
    std::erase_if(attributes_, [&](const auto& entry) { return entry.first == name; });
}

namespace {

/// The escape of a character, or nothing when it is written as it is.
const char* escapeOf(char c, bool inAttribute) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return inAttribute ? "&quot;" : nullptr;
        case '\t':
            return inAttribute ? "&#9;" : nullptr;
        case '\n':
            return inAttribute ? "&#10;" : nullptr;
        case '\r':
            return "&#13;";
        default:
            return nullptr;
    }
}

void appendEscaped(std::string& out, std::string_view text, bool inAttribute) {
    std::size_t plainStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (const char* escape = escapeOf(text[i], inAttribute)) {
            out.append(text.data() + plainStart, i - plainStart);
            out += escape;
            plainStart = i + 1;
        }
    }
    out.append(text.data() + plainStart, text.size() - plainStart);
}

void appendCDATA(std::string& out, std::string_view text) {
    out += "<![CDATA[";
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("]]>", start)) != std::string_view::npos;
         start = end + 2) {
        out.append(text.substr(start, end + 2 - start));
        out += "]]><![CDATA[";
    }
    out.append(text.substr(start));
    out += "]]>";
}

bool holdsOnlyMarkup(const std::vector<XMLNodePtr>& children) {
    return std::all_of(children.begin(), children.end(), [](const XMLNodePtr& child) {
        return child->kind() != XMLNode::Kind::text && child->kind() != XMLNode::Kind::cdata;
    });
}

}  // namespace

void XMLNode::render(std::string& out, bool pretty, int depth) const {
    static const std::string noName;
    const std::string& name = name_ ? *name_ : noName;
    switch (kind_) {
        case Kind::document:
            out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
            if (doctype_) {
                out += "<!DOCTYPE ";
                out += *doctype_;
                out += ">\n";
            }
            for (const XMLNodePtr& child : children_) {
                child->render(out, pretty, 0);
                out += '\n';
            }
            return;
        case Kind::element: {
            out += '<';
            out += name;
            for (const auto& [key, value] : attributes_) {
                out += ' ';
                out += key;
                out += "=\"";
                appendEscaped(out, value, true);
                out += '"';
            }
            if (children_.empty()) {
                out += "/>";
                return;
            }
            out += '>';
            const bool indent = pretty && holdsOnlyMarkup(children_);
            for (const XMLNodePtr& child : children_) {
                if (indent) {
                    out += '\n';
                    out.append(static_cast<std::size_t>(depth + 1) * 4, ' ');
                }
                child->render(out, indent, depth + 1);
            }
            if (indent) {
                out += '\n';
                out.append(static_cast<std::size_t>(depth) * 4, ' ');
            }
            out += "</";
            out += name;
            out += '>';
            return;
        }
        case Kind::attribute:
            out += name;
            out += "=\"";
            appendEscaped(out, text_, true);
            out += '"';
            return;
        case Kind::text:
            appendEscaped(out, text_, false);
            return;
        case Kind::cdata:
            appendCDATA(out, text_);
            return;
        case Kind::comment:
            out += "<!--";
            out += text_;
            out += "-->";
            return;
        case Kind::processingInstruction:
            out += "<?";
            out += name;
            if (!text_.empty()) {
                out += ' ';
                out += text_;
            }
            out += "?>";
            return;
    }
}

std::string XMLNode::xmlString(bool prettyPrint) const {
    std::string out;
    render(out, prettyPrint, 0);
    return out;
}

void XMLNode::appendXMLString(std::string& out, bool prettyPrint) const {
    render(out, prettyPrint, 0);
}

std::optional<std::string> XMLNode::xPath() const {
    if (kind_ == Kind::document) return std::string("/");
    std::vector<std::string> steps;
    const XMLNode* node = this;
    while (node->parent_) {
        const XMLNode* parent = node->parent_;
        std::string step;
        std::size_t index = 0;
        for (const XMLNodePtr& sibling : parent->children_) {
            const bool sameKind = sibling->kind_ == node->kind_ &&
                                  (node->kind_ != Kind::element || sibling->name_ == node->name_);
            if (sameKind) ++index;
            if (sibling.get() == node) break;
        }
        switch (node->kind_) {
            case Kind::element:
                step = node->name_.value_or("");
                break;
            case Kind::comment:
                step = "comment()";
                break;
            case Kind::processingInstruction:
                step = "processing-instruction()";
                break;
            default:
                step = "text()";
                break;
        }
        steps.push_back(step + "[" + std::to_string(index) + "]");
        node = parent;
    }
    if (node->kind_ != Kind::document) return std::nullopt;
    std::string path;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) path += "/" + *it;
    return path;
}

XMLNodePtr XMLNode::copy() const {
    XMLNodePtr duplicate = make(kind_, name_, text_);
    duplicate->attributes_ = attributes_;
    duplicate->doctype_ = doctype_;
    for (const XMLNodePtr& child : children_) duplicate->addChild(child->copy());
    return duplicate;
}

}  // namespace zephrane
