// Whole scripted matches under each game mode, and a long random-control match that keeps the
// pools and the level consistent and replays to the same checksums.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>

#include "ObjectTestFixture.h"
#include "fs/FileSystem.h"
#include "game/Bonus.h"
#include "game/NObject.h"
#include "game/SObject.h"
#include "game/WObject.h"

using namespace fixture;

namespace {

constexpr uint32_t kFire = 1u << Worm::FireKey;

// A two-worm match on a 160x100 level with a rock floor from row 90, with limits small enough to
// be reached in a short run. Mode and limits are written before the game starts, and both worms
// are added before ResetWorms and StartGame.
struct Arena : Match {
    explicit Arena(int mode)
    {
        settings->gameMode = mode;
        settings->lives = 3;
        settings->timeToLose = 3;
        settings->zoneTimeout = 30;
        // The spawn rectangle has the same size as the level passed to Start below.
        common->constants[Constant::WormSpawnRectW] = 160;
        common->constants[Constant::WormSpawnRectH] = 100;
        Start(160, 100);
        Fill(0, 90, 160, 100, Rock);
        AddWorm(30, 80);
        AddWorm(130, 80);
        game->ResetWorms();
        for (auto& w : game->worms)
            w->ready = true;
        game->StartGame();
    }

    // Runs until game over (or the frame limit); `script` runs before every frame.
    int Play(const std::function<void()>& script, int limit = 20000)
    {
        // Reaching the limit is not reported as a failure here, so callers must check IsGameOver
        // themselves; the returned count alone does not tell the two endings apart.
        int frames = 0;
        while (!game->IsGameOver() && frames < limit) {
            script();
            game->ProcessFrame();
            ++frames;
        }
        return frames;
    }
};

}  // namespace

TEST(ModeMatch, KillEmAllEndsWhenTheLivesRunOut)
{
    Arena m(GMKillEmAll);
    Worm &a = m.W(0), &b = m.W(1);
    // A damage of 1000 is far above a worm's 100 health, so one call kills. The visible test holds
    // the next blow back until b is in play again, so three lives cost three calls and a ends with
    // three kills.
    m.Play([&] {
        a.controlStates = b.controlStates = kFire;
        if (b.visible)
            m.game->DamageWorm(b, 1000, a.index);
    });
    EXPECT_TRUE(m.game->IsGameOver());
    EXPECT_EQ(b.lives, 0);
    EXPECT_EQ(a.lives, 3);
    EXPECT_EQ(a.kills, 3);
    EXPECT_EQ(m.game->lastKilledIdx, 1);
}

TEST(ModeMatch, GameOfTagEndsWhenTheTaggedWormRunsOutOfTime)
{
    Arena m(GMGameOfTag);
    Worm &a = m.W(0), &b = m.W(1);
    bool tagged = false;
    // The flag allows a single kill. From then on b is the tagged worm and nothing passes the tag
    // on, so only its timer climbs until it reaches timeToLose, which is 3.
    int frames = m.Play([&] {
        a.controlStates = b.controlStates = kFire;
        if (!tagged && b.visible && a.visible) {
            m.game->DamageWorm(b, 1000, a.index);
            tagged = true;
        }
    });
    EXPECT_TRUE(m.game->IsGameOver());
    EXPECT_EQ(m.game->lastKilledIdx, 1);
    EXPECT_TRUE(m.game->tagChanged);
    EXPECT_EQ(b.timer, 3);
    EXPECT_EQ(a.timer, 0);
    // The timer gains one per 70 frames, so a match that ends at 3 is expected to last at least
    // 210 frames.
    EXPECT_GE(frames, 3 * 70);
}

