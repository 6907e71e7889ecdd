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
#include "tc/Common.h"

namespace {

constexpr int kHookSprite = 84;
constexpr int kCrosshairSprite = 43;
constexpr int kCrosshairGreenSprite = 44;
constexpr int kZoneCapturedTime = 280;
constexpr int kTextColour = 50;

constexpr int kMuzzle[2][7][2] = {
    {{-3, 1}, {-4, 0}, {-4, -2}, {-4, -4}, {-3, -5}, {-2, -6}, {0, -6}},
    {{3, 1}, {4, 0}, {4, -2}, {4, -4}, {3, -5}, {2, -6}, {0, -6}},
};

AiDebugDrawer spectatorAiDrawer = nullptr;

int Px(int32_t fixed) { return fixed >> 16; }

// Nearest integer, halves away from zero.
int Nearest(double v) { return static_cast<int>(std::lround(v)); }

const Worm* WormAt(const Game& game, int index) {
    if (index < 0 || static_cast<size_t>(index) >= game.worms.size())
        return nullptr;
    return game.worms[static_cast<size_t>(index)].get();
}

const WormWeapon* CurrentSlot(const Worm& w) {
    if (w.currentWeapon < 0 || w.currentWeapon >= Worm::kSlots)
        return nullptr;
    return &w.weapons[w.currentWeapon];
}

int WormMarkColour(int index) { return index * 4 + 129; }

int ZoneOccupantColour(int index) {
    if (index == 0 || index == 1)
        return kWormColorSlots[index][1] + 5;
    return WormMarkColour(index);
}

int WObjectFrame(const WObject& o, const WeaponType& t) {
    int f = o.frame;
    if (t.shotType == 2) {
        f = (o.frame + 4) >> 3;
        if (f >= 16)
            f -= 16;
        if (f < 0)
            f = 16;
    } else if (t.shotType == 3) {
        int c = o.frame > 64 ? o.frame - 1 : o.frame;
        f = std::clamp((c - 12) >> 3, 0, 12);
    }
    return t.startFrame + f;
}

bool BonusShown(const Game& game, const BonusObject& b) {
    return b.timer > game.common->C(Constant::BonusFlickerTime) || game.frameCount % 4 == 0;
}

int BonusSprite(const Common& common, const BonusObject& b) {
    return b.kind == 0 || b.kind == 1 ? common.bonusFrames[b.kind] : -1;
}

int WormFrame(const Worm& w) { return (w.direction + 2 * w.index) * 21 + w.currentFrame; }

std::string NameOf(const Worm& w) { return w.settings ? w.settings->name : std::string(); }

void DrawCentredName(Bitmap& bitmap, const Common& common, const std::string& name, int x, int y) {
    DrawSmallText(bitmap, common, name, x - static_cast<int>(name.size()) * 4 / 2, y);
}

// The world at level resolution, drawn with the level position of (0, 0) at (ox, oy).
struct World {
    SpectatorViewport& view;
    const Game& game;
    const Common& common;
    const Settings& settings;
    Bitmap& b;
    Bitmap& target;  // the surface, for the bots' marks
    int ox, oy;
    LevelView lv;
};

void DrawWorldShadows(World& c) {
    const Game& g = c.game;
    const Common& common = c.common;
    auto shadowSprite = [&](const Sprite& s, int x, int y) {
        if (s.pixels)
            c.lv.DrawShadow(c.b, s.pixels, x, y, s.pitch, s.height);
    };
    g.bonuses.ForEachUsed([&](const BonusObject& o) {
        if (BonusShown(g, o))
            shadowSprite(SpriteOf(common.smallSprites, BonusSprite(common, o)), Px(o.x) - 5 + c.ox,
                         Px(o.y) - 1 + c.oy);
    });
    g.sobjects.ForEachUsed([&](const SObject& o) {
        if (o.type < 0 || static_cast<size_t>(o.type) >= common.sobjects.size())
            return;
        shadowSprite(SpriteOf(common.largeSprites, common.sobjects[o.type].startFrame + o.frame),
                     o.x - 3 + c.ox, o.y + 3 + c.oy);
    });
    g.wobjects.ForEachUsed([&](const WObject& o) {
        if (!o.type)
            return;
        const WeaponType& t = *o.type;
        if (t.startFrame >= 0) {
            if (t.shadow)
                shadowSprite(SpriteOf(common.smallSprites, WObjectFrame(o, t)), Px(o.x) - 6 + c.ox,
                             Px(o.y) + c.oy);
        } else if (o.frame > 0) {
            c.lv.ShadowPixel(c.b, Px(o.x) - 3 + c.ox, Px(o.y) + 3 + c.oy);
        }
    });
    g.nobjects.ForEachUsed([&](const NObject& o) {
        if (!o.type)
            return;
        if (o.type->startFrame > 0)
            shadowSprite(SpriteOf(common.smallSprites, o.type->startFrame + o.frame), Px(o.x) - 6 + c.ox,
                         Px(o.y) + c.oy);
        else if (o.frame > 1)
            c.lv.ShadowPixel(c.b, Px(o.x) - 3 + c.ox, Px(o.y) + 3 + c.oy);
    });
    for (const auto& wp : g.worms) {
        if (!wp || !wp->visible)
            continue;
        const Worm& w = *wp;
        int wx = Px(w.pos.x) + c.ox, wy = Px(w.pos.y) + c.oy;
        if (w.ninjarope.out) {
            int rx = Px(w.ninjarope.pos.x) + c.ox, ry = Px(w.ninjarope.pos.y) + c.oy;
            WalkLine(rx - 3, ry + 3, wx - 3, wy + 2, [&](int x, int y) { c.lv.ShadowPixel(c.b, x, y); });
            shadowSprite(SpriteOf(common.largeSprites, kHookSprite), rx - 4, ry + 2);
        }
        shadowSprite(SpriteOf(common.wormSprites, WormFrame(w)), wx - 10, wy - 2);
    }
    for (uint64_t i = 0; i < g.particleCount && i < g.particles.size(); ++i) {
        const BObject& p = g.particles[i];
        c.lv.ShadowPixel(c.b, Px(p.x) - 3 + c.ox, Px(p.y) + 3 + c.oy);
    }
}

void DrawWorldObjects(World& c) {
    const Game& g = c.game;
    const Common& common = c.common;
    Bitmap& b = c.b;
    bool names = c.settings.namesOnBonuses;
    g.bonuses.ForEachUsed([&](const BonusObject& o) {
        if (!BonusShown(g, o))
            return;
        int x = Px(o.x) + c.ox, y = Px(o.y) + c.oy;
        b.DrawSprite(SpriteOf(common.smallSprites, BonusSprite(common, o)), x - 3, y - 3);
        if (names && o.kind == 0 && o.weapon >= 0 && static_cast<size_t>(o.weapon) < common.weapons.size())
            DrawCentredName(b, common, common.weapons[static_cast<size_t>(o.weapon)].name, x, y - 10);
    });
    g.sobjects.ForEachUsed([&](const SObject& o) {
        if (o.type < 0 || static_cast<size_t>(o.type) >= common.sobjects.size())
            return;
        Sprite s = SpriteOf(common.largeSprites, common.sobjects[o.type].startFrame + o.frame);
        if (s.pixels)
            c.lv.DrawSpriteInBackground(b, s.pixels, o.x + c.ox, o.y + c.oy, s.pitch, s.height);
    });
    const WeaponType* remExpWeapon = common.weapons.size() > 34 ? &common.weapons[34] : nullptr;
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
        if (names && !common.H(Hack::RemExp) && &t == remExpWeapon && o.frame == 0)
            DrawCentredName(b, common, common.weapons[slot % common.weapons.size()].name, x, y - 10);
    }
    g.nobjects.ForEachUsed([&](const NObject& o) {
        if (!o.type)
            return;
        int x = Px(o.x) + c.ox, y = Px(o.y) + c.oy;
        if (o.type->startFrame <= 0) {
            if (o.frame > 1)
                b.PutPixel(x, y, o.frame);
        } else {
            b.DrawSprite(SpriteOf(common.smallSprites, o.type->startFrame + o.frame), x - 3, y - 3);
        }
    });
}

