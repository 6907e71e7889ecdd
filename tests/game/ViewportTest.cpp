/*
 * Steps a player camera that follows one worm and compares where it ends up. The fixture puts a
 * visible worm with 100 health and a 158 x 158 view into a 504 x 350 level, so the largest camera
 * position is 504 - 158 = 346 across and 350 - 158 = 192 down. Tests change the shared worm or the
 * view's fields, call Process and read the view back. Camera positions are whole level pixels,
 * whereas worm positions and shake are 16.16 fixed point.
 */
#include <gtest/gtest.h>

#include <memory>

#include "config/Settings.h"
#include "game/Game.h"
#include "game/Viewport.h"
#include "game/Worm.h"
#include "tc/Common.h"

namespace {

struct ViewportFixture : ::testing::Test {
    std::shared_ptr<Common> common = std::make_shared<Common>();
    Game game{common, std::make_shared<Settings>(), nullptr, false, 1u};
    std::shared_ptr<Worm> worm = std::make_shared<Worm>();
    Viewport view{ViewRect{0, 0, 158, 158}, 0};

    ViewportFixture()
    {
        game.level.Resize(504, 350);
        game.AddWorm(worm);
        worm->visible = true;
        worm->killedTimer = 0;
        worm->health = 100;
    }
    void Place(int px, int py) { worm->pos = {px << 16, py << 16}; }
};

TEST_F(ViewportFixture, NewPlayerView)
{
    // The rect gives edges, not a size: 318 - 160 = 158 wide, hence centre 79 wherever the view
    // sits on the surface.
    Viewport v{ViewRect{160, 0, 318, 158}, 1};
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.shake, 0);
    EXPECT_EQ(v.centerX, 79);
    EXPECT_EQ(v.centerY, 79);
    EXPECT_EQ(v.wormIdx, 1);
    EXPECT_EQ(v.bannerY, -8);
    EXPECT_EQ(v.rect, (ViewRect{160, 0, 318, 158}));
    EXPECT_EQ(v.rand, Rand(4919));
}

TEST_F(ViewportFixture, CameraStep)
{
    struct Case {
        const char* name;
        int px, py;  // worm pixel position
        bool visible;
        int killedTimer, health;
        int steerCount, steerSumX, steerSumY;
        int startX, startY;  // camera before the step
        int x, y;            // camera after
    };
    // Following puts the worm at the centre: 200 - 79 = 121. Steered shots replace the worm by
    // their average, 300 / 2 - 79 = 71. A glide moves 4 pixels per axis, 100 to 104, unless the
    // target is nearer, as with 181 - 79 = 102.
    const Case cases[] = {
        {"follows a visible worm", 200, 150, true, 0, 100, 0, 0, 0, 0, 0, 121, 71},
        {"clamped at the top-left", 10, 10, true, 0, 100, 0, 0, 0, 50, 50, 0, 0},
        {"clamped at the bottom-right", 503, 349, true, 0, 100, 0, 0, 0, 0, 0, 346, 192},
        {"follows steered shots", 10, 10, true, 0, 100, 2, 300, 500, 0, 0, 71, 171},
        {"glides to a waiting worm", 300, 200, false, 0, 100, 0, 0, 0, 100, 60, 104, 64},
        {"glide stops at the target", 181, 141, false, -3, 100, 0, 0, 0, 100, 60, 102, 62},
        {"jumps to a dead worm", 300, 200, false, 40, 0, 0, 0, 0, 0, 0, 221, 121},
        {"stays while health is left", 300, 200, false, 40, 10, 0, 0, 0, 5, 6, 5, 6},
    };
    for (const Case& c : cases) {
        Place(c.px, c.py);
        worm->visible = c.visible;
        worm->killedTimer = c.killedTimer;
        worm->health = c.health;
        worm->steerableCount = c.steerCount;
        worm->steerableSumX = c.steerSumX;
        worm->steerableSumY = c.steerSumY;
        view.x = c.startX;
        view.y = c.startY;
        view.Process(game);
        EXPECT_EQ(view.maxX, 346) << c.name;
        EXPECT_EQ(view.maxY, 192) << c.name;
        EXPECT_EQ(view.x, c.x) << c.name;
        EXPECT_EQ(view.y, c.y) << c.name;
    }
}