TEST(ModeMatch, TagStaysWithTheTaggedWormWhenItKillsNobody)
{
    Arena m(GMGameOfTag);
    Worm &a = m.W(0), &b = m.W(1);
    m.game->lastKilledIdx = 1;  // b is it
    // Both worms are put in play by hand, so the test does not have to wait for them to spawn.
    a.visible = b.visible = true;
    // b is killed by a: b stays it; a killed by itself: a becomes it.
    m.game->DamageWorm(b, 1000, 0);
    // DamageWorm only deals the blow; the tag is looked at after a frame has processed the death.
    // Since b already had the tag, tagChanged stays false.
    m.Frames(1);
    EXPECT_EQ(m.game->lastKilledIdx, 1);
    EXPECT_FALSE(m.game->tagChanged);
    // Victim and attacker are both index 0, a suicide, so the tag moves from 1 to 0.
    m.game->DamageWorm(a, 1000, 0);
    m.Frames(1);
    EXPECT_EQ(m.game->lastKilledIdx, 0);
    EXPECT_TRUE(m.game->tagChanged);
}

TEST(ModeMatch, HoldazoneEndsWhenTheHolderHasScored)
{
    Arena m(GMHoldazone);
    Worm &a = m.W(0), &b = m.W(1);
    // Points at the game's own rectangle, ordered left, top, right, bottom. The script reads
    // through it before each frame, so a follows the zone if it is placed elsewhere during the
    // match.
    const int32_t* z = m.game->zone;
    ASSERT_LT(z[0], z[2]) << "the zone was placed at the start";
    m.Play([&] {
        a.controlStates = b.controlStates = kFire;
        int cx = (z[0] + z[2]) / 2, cy = (z[1] + z[3]) / 2;
        a.pos = {cx << 16, cy << 16};
        a.vel = {};
        // Keeps b out of the zone by choosing the far side: a centre at x = 40 sends b to 150, one
        // at x = 120 sends it to 10. Positions are 16.16 fixed point, hence the shifts by 16.
        int far = cx < 80 ? 150 : 10;
        b.pos = {far << 16, 5 << 16};
        b.vel = {};
    });
    EXPECT_TRUE(m.game->IsGameOver());
    EXPECT_EQ(m.game->zoneHolder, 0);
    EXPECT_EQ(a.timer, 3);
    EXPECT_EQ(b.timer, 0);
}

TEST(ModeMatch, HoldazoneTwoWormsInsideFreezeTheCounterAndTheHolderScores)
{
    Arena m(GMHoldazone);
    Worm &a = m.W(0), &b = m.W(1);
    a.visible = b.visible = true;
    const int32_t* z = m.game->zone;
    int cx = (z[0] + z[2]) / 2, cy = (z[1] + z[3]) / 2;
    m.game->zoneHolder = 0;
    m.game->zoneCandidate = 0;
    // A counter of 40 lies between the ends, 0 and 70, so a step in either direction would show.
    // The zone timer of 1000 is far from running out.
    m.game->zoneHoldCounter = 40;
    m.game->zoneTimer = 1000;
    a.pos = b.pos = {cx << 16, cy << 16};
    const int timer = a.timer;
    // The mode step is called directly, so the worms do not move between the checks. Frame 69 is
    // not a multiple of 70 and serves to check the counters; at frame 70 the holder gets its point
    // although the zone is contested.
    m.game->frameCount = 69;
    m.game->ProcessGameModeFrame();
    EXPECT_EQ(m.game->zoneHoldCounter, 40);
    EXPECT_EQ(m.game->zoneHolder, 0);
    EXPECT_EQ(m.game->zoneTimer, 999);
    m.game->frameCount = 70;
    m.game->ProcessGameModeFrame();
    EXPECT_EQ(a.timer, timer + 1);
}

