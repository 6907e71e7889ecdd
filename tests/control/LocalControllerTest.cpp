/*
 * Drives LocalController without a front end: keys go in through OnKey or the host's latched map,
 * Process advances one tick, and the tests read the controller's state or what the fake host
 * logged. The ControllerTest fixture registers its FakeHost globally before the test body and
 * removes it afterwards. FakeRecorder counts through pointers into that host, so the counts
 * survive a recorder that the controller has dropped. Tests that reach play call Focus first, and
 * several then use ChangeState to skip the weapon selection.
 */
#include "control/LocalController.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "config/Settings.h"
#include "control/ControllerHost.h"
#include "control/ReplayRecorder.h"
#include "game/SoundPlayer.h"
#include "game/Stats.h"
#include "game/Worm.h"
#include "tc/Common.h"

// The bots are built above this library; a stand-in is enough to drive the controller.
class WormAI {
public:
    // The class has to stay at global scope: the ControllerHost functions overridden below name
    // this type, and one in the unnamed namespace would be a different class.
    virtual ~WormAI() = default;
};

namespace {

// Borrows its counters and the destroyed flag from FakeHost, which must therefore outlive it. The
// fixture ensures this, as controllers local to a test body go before the fixture's members.
class FakeRecorder : public ReplayRecorder {
public:
    int* frames;
    int* detects;
    int* remembers;
    bool failWrite = false;
    bool* destroyed;
    FakeRecorder(int* f, int* d, int* r, bool* gone) : frames(f), detects(d), remembers(r), destroyed(gone) {}
    ~FakeRecorder() override { *destroyed = true; }
    void DetectSettingsChanges() override { ++*detects; }
    void RememberSettings() override { ++*remembers; }
    void WriteFrame() override
    {
        // Throws before counting, so frames holds successful writes and nothing else.
        if (failWrite)
            throw std::runtime_error("disk full");
        ++*frames;
    }
};

class FakeHost : public ControllerHost {
public:
    std::map<int, bool> latched;
    std::map<int, bool> held;
    std::string message;
    std::string notice;
    std::vector<int> aiOrder;
    std::vector<std::string> replayNames;
    bool failReplay = false;
    bool failWrites = false;
    int frames = 0, detects = 0, remembers = 0, palettes = 0;
    bool recorderGone = false;

    // A key that was never set reads as false, since map's operator[] inserts a false entry.
    // Reading does not consume the press; that takes a call to ClearKeyPressed.
    bool KeyPressed(int sc) override { return latched[sc]; }
    void ClearKeyPressed(int sc) override { latched[sc] = false; }
    bool KeyHeld(int sc) override { return held[sc]; }
    void SetPendingMessage(const std::string& text) override { message = text; }
    void ShowMatchNotice(const std::string& text) override { notice = text; }
    void PreparePalettes(Game&) override { ++palettes; }
    std::shared_ptr<WormAI> CreateAi(int, Worm&, const Settings&) override
    {
        return std::make_shared<WormAI>();
    }
    std::vector<uint32_t> seenControls;  // the worm's controls as the bot sees them before a frame
    void RunAi(WormAI&, Game&, Worm& worm) override
    {
        // Both lists grow together, one entry per bot call, so aiOrder shows who ran and
        // seenControls what that worm's controls were at that moment.
        aiOrder.push_back(worm.index);
        seenControls.push_back(worm.controlStates);
    }
    std::unique_ptr<ReplayRecorder> StartReplayRecording(const std::string& name, Game&) override
    {
        // Logged before the possible failure, so an attempt that throws still leaves its name
        // here.
        replayNames.push_back(name);
        if (failReplay)
            throw std::runtime_error("Could not write Replays/" + name);
        recorderGone = false;
        auto r = std::make_unique<FakeRecorder>(&frames, &detects, &remembers, &recorderGone);
        // Copied once at creation: a test has to set failWrites before play starts, as changing it
        // later would not reach a running recorder.
        r->failWrite = failWrites;
        return r;
    }
};

std::shared_ptr<Common> TestCommon()
{
    auto c = std::make_shared<Common>();
    // Index, name and position in weaponOrder agree for each weapon, so entry 7 is "W7" in either
    // list.
    for (int i = 0; i < 40; ++i) {
        WeaponType w;
        w.index = i;
        w.name = "W" + std::to_string(i);
        c->weapons.push_back(w);
        c->weaponOrder.push_back(i);
    }
    return c;
}

struct ControllerTest : testing::Test {
    FakeHost host;
    std::shared_ptr<Settings> settings = std::make_shared<Settings>();

