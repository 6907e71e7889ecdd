/*
 * Draws the weapon selection for two worms onto a real surface and judges the picture by counting
 * pixels of given palette indices in rectangles. The palettes map index i to grey i, so each index
 * has a colour of its own, and solid glyphs make text easy to find. A test sizes the surface,
 * draws, changes the selection's state and draws again on the same surface, which also shows
 * whether old content is removed.
 */
#include "ui/WeaponSelectionDraw.h"

#include <gtest/gtest.h>

#include "config/Settings.h"
#include "game/Game.h"
#include "game/Viewport.h"
#include "game/WeaponSelection.h"
#include "game/Worm.h"
#include "render/ScreenSurface.h"
#include "tc/Common.h"

namespace {

// Opaque with three equal channels: index 48 gives 0xFF303030, the form in which the bitmap stores
// its pixels.
uint32_t Grey(int index)
{
    auto c = static_cast<uint32_t>(index);
    return 0xFF000000u | c << 16 | c << 8 | c;
}

// A TC whose palette entry i is the grey i and whose glyphs are solid blocks.
std::shared_ptr<Common> DrawingCommon()
{
    auto c = std::make_shared<Common>();
    // Both palettes get the same greys, so the counts do not depend on which of them is loaded.
    for (int i = 0; i < 256; ++i) {
        auto v = static_cast<uint8_t>(i);
        c->classicPalette[i] = {v, v, v, 0};
        c->modernPalette[i] = {v, v, v, 0};
    }
    for (FontGlyph& g : c->font) {
        for (uint8_t& p : g.data)
            p = 8;
        g.width = 7;
    }
    for (int i = 0; i < 40; ++i) {
        WeaponType w;
        w.index = i;
        w.name = "GUN" + std::to_string(i);
        c->weapons.push_back(w);
        c->weaponOrder.push_back(i);
    }
    c->texts[TextKey::SelWeap] = "SELECT WEAPONS";
    c->texts[TextKey::LevelRandom] = "RANDOM LEVEL";
    c->texts[TextKey::Randomize] = "RANDOMIZE";
    c->texts[TextKey::Done] = "DONE";
    return c;
}

struct DrawFixture : testing::Test {
    std::shared_ptr<Common> common = DrawingCommon();
    std::shared_ptr<Settings> settings = std::make_shared<Settings>();
    std::unique_ptr<Game> game;
    std::unique_ptr<WeaponSelection> sel;
    ScreenSurface surface;

    DrawFixture()
    {
        game = std::make_unique<Game>(common, settings, nullptr, false, 3u);
        for (int i = 0; i < 2; ++i) {
            auto ws = std::make_shared<WormSettings>();
            ws->name = i == 0 ? "LEFTY" : "RIGHTY";
            // Names are drawn in the worm's colour + 1, so they show up as 61 and 62, while the
            // spectator squares use 60 and 61 themselves.
            ws->color = 60 + i;
            auto w = std::make_shared<Worm>();
            w->settings = ws;
            w->index = i;
            game->AddWorm(w);
        }
        game->AddViewport(std::make_shared<Viewport>(ViewRect{0, 0, 158, 158}, 0));
        game->AddViewport(std::make_shared<Viewport>(ViewRect{160, 0, 318, 158}, 1));
        // Made last, from a game that already has both worms and both views; the tests index its
        // menus and ready flags by view, 0 and 1.
        sel = std::make_unique<WeaponSelection>(*game);
        surface.LoadPalettes(*common);
    }

