/*
 * Builds the data a Game needs without reading any files, then wraps it in a match that plays
 * itself. MakeTestCommon runs the Fill functions, which each set a separate part of one Common,
 * and adds textures, bonus values and colour animations. TestMatch takes that Common, fits the
 * spawn areas to the level size, generates the level from the game's own generator and adds two
 * worms with viewports. ScriptedControls then supplies input as a pure function of frame and worm,
 * so a run depends only on its seed, level size, data and frame numbers. Numbers such as colours,
 * sprite slots and object indices are repeated across the functions and have to be changed
 * together.
 */
#pragma once
// A small hand-made TC and a scripted two-worm match for the game-state tests and benchmarks.
// Everything here is made from code: materials, sprites, textures, five weapons and the object
// types the simulation refers to by fixed index.
#include <cstdint>
#include <memory>
#include <vector>

#include "config/Settings.h"
#include "game/Game.h"
#include "game/SoundPlayer.h"
#include "game/Viewport.h"
#include "game/Worm.h"
#include "tc/Common.h"

namespace gametest {

// Colours of the test TC.
enum : uint8_t {
    // These colours must stay inside the ranges FillMaterials gives them. The sprites are drawn
    // with them, so moving one changes how the simulation treats those pixels.
    kBack = 1,         // dug background
    kDirtLow = 12,     // 12..22 dirt
    kDirt2 = 24,       // 23..29 second dirt
    kWormColour = 30,  // 30..33 worm body
    kRock = 100,       // 100..120 rock
};

inline void FillMaterials(Common& c)
{
    // Every colour starts as background so that none is left without a material. The loops below
    // then override separate ranges, which do not overlap, so their order does not matter.
    for (int i = 0; i < 256; ++i)
        c.materials[i] = MaterialBackground;
    c.materials[0] = MaterialBackground;
    c.materials[1] = c.materials[2] = MaterialBackground | MaterialSeeShadow;
    for (int i = 12; i <= 22; ++i)
        c.materials[i] = MaterialDirt;
    for (int i = 23; i <= 29; ++i)
        c.materials[i] = MaterialDirt2;
    for (int i = 30; i <= 33; ++i)
        c.materials[i] = MaterialWorm;
    for (int i = 77; i <= 79; ++i)
        c.materials[i] = MaterialBackground | MaterialSeeShadow;
    for (int i = 82; i <= 84; ++i)
        c.materials[i] = MaterialDirt;
    for (int i = 85; i <= 87; ++i)
        c.materials[i] = MaterialRock;
    for (int i = 100; i <= 120; ++i)
        c.materials[i] = MaterialRock;
    for (int i = 160; i <= 170; ++i)
        c.materials[i] = MaterialBackground | MaterialSeeShadow;
    for (int i = 177; i <= 179; ++i)
        c.materials[i] = MaterialDirt;
}

// Disc of radius r centred in a 16x16 sprite: `inner` inside r - 2, `ring` on the edge.
inline void Disc(uint8_t* s, int r, uint8_t inner, uint8_t ring)
{
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The centre is pixel (7, 7), so even radius 7 covers only 0..14 and leaves row and
            // column 15 untouched. With r = 7 the inner colour fills d <= 25 and the ring reaches
            // d <= 49. Pixels outside are not written. r must be at least 2, because (r - 2)
            // squared grows again below that.
            int dx = x - 7, dy = y - 7, d = dx * dx + dy * dy;
            if (d <= (r - 2) * (r - 2))
                s[y * 16 + x] = inner;
            else if (d <= r * r)
                s[y * 16 + x] = ring;
        }
}

