#pragma once
// The memory of the blocks of property boxes (property_box.h).
//
// A document holds one block for every element value, tens of thousands of them of a few
// dozen sizes, made and freed together. They come from pooled chunks of 2 MB (asking the
// system for huge pages) rather than one general allocation each: a block costs no
// allocator bookkeeping, a freed block is reused by the next block of its size class, and
// a fresh process touches a new chunk with few page faults. The chunks stay with the
// process, ready for the next document. Any thread may take and give back blocks.
#include <cstddef>

namespace zephrane::detail {

/// Blocks larger than this come from the general allocator.
inline constexpr std::size_t pooledBlockLimit = 4096;

/// `size` bytes aligned for any type.
void* takeBlockMemory(std::size_t size);
/// Gives back memory from takeBlockMemory of the same size.
void giveBackBlockMemory(void* memory, std::size_t size) noexcept;

/// Asks the system for huge pages for the whole 2 MB pages within the memory (a large buffer
/// about to be written from start to end), so that a fresh process faults it in a few pages.
void adviseHugePages(void* memory, std::size_t size) noexcept;

}  // namespace zephrane::detail
