// The frame loop: pacing against a fake clock, the screen stack, events and the dispatch of the
// main menu's choice. No SDL is started: events come from the synthetic queue.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/FrontEnd.h"
#include "config/Settings.h"
#include "control/Controller.h"
#include "game/Level.h"
#include "platform/Events.h"
#include "tc/Common.h"

namespace {

// Runs the real frame loop of AppFrontEnd against fake time, screens, controllers and levels, all
// wired in through FrontEndHooks. FakeClock moves only when the loop asks for a delay or a test
// sets it, so frame timing is exact. Screens and controllers write what happens to them into one
// shared Log. A typical LoopFixture test starts a session, sets flags on the menu or a pushed
// screen, runs one frame and then reads the log, the stack and the front end's fields. Tests with
// a table of cases call SetUp again for each case, so SetUp has to undo whatever the previous case
// left behind.
struct FakeClock {
    std::uint64_t now = 1000;
    std::vector<std::uint32_t> delays;
    // Extra time each ticks() call costs (simulated work), applied after reading.
    FrameClock Make()
    {
        FrameClock c;
        // Both functions keep a pointer to this object, so the FakeClock must outlive the
        // FrameClock and must not be moved.
        c.ticks = [this] { return now; };
        c.delay = [this](std::uint32_t ms) {
            delays.push_back(ms);
            // Waiting is what makes time pass here; without this step the next reading would still
            // be early.
            now += ms;
        };
        return c;
    }
};

TEST(PaceFrame, AdvancesFromThePreviousDeadline)
{
    struct Case {
        const char* name;
        std::uint64_t last, now;
        std::uint64_t expectDeadline;
        std::vector<std::uint32_t> expectDelays;
    };
    // The new deadline is the old one plus 14. At 1005 the wait is 1014 - 1005 = 9. At 2014 the
    // frame is exactly 1000 late and 1014 is kept so that later frames catch up; at 2015 it is
    // 1001 late and the schedule restarts from the current time.
    const Case cases[] = {
        {"early: waits the rest", 1000, 1005, 1014, {9}},
        {"exactly at the deadline: no wait", 1000, 1014, 1014, {}},
        {"overrun: no wait, deadline still +14", 1000, 1050, 1014, {}},
        {"one second behind still catches up", 1000, 1014 + 1000, 1014, {}},
        {"more than a second behind: reset to now", 1000, 1014 + 1001, 2015, {}},
    };
    for (const Case& c : cases) {
        FakeClock clock;
        clock.now = c.now;
        EXPECT_EQ(PaceFrame(c.last, clock.Make()), c.expectDeadline) << c.name;
        EXPECT_EQ(clock.delays, c.expectDelays) << c.name;
    }
}

TEST(PaceFrame, OverrunIsFollowedByFramesWithoutWaiting)
{
    FakeClock clock;
    FrameClock fc = clock.Make();
    std::uint64_t deadline = 1000;
    clock.now = 1050;  // a frame that took 50 ms
    std::vector<std::uint64_t> deadlines;
    std::size_t framesWithoutWait = 0;
    for (int frame = 0; frame < 6; ++frame) {
        // Compares the number of delay calls, so even a delay of zero would count as a wait.
        std::size_t before = clock.delays.size();
        deadline = PaceFrame(deadline, fc);
        deadlines.push_back(deadline);
        if (clock.delays.size() == before)
            ++framesWithoutWait;
    }
    EXPECT_EQ(deadlines, (std::vector<std::uint64_t>{1014, 1028, 1042, 1056, 1070, 1084}));
    // Deadlines 1014, 1028 and 1042 are behind 1050: no waiting; 1056 waits 6 ms.
    EXPECT_EQ(framesWithoutWait, 3u);
    EXPECT_EQ(clock.delays.front(), 6u);
}

// ---------------------------------------------------------------------------------------------

struct Log {
    std::vector<std::string> lines;
    void Add(const std::string& s) { lines.push_back(s); }
    // Matches whole lines, so "draw 320" would not find "ctl draw 320".
    bool Has(const std::string& s) const
    {
        for (const auto& l : lines)
            if (l == s)
                return true;
        return false;
    }
};

// A screen whose behaviour is set from outside: a test changes the flags or onUpdate, and the
// screen logs each call under its name. The result and leaving fields matter only when it plays
// the main menu, where the readMainMenu hook picks them up.
class FakeState : public AppState {
public:
    FakeState(std::string name, Log& log) : name(std::move(name)), log(log) {}
    void Enter() override { log.Add("enter " + name); }
    void Exit() override { log.Add("exit " + name); }
    void OnEvent(const platform::Event& e) override
    {
        log.Add("event " + name + " " + std::to_string(e.scancode));
        // Passing the event on to the base class is what carries a key into the front end's key
        // state; without it the screen would swallow the event.
        AppState::OnEvent(e);
    }
    bool Update() override
    {
        log.Add("update " + name);
        // The callback runs before keep is read, so it can still decide whether this update is the
        // screen's last.
        if (onUpdate)
            onUpdate();
        return keep;
    }
    void Draw() override { log.Add("draw " + name); }
    bool ShowsStateBelow() const override { return showsBelow; }
    bool UsesMenuPalette() const override { return menuPalette; }

