/*
 * Draws the player views and supplies the world drawing steps that the spectator view shares. A
 * frame starts with its palette and a cleared surface; each player view then paints its HUD, the
 * level, texts, shadows, objects, worms, crosshair, particles and finally the minimap. The shared
 * steps in worlddraw take a WorldContext, which carries the game data, the target bitmap and the
 * offsets ox and oy that turn level positions into bitmap positions. Nothing is sorted by depth,
 * so the order of calls alone decides what covers what. Two file-level function pointers hold
 * installed drawers, and while they are null the bot marks and the spectator views are left out.
 */
#include "render/ViewportDraw.h"

#include <algorithm>
#include <string>

#include "config/Settings.h"
#include "game/Game.h"
#include "game/Math.h"
#include "game/Viewport.h"
#include "game/Worm.h"
#include "render/Bitmap.h"
#include "render/Font.h"
#include "render/ScreenSurface.h"
#include "render/Sprites.h"
#include "render/WorldDraw.h"
#include "tc/Common.h"

namespace {

AiDebugDrawer aiDebugDrawer = nullptr;
ViewDrawer spectatorViewDrawer = nullptr;

constexpr int kCrosshairSprite = 43;
constexpr int kCrosshairGreenSprite = 44;
constexpr int kZoneCapturedTime = 280;

// Muzzle offsets by direction and aim frame.
constexpr int kMuzzle[2][7][2] = {
    {{-3, 1}, {-4, 0}, {-4, -2}, {-4, -4}, {-3, -5}, {-2, -6}, {0, -6}},
    {{3, 1}, {4, 0}, {4, -2}, {4, -4}, {3, -5}, {2, -6}, {0, -6}},
};

// Each worm is four palette entries after the last: worm 0 gets 129, worm 1 gets 133.
int WormMarkColour(int index) { return index * 4 + 129; }

// Colour of the worm occupying a captured zone: the middle of its copied ramp, brightened.
int ZoneOccupantColour(int index)
{
    // The slot table is read just for worms 0 and 1; any other index falls back to its mark
    // colour.
    if (index == 0 || index == 1)
        return kWormColorSlots[index][1] + 5;
    return WormMarkColour(index);
}

const std::string* WormName(const Worm& w) { return w.settings ? &w.settings->name : nullptr; }

// Small capital letters centred on x.
void DrawCentredName(Bitmap& bitmap, const Common& common, const std::string& name, int x, int y)
{
    // Letters count as 4 pixels wide, so a name of 5 letters starts 10 pixels left of x.
    DrawSmallText(bitmap, common, name, x - static_cast<int>(name.size()) * 4 / 2, y);
}

}  // namespace

namespace worlddraw {

// Gives null both for an index outside the list, such as -1, and for an empty place in it, so
// callers need a single test.
const Worm* WormAt(const Game& game, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= game.worms.size())
        return nullptr;
    return game.worms[static_cast<size_t>(index)].get();
}

// Gives null when currentWeapon is out of range. A slot that is returned can still have no type,
// which callers test separately.
const WormWeapon* CurrentSlot(const Worm& w)
{
    if (w.currentWeapon < 0 || w.currentWeapon >= Worm::kSlots)
        return nullptr;
    return &w.weapons[w.currentWeapon];
}

// Each pair of worm and direction owns 21 consecutive frames: worm 1 with direction 1 and frame 4
// gives (1 + 2) * 21 + 4 = 67.
int WormFrame(const Worm& w) { return (w.direction + 2 * w.index) * 21 + w.currentFrame; }

// Shot types 2 and 3 reduce a fine frame number to steps of eight; every other type adds its frame
// to the start frame unchanged.
int WObjectFrame(const WObject& o, const WeaponType& t)
{
    int f = o.frame;
    if (t.shotType == 2) {
        // Rounds to the nearest of 16 steps: frame 123 gives 15, while 124 gives 16 and wraps to
        // 0. Frames below -4 come out negative and select 16 instead.
        f = (o.frame + 4) >> 3;
        if (f >= 16)
            f -= 16;
        if (f < 0)
            f = 16;
    } else if (t.shotType == 3) {
        // Frames above 64 move down by one, so 64 and 65 both give 52 >> 3 = 6. The clamp catches
        // the ends: frame 5 gives -1 and becomes 0.
        int c = o.frame > 64 ? o.frame - 1 : o.frame;
        f = std::clamp((c - 12) >> 3, 0, 12);
    }
    return t.startFrame + f;
}

