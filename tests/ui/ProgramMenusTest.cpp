/*
 * Checks the program's menus by working their items from code and reading back settings, item
 * texts, visibility flags or bitmap pixels. Each test builds a fresh front end, so expected values
 * start from default settings and no edit leaks into another test. Visibility and value strings
 * are produced by UpdateItems, so a test that writes a setting directly calls it before looking at
 * an item. Edits go through Change, which selects an item by id and steps it left or right.
 * Drawing is checked by calling DrawItemExtra on a bitmap cleared to a known colour and sampling
 * single pixels.
 */
#include "ui/ProgramMenus.h"
#include "ProgramMenusTestFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ui/ItemBehavior.h"

namespace {

// The result of FindItem is dereferenced unchecked, so the id must belong to this menu. A hidden
// item is still found, which is what lets tests ask about it.
bool Visible(Menu& menu, int id) { return menu.FindItem(id)->visible; }

// Left/Right on an item, as the main menu screen does it.
bool Change(FrontEnd& fe, Menu& menu, int id, int direction)
{
    // ChangeSelected acts on whatever is selected, so the selection is verified first. If it did
    // not land on the requested item, the step would edit a different setting and the later
    // failure would be hard to read.
    menu.SelectById(id);
    EXPECT_EQ(menu.SelectedId(), id);
    fe.menuPaletteCounter = 0;  // integer items step on multiples of their divisor
    return menu.ChangeSelected(*fe.common, direction);
}

}  // namespace

TEST(ProgramMenus, MainMenuItemsAndGap)
{
    MenuFrontEnd fe;
    const Menu& main = *fe.mainMenu;
    std::vector<int> ids;
    for (const MenuItem& item : main.items)
        ids.push_back(item.id);
    // Ids appear in display order, not numeric order. The indices used below count positions in
    // this list: items[9] has id 6, and items[10] is the -1 entry that forms the gap and cannot be
    // selected.
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 10, 11, 13, 14, 5, 7, 9, 6, -1, 3, 4, 12, 2}));
    EXPECT_FALSE(main.items[10].selectable);
    EXPECT_EQ(main.items[9].text, "QUIT TO OS");
    EXPECT_EQ(main.items[9].color, 6);
    EXPECT_EQ(main.x, 53);
    EXPECT_EQ(fe.settingsMenu->x, 178);
    EXPECT_EQ(fe.settingsMenu->valueOffsetX, 100);
    EXPECT_EQ(fe.playerMenu->valueOffsetX, 95);
    EXPECT_EQ(fe.hiddenMenu->valueOffsetX, 120);
    EXPECT_EQ(fe.currentMenu, fe.mainMenu);
}

TEST(ProgramMenus, GameModeAndLevelChoiceShowTheirItems)
{
    MenuFrontEnd fe;
    SettingsMenu& setup = *fe.settingsMenu;
    Settings& s = *fe.settings;
    // One entry per game mode, kept in mode order because the loop steps the mode just once per
    // entry. FLAGS TO WIN is listed under none of them, so it is expected to stay hidden
    // throughout.
    struct Case {
        int mode;
        std::vector<int> shown;  // of LIVES, TIME TO LOSE, TIME TO WIN, ZONE TIMEOUT, FLAGS TO WIN
    } const cases[] = {
        {0, {SetupId::Lives}},
        {1, {SetupId::TimeToLose}},
        {2, {SetupId::TimeToWin, SetupId::ZoneTimeout}},
        {3, {SetupId::Lives}},
    };
    // Starting at the last mode makes the first step land on mode 0, the first entry of the table.
    s.gameMode = 3;
    setup.UpdateItems(*fe.common);
    for (const Case& c : cases) {
        // Stepping the mode right wraps 3 -> 0 and walks through every mode.
        Change(fe, setup, SetupId::GameMode, +1);
        // Stops the test on a mismatch, since from then on each entry would be compared with the
        // wrong mode's items.
        ASSERT_EQ(s.gameMode, c.mode);
        // No UpdateItems call comes after the step, so changing the mode must itself refresh the
        // value text and the visibility checked below.
        EXPECT_EQ(setup.FindItem(SetupId::GameMode)->value, fe.common->gameModeNames[c.mode]);
        for (int id : {SetupId::Lives, SetupId::TimeToLose, SetupId::TimeToWin, SetupId::ZoneTimeout,
                       SetupId::FlagsToWin}) {
            bool expect = std::find(c.shown.begin(), c.shown.end(), id) != c.shown.end();
            EXPECT_EQ(Visible(setup, id), expect) << "mode " << c.mode << " item " << id;
        }
    }
    // TIME TO LOSE and TIME TO WIN are one setting.
    s.timeToLose = 600;
    // TIME TO WIN is shown in mode 2 only, and Change needs it to be selectable.
    s.gameMode = 2;
    setup.UpdateItems(*fe.common);
    Change(fe, setup, SetupId::TimeToWin, +1);
    // The step was made on TIME TO WIN but is read back through timeToLose: 600 + 10 = 610.
    EXPECT_EQ(s.timeToLose, 610);
    setup.UpdateItems(*fe.common);
    // TIME TO LOSE is hidden in mode 2, yet its value text still has to match.
    EXPECT_EQ(setup.FindItem(SetupId::TimeToLose)->value, setup.FindItem(SetupId::TimeToWin)->value);

    s.randomLevel = true;
    setup.UpdateItems(*fe.common);
    EXPECT_TRUE(Visible(setup, SetupId::MapWidth));
    EXPECT_EQ(setup.FindItem(SetupId::Regenerate)->text, "REGENERATE LEVEL");
    s.randomLevel = false;
    s.levelFile = "Levels/caves.lev";
    setup.UpdateItems(*fe.common);
    EXPECT_FALSE(Visible(setup, SetupId::MapWidth));
    EXPECT_FALSE(Visible(setup, SetupId::MapHeight));
    EXPECT_EQ(setup.FindItem(SetupId::Regenerate)->text, "RELOAD LEVEL");
    // The shown name drops the directory and the extension and gains quotes: Levels/caves.lev
    // becomes "caves".
    EXPECT_EQ(setup.FindItem(SetupId::Level)->value, "\"caves\"");
}