    std::string name;
    // Only a reference, so the log must live longer than any screen or controller that writes to
    // it.
    Log& log;
    bool keep = true;
    bool showsBelow = false;
    bool menuPalette = false;
    int result = -1;       // main menu: chosen id
    bool leaving = false;  // main menu: fading out
    std::function<void()> onUpdate;
};

// Owns a real Level so that tests can see which one a match uses, and logs its focus changes and
// draws. Process does nothing but ask to go on.
class FakeController : public Controller {
public:
    explicit FakeController(Log& log, std::shared_ptr<Common> common) : log(log), level(*common) {}
    bool IsReplay() override { return replay; }
    void OnKey(int key, bool pressed) override { keys.emplace_back(key, pressed); }
    void Unfocus() override { log.Add("unfocus"); }
    void Focus() override { log.Add("focus"); }
    bool Process() override { return true; }
    void Draw(ScreenSurface&, bool spectator) override
    {
        // The spectator flag stands for the large screen in the log, which lets a test see that
        // both views were drawn.
        log.Add(spectator ? "ctl draw 640" : "ctl draw 320");
    }
    bool IsRunning() override { return false; }
    void Deactivate() override {}
    bool InWeaponSelection() override { return false; }
    Level* CurrentLevel() override { return &level; }
    Game* CurrentGame() override { return nullptr; }
    Game* StatsGame() override { return nullptr; }
    // An exchange and not a copy: the caller is left holding the level this controller had before.
    void SwapLevel(Level& other) override { std::swap(level, other); }

    Log& log;
    Level level;
    bool replay = false;
    std::vector<std::pair<int, bool>> keys;
};

// An application object with fake screens and controllers.
struct LoopFixture : ::testing::Test {
    // Declared ahead of the front end because members are destroyed in reverse order. Screens and
    // controllers owned by the front end refer to this log.
    Log log;
    FakeClock clock;
    std::shared_ptr<Common> common = std::make_shared<Common>();
    std::unique_ptr<AppFrontEnd> fe;
    // Not owned: the front end holds the screen, so the pointer is stale once that menu has been
    // popped and until the hook makes the next one.
    FakeState* menu = nullptr;  // the latest main menu
    int menusMade = 0, controllersMade = 0, levelsMade = 0;
    std::vector<std::string> lanJoins;