bool BonusShown(const Game& game, const BonusObject& b)
{
    // Once the timer is at or below BonusFlickerTime, the bonus shows in one frame of four.
    // Sprites and shadows both ask here, so they blink together.
    return b.timer > game.common->C(Constant::BonusFlickerTime) || game.frameCount % 4 == 0;
}

int BonusSprite(const Common& common, const BonusObject& b)
{
    // The -1 for other kinds makes SpriteOf return an empty sprite, so nothing is drawn.
    return b.kind == 0 || b.kind == 1 ? common.bonusFrames[b.kind] : -1;
}

// Rows are measured from the bottom of the bitmap, except for the reloading text, which is
// measured from the top: row 164 at scale 1, row 328 at scale 2. Nothing else here depends on
// scale.
void DrawHudStatus(Bitmap& b, const Font& font, const Game& game, const Worm& w, int x, int scale)
{
    const Common& common = *game.common;
    int H = b.height;

    // Health: the bar refills while the worm waits to respawn.
    int p;
    // For a hidden worm the bar follows killedTimer instead: 148 gives 0, 74 gives 50 and 0 gives
    // 100. A negative timer would pass 100, hence the cap.
    if (w.visible)
        p = static_cast<int>(static_cast<long long>(w.health) * 100 / w.MaxHealth());
    else
        p = std::min(100, 100 - w.killedTimer * 25 / 37);
    // The colour climbs with the length: 55 percent uses 239, 100 percent uses 244.
    if (p > 0)
        b.FillBar(x, H - 39, p, 234 + p / 10);

    const WormWeapon* slot = CurrentSlot(w);
    if (slot && slot->type) {
        const WeaponType& t = *slot->type;
        p = 0;
        if (slot->loadingLeft == 0) {
            // A type without a positive ammo limit shows a full bar, which also avoids dividing by
            // zero.
            if (slot->ammo > 0)
                p = t.ammo > 0 ? static_cast<int>(static_cast<long long>(slot->ammo) * 100 / t.ammo) : 100;
        } else {
            // While loading, the bar shows progress: 30 left of a total of 120 gives 75. Both the
            // 1 used for a zero loadingTime and the lower bound of 1 on the total keep the divisor
            // positive.
            long long total = t.loadingTime == 0 ? 1 : WeaponLoadingTime(t, game.settings->loadingTime);
            p = static_cast<int>(100 -
                                 static_cast<long long>(slot->loadingLeft) * 100 / std::max(total, 1LL));
        }
        if (p > 0)
            b.FillBar(x, H - 34, p, 245 + p / 10);
        // Blinks: the text appears in frames 11 to 19 of every 20, and not while the worm is
        // hidden.
        if (slot->loadingLeft != 0 && w.visible && game.frameCount % 20 > 10)
            font.DrawText(b, common.T(TextKey::Reloading), x, 164 * scale, 50);
    }

    font.DrawText(b, common.T(TextKey::Kills) + std::to_string(w.kills), x, H - 29, 10);
}

// Modes 0 and 3 show the lives left, modes 1 and 2 a timer; any other mode draws nothing here.
void DrawHudModeLine(Bitmap& b, const Font& font, const Game& game, const Worm& w, int x, int scale)
{
    const Common& common = *game.common;
    int H = b.height;
    int mode = game.settings->gameMode;
    if (mode == 0 || mode == 3) {
        font.DrawText(b, common.T(TextKey::Lives) + std::to_string(w.lives), x, H - 22, 6);
    } else if (mode == 1 || mode == 2) {
        bool notWorst = false;
        for (const auto& other : game.worms) {
            if (!other || other.get() == &w)
                continue;
            // Ties count: another worm with an equal timer is enough to set the flag. Mode 1 looks
            // for timers at least as high, mode 2 for timers at least as low.
            if (mode == 1 ? other->timer >= w.timer : other->timer <= w.timer)
                notWorst = true;
        }
        bool notActive = mode == 1 ? game.lastKilledIdx != w.index : game.zoneHolder != w.index;
        // The index joins two flags, notWorst as 1 and notActive as 2. With neither set the colour
        // is 6, with both set it is 4.
        static constexpr int kTimerColours[4] = {6, 10, 79, 4};
        // The column comes from the worm's index, not from x: worms 0 and 1 stand at 106 and 190
        // at scale 1.
        font.DrawText(b, FormatMinutesSeconds(w.timer), (w.index * 84 + 106) * scale, H - 39,
                      kTimerColours[(notWorst ? 1 : 0) + (notActive ? 2 : 0)]);
    }
}