void DrawWorldWorms(World& c) {
    const Game& g = c.game;
    const Common& common = c.common;
    Bitmap& b = c.b;
    for (const auto& wp : g.worms) {
        if (!wp || !wp->visible)
            continue;
        const Worm& w = *wp;
        int x = Px(w.pos.x) + c.ox, y = Px(w.pos.y) + c.oy;
        const WormWeapon* slot = CurrentSlot(w);
        const WeaponType* t = slot ? slot->type : nullptr;
        if (t && slot->loadingLeft == 0) {
            int hx = w.hotspotX + c.ox, hy = w.hotspotY + c.oy;
            if (t->laserSight)
                b.DrawDottedLine(c.view.rand, hx, hy, x, y - 1);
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
            Sprite cone = SpriteOf(common.fireConeSprites, dir * 7 + aim);
            if (cone.pixels && cone.width == 16 && cone.height == 16 && aim >= 0 && aim < 7)
                b.DrawFireCone(w.fireCone / 2, cone.pixels, x - 7 + kMuzzle[dir][aim][0],
                               y - 5 + kMuzzle[dir][aim][1]);
        }
        b.DrawSprite(SpriteOf(common.wormSprites, WormFrame(w)), x - 7, y - 5);
        if (w.ai && spectatorAiDrawer)
            spectatorAiDrawer(g, w, c.target, c.ox, c.oy);
    }
}

