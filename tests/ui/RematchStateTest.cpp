// The rematch lobby between two real sessions over loopback: the screen drives one side, the
// test polls the other. Checked by the menu it shows and by pixels of the 320x200 screen.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <chrono>
#include <functional>
#include <thread>

#include "config/Settings.h"
#include "control/ControllerHost.h"
#include "game/Game.h"
#include "game/Worm.h"
#include "net/NetSession.h"
#include "platform/InputKeys.h"
#include "render/ScreenSurface.h"
#include "tc/Common.h"
#include "tests/net/NetTestSupport.h"
#include "ui/FileSelector.h"
#include "ui/GamePlayState.h"
#include "ui/ModalBox.h"
#include "ui/RematchState.h"

namespace {

enum : int { kScanEnter = 40, kScanEscape = 41, kScanDown = 81, kScanUp = 82 };

using nettest::BundledCommon;
using nettest::kTcDir;

// The same TC with a palette whose red channel is the colour index, so pixels tell colours.
std::shared_ptr<Common> IndexedCommon()
{
    auto copy = std::make_shared<Common>(*BundledCommon());
    for (int i = 0; i < 256; ++i) {
        copy->classicPalette[i] = {static_cast<std::uint8_t>(i), 1, 2, 0};
        copy->modernPalette[i] = {static_cast<std::uint8_t>(i), 3, 4, 0};
    }
    return copy;
}

uint16_t PortOf(const NetTransport& t) { return t.GetHost() ? t.GetHost()->address.port : 0; }

struct Lobby : ::testing::Test {
    ControllerHost neutral;
    std::shared_ptr<Settings> settings[2];
    std::shared_ptr<NetSession> session[2];
    std::unique_ptr<NetMatchController> finished[2];
    FrontEnd fe;
    ScreenSurface screen320, screen640;
    RematchState* lobby = nullptr;
    int self = 0;  // the side the screen drives

    void SetUp() override
    {
        SetControllerHost(&neutral);
        for (int i = 0; i < 2; ++i) {
            settings[i] = std::make_shared<Settings>();
            settings[i]->tc = "quarndell";
            settings[i]->recordReplays = false;
            session[i] =
                std::make_shared<NetSession>(BundledCommon(), settings[i], NodeFromNativePath(kTcDir));
        }
        ASSERT_TRUE(session[0]->HostLan(0));
        ASSERT_TRUE(session[1]->JoinLan("127.0.0.1", PortOf(session[0]->transport)));
        ASSERT_TRUE(PumpBoth([&] {
            return session[0]->state == NetSessionState::InGame &&
                   session[1]->state == NetSessionState::InGame;
        }));
        for (int i = 0; i < 2; ++i) {
            finished[i] = session[i]->TakeController();
            ASSERT_NE(finished[i], nullptr);
            finished[i]->CurrentGame()->worms[0]->kills = 3;
            finished[i]->CurrentGame()->worms[1]->kills = 7;
            session[i]->FinishMatch();
        }
        screen320.Resize(320, 200);
        screen640.Resize(640, 400);
        fe.screen320 = &screen320;
        fe.screen640 = &screen640;
        fe.common = IndexedCommon();
    }
    void TearDown() override { SetControllerHost(nullptr); }

    bool PumpBoth(const std::function<bool()>& done, int ms = 5000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            session[0]->Poll();
            session[1]->Poll();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // The screen for side `s`, on a front end holding that side's session and settings.
    void Open(int s)
    {
        self = s;
        fe.netSession = session[s];
        fe.settings = settings[s];
        fe.controller = std::shared_ptr<Controller>(std::move(finished[s]));
        fe.PushState(std::make_unique<RematchState>(*fe.controller->CurrentGame()));
        lobby = static_cast<RematchState*>(fe.Top());
    }

    void Press(int scancode) { fe.SetKey(static_cast<std::uint32_t>(ScancodeToKey(scancode)), true); }

    // One frame of the screen, then the other side's poll; the screen's result.
    bool Frame()
    {
        bool r = lobby->Update();
        session[1 - self]->Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return r;
    }
    bool FramesUntil(const std::function<bool()>& done, int ms = 5000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            if (!Frame() || done())
                return done();
        }
        return false;
    }

