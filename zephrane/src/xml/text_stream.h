#pragma once
// A document's indented text written straight from the model, element by element.
//
// An element whose properties are all it writes is written as its start tag, then its
// children one by one, then its end tag; any other element is built as a small tree of its
// own, rendered in its place and dropped. So the text is the only thing that grows with the
// document: no written tree is ever held whole.
//
// The stream lays out only elements whose children are all markup (elements, comments,
// processing instructions). A child of another kind (text) stops the write: the caller then
// writes the document as a whole tree (StreamStopped).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "xml/consumed_tree.h"
#include "zephrane/xml/property_box.h"
#include "zephrane/xml/xml_node.h"

namespace zephrane::detail {

/// Thrown where the stream cannot lay out what is written; not an error of the document
/// (deliberately no std::exception, so that nothing on the way takes it for one).
struct StreamStopped {};

/// The text written so far: up to 256 KB in a string, beyond that in memory mapped for it
/// alone, which grows without a copy and is given back piece by piece as it is handed out.
class StreamedText {
  public:
    StreamedText() = default;
    ~StreamedText();
    StreamedText(const StreamedText&) = delete;
    StreamedText& operator=(const StreamedText&) = delete;

    std::string& pending() { return pending_; }
    /// Moves what is pending on once it is large.
    void spill() {
        if (pending_.size() >= spillSize) moveOn();
    }
    /// The whole text as one string, sized once; the mapped memory goes as it is copied.
    std::string take();
    /// The whole text handed to `write` in pieces; the mapped memory goes as it is written.
    void handTo(const XMLTextSink& write);

  private:
    static constexpr std::size_t spillSize = std::size_t{256} << 10;
    void moveOn();
    /// Hands out the mapped text and `pending_` in pieces of at most `piece` bytes, giving
    /// back each stretch of mapped memory once it is passed.
    template <class Use>
    void drain(std::size_t piece, Use&& use);

    std::string pending_;
    char* mapped_ = nullptr;
    std::size_t mappedSize_ = 0;
    std::size_t mappedCapacity_ = 0;
};

/// The stream of one document's text, active on this thread while it lives.
class TextStream {
  public:
    explicit TextStream(StreamedText& text);
    ~TextStream();
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;

    /// The stream active on this thread (nothing when none).
    static TextStream* active();

    /// Opens an element given as its start (name and attributes, no children) as the next
    /// child of the element open now, or as the document's root when none is.
    void open(XMLNode& start);
    /// Ends the innermost open element (its children given back to the stream first).
    void close();
    /// Writes a complete node as the next child of the innermost open element (its ids and
    /// references already noted).
    void add(const XMLNode& node);

  private:
    struct Open {
        XMLNode* element;
        bool hasChildren;
    };
    /// Writes the children the innermost open element took as nodes (from writers that
    /// give nodes back), so that they keep their place among the streamed ones.
    void addHeld();
    /// Starts the next child of the innermost open element: its indentation.
    void beginChild();

    StreamedText& text_;
    NodeArenaScope nodes_;  // the trees of elements written whole
    std::vector<Open> open_;
    TextStream* outer_;
};

/// The properties of one kind only, as writeProperties() writes them: every attribute, or
/// every child and list of children.
void writeAttributeProperties(const PropertyList& properties, XMLNode& element,
                              const XMLContext& context);
void writeChildProperties(const PropertyList& properties, XMLNode& element,
                          const XMLContext& context);

/// Writes an element with its start already made into the active stream: opens it, writes
/// its child properties straight into the stream, closes it.
void streamChildren(XMLNode& start, const PropertyList& properties, const XMLContext& context);

/// Whether the last document text written on this thread (FCPXML::toXMLString, writeXML)
/// was streamed, rather than written from a whole tree.
bool lastDocumentTextStreamed();

}  // namespace zephrane::detail