// Table-driven: for each row the item's field is read, the item is stepped once, and the
// difference is compared. Comparing differences keeps the default values out of the table, though
// a toggle's sign still depends on its default.
TEST(ProgramMenus, ItemsEditTheirOwnSettings)
{
    MenuFrontEnd fe;
    Settings& s = *fe.settings;
    s.gameMode = 1;  // shows TIME TO LOSE
    struct Case {
        const char* name;
        Menu* menu;
        int id;
        int direction;
        // Captures by reference, so calling it again after the step sees the new value.
        std::function<int()> read;
        // Signed change in the field. For a flag, 1 means it was off and got switched on, and -1
        // means it was on and got switched off, whatever the direction.
        int delta;
        int mode = 1;  // the game mode that shows the item
    };
    WormSettings& w = *s.worms[0];
    // The player menu edits the worm it is pointed at. It has to be the one that w refers to, or
    // the player rows would read a worm that never changes.
    fe.menus.player.worm = s.worms[0];
    // Some steps come from elsewhere: blood moves by the BloodStepUp of 50 set in the fixture, and
    // green moves by 4 because classic colours show a component divided by 4. Weapon 3 is
    // FirstWeapon + 2, matching weapons[2].
    const Case cases[] = {
        {"time to lose", fe.settingsMenu, SetupId::TimeToLose, +1, [&] { return s.timeToLose; }, 10},
        {"zone timeout", fe.settingsMenu, SetupId::ZoneTimeout, -1, [&] { return s.zoneTimeout; }, -10, 2},
        {"lives", fe.settingsMenu, SetupId::Lives, +1, [&] { return s.lives; }, 1, 0},
        {"map width", fe.settingsMenu, SetupId::MapWidth, +1, [&] { return s.randomMapWidth; }, 8},
        {"map height", fe.settingsMenu, SetupId::MapHeight, -1, [&] { return s.randomMapHeight; }, -8},
        {"loading", fe.settingsMenu, SetupId::LoadingTimes, -1, [&] { return s.loadingTime; }, -1},
        {"bonuses", fe.settingsMenu, SetupId::MaxBonuses, +1, [&] { return s.maxBonuses; }, 1},
        {"names on bonuses", fe.settingsMenu, SetupId::NamesOnBonuses, +1,
         [&] { return int(s.namesOnBonuses); }, 1},
        {"map", fe.settingsMenu, SetupId::Map, +1, [&] { return int(s.map); }, -1},
        {"blood steps by the TC", fe.settingsMenu, SetupId::Blood, +1, [&] { return s.blood; }, 50},
        {"load+change", fe.settingsMenu, SetupId::LoadChange, +1, [&] { return int(s.loadChange); }, -1},
        {"regenerate", fe.settingsMenu, SetupId::Regenerate, +1, [&] { return int(s.regenerateLevel); }, 1},
        {"health", fe.playerMenu, PlayerId::Health, +1, [&] { return w.health; }, 1},
        {"green", fe.playerMenu, PlayerId::Green, -1, [&] { return w.rgb[1]; }, -4},
        {"weapon 3", fe.playerMenu, PlayerId::FirstWeapon + 2, +1, [&] { return int(w.weapons[2]); }, 1},
        {"controller", fe.playerMenu, PlayerId::Controller, +1, [&] { return w.controller; }, 1},
        {"powerlevel", fe.hiddenMenu, OptionsId::PowerlevelPalettes, +1,
         [&] { return int(s.loadPowerlevelPalette); }, -1},
        {"shadows", fe.hiddenMenu, OptionsId::Shadows, +1, [&] { return int(s.shadow); }, -1},
        {"record", fe.hiddenMenu, OptionsId::RecordReplays, +1, [&] { return int(s.recordReplays); }, -1},
        {"ai frames", fe.hiddenMenu, OptionsId::AiFrames, +1, [&] { return s.aiFrames; }, 1},
        {"ai mutations", fe.hiddenMenu, OptionsId::AiMutations, +1, [&] { return s.aiMutations; }, 1},
        {"ai parallels", fe.hiddenMenu, OptionsId::AiParallels, -1, [&] { return s.aiParallels; }, -1},
        {"ai traces", fe.hiddenMenu, OptionsId::AiTraces, +1, [&] { return int(s.aiTraces); }, 1},
        {"palette", fe.hiddenMenu, OptionsId::Palette, +1, [&] { return fe.menus.hidden.paletteIndex; }, 1},
        {"bot weapons", fe.hiddenMenu, OptionsId::BotWeapons, +1, [&] { return s.selectBotWeapons; }, 1},
        {"spawn point", fe.hiddenMenu, OptionsId::SeeSpawnPoint, +1,
         [&] { return int(s.allowViewingSpawnPoint); }, 1},
        {"single screen", fe.hiddenMenu, OptionsId::SingleScreenReplay, +1,
         [&] { return int(s.singleScreenReplay); }, 1},
        {"spectator res", fe.hiddenMenu, OptionsId::MaxSpectatorRes, +1,
         [&] { return s.maxSpectatorRenderHeight; }, 120},
        {"spectator window", fe.hiddenMenu, OptionsId::SpectatorWindow, +1,
         [&] { return int(s.spectatorWindow); }, 1},
    };
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (Menu* m : {static_cast<Menu*>(fe.settingsMenu), static_cast<Menu*>(fe.playerMenu),
                    static_cast<Menu*>(fe.hiddenMenu)})
        m->UpdateItems(*fe.common);
    for (const Case& c : cases) {
        // The row's mode must be set and the items refreshed before the step, because LIVES, TIME
        // TO LOSE and ZONE TIMEOUT can be selected only in modes that show them. Edits from
        // earlier rows remain, but no two rows read the same field.
        s.gameMode = c.mode;
        c.menu->UpdateItems(*fe.common);
        int before = c.read();
        Change(fe, *c.menu, c.id, c.direction);
        EXPECT_EQ(c.read() - before, c.delta) << c.name;
    }
}

