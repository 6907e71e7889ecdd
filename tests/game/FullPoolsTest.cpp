// Matches whose object pools are topped up to full before every frame, with both worms firing:
// every frame has hundreds of explosions, pushes between objects and full-pool overwrites. The
// checksum of every frame is chained and compared with values recorded from the plain
// slot-by-slot search for neighbours and one-by-one random draws; a snapshot restore and a copy
// in the middle must repeat the same frames, with and without the wide vector paths. Creations
// that a full pool overwrites unseen and only draw must leave what making each of them would.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "FullPools.h"
#include "GameTestDigest.h"
#include "game/Kernels.h"
#include "game/Snapshot.h"

namespace gametest {
namespace {

constexpr int kFrames = 400;
constexpr int kCheckEvery = 50;
constexpr int kSaveAt = 150;
constexpr int kRestoreAt = 260;
constexpr int kCopyFrames = 20;

struct Checkpoint {
    uint32_t chain;   // every frame's checksum so far, combined
    uint64_t digest;  // StateDigest of the whole match
};

struct FullPoolsCase {
    const char* name;
    bool bundled;
    void (*tweak)(Common&);
    Checkpoint expected[kFrames / kCheckEvery];
};

// Every weapon pushes what it passes and is pushed by explosions, every fourth blows up in a
// chain, and every other object is pushed too.
void Pushing(Common& c)
{
    for (WeaponType& w : c.weapons) {
        w.collideWithObjects = true;
        w.blowAway = std::max(w.blowAway, 30);
        w.affectByExplosions = true;
        w.chainExplosion = w.index % 4 == 0;
    }
    for (NObjectType& n : c.nobjects)
        n.affectByExplosions = true;
}

// Splinters, blood on hits and BloodLimit at the largest a TC may have, half the weapons
// scattering their splinters: most objects are created into a full pool and overwrite its last
// slot, many times in one loop.
void Largest(Common& c)
{
    Pushing(c);
    c.constants[Constant::BloodLimit] = kTcMaxBloodLimit;
    const int bloodOnHit = kTcMaxBloodDrops * 100 / kTcMaxBloodLimit;
    for (WeaponType& w : c.weapons) {
        w.splinterAmount = kTcMaxSplinters;
        w.splinterType = 2;
        w.splinterScatter = w.index % 2 == 0;
        w.bloodOnHit = bloodOnHit;
    }
    for (NObjectType& n : c.nobjects) {
        n.splinterAmount = kTcMaxSplinters;
        n.splinterType = 2;
        n.bloodOnHit = bloodOnHit;
    }
}

// Both worms walk, jump, aim and fire most of the time and switch weapons now and then.
uint32_t Controls(std::mt19937& gen)
{
    uint32_t r = gen();
    uint32_t bits = 0;
    if (r % 100 < 80)
        bits |= 1u << Worm::FireKey;
    if ((r >> 7) % 3 == 0)
        bits |= 1u << Worm::Up;
    else if ((r >> 7) % 3 == 1)
        bits |= 1u << Worm::Down;
    if ((r >> 9) % 4 == 0)
        bits |= 1u << Worm::Left;
    else if ((r >> 9) % 4 == 1)
        bits |= 1u << Worm::Right;
    if ((r >> 11) % 10 == 0)
        bits |= 1u << Worm::Jump;
    if ((r >> 15) % 25 == 0)
        bits |= 1u << Worm::Change;
    return bits;
}

// The inputs of a run: where the top-ups go and what the worms press. Copied with the game to
// repeat frames.
struct Driver {
    std::mt19937 place{11};
    std::mt19937 keys{23};

