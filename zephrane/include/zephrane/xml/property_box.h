#pragma once
// Property boxes: the shared storage behind every declared attribute and child.
//
// An element type declares each property once, as a member built from its declaration;
// the member takes its box from the owning element in declaration order, and the generic
// reader, writer, validator, equality and hashing walk that list. See element.h for a
// complete example. The declarations are recorded once per type (its schema); a value
// holds all its boxes in one block, each box only its value: a box finds its declaration
// from its own address (the block that holds it, the block's schema, and the box's place in
// the block; see block_memory.h).
//
// Boxes are shared: a copy of an element value refers to the same boxes as the value it
// was copied from, so setting a property through either changes both. Assigning one
// element (or one property) to another copies values into the existing boxes.
// deepCopy() (element.h) makes a value with boxes of its own.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "zephrane/model/base/fcpxml_version.h"
#include "zephrane/xml/block_memory.h"
#include "zephrane/xml/child_quantity.h"
#include "zephrane/xml/expect.h"
#include "zephrane/xml/xml_context.h"
#include "zephrane/xml/xml_node.h"

namespace zephrane {

class Require;
class PropertyOwner;

/// When the writer emits an attribute.
enum class AttributeOutput : std::uint8_t {
    always,          // whenever a value is stored
    whenNotDefault,  // when a value is stored and differs from the default
    never,           // never (read only)
};

using NodeExpect = Expect<XMLNodePtr>;

class PropertySchema;

/// How often the elements of a type set a property, which decides where its box keeps the
/// value: in the box (for an attribute, unless the value is large), or apart from it in an
/// allocation made when it is first set (an unset one takes a byte).
enum class PropertyUse : std::uint8_t { common, rare };

namespace detail {
/// The values kept apart from their boxes, found by the address of the box's slot (a box
/// never moves). An allocation is handed over with hold and taken back with drop.
void holdApartValue(const void* slot, void* value);
void* apartValueAt(const void* slot) noexcept;
void* dropApartValue(const void* slot) noexcept;
}  // namespace detail

/// The value of a property kept apart from its box, in one byte: none yet (the box reads as
/// made), the one shared state of no value stored (as read from an element without the
/// attribute), or an allocation of its own, which a table beside the boxes finds from this
/// byte's address. Most such values are never set, so an unset one takes a byte of its
/// block, which packs into the room other boxes leave for their alignment.
template <class T>
class ApartValue {
  public:
    ApartValue() = default;
    ApartValue(const ApartValue&) = delete;
    ApartValue& operator=(const ApartValue&) = delete;
    ~ApartValue() { release(); }

    /// The value, or nullptr while the box reads as made.
    const std::optional<T>* get() const {
        switch (state_) {
            case State::asMade:
                return nullptr;
            case State::nothingStored:
                return &nothing();
            case State::owned:
                break;
        }
        return static_cast<const std::optional<T>*>(detail::apartValueAt(this));
    }
    std::optional<T>* get() {
        return owned() ? static_cast<std::optional<T>*>(detail::apartValueAt(this)) : nullptr;
    }
    bool owned() const { return state_ == State::owned; }
    /// An allocation of its own, holding `value`.
    void own(const std::optional<T>& value) {
        auto made = std::make_unique<std::optional<T>>(value);
        release();
        detail::holdApartValue(this, made.get());
        made.release();
        state_ = State::owned;
    }
    /// Back to reading as made.
    void clear() {
        release();
        state_ = State::asMade;
    }
    /// The one shared state of no value stored.
    void storeNothing() {
        release();
        state_ = State::nothingStored;
    }
    /// The same state as `other` (which owns nothing; it may be this one).
    void share(const ApartValue& other) {
        const State state = other.state_;
        release();
        state_ = state;
    }

    /// The one shared state of no value.
    static const std::optional<T>& none() { return nothing(); }

  private:
    enum class State : std::uint8_t { asMade, nothingStored, owned };

    static std::optional<T>& nothing() {
        static std::optional<T> state;  // never changed
        return state;
    }
    void release() {
        if (state_ == State::owned)
            delete static_cast<std::optional<T>*>(detail::dropApartValue(this));
        state_ = State::asMade;
    }

