// The main menu screen in the real application loop: synthetic key events through RunFrame with a
// fake clock, the bundled TC, and a temporary config root.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/FrontEnd.h"
#include "app/StartupSession.h"
#include "config/Settings.h"
#include "control/Controller.h"
#include "game/Game.h"
#include "game/Math.h"
#include "game/SoundPlayer.h"
#include "game/Stats.h"
#include "game/Worm.h"
#include "platform/Events.h"
#include "platform/InputKeys.h"
#include "render/ScreenSurface.h"
#include "tc/Common.h"
#include "tests/io/TempDir.h"
#include "ui/FileSelector.h"
#include "ui/MainMenu.h"
#include "ui/ModalBox.h"
#include "ui/ProgramMenus.h"
#include "ui/StatsScreen.h"
#include "ui/WeaponMenu.h"

namespace {

// Scancodes for Press and Tap. A worm's controls hold key codes instead, so the tests convert with
// ScancodeToKey before comparing.
enum : int {
    kEscape = 41,
    kReturn = 40,
    kBackspace = 42,
    kRight = 79,
    kDown = 81,
    kUp = 82,
    kF1 = 58,
    kF2 = 59,
    kF3 = 60,
    kF5 = 62,
    kF6 = 63,
    kF7 = 64,
    kKeyA = 4
};

// Builds the front end by hand rather than through RunApplication, so a test can run one frame at
// a time and look at menus, settings and screen state in between. Time moves only when the loop
// asks for a delay.
struct MainMenuLoop : ::testing::Test {
    TempDir dir;
    std::uint64_t now = 5000;
    std::unique_ptr<AppFrontEnd> fe;
    // Empty when the variable was not set, so TearDown can tell "remove it again" from "put the
    // old value back".
    std::optional<std::string> oldData;

    void SetUp() override
    {
        platform::ClearPushedEvents();
        // The value is copied into a string because setenv below may invalidate the pointer that
        // getenv returned.
        if (const char* d = std::getenv("QUARNDELL_DATADIR"))
            oldData = d;
        // A data folder of our own with a stock setup in it.
        dir.Write("data/Setups/tournament.cfg", "");
        ::setenv("QUARNDELL_DATADIR", (dir / "data").c_str(), 1);

        BuildKeyMap();
        InitSineTable();
        fe = std::make_unique<AppFrontEnd>();
        // Must come before StartSession, which is expected to leave the main menu on top of the
        // stack.
        InstallMainMenu(*fe);
        FrameClock clock;
        clock.ticks = [this] { return now; };
        clock.delay = [this](std::uint32_t ms) { now += ms; };
        fe->clock = clock;
        // Reading and writing both stay inside the temporary folder, so a saved setup lands under
        // cfg/Setups, where the tests look for it.
        fe->readRoot = fe->writeRoot = NodeFromNativePath(dir / "cfg");
        fe->settings = std::make_shared<Settings>();
        auto common = std::make_shared<Common>();
        LoadTc(*common, NodeFromNativePath(std::string(TOVAK_DATA_DIR) + "/TC/quarndell"));
        fe->common = common;
        fe->screen320->Resize(320, 200);
        fe->screen640->Resize(640, 400);
        fe->screen320->LoadPalettes(*common);
        fe->screen640->LoadPalettes(*common);
        // Equal to the fake clock, so the first frame sees no stretch of time to catch up on.
        fe->lastFrameTicks = now;
        fe->StartSession();
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use Menu()
        // at their start without checking it.
        ASSERT_NE(Menu(), nullptr);
    }
    void TearDown() override
    {
        // Destroyed first, while the temporary folder, the clock value and the test's environment
        // are all still in place for anything the front end does on its way out.
        fe.reset();
        platform::ClearPushedEvents();
        if (oldData)
            ::setenv("QUARNDELL_DATADIR", oldData->c_str(), 1);
        else
            ::unsetenv("QUARNDELL_DATADIR");
    }

    // Null whenever another screen is on top, so tests use it both to reach the menu and to ask
    // whether it is back. Inside the fixture this name hides the type Menu, which then has to be
    // written ::Menu.
    MainMenuState* Menu() { return dynamic_cast<MainMenuState*>(fe->Top()); }
    template <class T> T* Top() { return dynamic_cast<T*>(fe->Top()); }