void DrawLevelAndZone(const WorldContext& c)
{
    const Game& g = c.game;
    c.bitmap.DrawLevel(g.level, c.ox, c.oy);
    if (c.settings.gameMode != 2)
        return;
    // Without a candidate both colours are equal, so the frame shows no progress. With one, the
    // progress part takes that worm's colour, and the source of that colour changes once the timer
    // reaches kZoneCapturedTime.
    int base = g.zoneTimer < kZoneCapturedTime ? 168 : 50;
    int progress = base;
    if (g.zoneCandidate >= 0)
        progress = g.zoneTimer < kZoneCapturedTime ? WormMarkColour(g.zoneCandidate)
                                                   : ZoneOccupantColour(g.zoneCandidate);
    // The zone array holds two opposite corners, so the differences give its width and height.
    c.bitmap.DrawProgressFrame(g.zone[0] + c.ox, g.zone[1] + c.oy, base, progress, g.zoneHoldCounter, 70,
                               g.zone[2] - g.zone[0], g.zone[3] - g.zone[1], g.frameCount / 10);
}

bool WaitingToSpawn(const Worm& w) { return !w.visible && w.killedTimer <= 0 && !w.ready; }

void DrawSpawnPreview(const WorldContext& c, const Worm& w)
{
    // Uses the same offsets, 7 left and 5 up, as DrawWorms, so the preview stands exactly where
    // the worm would be drawn at that position.
    if (c.settings.allowViewingSpawnPoint && w.Pressed(Worm::Change))
        c.bitmap.DrawSpriteDithered(SpriteOf(c.common.wormSprites, WormFrame(w)), Px(w.pos.x) - 7 + c.ox,
                                    Px(w.pos.y) - 5 + c.oy, c.game.frameCount);
}

