// Keyboard and gamepad input: the key map, key and gamepad events into the key state and the
// controller, the menu queries, gamepad choice by name and serial, and real SDL2 virtual pads.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "app/FrontEnd.h"
#include "config/Settings.h"
#include "platform/Events.h"
#include "platform/InputKeys.h"
#include "tests/app/NullController.h"

namespace {

// Feeds hand-made platform events into AppFrontEnd and checks the three places they end up: the
// held key state, the press latches and the calls a controller receives. InputFixture cases mostly
// call ProcessEvent directly with a recording controller, while VirtualPadFixture lets SDL produce
// the events and drains them through platform::PollEvent. Held state follows the latest down or up
// event, but a latch stays set until a Pressed query takes it or input is cleared. The order of
// the expectations therefore matters, since asking a Pressed question changes the answer to the
// next one.
TEST(KeyMap, ScancodesToKeyCodes)
{
    struct Case {
        int scancode;
        int code;
    };
    // Scancodes follow the USB numbering SDL uses, so 4 is the A key and becomes code 30. The
    // inputs 0, 258, -1 and 100000 all give 89, so unlisted and out-of-range scancodes share one
    // fallback code. That 89 is a key code; the scancode 89 in the last pair is keypad 1.
    const Case cases[] = {
        {41, 1},    {30, 2},    {39, 11},  {4, 30},      {29, 44},  {44, 57},  {58, 59},
        {67, 68},   {68, 87},   {69, 88},  {82, 160},    {81, 168}, {80, 163}, {79, 165},
        {228, 117}, {230, 144}, {88, 116}, {224, 29},    {70, 143},  // later code wins
        {0, 89},    {258, 89},  {-1, 89},  {100000, 89}, {89, 79},   // keypad 1 is code 79
    };
    // No front end exists in this case, so the map is built here before the first lookup.
    BuildKeyMap();
    for (const Case& c : cases)
        EXPECT_EQ(ScancodeToKey(c.scancode), c.code) << "scancode " << c.scancode;
}

TEST(KeyMap, Names)
{
    EXPECT_STREQ(KeyName(1), "Esc");
    EXPECT_STREQ(KeyName(29), "Left Crtl");
    // These are the UTF-8 bytes of the letter O with diaeresis, escaped so that the expectation
    // does not depend on the encoding of this source file.
    EXPECT_STREQ(KeyName(39), "\xC3\x96");
    // A code without a name gives an empty string and not a null pointer, which EXPECT_STREQ would
    // tell apart. The same holds for 1024, where the gamepad codes begin.
    EXPECT_STREQ(KeyName(57), "");
    EXPECT_STREQ(KeyName(84), "");
    EXPECT_STREQ(KeyName(130), "Print Screen");
    EXPECT_STREQ(KeyName(177), "");
    EXPECT_STREQ(KeyName(1024), "");
    // Every listed scancode maps back to its code unless a later code took it.
    for (int code = 1; code < kKeyCount; ++code) {
        int sc = kKeyTable[static_cast<std::size_t>(code)].scancode;
        // Scancode 0 marks a code with no key behind it. Code 130 is skipped because its scancode
        // resolves to a later code: in the table above, 70 gives 143.
        if (sc == 0 || code == 130)
            continue;
        EXPECT_EQ(ScancodeToKey(sc), code) << code;
    }
}

// Records each OnKey call in order, so a test can check repeats, order and the exact codes
// forwarded as well as the final key state.
class KeyLog : public NullController {
public:
    void OnKey(int key, bool pressed) override { keys.emplace_back(key, pressed); }
    std::vector<std::pair<int, bool>> keys;
};

// A front end with no hooks, three worms set to the keyboard and a recording controller. Pads are
// plain entries in the gamepad list, so no SDL device is needed.
struct InputFixture : ::testing::Test {
    AppFrontEnd fe{FrontEndHooks{}};
    KeyLog ctl;

