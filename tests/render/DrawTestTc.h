/*
 * Builds a whole match in memory so that drawing tests can predict the palette index behind a
 * pixel. MakeDrawCommon supplies palettes, materials, sprites, font and weapons, FillLevel paints
 * a level from those indices, and Match joins both with two worms and two viewports. A test then
 * calls PrepareSurface with the same Common, draws, and reads the bitmap back with
 * ClassicIndexImage or ClassicIndex. Those two rebuild their colours from ClassicEntry, so palette
 * and lookup change together.
 */
#pragma once
// A small TC and match state made in code for the drawing tests: every sprite, glyph and level
// pixel uses palette indices whose colours are distinct, so a drawn pixel maps back to its index.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "game/Game.h"
#include "game/Viewport.h"
#include "game/Worm.h"
#include "render/ScreenSurface.h"
#include "tc/Common.h"

namespace drawtest {

enum : uint8_t {
    kShadowBack = 3,  // background that takes a shadow
    kPlainBack = 5,   // background without shadow
    kDirt = 12,
    kRock = 22,
    kInBack = 162,  // explosion sprites show over 160..167
};

// Red is the index itself, which alone makes the 256 entries distinct; green wraps at 256. Index
// 40 gives red 40, green 280 & 0xFF = 24 and blue 0x40.
inline PaletteEntry ClassicEntry(int i)
{
    return {static_cast<uint8_t>(i), static_cast<uint8_t>((i * 7) & 0xFF), 0x40, 0};
}
// Equals no classic entry: blue is 0x40 only at index 191, where the classic green is 57 and not
// 0x80.
inline PaletteEntry ModernEntry(int i)
{
    return {static_cast<uint8_t>(i), 0x80, static_cast<uint8_t>(255 - i), 0};
}

// Paints sprite k in the one colour base + k % 60, broken by diagonals of index 0 that move with
// k. Sprites 60 apart share a colour, and base must not exceed 196 or base + 59 no longer fits a
// byte.
inline void FillSet(SpriteSet& set, int w, int h, int count, int base)
{
    set.Allocate(w, h, count);
    for (int k = 0; k < count; ++k) {
        uint8_t* s = set.Sprite(k);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                s[r * w + c] = (r + c + k) % 4 == 0 ? 0 : static_cast<uint8_t>(base + k % 60);
    }
}

inline std::shared_ptr<Common> MakeDrawCommon()
{
    auto common = std::make_shared<Common>();
    Common& c = *common;
    for (int i = 0; i < 256; ++i) {
        c.classicPalette[i] = ClassicEntry(i);
        c.modernPalette[i] = ModernEntry(i);
        c.materials[i] = MaterialBackground;
    }
    // Set after the loop above, which would otherwise reset it to plain background; kPlainBack
    // keeps the loop's value.
    c.materials[kShadowBack] = MaterialBackground | MaterialSeeShadow;
    for (int i = 10; i <= 19; ++i)
        c.materials[i] = MaterialDirt;
    for (int i = 20; i <= 29; ++i)
        c.materials[i] = MaterialRock;
    // Takes in kInBack + 0..3, the 162..165 that FillLevel paints.
    for (int i = 160; i <= 167; ++i)
        c.materials[i] = MaterialBackground | MaterialSeeShadow;

    FillSet(c.smallSprites, 7, 7, 130, 100);
    FillSet(c.largeSprites, 16, 16, 110, 170);
    FillSet(c.wormSprites, 16, 16, 84, 30);
    FillSet(c.fireConeSprites, 16, 16, 14, 110);
    c.textSprites.Allocate(4, 4, 26);
    for (int k = 0; k < 26; ++k)
        for (int i = 0; i < 4; ++i)
            c.textSprites.Sprite(k)[i * 4 + i] = static_cast<uint8_t>(200 + k);

    c.font.assign(250, FontGlyph{});
    // A glyph is 7 x 8 cells; adding g moves the ink pattern, so neighbouring glyphs differ.
    for (int g = 0; g < 250; ++g) {
        c.font[g].width = 6;
        for (int i = 0; i < 56; ++i)
            c.font[g].data[i] = (i + g) % 3 == 0 ? 8 : 0;
    }

    c.texts[TextKey::Kills] = "KILLS ";
    c.texts[TextKey::Lives] = "LIVES ";
    c.texts[TextKey::Reloading] = "RELOADING";
    c.texts[TextKey::PressFire] = "PRESS FIRE";
    c.texts[TextKey::YoureIt] = "YOU'RE IT";
    c.texts[TextKey::KilledMsg] = "KILLED ";
    c.texts[TextKey::CommittedSuicideMsg] = " SUICIDE";

    c.constants[Constant::NRColourBegin] = 60;
    c.constants[Constant::NRColourEnd] = 64;
    c.constants[Constant::LaserWeapon] = 2;
    c.constants[Constant::BonusFlickerTime] = 50;
    // FillLevel paints no index from 168 to 174, so colour rotation leaves level pixels readable
    // through the classic palette.
    c.colorAnim[0] = {168, 174};
    c.bonusFrames[0] = 40;
    c.bonusFrames[1] = 41;

    WeaponType gun;
    gun.name = "GUN";
    gun.startFrame = 5;
    gun.laserSight = true;
    gun.ammo = 10;
    gun.loadingTime = 100;
    gun.fireCone = 6;
    gun.shadow = true;
    WeaponType laser;
    laser.name = "LASER";
    laser.startFrame = -1;
    laser.colorBullets = 70;
    laser.ammo = 20;
    laser.loadingTime = 0;
    WeaponType missile;
    missile.name = "MISSILE";
    missile.shotType = 2;
    missile.startFrame = 10;
    missile.ammo = 0;  // a bad maximum must not divide by zero
    missile.loadingTime = 50;
    c.weapons = {gun, laser, missile};
    // The vector holds copies of the three locals, so the indices are set on its elements and
    // match their positions.
    for (size_t i = 0; i < c.weapons.size(); ++i)
        c.weapons[i].index = static_cast<int>(i);

    SObjectType explosion;
    explosion.startFrame = 20;
    c.sobjects = {explosion};
    NObjectType pixel;
    pixel.startFrame = 0;
    NObjectType chunk;
    chunk.startFrame = 30;
    c.nobjects = {pixel, chunk};
    return common;
}

// A 504x350 level with dirt, rock and two kinds of background in a fixed pattern.
inline void FillLevel(Level& level, const Common& common)
{
    level.Resize(504, 350);
    for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 504; ++x) {
            // The first matching rule wins and kShadowBack is what remains. On row 0, x = 0 is
            // dirt 12, x = 33 is rock since 99 % 97 = 2, x = 37 is kPlainBack and x = 16 stays 3;
            // (50, 304) gives 162 + 2 = 164.
            uint8_t v = kShadowBack;
            if ((x / 16 + y / 16) % 5 == 0)
                v = kDirt + (x + y) % 8;
            else if ((x * 3 + y * 5) % 97 < 4)
                v = kRock;
            else if (y > 300 && x % 50 < 6)
                v = kInBack + x % 4;
            else if (x % 37 == 0)
                v = kPlainBack;
            level.data[x + y * 504] = v;
        }
    level.UpdateMaterials(common);
}