    // GoogleTest calls this once per test, and table tests call it again for each case, so the
    // counters, the log and the event queue are reset here and not left to their initial values.
    void SetUp() override
    {
        platform::ClearPushedEvents();
        log.lines.clear();
        menusMade = controllersMade = levelsMade = 0;
        lanJoins.clear();
        fe.reset();
        FrontEndHooks h;
        h.makeMainMenu = [this](AppFrontEnd&) {
            // The running number tells a menu made after a match, "menu2", from the one the
            // session began with.
            auto s = std::make_unique<FakeState>("menu" + std::to_string(++menusMade), log);
            s->menuPalette = true;
            menu = s.get();
            return std::unique_ptr<AppState>(std::move(s));
        };
        h.readMainMenu = [](AppState& s, int& id, bool& leaving) {
            // The cast relies on the loop passing in a screen that makeMainMenu built.
            auto& m = static_cast<FakeState&>(s);
            id = m.result;
            leaving = m.leaving;
        };
        h.makeGamePlay = [this](AppFrontEnd&) {
            return std::unique_ptr<AppState>(new FakeState("play", log));
        };
        h.makeLocalController = [this](AppFrontEnd&) {
            ++controllersMade;
            return std::shared_ptr<Controller>(new FakeController(log, common));
        };
        h.makeLevel = [this](AppFrontEnd& f) {
            ++levelsMade;
            auto level = std::make_unique<Level>(*common);
            // Copies the settings the level is made from into the level, so a new game that
            // compares the two sees a difference only if a test changed a setting afterwards.
            level->randomLevel = f.settings->randomLevel;
            level->levelFile = f.settings->levelFile;
            level->randomMapWidth = f.settings->randomMapWidth;
            level->randomMapHeight = f.settings->randomMapHeight;
            // The first level is 101 wide and the second 102, so a width is enough to tell whether
            // a level was kept or replaced.
            level->width = 100 + levelsMade;  // tells the levels apart
            return level;
        };
        h.makeLanConnect = [this](AppFrontEnd&, bool host, const std::string& address, std::uint16_t port) {
            // One line per attempt, such as "join ::1 999", so a single comparison covers the
            // role, the address and the port.
            lanJoins.push_back((host ? "host " : "join ") + address + " " + std::to_string(port));
            return std::unique_ptr<AppState>(new FakeState("lan", log));
        };
        fe = std::make_unique<AppFrontEnd>(h);
        fe->clock = clock.Make();
        fe->settings = std::make_shared<Settings>();
        fe->common = common;
        fe->screen320->Resize(320, 200);
        fe->screen640->Resize(640, 400);
        // The fake clock is not reset between cases, so the deadline starts from its present time.
        // Otherwise a later case would begin with an old deadline and its frames would not wait.
        fe->lastFrameTicks = clock.now;
    }
    // The queue of pushed events is shared by the whole program, so a leftover event would turn up
    // in the next test.
    void TearDown() override { platform::ClearPushedEvents(); }

    // Refers to the controller of the moment. A new game puts another one in its place, so values
    // needed for a comparison must be copied out first.
    FakeController& Ctl() { return static_cast<FakeController&>(*fe->controller); }
    // The main menu chooses `id` and fades out until popped.
    void Choose(int id)
    {
        menu->result = id;
        menu->leaving = true;
        menu->keep = false;
    }
};

TEST_F(LoopFixture, SessionStartsWithControllerLevelAndMainMenu)
{
    fe->StartSession();
    ASSERT_EQ(fe->stack.size(), 1u);
    EXPECT_EQ(fe->Top(), menu);
    EXPECT_EQ(controllersMade, 1);
    EXPECT_EQ(levelsMade, 1);
    // Width 101 belongs to the first level made, so the controller no longer has the one it was
    // constructed with.
    EXPECT_EQ(Ctl().level.width, 101);  // the new level went into the controller
    EXPECT_TRUE(log.Has("ctl draw 320"));
    EXPECT_TRUE(log.Has("ctl draw 640"));
    EXPECT_FALSE(fe->tcChanged);
}

TEST_F(LoopFixture, FramesAreTimedByTheRunningDeadline)
{
    fe->StartSession();
    std::uint64_t start = fe->lastFrameTicks;
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(fe->RunFrame());
        // The fakes use up no time, so each frame waits its full 14 ms and five frames end at
        // start + 70.
        EXPECT_EQ(fe->lastFrameTicks, start + 14u * static_cast<unsigned>(i));
    }
    EXPECT_EQ(clock.now, start + 70);  // waited, but never past the deadline
}