TEST_F(ViewportFixture, BannerResetsOnlyAtTheFrameOfDeath)
{
    worm->visible = false;
    worm->health = 0;
    view.bannerY = 2;
    worm->killedTimer = 149;
    view.Process(game);
    EXPECT_EQ(view.bannerY, 2);
    worm->killedTimer = Worm::kStartKilledTimer;
    view.Process(game);
    EXPECT_EQ(view.bannerY, -8);
}

TEST_F(ViewportFixture, LevelSmallerThanTheViewKeepsANegativeMax)
{
    game.level.Resize(100, 60);
    Place(50, 30);
    view.Process(game);
    EXPECT_EQ(view.maxX, -58);
    EXPECT_EQ(view.maxY, -98);
    // Following gives 50 - 79 = -29, the zero limit lifts it to 0, and the upper limit, applied
    // last, brings it to -58; the other order would end at 0.
    EXPECT_EQ(view.x, -58);
    EXPECT_EQ(view.y, -98);
}

TEST_F(ViewportFixture, ShakeUsesOnlyWholePixelsAndTheViewsOwnGenerator)
{
    Place(200, 150);
    const Rand gameRandBefore = game.rand;
    view.shake = 65535;
    view.Process(game);
    EXPECT_EQ(view.x, 121);
    EXPECT_EQ(view.y, 71);
    EXPECT_EQ(view.rand, Rand(4919));  // no draw for less than a pixel

    view.shake = 3 << 16;
    Rand expected(4919);
    uint32_t r1 = expected(), r2 = expected();
    int dx = static_cast<int>((uint64_t(r1) * 6) >> 32) - 3;
    int dy = static_cast<int>((uint64_t(r2) * 6) >> 32) - 3;
    view.Process(game);
    EXPECT_EQ(view.x, 121 + dx);
    EXPECT_EQ(view.y, 71 + dy);
    EXPECT_EQ(view.rand, expected);
    EXPECT_EQ(view.rand.last, r2);
    EXPECT_EQ(game.rand, gameRandBefore);

    // Offsets stay in [-a, a) over many frames.
    view.shake = 5 << 16;
    for (int i = 0; i < 500; ++i) {
        // The base is worked out anew from the worm, so offsets do not add up from frame to frame.
        view.Process(game);
        EXPECT_GE(view.x, 121 - 5);
        EXPECT_LT(view.x, 121 + 5);
        EXPECT_GE(view.y, 71 - 5);
        EXPECT_LT(view.y, 71 + 5);
    }
}

TEST_F(ViewportFixture, InvalidWormIndexOnlyClamps)
{
    // No worm has this index, so there is nothing to follow and the preset position is just
    // brought into 0 to 346 and 0 to 192.
    view.wormIdx = 7;
    view.x = -20;
    view.y = 1000;
    view.Process(game);
    EXPECT_EQ(view.x, 0);
    EXPECT_EQ(view.y, 192);
    view.wormIdx = -1;
    view.Process(game);
    EXPECT_EQ(view.y, 192);
}

TEST_F(ViewportFixture, ShakeAreaAndCloneKeepTheState)
{
    view.x = 10;
    view.y = 20;
    EXPECT_TRUE(view.Sees(11, 21));
    EXPECT_FALSE(view.Sees(10, 21));  // strictly inside
    EXPECT_FALSE(view.Sees(168, 21));
    EXPECT_TRUE(view.Sees(167, 177));
    view.RaiseShake(2);
    EXPECT_EQ(view.shake, 2 << 16);
    view.RaiseShake(1);
    EXPECT_EQ(view.shake, 2 << 16);
    // One draw moves the generator off its seed, so the comparison below shows that the copy
    // carries the current state.
    view.rand();
    std::shared_ptr<Viewport> copy = view.Clone();
    EXPECT_EQ(copy->x, 10);
    EXPECT_EQ(copy->shake, 2 << 16);
    EXPECT_EQ(copy->rand, view.rand);
    EXPECT_EQ(copy->GetKind(), Viewport::Kind::Player);
}

}  // namespace
