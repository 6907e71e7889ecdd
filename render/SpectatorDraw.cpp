/*
 * Draws the spectator picture in two stages: the world goes into an offscreen bitmap kept by the
 * view, then that picture is centred on the surface and the HUD is drawn over it. Below zoom 1 the
 * world is drawn already shrunk; from 1 upwards it is drawn at one pixel per level pixel and sized
 * afterwards. With spectatorActive set, the surface receives only a pointer to the picture and its
 * target rectangle, otherwise the pixels themselves are written into it. The view remembers the
 * last banner row and render size, which decide what the next frame has to clear.
 */
#include "render/SpectatorDraw.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "config/Settings.h"
#include "game/Game.h"
#include "game/Math.h"
#include "game/SpectatorViewport.h"
#include "game/WObject.h"
#include "game/Worm.h"
#include "render/Bitmap.h"
#include "render/Font.h"
#include "render/ScreenSurface.h"
#include "render/Sprites.h"
#include "render/ViewportDraw.h"
#include "render/WorldDraw.h"
#include "tc/Common.h"

using namespace worlddraw;

namespace {

constexpr int kTextColour = 50;

AiDebugDrawer spectatorAiDrawer = nullptr;

// Nearest integer, halves away from zero.
int Nearest(double v) { return static_cast<int>(std::lround(v)); }

// A worm without settings gives an empty name, so callers can join the result into a text
// unchecked.
std::string NameOf(const Worm& w) { return w.settings ? w.settings->name : std::string(); }

// Every view step of the player view at level resolution, with the spectator's differences:
// spawn previews, crosshairs and held-change names for every worm; no texts.
void DrawWorld(const WorldContext& c)
{
    // The order decides what covers what: the level lies beneath everything, crosshairs go over
    // the worms, and particles go over all of it.
    DrawLevelAndZone(c);
    for (const auto& wp : c.game.worms)
        if (wp && WaitingToSpawn(*wp))
            DrawSpawnPreview(c, *wp);
    DrawObjectsAndWorms(c);
    for (const auto& wp : c.game.worms)
        if (wp && wp->visible)
            DrawCrosshair(c, *wp);
    DrawParticles(c);
}

// The world already scaled down by `zoom` (below 1): level, objects, worms and particles.
void DrawZoomedWorld(SpectatorViewport& view, const Game& g, Bitmap& b, double zoom)
{
    const Common& common = *g.common;
    b.DrawLevelZoomed(g.level, view.x, view.y, static_cast<float>(zoom));
    // The camera is subtracted before scaling: level position 107 with the camera at 100 and zoom
    // 0.5 gives 3.5, which rounds to 4.
    auto at = [&](int levelPos, int camera) { return Nearest((levelPos - camera) * zoom); };
    auto sprite = [&](const Sprite& s, int lx, int ly) {
        if (!s.pixels)
            return;
        int sx = at(lx, view.x), sy = at(ly, view.y);
        // These sizes serve only the visibility test below. The minimum of 1 keeps a tiny sprite
        // alive: 7 pixels at zoom 0.05 round to 0, and at column 0 it would be dropped.
        int sw = std::max(1, Nearest(s.width * zoom)), sh = std::max(1, Nearest(s.height * zoom));
        if (sx >= b.width || sy >= b.height || sx + sw <= 0 || sy + sh <= 0)
            return;
        b.DrawSpriteScaled(s, sx, sy, static_cast<float>(zoom));
    };
    auto pixel = [&](int lx, int ly, int colour) { b.PutPixel(at(lx, view.x), at(ly, view.y), colour); };

    g.bonuses.ForEachUsed([&](const BonusObject& o) {
        if (BonusShown(g, o))
            sprite(SpriteOf(common.smallSprites, BonusSprite(common, o)), Px(o.x) - 3, Px(o.y) - 3);
    });
    // These positions are used as whole level pixels, without the Px conversion the other objects
    // go through. The type is an index into common.sobjects, so it is checked before the lookup.
    g.sobjects.ForEachUsed([&](const SObject& o) {
        if (o.type >= 0 && static_cast<size_t>(o.type) < common.sobjects.size())
            sprite(SpriteOf(common.largeSprites, common.sobjects[o.type].startFrame + o.frame), o.x, o.y);
    });
    g.wobjects.ForEachUsed([&](const WObject& o) {
        if (!o.type)
            return;
        // A negative start frame means there is no sprite: the object's frame is then the colour
        // of a single pixel, and a frame below 1 draws nothing.
        if (o.type->startFrame < 0) {
            if (o.frame >= 1)
                pixel(Px(o.x), Px(o.y), o.frame);
        } else {
            sprite(SpriteOf(common.smallSprites, WObjectFrame(o, *o.type)), Px(o.x) - 3, Px(o.y) - 3);
        }
    });
    g.nobjects.ForEachUsed([&](const NObject& o) {
        if (!o.type)
            return;
        // Here a start frame of 0 also means no sprite, and the pixel needs a frame above 1; for
        // the weapon objects above, 0 is a real sprite and 1 a drawable colour.
        if (o.type->startFrame <= 0) {
            if (o.frame > 1)
                pixel(Px(o.x), Px(o.y), o.frame);
        } else {
            sprite(SpriteOf(common.smallSprites, o.type->startFrame + o.frame), Px(o.x) - 3, Px(o.y) - 3);
        }
    });
    for (const auto& wp : g.worms) {
        if (!wp || !wp->visible)
            continue;
        const Worm& w = *wp;
        int x = Px(w.pos.x), y = Px(w.pos.y);
        if (w.ninjarope.out) {
            int rx = Px(w.ninjarope.pos.x), ry = Px(w.ninjarope.pos.y);
            // The rope runs to one pixel above the worm's position. It is drawn before the hook
            // and the worm, so both cover its ends.
            DrawRopeLine(b, common, at(rx, view.x), at(ry, view.y), at(x, view.x), at(y - 1, view.y));
            sprite(SpriteOf(common.largeSprites, kHookSprite), rx - 1, ry - 1);
        }
        sprite(SpriteOf(common.wormSprites, WormFrame(w)), x - 7, y - 5);
    }
    // Stops at the smaller of the count and the container's size, so a count beyond the storage
    // never reads outside it.
    for (uint64_t i = 0; i < g.particleCount && i < g.particles.size(); ++i) {
        const BObject& p = g.particles[i];
        pixel(Px(p.x), Px(p.y), p.colour);
    }
}

// Transparent rows of the HUD layer: all of it when the render size changed, else the bands the
// HUD and the banner use. The presenter uploads what is recorded here.
void ClearHudLayer(SpectatorViewport& view, ScreenSurface& surface)
{
    Bitmap& b = surface.bitmap;
    const int W = b.width, H = b.height;
    surface.dirtyRangeCount = 0;
    // After a copied frame the stored size is -1, which equals no real width, so the full clear
    // runs then too.
    if (W != view.prevRenderWidth || H != view.prevRenderHeight) {
        b.ClearToZero();
        surface.fullUpload = true;
        return;
    }
    surface.fullUpload = false;
    auto band = [&](int first, int end) {
        // Empty bands are ignored; three is the capacity of dirtyRowStart and dirtyRowCount.
        if (end <= first || surface.dirtyRangeCount >= 3)
            return;
        b.ClearRows(first, end - first);
        surface.dirtyRowStart[surface.dirtyRangeCount] = first;
        surface.dirtyRowCount[surface.dirtyRangeCount] = end - first;
        ++surface.dirtyRangeCount;
    };
    // The bottom 40 rows hold the bars, kills, mode line, names and weapon lists. A layer of 40
    // rows or fewer is cleared whole.
    band(H < 41 ? 0 : H - 40, H);
    // Row 164 is where DrawHudStatus puts the reloading text at scale 1. Shorter layers do not
    // contain that row.
    if (H >= 165)
        band(164, std::min(H, 172));
    // The banner moves, so the band covers its old and new place: going from row 10 to 12 clears
    // rows 10 to 20. Missing the old row would leave a trail.
    int high = std::max(view.prevBannerY, view.bannerY);
    if (high >= -7)
        band(std::max(0, std::min(view.prevBannerY, view.bannerY)), std::min(high + 9, H));
}

void DrawHud(const SpectatorViewport& view, const Game& game, Bitmap& b, int controllerState)
{
    const Common& common = *game.common;
    const Settings& settings = *game.settings;
    Font font(common);
    const int RW = b.width, H = b.height;
    bool firstInList = true;
    for (const auto& wp : game.worms) {
        if (!wp)
            continue;
        const Worm& w = *wp;
        // A zero hudX stays at the left edge. Other values keep their distance from the right edge
        // of a 320-pixel layout: 218 on a 640-pixel surface becomes 538.
        int bx0 = w.hudX == 0 ? 0 : RW + w.hudX - 320;

        DrawHudStatus(b, font, game, w, bx0, 1);
        font.DrawText(b, NameOf(w), bx0, H - 15, 7);
        b.FillRect(bx0 - 1, H - 8, 8, 8, 7);
        b.FillRect(bx0, H - 7, 6, 6, w.settings ? w.settings->color : 0);
        // Each frame counts as 14 ms. The product is formed in 64 bits and clamped before the
        // cast, one millisecond short of 1000 minutes.
        long long ms = static_cast<long long>(game.frameCount) * 14;
        font.DrawText(b, FormatTimeMs(static_cast<int>(std::clamp(ms, 0LL, 59999999LL)), false, true),
                      RW / 2 - 15, H - 15, 7);

        if (controllerState == 2) {
            // The first worm's list starts 105 pixels left of the centre, a later worm's 45 pixels
            // right of it.
            int lx = RW / 2 - 15 + (firstInList ? -90 : 60);
            for (int i = 0; i < Worm::kSlots; ++i) {
                const WormWeapon& s = w.weapons[i];
                if (!s.type)
                    continue;
                int y = H - 40 + 8 * i;
                if (s.ammo > 0 && s.type->ammo > 0) {
                    // A full bar is 60 pixels: 5 of 20 rounds give width 15 and colour 245 + 15 /
                    // 6 = 247. The test above keeps the divisor positive.
                    int width = static_cast<int>(static_cast<long long>(s.ammo) * 60 / s.type->ammo);
                    if (width > 0)
                        b.FillBlock(lx, y, width, 5, 245 + width / 6);
                }
                font.DrawText(b, s.type->name, lx, y, i == w.currentWeapon ? 187 : 185);
            }
        }

        DrawHudModeLine(b, font, game, w, bx0, 1);
        firstInList = false;
    }

    if (view.bannerY < -7)
        return;
    for (const auto& wp : game.worms) {
        if (!wp || wp->health > 0)
            continue;
        const Worm& v = *wp;
        if (settings.gameMode == 1 && game.tagChanged)
            font.DrawTextShadowed(b, common.T(TextKey::YoureIt), view.rect.x1 + 2, view.bannerY, kTextColour);
        // An index outside the list gives null, and a death without a killer is worded like one
        // where the worm killed itself.
        const Worm* killer = WormAt(game, v.lastKilledByIdx);
        std::string text = !killer || killer == &v ? NameOf(v) + common.T(TextKey::CommittedSuicideMsg)
                                                   : NameOf(*killer) + " killed " + NameOf(v);
        font.DrawTextShadowed(b, text, view.rect.x1 + 2, view.bannerY, kTextColour);
    }
}

}  // namespace