TEST_F(LoopFixture, QuitAndAltF4EndTheLoopWithoutPopping)
{
    struct Case {
        const char* name;
        platform::Event event;
        bool continues;
    };
    platform::Event quit;
    quit.type = platform::EventType::Quit;
    // Either Alt key has to work, and F4 without Alt must reach the screen like an ordinary key.
    const Case cases[] = {
        {"quit", quit, false},
        {"alt+f4", platform::MakeKeyEvent(true, platform::ScancodeF4, platform::KeyModLAlt), false},
        {"right alt+f4", platform::MakeKeyEvent(true, platform::ScancodeF4, platform::KeyModRAlt), false},
        {"f4 alone", platform::MakeKeyEvent(true, platform::ScancodeF4), true},
    };
    for (const Case& c : cases) {
        SetUp();
        fe->StartSession();
        platform::PushEvent(c.event);
        EXPECT_EQ(fe->RunFrame(), c.continues) << c.name;
        // Ending the loop leaves the menu on the stack and does not call its Exit.
        EXPECT_EQ(fe->stack.size(), 1u) << c.name;
        EXPECT_FALSE(log.Has("exit menu1")) << c.name;
        log.lines.clear();
    }
}

TEST_F(LoopFixture, EventsGoToTheTopScreenOnly)
{
    fe->StartSession();
    auto box = std::make_unique<FakeState>("box", log);
    fe->PushState(std::move(box));
    platform::PushEvent(platform::MakeKeyEvent(true, 30));
    ASSERT_TRUE(fe->RunFrame());
    EXPECT_TRUE(log.Has("event box 30"));
    EXPECT_FALSE(log.Has("event menu1 30"));
    // The default OnEvent hands the key to the front end: "1" is code 2.
    EXPECT_TRUE(fe->keyState[2]);
    // The typed scancode is counted although the event passed through the pushed screen first.
    EXPECT_EQ(fe->typedScancodeCount, 1);
}

TEST_F(LoopFixture, DrawsFromTheLowestVisibleScreen)
{
    struct Case {
        const char* name;
        bool boxShowsBelow;
        std::vector<std::string> draws;
    };
    const Case cases[] = {
        {"text entry over the menu draws both, menu first", true, {"draw menu1", "draw box"}},
        {"information box over the menu draws only the box", false, {"draw box"}},
    };
    for (const Case& c : cases) {
        SetUp();
        fe->StartSession();
        auto box = std::make_unique<FakeState>("box", log);
        box->showsBelow = c.boxShowsBelow;
        fe->PushState(std::move(box));
        // Drops the lines written while the session started and the box was pushed, so only this
        // frame's draws are compared.
        log.lines.clear();
        ASSERT_TRUE(fe->RunFrame());
        std::vector<std::string> draws;
        // Tests for lines that begin with "draw ", which leaves out the controller's "ctl draw"
        // lines.
        for (const auto& l : log.lines)
            if (l.rfind("draw ", 0) == 0)
                draws.push_back(l);
        EXPECT_EQ(draws, c.draws) << c.name;
    }
}

TEST_F(LoopFixture, FinishedScreenIsPoppedAndReplacementTakesItsPlace)
{
    fe->StartSession();
    auto a = std::make_unique<FakeState>("a", log);
    // Ownership moves to the stack in the next statement, so the plain pointer is taken
    // beforehand.
    FakeState* pa = a.get();
    fe->PushState(std::move(a));
    // "a" queues "b" as its replacement during its update.
    pa->onUpdate = [this] { fe->ReplaceState(std::make_unique<FakeState>("b", log)); };
    // One frame does the whole exchange: "a" is updated and exited, "b" is entered and drawn. The
    // swap happens although the update of "a" returned true, and the stack stays at two.
    ASSERT_TRUE(fe->RunFrame());
    ASSERT_EQ(fe->stack.size(), 2u);
    EXPECT_EQ(static_cast<FakeState*>(fe->Top())->name, "b");
    EXPECT_TRUE(log.Has("exit a"));
    EXPECT_TRUE(log.Has("enter b"));
    EXPECT_TRUE(log.Has("draw b"));

    // Removing "b" uncovers the menu, so the stack is not empty and the frame still reports that
    // the loop goes on.
    static_cast<FakeState*>(fe->Top())->keep = false;
    ASSERT_TRUE(fe->RunFrame());
    EXPECT_EQ(fe->stack.size(), 1u);
    EXPECT_TRUE(log.Has("exit b"));
}

