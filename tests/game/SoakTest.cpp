// Long matches on the bundled TC under every game mode, driven by seeded random controls for both
// worms. Every few hundred frames the match state is checked: pool bookkeeping, worm health and
// positions, object positions, the game-mode state, level materials, a snapshot restore followed
// by re-simulation, a detached copy, the binary record round trip; a second run of the same case
// must give the same checksums.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include "GameTestCommon.h"
#include "config/Settings.h"
#include "fs/FileSystem.h"
#include "game/Game.h"
#include "game/GameRecord.h"
#include "game/Rules.h"
#include "game/Snapshot.h"
#include "game/SoundPlayer.h"
#include "game/Stats.h"
#include "game/Viewport.h"
#include "game/Worm.h"
#include "tc/Common.h"

namespace {

const std::string kTcDir = std::string(TOVAK_DATA_DIR) + "/TC/quarndell";

std::shared_ptr<Common> BundledTc()
{
    static std::shared_ptr<Common> common = [] {
        auto c = std::make_shared<Common>();
        LoadTc(*c, NodeFromNativePath(kTcDir));
        return c;
    }();
    return common;
}

// Keeps the statistics as usual and notes every weapon that was fired and every death.
class ShotRecorder final : public NormalStatsRecorder {
public:
    std::set<int> fired;
    int deaths = 0;
    void EndLife(const Worm* worm) override
    {
        NormalStatsRecorder::EndLife(worm);
        ++deaths;
    }
    void AddShot(const Worm* worm, const WeaponType* weapon) override
    {
        NormalStatsRecorder::AddShot(worm, weapon);
        if (weapon)
            fired.insert(weapon->index);
    }
};

struct SoakCase {
    const char* name;
    int mode;
    uint32_t seed;
    int weaponSet;  // the worms carry weapon order positions 10 * set + 1 .. 10 * set + 10
    int width, height;
    int frames;
    void (*tweak)(Settings&) = nullptr;  // further settings of the case
    bool everyWeaponFires = true;        // the case is long and roomy enough to fire all ten
};

constexpr int kCheckEvery = 250;
constexpr int kResimFrames = 40;
constexpr int kResimCompareEvery = 8;
constexpr int kTraceEvery = 100;

// Control bits of both worms for every frame: held for random spans, fire often, weapon
// changes and rope throws now and then, digging as left and right together.
std::vector<uint32_t> MakeControls(uint32_t seed, int frames)
{
    std::mt19937 gen(seed * 2654435761u + 17u);
    std::vector<uint32_t> out(size_t(frames) * 2);
    for (int w = 0; w < 2; ++w) {
        int f = 0;
        while (f < frames) {
            int span = 1 + int(gen() % 40);
            uint32_t r = gen();
            uint32_t bits = 0;
            if (r % 100 < 55)
                bits |= 1u << Worm::FireKey;
            if ((r >> 7) % 100 < 30)
                bits |= 1u << Worm::Up;
            if ((r >> 14) % 100 < 20)
                bits |= 1u << Worm::Down;
            uint32_t walk = (r >> 21) % 8;
            if (walk < 3)
                bits |= 1u << Worm::Left;
            else if (walk < 6)
                bits |= 1u << Worm::Right;
            else if (walk == 6)
                bits |= (1u << Worm::Left) | (1u << Worm::Right);
            if ((r >> 24) % 100 < 18)
                bits |= 1u << Worm::Jump;
            uint32_t r2 = gen();
            if (r2 % 100 < 14) {
                // A short press of change: with left or right it moves to another weapon slot,
                // with jump it throws the rope.
                bits |= 1u << Worm::Change;
                span = 1 + int(r2 >> 8) % 3;
            }
            for (int i = 0; i < span && f < frames; ++i, ++f)
                out[size_t(f) * 2 + size_t(w)] = bits;
        }
    }
    return out;
}

struct SoakMatch {
    std::shared_ptr<Common> common = BundledTc();
    std::shared_ptr<Settings> settings = std::make_shared<Settings>();
    std::shared_ptr<ShotRecorder> shots = std::make_shared<ShotRecorder>();
    std::unique_ptr<Game> game;