namespace {

// A separate pass that has to run before DrawObjects and DrawWorms, or shadows would fall over
// things already drawn. A shadow lies 3 pixels left of and 3 below its object: the worm sprite at
// x - 7, y - 5 has its shadow at x - 10, y - 2. Bonuses use 2 pixels instead. An offset changed in
// the drawing passes has to change here as well.
void DrawShadows(const WorldContext& c)
{
    const Game& g = c.game;
    const Common& common = c.common;
    Bitmap& b = c.bitmap;
    const LevelView& lv = c.levelView;
    auto shadowSprite = [&](const Sprite& s, int x, int y) {
        if (s.pixels)
            lv.DrawShadow(b, s.pixels, x, y, s.pitch, s.height);
    };

    g.bonuses.ForEachUsed([&](const BonusObject& o) {
        if (BonusShown(g, o))
            shadowSprite(SpriteOf(common.smallSprites, BonusSprite(common, o)), Px(o.x) - 5 + c.ox,
                         Px(o.y) - 1 + c.oy);
    });
    g.sobjects.ForEachUsed([&](const SObject& o) {
        if (o.type < 0 || static_cast<size_t>(o.type) >= common.sobjects.size())
            return;
        const SObjectType& t = common.sobjects[o.type];
        shadowSprite(SpriteOf(common.largeSprites, t.startFrame + o.frame), o.x - 3 + c.ox, o.y + 3 + c.oy);
    });
    g.wobjects.ForEachUsed([&](const WObject& o) {
        if (!o.type)
            return;
        const WeaponType& t = *o.type;
        // The type's shadow flag matters only for objects with a sprite; a single-pixel object
        // casts its shadow whenever its frame is positive.
        if (t.startFrame >= 0) {
            if (t.shadow)
                shadowSprite(SpriteOf(common.smallSprites, WObjectFrame(o, t)), Px(o.x) - 6 + c.ox,
                             Px(o.y) + c.oy);
        } else if (o.frame > 0) {
            lv.ShadowPixel(b, Px(o.x) - 3 + c.ox, Px(o.y) + 3 + c.oy);
        }
    });
    g.nobjects.ForEachUsed([&](const NObject& o) {
        if (!o.type)
            return;
        const NObjectType& t = *o.type;
        // The same split as in DrawObjects, so a pixel that is not drawn casts no shadow either.
        if (t.startFrame > 0)
            shadowSprite(SpriteOf(common.smallSprites, t.startFrame + o.frame), Px(o.x) - 6 + c.ox,
                         Px(o.y) + c.oy);
        else if (o.frame > 1)
            lv.ShadowPixel(b, Px(o.x) - 3 + c.ox, Px(o.y) + 3 + c.oy);
    });
    for (const auto& wp : g.worms) {
        if (!wp || !wp->visible)
            continue;
        const Worm& w = *wp;
        int wx = Px(w.pos.x) + c.ox, wy = Px(w.pos.y) + c.oy;
        if (w.ninjarope.out) {
            int rx = Px(w.ninjarope.pos.x) + c.ox, ry = Px(w.ninjarope.pos.y) + c.oy;
            // The rope's shadow follows the same darkening rule as every other shadow pixel.
            WalkLine(rx - 3, ry + 3, wx - 3, wy + 2, [&](int x, int y) { lv.ShadowPixel(b, x, y); });
            shadowSprite(SpriteOf(common.largeSprites, kHookSprite), rx - 4, ry + 2);
        }
        shadowSprite(SpriteOf(common.wormSprites, WormFrame(w)), wx - 10, wy - 2);
    }
    for (uint64_t i = 0; i < g.particleCount && i < g.particles.size(); ++i) {
        const BObject& p = g.particles[i];
        lv.ShadowPixel(b, Px(p.x) - 3 + c.ox, Px(p.y) + 3 + c.oy);
    }
}

void DrawObjects(const WorldContext& c)
{
    const Game& g = c.game;
    const Common& common = c.common;
    Bitmap& b = c.bitmap;
    bool names = c.settings.namesOnBonuses;

    g.bonuses.ForEachUsed([&](const BonusObject& o) {
        if (!BonusShown(g, o))
            return;
        int x = Px(o.x) + c.ox, y = Px(o.y) + c.oy;
        b.DrawSprite(SpriteOf(common.smallSprites, BonusSprite(common, o)), x - 3, y - 3);
        // Names appear on kind 0 only, and the weapon index is checked before it is used for the
        // lookup.
        if (names && o.kind == 0 && o.weapon >= 0 && static_cast<size_t>(o.weapon) < common.weapons.size())
            DrawCentredName(b, common, common.weapons[o.weapon].name, x, y - 10);
    });
    g.sobjects.ForEachUsed([&](const SObject& o) {
        if (o.type < 0 || static_cast<size_t>(o.type) >= common.sobjects.size())
            return;
        Sprite s = SpriteOf(common.largeSprites, common.sobjects[o.type].startFrame + o.frame);
        if (s.pixels)
            c.levelView.DrawSpriteInBackground(b, s.pixels, o.x + c.ox, o.y + c.oy, s.pitch, s.height);
    });
    // Chosen by its position in the list. With 34 weapons or fewer the pointer is null, and the
    // comparison below matches no object.
    const WeaponType* remExpWeapon = common.weapons.size() > 34 ? &common.weapons[34] : nullptr;
    // Walks the slots by index because the label below needs the slot number, so unused slots have
    // to be skipped by hand.
    for (size_t slot = 0; slot < g.wobjects.capacity; ++slot) {
        const WObject& o = g.wobjects.slots[slot];
        if (!o.used || !o.type)
            continue;
        const WeaponType& t = *o.type;
        int x = Px(o.x) + c.ox, y = Px(o.y) + c.oy;
        if (t.startFrame < 0) {
            if (o.frame >= 1)
                b.PutPixel(x, y, o.frame);
        } else {
            b.DrawSprite(SpriteOf(common.smallSprites, WObjectFrame(o, t)), x - 3, y - 3);
        }
        // The label depends on the slot, not on the object's own type: slot 45 with 40 weapons
        // shows the name of weapon 5. The modulo cannot divide by zero, since a match requires
        // more than 34 weapons.
        if (names && !common.H(Hack::RemExp) && &t == remExpWeapon && o.frame == 0)
            DrawCentredName(b, common, common.weapons[slot % common.weapons.size()].name, x, y - 10);
    }
    g.nobjects.ForEachUsed([&](const NObject& o) {
        if (!o.type)
            return;
        int x = Px(o.x) + c.ox, y = Px(o.y) + c.oy;
        // Unlike for weapon objects, a start frame of 0 means a single pixel here, and frame 1
        // stays undrawn.
        if (o.type->startFrame <= 0) {
            if (o.frame > 1)
                b.PutPixel(x, y, o.frame);
        } else {
            b.DrawSprite(SpriteOf(common.smallSprites, o.type->startFrame + o.frame), x - 3, y - 3);
        }
    });
}

// Lines, hook and fire cone are drawn before the worm's body, so the body covers the ends that
// meet at its position.
void DrawWorms(const WorldContext& c)
{
    const Game& g = c.game;
    const Common& common = c.common;
    Bitmap& b = c.bitmap;
    for (const auto& wp : g.worms) {
        if (!wp || !wp->visible)
            continue;
        const Worm& w = *wp;
        int x = Px(w.pos.x) + c.ox, y = Px(w.pos.y) + c.oy;
        const WormWeapon* slot = CurrentSlot(w);
        const WeaponType* t = slot ? slot->type : nullptr;
        // Laser sight and laser beam both wait until the current weapon has finished loading.
        if (t && slot->loadingLeft == 0) {
            int hx = w.hotspotX + c.ox, hy = w.hotspotY + c.oy;
            if (t->laserSight)
                b.DrawDottedLine(c.view.rand, hx, hy, x, y - 1);
            // The constant counts weapons from 1 while the type's index counts from 0: a constant
            // of 29 matches index 28.
            if (t->index == common.C(Constant::LaserWeapon) - 1 && w.Pressed(Worm::FireKey))
                b.DrawLine(hx, hy, x, y - 1, t->colorBullets);
        }
        if (w.ninjarope.out) {
            int rx = Px(w.ninjarope.pos.x) + c.ox, ry = Px(w.ninjarope.pos.y) + c.oy;
            DrawRopeLine(b, common, rx, ry, x, y - 1);
            b.DrawSprite(SpriteOf(common.largeSprites, kHookSprite), rx - 1, ry - 1);
        }
        if (t && t->fireCone > 0 && w.fireCone > 0) {
            int dir = w.direction ? 1 : 0;
            int aim = w.AimSpriteFrame();
            // There are seven cones per direction: direction 1 with aim 2 is sprite 9.
            Sprite cone = SpriteOf(common.fireConeSprites, dir * 7 + aim);
            // The aim is checked before it indexes kMuzzle, and the size because DrawFireCone
            // receives a bare pixel pointer. For direction 1 and aim 2 the offset (4, -2) puts the
            // cone at x - 3, y - 7.
            if (cone.pixels && cone.width == 16 && cone.height == 16 && aim >= 0 && aim < 7)
                b.DrawFireCone(w.fireCone / 2, cone.pixels, x - 7 + kMuzzle[dir][aim][0],
                               y - 5 + kMuzzle[dir][aim][1]);
        }
        b.DrawSprite(SpriteOf(common.wormSprites, WormFrame(w)), x - 7, y - 5);
        // Bot marks go over the worm they belong to, and over worms earlier in the list.
        if (w.ai && c.aiDrawer)
            c.aiDrawer(g, w, c.aiTarget, c.ox, c.oy);
    }
}

}  // namespace