TEST_F(LoopFixture, QueuedReplacementDeletesAnOlderOne)
{
    fe->StartSession();
    menu->onUpdate = [this] {
        fe->ReplaceState(std::make_unique<FakeState>("old", log));
        fe->ReplaceState(std::make_unique<FakeState>("new", log));
    };
    ASSERT_TRUE(fe->RunFrame());
    EXPECT_EQ(static_cast<FakeState*>(fe->Top())->name, "new");
    // The first replacement is dropped before it is ever entered, so only the last one queued in
    // an update takes the place.
    EXPECT_FALSE(log.Has("enter old"));
}

TEST_F(LoopFixture, BoxThatPushesAScreenOnItsWayOutLeavesThatScreen)
{
    fe->StartSession();
    auto box = std::make_unique<FakeState>("box", log);
    FakeState* pb = box.get();
    fe->PushState(std::move(box));
    pb->keep = false;
    // While the box is finishing, the stack is menu, box, next. The loop must remove the box
    // itself and not whatever is on top, which leaves menu and next.
    pb->onUpdate = [this] { fe->PushState(std::make_unique<FakeState>("next", log)); };
    ASSERT_TRUE(fe->RunFrame());
    ASSERT_EQ(fe->stack.size(), 2u);
    EXPECT_EQ(static_cast<FakeState*>(fe->Top())->name, "next");
    EXPECT_TRUE(log.Has("exit box"));
}

TEST_F(LoopFixture, PushStateDeletesAScreenWhoseEnterThrows)
{
    // Sets the caller's flag in its destructor, which shows that the screen was freed although the
    // test no longer has a pointer to it.
    struct Throwing : AppState {
        bool* destroyed;
        explicit Throwing(bool* d) : destroyed(d) {}
        ~Throwing() override { *destroyed = true; }
        void Enter() override { throw std::runtime_error("no"); }
        bool Update() override { return true; }
        void Draw() override {}
    };
    bool destroyed = false;
    // No session has been started, so the stack is empty beforehand and must be empty afterwards.
    // The exception has to reach the caller.
    EXPECT_THROW(fe->PushState(std::make_unique<Throwing>(&destroyed)), std::runtime_error);
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(fe->stack.empty());
}

TEST_F(LoopFixture, MenuPaletteFadesInButNotWhileTheMenuLeaves)
{
    fe->StartSession();
    fe->screen320->fade = 0;
    fe->screen640->fade = 0;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(fe->RunFrame());
    // The fade rises by one per frame on both screens, and the counter moves with it.
    EXPECT_EQ(fe->screen320->fade, 3);
    EXPECT_EQ(fe->screen640->fade, 3);
    EXPECT_EQ(fe->menuPaletteCounter, 3);

    menu->leaving = true;  // fading out: the loop must not raise the fade again
    menu->result = 1;
    fe->screen320->fade = 20;
    ASSERT_TRUE(fe->RunFrame());
    // The fade stays where the leaving menu has it. Raising it here would work against the
    // fade-out, while the counter keeps running so the colours still move.
    EXPECT_EQ(fe->screen320->fade, 20);
    EXPECT_EQ(fe->menuPaletteCounter, 4);

    // A screen without the menu palette: no fade, the counter still advances.
    fe->PushState(std::make_unique<FakeState>("plain", log));
    ASSERT_TRUE(fe->RunFrame());
    EXPECT_EQ(fe->menuPaletteCounter, 5);
    EXPECT_EQ(fe->screen320->fade, 20);
}