    // False means that the program has ended.
    bool Frame() { return fe->RunFrame(); }
    // A key pressed and released, then one frame.
    bool Press(int scancode)
    {
        // Both events are queued before the frame runs, so the screen gets the key-down event but
        // finds the key up when it looks at held keys. Items that read held keys need Tap.
        platform::Event down;
        down.type = platform::EventType::KeyDown;
        down.scancode = scancode;
        platform::PushEvent(down);
        platform::Event up = down;
        up.type = platform::EventType::KeyUp;
        platform::PushEvent(up);
        return Frame();
    }
    // A key held down for one frame, then released (held keys are read while down).
    void Tap(int scancode)
    {
        platform::Event down;
        down.type = platform::EventType::KeyDown;
        down.scancode = scancode;
        platform::PushEvent(down);
        Frame();
        platform::Event up = down;
        up.type = platform::EventType::KeyUp;
        // The release waits in the queue for the next frame. With two Taps in a row, the second
        // frame handles the first release and then the new press, so they count as two presses.
        platform::PushEvent(up);
    }
    // Sends one event per byte, so the text must be plain ASCII; a longer UTF-8 character would be
    // split over several events. One frame then takes them all.
    void Type(const std::string& text)
    {
        for (char c : text) {
            platform::Event e;
            e.type = platform::EventType::TextInput;
            e.text[0] = c;
            platform::PushEvent(e);
        }
        Frame();
    }
    // Empties the top text entry box.
    void ClearText()
    {
        auto* box = Top<InputStringState>();
        ASSERT_NE(box, nullptr);
        // The length is read once at the start, so the text shrinking under the loop does not cut
        // the number of presses short.
        for (size_t i = box->text.size(); i > 0; --i)
            Press(kBackspace);
    }
    // Goes down only, so an item above the selected one is reached by wrapping round, with 40
    // presses as the limit. A failed ASSERT leaves just this helper; the calling test carries on
    // unless it checks HasFatalFailure.
    void SelectOnCurrent(int id)
    {
        for (int i = 0; i < 40 && fe->currentMenu->SelectedId() != id; ++i)
            Press(kDown);
        ASSERT_EQ(fe->currentMenu->SelectedId(), id);
    }
    // Whether a row of the 320x200 screen shows the palette colour `colour` in x0..x1.
    bool RowShows(int y0, int x0, int x1, int colour)
    {
        // Looks at the eight pixel rows from y0 and at columns x0 up to but not including x1; one
        // matching pixel is enough. The palette index is converted to a pixel value first, because
        // that is what the bitmap holds.
        const Bitmap& b = fe->screen320->bitmap;
        for (int y = y0; y < y0 + 8; ++y)
            for (int x = x0; x < x1; ++x)
                if (b.At(x, y) == b.Colour(colour))
                    return true;
        return false;
    }
};

}  // namespace

TEST_F(MainMenuLoop, EscapeTwiceThenEnterQuitsAfterTheFade)
{
    MainMenuState* menu = Menu();
    EXPECT_EQ(fe->mainMenu->SelectedId(), MainMenuId::NewGame);
    EXPECT_EQ(menu->f1Id, MainMenuId::NewGame);
    EXPECT_FALSE(fe->mainMenu->FindItem(MainMenuId::Resume)->visible);
    EXPECT_EQ(fe->mainMenu->FindItem(MainMenuId::Tc)->text, "TC (quarndell)");
    // The second Escape, with QUIT already selected, must not confirm it either.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Press(kEscape));
        EXPECT_EQ(Menu(), menu) << "Escape only selects";
        EXPECT_EQ(fe->mainMenu->SelectedId(), MainMenuId::Quit);
        EXPECT_FALSE(menu->leaving);
    }
    // Enter only marks the menu as leaving and stores the choice; the loop goes on until the fade
    // is done.
    ASSERT_TRUE(Press(kReturn));
    EXPECT_TRUE(menu->leaving);
    EXPECT_EQ(menu->result, MainMenuId::Quit);
    int frames = 0;
    // The guard of 100 turns a fade that never ends into a failure instead of a hang.
    while (Frame())
        ASSERT_LT(++frames, 100);
    // A little less than 32 is allowed because the last frame returns false and is not counted,
    // and the frame inside Press may already have taken a step.
    EXPECT_GE(frames, 30) << "the fade runs down from 32";
    EXPECT_EQ(fe->screen320->fade, 0);
}