// Every view step of the player view at level resolution, with the spectator's differences:
// spawn previews, crosshairs and held-change names for every worm; no texts.
void DrawWorld(World& c) {
    const Game& g = c.game;
    const Common& common = c.common;
    Bitmap& b = c.b;
    b.DrawLevel(g.level, c.ox, c.oy);
    if (c.settings.gameMode == 2) {
        int base = g.zoneTimer < kZoneCapturedTime ? 168 : 50;
        int progress = base;
        if (g.zoneCandidate >= 0)
            progress = g.zoneTimer < kZoneCapturedTime ? WormMarkColour(g.zoneCandidate)
                                                       : ZoneOccupantColour(g.zoneCandidate);
        b.DrawProgressFrame(g.zone[0] + c.ox, g.zone[1] + c.oy, base, progress, g.zoneHoldCounter, 70,
                            g.zone[2] - g.zone[0], g.zone[3] - g.zone[1], g.frameCount / 10);
    }
    for (const auto& wp : g.worms) {
        if (!wp)
            continue;
        const Worm& w = *wp;
        if (!w.visible && w.killedTimer <= 0 && !w.ready && c.settings.allowViewingSpawnPoint &&
            w.Pressed(Worm::Change))
            b.DrawSpriteDithered(SpriteOf(common.wormSprites, WormFrame(w)), Px(w.pos.x) - 7 + c.ox,
                                 Px(w.pos.y) - 5 + c.oy, g.frameCount);
    }
    if (c.settings.shadow)
        DrawWorldShadows(c);
    DrawWorldObjects(c);
    DrawWorldWorms(c);
    for (const auto& wp : g.worms) {
        if (!wp || !wp->visible)
            continue;
        const Worm& w = *wp;
        int x = Px(w.pos.x) + c.ox, y = Px(w.pos.y) + c.oy;
        const int32_t* dir = sineTable[(w.aimingAngle >> 16) & 127];
        b.DrawSprite(SpriteOf(common.smallSprites, w.makeSightGreen ? kCrosshairGreenSprite : kCrosshairSprite),
                     x + ((dir[0] * 16) >> 16) - 1, y + ((dir[1] * 16) >> 16) - 2);
        const WormWeapon* slot = CurrentSlot(w);
        if (slot && slot->type && w.Pressed(Worm::Change))
            DrawSmallText(b, common, slot->type->name,
                          x - static_cast<int>(slot->type->name.size()) * 4 / 2 + 1, y - 10);
    }
    for (uint64_t i = 0; i < g.particleCount && i < g.particles.size(); ++i) {
        const BObject& p = g.particles[i];
        b.PutPixel(Px(p.x) + c.ox, Px(p.y) + c.oy, p.colour);
    }
}

