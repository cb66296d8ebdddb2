#include "xml/text_stream.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "xml/omission_places.h"
#include "zephrane/xml/block_memory.h"
#include "zephrane/xml/element.h"
#include "zephrane/xml/references.h"

namespace zephrane::detail {

namespace {

thread_local TextStream* activeStream = nullptr;

/// Mapped memory is given back in whole stretches of this size as the text is handed out.
constexpr std::size_t givenBackStretch = std::size_t{512} << 10;

std::size_t pageSize() {
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

}  // namespace

StreamedText::~StreamedText() {
    if (mapped_) ::munmap(mapped_, mappedCapacity_);
}

void StreamedText::moveOn() {
    const std::size_t needed = mappedSize_ + pending_.size();
    if (needed > mappedCapacity_) {
        // Room is only address space until it is written: it grows by doubling, moved (not
        // copied) by the system when it must move.
        std::size_t capacity = std::max<std::size_t>(mappedCapacity_, std::size_t{64} << 20);
        while (capacity < needed) capacity *= 2;
        void* memory = mapped_ ? ::mremap(mapped_, mappedCapacity_, capacity, MREMAP_MAYMOVE)
                               : ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (memory == MAP_FAILED) throw std::bad_alloc();
        mapped_ = static_cast<char*>(memory);
        mappedCapacity_ = capacity;
        // In pages of the usual size, not huge ones: the text is handed out as it is copied
        // into its string, and a huge page on either side would keep up to 2 MB more of the
        // text resident twice at the end of every write.
    }
    prefaultPages(mapped_ + mappedSize_, pending_.size());
    std::memcpy(mapped_ + mappedSize_, pending_.data(), pending_.size());
    mappedSize_ += pending_.size();
    pending_.clear();
}

template <class Use>
void StreamedText::drain(std::size_t piece, Use&& use) {
    std::size_t passed = 0;    // of the mapped text
    std::size_t released = 0;  // mapped bytes given back, a multiple of the page size
    while (passed < mappedSize_) {
        const std::size_t length = std::min(piece, mappedSize_ - passed);
        use(std::string_view(mapped_ + passed, length));
        passed += length;
        if (passed - released >= givenBackStretch) {
            const std::size_t stretch = (passed - released) / pageSize() * pageSize();
            ::munmap(mapped_ + released, stretch);
            released += stretch;
        }
    }
    if (mapped_) ::munmap(mapped_ + released, mappedCapacity_ - released);
    mapped_ = nullptr;
    mappedSize_ = mappedCapacity_ = 0;
    if (!pending_.empty()) use(std::string_view(pending_));
    pending_ = std::string();
}

std::string StreamedText::take() {
    if (!mapped_) return std::move(pending_);
    std::string text;
    text.reserve(mappedSize_ + pending_.size());
    drain(givenBackStretch, [&text](std::string_view piece) {
        prefaultPages(text.data() + text.size(), piece.size());
        text += piece;
    });
    return text;
}

void StreamedText::handTo(const XMLTextSink& write) { drain(std::size_t{64} << 10, write); }

TextStream::TextStream(StreamedText& text) : text_(text), outer_(activeStream) {
    activeStream = this;
}

TextStream::~TextStream() { activeStream = outer_; }

TextStream* TextStream::active() { return activeStream; }

void TextStream::beginChild() {
    Open& parent = open_.back();
    std::string& out = text_.pending();
    if (!parent.hasChildren) {
        out += '>';
        parent.hasChildren = true;
    }
    out += '\n';
    out.append(open_.size() * 4, ' ');
}

void TextStream::addHeld() {
    if (open_.empty()) return;
    XMLNode& element = *open_.back().element;
    if (!element.hasChildren()) return;
    // Copied out first: adding renders each, and the element lets them go after.
    const std::vector<XMLNodePtr> held = element.children();
    element.removeAllChildren();
    for (const XMLNodePtr& child : held) {
        noteWrittenReferences(*child);  // (a node that writer gave back was not noted yet)
        add(*child);
    }
}

void TextStream::open(XMLNode& start) {
    std::string& out = text_.pending();
    if (!open_.empty()) {
        addHeld();
        beginChild();
    }
    // The start tag is the element's compact text without its "/>".
    start.appendXMLString(out, true, static_cast<int>(open_.size()));
    out.resize(out.size() - 2);
    open_.push_back({&start, false});
    text_.spill();
}

void TextStream::close() {
    addHeld();
    const Open closed = open_.back();
    open_.pop_back();
    std::string& out = text_.pending();
    if (!closed.hasChildren) {
        out += "/>";
    } else {
        out += '\n';
        out.append(open_.size() * 4, ' ');
        out += "</";
        out += closed.element->name().value_or("");
        out += '>';
    }
    text_.spill();
}

void TextStream::add(const XMLNode& node) {
    // Text among the children would change the whole element's layout.
    if (node.kind() == XMLNode::Kind::text || node.kind() == XMLNode::Kind::cdata || open_.empty())
        throw StreamStopped();
    addHeld();
    beginChild();
    node.appendXMLString(text_.pending(), true, static_cast<int>(open_.size()));
    text_.spill();
}

void streamChildren(XMLNode& start, const PropertyList& properties, const XMLContext& context) {
    TextStream& stream = *TextStream::active();
    stream.open(start);
    XMLContext children = context;
    children.intoStream = true;
    writeChildProperties(properties, start, children);
    stream.close();
}

bool streamElement(std::string_view name, const PropertyList& properties,
                   const XMLContext& context) {
    // Mixed content is laid out as it stands, never indented: such an element is built.
    if (name == "text" || name == "text-style") return false;
    XMLContext own = context;
    own.intoStream = false;
    const XMLNodePtr start = XMLNode::makeElement(std::string(name));
    const WritePlace place(name);
    writeAttributeProperties(properties, *start, own);
    noteWrittenReferences(*start);
    streamChildren(*start, properties, own);
    return true;
}

void streamNode(const XMLNode& node) { TextStream::active()->add(node); }

}  // namespace zephrane::detail
