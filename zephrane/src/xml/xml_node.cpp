#include "zephrane/xml/xml_node.h"

#include "xml/consumed_tree.h"

#include <algorithm>
#include <cstring>

namespace zephrane {

namespace {

/// Packed attribute text: every name and value is written as its length (4 bytes) and its
/// bytes.
using PackedLength = std::uint32_t;

void appendPacked(std::string& packed, std::string_view text) {
    const auto length = static_cast<PackedLength>(text.size());
    packed.append(reinterpret_cast<const char*>(&length), sizeof length);
    packed.append(text);
}

std::string_view readPacked(const char*& at) {
    PackedLength length;
    std::memcpy(&length, at, sizeof length);
    const std::string_view text(at + sizeof length, length);
    at += sizeof length + length;
    return text;
}

/// Where the value of the attribute `name` begins in the packed text (its length first),
/// or nothing.
std::optional<std::size_t> packedValueOffset(std::string_view packed, std::string_view name) {
    const char* at = packed.data();
    const char* const end = at + packed.size();
    while (at != end) {
        const std::string_view key = readPacked(at);
        if (key == name) return static_cast<std::size_t>(at - packed.data());
        readPacked(at);
    }
    return std::nullopt;
}

}  // namespace

XMLAttributeList::Attribute XMLAttributeList::iterator::operator*() const {
    const char* at = at_;
    const std::string_view name = readPacked(at);
    return {name, readPacked(at)};
}

XMLAttributeList::iterator& XMLAttributeList::iterator::operator++() {
    readPacked(at_);
    readPacked(at_);
    return *this;
}

std::size_t XMLAttributeList::size() const {
    return static_cast<std::size_t>(std::distance(begin(), end()));
}

XMLNode::XMLNode(ConstructionTag, Kind kind, std::optional<std::string> name, std::string text)
    : kind_(kind), name_(std::move(name)), text_(std::move(text)) {}

const std::optional<std::string>& XMLNode::documentTypeName() const {
    static const std::optional<std::string> none;
    return doctype_ ? *doctype_ : none;
}

void XMLNode::setDocumentTypeName(std::optional<std::string> name) {
    if (!name && !doctype_) return;
    doctype_ = std::make_unique<std::optional<std::string>>(std::move(name));
}

XMLNodePtr XMLNode::make(Kind kind, std::optional<std::string> name, std::string text) {
    if (detail::nodeArenaScoped())
        return detail::makeScopedNode(kind, std::move(name), std::move(text));
    return std::make_shared<XMLNode>(ConstructionTag{}, kind, std::move(name), std::move(text));
}

XMLNode::~XMLNode() {
    if (pending_) releaseRecording();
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
            for (const XMLNodePtr& child : builtChildren()) {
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
    builtChildren();
    children_.push_back(std::move(child));
}

void XMLNode::removeAllChildren() {
    dropPendingContent();
    for (const XMLNodePtr& child : children_) child->parent_ = nullptr;
    children_.clear();
}

std::vector<XMLNodePtr> XMLNode::childElements() const {
    std::vector<XMLNodePtr> elements;
    for (const XMLNodePtr& child : builtChildren()) {
        if (child->isElement()) elements.push_back(child);
    }
    return elements;
}

XMLNodePtr XMLNode::rootElement() const {
    if (kind_ != Kind::document) return nullptr;
    for (const XMLNodePtr& child : builtChildren()) {
        if (child->isElement()) return child;
    }
    return nullptr;
}

std::optional<std::string> XMLNode::attribute(std::string_view name) const {
    const std::optional<std::string_view> value = attributeView(name);
    if (!value) return std::nullopt;
    return std::string(*value);
}

std::optional<std::string_view> XMLNode::attributeView(std::string_view name) const {
    const std::string_view packed = packedAttributes();
    const std::optional<std::size_t> offset = packedValueOffset(packed, name);
    if (!offset) return std::nullopt;
    const char* at = packed.data() + *offset;
    return readPacked(at);
}

std::string& XMLNode::ownAttributes() {
    if (recordedAttributesSize_ != 0) {
        attributes_.assign(packedAttributes());
        dropRecordedAttributes();
    }
    return attributes_;
}

void XMLNode::appendAttribute(std::string_view name, std::string_view value) {
    std::string& attributes = ownAttributes();
    appendPacked(attributes, name);
    appendPacked(attributes, value);
}

void XMLNode::setAttribute(std::string name, std::string value) {
    ownAttributes();
    const std::optional<std::size_t> offset = packedValueOffset(attributes_, name);
    if (!offset) {
        appendAttribute(name, value);
        return;
    }
    const char* at = attributes_.data() + *offset;
    const std::size_t oldLength = readPacked(at).size();
    std::string replacement;
    appendPacked(replacement, value);
    attributes_.replace(*offset, sizeof(PackedLength) + oldLength, replacement);
}

void XMLNode::addAttribute(const XMLNode& attributeNode) {
    setAttribute(attributeNode.name_.value_or(""), attributeNode.text_);
}

void XMLNode::shrinkToFit() {
    attributes_.shrink_to_fit();
    children_.shrink_to_fit();
}

void XMLNode::removeAttribute(std::string_view name) {
    std::string kept;
    for (const auto& [key, value] : attributes()) {
        if (key == name) continue;
        appendPacked(kept, key);
        appendPacked(kept, value);
    }
    dropRecordedAttributes();
    attributes_ = std::move(kept);
}

namespace {

/// The escape of an ASCII character, or nothing when it is written as it is.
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

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

/// An output that only counts what would be written (the rendering's length).
class LengthCounter {
  public:
    void operator+=(char) { ++length_; }
    void operator+=(std::string_view text) { length_ += text.size(); }
    void append(std::size_t count, char) { length_ += count; }
    void append(const char*, std::size_t count) { length_ += count; }
    std::size_t size() const { return length_; }

  private:
    std::size_t length_ = 0;
};

/// Rendered text passed on in pieces, so that a large document is never held whole.
class ChunkedOutput {
  public:
    explicit ChunkedOutput(const XMLTextSink& write) : write_(write) { buffer_.reserve(kPiece); }
    void operator+=(char c) {
        buffer_ += c;
        spill();
    }
    void operator+=(std::string_view text) {
        buffer_ += text;
        spill();
    }
    void append(std::size_t count, char c) {
        buffer_.append(count, c);
        spill();
    }
    void append(const char* text, std::size_t count) {
        buffer_.append(text, count);
        spill();
    }
    std::size_t size() const { return passed_ + buffer_.size(); }
    void flush() {
        if (buffer_.empty()) return;
        write_(buffer_);
        passed_ += buffer_.size();
        buffer_.clear();
    }

  private:
    static constexpr std::size_t kPiece = 64 * 1024;
    void spill() {
        if (buffer_.size() >= kPiece) flush();
    }
    const XMLTextSink& write_;
    std::string buffer_;
    std::size_t passed_ = 0;
};

/// The length of the character XML 1.0 admits at the start of `text`: a well-formed UTF-8
/// sequence of a character of the Char production; 0 when there is none (control characters,
/// bytes that are not UTF-8, surrogates, U+FFFE and U+FFFF).
std::size_t xmlCharacterLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return (lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r') ? 1 : 0;
    std::size_t length;
    char32_t code;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) return 0;
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF) return 0;
    if ((code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF) return 0;
    return length;
}

/// Appends text that XML can carry: every character XML 1.0 forbids, and every byte that
/// is not part of UTF-8, becomes U+FFFD, so whatever is written reads back.
template <class Out>
void appendCharacters(Out& out, std::string_view text) {
    std::size_t plainStart = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = xmlCharacterLength(text.substr(i));
        if (length > 0) {
            i += length;
            continue;
        }
        out.append(text.data() + plainStart, i - plainStart);
        out += replacementCharacter;
        plainStart = ++i;
    }
    out.append(text.data() + plainStart, text.size() - plainStart);
}

template <class Out>
void appendEscaped(Out& out, std::string_view text, bool inAttribute) {
    std::size_t plainStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (const char* escape = escapeOf(text[i], inAttribute)) {
            appendCharacters(out, text.substr(plainStart, i - plainStart));
            out += escape;
            plainStart = i + 1;
        }
    }
    appendCharacters(out, text.substr(plainStart));
}

