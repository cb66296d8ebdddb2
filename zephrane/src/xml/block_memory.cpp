#include "zephrane/xml/block_memory.h"

#include <pthread.h>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace zephrane::detail {

namespace {

constexpr std::size_t granule = alignof(std::max_align_t);
constexpr std::size_t chunkBytes = std::size_t{2} << 20;
constexpr std::size_t sizeClasses = pooledBlockLimit / granule + 1;

// An empty block takes the smallest class: every slab's blocks have room.
std::size_t sizeClassOf(std::size_t size) { return size == 0 ? 1 : (size + granule - 1) / granule; }

static_assert(chunkBytes % slabBytes == 0, "a chunk is cut into whole slabs");
static_assert(slabHeaderBytes % granule == 0 && sizeof(SlabHeader) <= slabHeaderBytes,
              "the blocks after a slab's header are aligned for any type");

class BlockPool;
BlockPool& pool();

class BlockPool {
  public:
    BlockPool() {
        // A child forked while another thread holds the pool finds it free.
        ::pthread_atfork([] { pool().mutex_.lock(); }, [] { pool().mutex_.unlock(); },
                         [] { pool().mutex_.unlock(); });
    }

    void* take(std::size_t size) {
        const std::size_t sizeClass = sizeClassOf(size);
        const std::size_t bytes = sizeClass * granule;
        std::lock_guard lock(mutex_);
        if (void* memory = free_[sizeClass]) {
            free_[sizeClass] = *static_cast<void**>(memory);
            ASAN_UNPOISON_MEMORY_REGION(memory, bytes);
            return memory;
        }
        Open& open = open_[sizeClass];
        if (static_cast<std::size_t>(open.end - open.next) < bytes) {
            std::byte* slab = takeSlab();
            ASAN_UNPOISON_MEMORY_REGION(slab, slabHeaderBytes);
            const std::uint64_t reciprocal = ((std::uint64_t{1} << 32) + bytes - 1) / bytes;
            ::new (slab) SlabHeader{static_cast<std::uint32_t>(bytes),
                                    static_cast<std::uint32_t>(reciprocal)};
            open.next = slab + slabHeaderBytes;
            open.end = slab + slabBytes;
        }
        void* memory = open.next;
        open.next += bytes;
        ASAN_UNPOISON_MEMORY_REGION(memory, bytes);
        return memory;
    }

    void giveBack(void* memory, std::size_t size) noexcept {
        const std::size_t sizeClass = sizeClassOf(size);
        std::lock_guard lock(mutex_);
        *static_cast<void**>(memory) = free_[sizeClass];
        free_[sizeClass] = memory;
        // Everything but the link is unreadable until the block is taken again.
        ASAN_POISON_MEMORY_REGION(static_cast<std::byte*>(memory) + sizeof(void*),
                                  sizeClass * granule - sizeof(void*));
    }

  private:
    /// The blocks of one size class are cut from the slab open for it.
    struct Open {
        std::byte* next = nullptr;
        std::byte* end = nullptr;
    };

    std::byte* takeSlab() {
        if (next_ == end_) addChunk();
        std::byte* slab = next_;
        next_ += slabBytes;
        // Its pages are faulted in together (one call, not eight faults) and only as it is
        // taken: a chunk of huge pages would be resident whole from its first block, so that
        // the last chunk of a document held up to 2 MB it never used.
        prefaultPages(slab, slabBytes);
        return slab;
    }

    void addChunk() {
        void* chunk = std::aligned_alloc(chunkBytes, chunkBytes);
        if (chunk == nullptr) throw std::bad_alloc();
        chunks_.push_back(chunk);
        next_ = static_cast<std::byte*>(chunk);
        end_ = next_ + chunkBytes;
        ASAN_POISON_MEMORY_REGION(chunk, chunkBytes);
    }

    std::mutex mutex_;
    void* free_[sizeClasses] = {};
    Open open_[sizeClasses];
    std::byte* next_ = nullptr;  // the chunk's slabs not yet given to a size class
    std::byte* end_ = nullptr;
    std::vector<void*> chunks_;  // kept for the life of the process
};

BlockPool& pool() {
    static BlockPool* const instance = new BlockPool;  // outlives every static value
    return *instance;
}

}  // namespace

void* takeBlockMemory(std::size_t size) {
    if (size > pooledBlockLimit) return ::operator new(size, std::align_val_t(granule));
    return pool().take(size);
}

void adviseHugePages(void* memory, std::size_t size) noexcept {
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t first = (start + chunkBytes - 1) / chunkBytes * chunkBytes;
    const std::uintptr_t last = (start + size) / chunkBytes * chunkBytes;
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void prefaultPages(void* at, std::size_t size) noexcept {
#ifdef MADV_POPULATE_WRITE
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(at);
    const std::uintptr_t first = (start + page - 1) / page * page;
    const std::uintptr_t last = (start + size) / page * page;
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)at;
    (void)size;
#endif
}

void giveBackBlockMemory(void* memory, std::size_t size) noexcept {
    if (size > pooledBlockLimit) {
        ::operator delete(memory, std::align_val_t(granule));
        return;
    }
    pool().giveBack(memory, size);
}

}  // namespace zephrane::detail
