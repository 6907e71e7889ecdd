// Checks, once after loading, every TC value that the simulation and drawing use as an index,
// a count or a divisor, so that a TC from anywhere cannot reach outside a table.
#include <algorithm>
#include <stdexcept>
#include <string>

#include "tc/Common.h"

namespace {

constexpr int kWeaponCount = 40;
constexpr int kMinObjectTypes = 8;
constexpr int kMinSounds = 21;
constexpr int kTextureCount = 9;

[[noreturn]] void Fail(const std::string& file, const std::string& key, const std::string& what) {
    throw std::runtime_error("Invalid TC file " + file + ", key " + key + ": " + what);
}

void CheckRange(const std::string& file, const char* key, int value, int lo, int hi) {
    if (value < lo || value > hi)
        Fail(file, key, std::to_string(value) + " is outside " + std::to_string(lo) + ".." +
                            std::to_string(hi));
}

void CheckColour(const std::string& file, const char* key, int value) {
    CheckRange(file, key, value, 0, 255);
}

void CheckDirtEffect(const std::string& file, int value) {
    CheckRange(file, "dirtEffect", value, -1, kTextureCount - 1);
}

// Frames first .. first + span - 1 must be sprites of a sheet of `count`.
void CheckFrames(const std::string& file, const char* key, int first, int span, int count) {
    if (first < 0 || span < 1 || first > count - span)
        Fail(file, key,
             "frames " + std::to_string(first) + ".." + std::to_string(first + span - 1) +
                 " are outside the " + std::to_string(count) + " sprites");
}

// Blood drops of one hit are blood * bloodOnHit / 100 with blood up to the TC's BloodLimit.
void CheckBloodOnHit(const Common& c, const std::string& file, int bloodOnHit) {
    const int limit = c.constants[Constant::BloodLimit];
    const int most = limit > 0 ? kTcMaxBloodDrops * 100 / limit : kTcMaxBloodDrops;
    if (bloodOnHit < 0 || bloodOnHit > most)
        Fail(file, "bloodOnHit",
             std::to_string(bloodOnHit) + " is outside 0.." + std::to_string(most) +
                 " (at most " + std::to_string(kTcMaxBloodDrops) + " blood drops a hit at BloodLimit " +
                 std::to_string(limit) + ")");
}

void CheckWeapon(const Common& c, const WeaponType& w, const TcFilePath& pathOf) {
    const std::string file = pathOf("weapons/" + w.id + ".cfg");
    CheckRange(file, "parts", w.parts, 0, kTcMaxParts);
    CheckRange(file, "splinterAmount", w.splinterAmount, 0, kTcMaxSplinters);
    CheckBloodOnHit(c, file, w.bloodOnHit);
    const int small = c.smallSprites.count;
    if (w.numFrames < 0) Fail(file, "numFrames", std::to_string(w.numFrames) + " is negative");
    // Steered and self-propelled shots keep their direction in the frame, which the
    // animation also counts: it must stay a direction.
    const bool angled = w.shotType == 2 || w.shotType == 3;
    if (angled) CheckRange(file, "numFrames", w.numFrames, 0, 127);
    if (w.startFrame >= 0) {
        int span = w.numFrames + 1;
        if (w.shotType == 1) span = std::max(span, 13);
        if (w.shotType == 2) span = 17;
        if (w.shotType == 3) span = 13;
        CheckFrames(file, "startFrame", w.startFrame, span, small);
    } else {
        // Without a sprite the frame is the pixel colour, and the animation counts it up.
        CheckRange(file, "numFrames", w.numFrames, 0, 255);
        if (angled) CheckRange(file, "colorBullets", w.colorBullets, 1, 127);
    }
    if (w.splinterAmount > 0 && w.splinterType < 0)
        Fail(file, "splinterType", "no type for " + std::to_string(w.splinterAmount) + " splinters");
    CheckColour(file, "colorBullets", w.colorBullets);
    CheckColour(file, "splinterColour", w.splinterColour);
    CheckDirtEffect(file, w.dirtEffect);
    if (w.ammo < 1) Fail(file, "ammo", std::to_string(w.ammo) + " is below 1");
    if (w.objTrailType >= 0 && w.objTrailDelay < 1)
        Fail(file, "objTrailDelay", std::to_string(w.objTrailDelay) + " is below 1 with a trail set");
    if (w.partTrailObj >= 0 && w.partTrailDelay < 1)
        Fail(file, "partTrailDelay", std::to_string(w.partTrailDelay) + " is below 1 with a trail set");
}

void CheckNObject(const Common& c, const NObjectType& n, const TcFilePath& pathOf) {
    const std::string file = pathOf("nobjects/" + n.id + ".cfg");
    CheckRange(file, "splinterAmount", n.splinterAmount, 0, kTcMaxSplinters);
    CheckBloodOnHit(c, file, n.bloodOnHit);
    if (n.numFrames < 0) Fail(file, "numFrames", std::to_string(n.numFrames) + " is negative");
    if (n.startFrame > 0)
        CheckFrames(file, "startFrame", n.startFrame, n.numFrames + 1, c.smallSprites.count);
    else
        CheckRange(file, "numFrames", n.numFrames, 0, 255);
    if (n.splinterAmount > 0 && n.splinterType < 0)
        Fail(file, "splinterType", "no type for " + std::to_string(n.splinterAmount) + " splinters");
    CheckColour(file, "colorBullets", n.colorBullets);
    CheckColour(file, "splinterColour", n.splinterColour);
    CheckDirtEffect(file, n.dirtEffect);
}

void CheckSObject(const Common& c, const SObjectType& s, const TcFilePath& pathOf) {
    const std::string file = pathOf("sobjects/" + s.id + ".cfg");
    // The range sets the square of flying dirt and, with the damage, the blood of a hit.
    CheckRange(file, "detectRange", s.detectRange, 0, kTcMaxDetectRange);
    if (s.numFrames < 0) Fail(file, "numFrames", std::to_string(s.numFrames) + " is negative");
    CheckFrames(file, "startFrame", s.startFrame, s.numFrames + 1, c.largeSprites.count);
    if (s.animDelay < 1) Fail(file, "animDelay", std::to_string(s.animDelay) + " is below 1");
    CheckDirtEffect(file, s.dirtEffect);
    if (s.startSound >= 0) {
        if (s.numSounds < 0) Fail(file, "numSounds", std::to_string(s.numSounds) + " is negative");
        const int last = s.startSound + std::max(s.numSounds, 1) - 1;
        if (last >= static_cast<int>(c.sounds.size()))
            Fail(file, "numSounds",
                 "sounds up to " + std::to_string(last) + " are asked for, the TC has " +
                     std::to_string(c.sounds.size()));
    }
}

}  // namespace

