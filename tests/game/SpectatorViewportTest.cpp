/*
 * Puts worms into a real Game, lets a spectator camera process one frame and compares the zoom,
 * position, banner and shake left in its fields. The level size and the worms have to be in place
 * before Process, since the camera is worked out from them. Positions are level pixels, while zoom
 * and shake are 16.16 fixed point.
 */
#include <gtest/gtest.h>

#include <memory>

#include "config/Settings.h"
#include "game/Game.h"
#include "game/SpectatorViewport.h"
#include "game/Worm.h"
#include "tc/Common.h"

namespace {

struct SpectatorFixture : ::testing::Test {
    std::shared_ptr<Common> common = std::make_shared<Common>();
    // Members initialise in declaration order, so common must stay above game, which is built from
    // it.
    Game game{common, std::make_shared<Settings>(), nullptr, false, 1u};
    SpectatorViewport view{ViewRect{0, 0, 640, 400}};

    void Level(int w, int h) { game.level.Resize(w, h); }
    // The index is read before the insert, so the first worm gets 0 and the next 1, matching its
    // place in game.worms.
    Worm& AddWorm(int px, int py)
    {
        auto w = std::make_shared<Worm>();
        w->pos = {px << 16, py << 16};
        w->index = static_cast<int32_t>(game.worms.size());
        game.AddWorm(w);
        return *w;
    }
};

TEST_F(SpectatorFixture, NewView)
{
    SpectatorViewport v{ViewRect{0, 0, 640, 400}};
    EXPECT_EQ(v.centerX, 320);
    EXPECT_EQ(v.centerY, 200);
    EXPECT_EQ(v.wormIdx, 0);
    EXPECT_EQ(v.bannerY, -8);
    EXPECT_EQ(v.zoom, SpectatorViewport::kZoomOne);
    EXPECT_EQ(v.renderWidth, 640);
    EXPECT_EQ(v.renderHeight, 400);
    EXPECT_EQ(v.prevBannerY, -8);
    EXPECT_EQ(v.prevRenderWidth, -1);
    EXPECT_EQ(v.rand, Rand(4919));
    EXPECT_EQ(v.offscreen, nullptr);
    EXPECT_EQ(v.GetKind(), Viewport::Kind::Spectator);
}

TEST_F(SpectatorFixture, ZoomKeepsTheWormsInSightBetweenTheWholeLevelAndOnePixel)
{
    struct Case {
        const char* name;
        int levelW, levelH;
        int ax, ay, bx, by;  // the two worms
        int zoom;            // 16.16
        int x, y;
    };
    // A span is the worms' distance plus 120. Far apart: 1000 + 120 = 1120 wide, centred on 600,
    // so x = 600 - 560 = 40 and y = 500 - 350 = 150. In the small level 640 / 200 = 3.2 is below
    // 400 / 100 = 4, so the width decides the zoom.
    const Case cases[] = {
        // Spans of 120 at one spot: at most one screen pixel per level pixel.
        {"same spot, big level", 2000, 2000, 1000, 1000, 1000, 1000, 65536, 680, 800},
        // Far apart across: 640 / 1120 screen pixels per level pixel, the view 1120 x 700.
        {"far apart", 2000, 2000, 100, 500, 1100, 500, (640 << 16) / 1120, 40, 150},
        // Never smaller than the whole level fitting the surface.
        {"opposite corners", 1000, 1000, 0, 0, 999, 999, (400 << 16) / 1000, 0, 0},
        // A level smaller than the surface: exactly the zoom that fits it.
        {"small level", 200, 100, 20, 20, 180, 80, (640 << 16) / 200, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The game and the view are reused across cases, so the worms of the previous case must go
        // first.
        game.ClearWorms();
        Level(c.levelW, c.levelH);
        AddWorm(c.ax, c.ay);
        AddWorm(c.bx, c.by);
        view.Process(game);
        EXPECT_EQ(view.zoom, c.zoom);
        EXPECT_EQ(view.x, c.x);
        EXPECT_EQ(view.y, c.y);
        EXPECT_GE(view.maxX, 0);
        EXPECT_EQ(view.maxX, std::max(c.levelW - view.ViewWidth(), 0));
    }
}

TEST_F(SpectatorFixture, RenderSizeOfTheLastDrawSetsTheZoom)
{
    Level(2000, 2000);
    AddWorm(100, 500);
    AddWorm(1100, 500);
    view.renderWidth = 320;
    view.renderHeight = 200;
    view.Process(game);
    EXPECT_EQ(view.zoom, (320 << 16) / 1120);
    EXPECT_EQ(view.ViewWidth(), 1120);
}

TEST_F(SpectatorFixture, ShakeUsesTheViewsOwnGenerator)
{
    Level(2000, 2000);
    AddWorm(1000, 1000);
    Rand before = game.rand;
    view.shake = 3 << 16;
    view.Process(game);
    Rand expected(4919);
    // The high half of draw * 6 is 0 to 5, so the offset is -3 to 2; x takes the first draw and y
    // the second.
    int dx = static_cast<int>((uint64_t(expected()) * 6) >> 32) - 3;
    int dy = static_cast<int>((uint64_t(expected()) * 6) >> 32) - 3;
    EXPECT_EQ(view.x, 680 + dx);
    EXPECT_EQ(view.y, 800 + dy);
    EXPECT_EQ(view.rand, expected);
    EXPECT_EQ(game.rand, before);

    // Less than a whole pixel of amplitude moves nothing.
    SpectatorViewport calm{ViewRect{0, 0, 640, 400}};
    calm.shake = 65535;
    calm.Process(game);
    EXPECT_EQ(calm.x, 680);
    EXPECT_EQ(calm.rand, Rand(4919));
}

TEST_F(SpectatorFixture, BannerHidesAtTheDeathOfEitherOfTheFirstTwoWorms)
{
    Level(504, 350);
    for (int i = 0; i < 3; ++i)
        AddWorm(100, 100);
    for (int dead : {0, 1, 2}) {
        // Clearing all timers leaves one fresh death per round; for worm 2 the preset banner
        // position 2 must survive.
        for (auto& w : game.worms)
            w->killedTimer = 0;
        game.worms[size_t(dead)]->killedTimer = Worm::kStartKilledTimer;
        view.bannerY = 2;
        view.Process(game);
        EXPECT_EQ(view.bannerY, dead < 2 ? -8 : 2) << dead;
    }
}

TEST_F(SpectatorFixture, CopiesKeepTheCameraButNotThePicture)
{
    view.zoom = 12345;
    view.prevRenderWidth = 320;
    // A non-null pointer is enough, since the copies are just compared with null; the empty
    // deleter keeps the shared_ptr from deleting the view.
    view.offscreen = std::shared_ptr<Bitmap>(reinterpret_cast<Bitmap*>(&view), [](Bitmap*) {});
    std::shared_ptr<Viewport> copy = view.Clone();
    auto* s = dynamic_cast<SpectatorViewport*>(copy.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->zoom, 12345);
    EXPECT_EQ(s->prevRenderWidth, 320);
    EXPECT_EQ(s->offscreen, nullptr);
    SpectatorViewport assigned{ViewRect{}};
    assigned = view;
    EXPECT_EQ(assigned.zoom, 12345);
    EXPECT_EQ(assigned.offscreen, nullptr);
    view.offscreen.reset();
}

}  // namespace