    void SetUp() override
    {
        fe.settings = std::make_shared<Settings>();
        auto& w = fe.settings->worms;
        for (int i = 0; i < 3; ++i)
            w[i]->inputDevice = 0;
        // The index is the control number used by ControlHeld and ControlPressed: 0 to 3 are up,
        // down, left and right, and 4 is fire. The values are key codes, not scancodes.
        w[0]->controlsEx = {17, 31, 30, 32, 29, 42, 56, 15};  // W S A D, LCtrl, LShift, LAlt, Tab
        // The first four are the arrow keys, which arrive as scancodes 82, 81, 80 and 79. Codes
        // 117 and 144 are right Ctrl and right Alt, scancodes 228 and 230.
        w[1]->controlsEx = {160, 168, 163, 165, 117, 54, 144, 28};
        w[2]->controlsEx = {0, 0, 0, 0, 0, 0, 0, 0};
    }
    void Key(bool down, int scancode, bool repeat = false, Controller* c = nullptr)
    {
        // A null controller argument is replaced by the recorder, so a test that needs an event
        // without a controller must call ProcessEvent itself.
        fe.ProcessEvent(platform::MakeKeyEvent(down, scancode, 0, repeat), c ? c : &ctl);
    }
    // The position in the list is the pad's slot, while events find their pad by instance id.
    // Tests use ids that differ from the slots so the two cannot be mixed up unnoticed.
    void AddPad(int id, const std::string& name, const std::string& serial = "")
    {
        GamepadState pad;
        pad.instanceId = id;
        pad.name = name;
        pad.serial = serial;
        fe.gamepads.push_back(pad);
    }
    platform::Event PadEvent(platform::EventType type, int id, int buttonOrAxis, int value = 0)
    {
        platform::Event e;
        e.type = type;
        e.which = id;
        // The number goes into both fields so that one helper can build button and axis events.
        e.button = buttonOrAxis;
        e.axis = buttonOrAxis;
        e.value = value;
        return e;
    }
};

TEST_F(InputFixture, KeyRepeatsSetStateButReachTheControllerOnce)
{
    Key(true, 4);
    Key(true, 4, true);
    Key(true, 4, true);
    EXPECT_TRUE(fe.keyState[30]);
    Key(false, 4);
    Key(false, 4);  // releases are not filtered
    EXPECT_FALSE(fe.keyState[30]);
    // Three downs, two of them marked as repeats, leave a single press in the log, but both ups
    // are there. A controller must therefore accept a release for a key that is already up.
    EXPECT_EQ(ctl.keys, (std::vector<std::pair<int, bool>>{{30, true}, {30, false}, {30, false}}));
}

TEST_F(InputFixture, UnlistedKeyIsCode89)
{
    Key(true, 258);  // a media key
    EXPECT_TRUE(fe.keyState[89]);
    EXPECT_EQ(ctl.keys, (std::vector<std::pair<int, bool>>{{89, true}}));
}

TEST_F(InputFixture, AtMost32TypedScancodesPerPoll)
{
    for (int i = 0; i < 40; ++i)
        platform::PushEvent(platform::MakeKeyEvent(true, 4 + (i % 26)));
    fe.PumpEvents(nullptr);
    EXPECT_EQ(fe.typedScancodeCount, 32);
    EXPECT_EQ(fe.typedScancodes[0], 4);
    // The 32nd event has index 31 and scancode 4 + 5 = 9. The count stops there, so the last eight
    // of the forty are dropped and the earliest ones are kept.
    EXPECT_EQ(fe.typedScancodes[31], 4 + 31 % 26);
    fe.PumpEvents(nullptr);  // the next poll starts again
    EXPECT_EQ(fe.typedScancodeCount, 0);
}

// The press latch is kept apart from the held state. A menu that only looked at held keys once per
// frame would miss a key that went down and up between two looks.
TEST_F(InputFixture, ATapWithinOneFrameStillCountsAsOnePress)
{
    Key(true, 224);  // left ctrl: player 1 fire
    Key(false, 224);
    EXPECT_FALSE(fe.ControlHeld(4));
    EXPECT_TRUE(fe.ControlPressed(4));
    EXPECT_FALSE(fe.ControlPressed(4));  // consumed
}

TEST_F(InputFixture, ControlQueriesSearchKeyboardPlayersInOrder)
{
    Key(true, 82);  // up arrow: player 2 up
    EXPECT_TRUE(fe.ControlHeld(0));
    fe.settings->worms[1]->inputDevice = 1;  // player 2 on a gamepad: its keys do not count
    EXPECT_FALSE(fe.ControlHeld(0));
    // A query that finds no matching player must leave the latch alone. The press is still there
    // when player 2 returns to the keyboard two lines further on.
    EXPECT_FALSE(fe.ControlPressed(0));
    fe.settings->worms[1]->inputDevice = 0;
    EXPECT_TRUE(fe.ControlPressed(0));
    EXPECT_FALSE(fe.ControlHeld(0));  // consuming clears the held state too

    // Binding codes above 176 live in the extra map; absent counts as not held.
    fe.settings->worms[0]->controlsEx[7] = 5000;
    EXPECT_FALSE(fe.ControlHeld(7));
    // Entry 5000 is written directly because no scancode in these tests produces such a code. The
    // lookup before it must answer false for the absent entry.
    fe.extraKeyState[5000] = true;
    EXPECT_TRUE(fe.ControlHeld(7));
    fe.ReleasePlayerKeys(7);
    EXPECT_FALSE(fe.ControlHeld(7));

    Key(true, 4);   // A: player 1 left
    Key(true, 80);  // left arrow: player 2 left
    // Both players now hold their own left key, codes 30 and 163. One call has to release both and
    // drop both latches, since either one left over would make the queries below true.
    fe.ReleasePlayerKeys(2);
    EXPECT_FALSE(fe.ControlHeld(2));
    EXPECT_FALSE(fe.ControlPressed(2));
    // Only controls 0 to 7 exist, so 99 must be answered with false and not used as an index into
    // the bindings.
    EXPECT_FALSE(fe.ControlHeld(99));
}

// The host interface takes scancodes while the front end stores key codes. The number 31 shows the
// difference: as a scancode it is "2", as a key code it is the S bound in SetUp.
TEST_F(InputFixture, ControllerHostSeesKeysByScancode)
{
    ControllerHost* host = GetControllerHost();
    // An assertion and not an expectation, because the lines below call through this pointer.
    ASSERT_EQ(host, &fe.controllerHost);
    Key(true, 31);  // "2"
    Key(false, 31);
    Key(true, 224);  // left ctrl, held
    EXPECT_TRUE(host->KeyPressed(31));
    EXPECT_FALSE(host->KeyHeld(31));
    EXPECT_TRUE(host->KeyHeld(224));
    host->ClearKeyPressed(31);
    EXPECT_FALSE(host->KeyPressed(31));
    host->SetPendingMessage("Error starting replay recording: x");
    EXPECT_EQ(fe.pendingNotice, "Error starting replay recording: x");
}

TEST_F(InputFixture, F10TogglesModernColours)
{
    Key(true, platform::ScancodeF10);
    EXPECT_TRUE(fe.screen320->modern);
    EXPECT_TRUE(fe.screen640->modern);
    EXPECT_TRUE(fe.settings->modernColors);
    // The second press comes without a release in between and still switches the mode back. The
    // setting has to follow the screens in both directions.
    Key(true, platform::ScancodeF10);
    EXPECT_FALSE(fe.screen320->modern);
    EXPECT_FALSE(fe.settings->modernColors);
}

TEST_F(InputFixture, ClearInputDropsKeysAndPadLatches)
{
    AddPad(7, "Pad");
    Key(true, 4);
    fe.extraKeyState[2000] = true;
    fe.ProcessEvent(PadEvent(platform::EventType::GamepadButtonDown, 7, 0), nullptr);
    fe.ClearInput();
    EXPECT_FALSE(fe.keyState[30]);
    EXPECT_FALSE(fe.KeyPressed(30));
    // The extra map is emptied and its entries are not merely set to false; a lookup treats an
    // absent code as not held.
    EXPECT_TRUE(fe.extraKeyState.empty());
    EXPECT_FALSE(fe.GamepadButtonHeld(0));
    EXPECT_FALSE(fe.GamepadButtonPressed(0));
}

TEST_F(InputFixture, StartActsAsEscapeOnTheFirstTwoPads)
{
    AddPad(10, "A");
    AddPad(11, "B");
    AddPad(12, "C");  // present since start-up: open, but slot 2 does not count
    for (int id : {10, 11}) {
        ctl.keys.clear();
        // Clears what the previous pad left, so key 1 can only come from this one. The pad list
        // has to survive the call, or the event below would find no pad.
        fe.ClearInput();
        // Button 6 is Start in SDL's numbering and key code 1 is Esc. The worms are all on the
        // keyboard here, so the log holds the Esc press and no player control.
        fe.ProcessEvent(PadEvent(platform::EventType::GamepadButtonDown, id, 6), &ctl);
        EXPECT_TRUE(fe.keyState[1]) << id;
        EXPECT_EQ(ctl.keys, (std::vector<std::pair<int, bool>>{{1, true}})) << id;
    }
    ctl.keys.clear();
    fe.ClearInput();
    fe.ProcessEvent(PadEvent(platform::EventType::GamepadButtonDown, 12, 6), &ctl);
    EXPECT_FALSE(fe.keyState[1]);
    EXPECT_TRUE(ctl.keys.empty());
}

TEST_F(InputFixture, PadControlsReachThePlayerWhoseSettingsNameThePad)
{
    AddPad(20, "Pad X");
    AddPad(21, "Pad Y");
    auto& p2 = *fe.settings->worms[1];
    p2.inputDevice = 1;
    p2.gamepadName = "Pad Y";
    // Values from 100 up name stick directions: 100 + 2 * axis, plus 1 for the negative side.
    // Right x is axis 2, so pushing it left is 105, bound here to control 7.
    p2.gamepadControls = {11, 12, 13, 14, 0, 2, 0, 105};  // jump and fire share button 0
    fe.ProcessEvent(PadEvent(platform::EventType::GamepadButtonDown, 21, 0), &ctl);
    fe.ProcessEvent(PadEvent(platform::EventType::GamepadAxis, 21, 2, 20000), &ctl);   // right x +: 104
    fe.ProcessEvent(PadEvent(platform::EventType::GamepadAxis, 21, 2, -20000), &ctl);  // 104 up, 105 down
    fe.ProcessEvent(PadEvent(platform::EventType::GamepadButtonDown, 20, 0), &ctl);    // other pad: nobody
    // Gamepad controls reach the controller as 1024 + 8 * player index + control. For player 2 the
    // base is 1032, so button 0 gives 1036 and 1038, and direction 105 gives 1039.
    const int base = 1024 + 8;
    EXPECT_EQ(ctl.keys,
              (std::vector<std::pair<int, bool>>{{base + 4, true}, {base + 6, true}, {base + 7, true}}));
    // Without a controller only the pad state changes.
    fe.ProcessEvent(PadEvent(platform::EventType::GamepadButtonUp, 21, 0), nullptr);
    EXPECT_EQ(ctl.keys.size(), 3u);
}

TEST_F(InputFixture, StickThresholdsAreStrict)
{
    AddPad(30, "Pad");
    struct Step {
        int value;
        bool posHeld, negHeld;
    };
    // A direction counts as held only beyond 10000 on its side. Falling from 32767 to exactly
    // 10000 releases it again, so the press and release limits are the same.
    const Step steps[] = {{0, false, false},     {10000, false, false}, {10001, true, false},
                          {32767, true, false},  {10000, false, false}, {-10000, false, false},
                          {-10001, false, true}, {-32768, false, true}, {0, false, false}};
    for (const Step& s : steps) {
        fe.ProcessEvent(PadEvent(platform::EventType::GamepadAxis, 30, 1, s.value), nullptr);
        // Each axis has two entries, positive at 2 * axis and negative right after it. Axis 1
        // therefore uses 2 and 3.
        EXPECT_EQ(fe.gamepads[0].axisHeld[2], s.posHeld) << s.value;
        EXPECT_EQ(fe.gamepads[0].axisHeld[3], s.negHeld) << s.value;
    }
    // Left y positive stands in for D-pad down (one press latched on the way past +10000).
    EXPECT_TRUE(fe.GamepadDirectionPressed(12));
    EXPECT_FALSE(fe.GamepadDirectionPressed(12));
    // The latch set by the step to -10001 outlived the return to 0 and was not touched by the
    // queries for the opposite direction.
    EXPECT_TRUE(fe.GamepadDirectionPressed(11));  // the negative direction was pushed too
    fe.ProcessEvent(PadEvent(platform::EventType::GamepadAxis, 30, 0, -20000), nullptr);
    EXPECT_TRUE(fe.GamepadButtonHeld(13));  // stick left held counts as D-pad left
    EXPECT_FALSE(fe.GamepadButtonHeld(14));
}

TEST_F(InputFixture, ButtonLatchesAreTakenByTheFirstPad)
{
    AddPad(40, "A");
    AddPad(41, "B");
    // The queries below name no pad, so a press on the second one must be found as well.
    fe.ProcessEvent(PadEvent(platform::EventType::GamepadButtonDown, 41, 1), nullptr);
    fe.ProcessEvent(PadEvent(platform::EventType::GamepadButtonUp, 41, 1), nullptr);
    EXPECT_FALSE(fe.GamepadButtonHeld(1));
    EXPECT_TRUE(fe.GamepadButtonPressed(1));
    EXPECT_FALSE(fe.GamepadButtonPressed(1));
    fe.ProcessEvent(PadEvent(platform::EventType::GamepadButtonDown, 40, 12), nullptr);
    EXPECT_TRUE(fe.GamepadDirectionPressed(12));
    EXPECT_FALSE(fe.GamepadButtonPressed(12));  // the direction press consumed the latch
    fe.ProcessEvent(PadEvent(platform::EventType::GamepadButtonDown, 40, 99), nullptr);  // ignored
    fe.ProcessEvent(PadEvent(platform::EventType::GamepadButtonDown, 77, 1), nullptr);   // unknown pad
    // Fails if the out-of-range button 99 or the event from the unlisted pad 77 had left a latch
    // on either pad.
    EXPECT_FALSE(fe.GamepadButtonPressed(1));
}

TEST(FindGamepadSlot, Table)
{
    auto pads = [](std::vector<std::pair<std::string, std::string>> list) {
        std::vector<GamepadState> v;
        for (auto& [n, s] : list) {
            GamepadState p;
            p.name = n;
            p.serial = s;
            v.push_back(p);
        }
        return v;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> open;
        int player;
        PlayerGamepadChoice self, other;
        int expect;
    };
    // The keyboard player still carries the pad name "M". Only the flag in front may decide that
    // this choice does not claim a pad.
    const PlayerGamepadChoice keyboard{false, "M", ""};
    // A known serial beats list order: "b" picks slot 1, while the unknown "z" falls back to the
    // first pad of that name, slot 0. Player index 1 moves on to the second equal pad only if the
    // other player also uses a pad of that name. With a single pad both get slot 0. No match, no
    // name, a keyboard player or player index 2 gives -1.
    const Case cases[] = {
        {"keyboard player", {{"M", ""}}, 0, {false, "M", ""}, keyboard, -1},
        {"no name", {{"M", ""}}, 0, {true, "", ""}, keyboard, -1},
        {"no such pad", {{"M", ""}}, 0, {true, "N", ""}, keyboard, -1},
        {"bad player", {{"M", ""}}, 2, {true, "M", ""}, keyboard, -1},
        {"by name", {{"N", ""}, {"M", ""}}, 0, {true, "M", ""}, keyboard, 1},
        {"serial picks its pad", {{"M", "a"}, {"M", "b"}}, 0, {true, "M", "b"}, keyboard, 1},
        {"serial unknown: first by name", {{"M", "a"}, {"M", "b"}}, 0, {true, "M", "z"}, keyboard, 0},
        {"same model, both on pads: p0 first",
         {{"M", ""}, {"M", ""}},
         0,
         {true, "M", ""},
         {true, "M", ""},
         0},
        {"same model, both on pads: p1 second",
         {{"M", ""}, {"M", ""}},
         1,
         {true, "M", ""},
         {true, "M", ""},
         1},
        {"same model, other on keyboard: first", {{"M", ""}, {"M", ""}}, 1, {true, "M", ""}, keyboard, 0},
        {"same model, other uses another model",
         {{"M", ""}, {"M", ""}},
         1,
         {true, "M", ""},
         {true, "N", ""},
         0},
        {"one pad, both want it", {{"M", ""}}, 1, {true, "M", ""}, {true, "M", ""}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindGamepadSlot(pads(c.open), c.player, c.self, c.other), c.expect) << c.name;
}

TEST(ListConnectedGamepads, LabelsNumberRepeatedNames)
{
    InputState in;
    // The two equal names are kept apart by an unnamed pad, so the numbering has to count per name
    // and not per run of neighbours. A differing serial does not spare them the number.
    for (auto [n, s] : {std::pair{"Pad", "1"}, {"", ""}, {"Pad", ""}, {"Other", ""}}) {
        GamepadState p;
        p.name = n;
        p.serial = s;
        in.gamepads.push_back(p);
    }
    auto list = in.ListConnectedGamepads();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].label, "Pad #1");
    EXPECT_EQ(list[0].serial, "1");
    EXPECT_EQ(list[1].label, "Gamepad");
    EXPECT_EQ(list[1].name, "Gamepad");
    EXPECT_EQ(list[2].label, "Pad #2");
    EXPECT_EQ(list[3].label, "Other");
    EXPECT_EQ(list[3].slot, 3);
}

