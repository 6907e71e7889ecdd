// The whole program in-process and headless, driven by synthetic key events as a player would:
// Escape during play, key presses that must not act again on the next screen, and a match whose
// replay cannot be recorded. The loop's clock is replaced by one that never waits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include <unistd.h>

#include "app/FrontEnd.h"
#include "app/Startup.h"
#include "config/Settings.h"
#include "control/LocalController.h"
#include "control/ReplayController.h"
#include "control/ReplayFile.h"
#include "fs/FileSystem.h"
#include "game/Game.h"
#include "game/SoundPlayer.h"
#include "game/Worm.h"
#include "io/Stream.h"
#include "platform/Events.h"
#include "platform/InputKeys.h"
#include "render/Font.h"
#include "render/ScreenSurface.h"
#include "tc/Common.h"
#include "ui/FileSelector.h"
#include "ui/GamePlayState.h"
#include "ui/MainMenu.h"
#include "ui/Menu.h"
#include "ui/ProgramMenus.h"
#include "ui/StatsScreen.h"

namespace fs = std::filesystem;

namespace {

// Scancodes, the form MakeKeyEvent takes. Player bindings hold key codes instead, which Scancode
// below converts.
enum : int {
    kScanEnter = 40,
    kScanEscape = 41,
    kScan0 = 39,
    kScanLeft = 80,
    kScanUp = 82,
    kScanDown = 81,
    kScanF1 = 58,
    kScanF3 = 60,
    kScanF7 = 64
};

// Queues the press and the release together, with no frame between them, so the screen under test
// has to react to the key-down event itself rather than to a key still held later.
void Tap(int scancode)
{
    platform::PushEvent(platform::MakeKeyEvent(true, scancode));
    platform::PushEvent(platform::MakeKeyEvent(false, scancode));
}

// A binding is an index into kKeyTable. A code at or above kKeyCount gives 0 instead of reading
// past the end of the table.
int Scancode(std::uint32_t code)
{
    return code < static_cast<std::uint32_t>(kKeyCount) ? kKeyTable[code].scancode : 0;
}

// Ends the program through its event queue, so RunApplication takes its own way out and returns an
// exit code the test can check.
void Quit()
{
    platform::Event quit;
    quit.type = platform::EventType::Quit;
    platform::PushEvent(quit);
}

// A config root holding the bundled TC and the given settings.
struct RoadFixture : ::testing::Test {
    // The process id keeps test programs running at the same time apart. Tests within one process
    // share the path, so SetUp and TearDown both empty it.
    fs::path root;
    // Change these before calling Run, which writes them to the config file once; later changes do
    // not reach the program.
    Settings settings;

    void SetUp() override
    {
        root = fs::temp_directory_path() / ("tovak-roads-" + std::to_string(::getpid()));
        // A folder left by an earlier run would make the copies below fail, since fs::copy reports
        // an error when a target file already exists.
        fs::remove_all(root);
        fs::create_directories(root / "Setups");
        fs::copy(fs::path(TOVAK_DATA_DIR) / "TC", root / "TC", fs::copy_options::recursive);
        fs::copy(fs::path(TOVAK_DATA_DIR) / "Resources", root / "Resources", fs::copy_options::recursive);
        settings.recordReplays = false;
        settings.spectatorWindow = false;
        // The event queue outlives a test, so leftovers of the previous one would be read as this
        // program's first input.
        platform::ClearPushedEvents();
    }
    void TearDown() override
    {
        // The script refers to locals of Run that are gone once it returns, so it must not stay
        // installed for a later frame.
        FrontEndFrameScript() = nullptr;
        platform::ClearPushedEvents();
        fs::remove_all(root);
    }

