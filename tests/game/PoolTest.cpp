#include <gtest/gtest.h>

#include <vector>

#include "game/ObjectPool.h"

namespace {

struct Rec {
    uint8_t used = 0;
    int value = 0;
};

template <size_t N> std::vector<size_t> UsedSlots(const ObjectPool<Rec, N>& pool)
{
    std::vector<size_t> out;
    for (size_t i = 0; i < N; ++i)
        if (pool.slots[i].used)
            out.push_back(i);
    return out;
}

}  // namespace

TEST(PoolTest, ClearedPoolHasFreeBitsOnlyForUsableSlots)
{
    ObjectPool<Rec, 99> pool;
    EXPECT_EQ(pool.maskWords, 4u);
    EXPECT_EQ(pool.freeMask[0], 0xffffffffu);
    EXPECT_EQ(pool.freeMask[3], (1u << 3) - 1);  // slots 96..98
    EXPECT_EQ(pool.count, 0u);
    EXPECT_EQ(pool.slots[99].used, 1);
    EXPECT_EQ((ObjectPool<Rec, 600>::maskWords), 19u);
    EXPECT_EQ((ObjectPool<Rec, 700>::maskWords), 22u);
}

TEST(PoolTest, AllocationTakesTheLowestFreeSlot)
{
    ObjectPool<Rec, 40> pool;
    for (int i = 0; i < 35; ++i)
        ASSERT_EQ(pool.IndexOf(pool.Allocate()), size_t(i));
    pool.Free(33);
    pool.Free(1);
    pool.Free(1);  // freeing a free slot changes nothing
    EXPECT_EQ(pool.count, 33u);
    EXPECT_EQ(pool.IndexOf(pool.Allocate()), 1u);
    EXPECT_EQ(pool.IndexOf(pool.Allocate()), 33u);
    EXPECT_EQ(pool.IndexOf(pool.Allocate()), 35u);
    EXPECT_EQ(pool.count, 36u);
    pool.Free(40);  // the sentinel is never freed
    EXPECT_EQ(pool.slots[40].used, 1);
    EXPECT_EQ(pool.count, 36u);
}

TEST(PoolTest, FullPoolOverwritesTheLastUsableSlot)
{
    ObjectPool<Rec, 600> pool;
    for (int i = 0; i < 600; ++i)
        pool.Allocate()->value = i;
    uint32_t mask[19];
    std::copy(std::begin(pool.freeMask), std::end(pool.freeMask), mask);
    Rec* extra = pool.Allocate();
    EXPECT_EQ(pool.IndexOf(extra), 599u);
    extra->value = 1000;
    EXPECT_EQ(pool.count, 600u);
    EXPECT_TRUE(std::equal(std::begin(mask), std::end(mask), pool.freeMask));
    EXPECT_EQ(pool.slots[599].value, 1000);
}

TEST(PoolTest, PoolOfCapacityZeroCreatesNothing)
{
    ObjectPool<Rec, 0> pool;
    EXPECT_EQ(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.count, 0u);
    int visits = 0;
    pool.ForEachUsed([&](Rec&) { ++visits; });
    EXPECT_EQ(visits, 0);
}

TEST(PoolTest, PassVisitsObjectsCreatedAboveButNotBelow)
{
    ObjectPool<Rec, 64> pool;
    // Slots 0..9 used; 5 is freed so that a new object lands below the one that creates it.
    for (int i = 0; i < 10; ++i)
        pool.Allocate()->value = i;
    pool.Free(5);

    std::vector<int> visited;
    pool.ForEachUsed([&](Rec& r) {
        visited.push_back(r.value);
        if (r.value == 7) {
            pool.Allocate()->value = 100;  // slot 5, below: waits for the next pass
            pool.Allocate()->value = 101;  // slot 10, above: visited in this pass
        }
        if (r.value == 8)
            pool.Free(&r);  // freeing the current slot is allowed
        if (r.value == 9)
            pool.Free(pool.IndexOf(&r) + 1);  // slot 10 is freed before it is reached
    });
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 4, 6, 7, 8, 9}));
    EXPECT_EQ(UsedSlots(pool), (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6, 7, 9}));

    visited.clear();
    pool.ForEachUsed([&](Rec& r) {
        visited.push_back(r.value);
        if (r.value == 0)
            pool.Allocate()->value = 200;  // slot 8: visited later in this pass
    });
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 4, 100, 6, 7, 200, 9}));
}