// ---------------------------------------------------------------------------------------------
// Real pads: SDL2 virtual joysticks seen as game controllers.

struct VirtualPadFixture : ::testing::Test {
    // Held by pointer so that it can be created after SDL has started and destroyed before SDL
    // stops.
    std::unique_ptr<AppFrontEnd> fe;
    std::vector<int> devices;  // device indexes of the attached virtual pads

    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        fe = std::make_unique<AppFrontEnd>(FrontEndHooks{});
        fe->settings = std::make_shared<Settings>();
    }
    void TearDown() override
    {
        // The front end goes first, while SDL and the devices it may have open still exist.
        fe.reset();
        // Detaching a device shifts the indexes of those behind it, so the loop runs from the end
        // to avoid skipping one.
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
            if (SDL_JoystickIsVirtual(i))
                SDL_JoystickDetachVirtual(i);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        platform::ClearPushedEvents();
    }
    // Gives the new device index, or a negative number on failure, which the tests assert against
    // before going on.
    int Attach(const char* name)
    {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = name;
        return SDL_JoystickAttachVirtualEx(&desc);
    }
    void Pump()
    {
        // SDL applies virtual axis and button values when it updates its joysticks, so a change
        // made by a test becomes an event only after this call.
        SDL_PumpEvents();
        platform::Event e;
        while (platform::PollEvent(e))
            fe->ProcessEvent(e, nullptr);
    }
};

