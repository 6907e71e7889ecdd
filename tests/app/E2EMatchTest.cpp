// The whole program in-process and headless: start-up with a temporary config root holding the
// bundled TC, the main menu, the weapon selection, a two-player match with one life each driven
// by scripted key events until game over, the statistics screen, back to the main menu, the
// recorded replay played from the replay selector (in two views or the single whole-level
// view) and its statistics, quit, and the settings file written at exit.
// The loop's clock is replaced by one that never waits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <unistd.h>

#include "app/FrontEnd.h"
#include "app/Startup.h"
#include "config/Settings.h"
#include "control/LocalController.h"
#include "game/Worm.h"
#include "platform/Events.h"
#include "platform/InputKeys.h"
#include "platform/Video.h"
#include "render/ScreenSurface.h"
#include "ui/GamePlayState.h"
#include "ui/MainMenu.h"
#include "ui/ModalBox.h"

#include "tests/control/ReplayTestSupport.h"

namespace fs = std::filesystem;

namespace {

enum class Phase { FirstMenu, Selection, Play, BackToMenu, Replays, Replay, AfterReplay, Done };

struct Script {
    Phase phase = Phase::FirstMenu;
    int frame = 0;
    int phaseFrame = 0;
    std::uint64_t now = 0;
    bool sawSelection = false, sawPlay = false, sawGameOver = false, sawStats = false, sawSecondMenu = false;
    bool sawReplay = false, sawReplayEnd = false;
    int selectionStep = 0;
    bool handHit = false;
    int handHitFrame = 800;      // play frame of the direct hit, should the match still run
    bool sawLevelLayer = false;  // the spectator window showed its own level picture
    fs::path cutReplayFolder;    // when set, the tail of the recorded replay is cut off before it is played

    static int Scancode(std::uint32_t code)
    {
        return code < static_cast<std::uint32_t>(kKeyCount) ? kKeyTable[code].scancode : 0;
    }
    static void Tap(int scancode)
    {
        platform::PushEvent(platform::MakeKeyEvent(true, scancode));
        platform::PushEvent(platform::MakeKeyEvent(false, scancode));
    }
    static void Hold(int scancode, bool down) { platform::PushEvent(platform::MakeKeyEvent(down, scancode)); }

    void Enter(Phase p)
    {
        phase = p;
        phaseFrame = 0;
    }

    // The statistics screen follows a match (the only other screen on these roads): what the
    // main window shows is checked once it is up, then Return leaves it.
    int statsFrames = 0;
    std::vector<bool> statsShownBright;     // one per statistics screen seen
    std::vector<bool> statsSpectatorShown;  // the same, for the spectator window when open
    void LeaveStats(AppFrontEnd& fe, AppState* top)
    {
        if (!top || dynamic_cast<GamePlayState*>(top) || dynamic_cast<MainMenuState*>(top)) {
            statsFrames = 0;
            return;
        }
        sawStats = true;
        ++statsFrames;
        if (statsFrames == 3) {
            statsShownBright.push_back(PresentedAtFullBrightness(fe));
            if (fe.spectatorRenderer)
                statsSpectatorShown.push_back(SpectatorShowsTheLevel(fe));
        }
        if (statsFrames >= 5 && statsFrames % 30 == 5)
            Tap(40);
    }

    // The spectator window as presented shows the match's level, not a black screen with
    // pieces of the HUD: most of its pixels are lit.
    // The information box after a cut replay: the spectator window is checked as for the
    // statistics, then Return closes the box.
    int boxFrames = 0;
    std::string boxText;
    std::vector<bool> boxSpectatorShown;
    void CloseBox(AppFrontEnd& fe, InfoBoxState& box)
    {
        boxText = box.text;
        if (++boxFrames == 3 && fe.spectatorRenderer)
            boxSpectatorShown.push_back(SpectatorShowsTheLevel(fe));
        if (boxFrames >= 5 && boxFrames % 30 == 5)
            Tap(40);
    }