TEST(ModeMatch, HoldazoneAnotherWormTakesTheZoneAfterTheCounterRunsDown)
{
    Arena m(GMHoldazone);
    Worm &a = m.W(0), &b = m.W(1);
    a.visible = b.visible = true;
    const int32_t* z = m.game->zone;
    m.game->zoneHolder = 0;
    m.game->zoneCandidate = 0;
    // Starts from a full hold. With a 20 pixels right of the zone and b inside, 70 steps take the
    // counter from 70 to 0 and drop the holder. Another 70 take it back to 70, this time for b.
    m.game->zoneHoldCounter = 70;
    a.pos = {(z[2] + 20) << 16, 5 << 16};
    b.pos = {((z[0] + z[2]) / 2) << 16, ((z[1] + z[3]) / 2) << 16};
    for (int i = 0; i < 70; ++i)
        m.game->ProcessGameModeFrame();
    EXPECT_EQ(m.game->zoneHolder, -1) << "dropped when the counter reached 0";
    for (int i = 0; i < 70; ++i)
        m.game->ProcessGameModeFrame();
    EXPECT_EQ(m.game->zoneHolder, 1);
    EXPECT_EQ(m.game->zoneHoldCounter, 70);
}

TEST(ModeMatch, ScalesOfJusticeEndsWhenTheBalanceTakesTheLastLife)
{
    Arena m(GMScalesOfJustice);
    Worm &a = m.W(0), &b = m.W(1);
    // Damage of 60 is less than a full life, so the balance is tested with partial health as well
    // as with deaths.
    m.Play([&] {
        a.controlStates = b.controlStates = kFire;
        if (b.visible && a.visible)
            m.game->DamageWorm(b, 60, a.index);
    });
    EXPECT_TRUE(m.game->IsGameOver());
    EXPECT_LE(b.lives, 0);
    EXPECT_GT(a.lives, 3) << "the health taken went to the attacker and became lives";
    // Counts a life as 100 health. Each worm starts with 3 lives and 100 health, so both sides
    // must come to 800 however the match divided it.
    EXPECT_EQ(a.health + b.health + 100 * (a.lives + b.lives), 100 * 6 + 100 * 2)
        << "health is only moved, never made or lost";
}

namespace {

// A level with dirt hills, rock blocks and open space, and a TC with explosive weapons.
struct Chaos : Match {
    // Separate from the game's own generator, so choosing keys does not use up the match's random
    // numbers. It takes the same seed, which makes the key presses repeat in a replay.
    std::mt19937 controls;