    explicit SoakMatch(const SoakCase& c)
    {
        settings->gameMode = c.mode;
        settings->randomMapWidth = c.width;
        settings->randomMapHeight = c.height;
        settings->lives = 999;
        settings->timeToLose = 3600;
        settings->maxBonuses = 8;
        settings->zoneTimeout = 10;
        if (c.tweak)
            c.tweak(*settings);
        game = std::make_unique<Game>(common, settings, std::make_shared<NullSoundPlayer>(), false, c.seed);
        game->statsRecorder = shots;
        game->level.GenerateRandom(*common, *settings, game->rand);
        if (settings->shadow)
            game->level.ApplyShadows(*common);
        for (int i = 0; i < 2; ++i) {
            auto& ws = settings->worms[size_t(i)];
            for (int s = 0; s < Worm::kSlots; ++s)
                ws->weapons[size_t(s)] = uint32_t(c.weaponSet * 10 + i * 5 + s + 1);
            auto worm = std::make_shared<Worm>(ws, i);
            game->AddWorm(worm);
            worm->InitWeapons(*game);
            game->AddViewport(std::make_shared<Viewport>(
                i == 0 ? ViewRect{0, 0, 158, 158} : ViewRect{160, 0, 318, 158}, i));
        }
        game->ResetWorms();
        game->StartGame();
    }

    void Step(const std::vector<uint32_t>& controls, int frame) { StepGame(*game, controls, frame); }

