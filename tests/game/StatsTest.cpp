/*
 * Feeds a stats recorder hand-made frame samples and events, then reads the totals, series and
 * heatmaps it has gathered. Beginning a frame adds a health sample, damage during the frame adds
 * to the latest one, and ending the frame advances the frame counter and the heatmaps. Life spans
 * are measured with that counter, so frames must be ended for a life to have length, and finishing
 * closes what is still open. The last test reads a worm from a real Game instead of samples.
 */
#include "game/Stats.h"

#include <gtest/gtest.h>

#include "config/Settings.h"
#include "game/Game.h"
#include "game/Worm.h"
#include "tc/Common.h"

namespace {

struct Fixture : testing::Test {
    NormalStatsRecorder rec;
    Worm w0, w1;
    WeaponType weapon;

    Fixture()
    {
        w0.index = 0;
        w1.index = 1;
        // Heatmap cells cover two pixels each way here, so this position falls in cell (50, 25).
        w1.pos = {100 << 16, 50 << 16};
        weapon.index = 7;
    }
    const WeaponStats& Of(int worm) { return rec.worms[worm].weapons[7]; }
};

using StatsDamage = Fixture;

TEST_F(StatsDamage, OtherWormWithWeapon)
{
    // Without this frame the victim would have no health sample, and back() below would read an
    // empty series.
    rec.BeginFrameWith({{0, true}, {1, true}});
    rec.AddDamage(&w0, &weapon, &w1, 30, false);
    rec.AddDamage(&w0, &weapon, &w1, 5, true);  // repeat hit of the same object
    EXPECT_EQ(rec.worms[1].damageReceived, 35);
    EXPECT_EQ(rec.worms[1].healthSeries.back().damage, 35);
    EXPECT_EQ(rec.worms[0].damageDealt, 35);
    EXPECT_EQ(rec.worms[0].damageToSelf, 0);
    // The repeat hit adds its 5 to the total alone: 30 as first hit, 30 + 5 = 35 overall.
    EXPECT_EQ(Of(0).firstHitDamage, 30);
    EXPECT_EQ(Of(0).totalDamage, 35);
    // The splat lands on the victim's cell (50, 25) with the full centre weight.
    EXPECT_EQ(rec.worms[1].damageHeatmap.At(50, 25), 16 * 35);
}

TEST_F(StatsDamage, SelfDamageReachesNoWeaponStats)
{
    rec.AddDamage(&w1, &weapon, &w1, 20, false);
    EXPECT_EQ(rec.worms[1].damageReceived, 20);
    EXPECT_EQ(rec.worms[1].damageToSelf, 20);
    EXPECT_EQ(rec.worms[1].damageDealt, 0);
    EXPECT_EQ(rec.worms[1].weapons[7].totalDamage, 0);
    EXPECT_EQ(rec.worms[1].weapons[7].firstHitDamage, 0);
}

TEST_F(StatsDamage, WithoutAttackerOnlyCountsAsReceived)
{
    rec.BeginFrameWith({{1, true}});
    rec.AddDamage(nullptr, &weapon, &w1, 12, false);
    EXPECT_EQ(rec.worms[1].damageReceived, 12);
    EXPECT_EQ(rec.worms[1].healthSeries.back().damage, 12);
    EXPECT_EQ(rec.worms[1].damageHeatmap.At(50, 25), 16 * 12);
    EXPECT_EQ(rec.worms[0].damageDealt, 0);
    EXPECT_EQ(Of(0).totalDamage, 0);
}

TEST_F(StatsDamage, WithoutWeaponCountsDealtOnly)
{
    // A null weapon is allowed: the attacker is still credited, but no weapon slot changes.
    rec.AddDamage(&w0, nullptr, &w1, 9, false);
    EXPECT_EQ(rec.worms[0].damageDealt, 9);
    for (const WeaponStats& s : rec.worms[0].weapons)
        EXPECT_EQ(s.totalDamage, 0);
}

TEST_F(StatsDamage, BeforeTheFirstFrameAndOutsideTheWorms)
{
    rec.AddDamage(&w0, &weapon, &w1, 4, false);  // no health sample yet: nothing to add to
    EXPECT_TRUE(rec.worms[1].healthSeries.empty());
    EXPECT_EQ(rec.worms[1].damageReceived, 4);
    Worm stranger;
    stranger.index = 5;
    // An attacker with an unknown index still lets the victim's total rise, 4 + 3 = 7, while an
    // unknown victim gives no credit, so worm 0 stays at 4 dealt.
    rec.AddDamage(&stranger, &weapon, &w1, 3, false);
    rec.AddDamage(&w0, &weapon, &stranger, 3, false);
    rec.AddShot(&stranger, &weapon);
    rec.AddAiTime(&stranger, 10);
    EXPECT_EQ(rec.worms[1].damageReceived, 7);
    EXPECT_EQ(rec.worms[0].damageDealt, 4);
}

TEST_F(Fixture, ShotsHitsAndPotentialDamage)
{
    rec.AddShot(&w0, &weapon);
    rec.AddShot(&w0, &weapon);
    rec.AddShot(&w0, nullptr);
    rec.AddHit(&w0, &weapon, &w1);
    rec.AddHit(&w0, &weapon, &w0);  // own worm: no hit
    rec.AddPotentialDamage(&w0, &weapon, 40);
    rec.AddPotentialDamage(nullptr, &weapon, 40);
    EXPECT_EQ(Of(0).shots, 2);
    EXPECT_EQ(Of(0).hits, 1);
    EXPECT_EQ(Of(0).potentialDamage, 40);
    EXPECT_EQ(Of(0).weaponIndex, 7);
}

TEST_F(Fixture, DisabledIgnoresAllButFinishAndBeginMatch)
{
    // The life must open before the recorder is disabled; the ignored EndLife then leaves it open
    // through BeginMatch until FinishWith closes it.
    rec.BeginLife(&w0);
    rec.disabled = true;
    rec.AddDamage(&w0, &weapon, &w1, 30, false);
    rec.AddShot(&w0, &weapon);
    rec.BeginFrameWith({{0, true}});
    rec.EndFrameWith({{0, true}});
    rec.EndLife(&w0);
    EXPECT_EQ(rec.worms[1].damageReceived, 0);
    EXPECT_EQ(Of(0).shots, 0);
    EXPECT_EQ(rec.frame, 0u);
    rec.BeginMatch(100, 60);
    EXPECT_EQ(rec.gameHeatmap.cellsW, 50);
    rec.FinishWith({});
    ASSERT_EQ(rec.worms[0].lives.size(), 1u);  // the open life is closed by Finish
}

TEST(StatsLives, SpansAndClosingAnOpenLife)
{
    NormalStatsRecorder rec;
    auto frames = [&](int n) {
        // Ending a frame is enough to advance the counter, which reaches 10, then 15, then 18.
        for (int i = 0; i < n; ++i)
            rec.EndFrameWith({});
    };
    rec.BeginLifeAt(0);
    rec.BeginLifeAt(1);
    frames(10);
    rec.EndLifeAt(0);
    frames(5);
    rec.BeginLifeAt(0);
    frames(3);
    StatsWormSample s0{0, true};
    s0.lives = 2;
    s0.timer = 70;
    s0.kills = 3;
    // Only worm 0 has a sample, yet worm 1's open life is closed at frame 18 as well.
    rec.FinishWith({s0});
    EXPECT_EQ(rec.finalFrame, 18u);
    ASSERT_EQ(rec.worms[0].lives.size(), 2u);
    EXPECT_EQ(rec.worms[0].lives[0].start, 0);
    EXPECT_EQ(rec.worms[0].lives[0].end, 10);
    EXPECT_EQ(rec.worms[0].lives[1].start, 15);
    EXPECT_EQ(rec.worms[0].lives[1].end, 18);
    ASSERT_EQ(rec.worms[1].lives.size(), 1u);
    EXPECT_EQ(rec.worms[1].lives[0].end, 18);
    EXPECT_EQ(rec.worms[0].lifeStart, -1);
    EXPECT_EQ(rec.worms[0].finalLives, 2);
    EXPECT_EQ(rec.worms[0].finalTimer, 70);
    EXPECT_EQ(rec.worms[0].finalKills, 3);
}

TEST(StatsHeatmap, SplatKeepsInsideTheGrid)
{
    Heatmap h(10, 8, 20, 16);
    h.Splat(0, 0, 2);  // corner cell (0, 0)
    // One quadrant of the weights, seen from the centre. What falls off the grid is lost rather
    // than moved to the border: five cells of 16, one of 15 and two of 12 make 119, doubled to 238
    // by the amount 2.
    int expected[3][3] = {{16, 16, 16}, {16, 15, 12}, {16, 12, 0}};
    int sum = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            int want = (x < 3 && y < 3) ? expected[y][x] * 2 : 0;
            EXPECT_EQ(h.At(x, y), want) << x << "," << y;
            sum += h.At(x, y);
        }
    EXPECT_EQ(sum, 2 * (16 * 5 + 15 + 12 * 2));
    // Points outside the level clamp to the border cells.
    Heatmap g(4, 4, 8, 8);
    g.Inc(-50, 1000);
    EXPECT_EQ(g.At(0, 3), 1);
}

