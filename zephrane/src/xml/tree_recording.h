#pragma once
// The tree a parse builds, as the parser and the reads of a recorded document share it: the
// recording of the parser's events that a tree read once is built from part by part (see
// xml_parser.cpp), the memory its nodes come from, and the one class that fills nodes in place.
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/xml/block_memory.h"
#include "zephrane/xml/xml_node.h"

namespace zephrane {

namespace detail {

namespace recorded {

inline std::size_t pageSize() {
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

inline std::size_t wholePages(std::size_t bytes) {
    return (bytes + pageSize() - 1) / pageSize() * pageSize();
}

inline void* mapMemory(std::size_t bytes) {
    void* memory = ::mmap(nullptr, wholePages(bytes), PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    return memory;
}

inline void unmapMemory(void* memory, std::size_t bytes) noexcept { ::munmap(memory, wholePages(bytes)); }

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

/// The recording's parts: a length of four bytes, and text behind its length.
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

inline RecordLength readLength(const char*& at) {
    RecordLength length;
    std::memcpy(&length, at, sizeof length);
    at += sizeof length;
    return length;
}

inline std::string_view readSized(const char*& at) {
    const RecordLength length = readLength(at);
    const std::string_view text(at, length);
    at += length;
    return text;
}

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

}  // namespace zephrane