    static void StepGame(Game& g, const std::vector<uint32_t>& controls, int frame)
    {
        for (size_t i = 0; i < 2; ++i)
            g.worms[i]->controlStates = controls[size_t(frame) * 2 + i];
        g.ProcessFrame();
    }
};

template <class Pool>::testing::AssertionResult PoolConsistent(const Pool& p, const char* name)
{
    uint64_t live = 0;
    for (size_t i = 0; i < Pool::capacity; ++i) {
        bool used = p.slots[i].used != 0;
        bool free = (p.freeMask[i / 32] >> (i % 32)) & 1u;
        if (used == free)
            return ::testing::AssertionFailure()
                   << name << " slot " << i << " used " << used << " free bit " << free;
        live += used;
    }
    for (size_t i = Pool::capacity; i < Pool::maskWords * 32; ++i)
        if ((p.freeMask[i / 32] >> (i % 32)) & 1u)
            return ::testing::AssertionFailure() << name << " free bit set past the last slot: " << i;
    if (live != p.count || p.count > Pool::capacity)
        return ::testing::AssertionFailure() << name << " count " << p.count << ", live slots " << live;
    if (!p.slots[Pool::capacity].used)
        return ::testing::AssertionFailure() << name << " sentinel free";
    return ::testing::AssertionSuccess();
}

// Pools, particles, materials, worms and objects of a match between two frames.
::testing::AssertionResult StateSound(const Game& g)
{
    for (auto r : {PoolConsistent(g.bonuses, "bonuses"), PoolConsistent(g.wobjects, "wobjects"),
                   PoolConsistent(g.sobjects, "sobjects"), PoolConsistent(g.nobjects, "nobjects")})
        if (!r)
            return r;
    if (g.particleCount > g.particleCapacity || g.particles.size() != g.particleCapacity)
        return ::testing::AssertionFailure()
               << "particles " << g.particleCount << " of " << g.particleCapacity;

    const Level& l = g.level;
    for (size_t i = 0; i < l.data.size(); ++i)
        if (l.materials[i] != g.common->materials[l.data[i]])
            return ::testing::AssertionFailure() << "material of pixel " << i;

    const int32_t maxX = l.width << 16, maxY = l.height << 16;
    auto inside = [&](int32_t x, int32_t y) { return x >= 0 && x < maxX && y >= 0 && y < maxY; };
    // An object that bounces off the level's edge has moved one step past it before it turns, and
    // is clamped back at the latest in the next frame; anything further out has escaped.
    constexpr int32_t kBounceMargin = 32 << 16;
    auto near = [&](int32_t x, int32_t y) {
        return x >= -kBounceMargin && x < maxX + kBounceMargin && y >= -kBounceMargin &&
               y < maxY + kBounceMargin;
    };
    for (const auto& wp : g.worms) {
        const Worm& w = *wp;
        if (w.health > w.MaxHealth())
            return ::testing::AssertionFailure()
                   << "worm " << w.index << " health " << w.health << " above " << w.MaxHealth();
        // Damage stops at a dead worm; the deepest a worm can fall is one blow below zero.
        if (w.health < -100 * w.MaxHealth())
            return ::testing::AssertionFailure() << "worm " << w.index << " health " << w.health;
        if (w.visible && !inside(w.pos.x, w.pos.y))
            return ::testing::AssertionFailure() << "worm " << w.index << " at " << (w.pos.x >> 16) << ","
                                                 << (w.pos.y >> 16) << " outside the level";
        if (w.currentWeapon < 0 || w.currentWeapon >= Worm::kSlots)
            return ::testing::AssertionFailure() << "worm " << w.index << " weapon slot " << w.currentWeapon;
        if (w.kills < 0 || w.timer < 0)
            return ::testing::AssertionFailure()
                   << "worm " << w.index << " kills " << w.kills << " timer " << w.timer;
    }
    // Game-mode state.
    const int32_t worms = int32_t(g.worms.size());
    auto wormOrNone = [&](int32_t i) { return i >= -1 && i < worms; };
    if (!wormOrNone(g.lastKilledIdx) || !wormOrNone(g.zoneHolder) || !wormOrNone(g.zoneCandidate))
        return ::testing::AssertionFailure()
               << "worm index of the mode state out of range: " << g.lastKilledIdx << " " << g.zoneHolder
               << " " << g.zoneCandidate;
    if (g.zoneHoldCounter < 0 || g.zoneHoldCounter > 70)
        return ::testing::AssertionFailure() << "zone hold counter " << g.zoneHoldCounter;
    // The zone is 8 rows taller than the free area it is placed on, so it may reach 8 rows below
    // the level.
    if (g.zone[0] < 0 || g.zone[1] < 0 || g.zone[0] > g.zone[2] || g.zone[1] > g.zone[3] ||
        g.zone[2] > l.width || g.zone[3] > l.height + 8)
        return ::testing::AssertionFailure()
               << "zone " << g.zone[0] << "," << g.zone[1] << " - " << g.zone[2] << "," << g.zone[3];
    if (g.IsGameOver())
        return ::testing::AssertionFailure() << "the match ended; the soak needs it running";

    for (size_t i = 0; i < kMaxWObjects; ++i) {
        const WObject& o = g.wobjects.slots[i];
        if (o.used && !near(o.x, o.y))
            return ::testing::AssertionFailure()
                   << "weapon object " << i << " (" << (o.type ? o.type->name : "?") << ") at " << (o.x >> 16)
                   << "," << (o.y >> 16);
    }
    for (size_t i = 0; i < kMaxNObjects; ++i) {
        const NObject& o = g.nobjects.slots[i];
        if (o.used && !near(o.x, o.y))
            return ::testing::AssertionFailure()
                   << "object " << i << " at " << (o.x >> 16) << "," << (o.y >> 16);
    }
    for (size_t i = 0; i < kMaxBonuses; ++i) {
        const BonusObject& b = g.bonuses.slots[i];
        if (b.used && !inside(b.x, b.y))
            return ::testing::AssertionFailure()
                   << "bonus " << i << " at " << (b.x >> 16) << "," << (b.y >> 16);
    }
    return ::testing::AssertionSuccess();
}

// Checksums every kTraceEvery frames, by frame number.
struct Trace {
    std::vector<uint32_t> sums;
    explicit Trace(int frames) : sums(size_t(frames / kTraceEvery) + 1, 0) {}
    void After(const Game& g, int frame)
    {
        if (frame % kTraceEvery == 0)
            sums[size_t(frame / kTraceEvery)] = g.ComputeChecksum();
    }
};

// Saves a snapshot, runs kResimFrames, restores and runs them again: the restored state must
// be the saved one byte for byte and the second run must retrace the first, as must a detached
// copy of the restored match.
::testing::AssertionResult SnapshotResimulates(SoakMatch& m, GameSnapshot& snap,
                                               const std::vector<uint32_t>& controls, int& frame, int frames,
                                               Trace& trace)
{
    Game& g = *m.game;
    const int start = frame;
    const uint32_t saved = g.ComputeChecksum();
    const std::vector<uint8_t> savedRecord = g.SaveState();
    g.SaveSnapshot(snap);
    const int end = std::min(start + kResimFrames, frames);
    std::vector<uint32_t> first;
    for (int f = start; f < end; ++f) {
        m.Step(controls, f);
        if ((f + 1 - start) % kResimCompareEvery == 0 || f + 1 == end)
            first.push_back(g.ComputeChecksum());
    }
    g.RestoreSnapshot(snap);
    if (g.ComputeChecksum() != saved)
        return ::testing::AssertionFailure() << "restore at frame " << start << " changed the checksum";

    // A detached copy steps like the match itself and leaves the match alone.
    {
        Game copy(g);
        copy.DetachCopy(false);
        size_t k = 0;
        for (int f = start; f < end; ++f) {
            SoakMatch::StepGame(copy, controls, f);
            if ((f + 1 - start) % kResimCompareEvery == 0 || f + 1 == end)
                if (copy.ComputeChecksum() != first[k++])
                    return ::testing::AssertionFailure() << "detached copy differs at frame " << f + 1;
        }
    }
    if (g.ComputeChecksum() != saved)
        return ::testing::AssertionFailure()
               << "stepping a detached copy changed the match at frame " << start;
    if (g.SaveState() != savedRecord)
        return ::testing::AssertionFailure() << "restore at frame " << start << " changed the record";
    size_t k = 0;
    for (int f = start; f < end; ++f) {
        m.Step(controls, f);
        if ((f + 1 - start) % kResimCompareEvery == 0 || f + 1 == end)
            if (g.ComputeChecksum() != first[k++])
                return ::testing::AssertionFailure() << "re-simulated frame " << f + 1 << " differs";
        trace.After(g, f + 1);
    }
    frame = end;
    return ::testing::AssertionSuccess();
}

// The record of the match read into a fresh Game gives the same record again, and the checksum of
// the match without its live objects (the record carries no pools).
::testing::AssertionResult RecordRoundTrips(const Game& g)
{
    const std::vector<uint8_t> record = SaveGameRecord(g);
    Game loaded(g.common, std::make_shared<Settings>(), std::make_shared<NullSoundPlayer>(), false, 1);
    LoadGameRecord(record, loaded);
    const std::vector<uint8_t> again = SaveGameRecord(loaded);
    if (again != record) {
        size_t at = 0;
        while (at < record.size() && at < again.size() && record[at] == again[at])
            ++at;
        return ::testing::AssertionFailure() << "record of the loaded game differs at byte " << at << " of "
                                             << record.size() << " (" << again.size() << ")";
    }
    Game bare(g);
    bare.DetachCopy(false);
    bare.bonuses.Clear();
    bare.wobjects.Clear();
    bare.sobjects.Clear();
    bare.nobjects.Clear();
    if (loaded.ComputeChecksum() != bare.ComputeChecksum())
        return ::testing::AssertionFailure() << "checksum of the loaded game differs";
    return ::testing::AssertionSuccess();
}

struct SoakResult {
    std::vector<uint32_t> trace;
    std::set<int> fired;
    int deaths = 0;
};

SoakResult RunSoak(const SoakCase& c, bool checks)
{
    SoakMatch m(c);
    const std::vector<uint32_t> controls = MakeControls(c.seed, c.frames);
    auto snap = std::make_unique<GameSnapshot>();
    snap->Prepare(*m.game);
    Trace trace(c.frames);
    if (checks) {
        EXPECT_TRUE(RecordRoundTrips(*m.game)) << c.name << " at the start";
    }
    int frame = 0;
    while (frame < c.frames) {
        m.Step(controls, frame);
        ++frame;
        trace.After(*m.game, frame);
        if (!checks || frame % kCheckEvery != 0)
            continue;
        auto sound = StateSound(*m.game);
        EXPECT_TRUE(sound) << c.name << " frame " << frame;
        auto record = RecordRoundTrips(*m.game);
        EXPECT_TRUE(record) << c.name << " frame " << frame;
        if (!sound || !record)
            break;
        if (frame % (4 * kCheckEvery) == 0) {
            auto ok = SnapshotResimulates(m, *snap, controls, frame, c.frames, trace);
            EXPECT_TRUE(ok) << c.name;
            if (!ok)
                break;
        }
    }
    return {trace.sums, m.shots->fired, m.shots->deaths};
}

class Soak : public ::testing::TestWithParam<SoakCase> {};

TEST_P(Soak, LongRandomMatchStaysSoundAndRepeats)
{
    if (!std::ifstream(kTcDir + "/tc.cfg"))
        GTEST_SKIP() << "no bundled TC";
    const SoakCase& c = GetParam();
    SoakResult checked = RunSoak(c, true);
    SoakResult plain = RunSoak(c, false);
    EXPECT_EQ(checked.trace.size(), plain.trace.size());
    EXPECT_TRUE(checked.trace == plain.trace) << "two runs of the same seed differ";

    // Every weapon the worms carry was fired at least once, and worms died on the way.
    if (!c.everyWeaponFires)
        return;
    EXPECT_GE(checked.deaths, 5);
    const Common& common = *BundledTc();
    for (int pos = c.weaponSet * 10; pos < c.weaponSet * 10 + 10; ++pos) {
        int index = common.weaponOrder[size_t(pos)];
        EXPECT_TRUE(checked.fired.count(index)) << common.weapons[size_t(index)].name << " never fired";
    }
}

// Modes: 0 Kill'em All, 1 Game of Tag, 2 Holdazone, 3 Scales of Justice. The four weapon sets
// together carry all 40 weapons.
const SoakCase kCases[] = {
    {"KillEmAll", GMKillEmAll, 101, 0, 504, 350, 20000},
    {"GameOfTag", GMGameOfTag, 202, 1, 504, 350, 20000},
    {"Holdazone", GMHoldazone, 303, 2, 504, 350, 20000},
    {"ScalesOfJustice", GMScalesOfJustice, 404, 3, 504, 350, 20000},
    // Level sizes the settings allow besides the TC's own, and settings at their limits.
    {"SmallLevel", GMKillEmAll, 505, 1, 200, 120, 10000, nullptr, false},
    {"TinyLevel", GMScalesOfJustice, 606, 2, 24, 16, 5000, nullptr, false},
    {"MiniLevel", GMHoldazone, 1020, 0, 64, 48, 5000, nullptr, false},
    {"WideLevel", GMHoldazone, 707, 3, 1500, 180, 10000, nullptr, false},
    {"CrowdedNoParticles", GMGameOfTag, 808, 0, 504, 350, 10000,
     [](Settings& s) {
         s.maxBonuses = 99;
         s.bloodParticleMax = 0;
         s.blood = 500;
         s.shadow = false;
         s.loadingTime = 0;
     },
     false},
};

INSTANTIATE_TEST_SUITE_P(Bundled, Soak, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SoakCase>& info) {
                             return std::string(info.param.name);
                         });

