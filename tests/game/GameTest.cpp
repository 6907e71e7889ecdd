/*
 * Drives the Game class one call or one frame at a time and compares its public state with values
 * worked out by hand. Tests of a single rule use BareGame, which has default settings, no worms
 * and an empty level, or a TestMatch whose fields they set before stepping. The longer tests run
 * TestMatch with scripted controls and look at whole-match results such as checksums and saved
 * states. Random draws come from a seeded generator inside each game, so expected generator states
 * can be compared exactly. The global sound player is the one thing shared between tests, and the
 * test that sets it clears it again.
 */
#include <gtest/gtest.h>

#include "GameTestCommon.h"
#include "game/GameRecord.h"
#include "game/Stats.h"

using namespace gametest;

namespace {

// The default player is created anew on each call, so two bare games do not share one unless the
// caller passes it. Tests that step such a game must size the level first, since it starts with
// width 0.
std::unique_ptr<Game> BareGame(std::shared_ptr<Common> common, uint32_t seed = 77,
                               std::shared_ptr<SoundPlayer> player = std::make_shared<NullSoundPlayer>(),
                               bool global = false)
{
    auto settings = std::make_shared<Settings>();
    return std::make_unique<Game>(std::move(common), settings, std::move(player), global, seed);
}

}  // namespace

TEST(GameTest, FreshGameHasTheStartingState)
{
    auto game = BareGame(MakeTestCommon(), 1234);
    EXPECT_EQ(game->lastKilledIdx, -1);
    EXPECT_EQ(game->frameCount, 0);
    EXPECT_EQ(game->zoneHolder, -1);
    EXPECT_EQ(game->zoneCandidate, -1);
    EXPECT_EQ(game->zoneWidth, 50);
    EXPECT_EQ(game->zoneHeight, 34);
    EXPECT_EQ(game->particleCapacity, 1u);
    EXPECT_EQ(game->particles.size(), 1u);
    EXPECT_EQ(game->particleCount, 0u);
    EXPECT_EQ(game->level.width, 0);
    EXPECT_EQ(game->level.randomMapWidth, 504);
    EXPECT_EQ(game->level.randomMapHeight, 350);
    EXPECT_NE(dynamic_cast<NormalStatsRecorder*>(game->statsRecorder.get()), nullptr);
    // The injected clock seed decides the generator.
    EXPECT_TRUE(game->rand == Rand(1234));
    // Construction must not consume random numbers: an extra draw would shift every later result
    // for the same seed.
    EXPECT_EQ(game->rand.last, 0u);
    for (auto count : {game->bonuses.count, game->wobjects.count, game->sobjects.count, game->nobjects.count})
        EXPECT_EQ(count, 0u);
}

// Ownership follows the `global` flag: the owner installs its player when built and, when
// destroyed, puts back the earlier one, but only if its own player is still installed. The three
// blocks cover an owner, a non-owner and an owner whose player was replaced, and the scopes matter
// because the checks after them depend on the destructor having run.
TEST(GameTest, GlobalSoundOwnerInstallsAndRestoresThePlayer)
{
    NullSoundPlayer before;
    SetGlobalSoundPlayer(&before);
    auto player = std::make_shared<NullSoundPlayer>();
    {
        auto game = BareGame(MakeTestCommon(), 1, player, true);
        EXPECT_EQ(GetGlobalSoundPlayer(), player.get());
        // Muting here lets the check after the scope show that the owner's destructor also unmutes
        // its player.
        player->SetMuted(true);
        // A plain copy that is detached never touches the global player.
        {
            Game copy(*game);
            // The copy is destroyed at the end of this inner scope. Without the detach it could
            // act as a second owner and restore `before` while the real owner is still alive.
            copy.DetachCopy(false);
        }
        EXPECT_EQ(GetGlobalSoundPlayer(), player.get());
    }
    EXPECT_EQ(GetGlobalSoundPlayer(), &before);
    EXPECT_FALSE(player->IsMuted());

    // A game that is not the owner leaves the global player alone.
    {
        auto game = BareGame(MakeTestCommon(), 1, player, false);
        EXPECT_EQ(GetGlobalSoundPlayer(), &before);
    }
    // When someone else replaced the player meanwhile, it stays.
    NullSoundPlayer other;
    {
        auto game = BareGame(MakeTestCommon(), 1, player, true);
        SetGlobalSoundPlayer(&other);
    }
    EXPECT_EQ(GetGlobalSoundPlayer(), &other);
    // `before` and `other` are locals, so the global pointer has to be cleared before they go out
    // of scope and leave it dangling.
    SetGlobalSoundPlayer(nullptr);
}