TEST(ProgramMenus, NamedSettersRun)
{
    // Overrides the front end's virtual setters to log their calls in order, so no real window or
    // display mode is touched.
    struct SetterFrontEnd : MenuFrontEnd {
        std::vector<std::string> calls;
        void SetFullscreen(bool on) override
        {
            calls.push_back(std::string("fullscreen ") + (on ? "on" : "off"));
        }
        void SetModernColors(bool on) override
        {
            calls.push_back(std::string("modern ") + (on ? "on" : "off"));
        }
        void SetDoubleSize(bool on) override
        {
            calls.push_back(std::string("double ") + (on ? "on" : "off"));
        }
        void CreateWindows() override
        {
            // CreateWindows takes no argument, so the setting is logged as it stands at the call.
            // "windows on" thus proves that the setting was changed before the windows were
            // rebuilt.
            calls.push_back(std::string("windows ") + (settings->spectatorWindow ? "on" : "off"));
        }
    } fe;
    // Starts on so that one step yields "double off", the opposite result to the other toggles.
    fe.doubleSize = true;
    Menu& options = *fe.hiddenMenu;
    Change(fe, options, OptionsId::Fullscreen, +1);
    Change(fe, options, OptionsId::ModernColors, -1);
    Change(fe, options, OptionsId::DoubleSize, +1);
    Change(fe, options, OptionsId::SpectatorWindow, +1);
    // Comparing the whole list also catches extra, missing or reordered calls. MODERN COLORS was
    // stepped left and still switched on, so a toggle ignores direction.
    EXPECT_EQ(fe.calls, (std::vector<std::string>{"fullscreen on", "modern on", "double off", "windows on"}));
    EXPECT_TRUE(fe.settings->spectatorWindow);
}