    State state_ = State::asMade;
};

/// What kind of property a box holds.
enum class PropertyKind : std::uint8_t { attribute, child, children, embedded };

class PropertyBox;
class PropertyList;

/// What the declaration of every property holds: its label and kind, and the operations of
/// its boxes (a box holds only its value, the declaration serving all boxes of the property
/// as their table of operations). Each kind of box adds what it needs (XML name, default,
/// output, versions, quantity). Declarations belong to the schema of their element type and
/// are shared by every value of that type.
class PropertyDeclaration {
  public:
    PropertyDeclaration(std::string_view label, PropertyKind kind) : label(label), kind(kind) {}
    virtual ~PropertyDeclaration() = default;
    PropertyDeclaration(const PropertyDeclaration&) = delete;
    PropertyDeclaration& operator=(const PropertyDeclaration&) = delete;

    const std::string label;
    const PropertyKind kind;

    // The operations of the boxes of this declaration (see PropertyBox).
    virtual FCPXMLVersionRange available(const PropertyBox& box) const = 0;
    virtual void read(PropertyBox& box, const XMLNode& element, NodeExpect& expect,
                      const XMLContext& context) const = 0;
    virtual void write(const PropertyBox& box, XMLNode& element,
                       const XMLContext& context) const = 0;
    virtual bool isValidatable() const { return false; }
    virtual void validate(const PropertyBox&, const Require&) const {}
    virtual bool equals(const PropertyBox& box, const PropertyBox& other) const = 0;
    virtual std::size_t hash(const PropertyBox& box) const = 0;
    virtual void assignDeepCopy(PropertyBox& box, const PropertyBox& other) const = 0;
    virtual void assignValue(PropertyBox& box, const PropertyBox& other) const = 0;
    virtual std::vector<std::string> xmlNames(const PropertyBox& box) const = 0;
    virtual bool valuesHaveVersions() const { return false; }
    virtual PropertyList groupProperties(const PropertyBox& box) const;
    /// Once every child of the element is read into the box (a list gives back the room it
    /// grew beyond what it holds).
    virtual void finishRead(PropertyBox&) const {}
    /// Ends the life of a box of this declaration.
    virtual void destroy(PropertyBox& box) const = 0;
};

/// The type-erased face of one property box, as the engine sees it: each operation is the
/// declaration's. A box holds no pointer to its declaration: it lies in a block of boxes
/// and nowhere else, and is never copied or moved out of it.
class PropertyBox {
  public:
    using Kind = PropertyKind;

    PropertyBox(const PropertyBox&) = delete;
    PropertyBox& operator=(const PropertyBox&) = delete;

    Kind kind() const { return declaration().kind; }
    /// The property's name as declared (e.g. "keyframes"); validation names it "_keyframes".
    const std::string& label() const { return declaration().label; }
    /// The effective versions of the property, narrowed by its value where that has its own.
    FCPXMLVersionRange available() const { return declaration().available(*this); }
    bool supports(FCPXMLVersion version) const { return available().contains(version); }

    /// Attributes: read from the element at once. Children: register an expectation.
    void read(const XMLNode& element, NodeExpect& expect, const XMLContext& context) {
        declaration().read(*this, element, expect, context);
    }
    /// Writes the attribute or child elements into the element.
    void write(XMLNode& element, const XMLContext& context) const {
        declaration().write(*this, element, context);
    }
    /// Whether validation looks at this property, and the check itself.
    bool isValidatable() const { return declaration().isValidatable(); }
    void validate(const Require& require) const { declaration().validate(*this, require); }

    bool equals(const PropertyBox& other) const { return declaration().equals(*this, other); }
    std::size_t hash() const { return declaration().hash(*this); }
    /// Copies the value of a box of the same declaration, deeply (no box is shared afterwards).
    void assignDeepCopy(const PropertyBox& other) { declaration().assignDeepCopy(*this, other); }
    /// Copies the value of a box of the same declaration (element values inside it share boxes).
    void assignValue(const PropertyBox& other) { declaration().assignValue(*this, other); }

    /// Attributes: the XML name. Children: the element names the property reads.
    std::vector<std::string> xmlNames() const { return declaration().xmlNames(*this); }
    /// Whether the property's values carry versions of their own (an attribute or child
    /// whose values exist only in some versions is left out of the others when written).
    bool valuesHaveVersions() const { return declaration().valuesHaveVersions(); }

