#include "ai/FollowAI.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "ai/AiMath.h"
#include "ai/SimpleAI.h"
#include "config/Settings.h"
#include "game/Bonus.h"
#include "game/Level.h"
#include "game/Math.h"
#include "game/Rules.h"
#include "game/Stats.h"
#include "game/Worm.h"
#include "tc/Common.h"

namespace {

constexpr int kMaxFrames = 350;
constexpr int kMaxMutations = 20;
constexpr int kMaxPlans = 16;
constexpr int kDangerCell = 32;
// The budget may run behind by this much at most (many plans, few mutations).
constexpr int kBudgetFloor = -kMaxPlans * kMaxFrames * 4;

// (excess over pi / 8, in directions) / 6 in radians, as a score: pi ~ 355 / 113.
AiScore AngleExcessPenalty(int32_t difference)
{
    int64_t excess = std::abs(int64_t(difference)) - (8 << 16);
    if (excess <= 0)
        return 0;
    return excess * 355 / (113 * 384);
}

int ModelRow(bool ropeOut, bool facing, int lastAction)
{
    return ((ropeOut ? 2 : 0) + (facing ? 1 : 0)) * kAiActionCount +
           std::clamp(lastAction, 0, kAiActionCount - 1);
}

}  // namespace

class FollowAI::SelfHarm final : public StatsRecorder {
public:
    void AddDamage(const Worm* attacker, const WeaponType*, const Worm* victim, int amount, bool) override
    {
        if (attacker && attacker == victim && victim->index == worm)
            total += amount;
    }

    int worm = -1;
    int64_t total = 0;
};

FollowAI::FollowAI(const FollowWeights& weights, int planCount, bool firstWorm, int dangerReference)
    : rand(4919),
      plans(size_t(std::clamp(planCount, 1, kMaxPlans))),
      firstWorm(firstWorm),
      weights(weights)
{
    danger.reference = AiScore(dangerReference) * kAiPoint;
    InitModel();
}

FollowAI::~FollowAI() = default;

int32_t& FollowAI::ModelEntry(bool ropeOut, bool facing, int lastAction, int action)
{
    return model[size_t(ModelRow(ropeOut, facing, lastAction)) * kAiActionCount +
                 size_t(std::clamp(action, 0, kAiActionCount - 1))];
}

// Each entry is a product of factors for the parts of the action, in thousandths. Aiming up or
// down is three times as likely as holding the aim (a fight is mostly aiming), less so on the
// rope, where up and down change its length. Walking beats standing and digging. Fire is rare
// and rarer still facing away (scaled by w6), so a plan that fires is one the look-ahead chose
// rather than noise; jumps are rare. The same action again is much more likely than a new one
// so plans keep a course, except digging, which needs a release between digs: after a dig a
// step follows, and after a step a dig. The first worm's bot selects weapons more often (its
// look-ahead swaps a select for a weapon that has reloaded). The rope is thrown now and then,
// and once out its length changes often.
void FollowAI::InitModel()
{
    model.assign(size_t(4) * kAiActionCount * kAiActionCount, 0);
    auto isDig = [](int a) { return a < kAiMoveActions && (a & 12) == 12; };
    auto isStep = [](int a) { return a < kAiMoveActions && ((a & 12) == 8 || (a & 12) == 4); };
    for (int rope = 0; rope < 2; ++rope) {
        for (int facing = 0; facing < 2; ++facing) {
            for (int last = 0; last < kAiActionCount; ++last) {
                for (int a = 0; a < kAiActionCount; ++a) {
                    int64_t e;
                    if (a < kAiMoveActions) {
                        const bool up = a & 32, down = a & 16, fire = a & 2, jump = a & 1;
                        const int64_t vertical = (up || down) ? (rope ? 3 : 6) : 2;
                        const int64_t horizontal = isDig(a) ? 2 : (isStep(a) ? 4 : 3);
                        const int64_t fireFactor =
                            fire ? (facing ? 600 : 50) * int64_t(weights[6]) / 1000 : 5000;
                        const int64_t jumpFactor = jump ? 1 : 6;
                        e = vertical * horizontal * fireFactor * jumpFactor / 100;
                        if ((isDig(last) && isStep(a)) || (isStep(last) && isDig(a)))
                            e *= 3;
                    } else if (a < kAiSelectFirst + Worm::kSlots) {
                        e = firstWorm ? 600 : 300;
                        if (last >= kAiSelectFirst && last < kAiSelectFirst + Worm::kSlots)
                            e = 100;
                    } else if (a == kAiRopeThrow) {
                        e = rope ? 200 : 100;
                    } else {
                        e = rope ? 1500 : 100;
                    }
                    if (a == last && !isDig(a))
                        e *= 8;
                    ModelEntry(rope, facing, last, a) = static_cast<int32_t>(std::max<int64_t>(e, 1));
                }
            }
        }
    }
}