TEST_F(LoopFixture, MenuPaletteRotatesTheColourRangeFromTheSource)
{
    fe->StartSession();
    // Each red value equals its index, so the red found in the result tells which source entry it
    // came from.
    for (int i = 0; i < 256; ++i)
        fe->screen320->classicPalette[i].r = static_cast<std::uint8_t>(i);
    ASSERT_TRUE(fe->RunFrame());  // counter 1
    // With the counter at 1, entries 168 to 174 shift by one place: 168 takes the last of the
    // range, 174, and 169 takes 168. Entry 175 lies outside and keeps its own colour.
    EXPECT_EQ(fe->screen320->palette[168].r, 174);
    EXPECT_EQ(fe->screen320->palette[169].r, 168);
    EXPECT_EQ(fe->screen320->palette[175].r, 175);
    // The packed form has to follow the rotated palette: full alpha on top, then red in bits 16 to
    // 23, with green and blue at zero.
    EXPECT_EQ(fe->screen320->palette32[169], 0xFF000000u | (168u << 16));
}

TEST_F(LoopFixture, DispatchByMainMenuChoice)
{
    struct Case {
        const char* name;
        int id;
        bool continues;
        std::string top;  // screen on top afterwards ("" none)
    };
    // Ids without a rule of their own, such as 3, start a match. Id 13 has no hook for its screen
    // in this fixture, so the loop goes back to a newly made menu. Id 6 leaves no screen at all.
    const Case cases[] = {
        {"resume", 0, true, "play"},
        {"new game", 1, true, "play"},
        {"quit", 6, false, ""},
        {"replay", 8, true, "play"},
        {"host lan", 10, true, "lan"},
        {"other ids start a match", 3, true, "play"},
        {"online without a connect screen returns to the menu", 13, true, "menu2"},
    };
    for (const Case& c : cases) {
        SetUp();
        fe->StartSession();
        Choose(c.id);
        EXPECT_EQ(fe->RunFrame(), c.continues) << c.name;
        // After quitting the stack is empty and Top returns null, so it is checked before the name
        // is read.
        std::string top = fe->Top() ? static_cast<FakeState*>(fe->Top())->name : "";
        EXPECT_EQ(top, c.top) << c.name;
        if (c.top == "play") {
            // The menu has been destroyed by now, so a pointer kept here would dangle.
            EXPECT_EQ(fe->mainMenuState, nullptr) << c.name;
        }
    }
}

TEST_F(LoopFixture, TcChangeEndsTheSessionAndRunStartsANewOne)
{
    int sessions = 0;
    // Replaces the hook after construction, which works because the front end looks it up each
    // time a menu is made. Choice 9 ends the first session, and the 6 in the second lets Run
    // return.
    fe->hooks.makeMainMenu = [this, &sessions](AppFrontEnd&) {
        auto s = std::make_unique<FakeState>("menu", log);
        menu = s.get();
        // First session: choose the TC change; second: quit.
        int id = ++sessions == 1 ? 9 : 6;
        s->result = id;
        s->leaving = true;
        s->keep = false;
        return std::unique_ptr<AppState>(std::move(s));
    };
    fe->Run();
    EXPECT_EQ(sessions, 2);
    // The flag that ended the first session must be down again, or it would end the following one
    // as well.
    EXPECT_FALSE(fe->tcChanged);
    EXPECT_EQ(fe->controller, nullptr);
}

TEST_F(LoopFixture, ReturnToMenuAfterAMatch)
{
    fe->StartSession();
    Choose(1);
    ASSERT_TRUE(fe->RunFrame());
    // Stands for a key still held when the match ends. The way back to the menu has to clear it,
    // or the menu would react to it.
    fe->keyState[30] = true;
    log.lines.clear();
    static_cast<FakeState*>(fe->Top())->keep = false;  // the match ends
    // The same frame removes the finished match and puts a new menu in its place, so the loop
    // never ends a frame here with an empty stack.
    ASSERT_TRUE(fe->RunFrame());
    EXPECT_EQ(static_cast<FakeState*>(fe->Top())->name, "menu2");
    EXPECT_EQ(fe->mainMenuState, fe->Top());
    EXPECT_TRUE(log.Has("unfocus"));
    EXPECT_FALSE(fe->keyState[30]);
    EXPECT_EQ(fe->currentScreen, fe->screen320);
    // The log was cleared before the match ended, so this draw belongs to the return and prepares
    // the picture behind the menu.
    EXPECT_TRUE(log.Has("ctl draw 320"));
}

