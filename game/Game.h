#pragma once
// One whole match: the level, the worms, every live object, the random generator, the game-mode
// state and the hooks to sound, statistics and the views. Advanced by ProcessFrame, one call per
// simulated frame (70 frames a second), deterministically.
//
// The game-mode rules and HitTest forward to the free functions of Rules.h and Worm.h.
// Snapshots, copies and the checksum are in Snapshot.cpp; the binary record in GameRecord.cpp.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "game/BObject.h"
#include "game/Bonus.h"
#include "game/Level.h"
#include "game/IndexedPool.h"
#include "game/NObject.h"
#include "game/ObjectPool.h"
#include "game/Rand.h"
#include "game/SObject.h"
#include "game/WObject.h"

struct Common;
struct Settings;
struct SourcePalettes;
class SoundPlayer;
class StatsRecorder;
class Viewport;
class Worm;
struct GameSnapshot;

inline constexpr size_t kMaxBonuses = 99;
inline constexpr size_t kMaxWObjects = 600;
inline constexpr size_t kMaxSObjects = 700;
inline constexpr size_t kMaxNObjects = 600;
inline constexpr uint32_t kGameSeed = 4919;

class Game {
public:
    std::shared_ptr<Common> common;
    std::shared_ptr<SoundPlayer> soundPlayer;
    SoundPlayer* previousGlobalSound = nullptr;
    bool isGlobalSound = false;
    std::shared_ptr<Settings> settings;
    std::shared_ptr<StatsRecorder> statsRecorder;
    Level level;
    int32_t screenFlash = 0;
    bool tagChanged = false;
    int32_t lastKilledIdx = -1;
    int32_t frameCount = 0;
    Rand rand;
    // Holdazone: zone rectangle (x2, y2 exclusive), holder and candidate worm indices (-1 none).
    int32_t zone[4] = {0, 0, 0, 0};
    int32_t zoneHolder = -1;
    int32_t zoneCandidate = -1;
    int32_t zoneHoldCounter = 0;
    int32_t zoneTimer = 0;
    int32_t zoneWidth = 50;
    int32_t zoneHeight = 34;
    // Player views in drawing order, then spectator views. Held shared: a copy of the Game
    // shares its source's views until DetachCopy replaces or drops them.
    std::vector<std::shared_ptr<Viewport>> viewports;
    std::vector<std::shared_ptr<Viewport>> spectatorViewports;
    std::vector<std::shared_ptr<Worm>> worms;  // a worm's index is its place here
    ObjectPool<BonusObject, kMaxBonuses> bonuses;
    // Weapon and other objects are also filed by position: their positions change through
    // the pool's Allocate and Move (IndexedPool.h).
    IndexedPool<WObject, kMaxWObjects> wobjects;
    ObjectPool<SObject, kMaxSObjects> sobjects;
    IndexedPool<NObject, kMaxNObjects> nobjects;
    uint64_t particleCapacity = 1;
    std::vector<BObject> particles;  // size particleCapacity; the first particleCount live
    uint64_t particleCount = 0;

    // `clockSeed` reseeds `rand` at the end of construction; without it the calendar time is
    // used. A match that must be reproduced gets its state afterwards from a seed or a record.
    Game(std::shared_ptr<Common> common, std::shared_ptr<Settings> settings,
         std::shared_ptr<SoundPlayer> soundPlayer, bool becomeGlobalSound,
         std::optional<uint32_t> clockSeed = std::nullopt);
    ~Game();
    // Member-wise: shared pointers shared, level and pools copied. See DetachCopy.
    Game(const Game& other);
    Game& operator=(const Game& other);

    void AddViewport(std::shared_ptr<Viewport> view);
    void AddSpectatorViewport(std::shared_ptr<Viewport> view);
    void ClearViewports();
    void AddWorm(std::shared_ptr<Worm> worm);
    void ClearWorms();

    // One frame, in the fixed order of the match.
    void ProcessFrame();

    // The classic source palette becomes the level's, the modern one the level's own palette or
    // the TC's modern palette; worms 0 and 1 get their colour ramps in both.
    void PreparePalettes(SourcePalettes& palettes) const;

    // Which worm and which of its eight controls (up, down, left, right, fire, change, jump, dig)
    // a game key code drives; null when none.
    Worm* WormForKey(int key, int& control) const;
    // Clears bits 0..6 of every worm's controlStates.
    void ClearControls();

    // A new particle: entry particleCount (the last entry again when the list is full). Null
    // when the capacity is 0.
    BObject* AllocateParticle();
    // Removes live particle i by moving the last live one into its place.
    void RemoveParticle(uint64_t i);

    // Game modes, damage and bonuses.
    void ResetWorms();
    void StartGame();
    bool IsGameOver() const;
    void DamageWorm(Worm& worm, int amount, int attacker);
    void HealWorm(Worm& worm, int amount);
    void GiveHealth(Worm& worm, int amount);
    void SpawnBonus();
    void RelocateZone();
    bool CheckSpawnArea(int enemyX, int enemyY, int lastX, int lastY, int x, int y) const;
    // The Game of Tag or Holdazone step of a frame; nothing in the other modes.
    void ProcessGameModeFrame();
    // Whether the square of half size `size` around pixel (x, y) touches a pixel of the worm.
    bool HitTest(int x, int y, int size, const Worm& worm) const;

    // Snapshots, copies and the checksum.
    void SaveSnapshot(GameSnapshot& snapshot);
    void RestoreSnapshot(const GameSnapshot& snapshot);
    // Makes a fresh copy independent of its source: own worms (rope targets remapped), no
    // global sound; with keepStats a copied recorder and copied player views, else a no-op
    // recorder, a silent player and no views.
    void DetachCopy(bool keepStats);
    // The match state of `other` but its level: generator, counters, mode state, the worms
    // pairwise (each keeping its ties, as a restore does), the pools and the particles. For a
    // detached copy that keeps its level in step with `other`'s by itself.
    void CopyStateButLevel(const Game& other);
    uint32_t ComputeChecksum() const;

    // The binary record (cereal portable binary, endianness byte first) of the version given
    // by the thread's replay version. LoadState reads one into a Game made for the TC in use;
    // data that fails a check raises io::ArchiveCheckError.
    std::vector<uint8_t> SaveState() const;
    void LoadState(std::span<const uint8_t> record);

private:
    void CopyFrom(const Game& other);
};