int FollowAI::DrawAction(const ActionState& state)
{
    const int32_t* row =
        &model[size_t(ModelRow(state.ropeOut, state.facingOpponent, state.lastAction)) * kAiActionCount];
    uint64_t sum = 0;
    for (int i = 0; i < kAiActionCount; ++i)
        sum += uint64_t(std::max(row[i], 0));
    int64_t left = static_cast<int64_t>((uint64_t(rand()) * sum) >> 32);
    for (int i = 0; i < kAiActionCount; ++i) {
        left -= std::max(row[i], 0);
        if (left < 0)
            return i;
    }
    return kAiActionCount - 1;
}

AiScore FollowAI::PlanScore(const AiPlan& plan)
{
    const int64_t n = static_cast<int64_t>(plan.values.size());
    if (n < 2)
        return plan.base;
    AiScore sum = 0;
    for (int64_t i = 1; i < n; ++i)
        sum += (n - i) * plan.values[size_t(i)];
    return plan.base + sum / n;
}

namespace {

AiScore ValueOf(int64_t full, int64_t health, bool visible, int64_t lives)
{
    if (lives <= 0)
        return -10000 * kAiPoint;
    health = visible ? std::max<int64_t>(health, 0) : full;
    return (4 * health + 5 * full * lives) * 100 * kAiPoint / (4 * full);
}

}  // namespace

AiScore FollowAI::WormValue(const Worm& worm)
{
    return ValueOf(worm.MaxHealth(), worm.health, worm.visible, worm.lives);
}

AiScore FollowAI::AimPenalty(const Game& game, const Worm& worm, int cell)
{
    if (cell < 0 || size_t(cell) >= nav.cells.size() || nav.cells[size_t(cell)].predecessor < 0)
        return kAiPoint;
    const int sc = nav.Column(cell), sr = nav.Row(cell);
    int offX = 0, offY = 0;
    int at = cell;
    for (int step = 0; step < 15; ++step) {
        const int next = nav.cells[size_t(at)].predecessor;
        if (next < 0)
            break;
        at = next;
        const int c = nav.Column(at), r = nav.Row(at);
        if (c != sc && r != sr &&
            ai::LineObstruction(game, sc * 4 - 2, sr * 4 - 2, c * 4 - 2, r * 4 - 2, 4) > 4)
            break;
        offX = (c - sc) * NavGrid::kCellSize;
        offY = (r - sr) * NavGrid::kCellSize;
    }
    const int32_t angle = ai::ElevationTo(offX, offY);
    return AngleExcessPenalty(ai::WrapAngle(int64_t(ai::AimElevation(worm.aimingAngle)) - angle));
}