TEST(ProgramMenus, ColourComponentsClassicAndModern)
{
    MenuFrontEnd fe;
    PlayerMenu& player = fe.menus.player;
    player.worm = fe.settings->worms[0];
    WormSettings& w = *player.worm;
    // 252 is the top classic value: 252 / 4 = 63, which is the number shown.
    w.rgb = {252, 100, 0};
    w.color = 77;
    player.UpdateItems(*fe.common);
    EXPECT_EQ(player.FindItem(PlayerId::Red)->value, "63");
    Change(fe, player, PlayerId::Red, +1);
    EXPECT_EQ(w.rgb[0], 252);  // classic colours end at 252

    // The bar: width component / 4 in the worm's colour ramp, inside a box of colour 0.
    player.SelectById(PlayerId::Name);
    // Colour 5 is used by neither the bar (77) nor its box (0), so it marks pixels that were left
    // alone.
    fe.small.bitmap.Clear(5);
    player.DrawItemExtra(*fe.common, fe.small.bitmap, *player.FindItem(PlayerId::Red), 100, 50, false, false);
    const Bitmap& b = fe.small.bitmap;
    // For an item at (100, 50) the bar begins at (125, 51). With 63 pixels it covers x 125 to 187,
    // leaving the box edges at 124 and 188.
    EXPECT_EQ(b.At(125, 51), b.Colour(77));
    EXPECT_EQ(b.At(125 + 62, 51), b.Colour(77));  // 63 pixels long
    EXPECT_EQ(b.At(125 + 63, 51), b.Colour(0));   // then the box edge
    EXPECT_EQ(b.At(124, 51), b.Colour(0));
    EXPECT_EQ(b.At(125 + 66, 51), b.Colour(5));
    EXPECT_EQ(b.At(125, 50), b.Colour(0));

    // In modern mode the component is shown undivided and moves by 1, so 252 is no longer the end.
    // The text changes only once the items are updated.
    fe.small.modern = true;
    player.UpdateItems(*fe.common);
    EXPECT_EQ(player.FindItem(PlayerId::Red)->value, "252");
    Change(fe, player, PlayerId::Red, +1);
    EXPECT_EQ(w.rgb[0], 253);
    // Two steps take 253 to 255; the other three check that it stays there.
    for (int i = 0; i < 5; ++i)
        Change(fe, player, PlayerId::Red, +1);
    EXPECT_EQ(w.rgb[0], 255);
}

TEST(ProgramMenus, ProfileItemsFollowTheRememberedProfile)
{
    MenuFrontEnd fe;
    PlayerMenu& player = fe.menus.player;
    player.worm = fe.settings->worms[1];
    player.UpdateItems(*fe.common);
    EXPECT_FALSE(Visible(player, PlayerId::ProfileLoaded));
    EXPECT_FALSE(Visible(player, PlayerId::SaveProfile));
    EXPECT_TRUE(Visible(player, PlayerId::SaveProfileAs));
    EXPECT_TRUE(Visible(player, PlayerId::LoadProfile));

    MemoryFs mem;
    // The file is empty, so the "sniper" shown below can come only from its name without the
    // extension.
    mem.files["Profiles/sniper.toml"] = {};
    player.worm->profileNode = MakeMemoryFsRoot(mem).GetChild("Profiles").GetChild("sniper.toml");
    player.UpdateItems(*fe.common);
    EXPECT_TRUE(Visible(player, PlayerId::ProfileLoaded));
    EXPECT_EQ(player.FindItem(PlayerId::ProfileLoaded)->value, "sniper");
    EXPECT_TRUE(Visible(player, PlayerId::SaveProfile));

    // Without a worm every item is plain.
    player.worm.reset();
    player.UpdateItems(*fe.common);
    // There is no worm to read back, so this checks that the item can still be selected and
    // stepped without a crash.
    Change(fe, player, PlayerId::Health, +1);
}

TEST(ProgramMenus, PaletteItemShowsItsEntry)
{
    MenuFrontEnd fe;
    HiddenMenu& options = fe.menus.hidden;
    options.paletteIndex = 200;
    fe.small.bitmap.Clear(5);
    // The item is drawn at (10, 30), which puts the swatch at x 55 to 85 and y 31 to 35, with the
    // box one pixel outside.
    options.DrawItemExtra(*fe.common, fe.small.bitmap, *options.FindItem(OptionsId::Palette), 10, 30, true,
                          false);
    const Bitmap& b = fe.small.bitmap;
    EXPECT_EQ(b.At(55, 31), b.Colour(200));
    EXPECT_EQ(b.At(55 + 30, 35), b.Colour(200));  // 31 x 5
    EXPECT_EQ(b.At(54, 31), b.Colour(168));       // selected box
    EXPECT_EQ(b.At(55, 30), b.Colour(168));
    // Drawn 50 rows lower, clear of the first swatch, so the pixel where a swatch would begin must
    // still hold the cleared colour.
    options.DrawItemExtra(*fe.common, fe.small.bitmap, *options.FindItem(OptionsId::Shadows), 10, 80, true,
                          false);
    EXPECT_EQ(b.At(55, 81), b.Colour(5));  // other items draw nothing extra
}