TEST_F(MainMenuLoop, HoldazoneShowsItsItems)
{
    Press(kF7);
    ASSERT_EQ(fe->currentMenu, fe->settingsMenu);
    ASSERT_EQ(fe->settingsMenu->SelectedId(), SetupId::GameMode);
    // Tap rather than Press, since the mode changes while the key is held. Two taps bring it to 2.
    Tap(kRight);
    Tap(kRight);
    ASSERT_EQ(fe->settings->gameMode, 2);
    SettingsMenu& setup = *fe->settingsMenu;
    EXPECT_TRUE(setup.FindItem(SetupId::TimeToWin)->visible);
    EXPECT_TRUE(setup.FindItem(SetupId::ZoneTimeout)->visible);
    EXPECT_FALSE(setup.FindItem(SetupId::Lives)->visible);
    EXPECT_FALSE(setup.FindItem(SetupId::TimeToLose)->visible);

    // On screen: the second line of the side menu is TIME TO WIN in colour 48, and the main
    // menu is drawn in its inactive colours.
    int x = 0, y = 0;
    ASSERT_TRUE(setup.ItemPosition(setup.IndexOfId(SetupId::TimeToWin), x, y));
    EXPECT_EQ(y, 28);
    EXPECT_TRUE(RowShows(y, x, x + 60, 48));
    // One step per press: a switch item releases the held key, so holding it on steps no more.
    platform::Event down;
    down.type = platform::EventType::KeyDown;
    down.scancode = kRight;
    platform::PushEvent(down);
    // The release left over from the last Tap is handled first, then this press. No release
    // follows, so over ten frames with the key down the mode may go only from 2 to 3.
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(fe->settings->gameMode, 3);
}

TEST_F(MainMenuLoop, EnteringANameAndCapturingAKey)
{
    Press(kF5);
    ASSERT_EQ(fe->currentMenu, fe->playerMenu);
    WormSettings& worm = *fe->settings->worms[0];
    SelectOnCurrent(PlayerId::Name);
    Press(kReturn);
    ASSERT_NE(Top<InputStringState>(), nullptr);
    // The box can open with the present name in it, and typing would then add to that name instead
    // of replacing it.
    ClearText();
    Type("ZED");
    Press(kReturn);
    EXPECT_EQ(Menu(), fe->Top());
    EXPECT_EQ(worm.name, "ZED");
    // A typed name must also switch off the random one.
    EXPECT_FALSE(worm.randomName);
    EXPECT_EQ(fe->playerMenu->FindItem(PlayerId::Name)->value, "ZED");

    // The control items have consecutive ids, so adding 4 gives the item for controls[4].
    SelectOnCurrent(PlayerId::FirstControl + 4);  // FIRE
    Press(kReturn);
    ASSERT_NE(Top<WaitForKeyState>(), nullptr);
    Press(kKeyA);
    EXPECT_EQ(Menu(), fe->Top());
    // One capture has to set both control arrays. StartMatch, for one, reads its keys from
    // controlsEx, so a binding stored in just one of them would be incomplete.
    EXPECT_EQ(worm.controls[4], static_cast<uint32_t>(ScancodeToKey(kKeyA)));
    EXPECT_EQ(worm.controlsEx[4], static_cast<uint32_t>(ScancodeToKey(kKeyA)));

    // Escape in the capture box keeps the binding.
    Press(kReturn);
    ASSERT_NE(Top<WaitForKeyState>(), nullptr);
    // Escape cancels the capture, so it cannot itself be bound here; the control still holds the
    // key captured before.
    Press(kEscape);
    EXPECT_EQ(worm.controls[4], static_cast<uint32_t>(ScancodeToKey(kKeyA)));
}

