// The rollback controller's phases: pause shared by both peers, Escape, the pause menu, the ends
// of a match, the game-over fade and the replay shadow with its recording.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "RollbackTest.h"
#include "control/ReplayRecorder.h"
#include "game/Rules.h"
#include "game/Stats.h"
#include "fs/FileSystem.h"
#include "render/ScreenSurface.h"
#include "tc/Common.h"

using namespace rollbacktest;

namespace {

constexpr int kScancodeDown = 81;
constexpr int kScancodeReturn = 40;

struct FakeRecorder : ReplayRecorder {
    int* frames;
    bool failAt3;
    FakeRecorder(int* f, bool fail) : frames(f), failAt3(fail) {}
    void DetectSettingsChanges() override {}
    void RememberSettings() override {}
    void WriteFrame() override
    {
        if (failAt3 && *frames == 3)
            throw std::runtime_error("disk full");
        ++*frames;
    }
};

// Latched scancodes and replay recording, as the front end provides them.
struct TestHost : ControllerHost {
    std::set<int> latched;
    std::string replayName;
    int replayFrames = 0;
    bool failOpen = false;
    bool failWrite = false;
    void SetFade(ScreenSurface& surface, int fade) override { surface.fade = fade; }
    bool KeyPressed(int scancode) override { return latched.count(scancode) > 0; }
    void ClearKeyPressed(int scancode) override { latched.erase(scancode); }
    std::unique_ptr<ReplayRecorder> StartReplayRecording(const std::string& name, Game&) override
    {
        replayName = name;
        if (failOpen)
            throw std::runtime_error("Could not write Replays/x.trp");
        return std::make_unique<FakeRecorder>(&replayFrames, failWrite);
    }
};

struct CountingStats : NormalStatsRecorder {
    int* finished;
    explicit CountingStats(int* f) : finished(f) {}
    void Finish(const Game& game) override
    {
        ++*finished;
        NormalStatsRecorder::Finish(game);
    }
};

struct HostedPair : Pair {
    TestHost host;
    explicit HostedPair(int inputDelay = 1, int linkDelay = 2) : Pair(inputDelay, linkDelay)
    {
        SetControllerHost(&host);
    }
    void Press(int side, int key)
    {
        this->side[size_t(side)]->OnKey(key, true);
        this->side[size_t(side)]->OnKey(key, false);
    }
};

struct EscapeCase {
    const char* name;
    bool pausedLocally;
    bool pausedByPeer;
    bool expectPaused;
    bool expectActive;
    int expectPause, expectResume, expectDisconnect;
};

class RollbackEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(RollbackEscape, EscapeDependsOnWhoPaused)
{
    const EscapeCase& e = GetParam();
    HostedPair pair;
    ASSERT_TRUE(pair.RunUntilConfirmed(5));
    RollbackController& c = *pair.side[0];
    int pauses = 0, resumes = 0, disconnects = 0;
    c.onPause = [&] { ++pauses; };
    c.onResume = [&] { ++resumes; };
    c.onDisconnect = [&] { ++disconnects; };
    c.paused = e.pausedLocally;
    c.pausedByPeer = e.pausedByPeer;
    c.OnKey(RollbackController::kEscapeKey, true);
    EXPECT_EQ(c.paused, e.expectPaused);
    EXPECT_EQ(c.active, e.expectActive);
    EXPECT_EQ(pauses, e.expectPause);
    EXPECT_EQ(resumes, e.expectResume);
    EXPECT_EQ(disconnects, e.expectDisconnect);
    // A release does nothing.
    c.OnKey(RollbackController::kEscapeKey, false);
    EXPECT_EQ(c.paused, e.expectPaused);
    if (!e.expectActive) {
        EXPECT_FALSE(c.Process()) << "ends at the next tick";
        EXPECT_FALSE(c.IsRunning());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RollbackEscape,
                         ::testing::Values(EscapeCase{"Playing", false, false, true, true, 1, 0, 0},
                                           EscapeCase{"PausedLocally", true, false, false, true, 0, 1, 0},
                                           EscapeCase{"PausedByPeer", false, true, false, false, 0, 0, 1},
                                           EscapeCase{"PausedBoth", true, true, false, true, 0, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A pause stops both sides; END MATCH from the menu ends both with the 33-tick fade.
TEST(RollbackPhases, PauseStopsBothSidesAndEndMatchEndsBoth)
{
    HostedPair pair;
    ASSERT_TRUE(pair.RunUntilConfirmed(20));
    RollbackController& host = *pair.side[0];
    RollbackController& client = *pair.side[1];
    host.OnKey(RollbackController::kEscapeKey, true);
    ASSERT_TRUE(host.paused);
    ASSERT_TRUE(client.pausedByPeer);
    int frames[2] = {host.currentFrame, client.currentFrame};
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(pair.Tick());
    EXPECT_EQ(host.currentFrame, frames[0]);
    EXPECT_EQ(client.currentFrame, frames[1]);
    EXPECT_EQ(host.state, ControllerStatePlaying);

    // Down to "END MATCH" (by the worm's own down key), then Return.
    pair.Press(0, Key(Worm::Down));
    pair.Tick();
    EXPECT_EQ(host.pauseMenu.SelectedId(), RollbackPauseMenu::kEndMatch);
    pair.host.latched.insert(kScancodeReturn);
    pair.Tick();
    EXPECT_FALSE(host.paused);
    EXPECT_FALSE(client.pausedByPeer);
    for (RollbackController* c : {&host, &client}) {
        EXPECT_EQ(c->state, ControllerStateGameOver);
        EXPECT_TRUE(c->ending);
    }
    int ticks = 1;
    while (pair.Tick() && ticks < 100)
        ++ticks;
    EXPECT_GE(ticks, 31);
    EXPECT_LE(ticks, 34);
}

TEST(RollbackPhases, DisconnectFromTheMenuStopsBothSides)
{
    HostedPair pair;
    ASSERT_TRUE(pair.RunUntilConfirmed(3));
    RollbackController& host = *pair.side[0];
    host.OnKey(RollbackController::kEscapeKey, true);
    pair.host.latched.insert(kScancodeDown);
    pair.Tick();
    pair.host.latched.insert(kScancodeDown);
    pair.Tick();
    EXPECT_EQ(host.pauseMenu.SelectedId(), RollbackPauseMenu::kDisconnect);
    pair.host.latched.insert(kScancodeReturn);
    pair.Tick();
    for (auto& c : pair.side) {
        EXPECT_FALSE(c->active);
        EXPECT_FALSE(c->Process());
    }
}

// END MATCH during the weapon selection ends at the next tick and finishes the live Game's
// statistics, as there is no shadow yet.
TEST(RollbackPhases, EndMatchDuringSelectionFinishesTheLiveStatistics)
{
    HostedPair pair;
    RollbackController& host = *pair.side[0];
    int finished = 0;
    host.game.statsRecorder = std::make_shared<CountingStats>(&finished);
    pair.Tick();
    ASSERT_EQ(host.state, ControllerStateWeaponSelection);
    host.OnKey(RollbackController::kEscapeKey, true);
    pair.host.latched.insert(kScancodeDown);
    pair.Tick();
    pair.host.latched.insert(kScancodeReturn);
    pair.Tick();
    EXPECT_EQ(host.state, ControllerStateGameOver);
    EXPECT_EQ(host.fade, 0);
    EXPECT_EQ(pair.side[1]->state, ControllerStateGameOver);
    EXPECT_FALSE(host.Process());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(host.StatsGame(), &host.game);
}

// Game over keeps the match simulated and confirmed through the whole fade; the statistics
// come from the shadow, which followed every confirmed frame.
TEST(RollbackPhases, GameOverFadeKeepsSimulatingAndConfirming)
{
    HostedPair pair(1, 3);
    for (auto& c : pair.side) {
        c->game.settings->gameMode = GMGameOfTag;
        c->game.settings->timeToLose = 0;  // over after the first frame
    }
    ASSERT_TRUE(pair.RunUntilConfirmed(0));
    RollbackController& host = *pair.side[0];
    int finished = 0;
    ASSERT_NE(host.shadow.game, nullptr);
    host.shadow.game->statsRecorder = std::make_shared<CountingStats>(&finished);
    pair.Tick();
    ASSERT_EQ(host.state, ControllerStateGameOver);
    EXPECT_GE(host.fade, 170);
    int confirmedAtOver = host.queue.lastConfirmedFrame;
    int ticks = 0;
    while (pair.Tick() && ticks < 400) {
        ++ticks;
        ASSERT_EQ(host.state, ControllerStateGameOver);
    }
    EXPECT_GE(ticks, 170);
    EXPECT_GT(host.queue.lastConfirmedFrame, confirmedAtOver + 150);
    EXPECT_EQ(host.StatsGame(), host.shadow.game.get());
    EXPECT_EQ(host.shadow.frame, host.shadow.endFrame);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(pair.link->desyncDetected);
}

// The shadow runs over confirmed frames only, so it matches the live checksums frame by frame
// even while the live game rolls back; the recording holds one frame per confirmed frame.
TEST(RollbackPhases, ShadowFollowsConfirmedFramesAndIsRecorded)
{
    HostedPair pair(1, 4);
    for (auto& c : pair.side)
        c->game.settings->recordReplays = true;
    ASSERT_TRUE(pair.RunUntilConfirmed(0));
    RollbackController& client = *pair.side[1];
    EXPECT_NE(pair.host.replayName.find(" mp1.trp"), std::string::npos) << pair.host.replayName;
    // Both sides record through the one host; follow the client's.
    pair.host.replayFrames = 0;
    int startShadow = client.shadow.frame;
    for (int i = 0; i < 300; ++i) {
        pair.Tick();
        ASSERT_LE(client.shadow.frame, client.queue.lastConfirmedFrame);
        ASSERT_FALSE(client.shadow.mismatchLogged);
    }
    EXPECT_GT(client.rollbacks, 0u);
    EXPECT_EQ(client.shadow.frame, client.queue.lastConfirmedFrame);
    EXPECT_GT(client.shadow.frame, startShadow + 200);
    // On to the next frame of the checksum cadence.
    auto checked = [&] {
        RollbackSlot* s = client.ring.Available(client.shadow.frame);
        return s && s->hasChecksum && client.shadow.frame == client.queue.lastConfirmedFrame;
    };
    for (int i = 0; i < 100 && !checked(); ++i)
        pair.Tick();
    ASSERT_TRUE(checked());
    EXPECT_FALSE(client.shadow.mismatchLogged);
    EXPECT_EQ(client.shadow.game->ComputeChecksum(), client.ring.Available(client.shadow.frame)->checksum);
    // The host's and the client's writers both count into the host's total.
    EXPECT_EQ(pair.host.replayFrames,
              (client.shadow.frame - startShadow) + (pair.side[0]->shadow.frame - startShadow));
    // The live Game keeps no statistics of its own.
    EXPECT_EQ(dynamic_cast<NormalStatsRecorder*>(client.game.statsRecorder.get()), nullptr);
}

// Recording problems never stop the match.
TEST(RollbackPhases, RecordingFailuresAreReportedAndTheMatchGoesOn)
{
    for (bool failOpen : {true, false}) {
        HostedPair pair(1, 1);
        pair.host.failOpen = failOpen;
        pair.host.failWrite = !failOpen;
        for (auto& c : pair.side)
            c->game.settings->recordReplays = true;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(pair.RunUntilConfirmed(60));
        std::string err = testing::internal::GetCapturedStderr();
        if (failOpen)
            EXPECT_NE(err.find("[replay] failed to start recording: Could not write"), std::string::npos)
                << err;
        else
            EXPECT_NE(err.find("[replay] aborting recording at frame 1: disk full"), std::string::npos)
                << err;
        for (auto& c : pair.side) {
            EXPECT_EQ(c->shadow.writer, nullptr);
            EXPECT_NE(c->shadow.game, nullptr);
        }
    }
}

// While paused the overlay is drawn over the match; during play the re-simulation count.
TEST(RollbackPhases, DrawShowsTheCountAndThePauseTexts)
{
    HostedPair pair;
    // The bundled TC's font, for texts to draw.
    Common bundled;
    LoadTc(bundled, NodeFromNativePath(std::string(TOVAK_DATA_DIR) + "/TC/quarndell"));
    pair.common->font = bundled.font;
    ASSERT_TRUE(pair.RunUntilConfirmed(3));
    RollbackController& host = *pair.side[0];
    ScreenSurface surface;
    surface.Resize(320, 200);
    surface.LoadPalettes(*pair.common);
    auto drawn = [&] {
        surface.Clear();
        host.Draw(surface, false);
        int n = 0;
        for (uint32_t p : surface.bitmap.pixels)
            n += p != surface.bitmap.pixels[0] ? 1 : 0;
        return n;
    };
    int playing = drawn();
    host.OnKey(RollbackController::kEscapeKey, true);
    int paused = drawn();
    host.paused = false;
    host.pausedByPeer = true;
    int byPeer = drawn();
    host.pausedByPeer = false;
    host.waitingForPeer = true;
    int waiting = drawn();
    EXPECT_GT(playing, 0) << "the re-simulation count";
    EXPECT_GT(paused, playing);
    EXPECT_GT(byPeer, playing);
    EXPECT_GT(waiting, playing) << "the notice that the game waits for the other player";
    EXPECT_EQ(surface.fade, host.fade);
}

}  // namespace

namespace {

struct KeyCase {
    const char* name;
    std::vector<std::pair<int, bool>> keys;  // (control, pressed)
    uint32_t expect;
};

class RollbackKeys : public ::testing::TestWithParam<KeyCase> {};

// The own worm's key bindings become its input bits; dig holds left and right together.
TEST_P(RollbackKeys, OwnBindingsSetTheInputBits)
{
    const KeyCase& k = GetParam();
    HostedPair pair;
    for (int side = 0; side < 2; ++side) {
        RollbackController& c = *pair.side[size_t(side)];
        for (auto [control, pressed] : k.keys)
            c.OnKey(Key(control), pressed);
        EXPECT_EQ(c.localControls, k.expect) << "side " << side;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RollbackKeys,
    ::testing::Values(
        KeyCase{"Fire", {{Worm::FireKey, true}}, 1u << Worm::FireKey},
        KeyCase{"FireReleased", {{Worm::FireKey, true}, {Worm::FireKey, false}}, 0u},
        KeyCase{"DigHoldsLeftAndRight", {{7, true}}, (1u << Worm::Left) | (1u << Worm::Right)},
        KeyCase{"DigReleased", {{7, true}, {7, false}}, 0u},
        KeyCase{"DigReleasedKeepsHeldLeft", {{Worm::Left, true}, {7, true}, {7, false}}, 1u << Worm::Left},
        KeyCase{"RightReleasedUnderDig",
                {{7, true}, {Worm::Right, true}, {Worm::Right, false}},
                (1u << Worm::Left) | (1u << Worm::Right)},
        KeyCase{"UnboundKey", {{20, true}}, 0u}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RollbackKeysDevice, GamepadPlayerKeysDoNotDriveTheWorm)
{
    HostedPair pair;
    RollbackController& c = *pair.side[0];
    c.game.worms[0]->settings->inputDevice = 1;
    c.OnKey(Key(Worm::FireKey), true);
    EXPECT_EQ(c.localControls, 0u);
}

// A shadow that fell behind the ring is dropped; the statistics then come from the live Game.
TEST(RollbackPhases, ShadowBehindTheRingIsDropped)
{
    HostedPair pair;
    ASSERT_TRUE(pair.RunUntilConfirmed(30));
    RollbackController& c = *pair.side[0];
    ASSERT_NE(c.shadow.game, nullptr);
    c.shadow.frame = c.queue.lastConfirmedFrame - 12;
    pair.Tick();
    EXPECT_EQ(c.shadow.game, nullptr);
    EXPECT_EQ(c.StatsGame(), &c.game);
    EXPECT_TRUE(pair.RunUntilConfirmed(60)) << "the match goes on";
}

}  // namespace
