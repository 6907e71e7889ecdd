#pragma once
// The planning bot (controller value 2). Every frame it keeps a few candidate plans (sequences
// of actions), scores each by playing it on a silent copy of the Game against a model of the
// opponent, improves the plans by random mutation within a budget of simulated frames, and
// plays the first action of the best plan. Actions are drawn from a table of action weights
// that is reinforced with the actions actually played. Distances come from a path search over
// a coarse grid of the level.
//
// Every score is an integer in 1/65536 points and every weight is in thousandths, so the
// chosen controls are the same on every machine.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ai/AiAction.h"
#include "ai/NavGrid.h"
#include "ai/WormAI.h"
#include "game/Game.h"
#include "game/Rand.h"

class Level;

using AiScore = int64_t;  // 1/65536 points
inline constexpr AiScore kAiPoint = 1 << 16;

// Where the worm has been and where it lost value, over cells of 32x32 pixels. Presence is in
// 1/70000, danger in 1/65536 points.
struct DangerGrid {
    struct Cell {
        int32_t presence = 0;
        int64_t danger = 0;
    };
    int columns = 0;
    int rows = 0;
    int levelWidth = -1;
    int levelHeight = -1;
    std::vector<Cell> cells;  // column by column
    int32_t maxPresence = 0;
    int64_t maxDanger = 0;
    AiScore reference = 0;  // the worm's value when last updated
};

// What the planner's evaluation reads besides the Game.
struct AiContext {
    NavGrid nav;
    DangerGrid danger;
};

struct AiTracePoint {
    uint8_t colour = 0;
    int32_t x = 0;
    int32_t y = 0;
};

struct AiPlan {
    std::vector<int> actions;
    std::vector<AiScore> values;  // per step: the change of the evaluation, the first 0
    AiScore base = 0;             // the evaluation where the plan was last simulated from
    int age = 0;
};

// Evaluation weights w0..w6 in thousandths.
using FollowWeights = std::array<int32_t, 7>;
inline constexpr FollowWeights kFollowDefaultWeights = {1000, 1000, 1000, 1000, 1000, 1300, 1000};

class FollowAI final : public WormAI, public AiContext {
public:
    static constexpr int kLearnFrames = 8400;
    static constexpr int32_t kLearnStep = 5;  // model entries are in thousandths

    // `planCount` plans (1..16); `firstWorm` for the bot of worm 0; `dangerReference` the
    // danger grid's starting reference value, in points.
    FollowAI(const FollowWeights& weights, int planCount, bool firstWorm, int dangerReference);
    ~FollowAI() override;

    void Process(Game& game, Worm& worm) override;
    void DrawDebug(const Game& game, const Worm& worm, AiDebugCanvas& canvas, int x, int y) override;

    // Pieces of the planner, public for tests and tools.
    void InitModel();
    int32_t& ModelEntry(bool ropeOut, bool facing, int lastAction, int action);
    // Roulette draw from the model row of `state`.
    int DrawAction(const ActionState& state);
    static AiScore PlanScore(const AiPlan& plan);
    static AiScore WormValue(const Worm& worm);
    // Needs the path search seeded at the goal, as Process does first.
    AiScore Evaluate(const Worm& own, const Worm& opponent, const Game& game);
    AiScore AimPenalty(const Game& game, const Worm& worm, int cell);
    // Whether a weapon bonus lies near enough for `worm` to pick it up soon.
    static bool WeaponBonusWithinReach(const Game& game, const Worm& worm);
    // The mean cost to `worm` of a weapon bonus going off as it is picked up.
    AiScore BonusBlastRisk(const Game& game, const Worm& worm) const;
    void ResizeDangerGrid(int levelWidth, int levelHeight);
    // The window [start, end) of actions a mutation redraws: mostly a stretch before the point
    // from which the plan loses, now and then anywhere.
    std::pair<int, int> DrawMutationWindow(const AiPlan& plan);
    void UpdateDangerGrid(const Game& game, const Worm& worm);
    // The look-ahead copy made equal to `live`: from what changed since the last time when the
    // live level's change ring (which Process switches on) tells, else copied whole.
    const Game& PrepareScratch(const Game& live);

    Rand rand;
    ActionState actionState;
    std::vector<int32_t> model;  // [rope out][facing][last action][action], thousandths
    int learnFrames = 0;
    std::vector<AiTracePoint> traces;
    std::vector<AiPlan> plans;
    bool firstWorm = false;
    FollowWeights weights;
    int budget = 0;

private:
    enum SimMode { SimPlain = 0, SimMutate = 1, SimReloadAware = 2 };

    void Simulate(AiPlan& plan, int frames, int mode, int windowStart = 0, int windowEnd = 0);
    void MutatePlan(AiPlan& plan);
    void PickReloadedWeapon(AiPlan& plan, int step, int frames, const Worm& own) const;
    // Whether `action` would shoot now (the wanted weapon loaded) with the worm facing away
    // from `opponent`.
    bool FiresAway(int action, const Worm& worm, const Worm& opponent) const;
    void RememberRetreat(const Worm& worm);

    // The frame being decided.
    const Game* liveGame = nullptr;
    int ownSlot = -1;
    int opponentSlot = -1;
    int simFrames = 1;
    bool tracing = false;
    // Where the worm stood when its last loaded weapon went into reloading, kept until one has
    // loaded again: standing farther from the goal than that place scores (backing off while
    // unarmed).
    bool retreatValid = false;
    int retreatX = 0, retreatY = 0;
    // The look-ahead copy, kept across frames and brought up to date from what changed: the
    // pixels in the live level's change ring since the last update and those in its own ring
    // (what the look-aheads painted), and the rest of the match state whole.
    std::optional<Game> scratch;
    // Sums the damage the bot's own weapons do to it in the look-ahead copy.
    class SelfHarm;
    std::shared_ptr<SelfHarm> selfHarm;
    uint64_t liveSerial = 0, liveChanges = 0;        // the live level when last taken
    uint64_t scratchSerial = 0, scratchChanges = 0;  // the copy's level when last brought up to date
};