    // Counts pixels of palette index `index` in the rectangle.
    int Count(int index, int x1, int y1, int x2, int y2) const
    {
        int n = 0;
        const Bitmap& b = surface.bitmap;
        for (int y = std::max(0, y1); y < std::min(b.height, y2); ++y)
            for (int x = std::max(0, x1); x < std::min(b.width, x2); ++x)
                n += b.At(x, y) == Grey(index) ? 1 : 0;
        return n;
    }
    // The rectangle of view v's menu (seven lines of 8 pixels).
    int MenuPixels(std::size_t v, int xOverride = -1) const
    {
        const WeaponMenu& m = sel->menus[v];
        int x = xOverride >= 0 ? xOverride : m.x;
        return Count(48, x - 8, m.y, x + 80, m.y + 56) + Count(168, x - 8, m.y, x + 80, m.y + 56) +
               Count(57, x - 8, m.y, x + 80, m.y + 56);
    }
};

TEST_F(DrawFixture, MainSurfaceShowsTitleNamesAndUnreadyMenus)
{
    surface.Resize(320, 200);
    DrawWeaponSelection(*sel, surface, false);
    EXPECT_TRUE(sel->backgroundDrawn);
    EXPECT_GT(Count(50, 116, 3, 250, 10), 0);   // the title text
    EXPECT_GT(Count(0, 114, 3, 118, 8), 0);     // its box
    EXPECT_GT(Count(50, 0, 162, 120, 170), 0);  // the level line
    EXPECT_GT(Count(61, 0, 0, 160, 40), 0);     // first worm's name in its colour + 1
    EXPECT_GT(Count(62, 160, 0, 320, 40), 0);
    EXPECT_GT(MenuPixels(0), 0);
    EXPECT_GT(MenuPixels(1), 0);

    // A ready view hides its menu; the other one stays.
    sel->ready[1] = true;
    DrawWeaponSelection(*sel, surface, false);
    EXPECT_GT(MenuPixels(0), 0);
    EXPECT_EQ(MenuPixels(1), 0);
    EXPECT_GT(Count(62, 160, 0, 320, 40), 0);  // names stay

    // Unfocused: only the saved background.
    sel->Unfocus();
    DrawWeaponSelection(*sel, surface, false);
    EXPECT_EQ(surface.bitmap.pixels, sel->background);
    EXPECT_EQ(Count(50, 116, 3, 250, 10), 0);
    EXPECT_GT(Count(50, 0, 162, 120, 170), 0);  // part of the background
}

TEST_F(DrawFixture, MenuFollowsTheSelection)
{
    surface.Resize(320, 200);
    DrawWeaponSelection(*sel, surface, false);
    const WeaponMenu& m = sel->menus[0];
    // Index 168 marks the selected line. Selection 0 lights the band from m.y to m.y + 8;
    // selection 6 moves it to 6 * 8 = 48 below m.y.
    int firstLine = Count(168, m.x - 8, m.y, m.x + 80, m.y + 8);
    sel->menus[0].selection = 6;
    DrawWeaponSelection(*sel, surface, false);
    EXPECT_GT(firstLine, 0);
    // A zero here means the second draw has wiped the old highlight and not just added a new one.
    EXPECT_EQ(Count(168, m.x - 8, m.y, m.x + 80, m.y + 8), 0);
    EXPECT_GT(Count(168, m.x - 8, m.y + 48, m.x + 80, m.y + 56), 0);
}

TEST_F(DrawFixture, SpectatorSurfaceShowsBothMenusAtTheSides)
{
    surface.Resize(640, 400);
    DrawWeaponSelection(*sel, surface, true);
    // The spectator picture has a background flag of its own, apart from backgroundDrawn, since
    // its surface has another size.
    EXPECT_TRUE(sel->spectatorBackgroundDrawn);
    EXPECT_GT(Count(7, 0, 100, 640, 116), 0);   // names line
    EXPECT_GT(Count(60, 0, 120, 640, 140), 0);  // first worm's colour square
    EXPECT_GT(Count(61, 0, 120, 640, 140), 0);
    EXPECT_GT(Count(7, 0, 148, 640, 164), 0);  // "WEAPON SELECTION"
    EXPECT_GT(Count(7, 0, 368, 640, 384), 0);  // level line
    EXPECT_GT(MenuPixels(0, 10), 0);
    // The right menu is counted up to 560 + 80 = 640, exactly the surface's edge.
    EXPECT_GT(MenuPixels(1, 560), 0);
    // This time the first view is ready, so the left menu must vanish while the right one stays.
    sel->ready[0] = true;
    DrawWeaponSelection(*sel, surface, true);
    EXPECT_EQ(MenuPixels(0, 10), 0);
    EXPECT_GT(MenuPixels(1, 560), 0);
}

}  // namespace