// Keyboard keys are looked up in controlsEx of worms whose inputDevice is 0, and the position in
// that list is the control. Gamepad keys are computed as 1024 + 8 * worm + control, so 1036 gives
// worm 1, control 4, and 1040 would be worm 2, which does not exist.
TEST(GameTest, WormForKeyMapsKeyboardAndGamepadKeys)
{
    TestMatch m;
    Game& game = *m.game;
    auto& s0 = *game.worms[0]->settings;
    auto& s1 = *game.worms[1]->settings;
    s0.inputDevice = 0;
    s1.inputDevice = 0;
    s0.controlsEx = {10, 11, 12, 13, 14, 15, 16, 17};
    s1.controlsEx = {20, 21, 22, 23, 14, 25, 26, 27};

    struct Case {
        int key;
        int worm;  // -1 none
        int control;
    };
    const Case cases[] = {
        {10, 0, 0},       {17, 0, 7},
        {22, 1, 2},       {14, 0, 4},                // bound by both keyboard worms: the first one wins
        {99, -1, 0},      {1024 + 8 * 1 + 4, 1, 4},  // gamepad key of worm 1 even though it uses the keyboard
        {1024 + 3, 0, 3}, {1024 + 8 * 2, -1, 0},     // no third worm
        {-5, -1, 0},
    };
    for (const Case& c : cases) {
        int control = -1;
        Worm* w = game.WormForKey(c.key, control);
        SCOPED_TRACE(c.key);
        if (c.worm < 0) {
            EXPECT_EQ(w, nullptr);
        } else {
            ASSERT_EQ(w, game.worms[size_t(c.worm)].get());
            EXPECT_EQ(control, c.control);
        }
    }

    // A worm on a gamepad is not driven by keyboard keys.
    s0.inputDevice = 1;
    // Key 14 is bound by both worms and now falls through to worm 1, while key 10 was bound only
    // by worm 0 and finds nobody.
    int control = -1;
    EXPECT_EQ(game.WormForKey(14, control), game.worms[1].get());
    EXPECT_EQ(game.WormForKey(10, control), nullptr);
}

// Bit 0x80 survives and the lower seven are dropped: 0xff becomes 0x80, and 0x7f becomes 0.
TEST(GameTest, ClearControlsKeepsOnlyTheDigBit)
{
    TestMatch m;
    m.game->worms[0]->controlStates = 0xff;
    m.game->worms[1]->controlStates = 0x7f;
    m.game->ClearControls();
    EXPECT_EQ(m.game->worms[0]->controlStates, 0x80u);
    EXPECT_EQ(m.game->worms[1]->controlStates, 0u);
}