void DrawSpectatorViewport(Viewport& base, const Game& game, ScreenSurface& surface, int controllerState,
                           bool)
{
    // Any other kind of view gives null here, and the function returns before touching the
    // surface.
    auto* viewPtr = dynamic_cast<SpectatorViewport*>(&base);
    if (!viewPtr || !game.common || !game.settings)
        return;
    SpectatorViewport& view = *viewPtr;
    Bitmap& b = surface.bitmap;
    const int RW = b.width, H = b.height;
    if (RW <= 0 || H <= 0)
        return;
    view.renderWidth = RW;
    view.renderHeight = H;

    const double zoom = static_cast<double>(view.zoom) / SpectatorViewport::kZoomOne;
    const int viewW = std::min(view.ViewWidth(), game.level.width);
    const int viewH = std::min(view.ViewHeight(), game.level.height);
    // The offscreen picture is never enlarged: a 504 by 350 view gets 252 by 175 pixels at zoom
    // 0.5, but stays 504 by 350 at zoom 2.
    const double z = std::min(zoom, 1.0);
    const int ow = std::max(Nearest(viewW * z), 1), oh = std::max(Nearest(viewH * z), 1);
    // The view owns this bitmap, so its memory is reused between frames and the levelPicture
    // pointer stays valid after this function returns.
    if (!view.offscreen)
        view.offscreen = std::make_shared<Bitmap>();
    Bitmap& off = *view.offscreen;
    if (off.pixels.empty() || off.width != ow || off.height != oh)
        off.Allocate(ow, oh);
    off.ResetClip();
    // The surface's colour table is shared, not copied, so the palette prepared for the frame
    // applies here too. It has to be set before the LevelView below reads it.
    off.colours = b.colours;
    off.modernMode = surface.modern ? 1 : 0;
    off.animationPhase = game.frameCount;
    off.Clear(0);

    if (zoom < 1.0) {
        DrawZoomedWorld(view, game, off, zoom);
    } else {
        // The offsets are the negated camera position, because the offscreen bitmap's top left
        // pixel shows level position (view.x, view.y).
        const WorldContext world{view,
                                 game,
                                 *game.common,
                                 *game.settings,
                                 off,
                                 -view.x,
                                 -view.y,
                                 LevelView{game.common.get(), &game.level, off.colours, view.x, view.y,
                                           off.modernMode == 1, game.frameCount},
                                 spectatorAiDrawer,
                                 b};
        DrawWorld(world);
    }

    // The shown size is capped at the surface and the remainder split into borders: 504 pixels on
    // a 640-pixel surface start at column 68.
    const int sw = std::min(Nearest(viewW * zoom), RW), sh = std::min(Nearest(viewH * zoom), H);
    const int bx = (RW - sw) / 2, by = (H - sh) / 2;
    b.ResetClip();
    if (surface.spectatorActive) {
        surface.levelPicture = &off;
        surface.levelPictureWidth = ow;
        surface.levelPictureHeight = oh;
        surface.levelTextureWidth = RW;
        surface.levelTextureHeight = H;
        surface.levelDestX = bx;
        surface.levelDestY = by;
        surface.levelDestWidth = sw;
        surface.levelDestHeight = sh;
        ClearHudLayer(view, surface);
    } else {
        if (bx > 0 || by > 0)
            b.Clear(0);
        if (sw > 0 && sh > 0) {
            // Equal sizes need no resampling. Rows are copied singly, since each bitmap has its
            // own row length and the target begins at column bx.
            if (sw == ow && sh == oh) {
                for (int row = 0; row < oh; ++row)
                    std::copy_n(off.Row(row), ow, b.Row(by + row) + bx);
            } else {
                DownscaleBoxFilter(off.pixels.data(), ow, oh, off.pitch, b.Row(by) + bx, sw, sh, b.pitch);
            }
        }
    }

    // The HUD has to come last: clearing the layer or copying the picture would wipe it out.
    DrawHud(view, game, b, controllerState);

    view.prevBannerY = view.bannerY;
    // A copied picture leaves opaque pixels in the surface: the next direct draw clears it all.
    view.prevRenderWidth = surface.spectatorActive ? RW : -1;
    view.prevRenderHeight = surface.spectatorActive ? H : -1;
}

void SetSpectatorAiDebugDrawer(AiDebugDrawer drawer) { spectatorAiDrawer = drawer; }

void InstallSpectatorDrawing() { SetSpectatorViewDrawer(&DrawSpectatorViewport); }

void DrawSpectatorGame(const Game& game, ScreenSurface& surface, int controllerState, bool replay)
{
    // Goes first, since every view draws through the surface's colour table and that must already
    // hold this frame's palette.
    PrepareFramePalette(game, surface);
    if (!surface.spectatorActive)
        surface.Clear();
    surface.bitmap.ResetClip();
    for (const auto& view : game.spectatorViewports)
        if (view)
            DrawSpectatorViewport(*view, game, surface, controllerState, replay);
}
