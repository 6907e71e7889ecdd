// The position index of the object pools: after any sequence of allocations, moves, frees,
// clears, copies and assignments it files exactly the used slots, and its queries return every slot the
// exact tests of the simulation accept, wherever the records are (other cells sharing a bucket,
// negative and wrapping coordinates, reaches wider than the table).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <set>

#include "game/NObject.h"
#include "game/IndexedPool.h"

namespace {

using Pool = IndexedPool<NObject, 600>;

std::set<size_t> Slots(Pool::SlotSet set)
{
    std::set<size_t> out;
    for (size_t i; Pool::PopLowest(set, i);)
        out.insert(i);
    return out;
}

int64_t Abs(int64_t v) { return v < 0 ? -v : v; }

// Coordinates of a kind: inside a small level, spread over a big one, or anywhere in 32 bits.
int32_t Coordinate(std::mt19937& gen, int kind)
{
    switch (kind) {
    case 0: return int32_t(gen() % (504u << 16));
    case 1: return int32_t(gen() % (4096u << 16)) - (8 << 16);
    default: return int32_t(gen());
    }
}

TEST(ObjectGrid, FilesExactlyTheUsedSlotsThroughEveryChange)
{
    std::mt19937 gen(5);
    Pool pool;
    EXPECT_TRUE(pool.IndexMatches());
    for (int step = 0; step < 20000; ++step) {
        const uint32_t op = gen() % 100;
        if (op < 45) {
            const int32_t x = Coordinate(gen, step % 3);
            pool.Allocate(x, Coordinate(gen, step % 3));  // a full pool hands out slot 599 again
        } else if (op < 75) {
            NObject& o = pool.slots[gen() % 600];
            if (o.used) {
                const int32_t x = int32_t(uint32_t(o.x) + gen() % 0x400000 - 0x200000);
                pool.Move(o, x, Coordinate(gen, 2));
            }
        } else if (op < 98) {
            pool.Free(gen() % 601);  // free slots and the sentinel are left alone
        } else if (op < 99) {
            auto saved = std::make_unique<Pool>(pool);  // as a snapshot saves and restores
            pool.Clear();
            EXPECT_TRUE(pool.IndexMatches());
            pool = *saved;
        } else {
            Pool copy = pool;
            pool = copy;
        }
        ASSERT_TRUE(pool.IndexMatches()) << "step " << step;
    }
}

TEST(ObjectGrid, TheOverwrittenLastSlotOfAFullPoolMovesToTheNewObject)
{
    auto pool = std::make_unique<Pool>();
    for (int32_t i = 0; i < 600; ++i)
        pool->Allocate((i % 30) << 20, (i / 30) << 20);
    const int32_t oldX = pool->slots[599].x, oldY = pool->slots[599].y;
    NObject* o = pool->Allocate(30 << 20, 25 << 20);
    EXPECT_EQ(pool->IndexOf(o), 599u);
    EXPECT_TRUE(pool->IndexMatches());
    EXPECT_EQ(Slots(pool->Near(30 << 20, 25 << 20, 0)), std::set<size_t>{599});
    EXPECT_EQ(Slots(pool->Near(oldX, oldY, 0)).count(599), 0u);
}

struct QueryCase {
    const char* name;
    int kind;     // Coordinate kind of the records and the query point
    int reachPx;  // explosion range in pixels
};

class ObjectGridQuery : public ::testing::TestWithParam<QueryCase> {};

TEST_P(ObjectGridQuery, ReturnsEverySlotTheExactTestsAccept)
{
    const QueryCase& c = GetParam();
    std::mt19937 gen(uint32_t(c.kind * 31 + c.reachPx));
    auto pool = std::make_unique<Pool>();
    for (size_t i = 0; i < 600; ++i) {
        const int32_t x = Coordinate(gen, c.kind);
        pool->Allocate(x, Coordinate(gen, c.kind));
    }
    for (size_t i = 0; i < 600; i += 7)
        pool->Free(i);
    for (int q = 0; q < 400; ++q) {
        // Query points on records (so that something is near) and anywhere.
        const NObject& on = pool->slots[gen() % 600];
        const int32_t qx =
            q % 2 ? int32_t(uint32_t(on.x) + gen() % 0x50000 - 0x28000) : Coordinate(gen, c.kind);
        const int32_t qy =
            q % 2 ? int32_t(uint32_t(on.y) + gen() % 0x50000 - 0x28000) : Coordinate(gen, c.kind);

        // The push between objects: within 0x20000 on both axes, the differences wrapping.
        const std::set<size_t> near = Slots(pool->Near(qx, qy, 0x20000));
        // An explosion at a whole pixel: strictly within the range on both axes.
        const int px = qx >> 16, py = qy >> 16, r = c.reachPx;
        const std::set<size_t> hit = Slots(pool->InPixels(int64_t(px) - r + 1, int64_t(px) + r - 1,
                                                          int64_t(py) - r + 1, int64_t(py) + r - 1));
        for (size_t i = 0; i < 600; ++i) {
            const NObject& o = pool->slots[i];
            if (!o.used) {
                EXPECT_EQ(near.count(i) + hit.count(i), 0u) << "free slot " << i;
                continue;
            }
            const int32_t dx = int32_t(uint32_t(o.x) - uint32_t(qx)),
                          dy = int32_t(uint32_t(o.y) - uint32_t(qy));
            if (Abs(dx) <= 0x20000 && Abs(dy) <= 0x20000) {
                EXPECT_EQ(near.count(i), 1u) << "slot " << i << " near query " << q;
            }
            if (Abs(int64_t(o.x >> 16) - px) < r && Abs(int64_t(o.y >> 16) - py) < r) {
                EXPECT_EQ(hit.count(i), 1u) << "slot " << i << " in range of query " << q;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Grid, ObjectGridQuery,
                         ::testing::Values(QueryCase{"SmallLevel", 0, 14}, QueryCase{"BigLevel", 1, 30},
                                           QueryCase{"Anywhere", 2, 9}, QueryCase{"WideReach", 1, 700},
                                           QueryCase{"NoReach", 0, 0}),
                         [](const ::testing::TestParamInfo<QueryCase>& info) { return info.param.name; });

}  // namespace