AiScore FollowAI::Evaluate(const Worm& own, const Worm& opponent, const Game& game)
{
    const int32_t* w = weights.data();
    const int ox = own.pos.x >> 16, oy = own.pos.y >> 16;
    const int cell = nav.CellAt(ox, oy);
    const int32_t d = nav.Cost(cell);

    AiScore v;
    if (d >= 0) {
        int loaded = 0;
        for (const WormWeapon& slot : own.weapons)
            if (slot.type && slot.loadingLeft == 0 && slot.type->delay < 70)
                ++loaded;
        // A zone is a place to be in, not an opponent to keep at range: no ideal distance.
        // Armed with more than one loaded weapon, anywhere within the band is close enough;
        // an ideal further out keeps both bots on the band's far edge, out of each other's reach.
        const bool zoneGoal = game.settings && game.settings->gameMode == GMHoldazone;
        const int64_t ideal = zoneGoal ? 0 : (loaded > 1 ? 0 : 50);
        const int64_t band = zoneGoal ? 0 : 10;
        int64_t x = std::abs(int64_t(d) * ai::kOne / NavGrid::kStraight - ideal * ai::kOne) - band * ai::kOne;
        int64_t t = std::max<int64_t>(x, 0) * w[2] / 1000 / 100;
        v = AiScore(ai::LogisticHalf(t)) * 400;
    } else {
        const int32_t dx = (opponent.pos.x >> 16) - ox, dy = (opponent.pos.y >> 16) - oy;
        v = AiScore(VectorLength(dx, dy)) * kAiPoint / 10 + 200 * kAiPoint;
    }

    AiScore p = 0;
    if (retreatValid && d > 0) {
        const int32_t f = nav.Cost(nav.CellAt(retreatX, retreatY));
        if (f >= 0 && f < d)
            p = AiScore(ai::LogisticHalf(int64_t(d - f) * ai::kOne / d)) * 200 * w[4] / 1000;
    }

    const int mode = game.settings ? game.settings->gameMode : GMKillEmAll;
    const bool holding = mode == GMHoldazone && game.zoneHolder == own.index;
    AiScore aim;
    if (holding) {
        const int32_t to =
            ai::ElevationTo(int64_t(opponent.pos.x) - own.pos.x, int64_t(opponent.pos.y) - own.pos.y);
        aim = AngleExcessPenalty(ai::WrapAngle(int64_t(ai::AimElevation(own.aimingAngle)) - to));
    } else {
        aim = AimPenalty(game, own, cell);
    }

    AiScore arms = 0;
    for (const WormWeapon& slot : own.weapons) {
        if (!slot.type)
            continue;
        if (slot.loadingLeft == 0)
            arms += 3 * kAiPoint + 3 * kAiPoint * slot.ammo / std::max(slot.type->ammo, 1);
        else
            arms += 3 * kAiPoint - 3 * kAiPoint * slot.loadingLeft / std::max(slot.type->loadingTime, 1);
    }

    AiScore e = WormValue(own) * w[0] / 1000 * w[5] / 1000 + p - WormValue(opponent) * w[0] / 1000 -
                2 * aim * w[1] / 1000 + 2 * arms * w[3] / 1000;

    if (mode == GMHoldazone) {
        e -= holding ? v / 4 : v;
        const AiScore hold = AiScore(game.zoneHoldCounter) * 30 * kAiPoint / 70;
        if (holding)
            e += 50 * kAiPoint;
        if (game.zoneCandidate == own.index)
            e += hold;
        if (game.zoneHolder == opponent.index)
            e -= 50 * kAiPoint;
        if (game.zoneCandidate == opponent.index)
            e -= hold;
    } else if (mode == GMGameOfTag) {
        const bool otherIsIt = game.lastKilledIdx >= 0 && game.lastKilledIdx != own.index;
        e += otherIsIt ? v : -v;
    } else {
        e -= v;
    }
    return e;
}

void FollowAI::ResizeDangerGrid(int levelWidth, int levelHeight)
{
    danger.levelWidth = levelWidth;
    danger.levelHeight = levelHeight;
    danger.columns = (std::max(levelWidth, 0) + kDangerCell - 1) / kDangerCell;
    danger.rows = (std::max(levelHeight, 0) + kDangerCell - 1) / kDangerCell;
    danger.cells.assign(size_t(danger.columns) * size_t(danger.rows), DangerGrid::Cell{});
    danger.maxPresence = 0;
    danger.maxDanger = 0;
}