    /// For an embedded group: the group's own boxes; empty for every other kind.
    PropertyList groupProperties() const;
    /// After reading, once every child is in the box.
    void finishRead() { declaration().finishRead(*this); }

    /// The declaration, found from the box's place: the block that holds it, that block's
    /// schema, and the box's offset in the block.
    const PropertyDeclaration& declaration() const;

  protected:
    /// A box is made in place in its value's block, after its declaration is recorded there.
    explicit PropertyBox(const PropertyDeclaration&) {}
    ~PropertyBox() = default;
};

/// The declaration of the boxes of type Box: the operations every kind has, taken from the
/// box's own members of the same names.
template <class Box>
class BoxDeclaration : public PropertyDeclaration {
  public:
    using PropertyDeclaration::PropertyDeclaration;

    FCPXMLVersionRange available(const PropertyBox& box) const final {
        return self(box).available(declared());
    }
    void read(PropertyBox& box, const XMLNode& element, NodeExpect& expect,
              const XMLContext& context) const final {
        self(box).read(declared(), element, expect, context);
    }
    void write(const PropertyBox& box, XMLNode& element, const XMLContext& context) const final {
        self(box).write(declared(), element, context);
    }
    bool equals(const PropertyBox& box, const PropertyBox& other) const final {
        return self(box).equals(declared(), self(other));
    }
    std::size_t hash(const PropertyBox& box) const final { return self(box).hash(declared()); }
    void assignDeepCopy(PropertyBox& box, const PropertyBox& other) const final {
        self(box).assignDeepCopy(declared(), self(other));
    }
    void assignValue(PropertyBox& box, const PropertyBox& other) const final {
        self(box).assignValue(declared(), self(other));
    }
    std::vector<std::string> xmlNames(const PropertyBox& box) const final {
        return self(box).xmlNames(declared());
    }
    void destroy(PropertyBox& box) const final { self(box).~Box(); }

  protected:
    static Box& self(PropertyBox& box) { return static_cast<Box&>(box); }
    static const Box& self(const PropertyBox& box) { return static_cast<const Box&>(box); }
    /// This declaration, handed to the operations of its boxes (which then need not find it).
    const typename Box::Declaration& declared() const {
        return static_cast<const typename Box::Declaration&>(*this);
    }
};

/// The declarations of one element type (or embedded group), in declaration order, and
/// where each box lies in the one allocation that holds all boxes of a value. Recorded
/// from the first value made, then fixed.
class PropertySchema {
  public:
    std::vector<std::unique_ptr<PropertyDeclaration>> declarations;
    std::vector<std::uint32_t> offsets;
    /// For each byte of the block, the index of the box that covers it (noBox between boxes).
    std::vector<std::uint16_t> boxAt;
    static constexpr std::uint16_t noBox = 0xFFFF;
    std::size_t blockSize = 0;
    bool complete = false;

    /// Where the next box recorded goes: in the room an earlier box left before its own
    /// alignment where it fits there, else at the end (the boxes' order in the block need not
    /// be their declarations').
    std::size_t placeNext(std::size_t size, std::size_t alignment);

  private:
    /// While recording: the stretches of the block no box covers, before the end.
    std::vector<std::pair<std::size_t, std::size_t>> holes;
};

/// The boxes of one value (and of every copy sharing them), in one pooled block that also
/// holds the count of the values sharing it and their schema.
class BoxBlock {
  public:
    /// Room for the boxes of a value whose schema is still being recorded.
    static constexpr std::size_t recordingCapacity = 16384;

    BoxBlock(const BoxBlock&) = delete;
    BoxBlock& operator=(const BoxBlock&) = delete;

    std::size_t size() const { return constructed_; }
    PropertyBox* box(std::size_t index) const {
        return std::launder(reinterpret_cast<PropertyBox*>(storage() + schema_->offsets[index]));
    }
    /// The declaration of a box in a block (pooled, see block_memory.h).
    static const PropertyDeclaration& declarationOf(const PropertyBox& box) {
        const auto* block = reinterpret_cast<const BoxBlock*>(detail::pooledBlockHolding(&box));
        const auto offset =
            static_cast<std::size_t>(reinterpret_cast<const std::byte*>(&box) - block->storage());
        const PropertySchema& schema = *block->schema_;
        return *schema.declarations[schema.boxAt[offset]];
    }