/// Comment text with "--" broken apart and no "-" at its end, which XML forbids there.
template <class Out>
void appendCommentText(Out& out, std::string_view text) {
    std::string safe;
    safe.reserve(text.size());
    for (char c : text) {
        if (c == '-' && !safe.empty() && safe.back() == '-') safe += ' ';
        safe += c;
    }
    if (!safe.empty() && safe.back() == '-') safe += ' ';
    appendCharacters(out, safe);
}

template <class Out>
void appendCDATA(Out& out, std::string_view text) {
    out += "<![CDATA[";
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("]]>", start)) != std::string_view::npos;
         start = end + 2) {
        appendCharacters(out, text.substr(start, end + 2 - start));
        out += "]]><![CDATA[";
    }
    appendCharacters(out, text.substr(start));
    out += "]]>";
}

bool holdsOnlyMarkup(const std::vector<XMLNodePtr>& children) {
    return std::all_of(children.begin(), children.end(), [](const XMLNodePtr& child) {
        return child->kind() != XMLNode::Kind::text && child->kind() != XMLNode::Kind::cdata;
    });
}

/// Appends the indented text of a collapsed element (rendered at depth 0) for its place:
/// every line break indented further for `depth`, or, in compact form, the layout dropped.
/// Only layout breaks lines in such a text, and layout is a line break and the spaces of
/// the indentation.
template <class Out>
void appendCollapsed(Out& out, std::string_view text, bool pretty, int depth) {
    std::size_t start = 0;
    for (std::size_t lineBreak; (lineBreak = text.find('\n', start)) != std::string_view::npos;) {
        out.append(text.data() + start, lineBreak - start);
        start = lineBreak + 1;
        if (pretty) {
            out += '\n';
            out.append(static_cast<std::size_t>(depth) * 4, ' ');
        } else {
            while (start < text.size() && text[start] == ' ') ++start;
        }
    }
    out.append(text.data() + start, text.size() - start);
}

}  // namespace