void FollowAI::UpdateDangerGrid(const Game& game, const Worm& worm)
{
    if (danger.levelWidth != game.level.width || danger.levelHeight != game.level.height)
        ResizeDangerGrid(game.level.width, game.level.height);
    const AiScore value = WormValue(worm);
    const AiScore loss = std::max<AiScore>(0, danger.reference - value);
    const int wc = (worm.pos.x >> 16) / kDangerCell, wr = (worm.pos.y >> 16) / kDangerCell;
    for (int dc = -1; dc <= 1; ++dc) {
        for (int dr = -1; dr <= 1; ++dr) {
            const int c = wc + dc, r = wr + dr;
            if (c < 0 || r < 0 || c >= danger.columns || r >= danger.rows)
                continue;
            const int quarters = (dc == 0 ? 2 : 1) * (dr == 0 ? 2 : 1);
            DangerGrid::Cell& cell = danger.cells[size_t(c) * size_t(danger.rows) + size_t(r)];
            cell.presence = worm.visible ? quarters * 200 : 0;
            cell.danger += loss * quarters / 4;
            danger.maxPresence = std::max(danger.maxPresence, cell.presence);
            danger.maxDanger = std::max(danger.maxDanger, cell.danger);
        }
    }
    danger.reference = value;
    for (DangerGrid::Cell& cell : danger.cells)
        cell.presence = std::max(cell.presence - 100, 0);
}

void FollowAI::RememberRetreat(const Worm& worm)
{
    bool armed = false;
    for (const WormWeapon& w : worm.weapons)
        armed = armed || (w.type && w.loadingLeft == 0);
    if (!worm.visible || armed) {
        retreatValid = false;
    } else if (!retreatValid) {
        retreatValid = true;
        retreatX = worm.pos.x >> 16;
        retreatY = worm.pos.y >> 16;
    }
}

bool FollowAI::WeaponBonusWithinReach(const Game& game, const Worm& worm)
{
    if (!worm.visible || game.bonuses.count == 0)
        return false;
    const int x = worm.pos.x >> 16, y = worm.pos.y >> 16;
    for (size_t i = 0; i < kMaxBonuses; ++i) {
        const BonusObject& b = game.bonuses.slots[i];
        if (b.used && b.kind == 0 && std::abs((b.x >> 16) - x) < 8 && std::abs((b.y >> 16) - y) < 8)
            return true;
    }
    return false;
}

AiScore FollowAI::BonusBlastRisk(const Game& game, const Worm& worm) const
{
    const int odds = game.common->C(Constant::BonusExplodeRisk);
    if (odds <= 0 || game.common->sobjects.empty())
        return 0;
    // Draws 0 and 1 of `odds` go off; the blast's full damage stands for what it takes.
    const int64_t health = int64_t(worm.health) - game.common->sobjects[0].damage;
    const AiScore loss = WormValue(worm) - (health > 0 ? ValueOf(worm.MaxHealth(), health, true, worm.lives)
                                                       : ValueOf(worm.MaxHealth(), 0, false, worm.lives - 1));
    return loss * weights[0] / 1000 * weights[5] / 1000 * std::min(odds, 2) / odds;
}

bool FollowAI::FiresAway(int action, const Worm& worm, const Worm& opponent) const
{
    if (!AiActionFires(action) || !worm.visible || worm.currentWeapon < 0 ||
        worm.currentWeapon >= Worm::kSlots || actionState.wantedWeapon != worm.currentWeapon)
        return false;
    const WormWeapon& slot = worm.weapons[worm.currentWeapon];
    if (!slot.type || slot.loadingLeft != 0)
        return false;
    // A worm fires before it turns in the same frame.
    return (worm.pos.x < opponent.pos.x) != (worm.direction != 0);
}

void FollowAI::PickReloadedWeapon(AiPlan& plan, int step, int frames, const Worm& own) const
{
    // Frames until the plan fires next; the rest of the look-ahead when it does not.
    int wait = frames - step;
    for (size_t j = size_t(step) + 1; j < plan.actions.size() && j < size_t(frames); ++j) {
        if (AiActionFires(plan.actions[j])) {
            wait = static_cast<int>(j) - step;
            break;
        }
    }
    auto readyInTime = [&](int slot) {
        const WormWeapon& w = own.weapons[slot];
        if (!w.type)
            return false;
        const int apart = std::abs(slot - own.currentWeapon);
        const int changes = std::min(apart, Worm::kSlots - apart);
        return w.loadingLeft + changes + 1 <= wait;
    };
    const int slot = plan.actions[size_t(step)] - kAiSelectFirst;
    if (readyInTime(slot))
        return;
    for (int k = 1; k < Worm::kSlots; ++k) {
        const int other = (slot + k) % Worm::kSlots;
        if (readyInTime(other)) {
            plan.actions[size_t(step)] = kAiSelectFirst + other;
            return;
        }
    }
}