inline void FillSprites(Common& c)
{
    // Allocation comes first, since Sprite(k) is written through directly. The highest large
    // sprite drawn below is 98, within the 110 slots.
    c.largeSprites.Allocate(16, 16, 110);
    Disc(c.largeSprites.Sprite(0), 7, 1, 6);  // texture shapes
    Disc(c.largeSprites.Sprite(1), 5, 1, 6);
    Disc(c.largeSprites.Sprite(2), 4, 1, 1);
    Disc(c.largeSprites.Sprite(9), 6, 6, 10);  // adds dirt
    for (int k = 10; k <= 14; ++k) {           // texture pictures
        uint8_t* s = c.largeSprites.Sprite(k);
        // The remainder is at most 6, so the colours stay within 12..18 and count as dirt.
        for (int i = 0; i < 256; ++i)
            s[i] = uint8_t(kDirtLow + (i * 7 + k) % 7);
    }
    // Odd slots get radius 5 and even ones radius 4. Inner colours 103..108 and ring 101 are all
    // rock colours.
    for (int k : {3, 4, 5, 6, 7, 8})
        Disc(c.largeSprites.Sprite(k), 4 + (k & 1), uint8_t(kRock + k), uint8_t(kRock + 1));
    // i % 16 is x and i / 16 is y, so pixels where x + y + k is a multiple of 5 are skipped, which
    // leaves diagonal gaps. The others get rock colours 100..108.
    for (int k : {60, 61, 62, 63, 75, 85, 86, 89, 90, 96, 97, 98})
        for (int i = 0; i < 256; ++i)
            if ((i % 16 + i / 16 + k) % 5)
                c.largeSprites.Sprite(k)[i] = uint8_t(kRock + (i + k) % 9);
    // 56 is a multiple of 4, so the radius grows from 3 at slot 56 to 6 at slot 59. Colours 20 and
    // 21 are dirt.
    for (int k = 56; k <= 59; ++k)
        Disc(c.largeSprites.Sprite(k), 3 + (k & 3), 20, 21);
    for (int k = 69; k <= 72; ++k)
        Disc(c.largeSprites.Sprite(k), 6, 178, 16);

    // A small sprite has 7 * 7 = 49 pixels, of which about one in three is drawn, in a colour from
    // 40..47 that depends on the slot. Those colours keep the background material.
    c.smallSprites.Allocate(7, 7, 130);
    for (int k = 0; k < 130; ++k)
        for (int i = 0; i < 49; ++i)
            if ((i + k) % 3 == 0)
                c.smallSprites.Sprite(k)[i] = uint8_t(40 + k % 8);
    c.textSprites.Allocate(4, 4, 26);

    // Every frame holds the same body, 8 pixels wide and 10 high, in colours 30..33, the only ones
    // with the worm material.
    c.wormSprites.Allocate(16, 16, 84);
    for (int k = 0; k < 84; ++k)
        for (int y = 3; y <= 12; ++y)
            for (int x = 4; x <= 11; ++x)
                c.wormSprites.Sprite(k)[y * 16 + x] = uint8_t(kWormColour + (x + y) % 4);
    c.fireConeSprites.Allocate(16, 16, 14);
}

inline void FillPalettes(Common& c)
{
    // The two palettes differ on purpose of comparison: index 200 gives {32, 64, 52} in the
    // classic one and {200, 88, 55} in the modern one. Products above 255 wrap, and the classic
    // channels are cut to multiples of 4.
    for (int i = 0; i < 256; ++i) {
        c.classicPalette[i] = {uint8_t((i * 4) & 0xfc), uint8_t((i * 8) & 0xfc), uint8_t((255 - i) & 0xfc),
                               0};
        c.modernPalette[i] = {uint8_t(i), uint8_t(i * 3), uint8_t(255 - i), 0};
    }
}

// Common starting point for the weapons, which then set only what differs. Index fields such as
// createOnExp start at -1, since 0 would be a valid table position.
inline WeaponType BaseWeapon(const char* name)
{
    WeaponType w;
    w.name = name;
    w.launchSound = -1;
    w.exploSound = -1;
    w.createOnExp = -1;
    w.dirtEffect = -1;
    w.objTrailType = -1;
    w.partTrailObj = -1;
    // Position 3 is where FillObjectTypes puts `splinter` in nobjects; reordering that list would
    // change what weapons scatter.
    w.splinterType = 3;
    w.multSpeed = 100;
    w.parts = 1;
    w.startFrame = -1;
    w.colorBullets = 41;
    w.detectDistance = 1;
    return w;
}

