// Checks, once after loading, every TC value that the simulation and drawing use as an index,
// a count or a divisor, so that a TC from anywhere cannot reach outside a table.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <stdexcept>
#include <string>

#include "tc/Common.h"

namespace {

constexpr int kWeaponCount = 40;
constexpr int kMinObjectTypes = 8;
constexpr int kMinSounds = 21;
constexpr int kTextureCount = 9;

[[noreturn]] void Fail(const std::string& file, const std::string& key, const std::string& what)
{
    throw std::runtime_error("Invalid TC file " + file + ", key " + key + ": " + what);
}

void CheckRange(const std::string& file, const char* key, int value, int lo, int hi)
{
    if (value < lo || value > hi)
        Fail(file, key,
             std::to_string(value) + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
}

void CheckColour(const std::string& file, const char* key, int value)
{
    CheckRange(file, key, value, 0, 255);
}

void CheckDirtEffect(const std::string& file, int value)
{
    CheckRange(file, "dirtEffect", value, -1, kTextureCount - 1);
}

// Frames first .. first + span - 1 must be sprites of a sheet of `count`.
void CheckFrames(const std::string& file, const char* key, int first, int span, int count)
{
    if (first < 0 || span < 1 || first > count - span)
        Fail(file, key,
             "frames " + std::to_string(first) + ".." + std::to_string(first + span - 1) +
                 " are outside the " + std::to_string(count) + " sprites");
}

// Blood drops of one hit are blood * bloodOnHit / 100 with blood up to the TC's BloodLimit.
void CheckBloodOnHit(const Common& c, const std::string& file, int bloodOnHit)
{
    const int limit = c.constants[Constant::BloodLimit];
    const int most = limit > 0 ? kTcMaxBloodDrops * 100 / limit : kTcMaxBloodDrops;
    if (bloodOnHit < 0 || bloodOnHit > most)
        Fail(file, "bloodOnHit",
             std::to_string(bloodOnHit) + " is outside 0.." + std::to_string(most) + " (at most " +
                 std::to_string(kTcMaxBloodDrops) + " blood drops a hit at BloodLimit " +
                 std::to_string(limit) + ")");
}

void CheckWeapon(const Common& c, const WeaponType& w, const TcFilePath& pathOf)
{
    const std::string file = pathOf("weapons/" + w.id + ".cfg");
    CheckRange(file, "parts", w.parts, 0, kTcMaxParts);
    CheckRange(file, "splinterAmount", w.splinterAmount, 0, kTcMaxSplinters);
    CheckBloodOnHit(c, file, w.bloodOnHit);
    const int small = c.smallSprites.count;
    if (w.numFrames < 0)
        Fail(file, "numFrames", std::to_string(w.numFrames) + " is negative");
    // Steered and self-propelled shots keep their direction in the frame, which the
    // animation also counts: it must stay a direction.
    const bool angled = w.shotType == 2 || w.shotType == 3;
    if (angled)
        CheckRange(file, "numFrames", w.numFrames, 0, 127);
    if (w.startFrame >= 0) {
        int span = w.numFrames + 1;
        if (w.shotType == 1)
            span = std::max(span, 13);
        if (w.shotType == 2)
            span = 17;
        if (w.shotType == 3)
            span = 13;
        CheckFrames(file, "startFrame", w.startFrame, span, small);
    } else {
        // Without a sprite the frame is the pixel colour, and the animation counts it up.
        CheckRange(file, "numFrames", w.numFrames, 0, 255);
        if (angled)
            CheckRange(file, "colorBullets", w.colorBullets, 1, 127);
    }
    if (w.splinterAmount > 0 && w.splinterType < 0)
        Fail(file, "splinterType", "no type for " + std::to_string(w.splinterAmount) + " splinters");
    CheckColour(file, "colorBullets", w.colorBullets);
    CheckColour(file, "splinterColour", w.splinterColour);
    CheckDirtEffect(file, w.dirtEffect);
    if (w.ammo < 1)
        Fail(file, "ammo", std::to_string(w.ammo) + " is below 1");
    if (w.objTrailType >= 0 && w.objTrailDelay < 1)
        Fail(file, "objTrailDelay", std::to_string(w.objTrailDelay) + " is below 1 with a trail set");
    if (w.partTrailObj >= 0 && w.partTrailDelay < 1)
        Fail(file, "partTrailDelay", std::to_string(w.partTrailDelay) + " is below 1 with a trail set");
}

void CheckNObject(const Common& c, const NObjectType& n, const TcFilePath& pathOf)
{
    const std::string file = pathOf("nobjects/" + n.id + ".cfg");
    CheckRange(file, "splinterAmount", n.splinterAmount, 0, kTcMaxSplinters);
    CheckBloodOnHit(c, file, n.bloodOnHit);
    if (n.numFrames < 0)
        Fail(file, "numFrames", std::to_string(n.numFrames) + " is negative");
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

void CheckSObject(const Common& c, const SObjectType& s, const TcFilePath& pathOf)
{
    const std::string file = pathOf("sobjects/" + s.id + ".cfg");
    // The range sets the square of flying dirt and, with the damage, the blood of a hit.
    CheckRange(file, "detectRange", s.detectRange, 0, kTcMaxDetectRange);
    if (s.numFrames < 0)
        Fail(file, "numFrames", std::to_string(s.numFrames) + " is negative");
    CheckFrames(file, "startFrame", s.startFrame, s.numFrames + 1, c.largeSprites.count);
    if (s.animDelay < 1)
        Fail(file, "animDelay", std::to_string(s.animDelay) + " is below 1");
    CheckDirtEffect(file, s.dirtEffect);
    if (s.startSound >= 0) {
        if (s.numSounds < 0)
            Fail(file, "numSounds", std::to_string(s.numSounds) + " is negative");
        const int last = s.startSound + std::max(s.numSounds, 1) - 1;
        if (last >= static_cast<int>(c.sounds.size()))
            Fail(file, "numSounds",
                 "sounds up to " + std::to_string(last) + " are asked for, the TC has " +
                     std::to_string(c.sounds.size()));
    }
}

// Cost units, each about one plain step of a shot.
constexpr int64_t kExplosionBase = 10;    // an explosion made, its pushes looked up
constexpr int64_t kDirtEffectCost = 100;  // a texture stamped into the level, shadows corrected
constexpr int64_t kObjectCost = 3;        // one object made, or skipped with its draws
constexpr int64_t kHitCost = 4;           // a worm hit: damage, statistics and sound
constexpr int64_t kWorms = 2;
// Pushes of objects within reach, four to a unit: both object pools full, all of them near.
constexpr int64_t kNearObjectsCost = (kTcMaxParts + kTcMaxSplinters) / 4;

// Blood drops of `percent` of the largest blood setting, the TC's BloodLimit (an explosion's
// is its range in percent).
int64_t BloodDrops(const Common& c, int64_t percent)
{
    return int64_t(std::max(c.constants[Constant::BloodLimit], 0)) * std::max<int64_t>(percent, 0) / 100;
}

int64_t DirtEffectCost(int dirtEffect) { return dirtEffect >= 0 ? kDirtEffectCost : 0; }

// An explosion of sobject `type`: with damage, the objects it pushes, its flying dirt (a draw for
// each pixel of its square, a clod for some) and the blood of both worms within its range.
int64_t ExplosionCost(const Common& c, int type)
{
    if (type < 0 || size_t(type) >= c.sobjects.size())
        return 0;
    const SObjectType& s = c.sobjects[size_t(type)];
    int64_t cost = kExplosionBase + DirtEffectCost(s.dirtEffect);
    if (s.damage > 0) {
        const int64_t side = 2 * (std::max(s.detectRange, 0) / 2) + 1;
        cost += kNearObjectsCost + side * side / 4 + kWorms * (kHitCost + BloodDrops(c, s.detectRange));
    }
    return cost;
}

// Which key to name when a shot costs too much: the one behind its largest part besides the
// steps themselves, which are the shot type's. A shot that stays after a hit is hit again on
// every step.
const char* CostliestKey(const WeaponType& w, const ShotFrameCost& cost)
{
    const std::pair<int64_t, const char*> parts[] = {
        {cost.trail, "objTrailType"},
        {cost.particles, "partTrailObj"},
        {cost.pushes, "collideWithObjects"},
        {cost.hits, w.wormCollide || cost.steps == 1 ? "bloodOnHit" : "wormCollide"},
        {cost.explosion, "createOnExp"},
        {cost.splinters, "splinterAmount"}};
    const auto* most = std::max_element(std::begin(parts), std::end(parts),
                                        [](const auto& a, const auto& b) { return a.first < b.first; });
    return most->first > 0 ? most->second : "shotType";
}

void CheckShotFrameCost(const Common& c, size_t index, const TcFilePath& pathOf)
{
    const WeaponType& w = c.weapons[index];
    const ShotFrameCost cost = EstimateShotFrameCost(c, index);
    if (cost.Total() > kTcMaxObjectFrameCost)
        Fail(pathOf("weapons/" + w.id + ".cfg"), CostliestKey(w, cost),
             "a frame of one shot object would cost " + std::to_string(cost.Total()) +
                 " step units, at most " + std::to_string(kTcMaxObjectFrameCost) + " is allowed (" +
                 std::to_string(cost.steps) + " steps a frame, trail " + std::to_string(cost.trail) +
                 ", particles " + std::to_string(cost.particles) + ", pushes " + std::to_string(cost.pushes) +
                 ", hits " + std::to_string(cost.hits) + ", blow-up " +
                 std::to_string(cost.explosion + cost.splinters) + ")");
}

}  // namespace

ShotFrameCost EstimateShotFrameCost(const Common& c, size_t index)
{
    const WeaponType& w = c.weapons[index];
    ShotFrameCost cost;
    cost.steps = w.shotType != 4 ? 1 : int(index) == kTcLevelSpanWeapon ? kTcMaxShotSteps : 8;
    cost.plain = cost.steps;
    // A trail is made on every step of the frames it falls on.
    if (w.objTrailType >= 0)
        cost.trail = cost.steps * ExplosionCost(c, w.objTrailType);
    if (w.partTrailObj >= 0)
        cost.particles = cost.steps * kObjectCost;
    if (w.collideWithObjects)
        cost.pushes = cost.steps * kNearObjectsCost;
    // Each worm may be hit on every step, or once when the hit ends the shot.
    if (w.hitDamage != 0 || w.blowAway != 0 || w.bloodOnHit != 0 || w.wormCollide)
        cost.hits = (w.wormCollide ? 1 : cost.steps) * kWorms * (kHitCost + BloodDrops(c, w.bloodOnHit));
    cost.explosion = ExplosionCost(c, w.createOnExp) + DirtEffectCost(w.dirtEffect);
    cost.splinters = int64_t(std::max(w.splinterAmount, 0)) * kObjectCost;
    return cost;
}

void ValidateTc(const Common& c, const TcFilePath& pathOfFile)
{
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

    static const int kDivisors[] = {Constant::WormFricDiv,           Constant::AimFricDiv,
                                    Constant::NRForceDivX,           Constant::NRForceDivY,
                                    Constant::BonusBounceDiv,        Constant::SplinterLarpaVelDiv,
                                    Constant::SplinterCracklerVelDiv};
    for (int d : kDivisors)
        if (c.constants[d] == 0)
            Fail(cfg, std::string("[constants] ") + kConstantNames[d], "0 is used as a divisor");

    CheckRange(cfg, "[constants] BloodLimit", c.constants[Constant::BloodLimit], 0, kTcMaxBloodLimit);

    static const int kColourConstants[] = {Constant::NRColourBegin, Constant::NRColourEnd,
                                           Constant::FirstBloodColour};
    for (int k : kColourConstants)
        CheckColour(cfg, (std::string("[constants] ") + kConstantNames[k]).c_str(), c.constants[k]);
    const int bloodLast =
        c.constants[Constant::FirstBloodColour] + std::max(c.constants[Constant::NumBloodColours], 1) - 1;
    if (c.constants[Constant::NumBloodColours] < 0 || bloodLast > 255)
        Fail(cfg, "[constants] NumBloodColours",
             "blood colours up to " + std::to_string(bloodLast) + " are outside 0..255");

    for (int k = 0; k < 2; ++k) {
        if (c.bonusSObjects[k] < 0)
            Fail(cfg, "[constants] bonuses sobj", "no explosion type is named");
        if (c.bonusFrames[k] < 0 || c.bonusFrames[k] >= c.smallSprites.count)
            Fail(cfg, "[constants] bonuses frame",
                 std::to_string(c.bonusFrames[k]) + " is outside the " +
                     std::to_string(c.smallSprites.count) + " small sprites");
    }
    for (int i = 0; i < kTextureCount; ++i) {
        const Texture& t = c.textures[i];
        const int large = c.largeSprites.count;
        CheckFrames(cfg, "[constants] textures mframe", t.mFrame, 1, large);
        if (t.rFrame < 0)
            Fail(cfg, "[constants] textures rframe", std::to_string(t.rFrame) + " is negative");
        CheckFrames(cfg, "[constants] textures sframe", t.sFrame, std::max(t.rFrame, 1), large);
    }
    for (const ColorAnim& a : c.colorAnim) {
        CheckColour(cfg, "[constants] colorAnim from", a.from);
        CheckColour(cfg, "[constants] colorAnim to", a.to);
    }

    for (const WeaponType& w : c.weapons)
        CheckWeapon(c, w, pathOf);
    for (const NObjectType& n : c.nobjects)
        CheckNObject(c, n, pathOf);
    for (const SObjectType& s : c.sobjects)
        CheckSObject(c, s, pathOf);
    // Once every count is in its range: what a frame of shots may cost.
    for (size_t i = 0; i < c.weapons.size(); ++i)
        CheckShotFrameCost(c, i, pathOf);
}
