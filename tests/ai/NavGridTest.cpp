// The path grid: weights from materials, step costs, the lazy search and following the level's
// changes.
#include <gtest/gtest.h>

#include <utility>

#include "ai/NavGrid.h"
#include "tests/ai/AiTestCommon.h"

namespace {

using fixture::Back;
using fixture::Dirt;
using fixture::Rock;

TEST(NavGrid, WeightsFromMaterialsWithABlockedBorder)
{
    aitest::Arena a(40, 20, 20);
    a.Fill(4, 0, 8, 4, Dirt);    // cell (2, 1): all dirt
    a.Fill(9, 0, 10, 1, Dirt);   // cell (3, 1): one dirt pixel
    a.Fill(12, 0, 16, 4, Rock);  // cell (4, 1)
    a.Fill(19, 3, 20, 4, Rock);  // cell (5, 1): one rock pixel
    NavGrid g;
    g.Refresh(a.game->level);
    ASSERT_EQ(g.columns, 40 / 4 + 2);
    ASSERT_EQ(g.rows, 20 / 4 + 2);
    auto weight = [&](int cx, int cy) { return g.cells[size_t(cy * g.columns + cx)].weight; };
    EXPECT_EQ(weight(1, 1), 1);
    EXPECT_EQ(weight(2, 1), 2);
    EXPECT_EQ(weight(3, 1), 2);
    EXPECT_EQ(weight(4, 1), -1);
    EXPECT_EQ(weight(5, 1), -1);
    for (int cx = 0; cx < g.columns; ++cx) {
        EXPECT_EQ(weight(cx, 0), -1);
        EXPECT_EQ(weight(cx, g.rows - 1), -1);
    }
    for (int cy = 0; cy < g.rows; ++cy) {
        EXPECT_EQ(weight(0, cy), -1);
        EXPECT_EQ(weight(g.columns - 1, cy), -1);
    }
    EXPECT_EQ(g.CellAt(0, 0), 1 * g.columns + 1);
    EXPECT_EQ(g.CellAt(7, 5), 2 * g.columns + 2);
    EXPECT_EQ(g.CellAt(-1, 0), -1);
    EXPECT_EQ(g.CellAt(60, 0), -1);
}

TEST(NavGrid, CostsOfStraightDiagonalDiggableAndBlockedSteps)
{
    aitest::Arena a(40, 40, 40);
    a.Fill(12, 0, 16, 40, Dirt);  // column of cells 4: diggable
    a.Fill(28, 0, 32, 40, Rock);  // column of cells 8: wall
    NavGrid g;
    g.Refresh(a.game->level);
    g.Seed(g.CellAt(2, 2));  // cell (1, 1)
    EXPECT_EQ(g.Cost(g.CellAt(2, 2)), 0);
    EXPECT_EQ(g.Cost(g.CellAt(6, 2)), 256);
    EXPECT_EQ(g.Cost(g.CellAt(6, 6)), 362);
    EXPECT_EQ(g.Cost(g.CellAt(10, 10)), 2 * 362);
    EXPECT_EQ(g.Cost(g.CellAt(14, 2)), 2 * 256 + 2 * 256) << "entering dirt costs double";
    EXPECT_EQ(g.Cost(g.CellAt(22, 2)), 4 * 256 + 2 * 256);
    EXPECT_EQ(g.Cost(g.CellAt(34, 2)), -1) << "behind the rock wall";
    EXPECT_EQ(g.Cost(-1), -1);
    // The path leads back to the goal.
    int at = g.CellAt(22, 10);
    ASSERT_GE(g.Cost(at), 0);
    int steps = 0;
    while (g.cells[size_t(at)].predecessor >= 0 && steps < 100) {
        at = g.cells[size_t(at)].predecessor;
        ++steps;
    }
    EXPECT_EQ(at, g.CellAt(2, 2));
    EXPECT_EQ(steps, 5);
}

TEST(NavGrid, SearchesOnlyAsFarAsAsked)
{
    aitest::Arena a(400, 400, 400);
    NavGrid g;
    g.Refresh(a.game->level);
    g.Seed(g.CellAt(2, 2));
    EXPECT_EQ(g.Cost(g.CellAt(10, 2)), 512);
    int settled = 0;
    for (const auto& c : g.cells)
        settled += c.state == NavGrid::Settled ? 1 : 0;
    EXPECT_LT(settled, 40);
    EXPECT_EQ(g.cells[size_t(g.CellAt(396, 396))].state, NavGrid::Unvisited);
    // And resumes for the next question.
    EXPECT_GT(g.Cost(g.CellAt(396, 396)), 0);
}

// A search that heads for a cell gives every cell the cost a plain one gives, over free cells,
// dirt and walls, and settles fewer cells on the way to the one it heads for.
TEST(NavGrid, HeadedSearchGivesThePlainCostsAndSettlesFewer)
{
    aitest::Arena a(400, 200, 200);
    a.Fill(100, 0, 140, 150, Dirt);
    a.Fill(200, 50, 210, 200, Rock);
    a.Fill(260, 20, 380, 60, Dirt);
    a.Fill(300, 100, 304, 200, Rock);
    auto settledCells = [](const NavGrid& g) {
        int n = 0;
        for (const auto& c : g.cells)
            n += c.state == NavGrid::Settled ? 1 : 0;
        return n;
    };
    for (const auto& [x, y] : {std::pair{390, 190}, std::pair{250, 10}, std::pair{120, 100}}) {
        NavGrid plain, headed;  // each a search of its own from the goal
        plain.Refresh(a.game->level);
        headed.Refresh(a.game->level);
        const int goal = plain.CellAt(10, 100), toward = plain.CellAt(x, y);
        plain.Seed(goal);
        headed.Seed(goal, toward);
        ASSERT_EQ(headed.Cost(toward), plain.Cost(toward)) << x << "," << y;
        EXPECT_LT(settledCells(headed), settledCells(plain)) << x << "," << y;
        // Any other cell asked afterwards, near or far, costs what the plain search says.
        for (int cell = 0; cell < int(plain.cells.size()); cell += 7)
            ASSERT_EQ(headed.Cost(cell), plain.Cost(cell)) << "cell " << cell << " heading " << x << "," << y;
    }
}

// A grid that follows the level's change ring answers exactly like one built afresh, whether
// the change lies where the search has been, far from it, or the level changed wholesale.
TEST(NavGrid, FollowingTheLevelsChangesMatchesAFreshGrid)
{
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        uint8_t colour;
        bool bulk;  // the level resized and refilled, not painted
    } const cases[] = {
        {"dirt on the way", 40, 20, 60, 60, Dirt, false},
        {"rock far behind the asked cells", 360, 0, 380, 100, Rock, false},
        {"a hole dug in rock", 100, 20, 120, 40, Back, false},
        {"nothing", 0, 0, 0, 0, Back, false},
        {"more changes than the ring holds", 0, 60, 400, 100, Dirt, false},
        {"resized", 0, 0, 0, 0, Back, true},
    };
    for (const Case& c : cases) {
        aitest::Arena a(400, 100, 80);
        a.Fill(90, 0, 130, 50, Rock);
        a.game->level.StartChangeLog();
        NavGrid follow;
        follow.Refresh(a.game->level);
        follow.Seed(follow.CellAt(10, 10));
        ASSERT_GT(follow.Cost(follow.CellAt(200, 30)), 0) << c.what;
        if (c.bulk) {
            a.game->level.Resize(300, 120);
            a.Fill(0, 0, 300, 120, Back);
            a.Fill(0, 70, 300, 120, Rock);
        }
        for (int pass = 0; pass < (c.x2 - c.x1 > 300 ? 5 : 1); ++pass)
            a.Fill(c.x1, c.y1, c.x2, c.y2, pass % 2 ? uint8_t(Back) : c.colour);
        follow.Refresh(a.game->level);
        follow.Seed(follow.CellAt(10, 10));
        NavGrid fresh;
        fresh.Refresh(Level(a.game->level));  // a copy: no ring to follow
        fresh.Seed(fresh.CellAt(10, 10));
        ASSERT_EQ(follow.cells.size(), fresh.cells.size()) << c.what;
        for (size_t i = 0; i < fresh.cells.size(); ++i)
            ASSERT_EQ(follow.cells[i].weight, fresh.cells[i].weight) << c.what << " cell " << i;
        for (int y = 2; y < a.game->level.height; y += 12) {
            for (int x = 2; x < a.game->level.width; x += 12) {
                const int cell = fresh.CellAt(x, y);
                ASSERT_EQ(follow.Cost(cell), fresh.Cost(cell)) << c.what << " at " << x << "," << y;
                ASSERT_EQ(follow.cells[size_t(cell)].predecessor, fresh.cells[size_t(cell)].predecessor)
                    << c.what << " at " << x << "," << y;
            }
        }
    }
}

}  // namespace
