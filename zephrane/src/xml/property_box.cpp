#include "zephrane/xml/property_box.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "zephrane/extensions/value_hash.h"
#include "zephrane/xml/block_memory.h"
#include "zephrane/xml/embedded.h"

namespace zephrane {

PropertyList PropertyDeclaration::groupProperties(const PropertyBox&) const { return {}; }
PropertyList PropertyBox::groupProperties() const { return declaration().groupProperties(*this); }

namespace {

thread_local PropertySchema* nextSchema = nullptr;

constexpr std::size_t blockAlignment = alignof(std::max_align_t);

bool listsEqual(const PropertyList& a, const PropertyList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!a[i]->equals(*b[i])) return false;
    }
    return true;
}

std::size_t listHash(const PropertyList& list) {
    std::size_t seed = list.size();
    for (PropertyBox* box : list) seed = combineHash(seed, box->hash());
    return seed;
}

void assignList(const PropertyList& target, const PropertyList& source, bool deep) {
    for (std::size_t i = 0; i < target.size() && i < source.size(); ++i) {
        if (deep) {
            target[i]->assignDeepCopy(*source[i]);
        } else {
            target[i]->assignValue(*source[i]);
        }
    }
}

/// Whether a recorded declaration is the one a member of that label and kind makes.
bool sameDeclaration(const PropertyDeclaration& declaration, std::string_view label,
                     const std::type_info& kind) {
    return declaration.label == label && typeid(declaration) == kind;
}

}  // namespace

namespace detail {
void setNextSchema(PropertySchema* schema) { nextSchema = schema; }
PropertySchema* takeNextSchema() { return std::exchange(nextSchema, nullptr); }
}  // namespace detail

BoxBlock* BoxBlock::make(PropertySchema* schema) {
    static_assert(sizeof(BoxBlock) <= storageOffset,
                  "the boxes start after the block's own fields");
    static_assert(storageOffset % blockAlignment == 0, "the boxes start on the block's alignment");
    static_assert(recordingCapacity < PropertySchema::noBox,
                  "the count of boxes fits the block's field and the schema's index");
    static_assert(storageOffset + recordingCapacity <= detail::pooledBlockLimit,
                  "every block is pooled, where its boxes find it from their address");
    std::unique_ptr<PropertySchema> own;
    if (!schema) {
        own = std::make_unique<PropertySchema>();
        schema = own.get();
    }
    const bool recording = !schema->complete;
    const std::size_t capacity = recording ? recordingCapacity : schema->blockSize;
    void* memory = detail::takeBlockMemory(storageOffset + capacity);
    BoxBlock* block = ::new (memory) BoxBlock(schema, own != nullptr, recording);
    own.release();  // the block deletes it
    return block;
}

BoxBlock::~BoxBlock() {
    for (std::size_t i = constructed_; i > 0; --i)
        schema_->declarations[i - 1]->destroy(*box(i - 1));
    if (ownsSchema_) delete schema_;
}

void BoxBlock::destroy(BoxBlock* block) {
    const std::size_t size = storageOffset + block->capacity();  // before the schema may go
    block->~BoxBlock();
    detail::giveBackBlockMemory(block, size);
}

std::size_t PropertySchema::placeNext(std::size_t size, std::size_t alignment) {
    // A box that fits the room an earlier box left before its alignment goes there.
    for (auto hole = holes.begin(); hole != holes.end(); ++hole) {
        const std::size_t start = hole->first, end = hole->second;
        const std::size_t offset = (start + alignment - 1) / alignment * alignment;
        if (offset + size > end) continue;
        hole = holes.erase(hole);
        if (offset + size < end) hole = holes.insert(hole, {offset + size, end});
        if (start < offset) holes.insert(hole, {start, offset});
        return offset;
    }
    const std::size_t offset = (blockSize + alignment - 1) / alignment * alignment;
    if (offset > blockSize) holes.emplace_back(blockSize, offset);
    blockSize = offset + size;
    return offset;
}

PropertyOwner::Placement PropertyOwner::placeBox(std::string_view label,
                                                 std::unique_ptr<PropertyDeclaration> recorded,
                                                 std::size_t size, std::size_t alignment,
                                                 const std::type_info& kind) {
    BoxBlock& block = *block_;
    PropertySchema& schema = *block.schema_;
    const std::size_t index = block.constructed_;
    if (block.recording_) {
        if (alignment > blockAlignment) throw std::logic_error("a property box aligned too far");
        const std::size_t offset = schema.placeNext(size, alignment);
        if (offset + size > block.capacity())
            throw std::logic_error("too many properties in one element type");
        schema.declarations.push_back(std::move(recorded));
        schema.offsets.push_back(static_cast<std::uint32_t>(offset));
        if (schema.boxAt.size() < offset + size)
            schema.boxAt.resize(offset + size, PropertySchema::noBox);
        std::fill_n(schema.boxAt.begin() + static_cast<std::ptrdiff_t>(offset), size,
                    static_cast<std::uint16_t>(index));
    } else if (index >= schema.declarations.size() ||
               !sameDeclaration(*schema.declarations[index], label, kind)) {
        throw std::logic_error("the values of an element type declare different properties (at " +
                               std::string(label) + ")");
    }
    return {block.storage() + schema.offsets[index], schema.declarations[index].get()};
}

