#pragma once
// One loaded TC: weapon and object types, sprites, palettes, font, sounds, constants, texts
// and rule switches. Built empty, filled once by LoadTc, then only read.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tc/Palette.h"

class FsNode;

// Palette-indexed sprites of one size stored one after another (0 = transparent).
struct SpriteSet {
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    int spriteSize = 0;  // width * height
    int count = 0;

    // Sets the four numbers and resizes the pixels to width*height*count, new bytes zero.
    void Allocate(int width, int height, int count);
    uint8_t* Sprite(int i) { return pixels.data() + static_cast<size_t>(i) * spriteSize; }
    const uint8_t* Sprite(int i) const { return pixels.data() + static_cast<size_t>(i) * spriteSize; }
    bool operator==(const SpriteSet&) const = default;
};

// 8 rows of 7 pixels holding only 0 or 8.
struct FontGlyph {
    uint8_t data[56] = {};
    int width = 0;
    bool operator==(const FontGlyph&) const = default;
};

struct Sound {
    std::string name;
    std::vector<int8_t> samples;    // signed 8-bit at 22050 Hz
    std::vector<int16_t> playback;  // signed 16-bit at 44100 Hz for the mixer; empty = silent
    bool operator==(const Sound&) const = default;
};

// Fills sound.playback from sound.samples (2n values, midpoints between samples, gain 30).
// A sound without samples keeps its playback buffer as it is.
void ConvertSamplesForMixer(Sound& sound);

struct Texture {
    bool nDrawBack = false;
    int mFrame = 0;
    int sFrame = 0;
    int rFrame = 0;
    bool operator==(const Texture&) const = default;
};

struct ColorAnim {
    int from = 0;
    int to = 0;
    bool operator==(const ColorAnim&) const = default;
};

// Per control (up, down, left, right, fire, change, jump).
struct AiParams {
    int off[7] = {};
    int on[7] = {};
    bool operator==(const AiParams&) const = default;
};

// Names resolved to indices at load: -1 = none.
struct WeaponType {
    int detectDistance = 0;
    bool affectByWorm = false;
    int blowAway = 0;
    int gravity = 0;
    bool shadow = false;
    bool laserSight = false;
    int launchSound = 0;
    bool loopSound = false;
    int exploSound = 0;
    int speed = 0;
    int addSpeed = 0;
    int distribution = 0;
    int parts = 0;
    int recoil = 0;
    int multSpeed = 0;
    int delay = 0;
    int loadingTime = 0;
    int ammo = 0;
    int createOnExp = 0;
    int dirtEffect = 0;
    int leaveShells = 0;
    int leaveShellDelay = 0;
    bool playReloadSound = false;
    bool wormExplode = false;
    bool explGround = false;
    bool wormCollide = false;
    int fireCone = 0;
    bool collideWithObjects = false;
    bool affectByExplosions = false;
    int bounce = 0;
    int timeToExplo = 0;
    int timeToExploV = 0;
    int hitDamage = 0;
    int bloodOnHit = 0;
    int startFrame = 0;
    int numFrames = 0;
    bool loopAnim = false;
    int shotType = 0;
    int colorBullets = 0;
    int splinterAmount = 0;
    int splinterColour = 0;
    int splinterType = 0;
    int splinterScatter = 0;
    int objTrailType = 0;
    int objTrailDelay = 0;
    int partTrailType = 0;
    int partTrailObj = 0;
    int partTrailDelay = 0;
    bool chainExplosion = false;
    std::string name;

    int index = 0;   // position in Common::weapons
    std::string id;  // [types] id, file name without ".cfg"
    bool operator==(const WeaponType&) const = default;
};

struct NObjectType {
    int detectDistance = 0;
    int gravity = 0;
    int speed = 0;
    int speedV = 0;
    int distribution = 0;
    int blowAway = 0;
    int bounce = 0;
    int hitDamage = 0;
    bool wormExplode = false;
    bool explGround = false;
    bool wormDestroy = false;
    int bloodOnHit = 0;
    int startFrame = 0;
    int numFrames = 0;
    bool drawOnMap = false;
    int colorBullets = 0;
    int createOnExp = 0;
    bool affectByExplosions = false;
    int dirtEffect = 0;
    int splinterAmount = 0;
    int splinterColour = 0;
    int splinterType = 0;
    bool bloodTrail = false;
    int bloodTrailDelay = 0;
    int leaveObj = 0;
    int leaveObjDelay = 0;
    int timeToExplo = 0;
    int timeToExploV = 0;

    int index = 0;
    std::string id;
    bool operator==(const NObjectType&) const = default;
};

