// Explosions: damage fall-off, pushes, chains through objects and bonuses, flying dirt,
// shake and flash, and the animation afterwards.

#include <gtest/gtest.h>

#include "ObjectTestFixture.h"
#include "game/Bonus.h"
#include "game/NObject.h"
#include "game/SObject.h"
#include "game/Viewport.h"
#include "game/WObject.h"

using namespace fixture;

namespace {

// Sets off explosions of type 1 at chosen points and compares the results with exact numbers
// worked out from its range of 20, damage of 40 and push of 1000. The fixture sets these before
// the match starts and turns blood off; tests then adjust the types for their own case. Explode
// acts at once, so damage, pushes and chains are checked without running a frame, and only the
// animation test advances the game.
struct Blast : Match {
    Blast()
    {
        settings->blood = 0;
        SObjectType& s = common->sobjects[1];
        s.detectRange = 20;
        s.damage = 40;
        s.blowAway = 1000;
        Start();
    }
    void Explode(int x, int y, int owner = -1, WObject* source = nullptr)
    {
        SObject::Create(1, *game, x, y, owner, nullptr, source);
    }
    BonusObject& PlaceBonus(int x, int y)
    {
        BonusObject* b = game->bonuses.Allocate();
        b->x = x << 16;
        b->y = y << 16;
        b->timer = 1000;
        return *b;
    }
};

}  // namespace

// At (10, 10) k is (10 + 10) / 2 = 10, giving 20 damage. At (19, 0) k is (1 + 20) / 2, cut down to
// 10, again 20. At (20, 0) the formula would also give 20, but the range is exclusive on each
// axis, so the worm is missed.
TEST(Explosion, DamageFallsOffFromTheCentre)
{
    struct Case {
        int dx, dy, damage;
    };
    // k = (R - |dx| + R - |dy|) / 2, damage = k * 40 / 20.
    const Case cases[] = {{0, 0, 40},  {10, 0, 30}, {0, -10, 30}, {10, 10, 20},
                          {19, 0, 20}, {19, 19, 2}, {20, 0, 0}};
    for (const Case& c : cases) {
        Blast m;
        Worm& w = m.AddWorm(40 + c.dx, 30 + c.dy);
        m.Explode(40, 30);
        EXPECT_EQ(100 - w.health, c.damage) << c.dx << "," << c.dy;
    }
}

// Each axis is pushed by (20 - distance) * 1000 on its own. The right worm is 5 away in x and 0 in
// y, which gives 15000 sideways and the full 20000 upwards.
TEST(Explosion, PushesWormsAwayFromThePoint)
{
    Blast m;
    Worm& right = m.AddWorm(45, 30);
    Worm& left = m.AddWorm(35, 25);
    m.Explode(40, 30);
    EXPECT_EQ(right.vel.x, 15 * 1000);
    EXPECT_EQ(right.vel.y, -20 * 1000) << "dy 0 pushes up";
    EXPECT_EQ(left.vel.x, -15 * 1000);
    EXPECT_EQ(left.vel.y, -15 * 1000);
}

TEST(Explosion, FastWormIsNotPushedFurther)
{
    Blast m;
    Worm& w = m.AddWorm(45, 30);
    // The worm already moves right and up, the way the blast would push it, at 2 and 3 pixels a
    // frame. Both axes must stay exactly as they were.
    w.vel = {0x20000, -0x30000};
    m.Explode(40, 30);
    EXPECT_EQ(w.vel.x, 0x20000);
    EXPECT_EQ(w.vel.y, -0x30000);
}

TEST(Explosion, DeadWormIsPushedAndCountedButNotDamaged)
{
    Blast m;
    Worm& w = m.AddWorm(45, 30);
    w.health = 0;
    // The source object is optional; when given, it learns of the hit through hitRecorded, even
    // for a worm with no health left.
    WObject src{};
    m.Explode(40, 30, -1, &src);
    EXPECT_EQ(w.health, 0);
    EXPECT_NE(w.vel.x, 0);
    EXPECT_EQ(src.hitRecorded, 1);
}

TEST(Explosion, PushesAndChainsObjects)
{
    Blast m;
    WeaponType& chained = m.common->weapons[0];
    chained.affectByExplosions = true;
    chained.chainExplosion = true;
    chained.createOnExp = 2;
    WeaponType& pushed = m.common->weapons[1];
    pushed.affectByExplosions = true;
    m.common->weapons[2].affectByExplosions = false;

    WObject::Create(chained, *m.game, 0, {}, 0, {30 << 16, 30 << 16}, 0, nullptr);
    WObject* p = WObject::Create(pushed, *m.game, 0, {}, 0, {45 << 16, 30 << 16}, 0, nullptr);
    WObject* still =
        WObject::Create(m.common->weapons[2], *m.game, 0, {}, 0, {44 << 16, 30 << 16}, 0, nullptr);
    NObject* n = NObject::Create(m.common->nobjects[3], *m.game, {}, {40 << 16, 35 << 16}, 0, -1, nullptr);
    // The flag belongs to the type, so setting it after the object was created still counts.
    m.common->nobjects[3].affectByExplosions = true;

    m.Explode(40, 30);
    EXPECT_FALSE(m.game->wobjects.slots[0].used) << "chained object blew up";
    EXPECT_EQ(m.game->sobjects.count, 2u) << "its own explosion followed";
    // Objects get a third of the worm push. The division comes first and drops the fraction: 333 *
    // 15 is 4995, not 5000.
    const int32_t g = 1000 / 3;
    EXPECT_EQ(p->vx, g * 15);
    EXPECT_EQ(p->vy, 0) << "no vertical push at dy 0";
    EXPECT_EQ(still->vx, 0);
    EXPECT_EQ(n->vx, 0);
    EXPECT_EQ(n->vy, g * 15);
}

