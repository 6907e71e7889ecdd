// The game play screen over a bare front end and a scripted controller.
#include "ui/GamePlayState.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "control/Controller.h"
#include "game/Game.h"
#include "game/SoundPlayer.h"
#include "game/Stats.h"
#include "tc/Common.h"
#include "platform/Events.h"
#include "render/ScreenSurface.h"
#include "ui/ModalBox.h"

namespace {

// The counters and vectors log what the screen calls, while `endAfter`, `over`, `weaponSelection`
// and `statsGame` are set by a test to choose the answers the screen gets back.
class ScriptedController : public Controller {
public:
    bool IsReplay() override { return false; }
    void OnKey(int key, bool pressed) override { keys.emplace_back(key, pressed); }
    void Unfocus() override { ++unfocused; }
    void Focus() override { ++focused; }
    // The count goes up before the comparison. With `endAfter` at 3 the answers are 1 < 3 true, 2
    // < 3 true and 3 < 3 false, and with `endAfter` at 1 the very first call ends the match.
    bool Process() override { return ++ticks < endAfter; }
    void Draw(ScreenSurface& surface, bool spectator) override
    {
        // Marks pixel 0 so the test sees that the screen was cleared first.
        drawn.push_back(spectator ? 640 : 320);
        // The expected clear value depends on the surface: fully transparent 0 when
        // `spectatorActive` is set, otherwise the surface's own palette entry 0.
        std::uint32_t cleared = surface.spectatorActive ? 0u : surface.palette32[0];
        // Checking the first and the last pixel catches a clear that stops short. An empty bitmap
        // is recorded as not cleared, and testing for it first keeps the pixel reads in range.
        sawCleared.push_back(!surface.bitmap.pixels.empty() && surface.bitmap.pixels[0] == cleared &&
                             surface.bitmap.pixels.back() == cleared);
        if (!surface.bitmap.pixels.empty())
            surface.bitmap.pixels[0] = 0xFFABCDEFu;
    }
    bool IsRunning() override { return !over; }
    void Deactivate() override { ++deactivated; }
    bool InWeaponSelection() override { return weaponSelection; }
    Level* CurrentLevel() override { return nullptr; }
    Game* CurrentGame() override { return nullptr; }
    Game* StatsGame() override { return statsGame; }
    void SwapLevel(Level&) override {}

    // Not owned here. `FinishedMatch::Finish` points it at the game held by the fixture, so it
    // must be set again whenever that game is replaced.
    Game* statsGame = nullptr;
    int deactivated = 0;
    int endAfter = 3;  // Process answers true this many times minus one
    int ticks = 0, focused = 0, unfocused = 0;
    bool weaponSelection = false;
    bool over = true;  // the match ended, rather than being left for the menu
    std::vector<int> drawn;
    std::vector<bool> sawCleared;
    std::vector<std::pair<int, bool>> keys;
};

// Records what the screen asks of the front end.
class RecordingFrontEnd : public FrontEnd {
public:
    void ProcessEvent(const platform::Event& e, Controller* c) override
    {
        // Only the scancode is kept, so a press and a release of one key would leave the same
        // entry.
        events.push_back(e.scancode);
        controllers.push_back(c);
    }
    void UpdateSpectatorScreenSize(bool full) override { fullSizes.push_back(full); }
    bool SpectatorScreenShown() const override { return spectatorShown; }
    bool spectatorShown = true;
    std::vector<int> events;
    std::vector<Controller*> controllers;
    std::vector<bool> fullSizes;
};

// `ctl` and `play` are plain observers of objects that `fe` owns. The surfaces are declared before
// `fe`, so they are destroyed after it and its raw screen pointers stay valid for its whole life.
struct GamePlayFixture : ::testing::Test {
    ScreenSurface s320, s640;
    RecordingFrontEnd fe;
    ScriptedController* ctl = nullptr;
    GamePlayState* play = nullptr;