    explicit Chaos(uint32_t seed) : controls(seed)
    {
        settings->maxBonuses = 6;
        // ChaosTrace works out the deaths as 1000 minus the lives left, so the two numbers must
        // change together.
        settings->lives = 1000;
        settings->blood = 100;
        settings->shadow = true;
        settings->gameMode = GMKillEmAll;
        common->constants[Constant::BonusDropChance] = 50;
        common->constants[Constant::BonusExplodeRisk] = 4;
        common->constants[Constant::WormSpawnRectW] = 120;
        common->constants[Constant::WormSpawnRectH] = 80;
        common->constants[Constant::NRAttachLength] = 100;
        common->bonusTimer[0][0] = common->bonusTimer[1][0] = 300;

        SObjectType& boom = common->sobjects[1];
        boom.detectRange = 12;
        boom.damage = 15;
        boom.blowAway = 800;
        boom.dirtEffect = 1;
        boom.flash = 2;
        common->sobjects[0] = boom;
        // The assignment above copied index 1 along with the rest; slot 0 needs its own index
        // back.
        common->sobjects[0].index = 0;

        NObjectType& splinter = common->nobjects[3];
        splinter.gravity = 800;
        splinter.speed = 150;
        splinter.speedV = 50;
        splinter.hitDamage = 2;
        splinter.wormDestroy = true;
        splinter.bounce = 30;
        splinter.timeToExplo = 120;
        splinter.timeToExploV = 40;
        splinter.affectByExplosions = true;
        NObjectType& blood = common->nobjects[6];
        blood.gravity = 1000;
        blood.speed = 80;
        blood.bloodTrail = true;
        blood.bloodTrailDelay = 3;
        blood.explGround = true;
        common->nobjects[2].gravity = 1200;
        common->nobjects[2].explGround = true;

        WeaponType* w = common->weapons.data();
        // Grenade: bounces, fuse, splinters, chain reaction.
        w[0].gravity = 1500;
        w[0].bounce = 40;
        w[0].timeToExplo = 90;
        w[0].timeToExploV = 20;
        w[0].createOnExp = 1;
        w[0].splinterAmount = 6;
        w[0].splinterType = 3;
        w[0].affectByExplosions = true;
        w[0].chainExplosion = true;
        w[0].ammo = 3;
        w[0].loadingTime = 60;
        w[0].delay = 20;
        // Bullets: hit, blood, vanish.
        w[1].speed = 300;
        w[1].distribution = 3000;
        w[1].parts = 3;
        w[1].hitDamage = 4;
        w[1].bloodOnHit = 20;
        w[1].wormCollide = true;
        w[1].explGround = true;
        w[1].blowAway = 20;
        w[1].delay = 4;
        w[1].ammo = 20;
        w[1].recoil = 10;
        // Steerable missile with a smoke trail.
        w[2].shotType = 2;
        w[2].startFrame = 0;
        w[2].speed = 150;
        w[2].addSpeed = 100;
        w[2].explGround = true;
        w[2].wormExplode = true;
        w[2].wormCollide = true;
        w[2].createOnExp = 1;
        w[2].objTrailType = 2;
        w[2].objTrailDelay = 3;
        w[2].hitDamage = 5;
        // Laser: many steps a frame.
        w[3].shotType = 4;
        w[3].speed = 200;
        w[3].hitDamage = 3;
        w[3].wormCollide = true;
        w[3].explGround = true;
        w[3].collideWithObjects = true;
        w[3].blowAway = 50;
        w[3].delay = 2;
        w[3].ammo = 30;
        // Dirt spray with particle trails and a dirt effect.
        w[4].speed = 120;
        w[4].gravity = 1000;
        w[4].explGround = true;
        w[4].dirtEffect = 1;
        w[4].partTrailObj = 3;
        w[4].partTrailDelay = 5;
        w[4].partTrailType = 1;
        w[4].multSpeed = 98;
        w[4].splinterAmount = 2;
        w[4].splinterType = 2;
        w[4].splinterScatter = 1;

        Start(120, 80, seed);
        // The capacity and the length of the vector are set as a pair, so that an entry below the
        // capacity has storage behind it.
        game->particleCapacity = 300;
        game->particles.assign(300, BObject{});
        // Later fills overwrite earlier ones. The rock pillar and the rock floor come last because
        // the dirt from row 60 down would otherwise cover them.
        Fill(0, 60, 120, 80, Dirt);
        Fill(20, 30, 50, 45, Dirt2);
        Fill(70, 20, 100, 40, Dirt);
        Fill(55, 50, 65, 80, Rock);
        Fill(0, 76, 120, 80, Rock);
        AddWorm(15, 50);
        AddWorm(105, 50);
        game->ResetWorms();
        game->StartGame();
        // Repeated after StartGame, so the match runs with the short list whatever the start did
        // to it.
        game->particleCapacity = 300;
        game->particles.assign(300, BObject{});
    }

    void RandomControls()
    {
        // New keys are drawn on frames divisible by 10 and stay held in between. The worms draw in
        // list order from one generator, so changing that order or the interval gives a different
        // match for the same seed.
        for (auto& w : game->worms)
            if (game->frameCount % 10 == 0)
                w->controlStates = controls() & 0x7f;
    }