struct SObjectType {
    int startSound = 0;
    int numSounds = 0;
    int animDelay = 0;
    int startFrame = 0;
    int numFrames = 0;
    int detectRange = 0;
    int damage = 0;
    int blowAway = 0;
    bool shadow = false;
    int shake = 0;
    int flash = 0;
    int dirtEffect = 0;

    int index = 0;
    std::string id;
    bool operator==(const SObjectType&) const = default;
};

// Indices into Common::constants.
namespace Constant {
enum : int {
    NRInitialLength,
    NRAttachLength,
    MinBounceUp,
    MinBounceDown,
    MinBounceLeft,
    MinBounceRight,
    WormGravity,
    WalkVelLeft,
    MaxVelLeft,
    WalkVelRight,
    MaxVelRight,
    JumpForce,
    MaxAimVelLeft,
    AimAccLeft,
    MaxAimVelRight,
    AimAccRight,
    NinjaropeGravity,
    NRMinLength,
    NRMaxLength,
    BonusGravity,
    WormFricMult,
    WormFricDiv,
    WormMinSpawnDistLast,
    WormMinSpawnDistEnemy,
    WormSpawnRectX,
    WormSpawnRectY,
    WormSpawnRectW,
    WormSpawnRectH,
    AimFricMult,
    AimFricDiv,
    NRThrowVelX,
    NRThrowVelY,
    NRForceShlX,
    NRForceDivX,
    NRForceShlY,
    NRForceDivY,
    NRForceLenShl,
    BonusBounceMul,
    BonusBounceDiv,
    BonusFlickerTime,
    AimMaxRight,
    AimMinRight,
    AimMaxLeft,
    AimMinLeft,
    NRPullVel,
    NRReleaseVel,
    NRColourBegin,
    NRColourEnd,
    BonusExplodeRisk,
    BonusHealthVar,
    BonusMinHealth,
    LaserWeapon,
    FirstBloodColour,
    NumBloodColours,
    BObjGravity,
    BonusDropChance,
    SplinterLarpaVelDiv,
    SplinterCracklerVelDiv,
    BloodStepUp,
    BloodStepDown,
    BloodLimit,
    FallDamageRight,
    FallDamageLeft,
    FallDamageDown,
    FallDamageUp,
    WormFloatLevel,
    WormFloatPower,
    BonusSpawnRectX,
    BonusSpawnRectY,
    BonusSpawnRectW,
    BonusSpawnRectH,
    RemExpObject,
    Count
};
}

// Indices into Common::texts.
namespace TextKey {
enum : int {
    InitSound,
    LoadingSounds,
    LoadingAndThinking,
    OK,
    OK2,
    PressAnyKey,
    CommittedSuicideMsg,
    KilledMsg,
    YoureIt,
    Init_BaseIO,
    Init_IRQ,
    Init_DMA8,
    Init_DMA16,
    Init_DSPVersion,
    Init_Colon,
    Init_16bit,
    Init_Autoinit,
    Init_XMSSucc,
    Init_FreeXMS,
    Init_k,
    Random,
    Random2,
    RegenLevel,
    ReloadLevel,
    Copyright,
    Copyright2,
    SelWeap,
    LevelRandom,
    LevelIs1,
    LevelIs2,
    Randomize,
    Done,
    Reloading,
    PressFire,
    Kills,
    Lives,
    SelLevel,
    Weapon,
    Availability,
    NoWeaps,
    Count
};
}

// Indices into Common::hacks.
namespace Hack {
enum : int {
    FallDamage,
    BonusReloadOnly,
    BonusSpawnRect,
    BonusOnlyHealth,
    BonusOnlyWeapon,
    BonusDisable,
    WormFloat,
    RemExp,
    SignedRecoil,
    AirJump,
    MultiJump,
    Count
};
}

// Indices into Common::namedSounds.
namespace NamedSound {
enum : int { MenuMoveUp, MenuMoveDown, MenuSelect, Bump, Begin, Reloaded, Alive, NinjaropeThrow, Count };
}

// Sound numbers used directly by the simulation.
inline constexpr int kDeathSoundFirst = 15;  // 15..17
inline constexpr int kHurtSoundFirst = 18;   // 18..20

// Key names of the tables above, in index order.
extern const char* const kConstantNames[Constant::Count];
extern const char* const kTextNames[TextKey::Count];
extern const char* const kHackNames[Hack::Count];
extern const char* const kNamedSoundKeys[NamedSound::Count];
extern const char* const kNamedSoundDefaults[NamedSound::Count];

// Material flag bits of a palette colour.
enum : uint8_t {
    MaterialDirt = 1,
    MaterialDirt2 = 2,
    MaterialRock = 4,
    MaterialBackground = 8,
    MaterialSeeShadow = 16,
    MaterialWorm = 32,
    MaterialSolidMask = 7,  // any of dirt, second dirt, rock
    MaterialDirtMask = 3,
};