TEST_F(VirtualPadFixture, StartupOpensAllThenHotPlugIsLimitedToTwo)
{
    ASSERT_GE(Attach("Virtual A"), 0) << SDL_GetError();
    ASSERT_GE(Attach("Virtual B"), 0);
    ASSERT_GE(Attach("Virtual C"), 0);
    // Without a mapping SDL would list the devices as plain joysticks, and the front end would
    // have no game controllers to open.
    ASSERT_TRUE(SDL_IsGameController(0)) << "no mapping for virtual pads";
    fe->StartScreensAndInput();
    ASSERT_EQ(fe->gamepads.size(), 3u);  // start-up opens every connected pad
    EXPECT_EQ(fe->gamepads[0].name, "Virtual A");
    Pump();  // the added events of those pads change nothing
    EXPECT_EQ(fe->gamepads.size(), 3u);

    // Remove pads until one is left, then plug two more: only the first fits.
    for (int k = 0; k < 2; ++k) {
        // The instance id stays with a pad for as long as it is attached, whereas device indexes
        // move after each removal. The device is therefore looked up again by id.
        int id = fe->gamepads[0].instanceId;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id)
                SDL_JoystickDetachVirtual(i);
        // The removal must reach the front end before the next round reads slot 0 again, or the
        // same pad would be looked up twice.
        Pump();
    }
    ASSERT_EQ(fe->gamepads.size(), 1u);
    EXPECT_EQ(fe->gamepads[0].name, "Virtual C");  // later slots moved down
    ASSERT_GE(Attach("Virtual D"), 0);
    // Pumping between the two attachments fixes their order, so D fills the second slot and E
    // arrives when two pads are already open.
    Pump();
    ASSERT_GE(Attach("Virtual E"), 0);
    Pump();
    ASSERT_EQ(fe->gamepads.size(), 2u);
    EXPECT_EQ(fe->gamepads[1].name, "Virtual D");
}

