/*
 * Checks that saving, restoring and copying a match leave its later course unchanged. Seeded
 * matches run under controls that depend on the frame number, so playing the same frames again
 * must lead to the same state, which is compared by digest, checksum or full record. A snapshot
 * has to be prepared for its game before SaveSnapshot fills it; from then on the level tracks
 * changed pixels, and several snapshots share that tracking while being saved and restored at
 * different times. The later tests copy a Game and call DetachCopy, which gives the copy its own
 * worms before it is stepped.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "GameTestCommon.h"
#include "GameTestDigest.h"
#include "game/Snapshot.h"
#include "game/Stats.h"

using namespace gametest;

namespace {

// Prepares the snapshot on construction, so that a test cannot save into one that is not ready.
struct Prepared : GameSnapshot {
    explicit Prepared(const Game& g) { Prepare(g); }
};

}  // namespace

TEST(SnapshotTest, RestoreThenRerunReproducesTheStateExactly)
{
    TestMatch m(777);
    m.Run(0, 300);
    auto snap = std::make_unique<Prepared>(*m.game);
    m.game->SaveSnapshot(*snap);
    const uint64_t atSave = StateDigest(*m.game);

    // Goes past the save point and records where the match ends up. The rerun below uses the same
    // frame numbers and so gets the same controls.
    m.Run(300, 520);
    const std::vector<uint8_t> record = m.game->SaveState();
    const uint64_t after = StateDigest(*m.game);
    const uint32_t checksum = m.game->ComputeChecksum();

    m.game->RestoreSnapshot(*snap);
    // Checked before the rerun, so that a faulty restore is told apart from a simulation that
    // drifts later.
    EXPECT_EQ(StateDigest(*m.game), atSave);
    m.Run(300, 520);
    EXPECT_EQ(m.game->SaveState(), record);
    EXPECT_EQ(StateDigest(*m.game), after);
    EXPECT_EQ(m.game->ComputeChecksum(), checksum);
}

// Rollback keeps eight snapshots in a ring, restores one of the last few frames and simulates
// forward again, saving into the ring as it goes. Every restore must give exactly the state the
// match had at that frame. The ring starts in the middle of a lively match, so that the level
// changes while the slots are still being filled for the first time.
TEST(SnapshotTest, RingOfEightSlotsRestoresEverySlotExactly)
{
    constexpr int kStart = 300;
    constexpr int kFrames = 2000;
    // Entry f holds the digest before frame f is played, hence one extra entry for the state after
    // the last frame. Entries below kStart stay unused.
    std::vector<uint64_t> reference(kStart + kFrames + 1);
    {
        // The reference match takes no snapshots, so its digests are free of any effect that
        // saving might have on a match.
        TestMatch ref(31337);
        ref.Run(0, kStart);
        for (int f = kStart; f < kStart + kFrames; ++f) {
            reference[size_t(f)] = StateDigest(*ref.game);
            ref.SetControls(f);
            ref.game->ProcessFrame();
        }
        reference[kStart + kFrames] = StateDigest(*ref.game);
    }

    TestMatch live(31337);
    live.Run(0, kStart);
    std::vector<std::unique_ptr<Prepared>> ring;
    for (int i = 0; i < 8; ++i)
        ring.push_back(std::make_unique<Prepared>(*live.game));
    // Saves before playing, so slot f % 8 holds the same moment as reference[f]. The replay goes
    // through here too and overwrites the slots of the frames it repeats.
    auto step = [&](int f) {
        live.game->SaveSnapshot(*ring[size_t(f % 8)]);
        live.SetControls(f);
        live.game->ProcessFrame();
    };

    int restores = 0;
    for (int f = kStart; f < kStart + kFrames; ++f) {
        step(f);
        const int age = f - kStart;
        // Restores come often at first, from age 3, when just four slots have been saved, and
        // later every 13 frames. The lower bound on age also keeps the modulus below from being
        // zero.
        if (age >= 2 && (age < 40 ? age % 3 == 0 : age % 13 == 0)) {
            int now = f + 1;
            // At f = 303 the age is 3, so back = 1 + 1 % 3 = 2 and the target is 304 - 2 = 302.
            // Seven back from f + 1 is f - 6, which the ring of eight still holds.
            int back = 1 + (age / 3) % std::min(7, age);  // 1..7 frames back, never before the ring
            int target = now - back;
            live.game->RestoreSnapshot(*ring[size_t(target % 8)]);
            ASSERT_EQ(StateDigest(*live.game), reference[size_t(target)]) << "restore to " << target;
            for (int g = target; g < now; ++g)
                step(g);
            ASSERT_EQ(StateDigest(*live.game), reference[size_t(now)]) << "rerun to " << now;
            ++restores;
        }
    }
    EXPECT_EQ(StateDigest(*live.game), reference[kStart + kFrames]);
    // The schedule gives 13 restores up to age 39 and 150 more from age 52, so 163; a lower number
    // means that the condition above has changed.
    EXPECT_GT(restores, 150);
    EXPECT_GT(live.game->level.dirtyList.size(), 100u);  // the level really changed
}

TEST(SnapshotTest, PaintedPixelsComeBackWithTheirMaterials)
{
    TestMatch m(5);
    Game& g = *m.game;
    Level& level = g.level;
    // Both snapshots are prepared before any painting, so later differences have to reach them
    // through their saves.
    auto s1 = std::make_unique<Prepared>(g);
    auto s2 = std::make_unique<Prepared>(g);

    g.SaveSnapshot(*s1);  // tracking starts here
    const std::vector<uint8_t> before = level.data;
    for (int x = 0; x < 40; ++x)
        level.SetPixel(x, 10, kRock, *m.common);
    g.SaveSnapshot(*s2);  // a fresh snapshot after the painting
    for (int x = 0; x < 40; ++x)
        level.SetPixel(x, 20, kBack, *m.common);
    g.SaveSnapshot(*s1);  // s1 again: it must see the row painted before s2 was first saved
    const std::vector<uint8_t> atS1 = level.data;

    // Changes made after both saves: row 10 is painted over and row 30 is new, and neither may
    // remain after a restore.
    for (int x = 0; x < 40; ++x) {
        level.SetPixel(x, 10, kBack, *m.common);
        level.SetPixel(x, 30, kRock, *m.common);
    }
    g.RestoreSnapshot(*s1);
    EXPECT_EQ(level.data, atS1);
    // Goes straight from the state of s1 to that of s2. Row 20 was painted between the two saves,
    // so it must return to its first content while row 10 stays rock.
    g.RestoreSnapshot(*s2);
    for (int x = 0; x < 40; ++x) {
        EXPECT_EQ(level.Pixel(x, 10), kRock);
        EXPECT_EQ(level.Pixel(x, 20), before[size_t(x + 20 * level.width)]);
        EXPECT_EQ(level.Pixel(x, 30), before[size_t(x + 30 * level.width)]);
    }
    // Materials are derived from the pixel values, so a restore that wrote back the pixels alone
    // would leave the two arrays in disagreement.
    for (size_t i = 0; i < level.data.size(); ++i)
        ASSERT_EQ(level.materials[i], m.common->materials[level.data[i]]) << i;
}

TEST(SnapshotTest, SnapshotOfAnotherLevelCopiesTheWholeLevel)
{
    TestMatch m(6);
    Game& g = *m.game;
    auto s = std::make_unique<Prepared>(g);
    g.SaveSnapshot(*s);
    // A new level of the same size: tracking starts again, so s must not trust its old picture.
    g.level.GenerateRandom(*m.common, *g.settings, g.rand);
    // Reuses the filled snapshot. Copying just the pixels changed since its last save would mix
    // the old level with the new one.
    g.SaveSnapshot(*s);
    const std::vector<uint8_t> now = g.level.data;
    // Gives the restore something to undo; without a change the comparison would pass even if it
    // did nothing.
    g.level.SetPixel(3, 3, kRock, *m.common);
    g.RestoreSnapshot(*s);
    EXPECT_EQ(g.level.data, now);
    // A copy of the level is a separate tracking run too.
    Game copy(g);
    copy.level.SetPixel(5, 5, kRock, *m.common);
    copy.SaveSnapshot(*s);
    // Compares the stored pixels directly: s was last filled from the original game, and saving
    // the copy must replace that picture in full.
    EXPECT_EQ(s->pixels, copy.level.data);
}

TEST(SnapshotTest, OnlyTheFirstTwoWormsAreKept)
{
    for (int worms : {1, 3}) {
        SCOPED_TRACE(worms);
        TestMatch m(8);
        Game& g = *m.game;
        if (worms == 1) {
            g.worms.pop_back();
            // The second view goes together with its worm, so that no viewport is left for a
            // missing worm.
            g.viewports.pop_back();
        } else {
            auto extra = std::make_shared<Worm>(g.settings->worms[2], 2);
            g.AddWorm(extra);
        }
        m.Run(0, 50);
        auto s = std::make_unique<Prepared>(g);
        g.SaveSnapshot(*s);
        const uint64_t saved = StateDigest(g);
        g.worms[0]->health = -77;
        // With one worm, back() is worm 0 again and both edits must be undone. With three it is
        // worm 2, whose 55 kills must survive the restore.
        g.worms.back()->kills = 55;
        g.RestoreSnapshot(*s);
        EXPECT_EQ(g.worms[0]->health == -77, false);
        if (worms == 1) {
            EXPECT_EQ(StateDigest(g), saved);
        } else {
            EXPECT_EQ(g.worms[2]->kills, 55);  // the third worm is not part of it
        }
    }
}

TEST(SnapshotTest, RestoredWormKeepsItsPlayerLinks)
{
    TestMatch m(9);
    Game& g = *m.game;
    auto s = std::make_unique<Prepared>(g);
    g.SaveSnapshot(*s);
    auto settings = g.worms[0]->settings;
    auto other = std::make_shared<WormSettings>();
    // The link to the player's settings and the HUD position are set after the save; a restore
    // brings back match state and must leave both as they are now.
    g.worms[0]->settings = other;
    g.worms[0]->hudX = 218;
    g.RestoreSnapshot(*s);
    EXPECT_EQ(g.worms[0]->settings, other);
    EXPECT_EQ(g.worms[0]->hudX, 218);
}

TEST(SnapshotTest, ChecksumOfACopyAndOfAStep)
{
    TestMatch m(10);
    m.Run(0, 200);
    Game copy(*m.game);
    // Without this the copy would still share objects with the original, and stepping it could
    // change both.
    copy.DetachCopy(false);
    EXPECT_EQ(copy.ComputeChecksum(), m.game->ComputeChecksum());
    const uint32_t original = m.game->ComputeChecksum();
    copy.ProcessFrame();
    // The frame counter enters the checksum, so one step is enough to make a difference.
    EXPECT_NE(copy.ComputeChecksum(), original);
    EXPECT_EQ(m.game->ComputeChecksum(), original);
}

TEST(SnapshotTest, ChecksumCoversTheFirstCountSlots)
{
    auto common = MakeTestCommon();
    Game g(common, std::make_shared<Settings>(), std::make_shared<NullSoundPlayer>(), false, 1);
    g.level.Resize(8, 8);
    WObject* a = g.wobjects.Allocate(100, 0);
    WObject* b = g.wobjects.Allocate(200, 0);
    // Slot 0 is freed while slot 1 stays in use, so count is 1 although the live object lies in
    // slot 1. The checksum goes by position, not by use.
    g.wobjects.Free(a);
    const uint32_t base = g.ComputeChecksum();
    b->vx = 300;  // slot 1 lies beyond count (1): not covered
    EXPECT_EQ(g.ComputeChecksum(), base);
    a->vx = 101;  // slot 0 is free but covered
    EXPECT_NE(g.ComputeChecksum(), base);

    // Each part of the state enters it.
    struct Change {
        const char* what;
        void (*apply)(Game&);
    };
    // The pixel case flips the last of the 8 x 8 = 64 pixels, which catches a sum that stops
    // early. The pool cases allocate first, as an empty pool has no covered slots.
    const Change changes[] = {
        {"frame", [](Game& x) { ++x.frameCount; }},
        {"rand", [](Game& x) { x.rand(); }},
        {"pixel", [](Game& x) { x.level.data[63] ^= 1; }},
        {"sobject", [](Game& x) { x.sobjects.Allocate()->timer = 3; }},
        {"nobject", [](Game& x) { x.nobjects.Allocate(0, 0)->vy = 3; }},
        {"bonus", [](Game& x) { x.bonuses.Allocate()->kind = 1; }},
    };
    for (const Change& c : changes) {
        // A new detached copy for each change keeps the changes from adding up or reaching g.
        Game copy(g);
        copy.DetachCopy(false);
        c.apply(copy);
        EXPECT_NE(copy.ComputeChecksum(), g.ComputeChecksum()) << c.what;
    }
}

TEST(SnapshotTest, SteppingACopyEqualsSteppingTheOriginal)
{
    TestMatch m(11);
    m.Run(0, 150);
    Game copy(*m.game);
    copy.DetachCopy(true);
    for (int f = 150; f < 450; ++f) {
        m.SetControls(f);
        // The copy has its own worms, so SetControls on the match does not reach them and the same
        // scripted bits are set by hand.
        for (size_t i = 0; i < copy.worms.size(); ++i)
            copy.worms[i]->controlStates = ScriptedControls(f, int(i));
        m.game->ProcessFrame();
        copy.ProcessFrame();
    }
    EXPECT_EQ(StateDigest(copy), StateDigest(*m.game));
}

TEST(SnapshotTest, DetachedLookAheadNeverTouchesTheLiveGame)
{
    TestMatch m(12);
    m.Run(0, 120);
    Game& live = *m.game;
    auto spectator = std::make_shared<Viewport>(ViewRect{0, 0, 320, 200}, -1);
    live.AddSpectatorViewport(spectator);
    // Worm 0 hangs on worm 1.
    Worm& w0 = *live.worms[0];
    w0.ninjarope.out = true;
    w0.ninjarope.attached = true;
    // The hook is stored as a worm index, so the copy's rope must pull the copy's worm 1. If it
    // reached the live worm, the digest at the end would differ.
    w0.ninjarope.attachedWorm = 1;
    w0.ninjarope.pos = live.worms[1]->pos;
    w0.ninjarope.length = 200;
    const uint64_t before = StateDigest(live);
    const Viewport spectatorBefore = *spectator;

    Game copy(live);
    copy.DetachCopy(false);
    // Bound to a reference first, so that typeid reports the object's real class: exactly the base
    // recorder, not the one that keeps statistics.
    const StatsRecorder& recorder = *copy.statsRecorder;
    EXPECT_EQ(typeid(recorder), typeid(StatsRecorder));
    EXPECT_NE(dynamic_cast<NullSoundPlayer*>(copy.soundPlayer.get()), nullptr);
    EXPECT_TRUE(copy.viewports.empty());
    EXPECT_TRUE(copy.spectatorViewports.empty());
    EXPECT_FALSE(copy.isGlobalSound);
    for (size_t i = 0; i < copy.worms.size(); ++i)
        EXPECT_NE(copy.worms[i], live.worms[i]);
    for (int f = 0; f < 500; ++f) {
        // Stepping through the script three times as fast gives the copy a course of its own, as a
        // look-ahead would have.
        for (size_t i = 0; i < copy.worms.size(); ++i)
            copy.worms[i]->controlStates = ScriptedControls(f * 3, int(i));
        copy.ProcessFrame();
    }
    EXPECT_NE(copy.ComputeChecksum(), live.ComputeChecksum());
    EXPECT_EQ(StateDigest(live), before);
    // The spectator view is compared separately, through the values kept from before the copy was
    // made.
    EXPECT_EQ(spectator->x, spectatorBefore.x);
    EXPECT_EQ(spectator->shake, spectatorBefore.shake);
}

TEST(SnapshotTest, DetachedCopyWithStatisticsClonesViewsAndRecorder)
{
    TestMatch m(13);
    m.Run(0, 60);
    Game copy(*m.game);
    // With true the copy gets its own views and statistics, where false leaves it without views
    // and with a silent sound player.
    copy.DetachCopy(true);
    ASSERT_EQ(copy.viewports.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NE(copy.viewports[i], m.game->viewports[i]);
        EXPECT_EQ(copy.viewports[i]->x, m.game->viewports[i]->x);
        EXPECT_EQ(copy.viewports[i]->wormIdx, m.game->viewports[i]->wormIdx);
    }
    auto* stats = dynamic_cast<NormalStatsRecorder*>(copy.statsRecorder.get());
    ASSERT_NE(stats, nullptr);
    EXPECT_NE(copy.statsRecorder, m.game->statsRecorder);
    // A different object with the same frame count shows that the recorder was cloned with its
    // contents and not started anew.
    EXPECT_EQ(stats->frame, dynamic_cast<NormalStatsRecorder&>(*m.game->statsRecorder).frame);
    // The sound player is the one object here that stays shared with the match.
    EXPECT_EQ(copy.soundPlayer, m.game->soundPlayer);
}