TEST(StatsHeatmap, FullSplatAndTinyLevels)
{
    Heatmap h(9, 9, 9, 9);
    h.Splat(4, 4, 1);
    int total = 0;
    for (int v : h.cells)
        total += v;
    EXPECT_EQ(total, 16 * 9 + 15 * 4 + 12 * 8);
    EXPECT_EQ(h.At(2, 2), 0);
    EXPECT_EQ(h.At(3, 2), 12);

    NormalStatsRecorder rec;
    // Half of one pixel rounds down to no cells, so the grid has to keep at least one for the
    // worm's visit to land in.
    rec.BeginMatch(1, 1);
    EXPECT_EQ(rec.gameHeatmap.cells.size(), 1u);
    rec.EndFrameWith({{0, true, 0, 0}});
    EXPECT_EQ(rec.gameHeatmap.cells[0], 1);
}

// The clock is passed as a plain function, so its time lives outside the test, which moves it by
// hand.
std::uint64_t fakeNow = 0;
std::uint64_t FakeClock() { return fakeNow; }

TEST(StatsFrames, HealthSeriesPresenceAndProcessingTime)
{
    fakeNow = 1000;
    NormalStatsRecorder rec(504, 350, &FakeClock);
    rec.BeginMatch(504, 350);
    struct Case {
        StatsWormSample worm;
        int total;
    };
    // Visible: own health (at least 0); hidden: the settings health; plus health per life left.
    StatsWormSample visible{0, true, 10, 20, 60, 100, 2};
    StatsWormSample negative{0, true, 10, 20, -5, 100, 1};
    StatsWormSample hidden{1, false, 300, 300, 0, 80, 3};
    // 60 + 2 * 100 = 260; -5 counts as 0, so 0 + 1 * 100 = 100; the hidden worm has 80 + 3 * 80 =
    // 320.
    const Case cases[] = {{visible, 260}, {negative, 100}, {hidden, 320}};
    for (const Case& c : cases) {
        NormalStatsRecorder r(504, 350, &FakeClock);
        r.BeginFrameWith({c.worm});
        ASSERT_EQ(r.worms[c.worm.index].healthSeries.size(), 1u);
        EXPECT_EQ(r.worms[c.worm.index].healthSeries[0].totalHealth, c.total);
    }

    // Set after the cases array took its copy, so it affects just the two frames below.
    visible.loadingEfficient = true;
    rec.BeginFrameWith({visible, hidden});
    fakeNow += 750000;  // 0.75 ms: kept in nanoseconds, not truncated per frame
    rec.EndFrameWith({visible, hidden});
    rec.BeginFrameWith({visible, hidden});
    fakeNow += 750000;
    rec.EndFrameWith({visible, hidden});
    EXPECT_EQ(rec.processingTime, 1500000u);
    // 750000 + 750000 ns is 1.5 ms, cut to 1 on reading; cutting after each frame would have given
    // 0.
    EXPECT_EQ(rec.ProcessingMilliseconds(), 1u);
    EXPECT_EQ(rec.frame, 2u);
    EXPECT_EQ(rec.gameHeatmap.At(5, 10), 2);
    EXPECT_EQ(rec.worms[0].presenceHeatmap.At(5, 10), 2);
    EXPECT_EQ(rec.worms[1].presenceHeatmap.At(150, 150), 0);  // hidden worms leave no trace
    EXPECT_EQ(rec.worms[0].loadingEfficientFrames, 2);
    EXPECT_EQ(rec.worms[1].loadingWastedFrames, 0);  // nor loading figures
    EXPECT_EQ(rec.worms[1].loadingEfficientFrames, 0);
    EXPECT_EQ(rec.worms[0].healthSeries.size(), 2u);
}

