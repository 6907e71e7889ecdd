/*
 * Checks how menu item behaviours read and write the setting they are bound to, the text they put
 * on their item and the sounds they play. Most tests bind a behaviour to a local variable, call
 * OnUpdate, OnChange or OnEnter directly, then compare the variable, the item's value and the list
 * of played sounds. Typed input takes a longer path: OnEnter pushes a box on the front end's
 * stack, and Type feeds that box, updates it and pops it. The sound player is a global, so the
 * fixture swaps in a recorder and puts the old one back when the test ends.
 */
#include "ui/ItemBehavior.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "game/SoundPlayer.h"
#include "platform/Events.h"
#include "render/Font.h"
#include "tc/Common.h"
#include "tests/game/RecordingSoundPlayer.h"
#include "ui/AppState.h"
#include "ui/Menu.h"
#include "ui/ModalBox.h"

namespace {

// The three values differ so that a recorded list shows which sound was played, and in what order.
constexpr int kSoundUp = 10, kSoundDown = 11, kSoundSelect = 12;

// A bare front end with a TC that has menu sounds, a font, texts and three weapons.
struct Fixture : ::testing::Test {
    FrontEnd frontEnd;
    Common common;
    RecordingSoundPlayer sounds;
    Menu menu{178, 20};
    // The global player found at set-up, put back by the destructor because the recorder dies with
    // the fixture.
    SoundPlayer* previous = nullptr;

    Fixture()
    {
        common.namedSounds[NamedSound::MenuMoveUp] = kSoundUp;
        common.namedSounds[NamedSound::MenuMoveDown] = kSoundDown;
        common.namedSounds[NamedSound::MenuSelect] = kSoundSelect;
        common.font.assign(250, FontGlyph{});
        for (FontGlyph& g : common.font)
            g.width = 4;
        common.texts[TextKey::Random2] = "RANDOM";
        common.texts[TextKey::RegenLevel] = "REGENERATE LEVEL";
        common.texts[TextKey::ReloadLevel] = "RELOAD LEVEL";
        for (const char* name : {"ZOOKA", "BLASTER", "MINIGUN"}) {
            WeaponType w;
            w.name = name;
            common.weapons.push_back(w);
        }
        // Entries are zero-based indices into weapons, while a weapon setting is a one-based
        // position in this list: position 3 reads entry 0, which is ZOOKA.
        common.weaponOrder = {1, 2, 0};  // by name
        frontEnd.settings = std::make_shared<Settings>();
        previous = GetGlobalSoundPlayer();
        SetGlobalSoundPlayer(&sounds);
        // Ids equal list positions here, so the item with id 3 is also the fourth row. Tests that
        // expect a screen position rely on that.
        for (int id = 0; id < 16; ++id)
            menu.AddItem(MenuItem(48, 7, "ITEM", id));
    }
    ~Fixture() override { SetGlobalSoundPlayer(previous); }

    // The result of FindItem is dereferenced unchecked, so id must be one of the 0 to 15 added
    // above.
    MenuItem& Item(int id) { return *menu.FindItem(id); }

    // The top screen gets the events, then one Update.
    void Type(const std::string& text, int finishScancode = platform::ScancodeReturn)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_FALSE(frontEnd.stack.empty());
        AppState* box = frontEnd.Top();
        // One event per character, as the box is meant to collect text over several events.
        for (char c : text) {
            platform::Event e;
            e.type = platform::EventType::TextInput;
            e.text[0] = c;
            box->OnEvent(e);
        }
        box->OnEvent(platform::MakeKeyEvent(true, finishScancode));
        // False means the box has finished. No main loop runs here, so the helper itself has to
        // pop it, after which box no longer points to a live screen.
        EXPECT_FALSE(box->Update());
        frontEnd.stack.pop_back();
    }
};

