#pragma once
// Flat copies of the state that changes during a match, saved every frame of network play and
// restored to re-simulate. Only the first two worms are kept. The level's pixels are copied
// whole on the first save into a snapshot and afterwards only where the level's dirty list says
// they changed; the list is kept from the moment tracking starts, so every snapshot saved since
// then (in any order, any slot of a ring) restores exactly.
//
// For other engineers: a snapshot copies Worm, the pool records and BObject by assignment, and
// the player views through Viewport's copy assignment; a restored worm keeps its live
// `settings`, `ai`, `hudX` and `heldControls`. Anything added to Worm that is match state is
// therefore saved and restored without further work here.
#include <cstdint>
#include <vector>

#include "game/Game.h"
#include "game/Viewport.h"
#include "game/Worm.h"

struct GameSnapshot {
    static constexpr int kMaxWorms = 2;

    Rand rand;
    int32_t frameCount = 0;
    int32_t screenFlash = 0;
    int32_t lastKilledIdx = -1;
    bool tagChanged = false;
    int32_t zone[4] = {0, 0, 0, 0};
    int32_t zoneHolder = -1;
    int32_t zoneCandidate = -1;
    int32_t zoneHoldCounter = 0;
    int32_t zoneTimer = 0;
    int32_t zoneWidth = 50;
    int32_t zoneHeight = 34;
    int wormCount = 0;
    Worm worms[kMaxWorms];
    ObjectPool<BonusObject, kMaxBonuses> bonuses;
    IndexedPool<WObject, kMaxWObjects> wobjects;  // with their position indices
    ObjectPool<SObject, kMaxSObjects> sobjects;
    IndexedPool<NObject, kMaxNObjects> nobjects;
    uint64_t particleCount = 0;
    std::vector<BObject> particles;
    std::vector<Viewport> views;  // player view camera states
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> displayValid;
    bool initialized = false;
    uint64_t levelEpoch = 0;  // the level's dirtyEpoch at the first save

    // Sizes the buffers for the game's level and particle capacity and clears `initialized`.
    void Prepare(const Game& game);
};
