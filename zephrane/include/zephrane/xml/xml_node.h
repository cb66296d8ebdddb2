#pragma once
// The XML tree the document model reads from and writes to.
//
// A small tree of our own: elements with ordered attributes and children, text, CDATA,
// comments, processing instructions, attribute nodes and documents. Parsing goes
// through libxml2 with the network, DTD loading and entity substitution switched off;
// documents that declare entities are refused. Whitespace-only text between elements is
// dropped on parsing, comments are kept.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/fcpxml_error.h"

namespace zephrane {

class XMLNode;
using XMLNodePtr = std::shared_ptr<XMLNode>;

namespace detail {
/// The parser's recording of a document read once (defined with the parser).
struct XMLRecording;
}  // namespace detail
/// Receives written text piece by piece, in order.
using XMLTextSink = std::function<void(std::string_view)>;

/// The parser's error: what() is libxml2's message (or the reason a document was refused).
class XMLParseError : public Error {
  public:
    using Error::Error;
};

/// What the library reads at most, wherever a document comes from: the size of a whole document,
/// and the length of a single text in it (an attribute's value, an element's text, a CDATA
/// section, a comment). A document file larger than that is refused from its size, before
/// anything of it is read; a text, as soon as the parser has passed the limit. The text limit is
/// libxml2's own (10,000,000 bytes), which it also holds what it looks ahead over a start tag
/// to: an attribute value reaches it only less its tag, and is refused past it as any text is.
struct XMLReadLimits {
    std::size_t documentBytes;
    std::size_t textBytes;
};
inline constexpr XMLReadLimits xmlReadLimits{std::size_t{1} << 30, 10'000'000};

/// The refusal of a document larger than xmlReadLimits.documentBytes.
XMLParseError documentTooLarge(std::uint64_t size);
/// The refusal of a text longer than xmlReadLimits.textBytes (`line`: where it is, 0 unknown).
XMLParseError textTooLong(long line);

/// The attributes of an element in the order they were added, as (name, value) pairs of
/// views into the element (valid until the element's attributes change).
///
/// An element keeps its attributes in one piece of text, each name and value behind its
/// length: a document holds several attributes for every element, and a pair of strings
/// for each took twice the room of the document text itself.
class XMLAttributeList {
  public:
    using Attribute = std::pair<std::string_view, std::string_view>;

    class iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Attribute;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Attribute;

        iterator() = default;
        Attribute operator*() const;
        iterator& operator++();
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

      private:
        friend class XMLAttributeList;
        explicit iterator(const char* at) : at_(at) {}
        const char* at_ = nullptr;
    };

    explicit XMLAttributeList(std::string_view packed) : packed_(packed) {}
    iterator begin() const { return iterator(packed_.data()); }
    iterator end() const { return iterator(packed_.data() + packed_.size()); }
    bool empty() const { return packed_.empty(); }
    std::size_t size() const;

  private:
    std::string_view packed_;
};

class XMLNode {
  public:
    enum class Kind { document, element, attribute, text, cdata, comment, processingInstruction };

    static XMLNodePtr makeElement(std::string name);
    static XMLNodePtr makeText(std::string text);
    static XMLNodePtr makeCDATA(std::string text);
    static XMLNodePtr makeComment(std::string text);
    static XMLNodePtr makeProcessingInstruction(std::string target, std::string data);
    static XMLNodePtr makeAttribute(std::string name, std::string value);
    static XMLNodePtr makeDocument();

    XMLNode(const XMLNode&) = delete;
    XMLNode& operator=(const XMLNode&) = delete;
    /// Children that outlive their parent become detached (no parent, no path).
    ~XMLNode();

    Kind kind() const { return kind_; }
    bool isElement() const { return kind_ == Kind::element; }
    bool isComment() const { return kind_ == Kind::comment; }
    /// Element, attribute and processing-instruction nodes have a name; others none.
    const std::optional<std::string>& name() const { return name_; }
    /// Text of text, CDATA, comment, attribute and processing-instruction nodes; the
    /// concatenated text of the descendants of elements and documents (always present there).
    std::optional<std::string> stringValue() const;

    // Tree
    XMLNode* parent() const { return parent_; }
    const std::vector<XMLNodePtr>& children() const { return builtChildren(); }
    bool hasChildren() const { return pendingSize_ != 0 || !children_.empty(); }
    std::size_t childCount() const { return builtChildren().size(); }
    /// Appends a child (detaching it from a former parent first).
    void addChild(XMLNodePtr child);
    void removeAllChildren();
    /// Child elements in document order.
    std::vector<XMLNodePtr> childElements() const;
    /// The document's root element (for a document node), else nothing.
    XMLNodePtr rootElement() const;

    // Attributes of an element, in the order they were added
    XMLAttributeList attributes() const { return XMLAttributeList(packedAttributes()); }
    std::optional<std::string> attribute(std::string_view name) const;
    /// The same value as a view into the element, made without a copy (valid until the
    /// element's attributes change).
    std::optional<std::string_view> attributeView(std::string_view name) const;
    /// Adds the attribute at the end, or replaces the value of an attribute of that name.
    void setAttribute(std::string name, std::string value);
    /// Adds an attribute node (its name and value) to this element.
    void addAttribute(const XMLNode& attributeNode);
    void removeAttribute(std::string_view name);
    /// Gives back the room kept for attributes and children not added (once an element is
    /// complete).
    void shrinkToFit();