TEST_F(MainMenuLoop, SaveAsRefusesBadAndReservedNames)
{
    Press(kF7);
    SelectOnCurrent(SetupId::SaveSetupAs);
    // The accepted name has to come last: saving closes the box that the refused names keep
    // reusing, and the loop ends there.
    struct Case {
        const char* typed;
        const char* message;  // null: saved
    } const cases[] = {
        {"../x", "NAME '../x.cfg' IS NOT ALLOWED"},
        {"TOVAK", "NAME 'TOVAK.cfg' IS RESERVED"},
        {"tournament", "NAME 'tournament.cfg' IS RESERVED"},
        {"mine", nullptr},
    };
    Press(kReturn);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // After a refusal the box still holds the refused name, so it is emptied before each new
        // one.
        ClearText();
        Type(c.typed);
        Press(kReturn);
        if (!c.message)
            break;
        auto* info = Top<InfoBoxState>();
        ASSERT_NE(info, nullptr);
        // The message shows the name with the .cfg ending that the user did not type. "tournament"
        // is refused because SetUp put a stock setup of that name into the data folder.
        EXPECT_EQ(info->text, c.message);
        Press(kKeyA);  // closes the message; the box comes back with the text kept
        auto* box = Top<InputStringState>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text, c.typed);
    }
    EXPECT_EQ(Menu(), fe->Top());
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "cfg/Setups/mine.cfg"));
    EXPECT_FALSE(std::filesystem::exists(dir / "cfg/Setups/TOVAK.cfg"));
    // Seen from cfg/Setups, "../x" would be cfg/x.cfg; seen from cfg it would be x.cfg beside that
    // folder. Neither may have been written.
    EXPECT_FALSE(std::filesystem::exists(dir / "cfg/x.cfg"));
    EXPECT_FALSE(std::filesystem::exists(dir / "x.cfg"));
    // Saving under a new name also makes that file the current setup, and the menu shows its name
    // without the ending.
    EXPECT_EQ(fe->settingsNode.GetPath(), dir / "cfg/Setups/mine.cfg");
    EXPECT_EQ(fe->settingsMenu->FindItem(SetupId::SaveSetupAs)->value, "mine");
}

TEST_F(MainMenuLoop, QuitPumpedDuringEnterIsKept)
{
    // A quit event that a screen's Enter pumps (outside the loop's own poll) must still end the
    // program through the menu.
    fe->running = false;
    // The cleared flag stands for the quit that was pumped. The frame has to turn it into the
    // menu's own QUIT choice, so that the program leaves by the fade rather than carrying on.
    Frame();
    EXPECT_TRUE(Menu()->leaving);
    EXPECT_EQ(Menu()->result, MainMenuId::Quit);
}

TEST_F(MainMenuLoop, NewGameReachesWeaponSelection)
{
    Press(kF1);
    ASSERT_TRUE(Menu()->leaving);
    EXPECT_EQ(Menu()->result, MainMenuId::NewGame);
    // Each frame must return true here: leaving the menu for a match is not the end of the
    // program.
    for (int i = 0; i < 100 && Menu(); ++i)
        ASSERT_TRUE(Frame());
    ASSERT_EQ(Menu(), nullptr) << "the menu faded out";
    ASSERT_TRUE(fe->controller);
    // The controller may need a few frames after the menu is gone before it opens the weapon
    // selection.
    for (int i = 0; i < 5 && !fe->controller->InWeaponSelection(); ++i)
        Frame();
    EXPECT_TRUE(fe->controller->InWeaponSelection());
    // The match took the menu's place on the stack; a size of 2 would mean that the menu was still
    // lying under it.
    EXPECT_EQ(fe->stack.size(), 1u);
}

TEST_F(MainMenuLoop, F8RandomizesACopyOfTheTc)
{
    enum : int { kF8 = 65 };
    // Holding the pointer keeps the old object alive, so its address cannot be used again for the
    // new one and comparing the two pointers stays meaningful.
    std::shared_ptr<Common> original = fe->common;
    // A copy by value, taken before the key press, since the pointer alone could not show a change
    // made in place.
    Common untouched = *original;
    Press(kF8);
    ASSERT_NE(fe->common, original) << "the randomised TC is a new Common";
    EXPECT_EQ(*original, untouched) << "the Common a match may share is not changed";
    EXPECT_NE(fe->common->weapons, original->weapons);
    std::shared_ptr<Common> first = fe->common;
    Press(kF8);
    EXPECT_EQ(fe->common->weapons, first->weapons) << "every press draws the same weapon values";
    EXPECT_EQ(fe->common->sobjects, first->sobjects);

    // Refused while a network session exists.
    std::shared_ptr<Common> before = fe->common;
    int token = 0;
    // An aliasing shared_ptr with no owner: it is not null, so the front end believes a session
    // exists, yet it owns nothing and deletes nothing. It points to a plain int, so nothing may be
    // called through it.
    fe->netSession =
        std::shared_ptr<NetSession>(std::shared_ptr<void>(), reinterpret_cast<NetSession*>(&token));
    Press(kF8);
    EXPECT_EQ(fe->common, before);
    fe->netSession = nullptr;
}