    ControllerTest()
    {
        SetControllerHost(&host);
        // Off by default so that tests without an interest in replays start no recorder; the
        // replay tests switch it on before making the controller.
        settings->recordReplays = false;
        settings->lives = 1;
        for (int i = 0; i < 2; ++i) {
            settings->worms[static_cast<std::size_t>(i)] = std::make_shared<WormSettings>();
            // Clears the bindings of both players. Player 1 gets keys below, player 2 gets none,
            // so the keys pressed in these tests move worm 0 and leave worm 1 alone.
            settings->worms[static_cast<std::size_t>(i)]->controlsEx = {};
        }
        // Player 1: up 10, down 11, left 12, right 13, fire 14, change 15, jump 16, dig 17.
        for (uint32_t c = 0; c < 8; ++c)
            settings->worms[0]->controlsEx[c] = 10 + c;
    }
    // The host is a member of the fixture, so the global pointer would dangle after the test if it
    // were not reset.
    ~ControllerTest() override { SetControllerHost(nullptr); }

    std::unique_ptr<LocalController> Make()
    {
        return std::make_unique<LocalController>(settings, TestCommon(), nullptr, 42u);
    }
    // A nonzero controller value gives that worm a bot, so Bots(0, 2) makes worm 1 the sole bot.
    // With selectBotWeapons at 0 a bot does not hold up the weapon selection.
    void Bots(int controller0, int controller1)
    {
        settings->worms[0]->controller = controller0;
        settings->worms[1]->controller = controller1;
        settings->selectBotWeapons = 0;
    }
};

TEST_F(ControllerTest, SpeedKeys)
{
    struct Case {
        std::vector<int> pressed;
        bool ctrl;
        int speed;
        bool slow;
    };
    // For the keys tried, the speed is 2 to the power of key - 30: 31 gives 2, 33 gives 8 and 38
    // gives 256.
    const Case cases[] = {
        {{}, false, 1, false},     {{30}, false, 1, false},
        {{31}, false, 2, false},   {{38}, true, 256, true},
        {{39}, false, 512, false}, {{33, 35}, false, 8, false},  // the first in order wins
    };
    for (const Case& c : cases) {
        LocalController lc(settings, TestCommon(), nullptr, 1u);
        host.latched.clear();
        for (int sc : c.pressed)
            host.latched[sc] = true;
        host.held[228] = c.ctrl;
        // The qualified call runs the base class step alone, so speed keys can be tested without
        // starting a match.
        EXPECT_TRUE(lc.CommonController::Process());
        EXPECT_EQ(lc.speed, c.speed);
        EXPECT_EQ(lc.slowMotion, c.slow);
        EXPECT_EQ(lc.ticks, 1u);
        if (c.pressed.size() == 2) {
            EXPECT_FALSE(host.latched[c.pressed[0]]);  // consumed
            EXPECT_TRUE(host.latched[c.pressed[1]]);   // not reached: still latched
        }
    }
    // No key: speed and slow motion stay.
    LocalController lc(settings, TestCommon(), nullptr, 1u);
    host.latched.clear();
    // The first call consumes key 32 and sets speed 4 with slow motion. The second sees neither
    // key and has to keep both settings.
    host.latched[32] = true;
    host.held[228] = true;
    lc.CommonController::Process();
    host.held[228] = false;
    lc.CommonController::Process();
    EXPECT_EQ(lc.speed, 4);
    EXPECT_TRUE(lc.slowMotion);
    // Slow motion: one frame every `speed` ticks.
    std::vector<int> frames;
    // Two ticks have passed, and each pass asks before it advances, so the answers belong to ticks
    // 2 to 9. With speed 4, a frame falls on ticks 4 and 8, the third and seventh entries.
    for (int i = 0; i < 8; ++i) {
        frames.push_back(lc.FramesThisTick());
        lc.CommonController::Process();
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 0, 1, 0, 0, 0, 1, 0}));  // ticks 2..9
}