void DrawObjectsAndWorms(const WorldContext& c)
{
    if (c.settings.shadow)
        DrawShadows(c);
    DrawObjects(c);
    DrawWorms(c);
}

void DrawCrosshair(const WorldContext& c, const Worm& w)
{
    const Common& common = c.common;
    Bitmap& b = c.bitmap;
    int x = Px(w.pos.x) + c.ox, y = Px(w.pos.y) + c.oy;
    // The whole part of the 16.16 angle selects one of 128 directions; the mask wraps angles
    // beyond a full turn.
    const int32_t* dir = sineTable[(w.aimingAngle >> 16) & 127];
    // Table values are in 1/65536 units and scaled by 16: an entry of 65536 moves the crosshair 16
    // pixels, one of 32768 moves it 8.
    b.DrawSprite(SpriteOf(common.smallSprites, w.makeSightGreen ? kCrosshairGreenSprite : kCrosshairSprite),
                 x + ((dir[0] * 16) >> 16) - 1, y + ((dir[1] * 16) >> 16) - 2);
    const WormWeapon* slot = CurrentSlot(w);
    // The current weapon's name appears above the worm only while Change is held, centred at 4
    // pixels a letter.
    if (slot && slot->type && w.Pressed(Worm::Change))
        DrawSmallText(b, common, slot->type->name, x - static_cast<int>(slot->type->name.size()) * 4 / 2 + 1,
                      y - 10);
}

