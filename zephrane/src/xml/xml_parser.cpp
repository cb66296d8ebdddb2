// Parsing through libxml2's SAX interface straight into our own tree: libxml2 builds no tree
// of its own, so a document is held once while it is read.
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <limits>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "xml/consumed_tree.h"
#include "xml/libxml_errors.h"
#include "zephrane/xml/block_memory.h"
#include "zephrane/xml/xml_node.h"

namespace zephrane {

namespace detail {

namespace recorded {

std::size_t pageSize() {
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t wholePages(std::size_t bytes) {
    return (bytes + pageSize() - 1) / pageSize() * pageSize();
}

void* mapMemory(std::size_t bytes) {
    void* memory = ::mmap(nullptr, wholePages(bytes), PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    return memory;
}

void unmapMemory(void* memory, std::size_t bytes) noexcept { ::munmap(memory, wholePages(bytes)); }

/// Memory mapped for one allocation alone, so that what of it is no longer needed can be
/// given back to the system while the rest is in use, and all of it once it is freed.
template <class T>
struct MappedAllocator {
    using value_type = T;
    MappedAllocator() = default;
    template <class U>
    MappedAllocator(const MappedAllocator<U>&) noexcept {}
    T* allocate(std::size_t count) { return static_cast<T*>(mapMemory(count * sizeof(T))); }
    void deallocate(T* memory, std::size_t count) noexcept {
        unmapMemory(memory, count * sizeof(T));
    }
    template <class U>
    bool operator==(const MappedAllocator<U>&) const noexcept {
        return true;
    }
};

/// The nodes built from one recording, in memory of their own: they come and go by the
/// hundred thousand while the model is read, and taken among the model's own small
/// allocations they left the pages between those resident once they were gone. Every node
/// is the same size; a node given back is the next one made. The memory goes back to the
/// system once the recording is gone and so is its last node.
///
/// The nodes of a read belong to the thread reading until the recording goes (nobody else
/// sees the tree); after that, a node still alive may be dropped anywhere.
class NodeArena {
  public:
    void* take(std::size_t bytes) {
        if (slot_ == 0) slot_ = roundedUp(bytes);
        if (roundedUp(bytes) != slot_) return ::operator new(bytes);
        void* memory = free_;
        if (memory) {
            ASAN_UNPOISON_MEMORY_REGION(memory, slot_);
            free_ = *static_cast<void**>(memory);
        } else {
            if (static_cast<std::size_t>(end_ - next_) < slot_) addSlab();
            memory = next_;
            next_ += slot_;
        }
        live_.fetch_add(1, std::memory_order_relaxed);
        return memory;
    }

    void giveBack(void* memory, std::size_t bytes) noexcept {
        if (roundedUp(bytes) != slot_) return ::operator delete(memory);
        if (!closed_.load(std::memory_order_acquire)) {
            *static_cast<void**>(memory) = free_;
            free_ = memory;
            ASAN_POISON_MEMORY_REGION(static_cast<std::byte*>(memory) + sizeof(void*),
                                      slot_ - sizeof(void*));
        }
        if (live_.fetch_sub(1, std::memory_order_acq_rel) == 1 &&
            closed_.load(std::memory_order_acquire))
            delete this;
    }

    /// No node is made any more: the arena goes with its last node (now, when none is left).
    void close() noexcept {
        closed_.store(true, std::memory_order_release);
        if (live_.load(std::memory_order_acquire) == 0) delete this;
    }

  private:
    static constexpr std::size_t slabBytes = std::size_t{256} << 10;
    static std::size_t roundedUp(std::size_t bytes) {
        return (bytes + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
               alignof(std::max_align_t);
    }

    ~NodeArena() {
        for (std::byte* slab : slabs_) {
            ASAN_UNPOISON_MEMORY_REGION(slab, slabBytes);
            unmapMemory(slab, slabBytes);
        }
    }

    void addSlab() {
        slabs_.reserve(slabs_.size() + 1);
        auto* slab = static_cast<std::byte*>(mapMemory(slabBytes));
        prefaultPages(slab, slabBytes);  // filled with nodes before long
        slabs_.push_back(slab);
        next_ = slab;
        end_ = next_ + slabBytes;
    }

    std::size_t slot_ = 0;
    void* free_ = nullptr;
    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
    std::vector<std::byte*> slabs_;
    std::atomic<std::size_t> live_{0};
    std::atomic<bool> closed_{false};
};

template <class T>
struct NodeArenaAllocator {
    using value_type = T;
    explicit NodeArenaAllocator(NodeArena* arena) noexcept : arena(arena) {}
    template <class U>
    NodeArenaAllocator(const NodeArenaAllocator<U>& other) noexcept : arena(other.arena) {}
    T* allocate(std::size_t count) { return static_cast<T*>(arena->take(count * sizeof(T))); }
    void deallocate(T* memory, std::size_t count) noexcept {
        arena->giveBack(memory, count * sizeof(T));
    }
    template <class U>
    bool operator==(const NodeArenaAllocator<U>& other) const noexcept {
        return arena == other.arena;
    }
    NodeArena* arena;
};

}  // namespace recorded

using RecordText =
    std::basic_string<char, std::char_traits<char>, recorded::MappedAllocator<char>>;

/// The parser's events for a tree read once (see TreeBuilding), in memory of their own. Once
/// the parse is done, each stretch of it counts the parts of the tree that will still read
/// there (an element's content not yet built, attributes read in place); a stretch none will
/// read again goes back to the system, so that the recording shrinks as the model grows.
struct XMLRecording {
    XMLRecording() : arena(new recorded::NodeArena) {}
    ~XMLRecording() { arena->close(); }
    XMLRecording(const XMLRecording&) = delete;
    XMLRecording& operator=(const XMLRecording&) = delete;

    static constexpr std::size_t stretchBytes = std::size_t{256} << 10;

    const char* data() const { return text.data(); }
    /// Counts a part of the tree that reads [offset, offset + size).
    void hold(std::size_t offset, std::size_t size) const {
        for (std::size_t at = offset / stretchBytes; at <= (offset + size - 1) / stretchBytes; ++at)
            ++holds[at];
    }
    /// Ends such a part; the stretches nothing reads any more are given back.
    void release(std::size_t offset, std::size_t size) const noexcept {
        for (std::size_t at = offset / stretchBytes; at <= (offset + size - 1) / stretchBytes;
             ++at) {
            if (--holds[at] != 0) continue;
            const std::size_t start = at * stretchBytes;
            // The string's room and its terminator: what was mapped for it.
            const std::size_t length =
                std::min(stretchBytes, recorded::wholePages(text.capacity() + 1) - start);
            ::madvise(const_cast<char*>(text.data()) + start, length, MADV_DONTNEED);
        }
    }
    /// Starts counting, once the whole document is recorded.
    void settle() { holds.assign((text.size() + stretchBytes - 1) / stretchBytes, 0); }
    /// Faults in the room the next events will be written in, a stretch at a time.
    void prefaultAhead() {
        if (text.size() + stretchBytes / 2 < prefaulted) return;
        const std::size_t end = std::min(prefaulted + stretchBytes, text.capacity());
        if (end > prefaulted) prefaultPages(text.data() + prefaulted, end - prefaulted);
        prefaulted = std::max(end, text.size());
    }

    RecordText text;
    std::size_t prefaulted = 0;  // while it is written
    mutable std::vector<std::uint32_t> holds;
    recorded::NodeArena* arena;
};

}  // namespace detail

/// Fills the nodes the parser makes: attributes are appended without a search for an
/// earlier one of the same name (the parser admits no duplicates), children without a
/// detach from a former parent (they have none), and layout white space is dropped.
class XMLTreeBuilder {
  public:
    /// The packed attributes of an element (XMLAttributeList), filled by the parser.
    static std::string& attributes(XMLNode& node) { return node.attributes_; }
    /// Leaves the content of an element, or of the document, to be built from the parser's
    /// recording when first looked at.
    static void setPending(XMLNode& node, std::shared_ptr<const detail::XMLRecording> record,
                           std::uint32_t offset, std::uint32_t size) {
        record->hold(offset, size);
        node.pending_ = std::move(record);
        node.pendingOffset_ = offset;
        node.pendingSize_ = size;
    }
    /// A node made for a tree built from `record`, in the recording's arena.
    static XMLNodePtr make(const detail::XMLRecording& record, XMLNode::Kind kind,
                           std::optional<std::string> name, std::string text) {
        return std::allocate_shared<XMLNode>(detail::recorded::NodeArenaAllocator<XMLNode>(record.arena),
                                             XMLNode::ConstructionTag{}, kind, std::move(name),
                                             std::move(text));
    }
    static XMLNodePtr make(detail::recorded::NodeArena* arena, XMLNode::Kind kind,
                           std::optional<std::string> name, std::string text) {
        return std::allocate_shared<XMLNode>(detail::recorded::NodeArenaAllocator<XMLNode>(arena),
                                             XMLNode::ConstructionTag{}, kind, std::move(name),
                                             std::move(text));
    }
    static void appendText(const detail::XMLRecording& record, XMLNode& parent, const char* text,
                           std::size_t length) {
        if (!parent.children_.empty() && parent.children_.back()->kind_ == XMLNode::Kind::text) {
            parent.children_.back()->text_.append(text, length);
            return;
        }
        appendChild(parent, make(record, XMLNode::Kind::text, {}, std::string(text, length)));
    }
    /// An element whose value is read and stored keeps only its name and place; returns
    /// about how many bytes that gives back.
    static void giveBack(XMLNode& element) {
        std::string().swap(element.attributes_);
        element.dropRecordedAttributes();
        element.dropPendingContent();
        for (const XMLNodePtr& child : element.children_) child->parent_ = nullptr;
        std::vector<XMLNodePtr>().swap(element.children_);
    }
    static bool isCollapsed(const XMLNode& node) { return node.collapsed_; }
    static const std::string& collapsedText(const XMLNode& node) { return node.text_; }
    /// The start tag of an element, as rendering writes it.
    static std::string startTag(const XMLNode& element) {
        XMLNodePtr empty = XMLNode::makeElement(element.name_.value_or(""));
        empty->attributes_ = std::string(element.packedAttributes());
        std::string tag = empty->xmlString(true);  // "<name …/>"
        tag.resize(tag.size() - 2);
        tag += '>';
        return tag;
    }
    static std::vector<XMLNodePtr> takeChildren(XMLNode& parent) {
        parent.builtChildren();
        return std::exchange(parent.children_, {});
    }
    /// Takes the children given back out of the parent (`given` in document order).
    static void dropChildren(XMLNode& parent, const std::vector<const XMLNode*>& given) {
        auto next = given.begin();
        std::erase_if(parent.children_, [&](const XMLNodePtr& child) {
            if (next == given.end() || child.get() != *next) return false;
            ++next;
            child->parent_ = nullptr;
            return true;
        });
    }
    static void appendChild(XMLNode& parent, XMLNodePtr child) {
        child->parent_ = &parent;
        parent.children_.push_back(std::move(child));
    }
    static void appendText(XMLNode& parent, const char* text, std::size_t length) {
        if (!parent.children_.empty() && parent.children_.back()->kind_ == XMLNode::Kind::text) {
            parent.children_.back()->text_.append(text, length);
            return;
        }
        appendChild(parent, XMLNode::makeText(std::string(text, length)));
    }
    /// Layout white space between elements is not content: an element holding elements
    /// loses its white-space-only text nodes, except the format's mixed-content elements,
    /// whose every character is text ("Hello" <run> " " <run> "World").
    static void finishElement(XMLNode& element) {
        auto& children = element.children_;
        if (isMixedContentElement(element.name_)) {
            element.shrinkToFit();
            return;
        }
        const bool holdsElements = std::any_of(children.begin(), children.end(),
                                               [](const XMLNodePtr& c) { return c->isElement(); });
        if (holdsElements) {
            std::erase_if(children, [](const XMLNodePtr& c) { return isBlankText(*c); });
        }
        element.shrinkToFit();
    }
};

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
};

TreeBuilding& building(void* context) {
    return *static_cast<TreeBuilding*>(static_cast<xmlParserCtxt*>(context)->_private);
}

using RecordLength = std::uint32_t;

template <class Text>
void appendLength(Text& out, std::size_t length) {
    const auto stored = static_cast<RecordLength>(length);
    out.append(reinterpret_cast<const char*>(&stored), sizeof stored);
}

template <class Text>
void setLength(Text& out, std::size_t at, std::size_t length) {
    const auto stored = static_cast<RecordLength>(length);
    std::memcpy(out.data() + at, &stored, sizeof stored);
}

/// Appends text behind its length, as the packed attributes (XMLAttributeList) and the
/// recording hold it.
template <class Text>
void appendSized(Text& out, std::string_view text) {
    appendLength(out, text.size());
    out.append(text);
}

RecordLength readLength(const char*& at) {
    RecordLength length;
    std::memcpy(&length, at, sizeof length);
    at += sizeof length;
    return length;
}

std::string_view readSized(const char*& at) {
    const RecordLength length = readLength(at);
    const std::string_view text(at, length);
    at += length;
    return text;
}

void refuse(void* context, std::string reason) {
    TreeBuilding& state = building(context);
    if (!state.refusal) state.refusal = std::move(reason);
    xmlStopParser(static_cast<xmlParserCtxt*>(context));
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

void onStartElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar*,
                    int namespaceCount, const xmlChar** namespaces, int attributeCount, int,
                    const xmlChar** attributes) {
    TreeBuilding& state = building(context);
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
    TreeBuilding& state = building(context);
    std::string content(reinterpret_cast<const char*>(characters),
                        static_cast<std::size_t>(length));
    if (state.record) return recordText(state, 'C', content);
    XMLTreeBuilder::appendChild(*state.open.back(), XMLNode::makeCDATA(std::move(content)));
}

void onComment(void* context, const xmlChar* value) {
    TreeBuilding& state = building(context);
    if (state.record) return recordText(state, 'M', text(value));
    XMLTreeBuilder::appendChild(*state.open.back(), XMLNode::makeComment(text(value)));
}

void onProcessingInstruction(void* context, const xmlChar* target, const xmlChar* data) {
    TreeBuilding& state = building(context);
    if (state.record) {
        recordText(state, 'P', text(target));
        appendSized(state.record->text, text(data));
        return;
    }
    XMLTreeBuilder::appendChild(*state.open.back(),
                                XMLNode::makeProcessingInstruction(text(target), text(data)));
}

void onStructuredError(void* context, xmlErrorPtr error) { building(context).errors.record(error); }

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

namespace detail {

namespace {
thread_local bool consumedTree = false;
thread_local int keptSubtrees = 0;
thread_local bool failedRead = false;
}  // namespace

namespace {
thread_local recorded::NodeArena* scopedArena = nullptr;
}  // namespace

NodeArenaScope::NodeArenaScope() : outer_(scopedArena) { scopedArena = new recorded::NodeArena; }
NodeArenaScope::~NodeArenaScope() {
    scopedArena->close();
    scopedArena = static_cast<recorded::NodeArena*>(outer_);
}

bool nodeArenaScoped() { return scopedArena != nullptr; }

XMLNodePtr makeScopedNode(XMLNode::Kind kind, std::optional<std::string> name, std::string text) {
    return XMLTreeBuilder::make(scopedArena, kind, std::move(name), std::move(text));
}

ConsumedTreeScope::ConsumedTreeScope() : outer_(std::exchange(consumedTree, true)) {
    failedRead = false;
}
ConsumedTreeScope::~ConsumedTreeScope() { consumedTree = outer_; }

KeptSubtreeScope::KeptSubtreeScope() { ++keptSubtrees; }
KeptSubtreeScope::~KeptSubtreeScope() { --keptSubtrees; }

bool mayGiveBackStored() { return consumedTree && keptSubtrees == 0; }
void noteFailedRead() { failedRead = true; }
bool readFailedInConsumedTree() { return failedRead; }

void giveBackElement(XMLNode& element) { XMLTreeBuilder::giveBack(element); }

namespace {

/// Appends the pretty text of `node` at `depth`, as XMLNode::xmlString(true) renders it in
/// place, giving back each part once it is written.
void writeConsumed(std::string& out, XMLNodePtr node, int depth) {
    if (XMLTreeBuilder::isCollapsed(*node)) {
        // Only layout breaks the lines of a collapsed text: each is indented for the depth.
        const std::string_view text = XMLTreeBuilder::collapsedText(*node);
        std::size_t start = 0;
        for (std::size_t lineBreak; (lineBreak = text.find('\n', start)) != std::string_view::npos;) {
            out.append(text.data() + start, lineBreak - start + 1);
            out.append(static_cast<std::size_t>(depth) * 4, ' ');
            start = lineBreak + 1;
        }
        out.append(text.data() + start, text.size() - start);
    } else if (node->isElement() && node->hasChildren() && !isMixedContentElement(node->name()) &&
               std::all_of(node->children().begin(), node->children().end(),
                           [](const XMLNodePtr& child) {
                               return child->kind() != XMLNode::Kind::text &&
                                      child->kind() != XMLNode::Kind::cdata;
                           })) {
        out += XMLTreeBuilder::startTag(*node);
        for (XMLNodePtr& child : XMLTreeBuilder::takeChildren(*node)) {
            out += '\n';
            out.append(static_cast<std::size_t>(depth + 1) * 4, ' ');
            writeConsumed(out, std::move(child), depth + 1);
        }
        out += '\n';
        out.append(static_cast<std::size_t>(depth) * 4, ' ');
        out += "</";
        out += node->name().value_or("");
        out += '>';
    } else {
        // Anything else is laid out the same at every depth (its content is not indented).
        node->appendXMLString(out, true);
    }
    node.reset();
}

}  // namespace

void writeConsumedDocument(XMLNodePtr document, std::string& out) {
    for (XMLNodePtr& child : XMLTreeBuilder::takeChildren(*document)) {
        writeConsumed(out, std::move(child), 0);
        if (out.empty() || out.back() != '\n') out += '\n';
    }
}

std::vector<XMLNodePtr> takeChildren(const XMLNode& parent) {
    return XMLTreeBuilder::takeChildren(const_cast<XMLNode&>(parent));
}

void dropChildren(const XMLNode& parent, const std::vector<const XMLNode*>& given) {
    if (!given.empty()) XMLTreeBuilder::dropChildren(const_cast<XMLNode&>(parent), given);
}

}  // namespace detail

namespace {

// The largest text whose recording certainly fits the 4-byte lengths and offsets: an element
// of a few bytes ("<a/>") records at most four times its text.
constexpr std::size_t recordableText = std::numeric_limits<RecordLength>::max() / 4;

XMLNodePtr parseDocument(std::string_view input, bool recording) {
    if (input.size() > static_cast<std::size_t>(INT_MAX)) throw XMLParseError("document too large");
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

void XMLNode::buildPending() const {
    const std::shared_ptr<const detail::XMLRecording> record = pending_;
    // The recording stays while the attributes are still read from it.
    if (recordedAttributesSize_ == 0) pending_.reset();
    XMLNode& node = const_cast<XMLNode&>(*this);
    const std::uint32_t builtOffset = std::exchange(pendingOffset_, 0);
    const std::uint32_t builtSize = std::exchange(pendingSize_, 0);
    const char* const base = record->data();
    const char* at = base + builtOffset;
    const char* const end = at + builtSize;
    const auto made = [&record](Kind kind, std::optional<std::string> name, std::string text) {
        return XMLTreeBuilder::make(*record, kind, std::move(name), std::move(text));
    };
    while (at < end) {
        switch (*at++) {
            case 'E': {
                XMLNodePtr element = made(Kind::element, std::string(readSized(at)), {});
                const std::string_view attributes = readSized(at);
                const RecordLength content = readLength(at);
                if (content > 0) {
                    XMLTreeBuilder::setPending(*element, record,
                                               static_cast<RecordLength>(at - base), content);
                }
                if (!attributes.empty()) {
                    // Read in place until they change (see recordedAttributesOffset_).
                    const auto offset = static_cast<RecordLength>(attributes.data() - base);
                    const auto size = static_cast<RecordLength>(attributes.size());
                    record->hold(offset, size);
                    if (!element->pending_) element->pending_ = record;
                    element->recordedAttributesOffset_ = offset;
                    element->recordedAttributesSize_ = size;
                }
                at += content;
                XMLTreeBuilder::appendChild(node, std::move(element));
                break;
            }
            case 'T': {
                const std::string_view content = readSized(at);
                XMLTreeBuilder::appendText(*record, node, content.data(), content.size());
                break;
            }
            case 'C':
                XMLTreeBuilder::appendChild(node, made(Kind::cdata, {}, std::string(readSized(at))));
                break;
            case 'M':
                XMLTreeBuilder::appendChild(node,
                                            made(Kind::comment, {}, std::string(readSized(at))));
                break;
            case 'P': {
                std::string target(readSized(at));
                XMLTreeBuilder::appendChild(node, made(Kind::processingInstruction,
                                                       std::move(target),
                                                       std::string(readSized(at))));
                break;
            }
            default:
                break;
        }
    }
    // What was this node's content is now its children's (or nobody's).
    record->release(builtOffset, builtSize);
    if (kind_ == Kind::element) XMLTreeBuilder::finishElement(node);
}

std::string_view XMLNode::recordedAttributes() const {
    return {pending_->data() + recordedAttributesOffset_, recordedAttributesSize_};
}

void XMLNode::dropRecordedAttributes() {
    if (recordedAttributesSize_ == 0) return;
    pending_->release(recordedAttributesOffset_, recordedAttributesSize_);
    recordedAttributesOffset_ = 0;
    recordedAttributesSize_ = 0;
    if (pendingSize_ == 0) pending_.reset();
}

void XMLNode::dropPendingContent() const {
    if (pendingSize_ == 0) return;
    pending_->release(pendingOffset_, pendingSize_);
    pendingOffset_ = 0;
    pendingSize_ = 0;
    if (recordedAttributesSize_ == 0) pending_.reset();
}

void XMLNode::releaseRecording() noexcept {
    if (pendingSize_ != 0) pending_->release(pendingOffset_, pendingSize_);
    if (recordedAttributesSize_ != 0)
        pending_->release(recordedAttributesOffset_, recordedAttributesSize_);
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