    int ColourAt(int x, int y) const
    {
        return int((screen320.bitmap.pixels[size_t(y * 320 + x)] >> 16) & 0xff);
    }
    // Pixels of `colour` in the rows y .. y + 7 between x0 and x1.
    int CountColour(int colour, int y, int x0 = 0, int x1 = 320) const
    {
        int n = 0;
        for (int yy = y; yy < y + 8; ++yy)
            for (int x = x0; x < x1; ++x)
                n += ColourAt(x, yy) == colour ? 1 : 0;
        return n;
    }
};

TEST_F(Lobby, ClientCannotChooseTheLevelAndShowsTheHostsChoice)
{
    Open(1);
    MenuItem* level = lobby->menu.FindItem(RematchState::kLevelId);
    ASSERT_NE(level, nullptr);
    EXPECT_FALSE(level->selectable);
    EXPECT_EQ(level->value, "\"RANDOM\"");
    EXPECT_EQ(lobby->menu.SelectedId(), RematchState::kReadyId);
    Press(kScanUp);
    Frame();
    EXPECT_NE(lobby->menu.SelectedId(), RematchState::kLevelId);

    session[0]->SetNextLevel(false, "Cavern.lev");
    ASSERT_TRUE(FramesUntil([&] { return settings[1]->levelFile == "Cavern.lev"; }));
    EXPECT_FALSE(settings[1]->randomLevel);
    Frame();
    EXPECT_EQ(level->value, "\"Cavern\"");
}

TEST_F(Lobby, HostCanSelectTheLevel)
{
    Open(0);
    EXPECT_TRUE(lobby->menu.FindItem(RematchState::kLevelId)->selectable);
    Press(kScanUp);
    Frame();
    EXPECT_EQ(lobby->menu.SelectedId(), RematchState::kLevelId);
}

// READY toggles: twice is not ready again, and the other side follows each change.
// The host opens the level selector from LEVEL; a new choice made there goes to the client when
// the lobby is back on top.
TEST_F(Lobby, HostsLevelChoiceReachesTheClient)
{
    fe.readRoot = NodeFromNativePath(TOVAK_DATA_DIR);
    fe.writeRoot = fe.readRoot;
    Open(0);
    settings[1]->randomLevel = true;
    Press(kScanUp);
    Frame();
    Press(kScanEnter);
    Frame();
    EXPECT_TRUE(lobby->levelChooserOpen);
    ASSERT_NE(fe.Top(), lobby);
    EXPECT_NE(dynamic_cast<LevelSelectorState*>(fe.Top()), nullptr);
    fe.stack.pop_back();  // the selector closes with a file chosen
    settings[0]->randomLevel = false;
    settings[0]->levelFile = "Pit.lev";
    Frame();
    EXPECT_FALSE(lobby->levelChooserOpen);
    EXPECT_EQ(lobby->menu.FindItem(RematchState::kLevelId)->value, "\"Pit\"");
    ASSERT_TRUE(FramesUntil([&] { return settings[1]->levelFile == "Pit.lev"; }));
    EXPECT_FALSE(settings[1]->randomLevel);
}

TEST_F(Lobby, ReadyTwiceIsNotReadyAgain)
{
    Open(1);
    MenuItem* ready = lobby->menu.FindItem(RematchState::kReadyId);
    EXPECT_EQ(ready->text, "READY UP");
    EXPECT_EQ(ready->color, 63);
    Press(kScanEnter);
    Frame();
    EXPECT_EQ(session[1]->localReady, 1);
    EXPECT_EQ(ready->text, "CANCEL");
    EXPECT_EQ(ready->color, 18);
    ASSERT_TRUE(FramesUntil([&] { return session[0]->remoteReady == 1; }));

    // The status lines: the client's line shows READY, the host's X.
    lobby->Draw();
    EXPECT_GT(CountColour(50, 40), 0) << "title";
    EXPECT_GT(CountColour(63, 78, 154), 0) << "client ready";
    EXPECT_EQ(CountColour(63, 68, 154), 0);
    EXPECT_GT(CountColour(18, 68, 154), 0) << "host not ready";

    Press(kScanEnter);
    Frame();
    EXPECT_EQ(session[1]->localReady, 0);
    EXPECT_EQ(ready->text, "READY UP");
    ASSERT_TRUE(FramesUntil([&] { return session[0]->remoteReady == 0; }));
}

TEST_F(Lobby, PeerLeavingShowsPeerDisconnected)
{
    Open(1);
    session[0]->Disconnect();
    ASSERT_TRUE(FramesUntil([&] { return fe.pendingState != nullptr; }));
    EXPECT_EQ(fe.netSession, nullptr);
    auto* box = dynamic_cast<InfoBoxState*>(fe.pendingState.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text, "PEER DISCONNECTED");
}

TEST_F(Lobby, EscapeDisconnectsAndLeaves)
{
    Open(0);
    Press(kScanEscape);
    EXPECT_FALSE(Frame());
    EXPECT_EQ(fe.netSession, nullptr);
    EXPECT_EQ(session[0]->state, NetSessionState::Idle);
}

// Both ready: the host starts the rematch; the client's screen takes the new controller and
// hands over to the game play screen.
TEST_F(Lobby, BothReadyStartsTheNextMatch)
{
    Open(1);
    Controller* old = fe.controller.get();
    Press(kScanEnter);
    Frame();
    ASSERT_TRUE(FramesUntil([&] { return session[0]->remoteReady == 1; }));
    session[0]->ToggleReady();
    ASSERT_TRUE(FramesUntil([&] { return fe.pendingState != nullptr; }));
    EXPECT_NE(dynamic_cast<GamePlayState*>(fe.pendingState.get()), nullptr);
    ASSERT_NE(fe.controller, nullptr);
    EXPECT_NE(fe.controller.get(), old);
    EXPECT_EQ(session[1]->ActiveController(), fe.controller.get());
}

TEST_F(Lobby, ScoreLineShowsNamesAndKills)
{
    Open(0);
    const Game& g = *fe.controller->CurrentGame();
    std::string expected = g.worms[0]->settings->name + "  3 - 7  " + g.worms[1]->settings->name;
    EXPECT_EQ(lobby->scoreLine, expected);
    lobby->Draw();
    EXPECT_GT(CountColour(7, 54), 0);
}

}  // namespace