void FollowAI::Simulate(AiPlan& plan, int frames, int mode, int windowStart, int windowEnd)
{
    PrepareScratch(*liveGame);
    Game& g = *scratch;
    Worm& own = *g.worms[size_t(ownSlot)];
    Worm& opponent = *g.worms[size_t(opponentSlot)];
    SimpleAI model(liveGame->worms[size_t(opponentSlot)]->controlStates);
    ActionState local = actionState;
    selfHarm->worm = own.index;

    AiScore before = Evaluate(own, opponent, g);
    plan.base = before;
    plan.values.assign(size_t(frames) + 1, 0);
    plan.age = 0;
    for (int i = 0; i < frames; ++i) {
        if (size_t(i) >= plan.actions.size())
            plan.actions.push_back(DrawAction(local));
        else if (mode == SimMutate && i >= windowStart && i < windowEnd)
            plan.actions[size_t(i)] = DrawAction(local);
        const int action = plan.actions[size_t(i)];
        if (mode == SimReloadAware && action >= kAiSelectFirst && action < kAiSelectFirst + Worm::kSlots)
            PickReloadedWeapon(plan, i, frames, own);
        own.controlStates = local.ActionToControls(plan.actions[size_t(i)], g, own);
        model.Process(g, opponent);
        const bool bonusNear = WeaponBonusWithinReach(g, own);
        const int32_t healthBefore = own.health, livesBefore = own.lives;
        const int64_t harmBefore = selfHarm->total;
        g.ProcessFrame();
        AiScore after = Evaluate(own, opponent, g);
        // Health the bot's own weapons take from it costs four times over on top: a shot whose
        // own blast reaches the bot loses to holding it.
        after -= (selfHarm->total - harmBefore) * 400 * kAiPoint / std::max(own.MaxHealth(), 1);
        // The look-ahead draws one outcome of a weapon bonus's pick-up; the match draws its own.
        // A pick-up that did not go off here is charged what going off would cost on average.
        if (bonusNear && own.health >= healthBefore && own.lives >= livesBefore &&
            !WeaponBonusWithinReach(g, own))
            after -= BonusBlastRisk(g, own);
        plan.values[size_t(i) + 1] = after - before;
        before = after;
        if (tracing)
            traces.push_back(
                AiTracePoint{static_cast<uint8_t>(119 - 16 * i / frames), own.pos.x >> 16, own.pos.y >> 16});
    }
}

namespace {

// Whether the ring of `level` holds every pixel written since it stood at `serial`, `count`.
bool RingCovers(const Level& level, uint64_t serial, uint64_t count)
{
    return !level.changeRing.empty() && level.contentSerial == serial &&
           level.changeCount - count <= level.changeRing.size();
}

// The pixels at the places that `ring` noted from its change `first` on, from `from` to `to`.
void TakePixels(Level& to, const Level& from, const Level& ring, uint64_t first)
{
    const size_t mask = ring.changeRing.size() - 1;
    const bool layer = !to.displayValid.empty() && to.displayValid.size() == from.displayValid.size();
    for (uint64_t k = first; k < ring.changeCount; ++k) {
        const size_t i = size_t(ring.changeRing[size_t(k) & mask]);
        if (i >= to.data.size())
            continue;
        to.data[i] = from.data[i];
        to.materials[i] = from.materials[i];
        if (layer)
            to.displayValid[i] = from.displayValid[i];
    }
}

}  // namespace