    // The replay's records lose their last bytes (the file stays a whole compressed stream).
    static void CutTail(const fs::path& folder)
    {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() != ".trp")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            replaytest::Bytes packed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            in.close();
            replaytest::Bytes plain = replaytest::Decompress(packed);
            plain.resize(plain.size() - std::min<std::size_t>(plain.size() / 2, 1000));
            packed = replaytest::Compress(plain);
            std::ofstream(entry.path(), std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(packed.data()),
                       static_cast<std::streamsize>(packed.size()));
        }
    }

    static bool SpectatorShowsTheLevel(AppFrontEnd& fe)
    {
        std::vector<std::uint32_t> px;
        int w = 0, h = 0;
        if (!platform::ReadPixels(fe.spectatorRenderer, px, w, h) || px.empty())
            return false;
        std::size_t lit = 0;
        for (std::uint32_t p : px)
            lit += (p & 0xFFFFFFu) != 0;
        return lit * 2 > px.size();
    }

    // The main window's pixels as presented are the 320x200 screen at scale 2, unfaded, and the
    // screen holds the statistics' text (colour 7 of its palette).
    static bool PresentedAtFullBrightness(AppFrontEnd& fe)
    {
        std::vector<std::uint32_t> px;
        int w = 0, h = 0;
        const ScreenSurface& s = *fe.screen320;
        if (!platform::ReadPixels(fe.mainRenderer, px, w, h) || w != 640 || h != 400)
            return false;
        int text = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                std::uint32_t screen = s.bitmap.pixels[static_cast<std::size_t>(y * s.bitmap.pitch + x)];
                if (px[static_cast<std::size_t>(2 * y * w + 2 * x)] != screen)
                    return false;
                text += screen == s.palette32[7];
            }
        return text > 200;
    }

    void operator()(AppFrontEnd& fe)
    {
        if (frame == 0) {
            // A clock that never waits: each delay jumps to the deadline.
            now = fe.lastFrameTicks;
            fe.clock.ticks = [this] { return now; };
            fe.clock.delay = [this](std::uint32_t ms) { now += ms; };
        }
        ++frame;
        ++phaseFrame;
        if (frame > 15000) {  // give up: the test fails on the phase reached
            platform::Event quit;
            quit.type = platform::EventType::Quit;
            platform::PushEvent(quit);
            return;
        }
        auto* local = dynamic_cast<LocalController*>(fe.controller.get());
        AppState* top = fe.Top();
        const Settings& settings = *fe.settings;
        switch (phase) {
        case Phase::FirstMenu:
            // Wait for the menu to fade in, then F1: new game.
            if (dynamic_cast<MainMenuState*>(top) && fe.screen320->fade >= 32 && phaseFrame > 40) {
                Tap(58);
                Enter(Phase::Selection);
            }
            break;
        case Phase::Selection:
            if (!local || !dynamic_cast<GamePlayState*>(top))
                break;
            if (local->state == ControllerStatePlaying) {
                sawSelection = true;
                Enter(Phase::Play);
                break;
            }
            if (local->state != ControllerStateWeaponSelection)
                break;
            // Both players: down six times to "Done", then fire; a tap every fourth frame.
            if (phaseFrame > 40 && phaseFrame % 4 == 0 && selectionStep < 8) {
                for (int p = 0; p < 2; ++p) {
                    const auto& ws = *settings.worms[static_cast<std::size_t>(p)];
                    Tap(Scancode(selectionStep < 6 ? ws.controlsEx[1] : ws.controlsEx[4]));
                }
                ++selectionStep;
            }
            break;
        case Phase::Play: {
            if (!local)
                break;
            if (fe.levelTextureWidth > 0 && fe.spectatorPartialUpload)
                sawLevelLayer = true;
            if (local->state == ControllerStateGameOver) {
                sawPlay = true;
                sawGameOver = true;
                for (int p = 0; p < 2; ++p) {
                    const auto& ws = *settings.worms[static_cast<std::size_t>(p)];
                    Hold(Scancode(ws.controlsEx[1]), false);
                }
                Enter(Phase::BackToMenu);
                break;
            }
            // The worms spawn, aim down at their own feet and keep firing, changing weapons
            // now and then. Should the weapons of the TC not end the match, the last hit is
            // dealt by hand so the rest of the road is still walked.
            if (phaseFrame == handHitFrame) {
                handHit = true;
                local->game.DamageWorm(*local->game.worms[1], 100000, 0);
            }
            for (int p = 0; p < 2; ++p) {
                const auto& ws = *settings.worms[static_cast<std::size_t>(p)];
                if (phaseFrame == 1)
                    Hold(Scancode(ws.controlsEx[1]), true);
                if (phaseFrame > 60 && phaseFrame % 6 == 0)
                    Tap(Scancode(ws.controlsEx[4]));
                if (phaseFrame % 400 == 399) {
                    Hold(Scancode(ws.controlsEx[5]), true);
                    Tap(Scancode(ws.controlsEx[2]));
                    Hold(Scancode(ws.controlsEx[5]), false);
                }
            }
            break;
        }
        case Phase::BackToMenu:
            LeaveStats(fe, top);
            if (dynamic_cast<MainMenuState*>(top) && fe.screen320->fade >= 32 && phaseFrame > 40) {
                sawSecondMenu = true;
                if (!cutReplayFolder.empty())
                    CutTail(cutReplayFolder);
                Tap(60);  // F3: the replays
                Enter(Phase::Replays);
            }
            break;
        case Phase::Replays:
            // The selector opens at the "Replays" folder: Enter goes in, Enter plays the file.
            if (fe.controller && fe.controller->IsReplay() && dynamic_cast<GamePlayState*>(top)) {
                sawReplay = true;
                Enter(Phase::Replay);
            } else if (phaseFrame % 30 == 0) {
                Tap(40);
            }
            break;
        case Phase::Replay:
            if (!dynamic_cast<GamePlayState*>(top)) {
                sawReplayEnd = true;
                Enter(Phase::AfterReplay);
            }
            break;
        case Phase::AfterReplay:
            if (auto* box = dynamic_cast<InfoBoxState*>(top))
                CloseBox(fe, *box);
            else
                LeaveStats(fe, top);
            if (dynamic_cast<MainMenuState*>(top) && phaseFrame > 10) {
                platform::Event quit;
                quit.type = platform::EventType::Quit;
                platform::PushEvent(quit);
                Enter(Phase::Done);
            }
            break;
        case Phase::Done: break;
        }
    }
};