inline void FillWeapons(Common& c)
{
    WeaponType bazooka = BaseWeapon("Bazooka");
    bazooka.speed = 150;
    bazooka.delay = 25;
    bazooka.loadingTime = 120;
    bazooka.ammo = 3;
    bazooka.createOnExp = 1;
    bazooka.dirtEffect = 2;
    bazooka.explGround = true;
    bazooka.wormExplode = true;
    bazooka.wormCollide = true;
    bazooka.hitDamage = 5;
    bazooka.bloodOnHit = 20;
    bazooka.blowAway = 10;
    bazooka.splinterAmount = 5;
    bazooka.splinterColour = 61;
    bazooka.recoil = 10;

    // Unlike the bazooka it does not set explGround: it bounces and relies on timeToExplo, with
    // timeToExploV as the variation.
    WeaponType grenade = BaseWeapon("Grenade");
    grenade.speed = 120;
    grenade.gravity = 1500;
    grenade.bounce = 60;
    grenade.timeToExplo = 100;
    grenade.timeToExploV = 20;
    grenade.createOnExp = 2;
    grenade.dirtEffect = 3;
    grenade.splinterAmount = 10;
    grenade.splinterColour = 61;
    grenade.affectByExplosions = true;
    grenade.chainExplosion = true;
    grenade.delay = 40;
    grenade.ammo = 2;
    grenade.loadingTime = 150;
    grenade.affectByWorm = true;

    WeaponType minigun = BaseWeapon("Minigun");
    minigun.speed = 250;
    minigun.parts = 3;
    minigun.distribution = 3000;
    minigun.hitDamage = 2;
    minigun.bloodOnHit = 10;
    minigun.wormCollide = true;
    minigun.explGround = true;
    minigun.createOnExp = 3;
    minigun.delay = 3;
    minigun.ammo = 40;
    minigun.loadingTime = 200;
    minigun.leaveShells = 3;
    minigun.leaveShellDelay = 5;
    minigun.collideWithObjects = true;
    minigun.blowAway = 5;

    WeaponType laser = BaseWeapon("Laser");
    laser.shotType = 4;
    laser.speed = 400;
    laser.hitDamage = 3;
    laser.wormCollide = true;
    laser.explGround = true;
    laser.laserSight = true;
    laser.delay = 2;
    laser.ammo = 30;
    laser.loadingTime = 100;

    WeaponType missile = BaseWeapon("Missile");
    missile.shotType = 2;
    missile.speed = 100;
    missile.addSpeed = 50;
    missile.explGround = true;
    missile.wormExplode = true;
    missile.wormCollide = true;
    missile.createOnExp = 1;
    missile.dirtEffect = 2;
    missile.objTrailType = 4;
    missile.objTrailDelay = 3;
    missile.partTrailObj = 5;
    missile.partTrailDelay = 4;
    missile.timeToExplo = 200;
    missile.delay = 30;
    missile.ammo = 1;
    missile.loadingTime = 180;

    // The list copies the locals, so changes to them after this line have no effect. Position
    // decides the index, and the loop below keeps the two equal.
    c.weapons = {bazooka, grenade, minigun, laser, missile};
    for (size_t i = 0; i < c.weapons.size(); ++i) {
        c.weapons[i].index = int(i);
        c.weapons[i].id = c.weapons[i].name;
    }
    // Holds zero-based positions, while TestMatch hands out weapons as 1..5. A weapon added to the
    // list above would be absent here until its position is added too.
    c.weaponOrder = {0, 1, 2, 3, 4};
}