bool XMLNode::collapsibleContent(std::size_t& budget) const {
    for (const XMLNodePtr& child : builtChildren()) {
        if (child->collapsed_) {
            if (child->text_.size() > budget) return false;
            budget -= child->text_.size();
        } else if (child->kind_ == Kind::element) {
            if (!child->collapsibleContent(budget)) return false;
        } else if (child->text_.find('\n') != std::string::npos) {
            return false;
        }
    }
    return true;
}

bool XMLNode::collapseToText() {
    if (kind_ != Kind::element || collapsed_) return false;
    std::size_t budget = collapsedTextLimit;
    if (!collapsibleContent(budget)) return false;
    std::string text;
    text.reserve(collapsedTextLimit - budget + 256);
    render(text, true, 0, std::string::npos);
    text.shrink_to_fit();
    text_ = std::move(text);
    attributes_ = std::string();
    dropRecordedAttributes();
    removeAllChildren();
    children_.shrink_to_fit();
    collapsed_ = true;
    return true;
}

template <class Out>
void XMLNode::render(Out& out, bool pretty, int depth, std::size_t limit) const {
    if (out.size() > limit) return;
    if (collapsed_) {
        appendCollapsed(out, text_, pretty, depth);
        return;
    }
    static const std::string noName;
    const std::string& name = name_ ? *name_ : noName;
    switch (kind_) {
        case Kind::document:
            out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
            if (const std::optional<std::string>& doctype = documentTypeName()) {
                out += "<!DOCTYPE ";
                out += *doctype;
                out += ">\n";
            }
            for (const XMLNodePtr& child : builtChildren()) {
                if (out.size() > limit) return;
                child->render(out, pretty, 0, limit);
                out += '\n';
            }
            return;
        case Kind::element: {
            out += '<';
            out += name;
            for (const auto& [key, value] : attributes()) {
                out += ' ';
                out += key;
                out += "=\"";
                appendEscaped(out, value, true);
                out += '"';
            }
            if (builtChildren().empty()) {
                out += "/>";
                return;
            }
            out += '>';
            const bool mixed = isMixedContentElement(name_);
            const bool indent = pretty && !mixed && holdsOnlyMarkup(children_);
            for (const XMLNodePtr& child : children_) {
                if (out.size() > limit) return;
                if (indent) {
                    out += '\n';
                    out.append(static_cast<std::size_t>(depth + 1) * 4, ' ');
                }
                child->render(out, indent, depth + 1, limit);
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
            appendCommentText(out, text_);
            out += "-->";
            return;
        case Kind::processingInstruction:
            out += "<?";
            out += name;
            if (!text_.empty()) {
                out += ' ';
                std::string data = text_;
                for (std::size_t at; (at = data.find("?>")) != std::string::npos;) data[at] = ' ';
                appendCharacters(out, data);
            }
            out += "?>";
            return;
    }
}

std::string XMLNode::xmlString(bool prettyPrint) const {
    std::string out;
    render(out, prettyPrint, 0, std::string::npos);
    return out;
}

std::size_t XMLNode::renderedSize(bool prettyPrint) const {
    LengthCounter counter;
    render(counter, prettyPrint, 0, std::string::npos);
    return counter.size();
}

void XMLNode::appendXMLString(std::string& out, bool prettyPrint) const {
    render(out, prettyPrint, 0, std::string::npos);
}

void XMLNode::appendXMLString(std::string& out, bool prettyPrint, int depth) const {
    render(out, prettyPrint, depth, std::string::npos);
}

void XMLNode::writeXMLString(const XMLTextSink& write, bool prettyPrint) const {
    ChunkedOutput out(write);
    render(out, prettyPrint, 0, std::string::npos);
    out.flush();
}

std::string XMLNode::excerpt(std::size_t contentLimit) const {
    std::string out;
    std::size_t limit = contentLimit;
    if (kind_ == Kind::element) {
        // The start tag is always shown whole.
        XMLNode startTag(ConstructionTag{}, kind_, name_, {});
        startTag.attributes_ = std::string(packedAttributes());
        startTag.render(out, false, 0, std::string::npos);
        limit += out.size();
        out.clear();
    }
    render(out, false, 0, limit);
    if (out.size() <= limit) return out;
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0u) == 0x80u) --cut;
    out.resize(cut);
    out += "\xE2\x80\xA6";  // …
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

bool isMixedContentElement(const std::optional<std::string>& name) {
    return name && (*name == "text" || *name == "text-style");
}

bool isBlankText(const XMLNode& node) {
    if (node.kind() != XMLNode::Kind::text) return false;
    const std::optional<std::string> text = node.stringValue();
    return std::all_of(text->begin(), text->end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

XMLNodePtr XMLNode::copy() const {
    XMLNodePtr duplicate = make(kind_, name_, text_);
    duplicate->collapsed_ = collapsed_;
    duplicate->attributes_ = std::string(packedAttributes());
    duplicate->setDocumentTypeName(documentTypeName());
    for (const XMLNodePtr& child : builtChildren()) duplicate->addChild(child->copy());
    return duplicate;
}

}  // namespace zephrane
