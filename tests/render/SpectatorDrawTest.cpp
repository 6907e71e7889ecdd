#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "DrawTestTc.h"
#include "game/SpectatorViewport.h"
#include "render/SpectatorDraw.h"

namespace {

using namespace drawtest;

// The drawing test match with a spectator view, drawn into a 640x400 surface.
struct SpectatorDrawFixture : ::testing::Test {
    Match m;
    ScreenSurface surface;
    Game& game = *m.game;
    std::shared_ptr<SpectatorViewport> view = std::make_shared<SpectatorViewport>(ViewRect{0, 0, 640, 400});

    SpectatorDrawFixture()
    {
        PrepareSurface(surface, *m.common, false);
        surface.Resize(640, 400);
        game.AddSpectatorViewport(view);
        view->Process(game);
    }

    void Draw(int state = 2) { DrawSpectatorViewport(*view, game, surface, state, false); }
    int At(int x, int y) const { return ClassicIndex(surface.bitmap, x, y); }
    // The largest x in rows y1..y2-1 holding `colour`, -1 when none.
    int RightmostOf(int colour, int y1, int y2) const
    {
        int best = -1;
        for (int y = y1; y < y2; ++y)
            for (int x = 0; x < surface.Width(); ++x)
                if (At(x, y) == colour)
                    best = std::max(best, x);
        return best;
    }
    // The largest x in x1..x2-1, rows y1..y2-1, holding `colour`; -1 when none.
    int RightmostIn(int colour, int x1, int x2, int y1, int y2) const
    {
        int best = -1;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                if (At(x, y) == colour)
                    best = std::max(best, x);
        return best;
    }
    int RunFrom(int x, int y, int colour) const
    {
        int n = 0;
        while (x + n < surface.Width() && At(x + n, y) == colour)
            ++n;
        return n;
    }
};

TEST_F(SpectatorDrawFixture, TheDefaultLevelIsScaledUpToFitTheHeightAndCentred)
{
    // 400 / 350 screen pixels per level pixel: the whole 504 x 350 level, 576 x 400 on screen.
    ASSERT_EQ(view->zoom, (400 << 16) / 350);
    Draw();
    ASSERT_NE(view->offscreen, nullptr);
    EXPECT_EQ(view->offscreen->width, 504);
    EXPECT_EQ(view->offscreen->height, 350);
    EXPECT_EQ(view->renderWidth, 640);
    // Black borders of 32 columns, the level's top-left pixel (dirt 12) right after.
    EXPECT_EQ(At(31, 0), 0);
    EXPECT_EQ(At(32, 0), kDirt);
    EXPECT_EQ(At(640 - 32, 0), 0);
}

TEST_F(SpectatorDrawFixture, AZoomBelowOneDrawsTheScaledWorldDirectly)
{
    game.level.Resize(2000, 1400);
    for (int y = 0; y < 1400; ++y)
        for (int x = 0; x < 2000; ++x)
            game.level.data[size_t(x) + size_t(y) * 2000] =
                static_cast<uint8_t>(10 + (x / 100 + y / 100) % 8);
    game.level.UpdateMaterials(*m.common);
    m.worms[0]->pos = {300 << 16, 700 << 16};
    m.worms[1]->pos = {1500 << 16, 700 << 16};
    view->Process(game);
    const double zoom = view->zoom / 65536.0;
    ASSERT_LT(zoom, 1.0);
    Draw();
    const Bitmap& off = *view->offscreen;
    // The picture is made at screen size and copied as it is.
    EXPECT_EQ(off.width, static_cast<int>(std::lround(view->ViewWidth() * zoom)));
    EXPECT_LE(off.width, 640);
    int bx = (640 - off.width) / 2, by = (400 - off.height) / 2;
    for (int j : {5, 100, 333}) {
        int lx = view->x + static_cast<int>(static_cast<float>(j) / static_cast<float>(zoom));
        int ly = view->y + static_cast<int>(static_cast<float>(40) / static_cast<float>(zoom));
        EXPECT_EQ(At(bx + j, by + 40), 10 + (lx / 100 + ly / 100) % 8) << j;
    }
}

TEST_F(SpectatorDrawFixture, DirectPresentationHandsOverThePictureAndClearsOnlyTheHudBands)
{
    surface.spectatorActive = true;
    surface.bitmap.Clear(99);
    Draw();
    // A first draw clears the whole overlay to transparent and asks for a whole upload.
    EXPECT_EQ(surface.bitmap.At(320, 100), 0u);
    EXPECT_TRUE(surface.fullUpload);
    EXPECT_EQ(surface.levelPicture, view->offscreen.get());
    EXPECT_EQ(surface.levelPictureWidth, 504);
    EXPECT_EQ(surface.levelPictureHeight, 350);
    EXPECT_EQ(surface.levelDestX, 32);
    EXPECT_EQ(surface.levelDestY, 0);
    EXPECT_EQ(surface.levelDestWidth, 576);
    EXPECT_EQ(surface.levelDestHeight, 400);

    // The same size again: only rows 360..400 and 164..172 are cleared.
    surface.bitmap.Clear(99);
    Draw();
    EXPECT_FALSE(surface.fullUpload);
    ASSERT_EQ(surface.dirtyRangeCount, 2);
    EXPECT_EQ(surface.dirtyRowStart[0], 360);
    EXPECT_EQ(surface.dirtyRowCount[0], 40);
    EXPECT_EQ(surface.dirtyRowStart[1], 164);
    EXPECT_EQ(surface.dirtyRowCount[1], 8);
    EXPECT_EQ(At(320, 100), 99);
    EXPECT_EQ(surface.bitmap.At(320, 170), 0u);
    EXPECT_EQ(surface.bitmap.At(320, 399), 0u);

    // A banner on its way adds its rows: from the lower of the two positions to 9 below the higher.
    view->bannerY = 0;
    Draw();
    ASSERT_EQ(surface.dirtyRangeCount, 3);
    EXPECT_EQ(surface.dirtyRowStart[2], 0);
    EXPECT_EQ(surface.dirtyRowCount[2], 9);

    // A new render size clears the whole overlay again.
    surface.Resize(800, 600);
    surface.bitmap.Clear(99);
    Draw();
    EXPECT_TRUE(surface.fullUpload);
    EXPECT_EQ(surface.bitmap.At(400, 100), 0u);
}

TEST_F(SpectatorDrawFixture, HudColumnsFollowTheRenderWidth)
{
    for (int width : {640, 800}) {
        surface.Resize(width, 400);
        Draw();
        const int H = 400;
        EXPECT_EQ(RunFrom(0, H - 39, 244), 100) << width;
        // The second worm's HUD stays 102 pixels from the right edge.
        EXPECT_EQ(RunFrom(width - 102, H - 39, 244), 100) << width;
        // Name boxes: 8 x 8 of colour 7 from one pixel left of the column.
        EXPECT_EQ(At(width - 103, H - 8), 7) << width;
        EXPECT_EQ(At(width - 102, H - 7), 44) << width;
    }
}

TEST_F(SpectatorDrawFixture, WeaponListsShowOnlyWhileTheMatchRuns)
{
    // Slot 0 of each worm: the gun with 5 of 10 shots, a bar 30 wide in colour 250 under its
    // name; slot 1 the laser with 5 of 20, 15 wide in colour 247.
    const int first = 320 - 15 - 90, second = 320 - 15 + 60;
    Draw(2);
    EXPECT_EQ(RightmostIn(250, first, first + 60, 360, 365), first + 29);
    EXPECT_EQ(RightmostIn(250, second, second + 60, 360, 365), second + 29);
    EXPECT_EQ(RightmostIn(247, first, first + 60, 368, 373), first + 14);
    EXPECT_NE(RightmostIn(187, first, first + 60, 360, 368), -1);  // the current weapon's name
    EXPECT_NE(RightmostIn(185, first, first + 60, 368, 376), -1);
    surface.Clear();
    Draw(1);
    // (The HUD's own weapon bars, also colour 250, lie outside the lists' columns.)
    EXPECT_EQ(RightmostIn(250, first, second + 60, 360, 400), -1);
    EXPECT_EQ(RightmostIn(187, first, second + 60, 360, 400), -1);
}

TEST_F(SpectatorDrawFixture, KillMessagesNameTheKillerOrTheSuicide)
{
    struct Case {
        const char* name;
        int bannerY;
        int killer;
        int textWidth;  // font letters are 6 wide; -1 for no text
    };
    const Case cases[] = {
        {"killed by the other worm", 2, 0, 6 * 17},  // "ALPHA killed BETA"
        {"own fault", 2, 1, 6 * 12},                 // "BETA SUICIDE"
        {"nobody", 2, -1, 6 * 12},
        {"banner hidden", -8, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.worms[1]->health = 0;
        m.worms[1]->visible = false;
        m.worms[1]->killedTimer = 100;
        m.worms[1]->lastKilledByIdx = c.killer;
        view->bannerY = c.bannerY;
        surface.Clear();
        Draw();
        int right = RightmostOf(50, 2, 11);
        if (c.textWidth < 0)
            EXPECT_EQ(right, -1);
        else {
            EXPECT_GT(right, 2 + c.textWidth - 8);
            EXPECT_LE(right, 2 + c.textWidth);
        }
    }
}

TEST_F(SpectatorDrawFixture, TheSpectatorFrameClearsOnlyASurfaceThatIsNotPresentedDirectly)
{
    surface.bitmap.Clear(99);
    DrawSpectatorGame(game, surface, 2, false);
    EXPECT_EQ(At(0, 100), 0);  // the border, opaque black
    // Turning to direct presentation clears the opaque picture off the overlay once.
    surface.spectatorActive = true;
    DrawSpectatorGame(game, surface, 2, false);
    EXPECT_EQ(surface.bitmap.At(320, 100), 0u);
    EXPECT_TRUE(surface.fullUpload);
    surface.bitmap.FillRect(0, 100, 10, 10, 99);
    DrawSpectatorGame(game, surface, 2, false);
    EXPECT_EQ(At(0, 100), 99);
}

TEST_F(SpectatorDrawFixture, EveryWaitingWormShowsItsSpawnPointWithoutThePressFireText)
{
    // A small level at one screen pixel per level pixel: the picture holds the player view's
    // world steps.
    game.level.Resize(320, 200);
    std::fill(game.level.data.begin(), game.level.data.end(), kPlainBack);
    game.level.UpdateMaterials(*m.common);
    m.settings->allowViewingSpawnPoint = true;
    m.settings->shadow = false;
    for (int i = 0; i < 2; ++i) {
        Worm& w = *m.worms[i];
        w.visible = false;
        w.ready = false;
        w.killedTimer = 0;
        w.pos = {(60 + 150 * i) << 16, 100 << 16};
        w.controlStates = 1u << Worm::Change;
    }
    surface.Resize(320, 200);
    view->renderWidth = 320;
    view->renderHeight = 200;
    view->Process(game);
    ASSERT_EQ(view->zoom, 65536);
    Draw();
    const Bitmap& off = *view->offscreen;
    for (int i = 0; i < 2; ++i) {
        // Dithered worm sprite around (x - 7, y - 5): some of its colours (30 ..) show.
        int found = 0;
        for (int y = 95; y < 111; ++y)
            for (int x = 53 + 150 * i; x < 69 + 150 * i; ++x)
                if (ClassicIndex(off, x, y) != kPlainBack)
                    ++found;
        EXPECT_GT(found, 0) << i;
    }
    // No "PRESS FIRE" text (colours 0 and 50) at the view's middle.
    for (int y = 70; y < 90; ++y)
        for (int x = 120; x < 200; ++x)
            ASSERT_EQ(ClassicIndex(off, x, y), kPlainBack) << x << "," << y;
}

TEST(SpectatorDrawing, OtherViewsDrawNothing)
{
    Match m;
    ScreenSurface surface;
    PrepareSurface(surface, *m.common, false);
    surface.bitmap.Clear(99);
    DrawSpectatorViewport(*m.views[0], *m.game, surface, 2, false);
    EXPECT_EQ(ClassicIndex(surface.bitmap, 5, 5), 99);
}

}  // namespace