PropertyOwner::PropertyOwner(const PropertyOwner& other) : block_(other.block_) {
    detail::ownerCopy = {reinterpret_cast<const std::byte*>(this),
                         reinterpret_cast<const std::byte*>(&other),
                         static_cast<std::uint32_t>(block_->size())};
}

namespace detail {
namespace {
struct LooseBoxes {
    std::mutex mutex;
    std::vector<PropertyBox*> boxes;
    std::vector<std::uint32_t> free;
};
LooseBoxes& looseBoxes() {
    static LooseBoxes* const table = new LooseBoxes;  // members may outlive static objects
    return *table;
}
}  // namespace

std::uint32_t holdLooseBox(PropertyBox* box) {
    LooseBoxes& table = looseBoxes();
    std::lock_guard lock(table.mutex);
    if (!table.free.empty()) {
        const std::uint32_t index = table.free.back();
        table.free.pop_back();
        table.boxes[index] = box;
        return index;
    }
    if (table.boxes.size() >= 0x7FFF'FFFFu) throw std::length_error("too many loose members");
    table.boxes.push_back(box);
    return static_cast<std::uint32_t>(table.boxes.size() - 1);
}

PropertyBox* looseBox(std::uint32_t index) {
    LooseBoxes& table = looseBoxes();
    std::lock_guard lock(table.mutex);
    return table.boxes[index];
}

void releaseLooseBox(std::uint32_t index) {
    LooseBoxes& table = looseBoxes();
    std::lock_guard lock(table.mutex);
    table.boxes[index] = nullptr;
    table.free.push_back(index);
}

namespace {
/// The values kept apart, in tables each behind its own lock (a slot's address picks one), so
/// that threads working on different documents seldom wait for each other.
struct ApartValues {
    static constexpr std::size_t shards = 64;
    struct Shard {
        std::mutex mutex;
        std::unordered_map<const void*, void*> values;
    };
    Shard shard[shards];

    Shard& of(const void* slot) {
        const auto address = reinterpret_cast<std::uintptr_t>(slot);
        return shard[(address ^ (address >> 6) ^ (address >> 12)) % shards];
    }
};
ApartValues& apartValues() {
    static ApartValues* const table = new ApartValues;  // boxes may outlive static objects
    return *table;
}
}  // namespace

void holdApartValue(const void* slot, void* value) {
    ApartValues::Shard& shard = apartValues().of(slot);
    std::lock_guard lock(shard.mutex);
    shard.values[slot] = value;
}

void* apartValueAt(const void* slot) noexcept {
    ApartValues::Shard& shard = apartValues().of(slot);
    std::lock_guard lock(shard.mutex);
    const auto found = shard.values.find(slot);
    return found == shard.values.end() ? nullptr : found->second;
}

void* dropApartValue(const void* slot) noexcept {
    ApartValues::Shard& shard = apartValues().of(slot);
    std::lock_guard lock(shard.mutex);
    const auto found = shard.values.find(slot);
    if (found == shard.values.end()) return nullptr;
    void* value = found->second;
    shard.values.erase(found);
    return value;
}
}  // namespace detail

bool PropertyOwner::propertiesEqual(const PropertyOwner& other) const {
    return listsEqual(properties(), other.properties());
}

std::size_t PropertyOwner::propertiesHash() const { return listHash(properties()); }

void PropertyOwner::assignDeepCopy(const PropertyOwner& other) {
    assignList(properties(), other.properties(), true);
}

bool EmbeddedBox::equals(const Declaration& d, const EmbeddedBox& other) const {
    return listsEqual(group(d).properties(), other.group(d).properties());
}
std::size_t EmbeddedBox::hash(const Declaration& d) const {
    return listHash(group(d).properties());
}
void EmbeddedBox::assignDeepCopy(const Declaration& d, const EmbeddedBox& other) {
    assignFrom(d, other, true);
}
void EmbeddedBox::assignValue(const Declaration& d, const EmbeddedBox& other) {
    assignFrom(d, other, false);
}

void EmbeddedBox::assignFrom(const Declaration& d, const EmbeddedBox& source, bool deep) {
    if (source.own_) {
        assignList(ownGroup(d).properties(), source.own_->properties(), deep);
    } else if (own_) {
        // Back to the values of a fresh group, copied deeply so that nothing of the shared
        // fresh group is ever shared with this value.
        assignList(own_->properties(), source.group(d).properties(), true);
    }
}

}  // namespace zephrane