struct Common {
    std::string gameModeNames[4];
    std::string onOffNames[2];
    std::string controllerNames[3];
    std::string inputDeviceNames[3];
    std::string weaponStateNames[3];
    std::vector<int> weaponOrder;  // weapon indices sorted by name (FinishTc)
    SpriteSet wormSprites;         // 84: worm*42 + direction*21 + frame
    SpriteSet fireConeSprites;     // 14: direction*7 + aim frame
    uint8_t materials[256] = {};
    Texture textures[9];
    std::vector<WeaponType> weapons;
    std::vector<SObjectType> sobjects;
    std::vector<NObjectType> nobjects;
    int bonusTimer[2][2] = {};  // per bonus kind (0 weapon, 1 health): timer, timerV
    int bonusSObjects[2] = {};  // per bonus kind: explosion SObject index
    AiParams aiparams;
    ColorAnim colorAnim[4];
    int bonusFrames[2] = {};  // per bonus kind: sprite frame
    SpriteSet smallSprites;   // 7x7 x 130
    SpriteSet largeSprites;   // 16x16 x 110
    SpriteSet textSprites;    // 4x4 x 26, A..Z
    Palette classicPalette;   // 8-bit values with the two low bits clear
    Palette modernPalette;
    std::vector<FontGlyph> font;  // 250 glyphs
    std::vector<Sound> sounds;
    int constants[Constant::Count] = {};
    std::string texts[TextKey::Count];
    bool hacks[Hack::Count] = {};
    int namedSounds[NamedSound::Count];

    Common();

    int C(int constant) const { return constants[constant]; }
    bool H(int hack) const { return hacks[hack]; }
    const std::string& T(int text) const { return texts[text]; }

    bool operator==(const Common&) const = default;
};

// Fills an empty Common from a TC folder (plain, zip or in-memory) and finishes it.
// Throws std::runtime_error ("Could not read " + path, or a validation error naming the file
// and key), io::EndOfStream for a truncated sheet and cereal::TomlParseError for bad TOML.
void LoadTc(Common& common, const FsNode& root);

// weaponOrder, type indices, derived worm and fire-cone sprites.
void FinishTc(Common& common);

// Bounds of the counts a TC sets for one event (a shot, a blow-up, a hit, a death): at most
// what the object pools hold (600 weapon objects, 600 other objects), so that no file can make
// one frame create objects without end. Explosions reach at most kTcMaxDetectRange pixels.
inline constexpr int kTcMaxParts = 600;
inline constexpr int kTcMaxSplinters = 600;
inline constexpr int kTcMaxBloodDrops = 600;
inline constexpr int kTcMaxBloodLimit = kTcMaxBloodDrops * 100 / 120;  // a death makes blood * 1.2
inline constexpr int kTcMaxDetectRange = 64;

// The path a TC file (relative, "weapons/x.cfg") was read from, for messages.
using TcFilePath = std::function<std::string(const std::string& file)>;

// What one weapon object may cost in one frame, in units of about one plain step of a shot: its
// steps (a shot of type 4 takes up to 8; weapon 28 of that type as many as the level is wide and
// high, up to 2 * 4096), each with its trail explosion, particle trail, pushes of nearby objects
// and worm hits, then its blow-up with its explosion and splinters. The weapon pool may be full of objects of one type
// that all take every step, so this bounds the frame: the plain steps of weapon 28 on the
// largest level, with room for its hit and blow-up, and no more.
inline constexpr int kTcLevelSpanWeapon = 28;  // the weapon whose type-4 shot crosses the level
inline constexpr int kTcMaxShotSteps = 2 * 4096;
inline constexpr int64_t kTcMaxObjectFrameCost = kTcMaxShotSteps + 512;

// The estimate above for weapon `index` of `common`, by part.
struct ShotFrameCost {
    int64_t steps = 0;      // steps in a frame
    int64_t plain = 0;      // the steps themselves
    int64_t trail = 0;      // trail explosions of every step
    int64_t particles = 0;  // particle trail of every step
    int64_t pushes = 0;     // objects pushed on every step
    int64_t hits = 0;       // worm hits and their blood
    int64_t explosion = 0;  // the blow-up's explosion and dirt effect
    int64_t splinters = 0;  // the blow-up's splinters
    int64_t Total() const { return plain + trail + particles + pushes + hits + explosion + splinters; }
};
ShotFrameCost EstimateShotFrameCost(const Common& common, size_t index);

// Checks every value the simulation and drawing use as an index, a divisor or a count. Throws
// std::runtime_error naming the file (through `pathOf`, when given) and the key of the first
// value that fails.
void ValidateTc(const Common& common, const TcFilePath& pathOf = {});
