#pragma once
// The memory of the blocks of property boxes (property_box.h).
//
// A document holds one block for every element value, tens of thousands of them of a few
// dozen sizes, made and freed together. They come from pooled chunks of 2 MB rather than
// one general allocation each: a block costs no allocator bookkeeping, a freed block is
// reused by the next block of its size class, and a fresh process faults in each slab of a
// chunk with one call as the slab is first taken (a chunk's slabs not yet taken are not
// resident). The chunks stay with the process, ready for the next document. Any thread may
// take and give back blocks.
//
// A chunk is cut into slabs aligned to their size, each holding blocks of one size class
// behind a header that names it: the block that holds any address inside a pooled block is
// found from the address alone (a box finds its block, and through it its declaration,
// without a pointer of its own).
#include <cstddef>
#include <cstdint>

namespace zephrane::detail {

/// The slabs pooled blocks lie in: aligned to this size, their header first.
inline constexpr std::size_t slabBytes = std::size_t{32} << 10;
inline constexpr std::size_t slabHeaderBytes = 16;
// A place in a slab times a reciprocal stays within 64 bits and its quotient exact.
static_assert(slabBytes <= (std::size_t{1} << 16), "places in a slab take at most 16 bits");

/// Blocks larger than this come from the general allocator.
inline constexpr std::size_t pooledBlockLimit = slabBytes - slabHeaderBytes;

/// What a slab says of its blocks.
struct SlabHeader {
    std::uint32_t blockBytes;  // each block's room (its size class)
    std::uint32_t reciprocal;  // 2^32 / blockBytes rounded up: a place over blockBytes, exactly
};

/// The start of the pooled block (taken with at most pooledBlockLimit bytes, and not given
/// back) that holds `inside`.
inline const std::byte* pooledBlockHolding(const void* inside) noexcept {
    const auto address = reinterpret_cast<std::uintptr_t>(inside);
    const std::uintptr_t slab = address & ~std::uintptr_t{slabBytes - 1};
    const SlabHeader& header = *reinterpret_cast<const SlabHeader*>(slab);
    const std::uint64_t index = (address - slab - slabHeaderBytes) * header.reciprocal >> 32;
    return reinterpret_cast<const std::byte*>(slab + slabHeaderBytes + index * header.blockBytes);
}

/// `size` bytes aligned for any type.
void* takeBlockMemory(std::size_t size);
/// Gives back memory from takeBlockMemory of the same size.
void giveBackBlockMemory(void* memory, std::size_t size) noexcept;

/// Asks the system for huge pages for the whole 2 MB pages within the memory (a large buffer
/// about to be written from start to end), so that a fresh process faults it in a few pages.
void adviseHugePages(void* memory, std::size_t size) noexcept;

/// Faults in the whole pages within [at, at + size) in one call, before they are written: one
/// fault a page costs far more (some microseconds each in a virtual machine) than the system
/// filling the range at once. Only a hint: where the system cannot, the pages fault as written.
void prefaultPages(void* at, std::size_t size) noexcept;

}  // namespace zephrane::detail
