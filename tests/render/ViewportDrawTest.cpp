/*
 * Draws a prepared two-worm match into a 320 x 200 surface and reads palette indices back to check
 * the two player views, the HUD rows below them, the banners, the mini-map and the frame palette.
 * Tests write worm, settings and game fields directly, draw, and then probe the picture with the
 * fixture's scanning helpers; no game step runs in between. State carries over from one draw to
 * the next within a test, and drawing itself advances the views' random generators. The last
 * fixture builds on the first and pins a whole frame, classic and modern, by hash.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "DrawTestTc.h"
#include "render/ViewportDraw.h"

namespace {

using namespace drawtest;

// The references are bound to objects owned by the match, so m has to stay declared before them:
// members are initialised in declaration order.
struct ViewportDrawFixture : ::testing::Test {
    Match m;
    ScreenSurface surface;
    Game& game = *m.game;
    Worm& w0 = *m.worms[0];
    Worm& w1 = *m.worms[1];

    ViewportDrawFixture() { PrepareSurface(surface, *m.common, false); }

    void Draw(bool replay = false) { DrawGame(game, surface, 2, false, replay); }
    int At(int x, int y) const { return ClassicIndex(surface.bitmap, x, y); }
    // Length of the run of `colour` in row y from x.
    int RunFrom(int x, int y, int colour) const
    {
        int n = 0;
        // The width test comes first so that At is not asked for a column past the right edge. A
        // bar reaching that edge therefore measures as the distance to it, whatever its nominal
        // length. The row is not checked and must lie on the surface.
        while (x + n < surface.Width() && At(x + n, y) == colour)
            ++n;
        return n;
    }
    // Palette indices drawn in a rectangle.
    std::set<int> ColoursIn(int x1, int y1, int x2, int y2) const
    {
        std::set<int> s;
        // The rectangle is cut to the surface, so callers may pass one that sticks out. An empty
        // rectangle gives an empty set.
        for (int y = std::max(0, y1); y < std::min(y2, surface.Height()); ++y)
            for (int x = std::max(0, x1); x < std::min(x2, surface.Width()); ++x)
                s.insert(At(x, y));
        return s;
    }
    // Rows and columns holding a colour in a rectangle: {minX, maxX, minY, maxY}, all -1 if none.
    std::array<int, 4> Extent(int colour, int x1, int y1, int x2, int y2) const
    {
        // -1 means that the colour was not found, which is why tests look at a single element to
        // prove that something is absent.
        std::array<int, 4> e{-1, -1, -1, -1};
        for (int y = std::max(0, y1); y < std::min(y2, surface.Height()); ++y)
            for (int x = std::max(0, x1); x < std::min(x2, surface.Width()); ++x)
                if (At(x, y) == colour) {
                    if (e[0] < 0 || x < e[0])
                        e[0] = x;
                    if (x > e[1])
                        e[1] = x;
                    // Rows are scanned from the top, so the first hit gives the smallest y and the
                    // latest hit the largest. Columns start again in each row and need real
                    // comparisons.
                    if (e[2] < 0)
                        e[2] = y;
                    e[3] = y;
                }
        return e;
    }
};

TEST_F(ViewportDrawFixture, HealthBarWidthAndColour)
{
    // Width is health as a percentage of the maximum, and colour is 234 plus a tenth of the width,
    // held at 255: half health gives 50 and 239, 250 percent would give 259 and stays 255. A
    // hidden worm's bar fills as killedTimer runs down: 150 gives 0, 74 gives 50, and zero or less
    // gives 100.
    struct Case {
        const char* name;
        bool visible;
        int health, maxHealth, killedTimer;
        int width, colour;
    };
    const Case cases[] = {
        {"full", true, 100, 100, 0, 100, 244},          {"half", true, 50, 100, 0, 50, 239},
        {"above maximum", true, 250, 100, 0, 250, 255}, {"no health", true, 0, 100, 0, 0, 0},
        {"maximum of zero", true, 30, 0, 0, 320, 255},  {"moment of death", false, 0, 100, 150, 0, 0},
        {"refilling", false, 0, 100, 74, 50, 239},      {"ready to spawn", false, 0, 100, 0, 100, 244},
        {"respawning", false, 0, 100, -5, 100, 244},
    };
    m.settings->map = false;
    w1.health = 0;  // worm 1 draws no bar over worm 0's
    for (const Case& c : cases) {
        w0.visible = c.visible;
        w0.health = c.health;
        w0.settings->health = c.maxHealth;
        w0.killedTimer = c.killedTimer;
        Draw();
        // A bar of width 0 has no colour to follow, so the run of black is measured instead and
        // has to span all 320 columns. That works because worm 1 has no bar in this row either.
        int n = c.width == 0 ? RunFrom(0, 161, 0) : RunFrom(0, 161, c.colour);
        EXPECT_EQ(n, c.width == 0 ? 320 : c.width) << c.name;
        EXPECT_EQ(RunFrom(0, 162, c.width == 0 ? 0 : c.colour), c.width == 0 ? 320 : c.width) << c.name;
        // The bar covers rows 161 and 162; the row above has to stay black.
        EXPECT_EQ(At(0, 160), 0) << c.name;
    }
}

TEST_F(ViewportDrawFixture, WeaponBarAndReloadingBlink)
{
    // With ammunition the width is its percentage of the maximum, 5 of 10 giving 50. While loading
    // it is the share of loading already done. The last two cases have a zero divisor: no loading
    // time gives an empty bar, no maximum a full one.
    struct Case {
        const char* name;
        int slot, ammo, loadingLeft;
        int width;
    };
    const Case cases[] = {
        {"half the ammunition", 0, 5, 0, 50},
        {"empty", 0, 0, 0, 0},
        {"loading half way", 0, 0, 50, 50},
        {"loading a weapon without loading time", 1, 0, 1, 0},
        {"weapon with a maximum of zero", 2, 5, 0, 100},
    };
    m.settings->map = false;
    for (const Case& c : cases) {
        w0.currentWeapon = c.slot;
        w0.weapons[c.slot].ammo = c.ammo;
        w0.weapons[c.slot].loadingLeft = c.loadingLeft;
        // Frame 0 lies in the hidden part of the blink. The loading text crosses row 166 and would
        // otherwise break up the run being measured.
        game.frameCount = 0;
        Draw();
        // An empty bar leaves black up to column 218, where the second worm's bar begins, hence
        // the expected run of 218. A width of 50 gives colour 250.
        int colour = std::min(255, 245 + c.width / 10);
        EXPECT_EQ(RunFrom(0, 166, c.width ? colour : 0), c.width ? c.width : 218) << c.name;
    }
    // While loading, the text shows on frames 11 to 19 of every 20.
    w0.currentWeapon = 0;
    w0.weapons[0].loadingLeft = 50;
    // Forty frames cover two blink periods, so the text must appear on 11 to 19 and again on 31 to
    // 39.
    for (int frame = 0; frame < 40; ++frame) {
        game.frameCount = frame;
        Draw();
        bool shown = ColoursIn(0, 164, 60, 172).count(50) > 0;
        EXPECT_EQ(shown, frame % 20 >= 11) << "frame " << frame;
    }
    // Frame 15 would show the text for a visible worm, so its absence here comes from the worm
    // being hidden.
    w0.visible = false;
    game.frameCount = 15;
    Draw();
    EXPECT_EQ(ColoursIn(0, 164, 60, 172).count(50), 0u);
}

TEST_F(ViewportDrawFixture, LevelFillsTheViewRectangleOnly)
{
    m.settings->map = false;
    // Shadows, worms and the waiting text would all change level pixels. With them off, a view
    // pixel must equal the level pixel at the view's scroll position plus the offset inside its
    // rectangle.
    m.settings->shadow = false;
    w0.visible = w1.visible = false;
    w0.ready = w1.ready = true;
    Draw();
    const Level& level = game.level;
    for (int v = 0; v < 2; ++v) {
        const Viewport& view = *m.views[v];
        for (int y = 0; y < 158; y += 3)
            for (int x = view.rect.x1; x < view.rect.x2; x += 3)
                ASSERT_EQ(At(x, y), level.Pixel(x - view.rect.x1 + view.x, y + view.y))
                    << v << ": " << x << "," << y;
    }
    // The views end at columns 158 and 318. The gap between them and the strip on the right have
    // to stay black, which shows that neither view draws outside its rectangle.
    for (int y = 0; y < 158; ++y) {
        EXPECT_EQ(At(158, y), 0);
        EXPECT_EQ(At(159, y), 0);
        EXPECT_EQ(At(318, y), 0);
    }
    EXPECT_EQ(ColoursIn(0, 158, 320, 161), (std::set<int>{0}));
}

TEST_F(ViewportDrawFixture, KillMessageUsesTheVictimViewsBanner)
{
    // Worm 1 is the victim, and its message appears in worm 0's view at the height of the victim
    // view's banner. Parking view 0's own banner at -8 makes a mix-up of the two visible.
    m.settings->map = false;
    w1.visible = false;
    w1.health = 0;
    w1.killedTimer = 100;
    m.views[0]->bannerY = -8;
    struct Case {
        const char* name;
        int victimBanner, killer;
        int maxRowAtLeast, maxRowAtMost, rightmost;
    };
    // "KILLED BETA" is 11 glyphs of 6, "BETA SUICIDE" 12; each glyph is 7 wide.
    const Case cases[] = {
        {"killed, banner low", 2, 0, 8, 9, 2 + 60 + 6},
        {"killed, banner sliding in", -3, 0, 0, 4, 2 + 60 + 6},
        {"suicide", 2, 1, 8, 9, 2 + 66 + 6},
    };
    for (const Case& c : cases) {
        m.views[1]->bannerY = c.victimBanner;
        w1.lastKilledByIdx = c.killer;
        Draw();
        auto e = Extent(50, 0, 0, 158, 158);
        EXPECT_GE(e[3], c.maxRowAtLeast) << c.name;
        // Glyph rows count from the banner position, so at -3 the lowest possible row is 4. Only
        // the part of the text below the top edge is drawn.
        EXPECT_LE(e[3], c.maxRowAtMost) << c.name;
        // The eleventh glyph starts at 2 + 10 * 6 = 62 and its seventh column is 68. The twelfth
        // starts at 68 and ends at 74.
        EXPECT_EQ(e[1], c.rightmost) << c.name;
        EXPECT_EQ(e[0], 2) << c.name;
        // Nothing in the victim's own view: its worm is the only other one and it is alive.
        EXPECT_EQ(Extent(50, 160, 0, 318, 60)[0], -1) << c.name;
    }
    m.views[1]->bannerY = -8;
    Draw();
    EXPECT_EQ(Extent(50, 0, 0, 158, 158)[0], -1);
}

TEST_F(ViewportDrawFixture, ModeTimerColours)
{
    // The worm killed last in tag, or the holder of the zone, gets colour 10 whatever the timers
    // say. For the others a tie gives 4, and 79 marks the worse timer: the higher one in tag (11
    // against 10), the lower one in zone (10 against 11).
    struct Case {
        const char* name;
        int mode, t0, t1, lastKilled, holder;
        int colour0, colour1;
    };
    const Case cases[] = {
        {"tag, equal timers are both not worst", 1, 10, 10, 0, -1, 10, 4},
        {"tag, lower timer", 1, 10, 11, 0, -1, 10, 79},
        {"tag, other worm is it", 1, 12, 11, 1, -1, 79, 10},
        {"zone, the holder", 2, 10, 11, -1, 1, 79, 10},
        {"zone, equal, nobody holds", 2, 5, 5, -1, -1, 4, 4},
    };
    m.settings->map = false;
    for (const Case& c : cases) {
        m.settings->gameMode = c.mode;
        w0.timer = c.t0;
        w1.timer = c.t1;
        game.lastKilledIdx = c.lastKilled;
        game.zoneHolder = c.holder;
        game.zoneTimer = 0;
        Draw();
        std::set<int> a = ColoursIn(106, 161, 142, 169), b = ColoursIn(190, 161, 218, 169);
        // Black is the background around the digits. Once it is removed the set must hold exactly
        // one colour, so a stray second colour fails as well.
        a.erase(0);
        b.erase(0);
        EXPECT_EQ(a, (std::set<int>{c.colour0})) << c.name;
        EXPECT_EQ(b, (std::set<int>{c.colour1})) << c.name;
    }
}

TEST_F(ViewportDrawFixture, ShadowsDarkenOnlySeeThroughBackground)
{
    m.settings->map = false;
    // Hidden worms cannot cover the patches below or cast shadows on them.
    w0.visible = w1.visible = false;
    Level& level = game.level;
    // A pixel object over shadow-taking background and one over plain background.
    auto put = [&](int lx, int ly, int colour) {
        NObject* o = game.nobjects.Allocate(lx << 16, ly << 16);
        o->type = &m.common->nobjects[0];
        // For this object type the frame is used directly as the palette index of its single
        // pixel.
        o->frame = colour;
    };
    const Viewport& view = *m.views[0];
    int lx = view.x + 40, ly = view.y + 40;
    // Each patch is 11 x 11, enough to hold both the object and its shadow three pixels to the
    // left and three down. The centres are 40 apart, so the patches do not touch.
    for (int dy = -5; dy <= 5; ++dy)
        for (int dx = -5; dx <= 5; ++dx) {
            level.SetPixel(lx + dx, ly + dy, kShadowBack, *m.common);
            level.SetPixel(lx + 40 + dx, ly + dy, kPlainBack, *m.common);
        }
    put(lx, ly, 9);
    put(lx + 40, ly, 9);
    Draw();
    EXPECT_EQ(At(40, 40), 9);
    // The shadow adds 4 to the index of a background that takes shadows. Over the plain background
    // the same offset must leave the pixel unchanged.
    EXPECT_EQ(At(37, 43), kShadowBack + 4);
    EXPECT_EQ(At(80, 40), 9);
    EXPECT_EQ(At(77, 43), kPlainBack);
    m.settings->shadow = false;
    Draw();
    // The original index is back, so the earlier shadow went only into the picture and not into
    // the level.
    EXPECT_EQ(At(37, 43), kShadowBack);
}

TEST_F(ViewportDrawFixture, MuzzleFlashFollowsDirectionAndAim)
{
    // Muzzle offsets by direction (left, right) and aim frame.
    const int offsets[2][7][2] = {
        {{-3, 1}, {-4, 0}, {-4, -2}, {-4, -4}, {-3, -5}, {-2, -6}, {0, -6}},
        {{3, 1}, {4, 0}, {4, -2}, {4, -4}, {3, -5}, {2, -6}, {0, -6}},
    };
    m.settings->map = false;
    m.settings->shadow = false;
    w1.visible = false;
    // Blank worm sprites leave the flash as the only thing drawn at the worm, so its extent is not
    // disturbed.
    std::fill(m.common->wormSprites.pixels.begin(), m.common->wormSprites.pixels.end(), 0);
    w0.currentWeapon = 0;  // the gun has a muzzle flash
    w0.fireCone = 7;       // shade 3: every pixel as it is
    const Viewport& view = *m.views[0];
    int x = (w0.pos.x >> 16) - view.x, y = (w0.pos.y >> 16) - view.y;
    for (int dir = 0; dir < 2; ++dir)
        for (int aim = 0; aim < 7; ++aim) {
            w0.direction = dir;
            // Facing left the angle rises with the aim frame, 12 to 60; facing right it falls, 109
            // to 61. The value is 16.16 fixed point.
            w0.aimingAngle = (dir == 0 ? 12 + 8 * aim : 61 + 8 * (6 - aim)) << 16;
            // Confirms that the angle really selects the frame under test; otherwise the offset
            // table would be compared against the wrong entry.
            ASSERT_EQ(w0.AimSpriteFrame(), aim);
            Draw();
            // Each of the 14 flash sprites has a colour of its own, 110 to 123. Finding that
            // colour proves the right sprite was picked, and its left and top edges give the
            // position.
            auto e = Extent(110 + dir * 7 + aim, 0, 0, 158, 158);
            EXPECT_EQ(e[0], x - 7 + offsets[dir][aim][0]) << dir << " " << aim;
            EXPECT_EQ(e[2], y - 5 + offsets[dir][aim][1]) << dir << " " << aim;
        }
    w0.fireCone = 0;
    Draw();
    for (int k = 0; k < 14; ++k)
        EXPECT_EQ(Extent(110 + k, 0, 0, 158, 158)[0], -1);
}

TEST_F(ViewportDrawFixture, WaitingWormShowsPressFireAndItsSpawnPoint)
{
    m.settings->map = false;
    // A worm is waiting when it is hidden, its killedTimer has run out and it is not ready yet.
    // All three are needed for the text.
    w1.visible = false;
    w1.killedTimer = 0;
    w1.ready = false;
    Draw();
    // Text at mid - 31 = 208, y 75 in colour 50 with its colour-0 copy one pixel right, below.
    auto e = Extent(50, 160, 0, 318, 158);
    EXPECT_EQ(e[0], 208);
    EXPECT_EQ(e[2], 75);
    // Multiplication and remainder bind equally and go left to right: 3 * 21 = 63, 63 % 60 = 3, so
    // the colour is 33.
    int spriteColour = 30 + (1 + 2 * 1) * 21 % 60;  // worm 1 facing right, frame 0
    EXPECT_EQ(Extent(spriteColour, 160, 0, 318, 158)[0], -1);

    m.settings->allowViewingSpawnPoint = true;
    // Seeing the spawn point takes both the setting and a held Change key. The first draw had
    // neither and showed no sprite.
    w1.controlStates = 1u << Worm::Change;
    Draw();
    auto s = Extent(spriteColour, 160, 0, 318, 158);
    EXPECT_NE(s[0], -1);
    // Dithered: at most half of the sprite's pixels.
    int n = 0;
    for (int y = 0; y < 158; ++y)
        for (int x = 160; x < 318; ++x)
            n += At(x, y) == spriteColour;
    EXPECT_LE(n, 16 * 16 / 2);

    w1.ready = true;
    Draw();
    EXPECT_EQ(Extent(50, 160, 0, 318, 158)[0], -1);
}

TEST_F(ViewportDrawFixture, TagBannerAndZoneMarks)
{
    m.settings->gameMode = 1;
    m.settings->map = false;
    w0.health = 0;
    w0.visible = false;
    w0.killedTimer = 100;
    m.views[0]->bannerY = 1;
    // The banner position stays at 1 for both draws, so only tagChanged decides whether the text
    // appears.
    game.tagChanged = true;
    Draw();
    EXPECT_EQ(Extent(50, 0, 0, 158, 158)[2], 1);
    game.tagChanged = false;
    Draw();
    EXPECT_EQ(Extent(50, 0, 0, 158, 158)[0], -1);

    // Holdazone: the frame around the zone and its ring on the mini-map.
    m.settings->gameMode = 2;
    m.settings->map = true;
    w0.health = 100;
    w0.visible = true;
    w0.killedTimer = 0;
    const Viewport& view = *m.views[0];
    // The zone is in level coordinates. Adding the view's scroll position puts it at columns 20 to
    // 70 and rows 30 to 64 of the view. The right edge is exclusive, so the last frame column is
    // 69.
    game.zone[0] = view.x + 20;
    game.zone[1] = view.y + 30;
    game.zone[2] = view.x + 70;
    game.zone[3] = view.y + 64;
    game.zoneTimer = 10;
    game.zoneHolder = 1;
    game.zoneCandidate = 1;
    game.zoneHoldCounter = 70;
    Draw();
    EXPECT_EQ(Extent(133, 0, 0, 158, 158)[0], 20);  // all progress in the candidate's colour
    EXPECT_EQ(Extent(133, 0, 0, 158, 158)[2], 30);
    EXPECT_EQ(Extent(133, 0, 0, 158, 158)[1], 69);
    // Rounded-up division gives the level pixels per map pixel: 555 / 52 and 385 / 36 are both 10
    // for the 504 x 350 level. The map's top-left corner is then at 134, 162.
    int stepX = (504 + 51) / 52, stepY = (350 + 35) / 36;
    int cx = 320 / 2 - 26 + (game.zone[0] + game.zone[2]) / 2 / stepX;
    int cy = 200 - 38 + (game.zone[1] + game.zone[3]) / 2 / stepY;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy) {
                EXPECT_EQ(At(cx + dx, cy + dy), 133) << dx << "," << dy;
            }
    EXPECT_EQ(At(134 + (w0.pos.x >> 16) / stepX, 162 + (w0.pos.y >> 16) / stepY), 129);
}

TEST_F(ViewportDrawFixture, OutOfRangeStateDrawsWithoutReadingPastTables)
{
    // Values a damaged record or a bad TC could bring; the sanitizer build checks every access.
    m.settings->gameMode = 2;
    m.settings->allowViewingSpawnPoint = true;
    w0.currentFrame = 9999;
    w0.direction = 5;
    w0.aimingAngle = -(3 << 16);
    w0.fireCone = 9;
    // The largest int overflows if it is multiplied by 100 before being widened, which a
    // percentage calculation could easily do.
    w0.health = 2147483647;
    w0.timer = -50;
    w1.currentWeapon = 9;
    w1.visible = false;
    w1.ready = false;
    w1.controlStates = ~0u;
    w1.killedTimer = -2147483647;
    w1.hudX = 100000;
    game.zone[0] = 400;
    game.zone[2] = 10;  // inverted
    game.zoneTimer = 1;
    game.zoneCandidate = 77;
    game.zoneHolder = 55;
    m.views[0]->bannerY = 100000;
    BonusObject* b = game.bonuses.Allocate();
    *b = BonusObject{1, 10 << 16, 10 << 16, 0, 7, 1000, -4};
    SObject* s = game.sobjects.Allocate();
    *s = SObject{1, 50, 50, 99, 0, 0};
    NObject* n = game.nobjects.Allocate(0, 0);
    n->type = &m.common->nobjects[1];
    n->frame = 100000;
    // Close to the largest int, so adding more than 647 to the frame count would overflow.
    game.frameCount = 2147483000;
    Draw(true);
    surface.modern = true;
    Draw(true);
    // There is no expected picture. Getting through both the classic and the modern draw is the
    // result.
    SUCCEED();
}

TEST_F(ViewportDrawFixture, FramePaletteAnimatesAndFlashes)
{
    // One rotation step takes 8 frames, so 24 frames make 3. In a range of seven entries 171 takes
    // the colour of 168, while 168 wraps round and takes that of 172. Entry 175 lies outside and
    // keeps its own.
    game.frameCount = 8 * 3;  // rotate 168..174 by 3
    PrepareFramePalette(game, surface);
    EXPECT_EQ(surface.palette[171], ClassicEntry(168));
    EXPECT_EQ(surface.palette[168], ClassicEntry(172));
    EXPECT_EQ(surface.palette[175], ClassicEntry(175));

    game.screenFlash = 40;  // beyond full white
    PrepareFramePalette(game, surface);
    EXPECT_EQ(surface.palette32[0], 0xFFFFFFFFu);
    // A flash left on would lighten the entries compared below. They also match the source colours
    // again, because the frame palette is rebuilt from the source on every call.
    game.screenFlash = 0;

    // A range reaching past the palette rotates what lies inside it.
    m.common->colorAnim[1] = {250, 300};
    // This range lies wholly outside the palette and must change nothing, while the one above is
    // cut to 250..255: after one step 251 takes 250 and 250 wraps round to 255.
    m.common->colorAnim[2] = {-40, -2};
    game.frameCount = 8;
    PrepareFramePalette(game, surface);
    EXPECT_EQ(surface.palette[251], ClassicEntry(250));
    EXPECT_EQ(surface.palette[250], ClassicEntry(255));
    EXPECT_EQ(surface.palette[0], ClassicEntry(0));

    surface.modern = true;
    PrepareFramePalette(game, surface);
    EXPECT_EQ(surface.palette[3], ModernEntry(3));
    EXPECT_EQ(surface.bitmap.modernMode, 1);
}

TEST_F(ViewportDrawFixture, DrawingLeavesTheMatchAloneAndDrawsSightsFromTheViewGenerator)
{
    w0.currentWeapon = 0;  // the gun has a laser sight
    w0.hotspotX = (w0.pos.x >> 16) + 30;
    w0.hotspotY = (w0.pos.y >> 16) - 20;
    // The sight dots need random numbers. Taking them from the match generator would make the
    // game's course depend on how many frames are drawn, so this copy has to match after the draw
    // while the view's generator has moved on.
    const Rand matchRand = game.rand;
    const Rand viewRand[2] = {m.views[0]->rand, m.views[1]->rand};
    const auto record = game.SaveState();
    Draw();
    EXPECT_EQ(game.rand, matchRand);
    EXPECT_NE(m.views[0]->rand, viewRand[0]);
    EXPECT_EQ(game.SaveState(), record);
    // The same generator states draw the same picture.
    const Rand after = m.views[0]->rand;
    std::vector<uint32_t> first = surface.bitmap.pixels;
    // Putting both view generators back is what makes the second picture repeatable. Without it
    // the sight dots would land elsewhere.
    for (int v = 0; v < 2; ++v)
        m.views[v]->rand = viewRand[v];
    Draw();
    EXPECT_EQ(surface.bitmap.pixels, first);
    EXPECT_EQ(m.views[0]->rand, after);
}

// A busy frame: every kind of object, a rope, a muzzle flash, blood and both HUDs.
struct GoldenFixture : ViewportDrawFixture {
    // Every value here feeds the two hashes in the test below, so changing, adding or reordering
    // objects means new hashes even when the drawing code is untouched.
    GoldenFixture()
    {
        const Common& c = *m.common;
        game.frameCount = 123;
        game.screenFlash = 0;
        w0.fireCone = 4;
        w0.hotspotX = (w0.pos.x >> 16) - 25;
        w0.hotspotY = (w0.pos.y >> 16) - 30;
        w0.aimingAngle = 45 << 16;
        w1.currentWeapon = 1;  // laser, held fire
        w1.controlStates = 1u << Worm::FireKey | 1u << Worm::Change;
        w1.hotspotX = (w1.pos.x >> 16) + 20;
        w1.hotspotY = (w1.pos.y >> 16) + 10;
        w1.ninjarope.out = true;
        w1.ninjarope.pos = {((w1.pos.x >> 16) + 30) << 16, ((w1.pos.y >> 16) - 40) << 16};
        int bx = w0.pos.x >> 16, by = w0.pos.y >> 16;
        BonusObject* bonus = game.bonuses.Allocate();
        *bonus = BonusObject{1, (bx + 20) << 16, (by - 15) << 16, 0, 0, 100, 1};
        SObject* s = game.sobjects.Allocate();
        *s = SObject{1, bx - 30, by - 10, 0, 2, 0};
        // Covers only the left 8 columns at the object's position, so the sprite is drawn over two
        // kinds of background.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x)
                game.level.SetPixel(bx - 30 + x, by - 10 + y, kInBack + 1, c);
        WObject* gun = game.wobjects.Allocate((bx + 10) << 16, (by + 10) << 16);
        gun->type = &c.weapons[0];
        gun->frame = 2;
        WObject* dot = game.wobjects.Allocate((bx - 12) << 16, (by + 4) << 16);
        dot->type = &c.weapons[1];
        dot->frame = 70;
        WObject* missile = game.wobjects.Allocate((bx + 30) << 16, (by - 20) << 16);
        missile->type = &c.weapons[2];
        missile->frame = 133;
        NObject* chunk = game.nobjects.Allocate((bx - 20) << 16, (by - 20) << 16);
        chunk->type = &c.nobjects[1];
        chunk->frame = 1;
        game.particles.assign(3, BObject{});
        game.particleCapacity = 3;
        // Two of the three slots are in use; the third lies past the count.
        game.particleCount = 2;
        game.particles[0] = BObject{(bx + 5) << 16, (by + 8) << 16, 0, 0, 80};
        game.particles[1] = BObject{(bx + 6) << 16, (by + 9) << 16, 0, 0, 81};
        // A true-colour layer with an animated ramp for the modern picture.
        Level& level = game.level;
        size_t n = static_cast<size_t>(level.width) * level.height;
        level.displayData.assign(n, 0);
        level.displayValid.assign(n, 0);
        level.animData.assign(n, 0);
        level.argbRamps = {ArgbRamp{{0xFF102030u, 0xFF405060u, 0xFF708090u}, 2}};
        // Every third pixel gets a true colour, and the rest stay marked as not valid, so the
        // modern picture mixes both kinds.
        for (size_t i = 0; i < n; i += 3) {
            level.displayValid[i] = 1;
            level.displayData[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
            // With the step of 3 this hits every 21st pixel, which then holds a small number from
            // 0 to 4 instead of a colour. Pixel 63 gets 3, beyond the last index of the
            // three-colour ramp.
            if (i % 7 == 0) {
                level.displayData[i] = static_cast<uint32_t>(i % 5);
                level.animData[i] = 1;
            }
        }
    }
};

TEST_F(GoldenFixture, ClassicAndModernFrames)
{
    // The order of the two draws matters: this one advances the view generators, so the modern
    // frame starts from a different random state than it would if drawn first.
    Draw(true);
    uint64_t classic = Fnv1a(surface.bitmap.pixels);
    // Spot checks that make a changed hash easy to read.
    EXPECT_EQ(RunFrom(0, 161, 244), 100);
    EXPECT_EQ(RunFrom(218, 161, 244), 100);
    // Extent gives -1 for a missing colour, so the sum is -2 only when both dot colours are
    // absent. One of them is enough.
    EXPECT_NE(Extent(84, 0, 0, 158, 158)[0] + Extent(83, 0, 0, 158, 158)[0], -2);  // sight dots
    EXPECT_NE(Extent(70, 160, 0, 318, 158)[0], -1);                                // laser beam
    EXPECT_NE(Extent(61, 160, 0, 318, 158)[0], -1);                                // rope colours 61..63
    EXPECT_EQ(At(0, 193), 7);  // replay colour box with the worm's colour inside
    EXPECT_EQ(At(2, 194), 33);

    surface.modern = true;
    Draw(true);
    uint64_t modern = Fnv1a(surface.bitmap.pixels);
    EXPECT_NE(classic, modern);
    // On a mismatch the new hash is printed in hex, in the form of the constant it is compared
    // with.
    EXPECT_EQ(classic, 0xfbddd349d65b737full) << std::hex << classic;
    EXPECT_EQ(modern, 0xd0bcf10d95df40a5ull) << std::hex << modern;
}

}  // namespace