void DrawParticles(const WorldContext& c)
{
    const Game& g = c.game;
    for (uint64_t i = 0; i < g.particleCount && i < g.particles.size(); ++i) {
        const BObject& p = g.particles[i];
        c.bitmap.PutPixel(Px(p.x) + c.ox, Px(p.y) + c.oy, p.colour);
    }
}

}  // namespace worlddraw

using namespace worlddraw;

namespace {

void DrawHud(const WorldContext& c, const Font& font, const Worm& w, bool replayInfo)
{
    Bitmap& b = c.bitmap;
    const Game& game = c.game;
    // The scale is the number of whole 320-pixel widths that fit, at least 1: a width of 640 gives
    // 2, 639 still gives 1.
    int s = std::max(1, b.width / 320);
    int H = b.height;
    int hx = s * w.hudX;

    DrawHudStatus(b, font, game, w, hx, s);
    if (replayInfo && w.settings) {
        font.DrawText(b, w.settings->name, hx, H - 15, 7);
        b.FillRect(hx, H - 8, 8, 8, 7);
        b.FillRect((w.hudX + 1) * s, H - 7, 6, 6, w.settings->color);
        long long ms = static_cast<long long>(game.frameCount) * 14;
        font.DrawText(b, FormatTimeMs(static_cast<int>(std::min(ms, 59999999LL)), false, true), 95 * s,
                      H - 15, 7);
    }
    DrawHudModeLine(b, font, game, w, hx, s);
}

void DrawMiniMap(const WorldContext& c)
{
    const Game& g = c.game;
    const Level& level = g.level;
    Bitmap& b = c.bitmap;
    if (level.width <= 0 || level.height <= 0)
        return;
    // Dividing rounds up so that the whole level fits into 52 by 36 pixels: a level of 504 by 350
    // gives steps of 10 both ways, a map of about 50 by 35.
    int stepX = std::max(1, (level.width + 51) / 52);
    int stepY = std::max(1, (level.height + 35) / 36);
    // Half of 52 to the left centres the map; starting 38 rows above the bottom leaves 2 rows free
    // below its 36.
    int mx = b.width / 2 - 26, my = b.height - 38;
    DrawLevelPreview(b, level, mx, my, stepX, stepY);
    for (const auto& wp : g.worms)
        if (wp && wp->visible)
            b.PutPixel(mx + Px(wp->pos.x) / stepX, my + Px(wp->pos.y) / stepY, WormMarkColour(wp->index));
    if (c.settings.gameMode == 2 && g.zoneTimer > 0) {
        int cx = mx + (g.zone[0] + g.zone[2]) / 2 / stepX;
        int cy = my + (g.zone[1] + g.zone[3]) / 2 / stepY;
        int colour = g.zoneHolder < 0 ? 168 : WormMarkColour(g.zoneHolder);
        // Draws a ring of eight pixels and leaves its centre alone, so a worm mark at that spot
        // stays visible.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy)
                    b.PutPixel(cx + dx, cy + dy, colour);
    }
}

}  // namespace

void SetAiDebugDrawer(AiDebugDrawer drawer) { aiDebugDrawer = drawer; }

void SetSpectatorViewDrawer(ViewDrawer drawer) { spectatorViewDrawer = drawer; }

// Starts again from the source palette every frame, so neither the rotation nor the flash builds
// up from one frame to the next.
void PrepareFramePalette(const Game& game, ScreenSurface& surface)
{
    const Palette& source = surface.SourcePalette();
    surface.palette = source;
    if (game.common) {
        for (const ColorAnim& anim : game.common->colorAnim) {
            // Clamping alone would turn a range such as 300 to 310 into entry 255, so ranges
            // wholly outside the palette are skipped below.
            int first = std::clamp(anim.from, 0, 255), last = std::clamp(anim.to, 0, 255);
            if (anim.from > 255 || anim.to < 0)
                continue;
            // Reads from the untouched source and moves on one step every 8 frames: frame 80
            // rotates by 10.
            RotatePaletteRange(surface.palette, source, first, last, game.frameCount >> 3);
        }
    }
    // Comes after the rotation so that the rotated entries fade as well; the strength is capped at
    // 32.
    if (game.screenFlash > 0)
        surface.palette.FadeToWhite(std::min(game.screenFlash, 32));
    // Packs the finished palette. Without this the bitmap would go on drawing in the previous
    // colours.
    surface.UpdatePalette();
}