    void Frame(Game& g, int frame)
    {
        TopUpPools(g, place, PoolLoad{}, size_t(frame));
        for (auto& w : g.worms)
            w->controlStates = Controls(keys);
        g.ProcessFrame();
    }
};

uint32_t Combine(uint32_t h, uint32_t v) { return h ^ (v + 0x9e3779b9u + (h << 6) + (h >> 2)); }

void PrintTo(const FullPoolsCase& c, std::ostream* os) { *os << c.name; }

// The case, and whether the wide vector paths may be taken (the narrow ones must agree).
class FullPools : public ::testing::TestWithParam<std::tuple<FullPoolsCase, bool>> {
protected:
    void SetUp() override { kernels::UseWide(std::get<1>(GetParam())); }
    void TearDown() override { kernels::UseWide(true); }
};

TEST_P(FullPools, EveryFrameMatchesTheRecordedChecksums)
{
    const FullPoolsCase& c = std::get<0>(GetParam());
    std::shared_ptr<Common> common = c.bundled ? LoadBundledTc() : MakeTestCommon();
    if (!common)
        GTEST_SKIP() << "no bundled TC";
    if (c.tweak)
        c.tweak(*common);
    auto m = StartedMatch(common);
    Game& g = *m->game;

    Driver driver;
    auto snapshot = std::make_unique<GameSnapshot>();
    snapshot->Prepare(g);
    Driver savedDriver;
    std::unique_ptr<Game> copy;
    Driver copyDriver;

    std::vector<uint32_t> checksums;
    std::vector<Checkpoint> got;
    uint32_t chain = 0;
    size_t fullFrames = 0;
    for (int f = 0; f < kFrames; ++f) {
        driver.Frame(g, f);
        fullFrames += g.wobjects.count + g.nobjects.count >= (kMaxWObjects + kMaxNObjects) * 9 / 10;
        checksums.push_back(g.ComputeChecksum());
        chain = Combine(chain, checksums.back());
        if ((f + 1) % kCheckEvery == 0)
            got.push_back({chain, StateDigest(g)});

        if (f == kSaveAt) {
            g.SaveSnapshot(*snapshot);
            savedDriver = driver;
            copy = std::make_unique<Game>(g);
            copy->DetachCopy(false);
            copyDriver = driver;
        }
        if (copy && f > kSaveAt && f <= kSaveAt + kCopyFrames) {
            copyDriver.Frame(*copy, f);
            ASSERT_EQ(copy->ComputeChecksum(), checksums.back()) << c.name << ": copy at frame " << f;
        }
        if (f == kRestoreAt) {
            // Back to the snapshot, the same frames again, then on from where the run was.
            const uint64_t before = StateDigest(g);
            g.RestoreSnapshot(*snapshot);
            Driver again = savedDriver;
            for (int r = kSaveAt + 1; r <= kRestoreAt; ++r) {
                again.Frame(g, r);
                ASSERT_EQ(g.ComputeChecksum(), checksums[size_t(r)])
                    << c.name << ": re-simulated frame " << r;
            }
            ASSERT_EQ(StateDigest(g), before) << c.name;
            driver = again;
        }
    }
    EXPECT_GT(fullFrames, size_t(kFrames / 2)) << c.name << ": the pools stay nearly full";

    std::string table;
    for (const Checkpoint& p : got) {
        char line[64];
        std::snprintf(line, sizeof line, "{0x%08xu, 0x%016llxull}, ", p.chain, (unsigned long long)p.digest);
        table += line;
    }
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].chain, c.expected[i].chain)
            << c.name << ": checksums up to frame " << (i + 1) * kCheckEvery;
        EXPECT_EQ(got[i].digest, c.expected[i].digest)
            << c.name << ": state at frame " << (i + 1) * kCheckEvery;
    }
    if (HasFailure())
        ADD_FAILURE() << c.name << " now gives: " << table;
}

const FullPoolsCase kCases[] = {
    {"TestTc",
     false,
     nullptr,
     {{0x129b5b5bu, 0x0228afd9fdbabe2aull},
      {0x75e47d02u, 0xea268ea8034ba621ull},
      {0xc9252db1u, 0x4e978a399cc45500ull},
      {0x1b7fa61fu, 0xe82f65be1754599aull},
      {0x77434232u, 0xbf7aed0d45710d0eull},
      {0x551fe305u, 0x102c172ba2eed7b6ull},
      {0xb22a0d15u, 0xdc6f95cc891c5ff8ull},
      {0x50fd8a6eu, 0x1295d3eb90e784baull}}},
    {"TestTcPushing",
     false,
     Pushing,
     {{0x21d55d92u, 0x9c4ced8019540f5cull},
      {0x15d6979eu, 0x25d7086f70c43732ull},
      {0x03ef43d3u, 0xb9446bc82a5f8d56ull},
      {0xfe1ee5f7u, 0x17bb79edad091ce7ull},
      {0x6f2e3f44u, 0x6276c4858c46fe17ull},
      {0x3307add0u, 0xff664b077ee97739ull},
      {0x7553fa13u, 0x1778e32bfae19504ull},
      {0x1d43a0d9u, 0xce6fe0ad14925842ull}}},
    {"Bundled",
     true,
     nullptr,
     {{0x3a580a08u, 0xdff6dc5abc44c764ull},
      {0x13106532u, 0xb8b142b4e8d49c9aull},
      {0xb9092cc9u, 0x3c60af9c9e551b1dull},
      {0xfa7fa80fu, 0xe9a454f313ac79aaull},
      {0x8a929e27u, 0xee1c1f8dac707693ull},
      {0x53cf44dbu, 0x6cda575771d8e5aaull},
      {0xfbf1c04du, 0x37287a179a198f10ull},
      {0x550339c6u, 0x446bbaec6bf23fb6ull}}},
    {"BundledPushing",
     true,
     Pushing,
     {{0x2cb4eb31u, 0x75b530595563eb5aull},
      {0x599b5f87u, 0x114a8b07fd7acc14ull},
      {0xfe82bd17u, 0x5b512c091a06dd66ull},
      {0xab1ee461u, 0x3b9467edf3ea97b5ull},
      {0x38c9c48eu, 0x6c20ed5500d2b463ull},
      {0x9e0141d0u, 0x06088be086777249ull},
      {0x0fe0f65bu, 0x411784ef9c06f4e5ull},
      {0x6d2aae5eu, 0xb3940829e78ee244ull}}},
    {"BundledTcLargestValues",
     true,
     Largest,
     {{0x31e5b17eu, 0xfed0c2acd25b2ab6ull},
      {0x495a61b7u, 0x6265f1b35d0ddfeaull},
      {0xc0d946bbu, 0x9847c8a33f886ae4ull},
      {0x5832f624u, 0x1ea3a88a74f5e31full},
      {0x6e5c509fu, 0x2975fbab223cc8deull},
      {0x30bc9cb8u, 0x10af2c0ee7002124ull},
      {0x3025a099u, 0x1800ec4a45531995ull},
      {0xc6a34fc9u, 0xf627b0ee050bab4aull}}},
};