TEST_F(VirtualPadFixture, AxisAndButtonEventsFromThePlatform)
{
    ASSERT_GE(Attach("Virtual Stick"), 0) << SDL_GetError();
    fe->StartScreensAndInput();
    ASSERT_EQ(fe->gamepads.size(), 1u);
    // SDL finds a joystick by instance id only while it is open, so this also confirms that the
    // front end opened the pad.
    SDL_Joystick* js = SDL_JoystickFromInstanceID(fe->gamepads[0].instanceId);
    ASSERT_NE(js, nullptr);
    // Clears the events of attaching and opening, so the later pumps bring only the changes made
    // below.
    Pump();
    SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_LEFTX, 10000);
    Pump();
    EXPECT_FALSE(fe->gamepads[0].axisHeld[0]);
    SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_LEFTX, 10001);
    Pump();
    EXPECT_TRUE(fe->gamepads[0].axisHeld[0]);
    EXPECT_TRUE(fe->GamepadDirectionPressed(14));  // D-pad right by the stick
    SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_A, 1);
    Pump();
    EXPECT_TRUE(fe->GamepadButtonHeld(0));
    SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_A, 0);
    Pump();
    EXPECT_FALSE(fe->GamepadButtonHeld(0));
    EXPECT_TRUE(fe->GamepadButtonPressed(0));
}

}  // namespace
