#include "zephrane/xml/xml_node.h"

#include <algorithm>

namespace zephrane {

XMLNode::XMLNode(Kind kind, std::optional<std::string> name, std::string text)
    : kind_(kind), name_(std::move(name)), text_(std::move(text)) {}

XMLNode::~XMLNode() {
    for (const XMLNodePtr& child : children_) child->parent_ = nullptr;
}

XMLNodePtr XMLNode::makeElement(std::string name) {
    return XMLNodePtr(new XMLNode(Kind::element, std::move(name), {}));
}
XMLNodePtr XMLNode::makeText(std::string text) {
    return XMLNodePtr(new XMLNode(Kind::text, {}, std::move(text)));
}
XMLNodePtr XMLNode::makeCDATA(std::string text) {
    return XMLNodePtr(new XMLNode(Kind::cdata, {}, std::move(text)));
}
XMLNodePtr XMLNode::makeComment(std::string text) {
    return XMLNodePtr(new XMLNode(Kind::comment, {}, std::move(text)));
}
XMLNodePtr XMLNode::makeProcessingInstruction(std::string target, std::string data) {
    return XMLNodePtr(new XMLNode(Kind::processingInstruction, std::move(target), std::move(data)));
}
XMLNodePtr XMLNode::makeAttribute(std::string name, std::string value) {
    return XMLNodePtr(new XMLNode(Kind::attribute, std::move(name), std::move(value)));
}
XMLNodePtr XMLNode::makeDocument() { return XMLNodePtr(new XMLNode(Kind::document, {}, {})); }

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

void appendEscaped(std::string& out, std::string_view text, bool inAttribute) {
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += inAttribute ? "&quot;" : "\"";
                break;
            case '\t':
                out += inAttribute ? "&#9;" : "\t";
                break;
            case '\n':
                out += inAttribute ? "&#10;" : "\n";
                break;
            case '\r':
                out += "&#13;";
                break;
            default:
                out += c;
        }
    }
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
    switch (kind_) {
        case Kind::document:
            out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
            if (doctype_) out += "<!DOCTYPE " + *doctype_ + ">\n";
            for (const XMLNodePtr& child : children_) {
                child->render(out, pretty, 0);
                out += "\n";
            }
            return;
        case Kind::element: {
            out += "<" + name_.value_or("");
            for (const auto& [key, value] : attributes_) {
                out += " " + key + "=\"";
                appendEscaped(out, value, true);
                out += "\"";
            }
            if (children_.empty()) {
                out += "/>";
                return;
            }
            out += ">";
            const bool indent = pretty && holdsOnlyMarkup(children_);
            for (const XMLNodePtr& child : children_) {
                if (indent) out += "\n" + std::string(static_cast<std::size_t>(depth + 1) * 4, ' ');
                child->render(out, indent, depth + 1);
            }
            if (indent) out += "\n" + std::string(static_cast<std::size_t>(depth) * 4, ' ');
            out += "</" + name_.value_or("") + ">";
            return;
        }
        case Kind::attribute:
            out += name_.value_or("") + "=\"";
            appendEscaped(out, text_, true);
            out += "\"";
            return;
        case Kind::text:
            appendEscaped(out, text_, false);
            return;
        case Kind::cdata:
            appendCDATA(out, text_);
            return;
        case Kind::comment:
            out += "<!--" + text_ + "-->";
            return;
        case Kind::processingInstruction:
            out += "<?" + name_.value_or("") + (text_.empty() ? "" : " " + text_) + "?>";
            return;
    }
}

std::string XMLNode::xmlString(bool prettyPrint) const {
    std::string out;
    render(out, prettyPrint, 0);
    return out;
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
    XMLNodePtr duplicate(new XMLNode(kind_, name_, text_));
    duplicate->attributes_ = attributes_;
    duplicate->doctype_ = doctype_;
    for (const XMLNodePtr& child : children_) duplicate->addChild(child->copy());
    return duplicate;
}

}  // namespace zephrane
