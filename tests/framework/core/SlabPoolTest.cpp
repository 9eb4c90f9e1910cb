#include "framework/core/SlabPool.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Payload
{
    explicit Payload(int value) : value(value) {}
    int value;
    char fill[88] = {};
};

std::shared_ptr<Payload> make(int value)
{
    return std::allocate_shared<Payload>(SlabAllocator<Payload>(), value);
}

TEST(SlabPoolTest, BlocksAreDistinctAndOutliveTheirNeighbours)
{
    // Enough blocks to fill several slabs; every other one is kept while its neighbours go.
    std::vector<std::shared_ptr<Payload>> kept;
    for (int i = 0; i < 2000; ++i) {
        auto block = make(i);
        if (i % 2 == 0)
            kept.push_back(std::move(block));
    }
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i]->value, int(i) * 2);
    // A single survivor keeps its slab; the rest can be reused.
    auto last = kept.back();
    kept.clear();
    for (int i = 0; i < 2000; ++i)
        kept.push_back(make(-i));
    EXPECT_EQ(last->value, 1998);
    EXPECT_EQ(kept[1999]->value, -1999);
}

TEST(SlabPoolTest, BlocksCrossThreadsBothWays)
{
    // Made on a thread that then ends, released on this one; made here, released there.
    std::vector<std::shared_ptr<Payload>> fromThread;
    std::thread([&] {
        for (int i = 0; i < 500; ++i)
            fromThread.push_back(make(i));
    }).join();
    std::vector<std::shared_ptr<Payload>> toThread;
    for (int i = 0; i < 500; ++i)
        toThread.push_back(make(i));
    std::thread([&] { toThread.clear(); }).join();
    EXPECT_TRUE(toThread.empty());
    EXPECT_EQ(fromThread[499]->value, 499);
    fromThread.clear();
}

TEST(SlabPoolTest, RunsOfReturnsFreeOnlyWhatCameBack)
{
    // Blocks of several slabs come back in runs that alternate between slabs, from another thread;
    // one block of the first slab stays out, so its slab must stay whole while fresh blocks reuse
    // the others.
    constexpr size_t kBlock = 256;
    constexpr size_t kBlocks = 3 * SlabPool::kSlabBytes / kBlock;
    std::vector<unsigned char*> blocks;
    for (size_t i = 0; i < kBlocks; ++i) {
        auto* block = static_cast<unsigned char*>(SlabPool::allocate(kBlock, 16));
        std::fill_n(block, kBlock, static_cast<unsigned char>(i));
        blocks.push_back(block);
    }
    unsigned char* kept = blocks[1];
    std::thread([&] {
        SlabPool::Returns returns;
        for (size_t i = 0; i < kBlocks; i += 2)
            returns.add(blocks[i]);
        for (size_t i = 1; i < kBlocks; i += 2) {
            if (blocks[i] != kept)
                returns.add(blocks[i]);
        }
    }).join();
    std::vector<void*> fresh;
    for (size_t i = 0; i < kBlocks; ++i) {
        fresh.push_back(SlabPool::allocate(kBlock, 16));
        std::fill_n(static_cast<unsigned char*>(fresh.back()), kBlock, 0xEE);
    }
    EXPECT_EQ(std::count(kept, kept + kBlock, static_cast<unsigned char>(1)), long(kBlock));
    SlabPool::deallocate(kept);
    for (void* block : fresh)
        SlabPool::deallocate(block);
}

TEST(SlabPoolTest, LargeOrArraysFallBackToTheHeap)
{
    struct Large
    {
        char bytes[SlabPool::kMaxBlockBytes + 1] = {};
    };
    auto large = std::allocate_shared<Large>(SlabAllocator<Large>());
    large->bytes[SlabPool::kMaxBlockBytes] = 1;
    SlabAllocator<int> ints;
    int* array = ints.allocate(3);
    array[2] = 7;
    ints.deallocate(array, 3);
    EXPECT_EQ(large->bytes[SlabPool::kMaxBlockBytes], 1);
}

} // namespace