    ::testing::AssertionResult Consistent() const
    {
        // Compares the stored count with a fresh count of the used slots, which catches a slot
        // freed or allocated without its bookkeeping.
        auto pool = [](const auto& p, const char* name) -> ::testing::AssertionResult {
            if (static_cast<uint64_t>(LiveCount(p)) != p.count)
                return ::testing::AssertionFailure()
                       << name << " count " << p.count << " vs " << LiveCount(p);
            // The slot just past the capacity has to stay marked as used: a scan that stops at the
            // next used slot relies on it to end.
            if (!p.slots[std::remove_reference_t<decltype(p)>::capacity].used)
                return ::testing::AssertionFailure() << name << " sentinel";
            return ::testing::AssertionSuccess();
        };
        for (auto r : {pool(game->bonuses, "bonuses"), pool(game->wobjects, "wobjects"),
                       pool(game->sobjects, "sobjects"), pool(game->nobjects, "nobjects")})
            if (!r)
                return r;
        if (game->particleCount > game->particleCapacity)
            return ::testing::AssertionFailure() << "particles";
        const Level& l = game->level;
        // Materials are a second array kept in step with the pixels. Code that paints a pixel
        // without updating its material fails here in the same frame.
        for (size_t i = 0; i < l.data.size(); ++i)
            if (l.materials[i] != common->materials[l.data[i]])
                return ::testing::AssertionFailure() << "material of pixel " << i;
        return ::testing::AssertionSuccess();
    }
};

// Plays a fresh match and returns one checksum per completed frame. With `check` set it tests the
// invariants after each frame and stops at the first bad one, which leaves the trace shorter than
// `frames`.
std::vector<uint32_t> ChaosTrace(uint32_t seed, int frames, bool check)
{
    Chaos m(seed);
    std::vector<uint32_t> trace;
    trace.reserve(static_cast<size_t>(frames));
    for (int f = 0; f < frames; ++f) {
        m.RandomControls();
        m.game->ProcessFrame();
        // Taken after the frame, so the first entry already includes the effect of the first set
        // of keys.
        trace.push_back(m.game->ComputeChecksum());
        if (check) {
            auto ok = m.Consistent();
            EXPECT_TRUE(ok) << "frame " << f;
            if (!ok)
                break;
        }
    }
    // Adds kills and lives lost. A sum of 0 would mean that nobody died, and the invariants would
    // have been tested on little more than walking worms.
    int kills = m.W(0).kills + m.W(1).kills;
    EXPECT_GT(kills + (1000 - m.W(0).lives) + (1000 - m.W(1).lives), 0) << "the match saw some fighting";
    return trace;
}

}  // namespace

TEST(ModeDeterminism, LongRandomMatchKeepsInvariantsAndReplaysIdentically)
{
    const int frames = 20000;
    std::vector<uint32_t> first = ChaosTrace(99, frames, true);
    // The second run skips the checks, so equal traces also show that checking leaves the match
    // unchanged.
    std::vector<uint32_t> second = ChaosTrace(99, frames, false);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_TRUE(first == second);
    // Unsigned arithmetic wraps, and the multiplication makes the order count: checksums 1, 2 give
    // 33, while 2, 1 give 63.
    uint32_t h = 0;
    for (uint32_t c : first)
        h = h * 31 + c;
    // Printed so that builds with different optimisation and sanitizers can be compared.
    std::printf("chaos trace hash %08x (last checksum %08x)\n", h, first.back());
    ::testing::Test::RecordProperty("traceHash", std::to_string(h));
}

TEST(ModeDeterminism, SilentOrPlayingSoundDoesNotChangeTheMatch)
{
    // Claims that whatever is asked about is still playing, and ignores requests to play or stop.
    // Game code that asks first therefore takes its "already playing" branch, and a random draw or
    // state change that depends on the answer would show in the checksums.
    class Busy final : public SoundPlayer {
    public:
        bool IsPlaying(const void*) override { return true; }
        void Stop(const void*) override {}
        void Play(int, const void*, bool) override {}
        Common* GetCommon() override { return nullptr; }
    };
    auto run = [](std::shared_ptr<SoundPlayer> player, bool mute) {
        Chaos m(7);
        // The player is swapped in after Chaos has started the match and before the first frame,
        // so the traces cover play under the new player but not the start itself.
        m.game->soundPlayer = player;
        player->SetMuted(mute);
        std::vector<uint32_t> trace;
        for (int f = 0; f < 3000; ++f) {
            m.RandomControls();
            m.game->ProcessFrame();
            trace.push_back(m.game->ComputeChecksum());
        }
        return trace;
    };
    // This unmuted silent run is the reference for the other two, which differ from it in the
    // player or in the mute flag.
    auto silent = run(std::make_shared<NullSoundPlayer>(), false);
    EXPECT_TRUE(silent == run(std::make_shared<Busy>(), false));
    EXPECT_TRUE(silent == run(std::make_shared<NullSoundPlayer>(), true));
}

