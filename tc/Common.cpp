/*
 * Holds the key tables of a TC, sizes sprite storage, converts sounds to the mixer's format and
 * sets a Common's starting values. Each key table runs parallel to an enum in the header, so a
 * name's position is its index. An entry added, removed or moved in one has to change in the other
 * as well.
 */
#include "tc/Common.h"

// The array size comes from the enum, so a missing name still compiles: later names shift down one
// index and the last entry becomes null.
const char* const kConstantNames[Constant::Count] = {
    "NRInitialLength",
    "NRAttachLength",
    "MinBounceUp",
    "MinBounceDown",
    "MinBounceLeft",
    "MinBounceRight",
    "WormGravity",
    "WalkVelLeft",
    "MaxVelLeft",
    "WalkVelRight",
    "MaxVelRight",
    "JumpForce",
    "MaxAimVelLeft",
    "AimAccLeft",
    "MaxAimVelRight",
    "AimAccRight",
    "NinjaropeGravity",
    "NRMinLength",
    "NRMaxLength",
    "BonusGravity",
    "WormFricMult",
    "WormFricDiv",
    "WormMinSpawnDistLast",
    "WormMinSpawnDistEnemy",
    "WormSpawnRectX",
    "WormSpawnRectY",
    "WormSpawnRectW",
    "WormSpawnRectH",
    "AimFricMult",
    "AimFricDiv",
    "NRThrowVelX",
    "NRThrowVelY",
    "NRForceShlX",
    "NRForceDivX",
    "NRForceShlY",
    "NRForceDivY",
    "NRForceLenShl",
    "BonusBounceMul",
    "BonusBounceDiv",
    "BonusFlickerTime",
    "AimMaxRight",
    "AimMinRight",
    "AimMaxLeft",
    "AimMinLeft",
    "NRPullVel",
    "NRReleaseVel",
    "NRColourBegin",
    "NRColourEnd",
    "BonusExplodeRisk",
    "BonusHealthVar",
    "BonusMinHealth",
    "LaserWeapon",
    "FirstBloodColour",
    "NumBloodColours",
    "BObjGravity",
    "BonusDropChance",
    "SplinterLarpaVelDiv",
    "SplinterCracklerVelDiv",
    "BloodStepUp",
    "BloodStepDown",
    "BloodLimit",
    "FallDamageRight",
    "FallDamageLeft",
    "FallDamageDown",
    "FallDamageUp",
    "WormFloatLevel",
    "WormFloatPower",
    "BonusSpawnRectX",
    "BonusSpawnRectY",
    "BonusSpawnRectW",
    "BonusSpawnRectH",
    "RemExpObject",
};

const char* const kTextNames[TextKey::Count] = {
    "InitSound",
    "LoadingSounds",
    "LoadingAndThinking",
    "OK",
    "OK2",
    "PressAnyKey",
    "CommittedSuicideMsg",
    "KilledMsg",
    "YoureIt",
    "Init_BaseIO",
    "Init_IRQ",
    "Init_DMA8",
    "Init_DMA16",
    "Init_DSPVersion",
    "Init_Colon",
    "Init_16bit",
    "Init_Autoinit",
    "Init_XMSSucc",
    "Init_FreeXMS",
    "Init_k",
    "Random",
    "Random2",
    "RegenLevel",
    "ReloadLevel",
    "Copyright",
    "Copyright2",
    "SelWeap",
    "LevelRandom",
    "LevelIs1",
    "LevelIs2",
    "Randomize",
    "Done",
    "Reloading",
    "PressFire",
    "Kills",
    "Lives",
    "SelLevel",
    "Weapon",
    "Availability",
    "NoWeaps",
};

const char* const kHackNames[Hack::Count] = {
    "FallDamage", "BonusReloadOnly", "BonusSpawnRect", "BonusOnlyHealth", "BonusOnlyWeapon", "BonusDisable",
    "WormFloat",  "RemExp",          "SignedRecoil",   "AirJump",         "MultiJump",
};

const char* const kNamedSoundKeys[NamedSound::Count] = {
    "MenuMoveUp", "MenuMoveDown", "MenuSelect", "Bump", "Begin", "Reloaded", "Alive", "NinjaropeThrow",
};

// Paired by index with kNamedSoundKeys, so NinjaropeThrow goes with "throw".
const char* const kNamedSoundDefaults[NamedSound::Count] = {
    "moveup", "movedown", "select", "bump", "begin", "reloaded", "alive", "throw",
};

void SpriteSet::Allocate(int w, int h, int n)
{
    width = w;
    height = h;
    spriteSize = w * h;
    count = n;
    // assign replaces old contents too, so a reused set starts blank. A 7x7 set of 130 sprites
    // takes 6370 bytes.
    pixels.assign(static_cast<size_t>(spriteSize) * static_cast<size_t>(n), 0);
}

// Doubles the sample rate by linear interpolation: the first value, then a midpoint and a value
// for each later sample, then the last value repeated, which gives 1 + 2(n - 1) + 1 = 2n. Samples
// 10 and 20 become 300, 450, 600, 600.
void ConvertSamplesForMixer(Sound& sound)
{
    const size_t n = sound.samples.size();
    if (n == 0)
        return;
    sound.playback.clear();
    sound.playback.reserve(2 * n);
    // A signed 8-bit sample times 30 stays within -3840 to 3810, so it fits 16 bits, and eight
    // such channels at unity gain reach at most 30720 in magnitude, below the mixer's clamp.
    sound.playback.push_back(static_cast<int16_t>(sound.samples[0] * 30));
    for (size_t i = 1; i < n; ++i) {
        const int prev = sound.samples[i - 1] * 30;
        const int cur = sound.samples[i] * 30;
        sound.playback.push_back(static_cast<int16_t>((prev + cur) / 2));
        sound.playback.push_back(static_cast<int16_t>(cur));
    }
    // The last sample has no successor to interpolate towards, so it is held for one more step.
    sound.playback.push_back(static_cast<int16_t>(sound.samples[n - 1] * 30));
}

Common::Common()
    : gameModeNames{"Kill'em All", "Game of Tag", "Holdazone", "Scales of Justice"},
      onOffNames{"OFF", "ON"},
      controllerNames{"Human", "CPU", "AI"},
      inputDeviceNames{"Keyboard", "Joystick 1", "Joystick 2"},
      weaponStateNames{"Menu", "Bonus", "Banned"},
      font(250)
{
    // This array has no initializer in the header, and 0 would be a valid sound index. With -1, an
    // unresolved sound is rejected by the range check in DefaultSoundPlayer::Play.
    for (int& s : namedSounds)
        s = -1;
}