TEST(ReplayNames, LettersAndDigitsOfTheFirstFourCharacters)
{
    struct Case {
        const char* a;
        const char* b;
        const char* expected;
    };
    // Cutting to four characters comes before dropping the others: "x y z" is cut to "x y " and
    // becomes "xy", whereas filtering first would give "xyz".
    const Case cases[] = {
        {"a.b", "Zed!!", " ab-Zed"},
        {"..", "!!", " -"},
        {"Alexander", "B0b123", " Alex-B0b1"},
        {"", "x y z", " -xy"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplayNamesText(c.a, c.b), c.expected);
}

TEST_F(ControllerTest, OnKeyDigSetsLeftAndRight)
{
    auto lc = Make();
    Worm& w = *lc->game.worms[0];
    lc->OnKey(17, true);  // dig
    // Control bits follow the binding order: left is index 2 (0x4), right index 3 (0x8), dig index
    // 7 (0x80). Dig reaches controlStates as left plus right, while heldControls keeps the real
    // key.
    EXPECT_EQ(w.controlStates & 0xC, 0xCu);
    EXPECT_EQ(w.heldControls, 0x80u);
    // A tick separates each press from its release, because a release in the same tick is held
    // back until a frame has seen the press.
    lc->Process();
    lc->OnKey(13, true);  // right
    lc->Process();
    lc->OnKey(17, false);
    EXPECT_EQ(w.controlStates & 0xC, 0x8u);  // right stays, left cleared
    lc->OnKey(13, false);
    EXPECT_EQ(w.controlStates, 0u);
    lc->OnKey(14, true);  // fire
    EXPECT_EQ(w.controlStates, 0x10u);
    EXPECT_EQ(w.heldControls, 0x10u);
    lc->OnKey(99, true);  // unbound
    EXPECT_EQ(w.controlStates, 0x10u);
    EXPECT_EQ(lc->game.worms[1]->controlStates, 0u);
}

TEST_F(ControllerTest, PressAndReleaseWithinOneTickCountOnce)
{
    auto lc = Make();
    lc->Focus();
    WeaponMenu& menu = lc->weaponSelection->menus[0];
    lc->OnKey(11, true);  // down, released before the tick
    lc->OnKey(11, false);
    lc->Process();
    // The tap moves the selection by one although the key is already up; the second tick must not
    // repeat it.
    EXPECT_EQ(menu.selection, 1);
    lc->Process();
    EXPECT_EQ(menu.selection, 1);
}

TEST_F(ControllerTest, TapWithinOneTickReachesOneFrame)
{
    Bots(1, 0);  // a bot worm still takes keys; the stand-in bot shows what each frame sees
    auto lc = Make();
    lc->Focus();
    lc->ChangeState(ControllerStatePlaying);
    Worm& w = *lc->game.worms[0];
    struct Case {
        int key;
        uint32_t seen;
    };
    const Case cases[] = {{14, 0x10u}, {17, 0x0Cu}, {12, 0x04u}};
    for (const Case& c : cases) {
        lc->OnKey(c.key, true);
        lc->OnKey(c.key, false);
        // Cleared for each tap, so the two ticks below leave exactly two entries: the frame with
        // the tap and the one after it.
        host.seenControls.clear();
        lc->Process();
        lc->Process();
        ASSERT_EQ(host.seenControls.size(), 2u);
        EXPECT_EQ(host.seenControls[0] & c.seen, c.seen) << c.key;  // the next frame sees it
        EXPECT_EQ(host.seenControls[1] & 0x7Fu, 0u) << c.key;       // then it is released
    }
    // Dig tapped while right is held: right stays.
    lc->OnKey(13, true);
    // Makes right an older, settled press before dig is tapped. The delayed release of dig then
    // has to take 0xC back to 0x8, not to 0.
    lc->Process();
    lc->OnKey(17, true);
    lc->OnKey(17, false);
    lc->Process();
    EXPECT_EQ(w.heldControls, 0x8u);
    host.seenControls.clear();
    lc->Process();
    EXPECT_EQ(host.seenControls.at(0) & 0xCu, 0x8u);
}

TEST_F(ControllerTest, EscapeFadesOutAndFocusResumes)
{
    auto lc = Make();
    lc->Focus();
    EXPECT_EQ(lc->state, ControllerStateWeaponSelection);
    EXPECT_EQ(host.palettes, 1);
    // Kept to prove later that Focus resumes this same selection object and does not build a new
    // one.
    WeaponSelection* ws = lc->weaponSelection.get();
    ASSERT_NE(ws, nullptr);
    // More ticks than the fade needs, which shows that it stops at 33.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(lc->Process());
    EXPECT_EQ(lc->fade, 33);
    lc->OnKey(1, false);  // a release does nothing
    EXPECT_FALSE(lc->ending);
    lc->OnKey(1, true);
    EXPECT_TRUE(lc->ending);
    EXPECT_EQ(lc->fade, 31);
    int ticks = 0;
    // Escape lowered the fade to 31, and it then loses one per tick, giving 31 calls that return
    // true before the one that returns false.
    while (lc->Process())
        ++ticks;
    EXPECT_EQ(ticks, 31);
    EXPECT_EQ(lc->state, ControllerStateWeaponSelection);
    lc->Unfocus();
    EXPECT_FALSE(ws->focused);
    lc->Focus();
    EXPECT_TRUE(ws->focused);
    EXPECT_EQ(lc->weaponSelection.get(), ws);  // continues where it stopped
    EXPECT_FALSE(lc->ending);
    EXPECT_EQ(lc->fade, 0);
    EXPECT_TRUE(lc->IsRunning());
}

TEST_F(ControllerTest, HeldKeyRepeatsInTheWeaponSelection)
{
    auto lc = Make();
    lc->Focus();
    WeaponMenu& menu = lc->weaponSelection->menus[0];
    lc->OnKey(11, true);  // down, held
    std::vector<int> moves;
    int last = menu.selection;
    for (int tick = 1; tick <= 20; ++tick) {
        lc->Process();
        if (menu.selection != last)
            moves.push_back(tick);
        last = menu.selection;
    }
    // The first move is immediate, the second follows 12 ticks later, and from then on one comes
    // every 3 ticks.
    EXPECT_EQ(moves, (std::vector<int>{1, 13, 16, 19}));
    lc->OnKey(11, false);
    // Longer than the 12-tick delay, so a repeat that survived the release would show up.
    for (int tick = 0; tick < 20; ++tick)
        lc->Process();
    EXPECT_EQ(menu.selection, last);
}

TEST_F(ControllerTest, BotsAlternateWhoDecidesFirst)
{
    Bots(1, 2);
    auto lc = Make();
    lc->Focus();
    lc->Process();  // both bots ready at once: the match starts
    EXPECT_EQ(lc->state, ControllerStatePlaying);
    EXPECT_EQ(lc->fade, 33);
    // Drops whatever was logged while the match started, so the list begins with a whole frame.
    host.aiOrder.clear();
    for (int i = 0; i < 3; ++i)
        lc->Process();
    // Read in pairs, one per frame: 0 then 1, 1 then 0, 0 then 1.
    EXPECT_EQ(host.aiOrder, (std::vector<int>{0, 1, 1, 0, 0, 1}));
    EXPECT_EQ(lc->game.worms[0]->lives, 1);
}

TEST_F(ControllerTest, OneBotRunsEveryFrame)
{
    Bots(0, 2);
    auto lc = Make();
    lc->Focus();
    // Worm 0 has no bot and no key is pressed, so the weapon selection would not finish by itself.
    lc->ChangeState(ControllerStatePlaying);
    host.aiOrder.clear();
    for (int i = 0; i < 4; ++i)
        lc->Process();
    EXPECT_EQ(host.aiOrder, (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(ControllerTest, ReplayRecordingHooks)
{
    settings->recordReplays = true;
    settings->worms[0]->name = "a.b";
    settings->worms[1]->name = "Zed!!";
    auto lc = Make();
    lc->Focus();
    lc->ChangeState(ControllerStatePlaying);
    lc->ChangeState(ControllerStatePlaying);  // no second file
    ASSERT_EQ(host.replayNames.size(), 1u);
    const std::string& name = host.replayNames[0];
    // The time in the name changes from run to run, so its length is checked against a sample and
    // the fixed tail is compared separately. The tail has 11 characters: 7 for " ab-Zed" and 4 for
    // ".trp".
    EXPECT_EQ(name.size(), std::string("2026-01-01 10.00.00 ab-Zed.trp").size()) << name;
    EXPECT_EQ(name.substr(name.size() - 11), " ab-Zed.trp");
    for (int i = 0; i < 5; ++i)
        lc->Process();
    EXPECT_EQ(host.frames, 5);
    // Losing and regaining focus calls each settings hook once. The Focus at the start adds
    // nothing, because no recorder existed yet.
    lc->Unfocus();
    lc->Focus();
    EXPECT_EQ(host.remembers, 1);
    EXPECT_EQ(host.detects, 1);
}

TEST_F(ControllerTest, ReplayThatCannotStartLeavesTheMatchUnrecorded)
{
    settings->recordReplays = true;
    host.failReplay = true;
    auto lc = Make();
    lc->Focus();
    // Capture starts right before the state change, since the warning is printed during that call.
    testing::internal::CaptureStdout();
    lc->ChangeState(ControllerStatePlaying);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(lc->state, ControllerStatePlaying);
    EXPECT_FALSE(lc->ending);
    // A failed start goes to the notice, which leaves play running, and not to the pending
    // message.
    EXPECT_EQ(host.message, "");  // nothing that would end the match
    EXPECT_EQ(host.notice, kReplayNotRecordedNotice);
    EXPECT_NE(out.find("WARNING: Error starting replay recording: Could not write Replays/"),
              std::string::npos)
        << out;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(lc->Process());
    EXPECT_EQ(host.frames, 0);
}

TEST_F(ControllerTest, ReplayFrameErrorStopsRecordingOnly)
{
    settings->recordReplays = true;
    host.failWrites = true;
    auto lc = Make();
    lc->Focus();
    lc->ChangeState(ControllerStatePlaying);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(lc->Process());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "WARNING: Error recording replay frame: disk full\nWARNING: Replay recording aborted\n");
    EXPECT_TRUE(host.recorderGone);
    EXPECT_EQ(lc->replayWriter, nullptr);
    // Taken after the recorder is gone, so the next tick proves that the game still advances by
    // one frame without it.
    int frame = lc->game.frameCount;
    EXPECT_TRUE(lc->Process());
    EXPECT_EQ(lc->game.frameCount, frame + 1);
}

TEST_F(ControllerTest, GameOverFadeThenStatisticsAreFinished)
{
    auto lc = Make();
    lc->Focus();
    lc->ChangeState(ControllerStatePlaying);
    lc->game.worms[1]->lives = 0;
    lc->game.worms[1]->health = 0;
    EXPECT_TRUE(lc->Process());
    ASSERT_EQ(lc->state, ControllerStateGameOver);
    EXPECT_FALSE(lc->IsRunning());
    EXPECT_TRUE(lc->ending);
    lc->OnKey(1, true);  // Escape while already ending changes nothing
    // The game-over fade starts at 180 and has lost one tick. Had Escape been obeyed, it would
    // read 31 as in the weapon selection.
    EXPECT_EQ(lc->fade, 179);
    // Starts at 1 for the Process call above; the loop adds the other 179.
    int ticks = 1;
    while (lc->Process())
        ++ticks;
    EXPECT_EQ(ticks, 180);  // ticks that returned true, the first included
    auto* stats = dynamic_cast<NormalStatsRecorder*>(lc->game.statsRecorder.get());
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->finalFrame, stats->frame);
    EXPECT_GT(stats->finalFrame, 100u);  // the match kept running during the fade
}

TEST_F(ControllerTest, GlobalSoundOwnerIsRestored)
{
    NullSoundPlayer before;
    // The global holds a plain pointer to this local object, so it is set back to null before the
    // test returns.
    SetGlobalSoundPlayer(&before);
    auto mine = std::make_shared<NullSoundPlayer>();
    {
        // The constructor installs its own player and the destructor puts back the previous one,
        // hence the inner block.
        LocalController lc(settings, TestCommon(), mine, 1u);
        EXPECT_EQ(GetGlobalSoundPlayer(), mine.get());
    }
    EXPECT_EQ(GetGlobalSoundPlayer(), &before);
    SetGlobalSoundPlayer(nullptr);
}

}  // namespace

// The notice names the system's reason (a read-only folder, say), never the long path.
TEST(ReplayNotice, GivesTheReasonOfTheFailedWrite)
{
    // A colon alone does not mark a reason: the last error contains one too, yet it gets the plain
    // notice, as does a write error that ends with the path.
    struct Case {
        const char* error;
        std::string notice;
    } const cases[] = {
        {"Could not write /home/u/Replays/2027-01-03 10.00.00 a-b.trp: Read-only file system",
         "Replay not recorded: Read-only file system"},
        {"Could not write Replays/x.trp", kReplayNotRecordedNotice},
        {"Invalid name: \"a/b\"", kReplayNotRecordedNotice},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplayNotRecordedNotice(c.error), c.notice) << c.error;
}