const Game& FollowAI::PrepareScratch(const Game& live)
{
    bool follow = scratch && scratch->common == live.common && scratch->settings == live.settings &&
                  scratch->worms.size() == live.worms.size() &&
                  RingCovers(live.level, liveSerial, liveChanges) &&
                  RingCovers(scratch->level, scratchSerial, scratchChanges);
    for (size_t i = 0; follow && i < live.worms.size(); ++i)
        follow = scratch->worms[i]->settings == live.worms[i]->settings;
    if (follow) {
        Level& level = scratch->level;
        // What the look-aheads painted goes back to the live pixels, then what the match did.
        TakePixels(level, live.level, level, scratchChanges);
        TakePixels(level, live.level, live.level, liveChanges);
        level.NoteBulkChange();
        scratch->CopyStateButLevel(live);
    } else {
        if (!scratch)
            scratch.emplace(live);
        else
            *scratch = live;
        Game& g = *scratch;
        g.DetachCopy(false);
        for (auto& w : g.worms)
            w->ai.reset();  // the copy must not keep this bot alive
        g.level.dirtyTracking = false;
        g.level.dirtyMask.clear();
        g.level.dirtyList.clear();
        g.level.StartChangeLog();
        if (!selfHarm)
            selfHarm = std::make_shared<SelfHarm>();
        g.statsRecorder = selfHarm;
    }
    liveSerial = live.level.contentSerial;
    liveChanges = live.level.changeCount;
    scratchSerial = scratch->level.contentSerial;
    scratchChanges = scratch->level.changeCount;
    return *scratch;
}

std::pair<int, int> FollowAI::DrawMutationWindow(const AiPlan& plan)
{
    // Where the plan starts losing: the smallest sum of step values from there on.
    size_t worst = 0;
    AiScore suffix = 0, smallest = 0;
    for (size_t i = plan.values.size(); i-- > 0;) {
        suffix += plan.values[i];
        if (i + 1 == plan.values.size() || suffix <= smallest) {
            smallest = suffix;
            worst = i;
        }
    }
    const uint32_t actions = static_cast<uint32_t>(plan.actions.size());
    int start, end;
    if (rand() > 0xDFFFFFFFu) {
        const uint32_t f = rand.Next(actions);
        const uint32_t length = rand.Next(std::min<uint32_t>(10, actions - f));
        start = static_cast<int>(f);
        end = static_cast<int>(f + length);
    } else {
        // A plan that loses from its first step has no point before that: its window then
        // ends within its first ten actions instead of being empty.
        const int e =
            worst > 1
                ? static_cast<int>(rand.Next(static_cast<uint32_t>(worst)))
                : 1 + static_cast<int>(rand.Next(std::min<uint32_t>(10, std::max<uint32_t>(actions, 1))));
        const int low = std::max(e, 10) - 10;
        start = low + static_cast<int>(rand.Next(static_cast<uint32_t>(e - low)));
        end = e;
    }
    return {start, end};
}

void FollowAI::MutatePlan(AiPlan& plan)
{
    const auto [start, end] = DrawMutationWindow(plan);
    Simulate(plan, simFrames, SimMutate, start, end);
}