    // Runs the program; `step` is called at the start of every frame with the frame number and
    // returns false once the road is walked (the program is then told to quit).
    int Run(std::function<bool(AppFrontEnd&, int)> step)
    {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // RunApplication reads it.
        std::ofstream(root / "Setups" / "tovak.cfg") << WriteSettingsToml(settings);
        std::uint64_t now = 0;
        int frame = 0;
        bool done = false;
        FrontEndFrameScript() = [&](AppFrontEnd& fe) {
            if (frame == 0) {
                // Starts the fake clock at the time the loop last noted, so the switch from the
                // real clock shows up as no jump in elapsed time.
                now = fe.lastFrameTicks;
                fe.clock.ticks = [&now] { return now; };
                // A delay moves the clock instead of sleeping: at 1000, a delay of 14 returns at
                // once and leaves the clock at 1014. The loop still sees its frame time pass.
                fe.clock.delay = [&now](std::uint32_t ms) { now += ms; };
            }
            ++frame;
            if (done)
                return;
            // The limit turns a road that got stuck into a normal quit, after which the test's own
            // expectations report what was not reached. It is tested first, so `step` is not
            // called past frame 6000.
            if (frame > 6000 || !step(fe, frame)) {
                done = true;
                Quit();
            }
        };
        // argv needs writable characters that live as long as the program runs, hence a named
        // string and arrays rather than literals.
        std::string rootText = root.string();
        char arg0[] = "tovak";
        char arg1[] = "--config-root";
        char* argv[] = {arg0, arg1, rootText.data(), nullptr};
        return RunApplication(3, argv);
    }
};

// Waits for the first main menu to fade in, then starts a match and takes both players through
// the weapon selection ("Done", then fire). Answers true once the match is under way.
struct StartMatch {
    // Counts frames from the start until F1 is tapped, then again from 0.
    int phaseFrame = 0;
    // Taps made in the weapon selection, for both players together: 0 to 5 move the cursor, 6 and
    // 7 press fire.
    int step = 0;
    bool asked = false;
    bool operator()(AppFrontEnd& fe)
    {
        ++phaseFrame;
        auto* local = dynamic_cast<LocalController*>(fe.controller.get());
        if (!asked) {
            // Waits for both the full fade level of 32 and more than 40 frames before F1 is sent.
            if (dynamic_cast<MainMenuState*>(fe.Top()) && fe.screen320->fade >= 32 && phaseFrame > 40) {
                Tap(kScanF1);
                asked = true;
                phaseFrame = 0;
            }
            return false;
        }
        // The menu may still be on top after F1. These frames count in phaseFrame too, so the wait
        // of 40 below includes them.
        if (!local || !dynamic_cast<GamePlayState*>(fe.Top()))
            return false;
        if (local->state == ControllerStatePlaying)
            return true;
        // Tapping on every fourth frame leaves frames between taps, so each counts as a press of
        // its own. If the selection is already open, the eight taps fall on frames 44, 48 and so
        // on up to 72.
        if (local->state == ControllerStateWeaponSelection && phaseFrame > 40 && phaseFrame % 4 == 0 &&
            step < 8) {
            for (int p = 0; p < 2; ++p) {
                // The keys come from the settings the program loaded, so the taps follow the
                // players' bindings whatever keys those are.
                const auto& ws = *fe.settings->worms[static_cast<std::size_t>(p)];
                Tap(Scancode(step < 6 ? ws.controlsEx[1] : ws.controlsEx[4]));
            }
            ++step;
        }
        return false;
    }
};

TEST_F(RoadFixture, EscapeDuringPlayReachesTheMenuWithResumeAndResumes)
{
    StartMatch start;
    // `phase` is the stage of the road and phaseFrame restarts at 0 with each new stage, so the
    // waits of 300 frames below are counted per stage.
    int phase = 0, phaseFrame = 0;
    bool sawStats = false, resumeShown = false, resumed = false;
    // Stays -1 if Escape was never sent, which the check at the end tells apart from a match that
    // was reached.
    std::int32_t frameAtEscape = -1;
    int rc = Run([&](AppFrontEnd& fe, int) {
        AppState* top = fe.Top();
        // Looked at in every frame, so a statistics screen that shows up only briefly is caught as
        // well.
        if (dynamic_cast<StatsState*>(top))
            sawStats = true;
        auto* local = dynamic_cast<LocalController*>(fe.controller.get());
        ++phaseFrame;
        switch (phase) {
        case 0:
            if (start(fe))
                phase = 1, phaseFrame = 0;
            return true;
        case 1:  // some play, then Escape
            if (phaseFrame == 60) {
                // Taken before Escape is handled, as the mark that the resumed match has to pass.
                frameAtEscape = local->game.frameCount;
                Tap(kScanEscape);
                phase = 2;
                phaseFrame = 0;
            }
            return true;
        case 2:  // the menu comes back, with the match paused under it
            if (!dynamic_cast<MainMenuState*>(top) || phaseFrame < 3)
                return phaseFrame < 300;
            if (MenuItem* resume = fe.mainMenu->FindItem(MainMenuId::Resume))
                resumeShown = resume->visible && resume->text == "RESUME GAME (F1)";
            // The item is read again in each frame of the fade, so resumeShown ends up with what
            // the menu showed when F1 was tapped.
            if (fe.screen320->fade < 32)
                return true;
            Tap(kScanF1);
            phase = 3;
            phaseFrame = 0;
            return true;
        case 3:  // F1 goes back into the same match
            // The count must move on by more than 20: with Escape at frame 60, frame 81 is the
            // first that passes. A match still paused would not get there, and a new one would
            // first stop in the weapon selection, which nothing drives in this phase.
            if (dynamic_cast<GamePlayState*>(top) && local && local->state == ControllerStatePlaying &&
                local->game.frameCount > frameAtEscape + 20) {
                resumed = true;
                return false;
            }
            return phaseFrame < 300;
        }
        return false;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_GE(frameAtEscape, 0);
    EXPECT_FALSE(sawStats) << "Escape left the match for the statistics";
    EXPECT_TRUE(resumeShown);
    EXPECT_TRUE(resumed);
}

// A replay file of a few thousand frames of random play on the bundled TC.
void WriteReplay(const fs::path& file)
{
    auto common = std::make_shared<Common>();
    LoadTc(*common, NodeFromNativePath((fs::path(TOVAK_DATA_DIR) / "TC" / "quarndell").string()));
    auto settings = std::make_shared<Settings>();
    // The seeds, 3 here and 9 for the keys below, are fixed so that each run asks for the same
    // play.
    Game game(common, settings, std::make_shared<NullSoundPlayer>(), false, 3u);
    game.level.GenerateRandom(*common, *settings, game.rand);
    for (int i = 0; i < 2; ++i) {
        auto w = std::make_shared<Worm>(settings->worms[static_cast<std::size_t>(i)], i);
        w->InitWeapons(game);
        w->lives = settings->lives;
        game.AddWorm(w);
    }
    game.ResetWorms();
    fs::create_directories(file.parent_path());
    FsNode node = NodeFromNativePath(file.string());
    ReplayWriter writer(node.ToWriter());
    // The header is written once the worms are in place and before the match starts, so it
    // describes the state from which the recorded frames follow.
    writer.WriteHeader(game);
    game.StartGame();
    std::mt19937 keys(9u);
    for (int f = 0; f < 3000; ++f) {
        // New keys every 20 frames make 150 changes over the replay. The mask keeps the low four
        // control bits, so a worm gets a value from 0 to 15.
        if (f % 20 == 0)
            for (auto& w : game.worms)
                w->controlStates = keys() & 0x0f;
        // The frame's input has to be recorded before ProcessFrame uses it, so that playback can
        // apply the same keys to the same state.
        writer.WriteFrame();
        game.ProcessFrame();
    }
}

TEST_F(RoadFixture, DigitTypedInTheReplaySelectorDoesNotSetThePlaybackSpeed)
{
    WriteReplay(root / "Replays" / "race.trp");
    int phase = 0, phaseFrame = 0;
    // Stays -1 if playback was never reached, so that cannot pass for a normal speed of 1.
    int speedSeen = -1;
    int rc = Run([&](AppFrontEnd& fe, int frame) {
        AppState* top = fe.Top();
        ++phaseFrame;
        switch (phase) {
        case 0:
            if (dynamic_cast<MainMenuState*>(top) && fe.screen320->fade >= 32 && frame > 40) {
                Tap(kScanF3);
                phase = 1;
                phaseFrame = 0;
            }
            return true;
        case 1: {  // into "Replays", type a digit to search, then play the file
            auto* selector = dynamic_cast<ReplaySelectorState*>(top);
            if (!selector || phaseFrame < 10)
                return phaseFrame < 300;
            // `current` is the folder being shown. Enter is tapped every tenth frame until that is
            // "Replays", which leaves the selector time to open it between taps.
            if (selector->selector->current->name != "Replays") {
                if (phaseFrame % 10 == 0)
                    Tap(kScanEnter);
                return phaseFrame < 300;
            }
            Tap(kScan0);
            phase = 2;
            phaseFrame = 0;
            return true;
        }
        case 2:
            if (phaseFrame == 5)
                Tap(kScanEnter);
            // Three ticks of playback give a digit key carried over from the selector the chance
            // to act before the speed is read.
            if (auto* replay = dynamic_cast<ReplayController*>(fe.controller.get());
                replay && dynamic_cast<GamePlayState*>(top) && replay->ticks >= 3) {
                speedSeen = replay->speed;
                return false;
            }
            return phaseFrame < 300;
        }
        return false;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(speedSeen, 1);
}

TEST_F(RoadFixture, LeftOnTheMatchSetupDoesNotMoveTheSetupSelectorUp)
{
    int phase = 0, phaseFrame = 0;
    // Remains "?" if the setup selector never opens, so the final check fails in that case too.
    std::string openedAt = "?";
    int rc = Run([&](AppFrontEnd& fe, int frame) {
        AppState* top = fe.Top();
        ++phaseFrame;
        switch (phase) {
        case 0:
            if (dynamic_cast<MainMenuState*>(top) && fe.screen320->fade >= 32 && frame > 40) {
                Tap(kScanF7);  // the match setup
                phase = 1;
                phaseFrame = 0;
            }
            return true;
        case 1:  // a tap of Left changes the selected setting
            if (phaseFrame == 5)
                Tap(kScanLeft);
            if (phaseFrame == 10) {
                Tap(kScanUp);  // round to the last item, LOAD SETUP
                phase = 2;
                phaseFrame = 0;
            }
            return true;
        case 2:
            if (phaseFrame % 5 != 0)
                return true;
            // Steps down one item every fifth frame until LOAD SETUP is selected, so the test does
            // not depend on where Up landed. The limit of 400 frames allows 80 taps.
            if (fe.settingsMenu->SelectedId() != SetupId::LoadSetup) {
                Tap(kScanDown);
                return phaseFrame < 400;
            }
            Tap(kScanEnter);
            phase = 3;
            phaseFrame = 0;
            return true;
        case 3:
            // The ten frames of waiting matter: a Left carried over from the match setup would by
            // then have moved the selector from "Setups" to its parent folder.
            if (auto* selector = dynamic_cast<OptionsSelectorState*>(top); selector && phaseFrame > 10) {
                openedAt = selector->selector->current->name;
                return false;
            }
            return phaseFrame < 300;
        }
        return false;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(openedAt, "Setups");
}

TEST_F(RoadFixture, MatchWhoseReplayCannotBeWrittenIsPlayedWithANoticeThatFits)
{
    settings.recordReplays = true;
    // With a plain file of that name in the way, no replay can be created below it. Unlike a
    // folder without write permission, this also stops a user with root rights.
    std::ofstream(root / "Replays") << "a file where the folder should be";
    StartMatch start;
    int playFrames = 0;
    bool noticeShown = false;
    int noticeWidth = 0;
    int rc = Run([&](AppFrontEnd& fe, int) {
        if (!start(fe))
            return true;
        // The notice is read in the first frame of play because it is shown for a limited number
        // of frames. The road then goes on to 100 frames, to show that the match is played despite
        // the failure.
        if (++playFrames == 1) {
            noticeShown =
                fe.matchNoticeFrames > 0 && fe.matchNotice == "Replay not recorded: Not a directory";
            noticeWidth = Font(*fe.common).TextWidth(fe.matchNotice) + 4;  // with its box
        }
        return playFrames < 100;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_GE(playFrames, 100) << "the match did not start";
    EXPECT_TRUE(noticeShown);
    // An empty notice would measure exactly 4, the box alone, so this proves there is text to fit
    // into the 320 pixels of the screen.
    EXPECT_GT(noticeWidth, 4);
    EXPECT_LE(noticeWidth, 320);
}

}  // namespace