  private:
    friend class PropertyOwner;
    friend class BlockRef;

    BoxBlock(PropertySchema* schema, bool ownsSchema, bool recording)
        : schema_(schema), recording_(recording), ownsSchema_(ownsSchema) {}
    ~BoxBlock();
    /// A block for the schema (complete or still recording), shared by no value yet;
    /// nullptr records a schema of the value's own.
    static BoxBlock* make(PropertySchema* schema);
    /// Destroys the boxes and frees the allocation.
    static void destroy(BoxBlock* block);
    /// How many bytes of boxes the block has room for.
    std::size_t capacity() const { return recording_ ? recordingCapacity : schema_->blockSize; }
    std::byte* storage() const {
        return const_cast<std::byte*>(reinterpret_cast<const std::byte*>(this)) + storageOffset;
    }
    // Every element value has a block: its own fields are kept to what one needs.
    static constexpr std::size_t storageOffset = 16;

    PropertySchema* schema_;
    std::atomic<std::uint32_t> uses_{0};
    std::uint16_t constructed_ = 0;
    bool recording_;
    bool ownsSchema_;  // a schema recorded for this value alone
};

inline const PropertyDeclaration& PropertyBox::declaration() const {
    return BoxBlock::declarationOf(*this);
}

/// A value's share of its block of boxes: the last share to go destroys the boxes.
class BlockRef {
  public:
    explicit BlockRef(BoxBlock* block) noexcept : block_(block) { retain(); }
    BlockRef(const BlockRef& other) noexcept : block_(other.block_) { retain(); }
    BlockRef& operator=(const BlockRef&) = delete;
    ~BlockRef() {
        if (block_->uses_.fetch_sub(1, std::memory_order_acq_rel) == 1) BoxBlock::destroy(block_);
    }

    BoxBlock* get() const { return block_; }
    BoxBlock* operator->() const { return block_; }
    BoxBlock& operator*() const { return *block_; }

  private:
    void retain() const { block_->uses_.fetch_add(1, std::memory_order_relaxed); }

    BoxBlock* block_;
};

/// The boxes of a value, in declaration order (a view: it lives as long as the value).
class PropertyList {
  public:
    class iterator {
      public:
        using value_type = PropertyBox*;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(const BoxBlock* block, std::size_t index) : block_(block), index_(index) {}
        PropertyBox* operator*() const { return block_->box(index_); }
        iterator& operator++() {
            ++index_;
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const iterator& other) const { return index_ == other.index_; }

      private:
        const BoxBlock* block_ = nullptr;
        std::size_t index_ = 0;
    };

    PropertyList() = default;
    explicit PropertyList(const BoxBlock* block) : block_(block) {}

    std::size_t size() const { return block_ ? block_->size() : 0; }
    bool empty() const { return size() == 0; }
    PropertyBox* operator[](std::size_t index) const { return block_->box(index); }
    iterator begin() const { return {block_, 0}; }
    iterator end() const { return {block_, size()}; }

  private:
    const BoxBlock* block_ = nullptr;
};

/// The check of a list property: a violation "<path>.value" when there is no collection,
/// "<path>.count" when the count is outside the quantity (an optional list holding
/// nothing passes).
void validateList(const Require& require, bool hasCollection, bool holdsList, std::int64_t count,
                  ChildQuantity quantity);

/// Base of element types and embedded groups: the ordered list of their property boxes.
class PropertyOwner {
  public:
    PropertyList properties() const { return PropertyList(block_.get()); }

    /// Property-by-property equality and hashing through the boxes.
    bool propertiesEqual(const PropertyOwner& other) const;
    std::size_t propertiesHash() const;
    /// Copies every property value of `other` (same type) deeply into this value's boxes.
    void assignDeepCopy(const PropertyOwner& other);

    /// Makes the next box of this value from its declaration; called by the property
    /// members as they are constructed. The box lives as long as any value sharing it
    /// (every copy of the value holds the block). Defined in box_making.h, which only the
    /// files defining the types' constructors include; each one made there is kept (used)
    /// even where an optimizer inlined every call, for the other files to link to.
    template <class Box, class... Options>
    [[gnu::used]] Box* makeBox(std::string_view label, Options&&... options);