TEST(Explosion, BonusesInRangeGoOffInAChain)
{
    Blast m;
    // A reach of 8 covers the next bonus, 6 away, but not the one after it, 12 away, so the chain
    // has to pass through every box. Ten boxes and the first blast make 11 explosions.
    m.common->sobjects[0].detectRange = 8;
    m.common->sobjects[0].damage = 0;
    // A row of bonuses 6 pixels apart: only the first is in the blast's range.
    for (int i = 0; i < 10; ++i)
        m.PlaceBonus(55 + 6 * i, 10);
    m.PlaceBonus(40, 50);  // out of everyone's reach
    m.Explode(40, 10);
    EXPECT_EQ(m.game->bonuses.count, 1u);
    EXPECT_EQ(m.game->sobjects.count, 11u);
    EXPECT_EQ(LiveCount(m.game->bonuses), 1);
}

TEST(Explosion, ZeroDamageStillShakesFlashesDigsAndSetsOffBonuses)
{
    Blast m;
    SObjectType& s = m.common->sobjects[1];
    s.damage = 0;
    s.shake = 3;
    s.flash = 7;
    s.dirtEffect = 1;
    // The bonus at x 45 goes off 3 pixels from the worm, so its own explosion must be harmless
    // too, or it would spoil the health and velocity checks.
    m.common->sobjects[0].damage = 0;
    m.Fill(30, 20, 50, 40, Dirt);
    auto view = std::make_shared<Viewport>(ViewRect{0, 0, 158, 158}, 0);
    m.game->AddViewport(view);
    auto far = std::make_shared<Viewport>(ViewRect{0, 0, 20, 20}, 0);
    m.game->AddViewport(far);
    Worm& w = m.AddWorm(42, 30);
    m.PlaceBonus(45, 30);

    m.Explode(40, 30);
    EXPECT_EQ(view->shake, 3 << 16);
    EXPECT_EQ(far->shake, 0) << "the point is outside that view";
    EXPECT_EQ(m.game->screenFlash, 7);
    EXPECT_EQ(m.Pixel(40, 30), Dug) << "dug";
    EXPECT_EQ(m.game->bonuses.count, 0u);
    EXPECT_EQ(w.vel, IVec2{});
    EXPECT_EQ(w.health, 100);
    EXPECT_EQ(m.game->nobjects.count, 0u) << "no flying dirt";
}

TEST(Explosion, ThrowsDirtOfThePixelColours)
{
    Blast m;
    m.Fill(0, 0, 80, 60, Dirt);
    m.Explode(40, 30);
    // 21 x 21 dirt pixels, one in eight on average.
    EXPECT_GT(m.game->nobjects.count, 20u);
    EXPECT_LT(m.game->nobjects.count, 110u);
    for (size_t i = 0; i < m.game->nobjects.count; ++i) {
        EXPECT_EQ(m.game->nobjects.slots[i].type, &m.common->nobjects[2]);
        EXPECT_EQ(m.game->nobjects.slots[i].frame, Dirt);
    }
}

TEST(Explosion, AnimatesThenFrees)
{
    struct Case {
        int animDelay, numFrames, lifetime;
    };
    // A positive delay gives (numFrames + 1) * animDelay frames, so 2 and 3 last 8. A delay of
    // zero or less ends after one frame, however many animation frames the type has.
    for (Case c : {Case{2, 3, 8}, Case{1, 0, 1}, Case{0, 5, 1}, Case{-3, 5, 1}}) {
        Blast m;
        m.common->sobjects[1].animDelay = c.animDelay;
        m.common->sobjects[1].numFrames = c.numFrames;
        m.common->sobjects[1].damage = 0;
        m.Explode(40, 30);
        int frames = 0;
        // The limit of 100 turns an explosion that is never freed into a failed check instead of
        // an endless loop.
        while (m.game->sobjects.count > 0 && frames < 100) {
            m.Frames(1);
            ++frames;
        }
        EXPECT_EQ(frames, c.lifetime) << c.animDelay << " " << c.numFrames;
    }
}

TEST(Explosion, FullPoolOverwritesTheLastSlot)
{
    Blast m;
    m.common->sobjects[1].damage = 0;
    // The loop fills all 700 slots. One more explosion must reuse slot 699 and leave the count
    // alone; its corner, (-3, -1), shows that the newest one took the slot.
    for (int i = 0; i < 700; ++i)
        m.Explode(i % 80, 30);
    EXPECT_EQ(m.game->sobjects.count, 700u);
    m.Explode(5, 7);
    EXPECT_EQ(m.game->sobjects.count, 700u);
    EXPECT_EQ(m.game->sobjects.slots[699].x, 5 - 8);
    EXPECT_EQ(m.game->sobjects.slots[699].y, 7 - 8);
}
