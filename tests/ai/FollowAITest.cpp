// The planning bot: plan scores, worm values, the action table, and whole
// decisions on small arenas.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include "ai/AiAction.h"
#include "ai/DumbTovakAI.h"
#include "ai/FollowAI.h"
#include "game/Rules.h"
#include "tc/Common.h"
#include "render/Bitmap.h"
#include "render/ViewportDraw.h"
#include "tests/ai/AiTestCommon.h"
#include "tests/game/FullPools.h"
#include "tests/game/GameTestDigest.h"

namespace {

using fixture::Back;
using fixture::Dirt;
using fixture::Rock;

TEST(FollowPlanScore, LaterStepsWeighLess)
{
    struct Case {
        std::vector<AiScore> values;
        AiScore base, score;
    };
    const Case cases[] = {
        {{}, 7, 7},
        {{0}, 7, 7},
        {{0, 40}, 0, 20},            // (2 - 1) / 2 * 40
        {{0, 40, 40}, 10, 10 + 40},  // (2 * 40 + 1 * 40) / 3
        {{0, 30, 0, -30}, 0, 15},    // (3 * 30 - 1 * 30) / 4
        {{99, 0, 0}, 5, 5},          // the first value never counts
    };
    for (const Case& c : cases) {
        AiPlan p;
        p.values = c.values;
        p.base = c.base;
        EXPECT_EQ(FollowAI::PlanScore(p), c.score) << c.values.size();
    }
}

// A weapon bonus goes off on pick-up for draws 0 and 1 of the TC's odds; its mean cost is
// that share of what the blast takes: health, or a life where it kills (a worm out of play
// counts as at full health).
TEST(FollowBonusRisk, IsTheBlastsCostTimesItsOdds)
{
    struct Case {
        int odds, damage, health, lives;
        AiScore risk;  // in points, at weights 1.0 and 1.3 for own value
    } const cases[] = {
        {12, 18, 100, 3, 18 * 13 / 10 * kAiPoint / 6},
        {2, 18, 100, 3, 18 * 13 / 10 * kAiPoint},
        {1, 18, 100, 3, 18 * 13 / 10 * kAiPoint},                      // both draws of one go off: always
        {0, 18, 100, 3, 0},                                            // never goes off
        {12, 18, 10, 3, (125 - 90) * 13 / 10 * kAiPoint / 6},          // kills: a life, back to full
        {12, 18, 10, 1, (10000 + 10 + 125) * 13 / 10 * kAiPoint / 6},  // the last life
    };
    for (const Case& c : cases) {
        aitest::Arena a(200, 100, 80);
        a.common->constants[Constant::BonusExplodeRisk] = c.odds;
        a.common->sobjects[0].damage = c.damage;
        Worm& w = a.AddWorm(60, 76);
        w.health = c.health;
        w.lives = c.lives;
        FollowAI bot(kFollowDefaultWeights, 1, false, 0);
        EXPECT_NEAR(double(bot.BonusBlastRisk(*a.game, w)), double(c.risk), double(kAiPoint))
            << c.odds << " " << c.health << " " << c.lives;
    }
}

// A mutation redraws actions before the point from which the plan loses, so a plan that
// loses from its first step must still get a window (at its start), not an empty one.
TEST(FollowMutation, WindowLiesBeforeTheLossAndIsNeverEmptyThere)
{
    struct Case {
        std::vector<AiScore> values;
        int lossFrom;  // the index of the smallest suffix sum
    } const cases[] = {
        {{0, -5, -5, -5, -5, -5, -5, -5, -5, -5, -5, -5}, 0},
        {{0, -1}, 0},
        {{0, 3, -5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2},
        {{0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, -60, 2, 2, 2, 2}, 15},
    };
    FollowAI bot(kFollowDefaultWeights, 1, false, 0);
    for (const Case& c : cases) {
        AiPlan plan;
        plan.values = c.values;
        plan.actions.assign(c.values.size() - 1, 0);
        int empty = 0, draws = 0;
        for (int i = 0; i < 400; ++i) {
            const auto [start, end] = bot.DrawMutationWindow(plan);
            ASSERT_LE(0, start);
            ASSERT_LE(start, end);
            ASSERT_LE(end, int(plan.actions.size()));
            if (end - start < 1) {
                ++empty;
                continue;
            }
            ++draws;
            if (end - start <= 10 && c.lossFrom <= 1) {
                EXPECT_LE(end, 10) << "the window of a plan losing from the start lies at its start";
            }
        }
        // Only the rare anywhere-window (one in eight) may be empty for a plan losing at once.
        if (c.lossFrom <= 1) {
            EXPECT_LT(empty, 400 / 8) << c.values.size();
        }
        EXPECT_GT(draws, 0);
    }
}

TEST(FollowWormValue, HealthLivesAndDeath)
{
    struct Case {
        int health, full, lives;
        bool visible;
        int64_t points;
    };
    const Case cases[] = {
        {100, 100, 0, true, -10000},    {100, 100, 1, true, 100 + 125},
        {50, 100, 1, true, 50 + 125},   {-20, 100, 1, true, 125},  // health counts at least 0
        {30, 100, 2, false, 100 + 250},                            // dead: full health counts
        {100, 200, 1, true, 50 + 125},                             // scaled by 100 / full
    };
    for (const Case& c : cases) {
        auto ws = std::make_shared<WormSettings>();
        ws->health = c.full;
        Worm w(ws, 0);
        w.health = c.health;
        w.lives = c.lives;
        w.visible = c.visible;
        EXPECT_EQ(FollowAI::WormValue(w), c.points * kAiPoint) << c.health << " " << c.lives;
    }
}

TEST(FollowModel, RouletteDrawsOnlyWeightedActions)
{
    FollowAI bot(kFollowDefaultWeights, 1, false, 0);
    ActionState s;
    s.lastAction = 9;
    for (int a = 0; a < kAiActionCount; ++a)
        bot.ModelEntry(false, false, 9, a) = 0;
    bot.ModelEntry(false, false, 9, 3) = 1000;
    bot.ModelEntry(false, false, 9, 40) = 3000;
    int counts[kAiActionCount] = {};
    for (int i = 0; i < 4000; ++i)
        ++counts[bot.DrawAction(s)];
    EXPECT_EQ(counts[3] + counts[40], 4000);
    EXPECT_GT(counts[40], 2 * counts[3]);
    // Every initial entry is positive.
    FollowAI fresh(kFollowDefaultWeights, 1, true, 0);
    for (int32_t e : fresh.model)
        EXPECT_GT(e, 0);
}

// Evaluation of one position, the path search seeded at `goal` like a decision does.
struct EvalFixture : ::testing::Test {
    aitest::Arena arena{400, 100, 80};
    Worm* self = nullptr;
    Worm* other = nullptr;
    FollowAI bot{kFollowDefaultWeights, 1, false, 0};
    void SetUp() override
    {
        self = &arena.AddWorm(100, 76);
        other = &arena.AddWorm(300, 76);
    }
    AiScore Eval()
    {
        bot.nav.Refresh(arena.game->level);
        bot.nav.Seed(bot.nav.CellAt(other->pos.x >> 16, other->pos.y >> 16));
        return bot.Evaluate(*self, *other, *arena.game);
    }
};

TEST_F(EvalFixture, HealthCountsWithTheOwnWormWeighedMore)
{
    const AiScore base = Eval();
    other->health -= 15;
    EXPECT_EQ(Eval() - base, 15 * kAiPoint) << "w0 on the opponent's loss";
    other->health += 15;
    self->health -= 20;
    EXPECT_EQ(Eval() - base, -26 * kAiPoint) << "w0 * w5 = 1.3 on the own loss";
}

TEST_F(EvalFixture, DistanceTermByModeAndReach)
{
    auto at = [&](int x) {
        self->pos.x = x << 16;
        return Eval();
    };
    // Kill'em All: near the opponent (within the path search's dead band) beats far away.
    EXPECT_GT(at(260), at(100));
    // Game of Tag: chase while the bot is "it", run while the other one is.
    arena.settings->gameMode = GMGameOfTag;
    arena.game->lastKilledIdx = self->index;
    EXPECT_GT(at(260), at(100));
    arena.game->lastKilledIdx = other->index;
    EXPECT_LT(at(260), at(100));
    // Walled off: the straight distance counts, far worse than any reachable place.
    arena.settings->gameMode = GMKillEmAll;
    arena.game->lastKilledIdx = -1;
    const AiScore open = at(100);
    arena.Fill(200, 0, 204, 80, Rock);
    const AiScore walled = at(100);
    EXPECT_LT(walled, open - 100 * kAiPoint);
}

TEST_F(EvalFixture, LoadedWeaponsScoreAndAimAlongThePathScores)
{
    const AiScore loaded = Eval();
    self->weapons[0].loadingLeft = self->weapons[0].type->loadingTime / 2;
    const AiScore loading = Eval();
    EXPECT_LT(loading, loaded);
    // Aiming level along the open path towards the opponent beats aiming at the sky.
    self->weapons[0].loadingLeft = 0;
    self->direction = 1;
    self->aimingAngle = 96 << 16;
    const AiScore level = Eval();
    self->aimingAngle = 66 << 16;
    EXPECT_LT(Eval(), level);
}

TEST(FollowDangerGrid, LossesMarkTheCellsAroundTheWormAndResizeClears)
{
    aitest::Arena a(200, 100, 80);
    Worm& self = a.AddWorm(100, 50);
    FollowAI bot(kFollowDefaultWeights, 1, false, 0);
    bot.UpdateDangerGrid(*a.game, self);
    ASSERT_EQ(bot.danger.columns, 7);  // ceil(200 / 32)
    ASSERT_EQ(bot.danger.rows, 4);     // ceil(100 / 32)
    for (const auto& c : bot.danger.cells)
        EXPECT_EQ(c.danger, 0) << "no loss against a reference below the worm's value";
    self.health -= 40;
    bot.UpdateDangerGrid(*a.game, self);
    auto cell = [&](int c, int r) { return bot.danger.cells[size_t(c * bot.danger.rows + r)]; };
    const AiScore loss = 40 * kAiPoint;
    EXPECT_EQ(cell(3, 1).danger, loss);
    EXPECT_EQ(cell(2, 1).danger, loss / 2);
    EXPECT_EQ(cell(3, 2).danger, loss / 2);
    EXPECT_EQ(cell(4, 0).danger, loss / 4);
    EXPECT_EQ(cell(5, 1).danger, 0);
    EXPECT_EQ(bot.danger.maxDanger, loss);
    EXPECT_GT(cell(3, 1).presence, cell(2, 1).presence);
    EXPECT_GT(cell(2, 1).presence, cell(2, 0).presence);
    // The same size keeps the marks; another size clears them.
    bot.UpdateDangerGrid(*a.game, self);
    EXPECT_EQ(cell(3, 1).danger, loss);
    a.game->level.Resize(64, 64);
    bot.UpdateDangerGrid(*a.game, self);
    EXPECT_EQ(bot.danger.columns, 2);
    for (const auto& c : bot.danger.cells)
        EXPECT_EQ(c.danger, 0);
}

FollowAI MakeBot(Settings& s, int frames = 30, int mutations = 2, int plans = 3)
{
    s.aiFrames = frames;
    s.aiMutations = mutations;
    s.aiParallels = plans;
    return FollowAI(kFollowDefaultWeights, plans, true, 0);
}

TEST(FollowBot, AimsAtAnEnemyInOpenSpaceAndFires)
{
    // The enemy stands on a ledge up and to the right; the bot starts facing left.
    aitest::Arena a(200, 100, 80);
    a.Fill(130, 56, 200, 100, Rock);
    Worm& self = a.AddWorm(70, 76);
    Worm& enemy = a.AddWorm(150, 52);
    self.direction = 0;
    self.aimingAngle = 32 << 16;
    FollowAI bot = MakeBot(*a.settings);
    for (int i = 0; i < 120; ++i) {
        bot.Process(*a.game, self);
        enemy.controlStates = 0;
        a.game->ProcessFrame();
    }
    EXPECT_GT(a.stats->shots[0], 0);
    EXPECT_LT(enemy.health + 100 * (a.settings->lives - enemy.lives), 100) << "hit at least once";
    EXPECT_EQ(bot.learnFrames, 120);
}

// With the look-ahead a player meets (140 frames, 2 mutations, 3 plans): a loaded weapon and a
// clear line to a standing enemy, whatever way the bot faces and aims at first, give a shot
// fired facing the enemy within a second.
TEST(FollowBot, TurnsAndFiresWithinASecondOnAClearLine)
{
    struct Case {
        int selfX, enemyX, enemyY;
        int direction, angle;  // the bot's facing (1 right) and aim at the start
    } const cases[] = {
        {60, 150, 76, 0, 32},   // enemy right, bot facing left and level
        {140, 50, 76, 1, 96},   // enemy left, bot facing right
        {40, 160, 52, 1, 100},  // enemy up on a ledge, bot aiming a little low
        {60, 150, 76, 1, 64},   // enemy right, bot facing it but aiming straight up
        {60, 150, 76, 1, 116},  // enemy right, bot aiming at its lowest
        {40, 160, 52, 0, 12},   // enemy up on a ledge, bot facing away at its lowest
    };
    for (const Case& c : cases) {
        aitest::Arena a(200, 100, 80);
        if (c.enemyY < 76)
            a.Fill(150, c.enemyY + 4, 200, 80, Rock);
        Worm& self = a.AddWorm(c.selfX, 76);
        Worm& enemy = a.AddWorm(c.enemyX, c.enemyY);
        self.direction = c.direction;
        self.aimingAngle = c.angle << 16;
        FollowAI bot = MakeBot(*a.settings, 140, 2, 3);
        int firedAt = -1;
        bool facing = false;
        for (int i = 0; i < 70 && firedAt < 0; ++i) {
            bot.Process(*a.game, self);
            enemy.controlStates = 0;
            a.game->ProcessFrame();
            if (a.stats->shots[0] > 0) {
                firedAt = i;
                facing = (self.pos.x < enemy.pos.x) == (self.direction != 0);
            }
        }
        EXPECT_GE(firedAt, 0) << "no shot in a second, case " << c.selfX << "," << c.angle;
        EXPECT_TRUE(facing) << "fired facing away, case " << c.selfX << "," << c.angle;
    }
}

// A shot fired facing away from a standing enemy in open ground cannot reach it: over three
// seconds, whichever way the bot starts, every shot it fires is fired facing the enemy.
TEST(FollowBot, FiresOnlyFacingAnEnemyInTheOpen)
{
    struct Case {
        int selfX, enemyX, direction, angle;
    } const cases[] = {
        {60, 150, 0, 32},  // enemy right, bot facing left
        {140, 50, 1, 96},  // enemy left, bot facing right
        {60, 150, 1, 64},  // facing it, aiming straight up
    };
    for (const Case& c : cases) {
        aitest::Arena a(200, 100, 80);
        Worm& self = a.AddWorm(c.selfX, 76);
        Worm& enemy = a.AddWorm(c.enemyX, 76);
        self.direction = c.direction;
        self.aimingAngle = c.angle << 16;
        FollowAI bot = MakeBot(*a.settings, 140, 2, 3);
        int shots = 0, away = 0;
        for (int i = 0; i < 210; ++i) {
            bot.Process(*a.game, self);
            enemy.controlStates = 0;
            enemy.health = enemy.MaxHealth();
            // A worm fires before it turns: its facing at the shot is the one before the frame.
            const bool facing = (self.pos.x < enemy.pos.x) == (self.direction != 0);
            a.game->ProcessFrame();
            if (a.stats->shots[0] > shots) {
                shots = a.stats->shots[0];
                away += facing ? 0 : 1;
            }
        }
        EXPECT_GT(shots, 0) << "case " << c.selfX << "," << c.angle;
        EXPECT_EQ(away, 0) << "shots fired facing away, case " << c.selfX << "," << c.angle;
    }
}

// Far from its goal the bot closes in, over a low mound: on the enemy in Kill'em All, into the
// zone in Holdazone, where it then holds it.
// Shots that burst on the enemy standing next to the bot: a small burst that reaches only the
// enemy is fired, one that reaches the bot about as hard is held.
TEST(FollowBot, HoldsAShotWhoseBlastReachesItself)
{
    struct Case {
        int range, damage;
        bool fires;
    } const cases[] = {
        {4, 10, true},
        {60, 40, false},
    };
    for (const Case& c : cases) {
        aitest::Arena a(200, 100, 80);
        for (WeaponType& w : a.common->weapons) {
            w.wormExplode = true;
            w.createOnExp = 1;
        }
        a.common->sobjects[1].detectRange = c.range;
        a.common->sobjects[1].damage = c.damage;
        Worm& self = a.AddWorm(80, 76);
        Worm& enemy = a.AddWorm(100, 76);
        self.direction = 1;
        self.aimingAngle = 32 << 16;
        FollowAI bot = MakeBot(*a.settings, 140, 2, 3);
        int selfHarm = 0, hits = 0;
        for (int i = 0; i < 140; ++i) {
            bot.Process(*a.game, self);
            enemy.controlStates = 0;
            const int32_t selfBefore = self.health, enemyBefore = enemy.health;
            a.game->ProcessFrame();
            selfHarm += std::max(selfBefore - self.health, 0);
            hits += enemy.health < enemyBefore ? 1 : 0;
            self.health = self.MaxHealth();
            enemy.health = enemy.MaxHealth();
        }
        if (c.fires)
            EXPECT_GT(hits, 0) << "range " << c.range << " shots " << a.stats->shots[0];
        else
            EXPECT_EQ(selfHarm, 0) << "range " << c.range;
    }
}

TEST(FollowBot, FarFromTheGoalMovesTowardsIt)
{
    for (int mode : {int(GMKillEmAll), int(GMHoldazone)}) {
        aitest::Arena a(480, 100, 80);
        a.settings->gameMode = mode;
        a.Fill(200, 72, 230, 80, Dirt);  // a low mound on the way
        Worm& self = a.AddWorm(30, 76);
        Worm& enemy = a.AddWorm(450, 76);
        if (mode == GMHoldazone) {
            a.game->zone[0] = 330;
            a.game->zone[1] = 50;
            a.game->zone[2] = 380;
            a.game->zone[3] = 84;
            a.game->zoneTimer = 1 << 20;
        }
        FollowAI bot = MakeBot(*a.settings, 140, 2, 3);
        const int startX = self.pos.x >> 16;
        int held = 0;
        for (int i = 0; i < 1400; ++i) {
            bot.Process(*a.game, self);
            enemy.controlStates = 0;
            enemy.health = enemy.MaxHealth();  // a target that stays, so the goal does
            a.game->ProcessFrame();
            held += a.game->zoneHolder == self.index ? 1 : 0;
            if (i == 279) {
                EXPECT_GT((self.pos.x >> 16) - startX, 60) << "mode " << mode << ": not on its way";
            }
        }
        if (mode == GMHoldazone) {
            EXPECT_GT(held, 100) << "never held the zone";
        } else {
            EXPECT_LT((enemy.pos.x - self.pos.x) >> 16, 100) << "still far from the enemy";
        }
    }
}

TEST(FollowBot, LevelFullOfRockNeitherHangsNorThrows)
{
    aitest::Arena a(120, 80, 0);
    Worm& self = a.AddWorm(30, 40);
    Worm& other = a.AddWorm(90, 40);
    FollowAI bot = MakeBot(*a.settings, 20, 1, 2);
    DumbTovakAI simple;
    for (int i = 0; i < 20; ++i) {
        ASSERT_NO_THROW(bot.Process(*a.game, self));
        ASSERT_NO_THROW(simple.Process(*a.game, other));
        ASSERT_NO_THROW(a.game->ProcessFrame());
    }
    EXPECT_EQ(bot.nav.Cost(bot.nav.CellAt(30, 40)), -1);
    for (const AiPlan& p : bot.plans)
        EXPECT_FALSE(p.actions.empty());
}

TEST(FollowBot, TinyLevelAndALoneWormAreHandled)
{
    aitest::Arena a(3, 3, 3);
    Worm& self = a.AddWorm(1, 1);
    FollowAI bot = MakeBot(*a.settings, 5, 1, 1);
    self.controlStates = kAiLeft;
    bot.Process(*a.game, self);  // no opponent: nothing to decide
    EXPECT_EQ(self.controlStates, kAiLeft);
    a.AddWorm(2, 2);
    for (int i = 0; i < 5; ++i) {
        bot.Process(*a.game, self);
        a.game->ProcessFrame();
    }
    SUCCEED();
}

TEST(FollowBot, HoldazoneGoalIsTheZone)
{
    aitest::Arena a(200, 100, 80);
    a.settings->gameMode = GMHoldazone;
    Worm& self = a.AddWorm(30, 76);
    a.AddWorm(170, 76);
    a.game->zone[0] = 90;
    a.game->zone[1] = 40;
    a.game->zone[2] = 110;
    a.game->zone[3] = 60;
    FollowAI bot = MakeBot(*a.settings, 10, 1, 1);
    bot.Process(*a.game, self);
    EXPECT_EQ(bot.nav.Cost(bot.nav.CellAt(100, 50)), 0);
}

TEST(FollowBot, SameGameSameDecisionsAndTheMatchGeneratorUntouched)
{
    auto run = [](std::vector<uint32_t>& controls) {
        aitest::Arena a(200, 100, 80);
        a.Fill(90, 40, 110, 80, Dirt);
        Worm& self = a.AddWorm(40, 76);
        a.AddWorm(160, 76);
        FollowAI bot = MakeBot(*a.settings, 20, 2, 3);
        for (int i = 0; i < 40; ++i) {
            Rand before = a.game->rand;
            bot.Process(*a.game, self);
            EXPECT_TRUE(a.game->rand == before) << "look-ahead runs on copies";
            controls.push_back(self.controlStates);
            a.game->ProcessFrame();
        }
        return a.game->ComputeChecksum();
    };
    std::vector<uint32_t> first, second;
    EXPECT_EQ(run(first), run(second));
    EXPECT_EQ(first, second);
}

TEST(FollowBot, TracesAreDrawnThroughTheDrawingHookWhenTracingIsOn)
{
    aitest::Arena a(200, 100, 80);
    a.settings->aiTraces = true;
    Worm* self = &a.AddWorm(40, 76);
    a.AddWorm(160, 76);
    auto bot = std::make_shared<FollowAI>(MakeBot(*a.settings, 10, 1, 1));
    self->ai = bot;
    bot->Process(*a.game, *self);
    ASSERT_FALSE(bot->traces.empty());
    for (const AiTracePoint& p : bot->traces) {
        EXPECT_LE(p.colour, 119);
        EXPECT_GE(p.colour, 104);
    }

    // The instance the front end installs into the drawing code.
    AiDebugDrawer drawer = &DrawWormAiDebug<Bitmap>;
    uint32_t palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = 0xff000000u | uint32_t(i);
    Bitmap b(60, 60);
    b.colours = palette;
    b.SetClip(0, 0, 30, 60);
    const int ox = -20, oy = -40;
    drawer(*a.game, *self, b, ox, oy);
    std::map<std::pair<int, int>, int> last;  // the later point at a pixel wins
    for (const AiTracePoint& p : bot->traces)
        if (b.InClip(p.x + ox, p.y + oy))
            last[{p.x + ox, p.y + oy}] = p.colour;
    EXPECT_FALSE(last.empty());
    for (auto [at, colour] : last)
        EXPECT_EQ(b.At(at.first, at.second), palette[colour]) << at.first << "," << at.second;
    for (int y = 0; y < 60; ++y)
        for (int x = 30; x < 60; ++x)
            ASSERT_EQ(b.At(x, y), 0u) << "outside the clip";
    self->ai.reset();

    a.settings->aiTraces = false;
    bot->Process(*a.game, *self);
    EXPECT_TRUE(bot->traces.empty());
}

// The look-ahead copy a bot keeps across frames, brought up to date from what changed, equals a
// fresh copy of the live game at every check of a match between two planners: pixels,
// materials, objects, worms and the generator. Also after pixels changed behind the change
// ring's back, and after more changes in one frame than the ring holds.
TEST(FollowBot, KeptLookAheadCopyEqualsAFreshCopy)
{
    enum Disturbance { None, BulkChange, RingOverflow };
    for (Disturbance disturbance : {None, BulkChange, RingOverflow}) {
        auto common = gametest::LoadBundledTc();
        gametest::TestMatch m(1009, 504, 350, common ? common : gametest::MakeTestCommon());
        Game& live = *m.game;
        FollowAI bots[2] = {MakeBot(*m.settings, 40, 1, 2), FollowAI(kFollowDefaultWeights, 2, false, 0)};
        m.Run(0, 100);
        for (int frame = 0; frame < 700; ++frame) {
            for (int i = 0; i < 2; ++i)
                bots[i].Process(live, *live.worms[size_t(i)]);
            live.ProcessFrame();
            if (frame == 350 && disturbance == BulkChange) {
                for (int x = 100; x < 300; ++x)
                    live.level.data[size_t(x + 200 * live.level.width)] = 0;
                live.level.UpdateMaterials(*live.common);
            } else if (frame == 350 && disturbance == RingOverflow) {
                for (int k = 0; k < 3; ++k)
                    for (int y = 0; y < 200; ++y)
                        for (int x = 0; x < 200; ++x)
                            live.level.SetPixel(x, y, uint8_t(k + 1), *live.common);
            }
            if (frame % 50 != 49)
                continue;
            const Game& kept = bots[0].PrepareScratch(live);
            Game fresh(live);
            fresh.DetachCopy(false);
            SCOPED_TRACE(testing::Message() << "disturbance " << disturbance << ", frame " << frame);
            ASSERT_EQ(kept.ComputeChecksum(), fresh.ComputeChecksum());
            ASSERT_EQ(gametest::StateDigest(kept), gametest::StateDigest(fresh));
            ASSERT_TRUE(kept.rand == live.rand);
            ASSERT_TRUE(kept.level.data == live.level.data);
            ASSERT_TRUE(kept.level.materials == live.level.materials);
            ASSERT_TRUE(kept.level.displayValid == live.level.displayValid);
        }
        EXPECT_GT(live.level.changeCount, 1000u) << "the match changed the level";
        EXPECT_GT(bots[0].PrepareScratch(live).level.changeCount, 1000u)
            << "the look-aheads changed their copy";
    }
}

}  // namespace
