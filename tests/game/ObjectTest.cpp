// Non-weapon objects (splinters, blood, dirt) and falling pixel particles.

#include <gtest/gtest.h>

#include "ObjectTestFixture.h"
#include "game/BObject.h"
#include "game/NObject.h"

using namespace fixture;

namespace {

// A match on the default level of 80x60 pixels. Type hands out a reference to the shared type
// record, so tests set its fields before they create objects from it.
struct Objects : Match {
    Objects() { Start(); }
    NObjectType& Type(int i = 3) { return common->nobjects[static_cast<size_t>(i)]; }
    // Takes the position in whole pixels but the velocity in raw 16.16 units: 65536 is one pixel a
    // frame. Colour 0 and owner -1 stand for none given.
    NObject& Make(int x, int y, int vx, int vy, int type = 3, int colour = 0, int owner = -1)
    {
        return *NObject::Create(Type(type), *game, {vx, vy}, {x << 16, y << 16}, colour, owner, nullptr);
    }
};

}  // namespace

TEST(NObjectCreate, FrameTimerAndDirectedLaunch)
{
    Objects m;
    NObjectType& t = m.Type();
    t.colorBullets = 44;
    EXPECT_EQ(m.Make(10, 10, 0, 0, 3, 0).frame, 44) << "colour 0 takes colorBullets";
    EXPECT_EQ(m.Make(10, 10, 0, 0, 3, 12).frame, 12);
    t.startFrame = 5;
    t.numFrames = 3;
    t.timeToExplo = 100;
    t.timeToExploV = 10;
    // The launch is random, so 20 objects are sampled. The timer is 100 less a random 0 to 9, that
    // is 91 to 100.
    for (int i = 0; i < 20; ++i) {
        NObject& n = m.Make(10, 10, 0, 0);
        EXPECT_GE(n.frame, 0);
        EXPECT_LE(n.frame, 3);
        EXPECT_GT(n.timer, 90);
        EXPECT_LE(n.timer, 100);
    }

    // Directed: speed 100 along angle 96 (right), then moved once.
    NObjectType& d = m.Type(4);
    d.speed = 100;
    // Direction 96 is (65536, 0) in the sine table, and speed 100 keeps that at one pixel a frame.
    // The extra velocity is added as it is, giving vy = 1000, and the first move has already been
    // made on return.
    NObject* n = NObject::CreateDirected(d, *m.game, 96, {0, 1000}, {20 << 16, 20 << 16}, 0, -1, nullptr);
    EXPECT_EQ(n->vx, 65536);
    EXPECT_EQ(n->vy, 1000);
    EXPECT_EQ(n->x, 21 << 16);
    EXPECT_EQ(n->y, (20 << 16) + 1000);
}

TEST(NObjectMove, BouncesOffTheGround)
{
    Objects m;
    m.Fill(0, 40, 80, 60, Rock);
    m.Type().bounce = 50;
    NObject& n = m.Make(20, 38, 10000, 65536);
    // Bounce 50 turns vy around and halves it, 65536 to -32768. The other axis keeps four fifths,
    // 10000 to 8000.
    m.Frames(1);
    EXPECT_EQ(n.vy, -32768);
    EXPECT_EQ(n.vx, 8000);
}

TEST(NObjectMove, KeptInsideTheLevel)
{
    struct Case {
        int x, y, vx, vy;
        int32_t ex, ey;
    };
    // Each object would overshoot an edge: 78 + 5 is 83 and is held at column 79, 58 + 5 is held
    // at row 59, and 1 - 5 is held at 0.
    const Case cases[] = {
        {78, 30, 5 << 16, 0, 79 << 16, 30 << 16},
        {30, 58, 0, 5 << 16, 30 << 16, 59 << 16},
        {1, 30, -5 << 16, 0, 0, 30 << 16},
    };
    for (const Case& c : cases) {
        Objects m;
        NObject& n = m.Make(c.x, c.y, c.vx, c.vy);
        m.Frames(1);
        EXPECT_EQ(n.x, c.ex) << c.x << "," << c.y;
        EXPECT_EQ(n.y, c.ey) << c.x << "," << c.y;
        EXPECT_TRUE(m.game->level.Inside(n.x >> 16, n.y >> 16));
    }
}

TEST(NObjectMove, LandingStampsItsSpriteAndBlowsUp)
{
    Objects m;
    m.Fill(0, 40, 80, 60, Dirt);
    m.Fill(0, 43, 80, 60, Rock);
    NObjectType& t = m.Type();
    t.explGround = true;
    t.drawOnMap = true;
    t.startFrame = 2;
    // With no extra frames the sprite is certain to be startFrame, the one painted below.
    t.numFrames = 0;
    t.createOnExp = 2;
    t.splinterAmount = 3;
    t.splinterType = 4;
    for (int i = 0; i < 49; ++i)
        m.common->smallSprites.Sprite(2)[i] = 60;
    // Two pixels a frame take it from row 38 to row 40. The 7x7 stamp centred there covers rows 37
    // to 43, so row 43 is its last and row 44 stays rock.
    m.Make(20, 38, 0, 2 << 16);
    m.Frames(1);
    EXPECT_EQ(m.game->sobjects.count, 1u);
    EXPECT_EQ(m.game->nobjects.count, 3u) << "the splinters replace it";
    EXPECT_EQ(m.Pixel(20, 38), 60) << "over background: as it is";
    EXPECT_EQ(m.Pixel(20, 41), 60) << "over dirt: as it is";
    EXPECT_EQ(m.Pixel(20, 43), 63) << "over rock: colour + 3";
    EXPECT_EQ(m.Pixel(20, 44), Rock) << "outside the 7x7 sprite";
}

