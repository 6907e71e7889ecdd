/*
 * Builds a small, repeatable game that a test can configure, start and step by hand. MakeCommon
 * fills a fresh TC, Match holds it together with the settings, and Start makes a Game from the
 * two. The order matters: change the TC and settings first, call Start, then paint with Fill and
 * place worms with AddWorm, because the game pointer is null until Start has run. Frames steps the
 * match, and Pixel, Px and LiveCount turn its state into plain values to compare.
 */
#pragma once

// A tiny hand-made match for the worm, rope, object and rule tests: a TC built in code with
// a few materials, blocky sprites and blank weapon and object types that each test configures,
// and a small level of background with whatever the test paints into it.

#include <cstdint>
#include <memory>

#include "config/Settings.h"
#include "game/Game.h"
#include "game/Math.h"
#include "game/Rules.h"
#include "game/SoundPlayer.h"
#include "game/Worm.h"
#include "tc/Common.h"

namespace fixture {

// Palette colours of the fixture TC.
enum : uint8_t {
    Back = 0,  // background (also what lies outside the level)
    Dug = 1,   // dug-out background
    Dug2 = 2,
    Dirt = 10,
    Dirt2 = 11,
    Rock = 20,
    WormBody = 30,
    Bullet = 50,
    BloodLand = 77,    // 77..79 background blood
    BloodColour = 80,  // 80..81 particle colours
    DirtBlood = 82,    // 82..84 dirt with blood
    RockBlood = 85,    // 85..87 rock with blood
};

// Sizes of the type lists, so valid weapon indexes are 0..29 and valid object indexes 0..9.
inline constexpr int kWeapons = 30;
inline constexpr int kNObjects = 10;
inline constexpr int kSObjects = 10;

// Returns a new TC on each call, so a test can change its types and constants without affecting
// another Match.
inline std::shared_ptr<Common> MakeCommon()
{
    auto c = std::make_shared<Common>();
    // Background is the default for all 256 colours and the lines below override it, so this loop
    // has to come first. Colours not named there, such as Bullet and 77..81, stay background.
    for (int i = 0; i < 256; ++i)
        c->materials[i] = MaterialBackground | MaterialSeeShadow;
    c->materials[Dirt] = MaterialDirt;
    c->materials[Dirt2] = MaterialDirt2;
    c->materials[Rock] = MaterialRock;
    c->materials[WormBody] = MaterialWorm;
    for (int i = 82; i <= 84; ++i)
        c->materials[i] = MaterialDirt;
    for (int i = 85; i <= 87; ++i)
        c->materials[i] = MaterialRock;

    // Worm sprites: a 5x7 body around the worm's position (columns 5..9, rows 2..8).
    c->wormSprites.Allocate(16, 16, 84);
    // Pixels are stored row by row, 16 to a row: the body's first pixel (5, 2) is index 2 * 16 + 5
    // = 37. All 84 sprites are alike, so the body's shape doesn't depend on the frame shown.
    for (int s = 0; s < 84; ++s)
        for (int y = 2; y <= 8; ++y)
            for (int x = 5; x <= 9; ++x)
                c->wormSprites.Sprite(s)[y * 16 + x] = WormBody;
    c->smallSprites.Allocate(7, 7, 130);
    c->largeSprites.Allocate(16, 16, 110);
    // Large sprite 0: a full 16x16 "remove dirt" shape; sprite 1 the texture picture.
    for (int i = 0; i < 256; ++i) {
        c->largeSprites.Sprite(0)[i] = 1;
        c->largeSprites.Sprite(1)[i] = Dug;
    }
    for (auto& t : c->textures)
        t = Texture{true, 0, 1, 1};

    c->weapons.resize(kWeapons);
    // The index fields repeat the position in the list. Fields set to -1 refer to no other type or
    // sound; 0 would not do, as it is a valid index.
    for (int i = 0; i < kWeapons; ++i) {
        WeaponType& w = c->weapons[i];
        w.index = i;
        w.name = "weapon" + std::to_string(i);
        w.id = w.name;
        w.speed = 100;
        w.parts = 1;
        w.ammo = 5;
        w.delay = 10;
        w.loadingTime = 100;
        w.multSpeed = 100;
        w.createOnExp = -1;
        w.dirtEffect = -1;
        w.exploSound = -1;
        w.launchSound = -1;
        w.objTrailType = -1;
        w.partTrailObj = -1;
        w.splinterType = -1;
        w.startFrame = -1;
        w.colorBullets = Bullet;
        c->weaponOrder.push_back(i);
    }
    c->nobjects.resize(kNObjects);
    for (int i = 0; i < kNObjects; ++i) {
        NObjectType& n = c->nobjects[i];
        n.index = i;
        n.createOnExp = -1;
        n.leaveObj = -1;
        n.dirtEffect = -1;
        n.splinterType = -1;
        n.colorBullets = Bullet;
        n.speed = 100;
    }
    c->sobjects.resize(kSObjects);
    for (int i = 0; i < kSObjects; ++i) {
        SObjectType& s = c->sobjects[i];
        s.index = i;
        s.startSound = -1;
        s.animDelay = 2;
        s.numFrames = 3;
        s.dirtEffect = -1;
    }
    // Bonus explosion: small and harmful.
    c->sobjects[0].detectRange = 8;
    c->sobjects[0].damage = 10;
    c->sobjects[0].blowAway = 500;
    c->bonusTimer[0][0] = c->bonusTimer[1][0] = 1000;
    c->bonusTimer[0][1] = c->bonusTimer[1][1] = 100;
    c->bonusSObjects[0] = c->bonusSObjects[1] = 0;

    using namespace Constant;
    // Constants are stored by position in one int array, and the Constant names are the indexes
    // into it.
    int* k = c->constants;
    k[NRInitialLength] = 4000;
    k[NRAttachLength] = 450;
    k[MinBounceUp] = -53000;
    k[MinBounceDown] = 53000;
    k[MinBounceLeft] = -53000;
    k[MinBounceRight] = 53000;
    k[WormGravity] = 1500;
    k[WalkVelLeft] = 3000;
    k[MaxVelLeft] = -29000;
    k[WalkVelRight] = 3000;
    k[MaxVelRight] = 29000;
    k[JumpForce] = 56000;
    k[MaxAimVelLeft] = 70000;
    k[AimAccLeft] = 4000;
    k[MaxAimVelRight] = -70000;
    k[AimAccRight] = 4000;
    k[NinjaropeGravity] = 1000;
    k[NRMinLength] = 170;
    k[NRMaxLength] = 4000;
    k[BonusGravity] = 1000;
    k[WormFricMult] = 89;
    k[WormFricDiv] = 100;
    k[WormMinSpawnDistLast] = 10;
    k[WormMinSpawnDistEnemy] = 10;
    // The spawn rectangles, here and for bonuses below, cover exactly the default 80x60 level of
    // Start. A test that starts a smaller level should shrink them to match.
    k[WormSpawnRectX] = 0;
    k[WormSpawnRectY] = 0;
    k[WormSpawnRectW] = 80;
    k[WormSpawnRectH] = 60;
    k[AimFricMult] = 83;
    k[AimFricDiv] = 100;
    k[NRThrowVelX] = 2;
    k[NRThrowVelY] = 2;
    k[NRForceShlX] = 0;
    k[NRForceDivX] = 3;
    k[NRForceShlY] = 0;
    k[NRForceDivY] = 3;
    k[NRForceLenShl] = 3;
    k[BonusBounceMul] = 40;
    k[BonusBounceDiv] = 100;
    // Angles carry 16 fraction bits. The right side spans 64..116 and the left 12..64, so the 96
    // that AddWorm sets lies inside the right-hand range.
    k[AimMaxRight] = 116 << 16;
    k[AimMinRight] = 64 << 16;
    k[AimMaxLeft] = 12 << 16;
    k[AimMinLeft] = 64 << 16;
    k[NRPullVel] = 24;
    k[NRReleaseVel] = 24;
    k[BonusExplodeRisk] = 20;
    k[BonusHealthVar] = 21;
    k[BonusMinHealth] = 10;
    k[LaserWeapon] = 0;
    // With a count of 2 this gives colours 80 and 81, the range noted at BloodColour.
    k[FirstBloodColour] = BloodColour;
    k[NumBloodColours] = 2;
    k[BObjGravity] = 1000;
    k[BonusDropChance] = 1000;
    k[SplinterLarpaVelDiv] = 3;
    k[SplinterCracklerVelDiv] = 3;
    k[FallDamageRight] = 2;
    k[FallDamageLeft] = 2;
    k[FallDamageDown] = 2;
    k[FallDamageUp] = 2;
    k[WormFloatLevel] = 1000;
    k[WormFloatPower] = 0;
    k[BonusSpawnRectX] = 0;
    k[BonusSpawnRectY] = 0;
    k[BonusSpawnRectW] = 80;
    k[BonusSpawnRectH] = 60;
    k[RemExpObject] = 0;
    return c;
}

// Owns the parts of one match. Common and settings are shared with the Game and survive another
// Start, while the previous Game is replaced, so references obtained from it must not be kept.
struct Match {
    std::shared_ptr<Common> common = MakeCommon();
    std::shared_ptr<Settings> settings = std::make_shared<Settings>();
    std::unique_ptr<Game> game;