inline void FillObjectTypes(Common& c)
{
    auto sobj = [](int damage, int range, int dirt, int blowAway, int shake, int flash) {
        SObjectType t;
        t.startSound = -1;
        t.animDelay = 2;
        t.numFrames = 4;
        t.damage = damage;
        t.detectRange = range;
        t.dirtEffect = dirt;
        t.blowAway = blowAway;
        t.shake = shake;
        t.flash = flash;
        return t;
    };
    // Eight entries, where the position is the number other data refers to. The first four do
    // damage; the last four have no damage, range, push, shake or flash, and -1 for no dirt
    // effect.
    c.sobjects = {sobj(10, 8, 2, 1500, 2, 2), sobj(15, 12, 2, 2000, 4, 5), sobj(20, 14, 3, 2500, 5, 6),
                  sobj(3, 4, 4, 500, 0, 0),   sobj(0, 0, -1, 0, 0, 0),     sobj(0, 0, -1, 0, 0, 0),
                  sobj(0, 0, -1, 0, 0, 0),    sobj(0, 0, -1, 0, 0, 0)};
    for (size_t i = 0; i < c.sobjects.size(); ++i)
        c.sobjects[i].index = int(i);

    // Same idea as BaseWeapon: index fields are set to -1 and each type below changes what it
    // needs.
    auto nobj = [] {
        NObjectType t;
        t.createOnExp = -1;
        t.dirtEffect = -1;
        t.leaveObj = -1;
        t.splinterType = 3;
        return t;
    };
    NObjectType part = nobj();  // worm parts
    part.gravity = 1000;
    part.bounce = 40;
    part.timeToExplo = 200;
    part.speed = 150;
    part.speedV = 50;
    part.colorBullets = 31;
    part.bloodTrail = true;
    part.bloodTrailDelay = 4;
    NObjectType clod = nobj();
    clod.gravity = 1500;
    clod.explGround = true;
    clod.speed = 100;
    clod.speedV = 50;
    NObjectType splinter = nobj();
    splinter.speed = 200;
    splinter.speedV = 100;
    splinter.gravity = 800;
    splinter.hitDamage = 2;
    splinter.wormDestroy = true;
    splinter.explGround = true;
    splinter.bloodOnHit = 10;
    splinter.affectByExplosions = true;
    NObjectType spark = nobj();
    spark.gravity = 500;
    spark.timeToExplo = 30;
    spark.bloodTrail = true;
    spark.bloodTrailDelay = 2;
    spark.speed = 50;
    NObjectType blood = nobj();
    blood.gravity = 1500;
    blood.explGround = true;
    // The same value as the FirstBloodColour constant, so both should be changed together.
    blood.colorBullets = 80;
    blood.speed = 120;
    blood.speedV = 60;
    blood.distribution = 2000;
    blood.bloodTrail = true;
    blood.bloodTrailDelay = 1;
    NObjectType shell = nobj();
    shell.gravity = 1200;
    shell.bounce = 50;
    shell.timeToExplo = 150;
    shell.colorBullets = 45;
    // `part` and `spark` each fill two neighbouring slots. The index is assigned after copying, so
    // the duplicates still get different indices: 0 and 1 for the parts, 4 and 5 for the sparks.
    c.nobjects = {part, part, clod, splinter, spark, spark, blood, shell};
    for (size_t i = 0; i < c.nobjects.size(); ++i)
        c.nobjects[i].index = int(i);
}