struct Variant {
    const char* name;
    bool spectatorWindow;
    bool botOpponent;         // player 2 is the simple bot, with its weapons drawn at random
    bool singleScreenReplay;  // the replay is shown in the single whole-level view
    bool cutReplay = false;   // the replay's file ends inside its records: a box follows it
};

struct E2EFixture : ::testing::TestWithParam<Variant> {
    fs::path root;
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("tovak-e2e-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "Setups");
        fs::copy(fs::path(TOVAK_DATA_DIR) / "TC", root / "TC", fs::copy_options::recursive);
        fs::copy(fs::path(TOVAK_DATA_DIR) / "Resources", root / "Resources", fs::copy_options::recursive);
        Settings s;
        s.lives = 1;
        s.recordReplays = true;
        s.spectatorWindow = GetParam().spectatorWindow;
        s.singleScreenReplay = GetParam().singleScreenReplay;
        if (GetParam().botOpponent) {
            s.worms[1]->controller = 1;
            s.worms[1]->health = 100;
            s.selectBotWeapons = 0;
        }
        s.maxSpectatorRenderHeight = 0;
        for (int p = 0; p < 2; ++p)
            s.worms[static_cast<std::size_t>(p)]->health = 1;
        std::ofstream(root / "Setups" / "tovak.cfg") << WriteSettingsToml(s);
        platform::ClearPushedEvents();
    }
    void TearDown() override
    {
        FrontEndFrameScript() = nullptr;
        platform::ClearPushedEvents();
        fs::remove_all(root);
    }
};