void DrawPlayerViewport(Viewport& view, const Game& game, ScreenSurface& surface, int, bool replayInfo)
{
    const Worm* wp = WormAt(game, view.wormIdx);
    if (!wp || !game.common || !game.settings)
        return;
    const Worm& w = *wp;
    Bitmap& b = surface.bitmap;
    const Common& common = *game.common;
    const Settings& settings = *game.settings;
    Font font(common);
    // Maps the camera corner to the view's corner: with x1 at 160 and the camera at 100, ox is 60
    // and level column 110 lands on column 170.
    int ox = view.rect.x1 - view.x, oy = view.rect.y1 - view.y;
    const WorldContext c{
        view,
        game,
        common,
        settings,
        b,
        ox,
        oy,
        LevelView{&common, &game.level, b.colours, -ox, -oy, b.modernMode == 1, game.frameCount},
        aiDebugDrawer,
        b};

    // The HUD is placed against the whole bitmap, so it is drawn before the clip narrows to the
    // view. The caller's clip is saved to be put back afterwards.
    int savedX1 = b.clipX1, savedY1 = b.clipY1, savedX2 = b.clipX2, savedY2 = b.clipY2;
    DrawHud(c, font, w, replayInfo);

    b.SetClip(view.rect.x1, view.rect.y1, view.rect.x2, view.rect.y2);
    b.animationPhase = game.frameCount;

    DrawLevelAndZone(c);

    if (WaitingToSpawn(w)) {
        int mid = (view.rect.x1 + view.rect.x2) / 2;
        // Drawn twice: first in colour 0, one pixel right and down, as a drop shadow, then in
        // colour 50 over it.
        font.DrawText(b, common.T(TextKey::PressFire), mid - 30, 76, 0);
        font.DrawText(b, common.T(TextKey::PressFire), mid - 31, 75, 50);
        DrawSpawnPreview(c, w);
    }

    if (settings.gameMode == 1 && view.bannerY > -8 && w.health <= 0 && game.tagChanged)
        font.DrawTextShadowed(b, common.T(TextKey::YoureIt), view.rect.x1 + 2, view.bannerY, 50);

    // A death is announced in the other players' views. The row comes from the victim's own view,
    // so the text moves with that banner, and the wording depends on whether this view's worm is
    // the recorded killer.
    for (const auto& other : game.viewports) {
        if (!other || other.get() == &view || other->GetKind() != Viewport::Kind::Player)
            continue;
        const Worm* victim = WormAt(game, other->wormIdx);
        if (!victim || victim->health > 0 || other->bannerY <= -8)
            continue;
        const std::string* name = WormName(*victim);
        std::string text = victim->lastKilledByIdx == w.index
                               ? common.T(TextKey::KilledMsg) + (name ? *name : std::string())
                               : (name ? *name : std::string()) + common.T(TextKey::CommittedSuicideMsg);
        font.DrawTextShadowed(b, text, view.rect.x1 + 2, other->bannerY, 50);
    }

    // Follows the messages, so objects and worms pass in front of them.
    DrawObjectsAndWorms(c);
    if (w.visible)
        DrawCrosshair(c, w);
    DrawParticles(c);

    // The minimap is placed against the whole bitmap, so the view's clip has to be lifted before
    // it is drawn.
    b.SetClip(savedX1, savedY1, savedX2, savedY2);
    if (settings.map)
        DrawMiniMap(c);
}

void DrawGame(const Game& game, ScreenSurface& surface, int controllerState, bool spectator, bool replay)
{
    PrepareFramePalette(game, surface);
    surface.Clear();
    surface.bitmap.ResetClip();
    // The flag only picks the list. Each view's own kind picks its drawer, so a player view in the
    // spectator list is still drawn as one.
    const auto& views = spectator ? game.spectatorViewports : game.viewports;
    for (const auto& view : views) {
        if (!view)
            continue;
        if (view->GetKind() == Viewport::Kind::Player)
            DrawPlayerViewport(*view, game, surface, controllerState, replay);
        else if (spectatorViewDrawer)
            spectatorViewDrawer(*view, game, surface, controllerState, replay);
    }
}