    void SetUp() override
    {
        s320.Resize(320, 200);
        s640.Resize(640, 400);
        // Opaque black differs from the transparent 0, which lets `ScriptedController::Draw` tell
        // the two kinds of clearing apart.
        s320.palette32[0] = 0xFF000000u;
        s640.palette32[0] = 0xFF000000u;
        fe.screen320 = &s320;
        fe.screen640 = &s640;
        fe.currentScreen = &s320;
        auto c = std::make_shared<ScriptedController>();
        ctl = c.get();
        fe.controller = c;
        auto p = std::make_unique<GamePlayState>(GamePlayNetwork{});  // hooks set per test
        // The raw pointer has to be taken before the move on the next line, which leaves `p`
        // empty.
        play = p.get();
        // The push comes last because it already focuses the controller, so the controller and the
        // screens must be in place by then.
        fe.PushState(std::move(p));
    }
};

TEST_F(GamePlayFixture, EnterFocusesAndEventsGoToTheController)
{
    // No call in this test causes the focus; it happened when `SetUp` pushed the state.
    EXPECT_EQ(ctl->focused, 1);
    EXPECT_FALSE(play->UsesMenuPalette());
    EXPECT_FALSE(play->ShowsStateBelow());
    play->OnEvent(platform::MakeKeyEvent(true, 44));
    ASSERT_EQ(fe.events, std::vector<int>{44});
    EXPECT_EQ(fe.controllers[0], ctl);
}

TEST_F(GamePlayFixture, RunsOneTickPerUpdateUntilTheControllerIsDone)
{
    EXPECT_TRUE(play->Update());
    EXPECT_TRUE(play->Update());
    EXPECT_FALSE(play->Update());  // back to the menu: nothing queued
    EXPECT_EQ(ctl->ticks, 3);
    EXPECT_EQ(fe.pendingState, nullptr);
}

TEST_F(GamePlayFixture, PendingNoticeIsShownInABoxAtTheEnd)
{
    ctl->endAfter = 1;
    // Starting on the wide screen makes the switch back visible at the end of the test.
    fe.currentScreen = &s640;  // a replay in the single whole-level view
    fe.pendingNotice = "Error starting replay recording: disk full";
    EXPECT_FALSE(play->Update());
    EXPECT_TRUE(fe.pendingNotice.empty());
    auto* box = dynamic_cast<InfoBoxState*>(fe.pendingState.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text, "Error starting replay recording: disk full");
    // The box sits at the centre of the 320 by 200 screen: 320 / 2 = 160 and 200 / 2 = 100.
    // Centring on `s640` would have given 320 and 200.
    EXPECT_EQ(box->x, 160);
    EXPECT_EQ(box->y, 100);
    EXPECT_TRUE(box->resetPalette);
    EXPECT_EQ(fe.currentScreen, &s320) << "the box is drawn on the screen the main window shows";
}

TEST_F(GamePlayFixture, DrawClearsBothScreensAndSizesTheSpectatorOne)
{
    for (bool selection : {false, true}) {
        ctl->weaponSelection = selection;
        // A stale colour that matches neither clear value, so the controller's check passes only
        // if this pass really cleared the screen.
        s320.bitmap.pixels[0] = 0x12345678u;
        s640.bitmap.pixels[0] = 0x12345678u;
        play->Draw();
    }
    EXPECT_EQ(ctl->drawn, (std::vector<int>{320, 640, 320, 640}));
    EXPECT_EQ(ctl->sawCleared, (std::vector<bool>{true, true, true, true}));
    // One size request per draw, equal to the weapon selection flag of that pass.
    EXPECT_EQ(fe.fullSizes, (std::vector<bool>{false, true}));
}

TEST_F(GamePlayFixture, SpectatorScreenIsNotDrawnWhileNoWindowShowsIt)
{
    fe.spectatorShown = false;
    s640.bitmap.pixels[0] = 0x12345678u;
    for (bool selection : {false, true}) {
        ctl->weaponSelection = selection;
        play->Draw();
    }
    EXPECT_EQ(ctl->drawn, (std::vector<int>{320, 320}));
    EXPECT_TRUE(fe.fullSizes.empty());
    EXPECT_EQ(s640.bitmap.pixels[0], 0x12345678u) << "left as it was";
}

TEST_F(GamePlayFixture, BoxAfterTheMatchKeepsTheSpectatorScreenWhileAWindowShowsIt)
{
    ctl->endAfter = 1;
    fe.pendingNotice = "EOF in replay: end of stream";
    // Starts from black so that the value 32 at the end must have been set along the way.
    s640.fade = 0;  // the match faded out
    EXPECT_FALSE(play->Update());
    ASSERT_NE(dynamic_cast<InfoBoxState*>(fe.pendingState.get()), nullptr);
    AppState& box = *fe.pendingState;
    // The box is only pending and was never pushed, so the test links it to the front end by hand
    // before drawing it.
    box.frontEnd = &fe;
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        fe.spectatorShown = shown;
        // Emptied on each pass so the comparison sees that pass alone: nothing while hidden, then
        // a single 640 draw and no 320 draw by the controller.
        ctl->drawn.clear();
        box.Draw();
        EXPECT_EQ(ctl->drawn, shown ? std::vector<int>{640} : std::vector<int>{});
    }
    EXPECT_EQ(s640.fade, 32) << "the last picture at full brightness";
}

