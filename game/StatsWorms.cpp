// The recorder's hooks that read worms, weapon types and the Game.
#include "game/Stats.h"

#if __has_include("game/Worm.h") && __has_include("game/Game.h")
#define TOVAK_STATS_HAVE_WORMS 1
#include "game/Game.h"
#include "game/Worm.h"
#endif

#ifdef TOVAK_STATS_HAVE_WORMS
#error "fill in"
#else
void NormalStatsRecorder::AddPotentialDamage(const Worm*, const WeaponType*, int) {}
void NormalStatsRecorder::AddDamage(const Worm*, const WeaponType*, const Worm*, int, bool) {}
void NormalStatsRecorder::AddShot(const Worm*, const WeaponType*) {}
void NormalStatsRecorder::AddHit(const Worm*, const WeaponType*, const Worm*) {}
void NormalStatsRecorder::BeginLife(const Worm*) {}
void NormalStatsRecorder::EndLife(const Worm*) {}
void NormalStatsRecorder::AddAiTime(const Worm*, std::uint64_t) {}
std::vector<StatsWormSample> SampleStatsWorms(const Game&) { return {}; }
#endif

void NormalStatsRecorder::BeginFrame(const Game& game) { BeginFrameWith(SampleStatsWorms(game)); }
void NormalStatsRecorder::EndFrame(const Game& game) { EndFrameWith(SampleStatsWorms(game)); }
void NormalStatsRecorder::Finish(const Game& game) { FinishWith(SampleStatsWorms(game)); }
