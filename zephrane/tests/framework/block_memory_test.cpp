// The pooled memory of box blocks: blocks taken from several threads at once, of every size
// class and beyond the pooled limit, never overlap a block still held, are aligned for any
// type, and a block given back is reused for its size class; every address inside a pooled
// block leads back to the block's start.
#include "zephrane/xml/block_memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace zephrane::detail {
namespace {

struct Held {
    unsigned char* memory;
    std::size_t size;
    unsigned char mark;
};

bool intact(const Held& held) {
    for (std::size_t i = 0; i < held.size; ++i) {
        if (held.memory[i] != held.mark) return false;
    }
    return true;
}

TEST(BlockMemoryTest, BlocksHeldAtOnceNeverOverlap) {
    constexpr int threads = 4;
    std::vector<int> failures(threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, &failures] {
            std::mt19937 random(static_cast<unsigned>(1000 + t));
            std::vector<Held> held;
            for (int step = 0; step < 6000; ++step) {
                if (!held.empty() && random() % 3 == 0) {
                    const std::size_t index = random() % held.size();
                    if (!intact(held[index])) ++failures[static_cast<std::size_t>(t)];
                    giveBackBlockMemory(held[index].memory, held[index].size);
                    held[index] = held.back();
                    held.pop_back();
                    continue;
                }
                const std::size_t size = 1 + random() % (pooledBlockLimit + 600);
                auto* memory = static_cast<unsigned char*>(takeBlockMemory(size));
                if (reinterpret_cast<std::uintptr_t>(memory) % alignof(std::max_align_t) != 0)
                    ++failures[static_cast<std::size_t>(t)];
                const auto mark = static_cast<unsigned char>(random());
                std::memset(memory, mark, size);
                held.push_back({memory, size, mark});
            }
            for (const Held& h : held) {
                if (!intact(h)) ++failures[static_cast<std::size_t>(t)];
                giveBackBlockMemory(h.memory, h.size);
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    for (int t = 0; t < threads; ++t) EXPECT_EQ(failures[static_cast<std::size_t>(t)], 0) << t;
}

TEST(BlockMemoryTest, AGivenBackBlockServesItsSizeClass) {
    void* first = takeBlockMemory(200);
    giveBackBlockMemory(first, 200);
    void* second = takeBlockMemory(193);  // the same class of 16 bytes
    EXPECT_EQ(second, first);
    giveBackBlockMemory(second, 193);
}

// Against the starts the pool handed out: every byte of blocks of random sizes (small and large
// classes, blocks taken again after others were given back, the first and last blocks of
// their slabs among them) leads to its own block.
TEST(BlockMemoryTest, EveryAddressInsideABlockLeadsToItsStart) {
    std::mt19937 random(7);
    std::vector<Held> held;
    int wrong = 0;
    const auto check = [&](const Held& h) {
        for (std::size_t i = 0; i < h.size; ++i) {
            if (pooledBlockHolding(h.memory + i) != reinterpret_cast<std::byte*>(h.memory)) ++wrong;
        }
    };
    for (int step = 0; step < 3000; ++step) {
        if (!held.empty() && random() % 4 == 0) {
            const std::size_t index = random() % held.size();
            check(held[index]);
            giveBackBlockMemory(held[index].memory, held[index].size);
            held[index] = held.back();
            held.pop_back();
            continue;
        }
        // Mostly blocks the size of the model's, some of every size the pool keeps.
        const std::size_t size =
            random() % 8 ? 16 + random() % 1200 : 1 + random() % pooledBlockLimit;
        held.push_back({static_cast<unsigned char*>(takeBlockMemory(size)), size, 0});
    }
    for (const Held& h : held) {
        check(h);
        giveBackBlockMemory(h.memory, h.size);
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace zephrane::detail