TEST_F(GamePlayFixture, SpectatorScreenOverItsLevelPictureIsClearedTransparent)
{
    s640.spectatorActive = true;
    // Every pixel gets an opaque colour, so both ends of the bitmap must have been rewritten as 0
    // for the check to pass.
    s640.bitmap.pixels.assign(s640.bitmap.pixels.size(), 0xFF102030u);
    play->Draw();
    EXPECT_EQ(ctl->sawCleared, (std::vector<bool>{true, true}));
}

// Stands for a network session: the screen only tests the pointer and drops it (the hooks
// stand for everything else), so no session is made.
std::shared_ptr<NetSession> SomeSession()
{
    static int token;
    // The pointer is non-null but must not be dereferenced, since only an int lies behind it. The
    // empty deleter is needed because static storage must not be deleted.
    return std::shared_ptr<NetSession>(reinterpret_cast<NetSession*>(&token), [](NetSession*) {});
}

// A finished match with a statistics recorder that saw `frames` frames, and a network hook set
// that logs what the screen asks of it.
struct FinishedMatch : GamePlayFixture {
    std::shared_ptr<Common> common = std::make_shared<Common>();
    std::shared_ptr<Settings> settings = std::make_shared<Settings>();
    std::unique_ptr<Game> game;
    std::vector<std::string> calls;

    // May be called repeatedly in one test. Assigning `game` frees the previous one, which leaves
    // `ctl->statsGame` stale until it is set again below.
    void Finish(std::uint32_t frames, bool withRematch)
    {
        game = std::make_unique<Game>(common, settings, std::make_shared<NullSoundPlayer>(), false, 1u);
        auto rec = std::make_shared<NormalStatsRecorder>();
        rec->frame = frames;
        game->statsRecorder = rec;
        ctl->statsGame = game.get();
        ctl->endAfter = 1;
        play->network.finishMatch = [this](FrontEnd&) { calls.push_back("finish"); };
        play->network.makeStats = [this](FrontEnd&, Game& g, bool net) {
            // The entry also shows which game was handed over: anything but the fixture's game
            // adds " other" and fails the comparison.
            calls.push_back(std::string("stats") + (net ? " net" : "") + (&g == game.get() ? "" : " other"));
            return std::unique_ptr<AppState>(new GamePlayState(GamePlayNetwork{}));
        };
        if (withRematch)
            play->network.makeRematch = [this](FrontEnd&, Game&) {
                calls.push_back("rematch");
                return std::unique_ptr<AppState>(new GamePlayState(GamePlayNetwork{}));
            };
    }
};