INSTANTIATE_TEST_SUITE_P(Pools, FullPools, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<FullPoolsCase, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "" : "NarrowVectors");
                         });

// Creations that a full pool overwrites before anything sees them only make their draws and
// statistics entries; making each of them in full must leave the same game, generator included.
struct SkipCase {
    const char* name;
    void (*run)(Game&);
};

// A shot of the first weapon whose splinters scatter (or not), blown up on worm 0.
void Splinters(Game& g, bool scatter)
{
    for (const WeaponType& t : g.common->weapons) {
        if (t.splinterAmount > 1 && t.splinterScatter == scatter) {
            WObject::Create(t, g, 0, IVec2{}, 0, g.worms[0]->pos, 1, &t)->BlowUp(g, 1);
            return;
        }
    }
    FAIL() << "no weapon with such splinters";
}

// The explosion with the widest reach that does damage, on worm 0: blood and flying dirt.
void Explosion(Game& g)
{
    int best = -1;
    for (const SObjectType& t : g.common->sobjects)
        if (t.damage > 0 && (best < 0 || t.detectRange > g.common->sobjects[size_t(best)].detectRange))
            best = t.index;
    ASSERT_GE(best, 0);
    SObject::Create(best, g, g.worms[0]->pos.x >> 16, g.worms[0]->pos.y >> 16, 1, &g.common->weapons[0],
                    nullptr);
}

// Worm 0 dies, then frames with both worms firing: hits with blood on worms, exploding objects'
// splinters, explosions.
void Frames(Game& g)
{
    g.worms[0]->health = -1;
    Driver driver;
    for (int f = 0; f < 30; ++f)
        driver.Frame(g, f);
}

void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }

class FullPoolsSkipping : public ::testing::TestWithParam<SkipCase> {};

TEST_P(FullPoolsSkipping, OverwrittenCreationsLeaveWhatMakingEachWould)
{
    std::shared_ptr<Common> common = LoadBundledTc();
    if (!common)
        GTEST_SKIP() << "no bundled TC";
    Largest(*common);
    auto m = StartedMatch(common);
    std::mt19937 place(3);
    TopUpPools(*m->game, place, PoolLoad{});
    ASSERT_TRUE(m->game->nobjects.IsFull());

    auto run = [&](bool skip) {
        auto g = std::make_unique<Game>(*m->game);
        g->DetachCopy(false);
        NObject::AllowSkippingOverwritten(skip);
        GetParam().run(*g);
        NObject::AllowSkippingOverwritten(true);
        return g;
    };
    const std::unique_ptr<Game> skipped = run(true), made = run(false);
    EXPECT_TRUE(skipped->rand == made->rand) << "the generators differ";
    EXPECT_EQ(skipped->rand.last, made->rand.last);
    EXPECT_FALSE(skipped->rand == m->game->rand) << "nothing was drawn";
    EXPECT_EQ(StateDigest(*skipped), StateDigest(*made));
}

INSTANTIATE_TEST_SUITE_P(
    Creations, FullPoolsSkipping,
    ::testing::Values(SkipCase{"DirectedSplinters", [](Game& g) { Splinters(g, false); }},
                      SkipCase{"ScatteredSplinters", [](Game& g) { Splinters(g, true); }},
                      SkipCase{"Explosion", Explosion}, SkipCase{"Frames", Frames}),
    [](const ::testing::TestParamInfo<SkipCase>& info) { return info.param.name; });

}  // namespace
}  // namespace gametest