TEST_F(LoopFixture, NewGameKeepsTheLevelUnlessALevelSettingChanged)
{
    struct Case {
        const char* name;
        std::function<void(Settings&)> change;
        bool sameLevel;
    };
    // Each change is made after the session has built its first level. Regenerating forces a new
    // level even if no other level setting differs.
    const Case cases[] = {
        {"nothing changed", [](Settings&) {}, true},
        {"regenerate on", [](Settings& s) { s.regenerateLevel = true; }, false},
        {"level file",
         [](Settings& s) {
             s.randomLevel = false;
             s.levelFile = "x.lev";
         },
         false},
        {"random width", [](Settings& s) { s.randomMapWidth = 600; }, false},
        {"random height", [](Settings& s) { s.randomMapHeight = 200; }, false},
    };
    for (const Case& c : cases) {
        SetUp();
        fe->StartSession();
        // Copied as a number, because the new game replaces this controller.
        int firstWidth = Ctl().level.width;
        c.change(*fe->settings);
        Choose(1);
        ASSERT_TRUE(fe->RunFrame());
        // The controller is new in every case. If the level is kept, it therefore has to move from
        // the old controller into the new one.
        EXPECT_EQ(controllersMade, 2) << c.name;
        EXPECT_EQ(Ctl().level.width == firstWidth, c.sameLevel) << c.name;
    }
}

TEST_F(LoopFixture, ResumingAReplayShowsTheLargeScreen)
{
    fe->StartSession();
    // Set on the running controller, since resuming goes on with that one and does not ask the
    // hook for another.
    Ctl().replay = true;
    Choose(0);
    ASSERT_TRUE(fe->RunFrame());
    EXPECT_EQ(fe->currentScreen, fe->screen640);
    EXPECT_EQ(fe->screen640->requestedWidth, 640);
}

TEST_F(LoopFixture, LanJoinTextIsSplitAndTaken)
{
    fe->StartSession();
    // The port in the text must win over this one, so the two differ.
    fe->lanPort = 4000;
    fe->joinText = "[::1]:999";
    Choose(11);
    ASSERT_TRUE(fe->RunFrame());
    EXPECT_EQ(lanJoins, (std::vector<std::string>{"join ::1 999"}));
    // The text is used up by the join, so a later visit to the menu does not find the old address.
    EXPECT_TRUE(fe->joinText.empty());
}

TEST(ParseJoinText, Table)
{
    struct Case {
        std::string text;
        std::string address;
        std::uint16_t port;
    };
    // The third column is 19532, the default passed in below, whenever no usable port is found:
    // missing, not a number, 0, negative or above 65535. Reading stops at the first character that
    // is no digit, so "80x" gives 80, and a leading space or plus is accepted. Without brackets,
    // "fe80::1" is all address, and an unclosed bracket leaves the text as it is.
    const Case cases[] = {
        {"[::1]:999", "::1", 999},
        {"[::1]", "::1", 19532},
        {"[::1", "[::1", 19532},
        {"[fe80::1%eth0]:80x", "fe80::1%eth0", 80},
        {"10.0.0.2:x", "10.0.0.2", 19532},
        {"10.0.0.2:7000", "10.0.0.2", 7000},
        {"host: 42", "host", 42},
        {"host:+43", "host", 43},
        {"fe80::1", "fe80::1", 19532},
        {"", "", 19532},
        {"host:0", "host", 19532},
        {"host:65535", "host", 65535},
        {"host:65536", "host", 19532},
        {"host:-1", "host", 19532},
        {"host:99999999999999999999", "host", 19532},
    };
    for (const Case& c : cases) {
        JoinAddress j = ParseJoinText(c.text, 19532);
        EXPECT_EQ(j.address, c.address) << c.text;
        EXPECT_EQ(j.port, c.port) << c.text;
    }
}

}  // namespace