// Each frame takes 4000 off a shake that is still positive, without clamping at zero, so 9000 goes
// to 5000, 1000 and then -3000, while -1000 is left alone. The flash drops by one and stops at 0.
// Banners move one pixel, on even frames only.
TEST(GameTest, FrameStepCountsDownFlashAndShakeAndMovesBanners)
{
    TestMatch m;
    Game& game = *m.game;
    game.settings->maxBonuses = 0;
    game.screenFlash = 2;
    game.viewports[0]->shake = 3000;
    game.viewports[1]->shake = 9000;
    auto spectator = std::make_shared<Viewport>(ViewRect{0, 0, 320, 200}, -1);
    spectator->shake = 100;
    game.AddSpectatorViewport(spectator);
    game.worms[0]->killedTimer = 100;  // dead: banner comes in
    game.viewports[0]->bannerY = -8;
    game.viewports[1]->bannerY = 2;

    game.ProcessFrame();  // frame 0 is even
    EXPECT_EQ(game.frameCount, 1);
    EXPECT_EQ(game.screenFlash, 1);
    EXPECT_EQ(game.viewports[0]->shake, -1000);
    EXPECT_EQ(game.viewports[1]->shake, 5000);
    EXPECT_EQ(spectator->shake, -3900);
    EXPECT_EQ(game.viewports[0]->bannerY, -7);
    EXPECT_EQ(spectator->bannerY, -7);  // either worm counts for a spectator view

    game.ProcessFrame();  // odd frame: banners stay
    EXPECT_EQ(game.screenFlash, 0);
    EXPECT_EQ(game.viewports[0]->shake, -1000);  // stays below zero
    EXPECT_EQ(game.viewports[1]->shake, 1000);
    EXPECT_EQ(game.viewports[0]->bannerY, -7);

    game.ProcessFrame();
    EXPECT_EQ(game.screenFlash, 0);
    EXPECT_EQ(game.viewports[1]->shake, -3000);
}

TEST(GameTest, FrameStepKeepsControlsAsPreviousControls)
{
    TestMatch m;
    m.game->worms[0]->controlStates = 0x41;
    m.game->worms[1]->controlStates = 0x02;
    m.game->ProcessFrame();
    // Compared with the value after the frame rather than with 0x41, so the test holds even if the
    // step itself changes the control bits.
    EXPECT_EQ(m.game->worms[0]->prevControlStates, m.game->worms[0]->controlStates);
    EXPECT_EQ(m.game->worms[1]->prevControlStates, m.game->worms[1]->controlStates);
}

TEST(GameTest, BonusDropDrawsOnlyWhenBonusesAreOn)
{
    // A game without worms or objects draws only for the bonus drop.
    struct Case {
        int maxBonuses;
        bool disable;
        int draws;
    };
    for (const Case c : {Case{0, false, 0}, Case{3, true, 0}, Case{3, false, 1}}) {
        auto common = MakeTestCommon();
        common->hacks[Hack::BonusDisable] = c.disable;
        common->constants[Constant::BonusDropChance] = 1 << 30;  // practically never 0
        auto game = BareGame(common, 99);
        game->settings->maxBonuses = c.maxBonuses;
        game->level.Resize(10, 10);
        // A copy of the generator taken before the step. Advancing it by the expected number of
        // draws and comparing whole states catches an extra draw as well as a missing one.
        Rand expected = game->rand;
        for (int i = 0; i < c.draws; ++i)
            expected();
        game->ProcessFrame();
        EXPECT_TRUE(game->rand == expected) << c.maxBonuses << " " << c.disable;
    }
}

TEST(GameTest, PreparePalettesUsesTheLevelPaletteAndWormColours)
{
    TestMatch m;
    Game& game = *m.game;
    SourcePalettes palettes;
    game.worms[0]->settings->rgb = {200, 10, 20};

    // Without an own palette the classic result starts from the level's palette and the modern one
    // from the TC's, each with both worms' colours applied on top.
    game.level.ownPalette = false;
    game.PreparePalettes(palettes);
    Palette expectClassic = game.level.origpal;
    expectClassic.SetWormColors(0, *game.worms[0]->settings, false);
    expectClassic.SetWormColors(1, *game.worms[1]->settings, false);
    Palette expectModern = m.common->modernPalette;
    expectModern.SetWormColors(0, *game.worms[0]->settings, true);
    expectModern.SetWormColors(1, *game.worms[1]->settings, true);
    EXPECT_TRUE(palettes.classicPalette == expectClassic);
    EXPECT_TRUE(palettes.modernPalette == expectModern);

    // A level with its own palette shows it in both.
    game.level.ownPalette = true;
    game.level.origpal[200] = {1, 2, 3, 0};
    game.PreparePalettes(palettes);
    EXPECT_EQ(palettes.modernPalette[200], (PaletteEntry{1, 2, 3, 0}));
    EXPECT_EQ(palettes.classicPalette[200], (PaletteEntry{1, 2, 3, 0}));
}