void ValidateTc(const Common& c, const TcFilePath& pathOfFile) {
    const TcFilePath pathOf = pathOfFile ? pathOfFile : [](const std::string& file) { return file; };
    const std::string cfg = pathOf("tc.cfg");
    if (c.weapons.size() != kWeaponCount)
        Fail(cfg, "[types] weapons",
             "exactly " + std::to_string(kWeaponCount) + " weapons are needed, it lists " +
                 std::to_string(c.weapons.size()));
    if (c.nobjects.size() < kMinObjectTypes)
        Fail(cfg, "[types] nobjects",
             "at least " + std::to_string(kMinObjectTypes) + " types are needed, it lists " +
                 std::to_string(c.nobjects.size()));
    if (c.sobjects.size() < kMinObjectTypes)
        Fail(cfg, "[types] sobjects",
             "at least " + std::to_string(kMinObjectTypes) + " types are needed, it lists " +
                 std::to_string(c.sobjects.size()));
    if (c.sounds.size() < kMinSounds)
        Fail(cfg, "[types] sounds",
             "at least " + std::to_string(kMinSounds) + " sounds are needed, it lists " +
                 std::to_string(c.sounds.size()));

    static const int kDivisors[] = {Constant::WormFricDiv,         Constant::AimFricDiv,
                                    Constant::NRForceDivX,         Constant::NRForceDivY,
                                    Constant::BonusBounceDiv,      Constant::SplinterLarpaVelDiv,
                                    Constant::SplinterCracklerVelDiv};
    for (int d : kDivisors)
        if (c.constants[d] == 0) Fail(cfg, std::string("[constants] ") + kConstantNames[d], "0 is used as a divisor");

    CheckRange(cfg, "[constants] BloodLimit", c.constants[Constant::BloodLimit], 0, kTcMaxBloodLimit);

    static const int kColourConstants[] = {Constant::NRColourBegin, Constant::NRColourEnd,
                                           Constant::FirstBloodColour};
    for (int k : kColourConstants)
        CheckColour(cfg, (std::string("[constants] ") + kConstantNames[k]).c_str(), c.constants[k]);
    const int bloodLast = c.constants[Constant::FirstBloodColour] +
                          std::max(c.constants[Constant::NumBloodColours], 1) - 1;
    if (c.constants[Constant::NumBloodColours] < 0 || bloodLast > 255)
        Fail(cfg, "[constants] NumBloodColours",
             "blood colours up to " + std::to_string(bloodLast) + " are outside 0..255");

    for (int k = 0; k < 2; ++k) {
        if (c.bonusSObjects[k] < 0) Fail(cfg, "[constants] bonuses sobj", "no explosion type is named");
        if (c.bonusFrames[k] < 0 || c.bonusFrames[k] >= c.smallSprites.count)
            Fail(cfg, "[constants] bonuses frame",
                 std::to_string(c.bonusFrames[k]) + " is outside the " +
                     std::to_string(c.smallSprites.count) + " small sprites");
    }
    for (int i = 0; i < kTextureCount; ++i) {
        const Texture& t = c.textures[i];
        const int large = c.largeSprites.count;
        CheckFrames(cfg, "[constants] textures mframe", t.mFrame, 1, large);
        if (t.rFrame < 0) Fail(cfg, "[constants] textures rframe", std::to_string(t.rFrame) + " is negative");
        CheckFrames(cfg, "[constants] textures sframe", t.sFrame, std::max(t.rFrame, 1), large);
    }
    for (const ColorAnim& a : c.colorAnim) {
        CheckColour(cfg, "[constants] colorAnim from", a.from);
        CheckColour(cfg, "[constants] colorAnim to", a.to);
    }

    for (const WeaponType& w : c.weapons) CheckWeapon(c, w, pathOf);
    for (const NObjectType& n : c.nobjects) CheckNObject(c, n, pathOf);
    for (const SObjectType& s : c.sobjects) CheckSObject(c, s, pathOf);
}