// The world already scaled down by `zoom` (below 1): level, objects, worms and particles.
void DrawZoomedWorld(SpectatorViewport& view, const Game& g, Bitmap& b, double zoom) {
    const Common& common = *g.common;
    b.DrawLevelZoomed(g.level, view.x, view.y, static_cast<float>(zoom));
    auto at = [&](int levelPos, int camera) { return Nearest((levelPos - camera) * zoom); };
    auto sprite = [&](const Sprite& s, int lx, int ly) {
        if (!s.pixels)
            return;
        int sx = at(lx, view.x), sy = at(ly, view.y);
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
    g.sobjects.ForEachUsed([&](const SObject& o) {
        if (o.type >= 0 && static_cast<size_t>(o.type) < common.sobjects.size())
            sprite(SpriteOf(common.largeSprites, common.sobjects[o.type].startFrame + o.frame), o.x, o.y);
    });
    g.wobjects.ForEachUsed([&](const WObject& o) {
        if (!o.type)
            return;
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
            DrawRopeLine(b, common, at(rx, view.x), at(ry, view.y), at(x, view.x), at(y - 1, view.y));
            sprite(SpriteOf(common.largeSprites, kHookSprite), rx - 1, ry - 1);
        }
        sprite(SpriteOf(common.wormSprites, WormFrame(w)), x - 7, y - 5);
    }
    for (uint64_t i = 0; i < g.particleCount && i < g.particles.size(); ++i) {
        const BObject& p = g.particles[i];
        pixel(Px(p.x), Px(p.y), p.colour);
    }
}

// Transparent rows of the HUD layer: all of it when the render size changed, else the bands the
// HUD and the banner use. The presenter uploads what is recorded here.
void ClearHudLayer(SpectatorViewport& view, ScreenSurface& surface) {
    Bitmap& b = surface.bitmap;
    const int W = b.width, H = b.height;
    surface.dirtyRangeCount = 0;
    if (W != view.prevRenderWidth || H != view.prevRenderHeight) {
        b.ClearToZero();
        surface.fullUpload = true;
        return;
    }
    surface.fullUpload = false;
    auto band = [&](int first, int end) {
        if (end <= first || surface.dirtyRangeCount >= 3)
            return;
        b.ClearRows(first, end - first);
        surface.dirtyRowStart[surface.dirtyRangeCount] = first;
        surface.dirtyRowCount[surface.dirtyRangeCount] = end - first;
        ++surface.dirtyRangeCount;
    };
    band(H < 41 ? 0 : H - 40, H);
    if (H >= 165)
        band(164, std::min(H, 172));
    int high = std::max(view.prevBannerY, view.bannerY);
    if (high >= -7)
        band(std::max(0, std::min(view.prevBannerY, view.bannerY)), std::min(high + 9, H));
}

void DrawHud(const SpectatorViewport& view, const Game& game, Bitmap& b, int controllerState) {
    const Common& common = *game.common;
    const Settings& settings = *game.settings;
    Font font(common);
    const int RW = b.width, H = b.height;
    bool firstInList = true;
    for (const auto& wp : game.worms) {
        if (!wp)
            continue;
        const Worm& w = *wp;
        int bx0 = w.hudX == 0 ? 0 : RW + w.hudX - 320;

        int p;
        if (w.visible)
            p = static_cast<int>(static_cast<long long>(w.health) * 100 / w.MaxHealth());
        else
            p = std::min(100, 100 - w.killedTimer * 25 / 37);
        if (p > 0)
            b.FillBar(bx0, H - 39, p, 234 + p / 10);

        const WormWeapon* slot = CurrentSlot(w);
        if (slot && slot->type) {
            const WeaponType& t = *slot->type;
            p = 0;
            if (slot->loadingLeft == 0) {
                if (slot->ammo > 0)
                    p = t.ammo > 0 ? static_cast<int>(static_cast<long long>(slot->ammo) * 100 / t.ammo) : 100;
            } else {
                long long total = t.loadingTime == 0 ? 1 : WeaponLoadingTime(t, settings.loadingTime);
                p = static_cast<int>(100 - static_cast<long long>(slot->loadingLeft) * 100 / std::max(total, 1LL));
            }
            if (p > 0)
                b.FillBar(bx0, H - 34, p, 245 + p / 10);
            if (slot->loadingLeft != 0 && w.visible && game.frameCount % 20 > 10)
                font.DrawText(b, common.T(TextKey::Reloading), bx0, 164, kTextColour);
        }

        font.DrawText(b, common.T(TextKey::Kills) + std::to_string(w.kills), bx0, H - 29, 10);
        font.DrawText(b, NameOf(w), bx0, H - 15, 7);
        b.FillRect(bx0 - 1, H - 8, 8, 8, 7);
        b.FillRect(bx0, H - 7, 6, 6, w.settings ? w.settings->color : 0);
        long long ms = static_cast<long long>(game.frameCount) * 14;
        font.DrawText(b, FormatTimeMs(static_cast<int>(std::clamp(ms, 0LL, 59999999LL)), false, true),
                      RW / 2 - 15, H - 15, 7);

        if (controllerState == 2) {
            int lx = RW / 2 - 15 + (firstInList ? -90 : 60);
            for (int i = 0; i < Worm::kSlots; ++i) {
                const WormWeapon& s = w.weapons[i];
                if (!s.type)
                    continue;
                int y = H - 40 + 8 * i;
                if (s.ammo > 0 && s.type->ammo > 0) {
                    int width = static_cast<int>(static_cast<long long>(s.ammo) * 60 / s.type->ammo);
                    if (width > 0)
                        b.FillBlock(lx, y, width, 5, 245 + width / 6);
                }
                font.DrawText(b, s.type->name, lx, y, i == w.currentWeapon ? 187 : 185);
            }
        }

        int mode = settings.gameMode;
        if (mode == 0 || mode == 3) {
            font.DrawText(b, common.T(TextKey::Lives) + std::to_string(w.lives), bx0, H - 22, 6);
        } else if (mode == 1 || mode == 2) {
            bool notWorst = false;
            for (const auto& other : game.worms) {
                if (!other || other.get() == &w)
                    continue;
                if (mode == 1 ? other->timer >= w.timer : other->timer <= w.timer)
                    notWorst = true;
            }
            bool notActive = mode == 1 ? game.lastKilledIdx != w.index : game.zoneHolder != w.index;
            static constexpr int kTimerColours[4] = {6, 10, 79, 4};
            font.DrawText(b, FormatMinutesSeconds(w.timer), w.index * 84 + 106, H - 39,
                          kTimerColours[(notWorst ? 1 : 0) + (notActive ? 2 : 0)]);
        }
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
        const Worm* killer = WormAt(game, v.lastKilledByIdx);
        std::string text = !killer || killer == &v
                               ? NameOf(v) + common.T(TextKey::CommittedSuicideMsg)
                               : NameOf(*killer) + " killed " + NameOf(v);
        font.DrawTextShadowed(b, text, view.rect.x1 + 2, view.bannerY, kTextColour);
    }
}

}  // namespace