    /// A value recording a schema of its own (a group made on its own).
    PropertyOwner() : PropertyOwner(nullptr) {}
    /// A value whose boxes follow the schema (recording it while it is not complete).
    explicit PropertyOwner(PropertySchema* schema) : block_(BoxBlock::make(schema)) {}
    ~PropertyOwner() = default;
    /// Copies share the boxes; the members copied right after this (one per box) keep
    /// their links as they are (see BoxLink).
    PropertyOwner(const PropertyOwner& other);
    /// The property members copy values into this value's own boxes.
    PropertyOwner& operator=(const PropertyOwner&) { return *this; }

  private:
    template <class Box>
    friend class BoxLink;

    struct Placement {
        void* address;
        const PropertyDeclaration* declaration;
    };
    /// Where the next box goes and its declaration: the one recorded now while the schema
    /// is being recorded, else the schema's (which must be of the same label and kind).
    Placement placeBox(std::string_view label, std::unique_ptr<PropertyDeclaration> recorded,
                       std::size_t size, std::size_t alignment, const std::type_info& kind);

    BlockRef block_;
};

namespace detail {
/// The schema the next property owner made on this thread takes (set right before an
/// element or group is made for a schema).
void setNextSchema(PropertySchema* schema);
PropertySchema* takeNextSchema();

/// The schema of a type, recorded from a first value made on its own.
template <class Owner>
PropertySchema& schemaOf() {
    static PropertySchema* const schema = [] {
        auto* recorded = new PropertySchema;  // kept for the life of the program
        setNextSchema(recorded);
        { Owner probe; }
        recorded->complete = true;
        return recorded;
    }();
    return *schema;
}
}  // namespace detail

// ---------------------------------------------------------------------------------------
// Declaration options, given after the property name in any order:
//   xmlName("colorSpaceOverride")  the attribute's name when it is not the property's
//   defaultValue(x)                the default of an attribute
//   initialValue(x)                the value stored when the element is created
//   AttributeOutput::always        the output policy (whenNotDefault unless given)
//   from(FCPXMLVersion::v1_10)     availability (any FCPXMLVersionRange; all versions unless given)
//   ChildQuantity::atLeast(1)      the quantity of a list (unlimited unless given)
//   noInitialList                  a plain list that starts with no collection at all

struct XMLNameOption {
    std::string_view name;
};
constexpr XMLNameOption xmlName(std::string_view name) { return {name}; }

template <class V>
struct DefaultValueOption {
    V value;
};
template <class V>
DefaultValueOption<std::decay_t<V>> defaultValue(V&& value) {
    return {std::forward<V>(value)};
}
inline DefaultValueOption<std::string> defaultValue(const char* value) {
    return {std::string(value)};
}

template <class V>
struct InitialValueOption {
    V value;
};
template <class V>
InitialValueOption<std::decay_t<V>> initialValue(V&& value) {
    return {std::forward<V>(value)};
}
inline InitialValueOption<std::string> initialValue(const char* value) {
    return {std::string(value)};
}

struct NoInitialListOption {};
inline constexpr NoInitialListOption noInitialList{};

namespace detail {
template <class T>
struct IsDefaultValueOption : std::false_type {};
template <class V>
struct IsDefaultValueOption<DefaultValueOption<V>> : std::true_type {};
template <class T>
struct IsInitialValueOption : std::false_type {};
template <class V>
struct IsInitialValueOption<InitialValueOption<V>> : std::true_type {};

/// The plain type a value of T holds: U for std::optional<U>, else T.
template <class T>
struct Unwrapped {
    using type = T;
};
template <class T>
struct Unwrapped<std::optional<T>> {
    using type = T;
};
}  // namespace detail

template <class T>
using UnwrappedType = typename detail::Unwrapped<T>::type;

namespace detail {
/// The copy of a property owner under way on this thread: the members copied next (one per
/// box of the owner) lie as far behind the copy as their originals behind the original.
struct OwnerCopy {
    const std::byte* target = nullptr;
    const std::byte* source = nullptr;
    std::uint32_t pending = 0;
};
inline thread_local OwnerCopy ownerCopy;

/// Boxes reached by members that do not lie inside their owner (a member copied out on its
/// own): a table of box addresses, each entry held by one member.
std::uint32_t holdLooseBox(PropertyBox* box);
PropertyBox* looseBox(std::uint32_t index);
void releaseLooseBox(std::uint32_t index);
}  // namespace detail

/// How a member reaches its box, in four bytes: how far the member lies behind its owner
/// (whose block holds the box) and where the box lies in that block. A value carries one
/// member per declared property and its parent's lists hold values whole, so this is most
/// of the room an element value takes there. A member copied out of its owner on its own
/// (where no owner lies behind it) instead holds an entry of a table of box addresses.
template <class Box>
class BoxLink {
  public:
    BoxLink(const PropertyOwner* owner, Box* box) {
        const auto ownerDistance = static_cast<std::size_t>(bytes(this) - bytes(owner));
        const auto boxPlace =
            static_cast<std::size_t>(bytes(box) - bytes(owner->block_.get()));
        if (ownerDistance <= maxOwnerDistance && boxPlace <= placeMask) {
            bits_ = static_cast<std::uint32_t>(ownerDistance << placeBits | boxPlace);
        } else {
            bits_ = looseFlag | detail::holdLooseBox(box);
        }
    }
    BoxLink(const BoxLink& other) {
        detail::OwnerCopy& copy = detail::ownerCopy;
        if (copy.pending != 0 && !(other.bits_ & looseFlag)) {
            const std::uint32_t distance = other.bits_ >> placeBits;
            if (bytes(&other) - distance == copy.source && bytes(this) - distance == copy.target) {
                --copy.pending;
                bits_ = other.bits_;
                return;
            }
            copy.pending = 0;  // not that copy's member: that copy is over (or was cut short)
        }
        bits_ = looseFlag | detail::holdLooseBox(other.get());
    }
    BoxLink& operator=(const BoxLink&) = delete;
    ~BoxLink() {
        if (bits_ & looseFlag) [[unlikely]]
            detail::releaseLooseBox(bits_ & ~looseFlag);
    }