    Match()
    {
        settings->shadow = false;
        settings->maxBonuses = 0;  // tests that want dropped bonuses turn them on
    }

    // A fresh game over a width x height background level. Call after changing the TC.
    Game& Start(int width = 80, int height = 60, uint32_t seed = 1234)
    {
        // The seed is fixed unless the test passes another, so a run can be repeated exactly.
        game = std::make_unique<Game>(common, settings, std::make_shared<NullSoundPlayer>(), false, seed);
        game->level.Resize(width, height);
        for (auto& p : game->level.data)
            p = Back;
        // The loop above writes the colours directly, so the materials derived from them have to
        // be rebuilt here.
        game->level.UpdateMaterials(*common);
        // The capacity and the length of the particle list must agree, so change both 64s
        // together.
        game->particleCapacity = 64;
        game->particles.assign(64, BObject{});
        return *game;
    }

    // The right and bottom edges are exclusive: Fill(0, 50, 80, 60, Rock) paints rows 50..59.
    // Parts outside the level are skipped, and SetPixel receives the TC so that materials follow
    // the colours.
    void Fill(int x1, int y1, int x2, int y2, uint8_t colour)
    {
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                if (game->level.Inside(x, y))
                    game->level.SetPixel(x, y, colour, *common);
    }

    // A visible worm at pixel (x, y) with full health, facing right and aiming straight right.
    Worm& AddWorm(int x, int y, int health = 100)
    {
        auto ws = std::make_shared<WormSettings>();
        ws->health = health;
        for (int i = 0; i < 5; ++i)
            ws->weapons[i] = static_cast<uint32_t>(i + 1);
        // The index is the list size before the worm is added, so the first worm is 0 and W(0)
        // finds it.
        int idx = static_cast<int>(game->worms.size());
        auto w = std::make_shared<Worm>(ws, idx);
        // Positions have 16 fraction bits: x = 40 is stored as 2621440.
        w->pos = {x << 16, y << 16};
        w->health = health;
        w->lives = settings->lives;
        w->visible = true;
        w->ready = false;
        w->killedTimer = -1;
        w->direction = 1;
        w->aimingAngle = 96 << 16;
        // Comes after the weapon numbers 1..5 are in the worm's settings, and needs the running
        // game.
        w->InitWeapons(*game);
        game->AddWorm(w);
        return *w;
    }

    Worm& W(int i) { return *game->worms[static_cast<size_t>(i)]; }

    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            game->ProcessFrame();
    }

    uint8_t Pixel(int x, int y) const { return game->level.Pixel(x, y); }
};

// Drops the 16 fraction bits, rounding down: 3.9 gives 3 and -0.5 gives -1.
inline int Px(int32_t v) { return v >> 16; }

// Counts the used flags themselves instead of relying on the pool's own counter. It stops at
// capacity because the extra slot after it is a sentinel whose flag is set.
template <class Pool> int LiveCount(const Pool& pool)
{
    int n = 0;
    for (size_t i = 0; i < Pool::capacity; ++i)
        n += pool.slots[i].used ? 1 : 0;
    return n;
}

}  // namespace fixture