TEST(StatsFrames, CopyKeepsEveryFigure)
{
    NormalStatsRecorder rec;
    rec.BeginFrameWith({{0, true, 1, 1, 50, 100, 1}});
    rec.DamageAt(1, 3, 0, 1, 1, 10, false);
    rec.EndFrameWith({{0, true, 1, 1}});
    NormalStatsRecorder copy = rec;
    // Damage after the copy must reach the original alone, which would fail if the two shared
    // their series or totals.
    rec.DamageAt(1, 3, 0, 1, 1, 10, false);
    EXPECT_EQ(copy.worms[0].damageReceived, 10);
    EXPECT_EQ(copy.worms[0].healthSeries.size(), 1u);
    EXPECT_EQ(copy.worms[1].weapons[3].totalDamage, 10);
    EXPECT_EQ(copy.frame, 1u);
}

TEST(StatsFrames, ReadsTheGamesWorms)
{
    auto settings = std::make_shared<Settings>();
    Game game(std::make_shared<Common>(), settings, nullptr, false, 1u);
    WeaponType type;
    struct Case {
        const char* name;
        uint32_t controls;
        int currentWeapon;
        int reloadingSlot;  // -1 none
        bool efficient;
    };
    // A frame counts as efficient when nothing reloads, when the selected slot is the one
    // reloading, when fire is held, or when jump is held together with left. Jump by itself does
    // not count.
    const Case cases[] = {
        {"idle, nothing reloading", 0, 0, -1, true},
        {"another slot reloading", 0, 0, 2, false},
        {"current slot reloading", 0, 2, 2, true},
        {"fire held", 1u << Worm::FireKey, 0, 2, true},
        {"jump with left", (1u << Worm::Jump) | (1u << Worm::Left), 0, 2, true},
        {"jump alone", 1u << Worm::Jump, 0, 2, false},
    };
    for (const Case& c : cases) {
        game.ClearWorms();
        auto ws = std::make_shared<WormSettings>();
        ws->health = 100;
        auto w = std::make_shared<Worm>();
        w->settings = ws;
        w->index = 0;
        w->visible = true;
        w->health = 40;
        w->lives = 2;
        w->pos = {30 << 16, 20 << 16};
        w->controlStates = c.controls;
        w->currentWeapon = c.currentWeapon;
        for (auto& slot : w->weapons)
            slot.type = &type;
        if (c.reloadingSlot >= 0)
            w->weapons[c.reloadingSlot].loadingLeft = 5;
        game.AddWorm(w);
        NormalStatsRecorder rec;
        rec.BeginFrame(game);
        rec.EndFrame(game);
        EXPECT_EQ(rec.worms[0].loadingEfficientFrames, c.efficient ? 1 : 0) << c.name;
        // 40 own health plus 2 lives of 100 is 240; below, pixel (30, 20) is cell (15, 10).
        EXPECT_EQ(rec.worms[0].healthSeries.at(0).totalHealth, 240) << c.name;
        EXPECT_EQ(rec.worms[0].presenceHeatmap.At(15, 10), 1) << c.name;
    }
}

}  // namespace