TEST_F(MainMenuLoop, AKeyPressLeavesTheStatisticsScreen)
{
    auto game =
        std::make_unique<Game>(fe->common, fe->settings, std::make_shared<NullSoundPlayer>(), false, 1u);
    for (int i = 0; i < 2; ++i)
        game->AddWorm(std::make_shared<Worm>(fe->settings->worms[static_cast<size_t>(i)], i));
    auto recorder = std::make_shared<NormalStatsRecorder>();
    // Gives the recorded match a length of ten frames, so that the statistics are not those of an
    // empty match.
    recorder->frame = 10;
    game->statsRecorder = recorder;
    fe->PushState(MakeStatsState(*game, false));
    ASSERT_NE(Top<StatsState>(), nullptr);
    // Frames without any input must not close the screen.
    for (int i = 0; i < 3; ++i)
        Frame();
    ASSERT_NE(Top<StatsState>(), nullptr) << "the screen waits for a key";
    Press(kReturn);
    // A single press takes the statistics off the stack, and the menu that lay under them is on
    // top again.
    EXPECT_EQ(Top<StatsState>(), nullptr);
    EXPECT_NE(Menu(), nullptr);
}

namespace {

// The config root also holds the bundled TC, a replay that is no replay and a level that is
// no level.
struct MenuTour : MainMenuLoop {
    void SetUp() override
    {
        // The copy below creates cfg/TC itself but not the folder above it, so cfg has to exist
        // first.
        dir.MakeDir("cfg");
        std::filesystem::copy(std::string(TOVAK_DATA_DIR) + "/TC", dir / "cfg/TC",
                              std::filesystem::copy_options::recursive);
        dir.Write("cfg/Replays/broken.trp", "no replay in here");
        dir.Write("cfg/Levels/broken.lev", "short");
        // Runs last because it starts the session on cfg, whose files should be in place by then.
        MainMenuLoop::SetUp();
    }
    // Escape from the top screen back to the main menu screen.
    void EscapeToMenu()
    {
        Press(kEscape);
        ASSERT_NE(Menu(), nullptr);
    }
    // Closes the information box on top and checks its text begins with `start`.
    void CloseInfoBox(const std::string& start)
    {
        auto* info = Top<InfoBoxState>();
        ASSERT_NE(info, nullptr);
        // Only the beginning is compared, because the reason that follows can vary. The full text
        // is printed if the check fails.
        EXPECT_EQ(info->text.substr(0, start.size()), start) << info->text;
        Press(kKeyA);
        // The menu does not have to be back in the same frame; up to 100 frames are allowed for
        // what comes in between.
        for (int i = 0; i < 100 && !Menu(); ++i)
            ASSERT_TRUE(Frame());
        ASSERT_NE(Menu(), nullptr);
    }
};

}  // namespace

TEST_F(MenuTour, EveryScreenOpensAndEscapeLeavesItThenQuit)
{
    // Tells the four submenus apart by the Menu object they make current. The two player entries
    // share one object, so their `worm` says which player was opened; it is null for the others.
    struct Submenu {
        const char* name;
        int key;
        ::Menu* menu;
        WormSettings* worm;  // the player menu's worm
    } const submenus[] = {
        {"OPTIONS", kF2, fe->hiddenMenu, nullptr},
        {"LEFT PLAYER", kF5, fe->playerMenu, fe->settings->worms[0].get()},
        {"RIGHT PLAYER", kF6, fe->playerMenu, fe->settings->worms[1].get()},
        {"MATCH SETUP", kF7, fe->settingsMenu, nullptr},
    };
    for (const Submenu& m : submenus) {
        SCOPED_TRACE(m.name);
        Press(m.key);
        ASSERT_EQ(fe->currentMenu, m.menu);
        if (m.worm) {
            EXPECT_EQ(fe->playerMenu->worm.get(), m.worm);
        }
        Frame();
        Press(kEscape);
        // Submenus are not screens of their own: Escape only makes the main menu current again,
        // and the same kind of state stays on top throughout.
        EXPECT_EQ(fe->currentMenu, fe->mainMenu);
        EXPECT_EQ(Menu(), fe->Top());
    }

    Press(kF3);
    EXPECT_NE(Top<ReplaySelectorState>(), nullptr) << "REPLAYS";
    EscapeToMenu();

    SelectOnCurrent(MainMenuId::Tc);
    Press(kReturn);
    auto* tcs = Top<TcSelectorState>();
    ASSERT_NE(tcs, nullptr) << "TC";
    // The TC copied into cfg must be listed once, with nothing else beside it.
    EXPECT_EQ(tcs->selector->root.children.size(), 1u) << "the bundled TC";
    EscapeToMenu();

    struct Screen {
        const char* name;
        int id;
        // A lambda without captures converts to this plain function pointer, which lets each row
        // carry its own type check.
        bool (*opened)(AppState*);
    } const screens[] = {
        {"LOAD SETUP", SetupId::LoadSetup,
         [](AppState* s) { return dynamic_cast<OptionsSelectorState*>(s) != nullptr; }},
        {"LEVEL", SetupId::Level,
         [](AppState* s) { return dynamic_cast<LevelSelectorState*>(s) != nullptr; }},
        {"WEAPON OPTIONS", SetupId::WeaponOptions,
         [](AppState* s) { return dynamic_cast<WeaponMenuState*>(s) != nullptr; }},
    };
    Press(kF7);
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        SelectOnCurrent(screen.id);
        Press(kReturn);
        EXPECT_TRUE(screen.opened(fe->Top()));
        Frame();
        EscapeToMenu();
        // Leaving a screen goes back just one level, to the match setup it was opened from, so the
        // next round can select its item directly.
        EXPECT_EQ(fe->currentMenu, fe->settingsMenu);
    }

    Press(kEscape);
    ASSERT_EQ(fe->currentMenu, fe->mainMenu);
    // The Escape before this one closed the match setup. This one selects QUIT, and only Enter
    // confirms it.
    Press(kEscape);
    ASSERT_EQ(fe->mainMenu->SelectedId(), MainMenuId::Quit);
    Press(kReturn);
    int frames = 0;
    while (Frame())
        ASSERT_LT(++frames, 100);
}