// Opens a behaviour on a menu item for one call, as the menus do.
struct TestMenu : Menu {
    // Set by a test to choose the behaviour for an item. While it is empty, items get a plain
    // ItemBehavior.
    std::function<std::unique_ptr<ItemBehavior>(MenuItem&)> make;
    TestMenu() : Menu(178, 20) {}
    std::unique_ptr<ItemBehavior> GetItemBehavior(const Common&, MenuItem& item) override
    {
        return make ? make(item) : std::make_unique<ItemBehavior>();
    }
    // Counts OnUpdate calls, which lets a test see that a change refreshed the whole menu and not
    // just one item.
    int updates = 0;
    void OnUpdate() override { ++updates; }
};

}  // namespace

TEST(ItemNames, KeyAndGamepadNames)
{
    struct Case {
        uint32_t code;
        const char* key;
        const char* pad;
    };
    // The same code is read in two ways. As a key, 512 and up is a joystick control in blocks of
    // 32: 600 - 512 = 88 = 2 * 32 + 24, so J2_24. As a gamepad control, 100 and up is an axis with
    // two codes each, even for plus and odd for minus: 511 - 100 = 411, axis 205, minus. Codes
    // without a name give an empty key name but a numbered button.
    const Case cases[] = {
        {0, "", "A"},         {19, "R", "Btn19"},     {14, "Backspace", "Right"},
        {4, "3", "Back"},     {176, "", "A38+"},      {177, "", "A38-"},
        {511, "", "A205-"},   {512, "J0_0", "A206+"}, {600, "J2_24", "A250+"},
        {100, "", "LX+"},     {101, "", "LX-"},       {110, "", "RT+"},
        {111, "", "RT-"},     {112, "", "A6+"},       {99, "", "Btn99"},
        {15, "Tab", "Btn15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(KeyCodeName(c.code), c.key);
        EXPECT_EQ(GamepadControlName(c.code), c.pad);
    }
}

TEST_F(Fixture, EnumWrapsRefreshesAndLocks)
{
    // Starts at the upper limit, so the first step up has to wrap to 0 and the step down after it
    // has to wrap back to 3.
    int mode = 3;
    TestMenu tm;
    tm.AddItem(MenuItem(48, 7, "MODE", 0));
    tm.make = [&](MenuItem&) {
        return std::make_unique<ArrayEnumBehavior>(common, mode, 0, 3,
                                                   std::span<const std::string>(common.gameModeNames));
    };
    tm.SelectFirst();
    EXPECT_FALSE(tm.ChangeSelected(common, 1));  // no key repeat
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(tm.updates, 1);  // a change refreshes the whole menu
    EXPECT_EQ(tm.items[0].value, common.gameModeNames[0]);
    EXPECT_TRUE(tm.items[0].hasValue);
    tm.ChangeSelected(common, -1);
    EXPECT_EQ(mode, 3);
    // Enter acts like a step up, here wrapping 3 to 0, but plays the select sound.
    EXPECT_EQ(tm.EnterSelected(common), -1);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(sounds.played, (std::vector<int>{kSoundUp, kSoundDown, kSoundSelect}));

    // A locked enum neither moves nor sounds.
    sounds.played.clear();
    // The last argument is the lock.
    ArrayEnumBehavior locked(common, mode, 0, 3, common.gameModeNames, true);
    EXPECT_FALSE(locked.OnChange(tm, tm.items[0], 1));
    EXPECT_EQ(mode, 0);
    EXPECT_TRUE(sounds.played.empty());

    // Muted players and TCs without the sound stay silent.
    sounds.SetMuted(true);
    // Silence must not block the change itself: this call takes mode from 0 to 1 and the one after
    // it from 1 to 2.
    ArrayEnumBehavior(common, mode, 0, 3, common.gameModeNames).OnChange(tm, tm.items[0], 1);
    sounds.SetMuted(false);
    // -1 marks a sound the TC does not have.
    common.namedSounds[NamedSound::MenuMoveUp] = -1;
    ArrayEnumBehavior(common, mode, 0, 3, common.gameModeNames).OnChange(tm, tm.items[0], 1);
    EXPECT_EQ(mode, 2);
    EXPECT_TRUE(sounds.played.empty());
}

TEST_F(Fixture, WeaponEnumFollowsTheWeaponOrder)
{
    // Position 3 is the last of the order, so one step up wraps to 1, not 0: entry 0 of the order
    // holds index 1, BLASTER.
    uint32_t weapon = 3;
    WeaponEnumBehavior b(common, weapon);
    b.OnUpdate(menu, Item(0));
    EXPECT_EQ(Item(0).value, "ZOOKA");
    b.OnChange(menu, Item(0), 1);
    EXPECT_EQ(weapon, 1u);
    b.OnUpdate(menu, Item(0));
    EXPECT_EQ(Item(0).value, "BLASTER");
    // Beyond the three weapons; the text must come out empty instead of indexing past the order.
    uint32_t bad = 9;
    WeaponEnumBehavior(common, bad).OnUpdate(menu, Item(1));
    EXPECT_EQ(Item(1).value, "");
}

TEST_F(Fixture, IntegerStepsByItsLimitsAndRepeat)
{
    struct Case {
        const char* name;
        int value, min, max, step, divisor, scale;
        bool percent;
        int counter, direction;
        int expected;
        const char* text;
    };
    // A step is taken only when the counter is a multiple of the divisor: 10 with 5 steps, 3 with
    // 5 does not. The result is then clamped, so 3590 + 100 gives 3600 and 70 - 100 gives 60. The
    // text shows the value divided by scale: 252 / 4 is 63.
    const Case cases[] = {
        {"step up", 15, 1, 999, 1, 5, 1, false, 0, 1, 16, "16"},
        {"step down", 15, 1, 999, 1, 5, 1, false, 10, -1, 14, "14"},
        {"repeat frame skipped", 15, 1, 999, 1, 5, 1, false, 3, 1, 15, ""},
        {"at max", 999, 1, 999, 1, 5, 1, false, 0, 1, 999, ""},
        {"at min", 1, 1, 999, 1, 5, 1, false, 0, -1, 1, ""},
        {"clamped to max", 3590, 60, 3600, 100, 1, 1, false, 0, 1, 3600, "3600"},
        {"clamped to min", 70, 60, 3600, 100, 1, 1, false, 0, -1, 60, "60"},
        {"colour component", 248, 0, 252, 4, 4, 4, false, 8, 1, 252, "63"},
        {"percent", 100, 0, 9999, 1, 5, 1, true, 0, 1, 101, "101%"},
        {"no direction", 5, 0, 10, 1, 1, 1, false, 0, 0, 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int value = c.value;
        frontEnd.menuPaletteCounter = c.counter;
        // Cleared first, so an empty text afterwards proves that the behaviour wrote nothing when
        // the value did not move.
        Item(2).value.clear();
        IntegerBehavior b(frontEnd, common, value, c.min, c.max, c.step, c.divisor, c.scale, c.percent);
        EXPECT_TRUE(b.OnChange(menu, Item(2), c.direction));  // a held key may repeat
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(Item(2).value, c.text);
    }
    EXPECT_TRUE(sounds.played.empty());  // steps make no sound
}

TEST_F(Fixture, TypedNumbersAreRangeChecked)
{
    struct Case {
        const char* name;
        int min, max, scale;
        const char* typed;
        int finish;
        int expected;
        const char* text;
    };
    // Typed numbers are in display units and are multiplied by scale before the range check: 70 *
    // 4 = 280 is cut to 252 and shown as 63. The limit 999 allows three characters, so 12345 stops
    // at 123.
    const Case cases[] = {
        {"colour 70 stores 252", 0, 252, 4, "70", platform::ScancodeReturn, 252, "63"},
        {"colour 10 stores 40", 0, 252, 4, "10", platform::ScancodeReturn, 40, "10"},
        {"below min", 1, 10000, 1, "0", platform::ScancodeReturn, 1, "1"},
        {"letters dropped", 1, 999, 1, "4x2", platform::ScancodeReturn, 42, "42"},
        {"too long", 1, 999, 1, "12345", platform::ScancodeReturn, 123, "123"},
        {"cancelled", 1, 999, 1, "7", platform::ScancodeEscape, 50, "50"},
    };
    menu.valueOffsetX = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int value = 50;
        // A stale text, which has to be replaced even when the box is cancelled: that case expects
        // 50, not old.
        Item(3).value = "old";
        IntegerBehavior b(frontEnd, common, value, c.min, c.max, 1, 5, c.scale, false, true);
        EXPECT_EQ(b.OnEnter(menu, Item(3)), -1);
        auto* box = dynamic_cast<InputStringState*>(frontEnd.Top());
        ASSERT_NE(box, nullptr);
        // The box opens with the current value in display units, so with scale 4 it holds 50 / 4 =
        // 12.
        EXPECT_EQ(box->text, std::to_string(50 / c.scale));
        EXPECT_EQ(box->x, 178 + 100 + 2);
        EXPECT_EQ(box->y, 20 + 3 * 8);
        // Drops the prefilled number; otherwise the typed characters would be added to it.
        box->text.clear();
        Type(c.typed, c.finish);
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(Item(3).value, c.text);
    }
    // The box's length follows the largest typed value.
    int value = 5;
    // 4320 has four digits, so the box takes four characters.
    IntegerBehavior(frontEnd, common, value, 0, 4320, 120, 5, 1, false, true).OnEnter(menu, Item(3));
    EXPECT_EQ(dynamic_cast<InputStringState*>(frontEnd.Top())->maxLength, 4);
    // Removes the box opened above, as the last check needs an empty stack to show that no further
    // box was pushed.
    frontEnd.stack.clear();
    // Without the typing flag, or off screen, no box opens.
    IntegerBehavior(frontEnd, common, value, 0, 10, 1, 5, 1, false, false).OnEnter(menu, Item(3));
    menu.SetTop(0);
    // Only two lines are shown, so item 4 has no place on screen where a box could open.
    Menu small(0, 0, 2);
    for (int id = 0; id < 5; ++id)
        small.AddItem(MenuItem(1, 1, "X", id));
    IntegerBehavior(frontEnd, common, value, 0, 10, 1, 5, 1, false, true).OnEnter(small, *small.FindItem(4));
    EXPECT_TRUE(frontEnd.stack.empty());
}

TEST_F(Fixture, TimeTexts)
{
    int seconds = 600;
    TimeBehavior t(frontEnd, common, seconds, 60, 3600, 10);
    // The expected texts come from the formatting functions themselves, so this checks which
    // format is chosen and not how it looks.
    EXPECT_EQ(t.ValueText(), FormatMinutesSeconds(600));
    frontEnd.menuPaletteCounter = 0;
    t.OnChange(menu, Item(0), 1);
    EXPECT_EQ(seconds, 610);
    EXPECT_EQ(Item(0).value, FormatMinutesSeconds(610));
    int frames = 7000;
    // The last argument switches from seconds to the frame format.
    EXPECT_EQ(TimeBehavior(frontEnd, common, frames, 0, 100000, 1, true).ValueText(), FormatFrameTime(7000));
}

TEST_F(Fixture, BooleanSwitchUsesItsSetter)
{
    bool flag = false;
    BooleanSwitchBehavior plain(common, flag);
    // The direction does not matter for a switch: -1 turns it on, though it plays the down sound.
    EXPECT_FALSE(plain.OnChange(menu, Item(0), -1));
    EXPECT_TRUE(flag);
    EXPECT_EQ(Item(0).value, "ON");
    EXPECT_EQ(plain.OnEnter(menu, Item(0)), -1);
    EXPECT_FALSE(flag);
    EXPECT_EQ(Item(0).value, "OFF");

    std::vector<bool> calls;
    // With a setter the new value is only handed over, so flag stays false while the call receives
    // true.
    BooleanSwitchBehavior withSetter(common, flag, [&](bool on) { calls.push_back(on); });
    withSetter.OnEnter(menu, Item(0));
    EXPECT_FALSE(flag);  // the setter decides what is stored
    EXPECT_EQ(calls, std::vector<bool>{true});
    EXPECT_EQ(sounds.played, (std::vector<int>{kSoundDown, kSoundSelect, kSoundSelect}));
}

TEST_F(Fixture, InputDeviceCyclesConnectedGamepads)
{
    // Entry 0 is the keyboard and the connected gamepads follow it, so stepping runs through all
    // of them and wraps at both ends.
    WormSettings worm;
    InputDeviceBehavior b(frontEnd, common, worm);
    // No gamepad: the keyboard stays.
    b.OnChange(menu, Item(5), 1);
    EXPECT_EQ(worm.inputDevice, 0);
    b.OnUpdate(menu, Item(5));
    EXPECT_EQ(Item(5).value, "Keyboard");

    auto pad = [](const char* name, const char* serial) {
        GamepadState s;
        s.name = name;
        s.serial = serial;
        return s;
    };
    // Two pads share a name on purpose. They get #1 and #2 in the text, while a pad whose name is
    // unique in the list shows without a number.
    frontEnd.gamepads = {pad("Pad", "111"), pad("Pad", "222"), pad("Stick", "")};
    b.OnChange(menu, Item(5), 1);
    EXPECT_EQ(worm.inputDevice, 1);
    EXPECT_EQ(worm.gamepadSerial, "111");
    b.OnUpdate(menu, Item(5));
    EXPECT_EQ(Item(5).value, "Pad #1");
    b.OnEnter(menu, Item(5));
    EXPECT_EQ(worm.gamepadSerial, "222");  // the same name told apart by its serial
    b.OnUpdate(menu, Item(5));
    EXPECT_EQ(Item(5).value, "Pad #2");
    b.OnChange(menu, Item(5), 1);
    EXPECT_EQ(worm.gamepadName, "Stick");
    b.OnChange(menu, Item(5), 1);
    EXPECT_EQ(worm.inputDevice, 0);
    // Going back to the keyboard also forgets the stored gamepad name.
    EXPECT_EQ(worm.gamepadName, "");
    b.OnChange(menu, Item(5), -1);
    EXPECT_EQ(worm.gamepadName, "Stick");

    // Replugged on another slot: found again by name and serial.
    worm.inputDevice = 1;
    worm.gamepadName = "Pad";
    worm.gamepadSerial = "222";
    // The wanted pad is now second and last in the list, so one step up must reach the keyboard.
    frontEnd.gamepads = {pad("Stick", ""), pad("Pad", "222")};
    b.OnUpdate(menu, Item(5));
    EXPECT_EQ(Item(5).value, "Pad");
    b.OnChange(menu, Item(5), 1);
    EXPECT_EQ(worm.inputDevice, 0);  // it was the last entry

    // Not connected: the stored name, cut to 20 characters.
    worm.inputDevice = 1;
    worm.gamepadName = "A very long gamepad name indeed";
    b.OnUpdate(menu, Item(5));
    EXPECT_EQ(Item(5).value, "A very long gamepad ");
    worm.gamepadName.clear();
    b.OnUpdate(menu, Item(5));
    EXPECT_EQ(Item(5).value, "Gamepad (none)");
}

TEST_F(Fixture, KeyNamesFollowTheDevice)
{
    // One control has three stored codes. The keyboard uses controlsEx when the last argument is
    // true and controls when it is false; a gamepad uses gamepadControls in either case.
    WormSettings worm;
    worm.controls[4] = 29;
    worm.controlsEx[4] = 600;
    worm.gamepadControls[4] = 110;
    KeyBehavior ex(common, worm.controls[4], worm.controlsEx[4], worm.gamepadControls[4], worm.inputDevice,
                   true);
    ex.OnUpdate(menu, Item(6));
    EXPECT_EQ(Item(6).value, "J2_24");
    KeyBehavior(common, worm.controls[4], worm.controlsEx[4], worm.gamepadControls[4], worm.inputDevice,
                false)
        .OnUpdate(menu, Item(6));
    EXPECT_EQ(Item(6).value, "Left Crtl");
    // The behaviour was built while the device was 0 and still sees this change, so it must hold a
    // reference to the setting.
    worm.inputDevice = 1;
    ex.OnUpdate(menu, Item(6));
    EXPECT_EQ(Item(6).value, "RT+");
}

TEST_F(Fixture, LevelTextRelabelsTheRegenerateItem)
{
    Settings& s = *frontEnd.settings;
    LevelSelectBehavior b(common, s);
    b.OnUpdate(menu, Item(11));
    EXPECT_EQ(Item(11).value, "RANDOM");
    // Updating item 11 also rewrites the label of item 14, so both ids have to be in the same
    // menu.
    EXPECT_EQ(Item(14).text, "REGENERATE LEVEL");
    s.randomLevel = false;
    // The folder and only the last extension are removed, which keeps the dot inside the name.
    s.levelFile = "Levels/deep.caves.lev";
    b.OnUpdate(menu, Item(11));
    EXPECT_EQ(Item(11).value, "\"deep.caves\"");
    EXPECT_EQ(Item(14).text, "RELOAD LEVEL");

    FsNode none;
    OptionsSaveBehavior(common, none).OnUpdate(menu, Item(12));
    EXPECT_EQ(Item(12).value, "");
    FsNode setup = NodeFromNativePath("Setups/tournament.cfg");
    OptionsSaveBehavior(common, setup).OnUpdate(menu, Item(12));
    EXPECT_EQ(Item(12).value, "tournament");
}

TEST_F(Fixture, ProfileItemsShowOnlyWithAProfile)
{
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "tovak_ui_profiles";
    // Files left by an aborted run would break the later check that no Profiles folder was made.
    std::filesystem::remove_all(dir);
    frontEnd.writeRoot = NodeFromNativePath(dir.string());
    WormSettings& worm = *frontEnd.settings->worms[0];

    ProfileLoadedBehavior loaded(common, worm);
    ProfileSaveBehavior save(frontEnd, common, worm, false);
    ProfileSaveBehavior saveAs(frontEnd, common, worm, true);
    // Taken before any update. Two of the three items then hide, as saving under a new name needs
    // no loaded profile.
    int before = menu.visibleCount;
    loaded.OnUpdate(menu, Item(13));
    save.OnUpdate(menu, Item(14));
    saveAs.OnUpdate(menu, Item(15));
    EXPECT_FALSE(Item(13).visible);
    EXPECT_FALSE(Item(14).visible);
    EXPECT_TRUE(Item(15).visible);
    EXPECT_EQ(menu.visibleCount, before - 2);
    EXPECT_TRUE(Item(13).hasValue);
    EXPECT_EQ(save.OnEnter(menu, Item(14)), -1);  // nothing to save to
    EXPECT_FALSE(std::filesystem::exists(dir / "Profiles"));

    // A profile remembered from elsewhere is saved under its leaf name in the write root.
    worm.profileNode = NodeFromNativePath("/nonexistent/Profiles/digger.toml");
    worm.name = "Digger";
    loaded.OnUpdate(menu, Item(13));
    save.OnUpdate(menu, Item(14));
    EXPECT_TRUE(Item(13).visible);
    EXPECT_TRUE(Item(14).visible);
    EXPECT_EQ(Item(13).value, "digger");
    EXPECT_EQ(menu.visibleCount, before);
    save.OnEnter(menu, Item(14));
    EXPECT_TRUE(std::filesystem::exists(dir / "Profiles" / "digger.toml"));
    // A fresh object, so the expected name has to come from the file that was written.
    WormSettings back;
    back.LoadProfile(frontEnd.writeRoot.GetChild("Profiles").GetChild("digger.toml"));
    EXPECT_EQ(back.name, "Digger");
    std::filesystem::remove_all(dir);
}