// Two worms, two player views, settings and a level.
struct Match {
    std::shared_ptr<Common> common = MakeDrawCommon();
    std::shared_ptr<Settings> settings = std::make_shared<Settings>();
    std::unique_ptr<Game> game;
    std::shared_ptr<Worm> worms[2];
    std::shared_ptr<Viewport> views[2];

    Match()
    {
        settings->worms[0]->name = "ALPHA";
        settings->worms[0]->color = 33;
        settings->worms[1]->name = "BETA";
        settings->worms[1]->color = 44;
        game = std::make_unique<Game>(common, settings, nullptr, false, 77u);
        FillLevel(game->level, *common);
        for (int i = 0; i < 2; ++i) {
            auto w = std::make_shared<Worm>(settings->worms[i], i);
            w->hudX = i == 0 ? 0 : 218;
            w->visible = true;
            w->ready = true;
            w->killedTimer = 0;
            w->health = 100;
            w->lives = 5;
            w->kills = 2 + i;
            // Positions and angles are fixed point with 16 fraction bits: the worms stand at (120,
            // 100) and (270, 120).
            w->pos = {(120 + 150 * i) << 16, (100 + 20 * i) << 16};
            w->aimingAngle = (40 + 30 * i) << 16;
            w->direction = i;
            for (int s = 0; s < Worm::kSlots; ++s) {
                // Points into common->weapons, so that vector must not grow or shrink while the
                // worm is in use. The modulus repeats gun, laser, missile over the slots.
                w->weapons[s].type = &common->weapons[s % 3];
                w->weapons[s].ammo = 5;
            }
            worms[i] = w;
            game->AddWorm(w);
            views[i] =
                std::make_shared<Viewport>(i == 0 ? ViewRect{0, 0, 158, 158} : ViewRect{160, 0, 318, 158}, i);
            game->AddViewport(views[i]);
        }
        settings->shadow = true;
        settings->map = true;
        settings->namesOnBonuses = true;
        settings->gameMode = 0;
        // Comes last, when both worms are added and the settings are final.
        for (auto& v : views)
            v->Process(*game);
    }
};

// A 320x200 surface whose palettes are the TC's.
inline void PrepareSurface(ScreenSurface& surface, const Common& common, bool modern)
{
    surface.Resize(320, 200);
    surface.modern = modern;
    surface.LoadPalettes(common);
}

// Palette index of every pixel through the classic test palette (entries are distinct by red
// after rotation too, as long as the rotated range is not looked at); -1 for other colours.
inline std::vector<int> ClassicIndexImage(const Bitmap& b)
{
    std::map<uint32_t, int> back;
    for (int i = 0; i < 256; ++i) {
        PaletteEntry e = ClassicEntry(i);
        // Same layout as a bitmap pixel, opaque with red above green and blue: index 40 becomes
        // 0xFF281840.
        back[0xFF000000u | uint32_t(e.r) << 16 | uint32_t(e.g) << 8 | e.b] = i;
    }
    std::vector<int> out;
    out.reserve(static_cast<size_t>(b.width) * b.height);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            auto it = back.find(b.At(x, y));
            out.push_back(it == back.end() ? -1 : it->second);
        }
    return out;
}

// Reads the candidate index from red, then accepts it only if the whole pixel equals that entry:
// 0xFF281840 gives 40, 0xFF288040 gives -1.
inline int ClassicIndex(const Bitmap& b, int x, int y)
{
    uint32_t p = b.At(x, y);
    int i = (p >> 16) & 0xFF;
    PaletteEntry e = ClassicEntry(i);
    return p == (0xFF000000u | uint32_t(e.r) << 16 | uint32_t(e.g) << 8 | e.b) ? i : -1;
}

inline uint64_t Fnv1a(const std::vector<uint32_t>& pixels)
{
    uint64_t h = 1469598103934665603ull;
    for (uint32_t p : pixels)
        for (int i = 0; i < 4; ++i) {
            // Shifting takes the bytes lowest first, so the byte order in memory does not affect
            // the result.
            h ^= (p >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    return h;
}

}  // namespace drawtest