TEST(GameTest, ParticleListOverwritesItsLastEntryAndRemovesByMovingTheLast)
{
    auto game = BareGame(MakeTestCommon());
    // Capacity and vector size are set together because the list is a fixed array with
    // particleCount live entries at its front.
    game->particleCapacity = 3;
    game->particles.assign(3, BObject{});
    for (int i = 0; i < 4; ++i) {
        BObject* p = game->AllocateParticle();
        ASSERT_NE(p, nullptr);
        p->colour = 10 + i;
    }
    EXPECT_EQ(game->particleCount, 3u);
    EXPECT_EQ(game->particles[2].colour, 13);  // the fourth overwrote the last entry
    // The live colours are 10, 11, 13. Removing slot 0 moves the last one into it, leaving 13, 11,
    // so order is not kept and a loop that removes must look at the same index again.
    game->RemoveParticle(0);
    EXPECT_EQ(game->particleCount, 2u);
    EXPECT_EQ(game->particles[0].colour, 13);
    EXPECT_EQ(game->particles[1].colour, 11);
    game->RemoveParticle(5);  // beyond the live ones: nothing
    EXPECT_EQ(game->particleCount, 2u);

    // No capacity (bloodParticleMax 0): nothing is created.
    game->particleCapacity = 0;
    game->particles.clear();
    game->particleCount = 0;
    EXPECT_EQ(game->AllocateParticle(), nullptr);
}

// Two matches with the same seed and the same controls must stay identical. Each builds its own
// Common through the default argument, so they share no data that could hide a difference.
TEST(GameTest, ScriptedMatchIsBusyAndDeterministic)
{
    TestMatch a(4242), b(4242);
    const std::vector<uint8_t> startLevel = a.game->level.data;
    uint64_t maxObjects = 0, maxParticles = 0;
    for (int f = 0; f < 1500; ++f) {
        a.SetControls(f);
        b.SetControls(f);
        a.game->ProcessFrame();
        b.game->ProcessFrame();
        maxObjects = std::max<uint64_t>(maxObjects, a.game->wobjects.count + a.game->nobjects.count +
                                                        a.game->sobjects.count);
        maxParticles = std::max(maxParticles, a.game->particleCount);
        // The checksum every 100 frames narrows down where two runs part; the full saved states
        // are compared once at the end.
        if (f % 100 == 0) {
            ASSERT_EQ(a.game->ComputeChecksum(), b.game->ComputeChecksum()) << f;
        }
    }
    EXPECT_EQ(a.game->SaveState(), b.game->SaveState());
    // The fixture exercises the snapshot and record code only when the match is lively.
    EXPECT_GT(maxObjects, 20u);
    EXPECT_GT(maxParticles, 0u);
    size_t changed = 0;
    for (size_t i = 0; i < startLevel.size(); ++i)
        changed += startLevel[i] != a.game->level.data[i];
    EXPECT_GT(changed, 200u);
}

TEST(GameTest, MatchOnTinyLevelsRunsSafely)
{
    for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {16, 9}, {200, 4}, {4, 200}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        TestMatch m(3, w, h);
        m.settings->gameMode = 2;  // Holdazone searches for free areas too
        // The constructor has already started the match in the default mode, so it is started
        // again for the new mode to take effect.
        m.game->StartGame();
        m.Run(0, 400);
        EXPECT_EQ(m.game->frameCount, 400);
    }
}
