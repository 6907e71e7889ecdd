/*
 * Copies a match's changing state into a GameSnapshot and back, copies it from one Game to
 * another, and folds much of it into a 32-bit checksum. All three copies go through CopyCounters
 * and AssignWormState, so they carry the same counters and leave the same worm fields alone. Level
 * pixels take their own path: a first save copies them whole and turns on dirty tracking, and
 * later saves and restores touch only listed pixels while snapshot and level share an epoch.
 */
#include "game/Snapshot.h"

#include <algorithm>
#include <cstring>

#include "game/SoundPlayer.h"
#include "game/Stats.h"
#include "tc/Common.h"

void GameSnapshot::Prepare(const Game& game)
{
    particles.assign(size_t(game.particleCapacity), BObject{});
    pixels.assign(game.level.data.size(), 0);
    displayValid.assign(game.level.displayValid.size(), 0);
    // Makes the next save copy the level whole; until then RestoreSnapshot returns at once, so the
    // blank buffers above never reach a game.
    initialized = false;
    levelEpoch = 0;
}

namespace {

// A worm's match state, keeping what ties it to its player and the front end.
void AssignWormState(Worm& to, const Worm& from)
{
    auto settings = to.settings;
    auto ai = to.ai;
    int32_t hudX = to.hudX;
    uint32_t held = to.heldControls;
    // The assignment covers the whole worm, so a new field that must stay with the target has to
    // be set aside above and put back below.
    to = from;
    to.settings = std::move(settings);
    to.ai = std::move(ai);
    to.hudX = hudX;
    to.heldControls = held;
}

// The generator, the frame counters and the mode state: from the game into a snapshot or back.
template <class To, class From> void CopyCounters(To& to, const From& from)
{
    // The generator travels with the counters so that frames run again after a restore draw the
    // same random numbers.
    to.rand = from.rand;
    to.frameCount = from.frameCount;
    to.screenFlash = from.screenFlash;
    to.lastKilledIdx = from.lastKilledIdx;
    to.tagChanged = from.tagChanged;
    std::copy(std::begin(from.zone), std::end(from.zone), to.zone);
    to.zoneHolder = from.zoneHolder;
    to.zoneCandidate = from.zoneCandidate;
    to.zoneHoldCounter = from.zoneHoldCounter;
    to.zoneTimer = from.zoneTimer;
    to.zoneWidth = from.zoneWidth;
    to.zoneHeight = from.zoneHeight;
}

}  // namespace

void Game::SaveSnapshot(GameSnapshot& s)
{
    CopyCounters(s, *this);

    // Worms past the second are not saved: with three in the game wormCount is 2, and a restore
    // leaves the third as it stands.
    s.wormCount = int(std::min<size_t>(worms.size(), GameSnapshot::kMaxWorms));
    for (int i = 0; i < s.wormCount; ++i)
        AssignWormState(s.worms[i], *worms[size_t(i)]);

    s.bonuses = bonuses;
    s.wobjects = wobjects;
    s.sobjects = sobjects;
    s.nobjects = nobjects;

    s.particleCount = particleCount;
    if (s.particles.size() < particleCapacity)
        s.particles.resize(size_t(particleCapacity));
    std::copy_n(particles.begin(), size_t(particleCount), s.particles.begin());

    s.views.resize(viewports.size());
    for (size_t i = 0; i < viewports.size(); ++i)
        s.views[i] = *viewports[i];

    // Level: whole on the first save into this snapshot (or against another tracking run),
    // afterwards only the pixels changed since tracking began.
    const bool full = !level.dirtyTracking || !s.initialized || s.levelEpoch != level.dirtyEpoch ||
                      s.pixels.size() != level.data.size() ||
                      s.displayValid.size() != level.displayValid.size();
    if (full) {
        // Tracking starts before the epoch is read, so the snapshot is tied to the run whose dirty
        // list will cover later changes.
        level.StartDirtyTracking();
        s.pixels = level.data;
        s.displayValid = level.displayValid;
        s.levelEpoch = level.dirtyEpoch;
        s.initialized = true;
    } else {
        const bool layer = !level.displayValid.empty();
        // The list holds what changed since tracking began, not since this snapshot's last save. A
        // ring slot last written at frame 3 therefore still picks up a pixel changed at frame 5
        // when it is saved again at frame 11.
        for (int32_t index : level.dirtyList) {
            s.pixels[size_t(index)] = level.data[size_t(index)];
            if (layer)
                s.displayValid[size_t(index)] = level.displayValid[size_t(index)];
        }
    }
}

void Game::RestoreSnapshot(const GameSnapshot& s)
{
    if (!s.initialized)
        return;
    CopyCounters(*this, s);

    for (int i = 0; i < s.wormCount && size_t(i) < worms.size(); ++i)
        AssignWormState(*worms[size_t(i)], s.worms[i]);

    bonuses = s.bonuses;
    wobjects = s.wobjects;
    sobjects = s.sobjects;
    nobjects = s.nobjects;

    // The smallest of the three sizes keeps the copy inside both buffers: 300 saved particles
    // going into a list of 200 restore as 200.
    particleCount = std::min<uint64_t>({s.particleCount, particles.size(), s.particles.size()});
    std::copy_n(s.particles.begin(), size_t(particleCount), particles.begin());

    for (size_t i = 0; i < viewports.size() && i < s.views.size(); ++i)
        *viewports[i] = s.views[i];

    if (s.pixels.size() != level.data.size())
        return;  // saved from another level
    if (level.dirtyTracking && s.levelEpoch == level.dirtyEpoch) {
        // Pixels off the dirty list have not changed since tracking began, so they still
        // hold what the snapshot saved.
        for (int32_t index : level.dirtyList) {
            const uint8_t colour = s.pixels[size_t(index)];
            level.data[size_t(index)] = colour;
            // A snapshot holds no materials, so each one is looked up again from the restored
            // colour.
            level.materials[size_t(index)] = common->materials[colour];
        }
        level.NoteBulkChange();
    } else {
        std::memcpy(level.data.data(), s.pixels.data(), s.pixels.size());
        level.UpdateMaterials(*common);
    }
    if (!s.displayValid.empty() && s.displayValid.size() == level.displayValid.size())
        level.displayValid = s.displayValid;
}