    /// Replaces a complete element's attributes and children by its indented text, which
    /// rendering puts back in place (indented for its depth, or compact), so that a document
    /// being written need not be held as a whole tree. Refused (false, nothing changed) for
    /// an element whose text would pass `collapsedTextLimit` (a large container keeps its
    /// children, each collapsed on its own) and for one whose content holds a line break
    /// (only the layout may break lines in a collapsed text). A collapsed element is for
    /// rendering only: it shows no attributes, children or string value.
    bool collapseToText();
    bool isCollapsed() const { return collapsed_; }
    static constexpr std::size_t collapsedTextLimit = 256 * 1024;

    /// The node as XML text (markup and escapes included); empty elements in the compact
    /// form "<a/>". A document renders its XML declaration, document type and root.
    std::string xmlString(bool prettyPrint = false) const;
    /// The length of xmlString(prettyPrint), found without making the text.
    std::size_t renderedSize(bool prettyPrint = false) const;
    /// Appends xmlString(prettyPrint) to `out`.
    void appendXMLString(std::string& out, bool prettyPrint = false) const;
    /// Appends the node's text as it is rendered in place at `depth` of an indented parent
    /// (its lines indented for that depth; `prettyPrint` as that parent renders its children).
    void appendXMLString(std::string& out, bool prettyPrint, int depth) const;
    /// Hands xmlString(prettyPrint) to `write` in pieces of some 64 KB, never holding it whole.
    void writeXMLString(const XMLTextSink& write, bool prettyPrint = false) const;
    /// The node as XML text cut short for messages: an element's start tag whole, then at
    /// most `contentLimit` bytes of the rest, "…" marking a cut.
    std::string excerpt(std::size_t contentLimit = 160) const;
    /// Location path of a node in a document: "/fcpxml[1]/library[1]/event[2]"; nothing
    /// for a node that does not belong to a document.
    std::optional<std::string> xPath() const;
    /// A deep copy without a parent.
    XMLNodePtr copy() const;

    /// Document type name written by a document node ("fcpxml" writes <!DOCTYPE fcpxml>).
    const std::optional<std::string>& documentTypeName() const;
    void setDocumentTypeName(std::optional<std::string> name);

  private:
    friend class XMLTreeBuilder;  // the parser fills new nodes in place

    /// Nodes are made by the factories only; the tag lets them allocate node and count
    /// together.
    struct ConstructionTag {
        explicit ConstructionTag() = default;
    };

  public:
    XMLNode(ConstructionTag, Kind kind, std::optional<std::string> name, std::string text);

  private:
    static XMLNodePtr make(Kind kind, std::optional<std::string> name, std::string text);
    /// Renders into a std::string, or into an output that only counts.
    template <class Out>
    void render(Out& out, bool pretty, int depth, std::size_t limit) const;
    /// Whether the content below may be collapsed: no line break in any text, and the
    /// collapsed text below within `budget` (which it uses up).
    bool collapsibleContent(std::size_t& budget) const;

    Kind kind_;
    bool collapsed_ = false;  // an element whose text_ holds its indented markup
    std::optional<std::string> name_;
    std::string text_;
    /// Appends an attribute without looking for an earlier one of the same name.
    void appendAttribute(std::string_view name, std::string_view value);

    /// Packed (see XMLAttributeList); empty while they are still in the recording.
    std::string attributes_;
    mutable std::vector<XMLNodePtr> children_;
    XMLNode* parent_ = nullptr;
    std::unique_ptr<std::optional<std::string>> doctype_;  // documents only

    /// Content the parser recorded rather than built (trees read once from text only): the
    /// recording and where this node's content lies in it. The children are built from it
    /// the first time anything looks at them, and content recorded is never empty (a size of
    /// 0: nothing is pending).
    mutable std::shared_ptr<const detail::XMLRecording> pending_;
    mutable std::uint32_t pendingOffset_ = 0;
    mutable std::uint32_t pendingSize_ = 0;
    /// An element made from the recording reads its attributes there (the recording is held
    /// in pending_ for them) until they change: the many elements of a large parent are made
    /// at once, and a copy of the attributes of each would be held until each is read.
    /// A size of 0: the attributes are in attributes_.
    std::uint32_t recordedAttributesOffset_ = 0;
    std::uint32_t recordedAttributesSize_ = 0;
    void buildPending() const;  // defined by the parser, which wrote the recording
    const std::vector<XMLNodePtr>& builtChildren() const {
        if (pendingSize_ != 0) buildPending();
        return children_;
    }
    std::string_view packedAttributes() const {
        if (recordedAttributesSize_ == 0) return attributes_;
        return recordedAttributes();
    }
    std::string_view recordedAttributes() const;  // defined by the parser
    /// The attributes to be changed: copied out of the recording first.
    std::string& ownAttributes();
    /// Stops reading the attributes from the recording (attributes_ is left as it is).
    void dropRecordedAttributes();
    /// Stops building the content from the recording.
    void dropPendingContent() const;
    /// Lets go of what this node still reads in the recording (as it goes).
    void releaseRecording() noexcept;
};

/// XML nodes are quoted by their XML text, cut short, in matcher messages (found by argument
/// lookup).
inline std::string describeItem(const XMLNodePtr& node) {
    return node ? node->excerpt() : std::string("nil");
}

/// A text node holding only white space (layout between elements).
bool isBlankText(const XMLNode& node);
/// The format's elements of mixed content ("text", "text-style"): every character in them
/// is text, white space between their runs included, so they are never laid out.
bool isMixedContentElement(const std::optional<std::string>& name);

/// Parses a whole document. Throws XMLParseError for text that is not well-formed XML, for
/// documents that declare entities or reference undeclared ones.
XMLNodePtr parseXMLDocument(std::string_view text);
/// Parses one element from a text of XML (the element is detached from any document).
XMLNodePtr parseXMLElement(std::string_view text);

}  // namespace zephrane