TEST_F(MenuTour, AReplayThatDoesNotPlayShowsItsErrorAndTheMenuComesBack)
{
    struct Case {
        const char* name;
        bool removeFirst;  // the file goes after the selector listed it
        const char* message;
    } const cases[] = {
        {"corrupt", false, "Error starting replay playback: "},
        {"gone", true, "Could not read "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again for each case, because the second one deletes the file.
        dir.Write("cfg/Replays/broken.trp", "no replay in here");
        Press(kF3);
        auto* selector = Top<ReplaySelectorState>();
        ASSERT_NE(selector, nullptr);
        ASSERT_TRUE(selector->selector->SelectPath(dir / "cfg/Replays/broken.trp"));
        // Removed only after the selector has listed and selected it, so the failure comes when
        // the file is opened, not from an entry that is absent.
        if (c.removeFirst)
            std::filesystem::remove(dir / "cfg/Replays/broken.trp");
        Press(kReturn);
        // The error can come some frames after Enter, so the box is waited for while the program
        // must keep running.
        for (int i = 0; i < 200 && !Top<InfoBoxState>(); ++i)
            ASSERT_TRUE(Frame());
        CloseInfoBox(c.message);
        // A failed ASSERT inside CloseInfoBox leaves only that helper. Without this check the next
        // case would go on from a screen it does not expect.
        if (HasFatalFailure())
            return;
    }
}

// A level that does not load starts no match: a box names the file and the reason, and the
// setup keeps the choice.
TEST_F(MenuTour, ABrokenLevelFromTheSelectorStartsNoMatch)
{
    Press(kF7);
    SelectOnCurrent(SetupId::Level);
    Press(kReturn);
    auto* levels = Top<LevelSelectorState>();
    ASSERT_NE(levels, nullptr);
    ASSERT_TRUE(levels->selector->SelectPath(dir / "cfg/Levels/broken.lev"));
    Frame();  // the preview tries the file
    Press(kReturn);
    // Choosing the file returns to the menu even though it cannot be loaded; the failure is
    // reported only when a match is started.
    ASSERT_NE(Menu(), nullptr);
    EXPECT_EQ(fe->settings->levelFile, dir / "cfg/Levels/broken.lev");
    Press(kF1);
    InfoBoxState* box = nullptr;
    // The menu may have to fade out before the level is loaded, so the box is not expected at
    // once.
    for (int i = 0; i < 100 && !box; ++i) {
        ASSERT_TRUE(Frame());
        box = Top<InfoBoxState>();
    }
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text,
              "Could not load the level " + (dir / "cfg/Levels/broken.lev") + ": the file ends early");
    // Having no controller at all is fine; what must not exist is one that has reached the weapon
    // selection with no level to play on.
    EXPECT_FALSE(fe->controller && fe->controller->InWeaponSelection());
    Press(kEscape);
    Frame();
    EXPECT_NE(Menu(), nullptr);
    EXPECT_EQ(fe->settings->levelFile, dir / "cfg/Levels/broken.lev");
    // Choosing a file switched random levels off, and the failed start must not switch them on
    // again.
    EXPECT_FALSE(fe->settings->randomLevel);
}