TEST_F(FinishedMatch, StatisticsFollowOnlyARecordedMatch)
{
    struct Case {
        const char* name;
        std::uint32_t frames;
        bool network;
        std::vector<std::string> calls;
        bool replaced;
        // Rows that leave this out describe a match that ended; only the Escape row sets it to
        // false.
        bool over = true;
    };
    const Case cases[] = {
        {"local match", 10, false, {"stats"}, true},
        {"network match finishes the session first", 10, true, {"finish", "stats net"}, true},
        {"nothing recorded: straight back to the menu", 0, false, {}, false},
        {"left with Escape: back to the menu, no statistics", 10, false, {}, false, false},
    };
    for (const Case& c : cases) {
        calls.clear();
        // An earlier row may have queued a statistics state, which would otherwise be mistaken for
        // this row's result.
        fe.pendingState.reset();
        ctl->ticks = 0;
        ctl->over = c.over;
        Finish(c.frames, false);
        fe.netSession = c.network ? SomeSession() : nullptr;
        EXPECT_FALSE(play->Update()) << c.name;
        EXPECT_EQ(calls, c.calls) << c.name;
        EXPECT_EQ(fe.pendingState != nullptr, c.replaced) << c.name;
    }
}

TEST_F(FinishedMatch, NetworkMatchWithoutStatisticsGoesToTheLobbyOrEndsTheSession)
{
    Finish(0, true);
    fe.netSession = SomeSession();
    EXPECT_FALSE(play->Update());
    // The order matters: the lobby is made before the session is finished.
    EXPECT_EQ(calls, (std::vector<std::string>{"rematch", "finish"}));
    ASSERT_NE(fe.pendingState, nullptr);

    // Without a lobby the session is ended and both screens are cleared.
    calls.clear();
    fe.pendingState.reset();
    ctl->ticks = 0;
    play->network.makeRematch = [](FrontEnd&, Game&) { return std::unique_ptr<AppState>(); };
    s320.bitmap.pixels[5] = 0x12345678u;
    EXPECT_FALSE(play->Update());
    EXPECT_EQ(fe.netSession, nullptr);
    EXPECT_EQ(fe.pendingState, nullptr);
    EXPECT_EQ(s320.bitmap.pixels[5], s320.palette32[0]);
}

TEST_F(FinishedMatch, ProgramStatisticsScreenGetsItsKeys)
{
    Finish(10, false);
    // Uses the program's own hooks in place of the logging ones that `Finish` installed.
    GamePlayNetwork program = DefaultGamePlayNetwork();
    std::unique_ptr<AppState> stats = program.makeStats(fe, *game, false);
    ASSERT_NE(stats, nullptr);
    stats->frontEnd = &fe;
    stats->OnEvent(platform::MakeKeyEvent(true, 40));
    EXPECT_EQ(fe.events, std::vector<int>{40});  // the key reaches the front end's key state
    EXPECT_FALSE(stats->UsesMenuPalette());
}

TEST_F(GamePlayFixture, LostPeerEndsTheMatchWithABox)
{
    std::string answer = "PEER DISCONNECTED";
    // Captured by reference, so clearing `answer` later changes what the same hook returns.
    play->network.poll = [&answer](FrontEnd&) { return answer; };
    fe.netSession = SomeSession();
    EXPECT_FALSE(play->Update());
    EXPECT_EQ(ctl->deactivated, 1);
    EXPECT_EQ(ctl->ticks, 0);  // no frame of the match ran
    auto* box = dynamic_cast<InfoBoxState*>(fe.pendingState.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text, "PEER DISCONNECTED");
    // A session that answers nothing lets the match go on.
    answer.clear();
    fe.pendingState.reset();
    // Still at zero ticks, the controller now counts to 1, which is below 3, and the match goes
    // on.
    EXPECT_TRUE(play->Update());
}

}  // namespace