    Box* get() const {
        if (bits_ & looseFlag) [[unlikely]]
            return static_cast<Box*>(detail::looseBox(bits_ & ~looseFlag));
        const auto* owner =
            reinterpret_cast<const PropertyOwner*>(bytes(this) - (bits_ >> placeBits));
        return std::launder(reinterpret_cast<Box*>(
            const_cast<std::byte*>(bytes(owner->block_.get())) + (bits_ & placeMask)));
    }
    Box* operator->() const { return get(); }
    Box& operator*() const { return *get(); }

  private:
    template <class T>
    static const std::byte* bytes(const T* pointer) {
        return reinterpret_cast<const std::byte*>(pointer);
    }
    static constexpr std::uint32_t looseFlag = 0x8000'0000u;
    static constexpr unsigned placeBits = 16;
    static constexpr std::uint32_t placeMask = 0xFFFFu;
    static constexpr std::size_t maxOwnerDistance = 0x7FFFu;

    std::uint32_t bits_;
};

/// What the property members of an element have in common: the box they share with the
/// element's property list, value-copying assignment and the box's availability.
///
/// A member reaches its box in the block that its element (and every copy of the element)
/// keeps alive: a member is used through its element, so it needs no share of its own in
/// the block.
template <class Box>
class PropertyHandle {
  public:
    PropertyHandle(const PropertyHandle&) = default;  // shares the box
    PropertyHandle& operator=(const PropertyHandle& other) {
        box_->assignValue(*other.box_);
        return *this;
    }

    FCPXMLVersionRange available() const { return box_->available(); }
    bool supports(FCPXMLVersion version) const { return box_->supports(version); }
    Box& box() const { return *box_; }

    friend bool operator==(const PropertyHandle& a, const PropertyHandle& b) {
        return a.box_->equals(*b.box_);
    }

  protected:
    /// Makes the box from its declaration and registers it with the owner.
    template <class... Options>
    PropertyHandle(PropertyOwner* owner, std::string_view label, Options&&... options)
        : box_(owner, owner->template makeBox<Box>(label, std::forward<Options>(options)...)) {}

    BoxLink<Box> box_;
};

}  // namespace zephrane