TEST(NObjectHit, DamagesAWormAndIsDestroyedOnce)
{
    Objects m;
    Worm& a = m.AddWorm(30, 30);
    Worm& b = m.AddWorm(30, 30);  // two worms on one spot: the object is freed at the first
    NObjectType& t = m.Type();
    t.hitDamage = 7;
    t.wormDestroy = true;
    // One frame moves it from x = 29 to 30, onto both worms.
    m.Make(29, 30, 65536, 0, 3, 0, -1);
    m.Frames(1);
    EXPECT_EQ(a.health, 93);
    EXPECT_EQ(b.health, 100);
    EXPECT_EQ(m.game->nobjects.count, 0u);
    EXPECT_EQ(LiveCount(m.game->nobjects), 0);
}

TEST(NObjectHit, WormExplodeBlowsUp)
{
    Objects m;
    Worm& a = m.AddWorm(30, 30);
    NObjectType& t = m.Type();
    t.hitDamage = 5;
    t.blowAway = 100;
    // wormDestroy is left unset, so the removal checked below comes from the explosion alone.
    t.wormExplode = true;
    t.createOnExp = 2;
    m.Make(29, 30, 65536, 0);
    m.Frames(1);
    EXPECT_EQ(a.health, 95);
    EXPECT_EQ(m.game->nobjects.count, 0u);
    EXPECT_EQ(m.game->sobjects.count, 1u);
}

TEST(NObjectPool, FullPoolOverwritesSlot599)
{
    Objects m;
    for (int i = 0; i < 600; ++i)
        m.Make(10, 10, 0, 0);
    // The pool holds 600, so this is one too many. It reuses the last slot and the count stays at
    // 600.
    NObject& last = m.Make(33, 44, 0, 0);
    EXPECT_EQ(&last, &m.game->nobjects.slots[599]);
    EXPECT_EQ(m.game->nobjects.count, 600u);
}

TEST(Particles, FallAndStickByMaterial)
{
    struct Case {
        uint8_t ground;
        int base;
    };
    for (Case c : {Case{Dirt, DirtBlood}, Case{Rock, RockBlood}, Case{Dug, BloodLand}}) {
        Objects m;
        // A single row of the ground under test lies on rock, so the stain is expected in row 40,
        // ten rows below the start.
        m.Fill(0, 40, 80, 41, c.ground);
        m.Fill(0, 41, 80, 60, Rock);
        BObject::Create(*m.game, {20 << 16, 30 << 16}, {0, 0});
        ASSERT_EQ(m.game->particleCount, 1u);
        const int colour = m.game->particles[0].colour;
        EXPECT_GE(colour, BloodColour);
        EXPECT_LE(colour, BloodColour + 1);
        int frames = 0;
        // The limit ends the loop for a particle that does not land; the count check after it then
        // fails.
        while (m.game->particleCount > 0 && frames < 200) {
            m.Frames(1);
            ++frames;
        }
        EXPECT_EQ(m.game->particleCount, 0u);
        const uint8_t p = m.Pixel(20, 40);
        EXPECT_GE(p, c.base) << int(c.ground);
        EXPECT_LE(p, c.base + 2) << int(c.ground);
    }
}

TEST(Particles, LeavingTheLevelPaintsNothing)
{
    Objects m;
    auto before = m.game->level.data;
    // From 78 at three pixels a frame it is at 81 after one frame, past the last column, 79.
    BObject::Create(*m.game, {78 << 16, 30 << 16}, {3 << 16, 0});
    m.Frames(1);
    EXPECT_EQ(m.game->particleCount, 0u);
    EXPECT_EQ(m.game->level.data, before);
}

TEST(Particles, FullListOverwritesTheLastEntry)
{
    Objects m;
    m.game->particleCapacity = 2;
    m.game->particles.assign(2, BObject{});
    BObject::Create(*m.game, {10 << 16, 10 << 16}, {});
    BObject::Create(*m.game, {11 << 16, 10 << 16}, {});
    // The list is full at two, so this replaces the entry at x = 11 and leaves the first one
    // alone.
    BObject::Create(*m.game, {12 << 16, 10 << 16}, {});
    EXPECT_EQ(m.game->particleCount, 2u);
    EXPECT_EQ(m.game->particles[0].x, 10 << 16);
    EXPECT_EQ(m.game->particles[1].x, 12 << 16);
}

TEST(Particles, BloodTrailDropsPixels)
{
    Objects m;
    m.Fill(0, 50, 80, 60, Dirt);
    NObjectType& t = m.Type();
    t.bloodTrail = true;
    t.bloodTrailDelay = 1;
    t.gravity = 0;
    m.Make(5, 20, 65536, 0);
    // Without gravity the object flies level and reaches the right edge after 74 frames. The rest
    // of the 150 lets dropped pixels fall the 30 rows to the dirt.
    m.Frames(150);
    int stained = 0;
    for (int x = 0; x < 80; ++x)
        stained += m.Pixel(x, 50) >= DirtBlood && m.Pixel(x, 50) <= DirtBlood + 2;
    EXPECT_GT(stained, 10) << "pixels fell from the trail and stuck to the dirt";
}