inline void FillConstants(Common& c)
{
    using namespace Constant;
    // Writes straight into the constants array of `c`. Entries not listed here keep the value they
    // had before the call.
    int* k = c.constants;
    k[NRInitialLength] = 4000;
    k[NRAttachLength] = 450;
    k[MinBounceUp] = -53248;
    k[MinBounceDown] = 53248;
    k[MinBounceLeft] = -53248;
    k[MinBounceRight] = 53248;
    k[WormGravity] = 1500;
    k[WalkVelLeft] = 3000;
    k[MaxVelLeft] = -29184;
    k[WalkVelRight] = 3000;
    k[MaxVelRight] = 29184;
    k[JumpForce] = 56064;
    // The aim limits have the opposite signs to the walking limits above: left is positive and
    // right is negative.
    k[MaxAimVelLeft] = 70000;
    k[AimAccLeft] = 4000;
    k[MaxAimVelRight] = -70000;
    k[AimAccRight] = 4000;
    k[NinjaropeGravity] = 2000;
    k[NRMinLength] = 170;
    k[NRMaxLength] = 4000;
    k[BonusGravity] = 1000;
    // Friction is given as a fraction, here 89/100, so a speed of 1000 would become 890. The
    // divisors in this table must not be 0.
    k[WormFricMult] = 89;
    k[WormFricDiv] = 100;
    k[WormMinSpawnDistLast] = 16;
    k[WormMinSpawnDistEnemy] = 100;
    k[WormSpawnRectX] = 0;
    k[WormSpawnRectY] = 0;
    // Matches the default level of 504 x 350. TestMatch overwrites the width and height of both
    // spawn rectangles with its own level size.
    k[WormSpawnRectW] = 504;
    k[WormSpawnRectH] = 350;
    k[AimFricMult] = 83;
    k[AimFricDiv] = 100;
    k[NRThrowVelX] = 2;
    k[NRThrowVelY] = 2;
    k[NRForceShlX] = 0;
    k[NRForceDivX] = 1;
    k[NRForceShlY] = 0;
    k[NRForceDivY] = 1;
    k[NRForceLenShl] = 3;
    k[BonusBounceMul] = 40;
    k[BonusBounceDiv] = 100;
    k[BonusFlickerTime] = 220;
    // Aim angles carry 16 fractional bits, hence the shifts. The right side spans 64..116 and the
    // left side 12..64, so both are 52 units wide and meet at 64.
    k[AimMaxRight] = 116 << 16;
    k[AimMinRight] = 64 << 16;
    k[AimMaxLeft] = 64 << 16;
    k[AimMinLeft] = 12 << 16;
    k[NRPullVel] = 24;
    k[NRReleaseVel] = 24;
    k[NRColourBegin] = 62;
    k[NRColourEnd] = 64;
    k[BonusExplodeRisk] = 5;
    k[BonusHealthVar] = 51;
    k[BonusMinHealth] = 10;
    k[LaserWeapon] = 4;
    k[FirstBloodColour] = 80;
    k[NumBloodColours] = 2;
    k[BObjGravity] = 1000;
    k[BonusDropChance] = 120;
    k[SplinterLarpaVelDiv] = 3;
    k[SplinterCracklerVelDiv] = 4;
    k[BloodStepUp] = 1;
    k[BloodStepDown] = 1;
    k[BloodLimit] = 500;
    k[FallDamageRight] = 1;
    k[FallDamageLeft] = 1;
    k[FallDamageDown] = 1;
    k[FallDamageUp] = 1;
    k[WormFloatLevel] = 340;
    k[WormFloatPower] = 100;
    k[BonusSpawnRectX] = 0;
    k[BonusSpawnRectY] = 0;
    k[BonusSpawnRectW] = 504;
    k[BonusSpawnRectH] = 350;
    k[RemExpObject] = 2;
}

// Returns a new object on each call, so a test can change hacks or constants without affecting
// another one.
inline std::shared_ptr<Common> MakeTestCommon()
{
    auto c = std::make_shared<Common>();
    FillMaterials(*c);
    FillSprites(*c);
    FillPalettes(*c);
    FillWeapons(*c);
    FillObjectTypes(*c);
    FillConstants(*c);
    // The numbers after the flag name the shape sprites (0, 1, 2, 9) and picture sprites (from 10
    // up) drawn in FillSprites, so renumbering those sprites means editing this table.
    c->textures[0] = {true, 0, 10, 2};
    c->textures[1] = {true, 1, 10, 3};
    c->textures[2] = {true, 0, 11, 2};
    c->textures[3] = {true, 1, 12, 2};
    c->textures[4] = {true, 2, 12, 1};
    c->textures[5] = {false, 9, 13, 2};
    c->textures[6] = {false, 2, 13, 1};
    c->textures[7] = {true, 2, 10, 2};
    c->textures[8] = {true, 0, 10, 1};
    c->bonusTimer[0][0] = 500;
    c->bonusTimer[0][1] = 100;
    c->bonusTimer[1][0] = 500;
    c->bonusTimer[1][1] = 100;
    c->bonusSObjects[0] = 0;
    c->bonusSObjects[1] = 0;
    // Gives four adjoining ranges of four colours: 129..132, 133..136, 137..140 and 141..144.
    for (int i = 0; i < 4; ++i)
        c->colorAnim[i] = {129 + 4 * i, 132 + 4 * i};
    return c;
}