namespace {

// A match on the bundled TC and a generated level, every weapon slot in use.
std::vector<uint32_t> BundledTrace(int frames, uint32_t seed)
{
    auto common = std::make_shared<Common>();
    LoadTc(*common, NodeFromNativePath(std::string(TOVAK_DATA_DIR) + "/TC/quarndell"));
    auto settings = std::make_shared<Settings>();
    settings->maxBonuses = 6;
    settings->randomMapWidth = 504;
    settings->randomMapHeight = 350;
    Game game(common, settings, std::make_shared<NullSoundPlayer>(), false, seed);
    // The level draws from the game's own generator, so the seed fixes the terrain as well as the
    // state the generator is in when play begins.
    game.level.GenerateRandom(*common, *settings, game.rand);
    const int n = static_cast<int>(common->weaponOrder.size());
    for (int i = 0; i < 2; ++i) {
        auto ws = std::make_shared<WormSettings>();
        // Gives numbers from 1 to n, so n must not be 0. With n = 40, worm 0 gets 1, 8, 15, 22, 29
        // and worm 1 gets 6, 13, 20, 27, 34. They are stored before InitWeapons is called on the
        // worm.
        for (int s = 0; s < 5; ++s)
            ws->weapons[static_cast<size_t>(s)] = static_cast<uint32_t>((i * 5 + s * 7) % n + 1);
        auto w = std::make_shared<Worm>(ws, i);
        w->InitWeapons(game);
        game.AddWorm(w);
    }
    game.ResetWorms();
    game.StartGame();

    std::mt19937 keys(seed);
    std::vector<uint32_t> trace;
    for (int f = 0; f < frames; ++f) {
        // Keys change every 12 frames. Fire is added on top when the low two bits of a draw are
        // not both zero, three values in four, so weapons are in use for much of the match.
        if (f % 12 == 0)
            for (auto& w : game.worms)
                w->controlStates = (keys() & 0x6f) | ((keys() & 3) ? (1u << Worm::FireKey) : 0u);
        game.ProcessFrame();
        trace.push_back(game.ComputeChecksum());
        EXPECT_EQ(static_cast<uint64_t>(LiveCount(game.wobjects)), game.wobjects.count);
        EXPECT_EQ(static_cast<uint64_t>(LiveCount(game.nobjects)), game.nobjects.count);
        EXPECT_EQ(static_cast<uint64_t>(LiveCount(game.sobjects)), game.sobjects.count);
        EXPECT_EQ(static_cast<uint64_t>(LiveCount(game.bonuses)), game.bonuses.count);
    }
    return trace;
}

}  // namespace

TEST(ModeDeterminism, BundledTcMatchReplaysIdentically)
{
    const std::string dir = std::string(TOVAK_DATA_DIR) + "/TC/quarndell/tc.cfg";
    // Looks for the config first, because BundledTrace loads the TC without checking that it is
    // there.
    if (!std::ifstream(dir))
        GTEST_SKIP() << "no bundled TC";
    auto first = BundledTrace(2500, 5);
    auto second = BundledTrace(2500, 5);
    EXPECT_TRUE(first == second);
    uint32_t h = 0;
    for (uint32_t c : first)
        h = h * 31 + c;
    std::printf("bundled trace hash %08x\n", h);
}