void FollowAI::Process(Game& game, Worm& worm)
{
    traces.clear();
    ownSlot = opponentSlot = -1;
    for (size_t i = 0; i < game.worms.size(); ++i) {
        if (!game.worms[i])
            return;
        if (game.worms[i].get() == &worm)
            ownSlot = static_cast<int>(i);
        else if (opponentSlot < 0)
            opponentSlot = static_cast<int>(i);
    }
    if (ownSlot < 0 || opponentSlot < 0 || !game.settings || !game.common)
        return;
    const Settings& settings = *game.settings;
    const Worm& opponent = *game.worms[size_t(opponentSlot)];
    simFrames = std::clamp(settings.aiFrames, 1, kMaxFrames);
    const int mutations = std::clamp(settings.aiMutations, 0, kMaxMutations);
    tracing = settings.aiTraces;
    liveGame = &game;

    // 1. The goal, a fresh path search towards it, the danger grid.
    int goalX = opponent.pos.x >> 16, goalY = opponent.pos.y >> 16;
    if (settings.gameMode == GMHoldazone) {
        goalX = (game.zone[0] + game.zone[2]) / 2;
        goalY = (game.zone[1] + game.zone[3]) / 2;
    }
    game.level.StartChangeLog();
    nav.Refresh(game.level);
    nav.Seed(nav.CellAt(goalX, goalY), nav.CellAt(worm.pos.x >> 16, worm.pos.y >> 16));
    UpdateDangerGrid(game, worm);
    RememberRetreat(worm);

    // 2.
    budget = std::max(budget + (mutations + 1) * simFrames, kBudgetFloor);

    // 3. Score every plan, simulating those that are new or stale.
    std::vector<AiScore> scores(plans.size());
    size_t best = 0;
    for (size_t i = 0; i < plans.size(); ++i) {
        AiPlan& plan = plans[i];
        if (plan.actions.empty())
            plan.values.clear();
        if (!plan.values.empty() && plan.age > 1) {
            Simulate(plan, simFrames / 2, SimPlain);
            budget -= simFrames / 2;
        } else if (plan.values.empty()) {
            Simulate(plan, simFrames, firstWorm ? SimReloadAware : SimPlain);
            budget -= simFrames;
        }
        scores[i] = PlanScore(plan);
        if (i == 0 || scores[i] >= scores[best])
            best = i;
    }

    // 4. Best first, then mutate until the budget is spent.
    std::vector<size_t> order(plans.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return scores[a] > scores[b]; });
    std::vector<AiPlan> sorted;
    sorted.reserve(plans.size());
    size_t bestAt = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        if (order[k] == best)
            bestAt = k;
        sorted.push_back(std::move(plans[order[k]]));
    }
    plans = std::move(sorted);
    AiScore bestScore = scores[best];
    size_t at = 0;
    while (budget >= 1) {
        AiPlan mutant = plans[at];
        MutatePlan(mutant);
        budget -= simFrames;
        const AiScore score = PlanScore(mutant);
        if (score > bestScore) {
            mutant.age = 0;
            plans[at] = std::move(mutant);
            bestAt = at;
            bestScore = score;
        } else {
            at = (at + 1) % plans.size();
        }
    }

    // A shot fired facing away must be one that reaches the opponent: the look-ahead is played
    // with that shot alone and with no shot at all, and without a loss to the opponent the bot
    // holds fire this frame.
    if (!plans[bestAt].actions.empty() && FiresAway(plans[bestAt].actions.front(), worm, opponent)) {
        AiPlan alone = plans[bestAt];
        for (int& a : alone.actions)
            if (AiActionFires(a))
                a &= ~2;
        AiPlan none = alone;
        alone.actions.front() = plans[bestAt].actions.front();
        Simulate(alone, simFrames, SimPlain);
        const AiScore shotAt = WormValue(*scratch->worms[size_t(opponentSlot)]);
        Simulate(none, simFrames, SimPlain);
        const AiScore heldAt = WormValue(*scratch->worms[size_t(opponentSlot)]);
        budget -= 2 * simFrames;
        if (shotAt >= heldAt)
            plans[bestAt].actions.front() &= ~2;
    }

    // 5., 6. Play the best plan's first action and learn from it.
    const AiPlan& chosen = plans[bestAt];
    const int action = chosen.actions.empty() ? 0 : chosen.actions.front();
    const ActionState context = actionState;
    worm.controlStates = actionState.ActionToControls(action, game, worm);
    if (learnFrames < kLearnFrames)
        ModelEntry(context.ropeOut, context.facingOpponent, context.lastAction, action) += kLearnStep;

    // 7.
    for (AiPlan& plan : plans) {
        if (!plan.actions.empty())
            plan.actions.erase(plan.actions.begin());
        if (!plan.values.empty())
            plan.values.erase(plan.values.begin());
        plan.values.push_back(0);
        ++plan.age;
    }
    ++learnFrames;
    liveGame = nullptr;
}

void FollowAI::DrawDebug(const Game&, const Worm&, AiDebugCanvas& canvas, int x, int y)
{
    for (const AiTracePoint& p : traces)
        canvas.PutPixel(x + p.x, y + p.y, p.colour);
}