// Control bits a scripted player holds in `frame`: long runs of walking, aiming, firing,
// weapon changes, jumps and rope throws, different for each worm.
inline uint32_t ScriptedControls(int frame, int worm)
{
    // frame / 23 stays the same for 23 frames, so one choice is held that long. The
    // multiplications and shifts mix block number and worm so that neighbouring blocks differ, and
    // unsigned wrap-around is well defined. Frames 0..22 of worm 0 give phase 0, so that worm
    // starts by walking left.
    uint32_t phase = uint32_t(frame / 23) * 2654435761u + uint32_t(worm) * 40503u;
    phase ^= phase >> 13;
    phase *= 0x5bd1e995u;
    phase ^= phase >> 15;
    uint32_t bits = 0;
    switch (phase % 9) {
    case 0: bits = 1u << Worm::Left; break;
    case 1: bits = 1u << Worm::Right; break;
    case 2: bits = (1u << Worm::FireKey) | (1u << Worm::Up); break;
    case 3: bits = (1u << Worm::FireKey) | (1u << Worm::Down); break;
    // Change is held only for the first two frames of the block and then everything is released.
    // Case 6 does the same for three frames and then aims up.
    case 4: bits = (frame % 23 < 2) ? (1u << Worm::Change) | (1u << Worm::Right) : 0; break;
    case 5: bits = (1u << Worm::Jump) | (1u << Worm::Left); break;
    case 6: bits = (frame % 23 < 3) ? (1u << Worm::Change) | (1u << Worm::Jump) : (1u << Worm::Up); break;
    case 7: bits = (1u << Worm::Left) | (1u << Worm::Right); break;  // dig
    default: bits = 1u << Worm::FireKey; break;
    }
    return bits;
}

// A two-worm match on a random level, set up as the controllers do, with silent sound.
struct TestMatch {
    // The same objects the game was built with, kept here so that a test can adjust them after
    // construction.
    std::shared_ptr<Common> common;
    std::shared_ptr<Settings> settings;
    std::unique_ptr<Game> game;

    // A Common passed in is not copied: its spawn sizes are overwritten below, so matches of
    // different sizes should not share one.
    explicit TestMatch(uint32_t seed = 4919, int width = 504, int height = 350,
                       std::shared_ptr<Common> c = MakeTestCommon())
        : common(std::move(c)),
          settings(std::make_shared<Settings>())
    {
        settings->randomMapWidth = width;
        settings->randomMapHeight = height;
        settings->bloodParticleMax = 300;
        settings->maxBonuses = 4;
        settings->lives = 99;
        common->constants[Constant::WormSpawnRectW] = width;
        common->constants[Constant::WormSpawnRectH] = height;
        common->constants[Constant::BonusSpawnRectW] = width;
        common->constants[Constant::BonusSpawnRectH] = height;
        game = std::make_unique<Game>(common, settings, std::make_shared<NullSoundPlayer>(), false, seed);
        // Draws from the game's generator, so the seed decides the level too, and the match
        // continues from the advanced state. The sizes in settings and the materials in common
        // must be set before this call.
        game->level.GenerateRandom(*common, *settings, game->rand);
        if (settings->shadow)
            game->level.ApplyShadows(*common);
        for (int i = 0; i < 2; ++i) {
            auto& ws = settings->worms[size_t(i)];
            // One entry for each of the five test weapons, set before InitWeapons reads the worm's
            // choice.
            ws->weapons = {1, 2, 3, 4, 5};
            auto worm = std::make_shared<Worm>(ws, i);
            game->AddWorm(worm);
            worm->InitWeapons(*game);
            game->AddViewport(std::make_shared<Viewport>(
                i == 0 ? ViewRect{0, 0, 158, 158} : ViewRect{160, 0, 318, 158}, i));
        }
        // Runs after the loop so that both worms are already part of the game when they are reset
        // and the match starts.
        game->ResetWorms();
        game->StartGame();
    }

    void SetControls(int frame)
    {
        // Replaces all control bits, so anything a test sets by hand is lost at the next call.
        for (size_t i = 0; i < game->worms.size(); ++i)
            game->worms[i]->controlStates = ScriptedControls(frame, int(i));
    }

    // Runs frames [from, to) with the scripted controls.
    void Run(int from, int to)
    {
        // `f` selects the script position and is independent of the game's frameCount. Run(0, 100)
        // followed by Run(100, 200) feeds the same input as Run(0, 200).
        for (int f = from; f < to; ++f) {
            SetControls(f);
            game->ProcessFrame();
        }
    }
};

}  // namespace gametest