// A TC's worm spawn rectangle that does not fit the level must still give spawn points inside it.
TEST(SoakSpawn, SpawnPointsStayInsideLevelsSmallerThanTheSpawnRectangle)
{
    struct Rect {
        const char* what;
        int x, y, w, h;
    };
    const Rect rects[] = {
        {"the default TC's rectangle on a small level", 10, 10, 484, 330},
        {"a rectangle past the level's right and bottom edges", 500, 400, 50, 50},
        {"a rectangle reaching past the top-left corner", -40, -30, 100, 60},
    };
    for (const Rect& r : rects) {
        gametest::TestMatch m(31, 120, 80);
        m.common->constants[Constant::WormSpawnRectX] = r.x;
        m.common->constants[Constant::WormSpawnRectY] = r.y;
        m.common->constants[Constant::WormSpawnRectW] = r.w;
        m.common->constants[Constant::WormSpawnRectH] = r.h;
        Worm& w = *m.game->worms[0];
        m.common->constants[Constant::WormMinSpawnDistEnemy] = 0;
        for (int i = 0; i < 100; ++i) {
            w.FindSpawnPoint(*m.game);
            ASSERT_TRUE(m.game->level.Inside(w.pos.x >> 16, w.pos.y >> 16))
                << r.what << ": " << (w.pos.x >> 16) << "," << (w.pos.y >> 16);
        }
    }
}

}  // namespace