// Gives this game its own worms, stats recorder and, with keepStats, views, so that running it
// leaves those of the game it was copied from alone. With keepStats the sound player stays as it
// was; without it, sounds go to a null player and no viewports remain.
void Game::DetachCopy(bool keepStats)
{
    isGlobalSound = false;
    previousGlobalSound = nullptr;
    if (keepStats) {
        // Only a NormalStatsRecorder is copied with its contents; another kind is replaced by a
        // plain StatsRecorder.
        if (auto* normal = dynamic_cast<NormalStatsRecorder*>(statsRecorder.get()))
            statsRecorder = std::make_shared<NormalStatsRecorder>(*normal);
        else
            statsRecorder = std::make_shared<StatsRecorder>();
        for (auto& view : viewports)
            view = view->Clone();
    } else {
        statsRecorder = std::make_shared<StatsRecorder>();
        soundPlayer = std::make_shared<NullSoundPlayer>();
        viewports.clear();
    }
    // Spectator views belong to the live game's window.
    spectatorViewports.clear();
    for (auto& worm : worms)
        worm = std::make_shared<Worm>(*worm);
}

void Game::CopyStateButLevel(const Game& other)
{
    CopyCounters(*this, other);
    for (size_t i = 0; i < worms.size() && i < other.worms.size(); ++i)
        AssignWormState(*worms[i], *other.worms[i]);
    bonuses = other.bonuses;
    wobjects = other.wobjects;
    sobjects = other.sobjects;
    nobjects = other.nobjects;
    // Only the live particles, as a snapshot keeps them: the list may be as long as the largest
    // blood setting.
    particleCapacity = other.particleCapacity;
    particles.resize(other.particles.size());
    particleCount = other.particleCount;
    std::copy_n(other.particles.begin(), size_t(particleCount), particles.begin());
}

namespace {

struct Hash {
    uint32_t h;
    // Each step mixes in the shifted running value, so order matters as well as content; from h =
    // 0, Add(1u) gives 0x9e3779ba.
    void Add(uint32_t v) { h ^= v + 0x9e3779b9u + (h << 6) + (h >> 2); }
    void Add(int32_t v) { Add(static_cast<uint32_t>(v)); }
    void Add(bool v) { Add(v ? 1u : 0u); }
    void Add(uint64_t v) { Add(static_cast<uint32_t>(v)); }
};

}  // namespace

// Seeded with the generator's last value, so games whose random draws diverged tend to differ even
// while their objects still agree. Particles, zone state and the level's materials are not mixed
// in, so a difference in those alone does not show.
uint32_t Game::ComputeChecksum() const
{
    Hash hash{rand.last};
    hash.Add(frameCount);
    for (const auto& wp : worms) {
        const Worm& w = *wp;
        hash.Add(w.pos.x);
        hash.Add(w.pos.y);
        hash.Add(w.vel.x);
        hash.Add(w.vel.y);
        hash.Add(w.aimingAngle);
        hash.Add(w.aimingSpeed);
        hash.Add(w.health);
        hash.Add(w.lives);
        hash.Add(w.kills);
        hash.Add(w.timer);
        hash.Add(w.killedTimer);
        hash.Add(w.currentFrame);
        hash.Add(w.currentWeapon);
        hash.Add(w.direction);
        hash.Add(w.flags);
        hash.Add(w.visible);
        hash.Add(w.ready);
        hash.Add(w.ableToJump);
        hash.Add(w.ableToDig);
        hash.Add(w.controlStates);
        hash.Add(w.prevControlStates);
        for (const WormWeapon& slot : w.weapons) {
            hash.Add(slot.ammo);
            hash.Add(slot.delayLeft);
            hash.Add(slot.loadingLeft);
        }
    }
    hash.Add(wobjects.count);
    for (size_t i = 0; i < wobjects.count; ++i) {
        const WObject& o = wobjects.slots[i];
        hash.Add(o.x);
        hash.Add(o.y);
        hash.Add(o.vx);
        hash.Add(o.vy);
        hash.Add(o.frame);
        hash.Add(o.timer);
        hash.Add(o.owner);
    }
    hash.Add(sobjects.count);
    for (size_t i = 0; i < sobjects.count; ++i) {
        const SObject& o = sobjects.slots[i];
        hash.Add(o.x);
        hash.Add(o.y);
        hash.Add(o.frame);
        hash.Add(o.timer);
    }
    hash.Add(nobjects.count);
    for (size_t i = 0; i < nobjects.count; ++i) {
        const NObject& o = nobjects.slots[i];
        hash.Add(o.x);
        hash.Add(o.y);
        hash.Add(o.vx);
        hash.Add(o.vy);
        hash.Add(o.timer);
    }
    hash.Add(bonuses.count);
    for (size_t i = 0; i < bonuses.count; ++i) {
        const BonusObject& o = bonuses.slots[i];
        hash.Add(o.x);
        hash.Add(o.y);
        hash.Add(o.kind);
        hash.Add(o.timer);
    }
    for (uint8_t c : level.data)
        hash.Add(static_cast<uint32_t>(c));
    return hash.h;
}
