#pragma once

#include <array>
#include <cstdint>
#include <vector>

class Game;
class Worm;
struct WeaponType;

// Receives the match events of a Game. The base class ignores every event: it is what copies
// used for look-ahead carry. Worms may be null wherever a worm is passed; null is ignored.
class StatsRecorder {
public:
    virtual ~StatsRecorder() = default;

    virtual void AddPotentialDamage(const Worm* worm, const WeaponType* weapon, int amount);
    // The same `times` over.
    virtual void AddPotentialDamage(const Worm* worm, const WeaponType* weapon, int amount,
                                    std::uint64_t times);
    virtual void AddDamage(const Worm* attacker, const WeaponType* weapon, const Worm* victim, int amount,
                           bool repeat);
    virtual void AddShot(const Worm* worm, const WeaponType* weapon);
    virtual void AddHit(const Worm* worm, const WeaponType* weapon, const Worm* victim);
    virtual void BeginLife(const Worm* worm);
    virtual void EndLife(const Worm* worm);
    virtual void BeginFrame(const Game& game);
    virtual void EndFrame(const Game& game);
    virtual void Finish(const Game& game);
    virtual void AddAiTime(const Worm* worm, std::uint64_t ns);
    virtual void BeginMatch(int levelWidth, int levelHeight);
};

struct Heatmap {
    int cellsW = 252;
    int cellsH = 175;
    int fullW = 504;
    int fullH = 350;
    std::vector<int> cells = std::vector<int>(252 * 175, 0);

    Heatmap() = default;
    // A zeroed map of cellsW x cellsH cells over a fullW x fullH level (at least one cell).
    Heatmap(int cellsW, int cellsH, int fullW, int fullH);

    // The cell of level point (x, y), clamped into the grid.
    int CellX(int x) const;
    int CellY(int y) const;
    int& At(int cx, int cy) { return cells[static_cast<std::size_t>(cy) * cellsW + cx]; }
    int At(int cx, int cy) const { return cells[static_cast<std::size_t>(cy) * cellsW + cx]; }

    // One count at the cell of (x, y).
    void Inc(int x, int y);
    // Weight c spread over the 5x5 neighbourhood of the cell of (x, y), inside the grid only.
    void Splat(int x, int y, int c);
};

struct WeaponStats {
    int potentialDamage = 0;
    int firstHitDamage = 0;
    int shots = 0;
    int hits = 0;
    int totalDamage = 0;
    int weaponIndex = 0;
};

struct LifeSpan {
    int start = 0;
    int end = 0;
};

struct HealthSample {
    int damage = 0;       // damage received in the frame
    int totalHealth = 0;  // health plus the health of the lives left, at the frame start
};

struct WormStats {
    static constexpr int kWeaponCount = 40;

    WormStats();

    std::vector<LifeSpan> lives;
    std::array<WeaponStats, kWeaponCount> weapons;
    int damageReceived = 0;
    int damageDealt = 0;
    int damageToSelf = 0;
    Heatmap damageHeatmap;
    Heatmap presenceHeatmap;
    int loadingEfficientFrames = 0;
    int loadingWastedFrames = 0;
    std::vector<HealthSample> healthSeries;
    int lifeStart = -1;
    int finalLives = 0;
    int finalTimer = 0;
    int finalKills = 0;
    std::uint64_t aiTime = 0;
};

// What the recorder reads of one worm each frame.
struct StatsWormSample {
    int index = 0;
    bool visible = false;
    int x = 0;  // pixel position
    int y = 0;
    int health = 0;
    int settingsHealth = 0;  // the worm's maximum health from its settings
    int lives = 0;
    int timer = 0;
    int kills = 0;
    bool loadingEfficient = false;
};

// Clock for the processing time, in nanoseconds. Not part of the match state.
using StatsClock = std::uint64_t (*)();
std::uint64_t SteadyStatsClock();

class NormalStatsRecorder : public StatsRecorder {
public:
    static constexpr int kWormCount = 2;

    explicit NormalStatsRecorder(int levelWidth = 504, int levelHeight = 350,
                                 StatsClock clock = &SteadyStatsClock);

    void AddPotentialDamage(const Worm* worm, const WeaponType* weapon, int amount) override;
    void AddPotentialDamage(const Worm* worm, const WeaponType* weapon, int amount,
                            std::uint64_t times) override;
    void AddDamage(const Worm* attacker, const WeaponType* weapon, const Worm* victim, int amount,
                   bool repeat) override;
    void AddShot(const Worm* worm, const WeaponType* weapon) override;
    void AddHit(const Worm* worm, const WeaponType* weapon, const Worm* victim) override;
    void BeginLife(const Worm* worm) override;
    void EndLife(const Worm* worm) override;
    void BeginFrame(const Game& game) override;
    void EndFrame(const Game& game) override;
    void Finish(const Game& game) override;
    void AddAiTime(const Worm* worm, std::uint64_t ns) override;
    void BeginMatch(int levelWidth, int levelHeight) override;

    // The same events by worm index (0 or 1; other indices are ignored), weapon id (0..39,
    // -1 none) and the victim's pixel position.
    void PotentialDamageAt(int worm, int weapon, int amount, std::uint64_t times = 1);
    void DamageAt(int attacker, int weapon, int victim, int victimX, int victimY, int amount, bool repeat);
    void ShotAt(int worm, int weapon);
    void HitAt(int worm, int weapon, int victim);
    void BeginLifeAt(int worm);
    void EndLifeAt(int worm);
    void AiTimeAt(int worm, std::uint64_t ns);
    void BeginFrameWith(const std::vector<StatsWormSample>& worms);
    void EndFrameWith(const std::vector<StatsWormSample>& worms);
    void FinishWith(const std::vector<StatsWormSample>& worms);

    // Time spent in frames, in whole milliseconds.
    std::uint64_t ProcessingMilliseconds() const { return processingTime / 1000000; }

    bool disabled = false;
    std::uint32_t frame = 0;
    std::array<WormStats, kWormCount> worms;
    std::uint64_t frameStartTime = 0;
    std::uint64_t processingTime = 0;  // nanoseconds
    std::uint32_t finalFrame = 0;
    Heatmap gameHeatmap;

private:
    WormStats* Stats(int worm);
    StatsClock clock;
};

// Reads the recorder's view of the Game's worms (in list order).
std::vector<StatsWormSample> SampleStatsWorms(const Game& game);