void DrawSpectatorViewport(Viewport& base, const Game& game, ScreenSurface& surface, int controllerState,
                           bool) {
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
    const double z = std::min(zoom, 1.0);
    const int ow = std::max(Nearest(viewW * z), 1), oh = std::max(Nearest(viewH * z), 1);
    if (!view.offscreen)
        view.offscreen = std::make_shared<Bitmap>();
    Bitmap& off = *view.offscreen;
    if (off.pixels.empty() || off.width != ow || off.height != oh)
        off.Allocate(ow, oh);
    off.ResetClip();
    off.colours = b.colours;
    off.modernMode = surface.modern ? 1 : 0;
    off.animationPhase = game.frameCount;
    off.Clear(0);

    if (zoom < 1.0) {
        DrawZoomedWorld(view, game, off, zoom);
    } else {
        World world{view, game, *game.common, *game.settings, off, b, -view.x, -view.y,
                    LevelView{game.common.get(), &game.level, off.colours, view.x, view.y, off.modernMode == 1,
                              game.frameCount}};
        DrawWorld(world);
    }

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
            if (sw == ow && sh == oh) {
                for (int row = 0; row < oh; ++row)
                    std::copy_n(off.Row(row), ow, b.Row(by + row) + bx);
            } else {
                DownscaleBoxFilter(off.pixels.data(), ow, oh, off.pitch, b.Row(by) + bx, sw, sh, b.pitch);
            }
        }
    }

    DrawHud(view, game, b, controllerState);

    view.prevBannerY = view.bannerY;
    // A copied picture leaves opaque pixels in the surface: the next direct draw clears it all.
    view.prevRenderWidth = surface.spectatorActive ? RW : -1;
    view.prevRenderHeight = surface.spectatorActive ? H : -1;
}

void SetSpectatorAiDebugDrawer(AiDebugDrawer drawer) {
    spectatorAiDrawer = drawer;
}

void InstallSpectatorDrawing() {
    SetSpectatorViewDrawer(&DrawSpectatorViewport);
}

void DrawSpectatorGame(const Game& game, ScreenSurface& surface, int controllerState, bool replay) {
    PrepareFramePalette(game, surface);
    if (!surface.spectatorActive)
        surface.Clear();
    surface.bitmap.ResetClip();
    for (const auto& view : game.spectatorViewports)
        if (view)
            DrawSpectatorViewport(*view, game, surface, controllerState, replay);
}