TEST_P(E2EFixture, MenuSelectionMatchGameOverMenuQuit)
{
    Script script;
    if (GetParam().botOpponent)
        script.handHitFrame = 6000;  // the bot should win long before
    if (GetParam().cutReplay)
        script.cutReplayFolder = root / "Replays";
    FrontEndFrameScript() = [&script](AppFrontEnd& fe) { script(fe); };
    fs::remove(root / "Setups" / "tovak.cfg.bad");
    std::string rootText = root.string();
    char arg0[] = "tovak";
    char arg1[] = "--config-root";
    char* argv[] = {arg0, arg1, rootText.data(), nullptr};
    // The settings file on disk before the run, to see that exit writes it again.
    fs::file_time_type before = fs::last_write_time(root / "Setups" / "tovak.cfg");
    fs::last_write_time(root / "Setups" / "tovak.cfg", before - std::chrono::hours(1));

    int rc = RunApplication(3, argv);

    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(script.sawSelection) << "frames " << script.frame;
    EXPECT_TRUE(script.sawGameOver) << "frames " << script.frame;
    EXPECT_TRUE(script.sawStats) << "frames " << script.frame;
    EXPECT_TRUE(script.sawSecondMenu) << "frames " << script.frame;
    EXPECT_TRUE(script.sawReplay) << "frames " << script.frame;
    EXPECT_TRUE(script.sawReplayEnd) << "frames " << script.frame;
    EXPECT_EQ(script.phase, Phase::Done);
    // After the match and after its replay, in any view, the statistics are shown at full
    // brightness, and a spectator window shows the level of the match under its HUD.
    // A cut replay ends in an information box over which the spectator window still shows
    // the match.
    const std::size_t statsScreens = GetParam().cutReplay ? 1 : 2;
    EXPECT_EQ(script.statsShownBright, std::vector<bool>(statsScreens, true));
    EXPECT_EQ(script.statsSpectatorShown,
              std::vector<bool>(GetParam().spectatorWindow ? statsScreens : 0, true));
    if (GetParam().cutReplay) {
        EXPECT_NE(script.boxText.find(" in replay: "), std::string::npos) << script.boxText;
        EXPECT_EQ(script.boxSpectatorShown, std::vector<bool>(GetParam().spectatorWindow ? 1 : 0, true));
    }
    if (script.handHit)
        std::printf("note: the match was ended by a direct hit\n");
    EXPECT_GT(fs::last_write_time(root / "Setups" / "tovak.cfg"), before - std::chrono::hours(1));
    Settings saved;
    std::ifstream in(root / "Setups" / "tovak.cfg");
    std::stringstream text;
    text << in.rdbuf();
    ReadSettingsToml(saved, text.str());
    EXPECT_EQ(saved.lives, 1);
    EXPECT_EQ(saved.worms[0]->health, 1);
    EXPECT_EQ(saved.spectatorWindow, GetParam().spectatorWindow);
    // The match was recorded into "Replays".
    int replays = 0;
    if (fs::exists(root / "Replays"))
        for (const auto& entry : fs::directory_iterator(root / "Replays"))
            if (entry.path().extension() == ".trp" && fs::file_size(entry.path()) > 0)
                ++replays;
    EXPECT_EQ(replays, 1);
    EXPECT_EQ(script.sawLevelLayer, GetParam().spectatorWindow);
}

INSTANTIATE_TEST_SUITE_P(
    Matches, E2EFixture,
    ::testing::Values(Variant{"TwoPlayers", false, false, false},
                      Variant{"BotWithSpectatorWindow", true, true, false},
                      Variant{"SingleScreenReplay", false, false, true},
                      Variant{"SingleScreenReplayWithSpectatorWindow", true, false, true},
                      Variant{"CutReplayWithSpectatorWindow", true, false, false, true},
                      Variant{"CutSingleScreenReplayWithSpectatorWindow", true, false, true, true}),
    [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

}  // namespace
