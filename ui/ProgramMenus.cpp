/*
 * Fills the program's four menus with rows and decides what editing each row does. BuildMenus adds
 * the rows with their ids; GetItemBehavior later turns an id into a behaviour bound by reference
 * to a field of the settings, the edited worm or the front end. The ids are therefore the only
 * link between a row and its value, and row order can change freely. ProgramMenus owns the menus
 * and registers them with the front end, which has to happen before BuildMenus runs.
 */
#include "ui/ProgramMenus.h"

#include "config/Settings.h"
#include "render/Bitmap.h"
#include "render/ScreenSurface.h"
#include "tc/Common.h"
#include "ui/AppState.h"
#include "ui/ItemBehavior.h"

namespace {

constexpr uint8_t kItemColour = 48;
constexpr uint8_t kInactiveColour = 7;
constexpr uint8_t kProfileColour = 3;
constexpr uint8_t kSelectedBoxColour = 168;

// Kept at namespace scope because ArrayEnumBehavior is given a span, which does not own the
// strings. The position of a name is the value stored in selectBotWeapons, so PICK is 1.
const std::string kBotWeaponNames[3] = {"RANDOM", "PICK", "KEEP"};

// The fallback for rows without a value of their own, and for menus whose settings or worm are not
// set.
std::unique_ptr<ItemBehavior> Plain() { return std::make_unique<ItemBehavior>(); }

// An empty setter means that no extra action is supplied; rows whose change must reach the front
// end at once pass one.
std::unique_ptr<ItemBehavior> Switch(const Common& common, bool& value,
                                     BooleanSwitchBehavior::Setter setter = {})
{
    return std::make_unique<BooleanSwitchBehavior>(common, value, std::move(setter));
}

// Fixes the arguments that the plain number rows share, leaving only range, step and percent to
// choose. Rows that need other values there, such as blood, health and the colour components,
// construct IntegerBehavior themselves.
std::unique_ptr<ItemBehavior> Typed(FrontEnd& fe, const Common& common, int& value, int min, int max,
                                    int step = 1, bool percent = false)
{
    return std::make_unique<IntegerBehavior>(fe, common, value, min, max, step, 5, 1, percent, true);
}

}  // namespace

MainMenu::MainMenu() : Menu(53, 20) {}

SettingsMenu::SettingsMenu(FrontEnd& frontEnd) : Menu(178, 20), frontEnd(frontEnd) {}

PlayerMenu::PlayerMenu(FrontEnd& frontEnd) : Menu(178, 20), frontEnd(frontEnd) {}

HiddenMenu::HiddenMenu(FrontEnd& frontEnd) : Menu(178, 20), frontEnd(frontEnd) {}

// The behaviours get references into the current Settings object, so that object has to stay alive
// as long as they are used. Without settings each row gets a plain behaviour.
std::unique_ptr<ItemBehavior> SettingsMenu::GetItemBehavior(const Common& common, MenuItem& item)
{
    if (!frontEnd.settings)
        return Plain();
    Settings& s = *frontEnd.settings;
    FrontEnd& fe = frontEnd;
    switch (item.id) {
    // The limits 0 and 3 cover the four modes that OnUpdate distinguishes; a new mode needs a
    // change in both places and in gameModeNames.
    case SetupId::GameMode:
        return std::make_unique<ArrayEnumBehavior>(common, s.gameMode, 0, 3,
                                                   std::span<const std::string>(common.gameModeNames));
    // Both rows edit timeToLose. OnUpdate shows at most one of them, so a time set in mode 1 is
    // still there under the other label in mode 2.
    case SetupId::TimeToLose:
    case SetupId::TimeToWin: return std::make_unique<TimeBehavior>(fe, common, s.timeToLose, 60, 3600, 10);
    case SetupId::ZoneTimeout: return std::make_unique<TimeBehavior>(fe, common, s.zoneTimeout, 10, 3600, 10);
    case SetupId::FlagsToWin: return Typed(fe, common, s.flagsToWin, 1, 999);
    case SetupId::Lives: return Typed(fe, common, s.lives, 1, 999);
    case SetupId::Level: return std::make_unique<LevelSelectBehavior>(common, s);
    // Sizes move in steps of 8 from 64 to 4096, which gives 504 steps from one end to the other.
    case SetupId::MapWidth: return Typed(fe, common, s.randomMapWidth, 64, 4096, 8);
    case SetupId::MapHeight: return Typed(fe, common, s.randomMapHeight, 64, 4096, 8);
    case SetupId::LoadingTimes: return Typed(fe, common, s.loadingTime, 0, 9999, 1, true);
    case SetupId::WeaponOptions: return std::make_unique<WeaponOptionsBehavior>(common);
    case SetupId::MaxBonuses: return Typed(fe, common, s.maxBonuses, 0, 99);
    case SetupId::NamesOnBonuses: return Switch(common, s.namesOnBonuses);
    case SetupId::Map: return Switch(common, s.map);
    // The upper limit and the step come from the loaded TC's constants, so they can differ from
    // one TC to another. Unlike the Typed rows, this one passes false as the last argument.
    case SetupId::Blood:
        return std::make_unique<IntegerBehavior>(fe, common, s.blood, 0, common.C(Constant::BloodLimit),
                                                 common.C(Constant::BloodStepUp), 5, 1, true, false);
    case SetupId::LoadChange: return Switch(common, s.loadChange);
    case SetupId::Regenerate: return Switch(common, s.regenerateLevel);
    case SetupId::SaveSetupAs: return std::make_unique<OptionsSaveBehavior>(common, fe.settingsNode);
    case SetupId::LoadSetup: return std::make_unique<OptionsSelectBehavior>(common);
    default: return Plain();
    }
}

// Hides the rows that depend on the mode and then shows those that the current mode uses, so
// nothing stays visible from the mode before. In mode 2, for example, TIME TO WIN and ZONE TIMEOUT
// appear and LIVES is hidden. Without settings it acts as for mode 0 and hides the map size rows.
void SettingsMenu::OnUpdate()
{
    for (int id :
         {SetupId::Lives, SetupId::TimeToLose, SetupId::TimeToWin, SetupId::ZoneTimeout, SetupId::FlagsToWin})
        SetItemVisible(id, false);
    // Width and height matter only for a generated level, so they disappear when a level file is
    // chosen.
    bool randomLevel = frontEnd.settings && frontEnd.settings->randomLevel;
    SetItemVisible(SetupId::MapWidth, randomLevel);
    SetItemVisible(SetupId::MapHeight, randomLevel);
    switch (frontEnd.settings ? frontEnd.settings->gameMode : 0) {
    case 0:
    case 3: SetItemVisible(SetupId::Lives, true); break;
    case 1: SetItemVisible(SetupId::TimeToLose, true); break;
    case 2:
        SetItemVisible(SetupId::TimeToWin, true);
        SetItemVisible(SetupId::ZoneTimeout, true);
        break;
    default: break;
    }
}

// Binds the rows to the worm in the worm member, which must be set before the behaviours are
// requested. Rows with single ids are handled in the switch; the control and weapon rows are id
// ranges and are resolved after it.
std::unique_ptr<ItemBehavior> PlayerMenu::GetItemBehavior(const Common& common, MenuItem& item)
{
    if (!worm)
        return Plain();
    WormSettings& w = *worm;
    FrontEnd& fe = frontEnd;
    int id = item.id;
    switch (id) {
    case PlayerId::ProfileLoaded: return std::make_unique<ProfileLoadedBehavior>(common, w);
    // SAVE PROFILE and SAVE PROFILE AS share one behaviour and differ only in the last argument.
    case PlayerId::SaveProfile: return std::make_unique<ProfileSaveBehavior>(fe, common, w, false);
    case PlayerId::SaveProfileAs: return std::make_unique<ProfileSaveBehavior>(fe, common, w, true);
    case PlayerId::LoadProfile: return std::make_unique<ProfileLoadBehavior>(common);
    case PlayerId::Name: return std::make_unique<WormNameBehavior>(common, w);
    case PlayerId::Health:
        return std::make_unique<IntegerBehavior>(fe, common, w.health, 1, 10000, 1, 4, 1, true, true);
    case PlayerId::Red:
    case PlayerId::Green:
    case PlayerId::Blue: {
        // Red, Green and Blue have consecutive ids, so the distance from Red is the index into
        // rgb: Blue is 4 - 2 = 2.
        int& component = w.rgb[static_cast<size_t>(id - PlayerId::Red)];
        // With a modern screen a component takes each value from 0 to 255. Otherwise it moves in
        // fours up to 252, which leaves 64 levels per component. A missing screen counts as not
        // modern.
        bool modern = fe.screen320 && fe.screen320->modern;
        if (modern)
            return std::make_unique<IntegerBehavior>(fe, common, component, 0, 255, 1, 1, 1, false, true);
        return std::make_unique<IntegerBehavior>(fe, common, component, 0, 252, 4, 4, 4, false, true);
    }
    case PlayerId::Input: return std::make_unique<InputDeviceBehavior>(fe, common, w);
    // DIG has index 7 and is bound to controlsEx in both key arguments, while the seven controls
    // before it pass their entry in controls first.
    case PlayerId::Dig:
        return std::make_unique<KeyBehavior>(common, w.controlsEx[7], w.controlsEx[7], w.gamepadControls[7],
                                             w.inputDevice, true);
    case PlayerId::Controller:
        return std::make_unique<ArrayEnumBehavior>(common, w.controller, 0, 2,
                                                   std::span<const std::string>(common.controllerNames));
    default: break;
    }
    // The ids 6 to 12 map to the indices 0 to 6; JUMP has id 12 and so uses index 6. The bound
    // stops before DIG, which has its own case above.
    if (id >= PlayerId::FirstControl && id < PlayerId::Dig) {
        size_t k = static_cast<size_t>(id - PlayerId::FirstControl);
        return std::make_unique<KeyBehavior>(common, w.controls[k], w.controlsEx[k], w.gamepadControls[k],
                                             w.inputDevice, true);
    }
    // The five weapon rows have the ids 14 to 18 and use the indices 0 to 4. CONTROLLER follows
    // directly with id 19, so a sixth weapon row would collide with it.
    if (id >= PlayerId::FirstWeapon && id < PlayerId::FirstWeapon + 5)
        return std::make_unique<WeaponEnumBehavior>(
            common, w.weapons[static_cast<size_t>(id - PlayerId::FirstWeapon)]);
    return Plain();
}

// Draws a bar beside each colour component, filled with the worm's own colour, so the length shows
// the component and the fill shows the result. A component of 200 gives a length of 200 / 4 = 50,
// and 252 gives 63. Rows outside Red to Blue get nothing extra.
void PlayerMenu::DrawItemExtra(const Common&, Bitmap& bitmap, MenuItem& item, int x, int y, bool selected,
                               bool)
{
    if (!worm || item.id < PlayerId::Red || item.id > PlayerId::Blue)
        return;
    int v = worm->rgb[static_cast<size_t>(item.id - PlayerId::Red)] / 4;
    bitmap.DrawBox(x + 24, y, selected ? kSelectedBoxColour : 0, 7, v - 1);
    bitmap.FillRect(x + 25, y + 1, v, 5, worm->color);
}

// Most rows edit Settings, but DOUBLE SIZE is bound to the front end and PALETTE to this menu's
// own paletteIndex. The setters hold a reference to the front end, which must outlive the
// behaviours.
std::unique_ptr<ItemBehavior> HiddenMenu::GetItemBehavior(const Common& common, MenuItem& item)
{
    if (!frontEnd.settings)
        return Plain();
    Settings& s = *frontEnd.settings;
    FrontEnd& fe = frontEnd;
    switch (item.id) {
    case OptionsId::Fullscreen: return Switch(common, s.fullscreen, [&fe](bool on) { fe.SetFullscreen(on); });
    case OptionsId::ModernColors:
        return Switch(common, s.modernColors, [&fe](bool on) { fe.SetModernColors(on); });
    case OptionsId::DoubleSize:
        return Switch(common, fe.doubleSize, [&fe](bool on) { fe.SetDoubleSize(on); });
    case OptionsId::PowerlevelPalettes: return Switch(common, s.loadPowerlevelPalette);
    case OptionsId::Shadows: return Switch(common, s.shadow);
    case OptionsId::RecordReplays: return Switch(common, s.recordReplays);
    case OptionsId::AiFrames: return Typed(fe, common, s.aiFrames, 1, 350);
    case OptionsId::AiMutations: return Typed(fe, common, s.aiMutations, 1, 20);
    case OptionsId::AiParallels: return Typed(fe, common, s.aiParallels, 1, 16);
    case OptionsId::AiTraces: return Switch(common, s.aiTraces);
    case OptionsId::Palette: return Typed(fe, common, paletteIndex, 0, 255);
    case OptionsId::BotWeapons:
        return std::make_unique<ArrayEnumBehavior>(common, s.selectBotWeapons, 0, 2,
                                                   std::span<const std::string>(kBotWeaponNames));
    case OptionsId::SeeSpawnPoint: return Switch(common, s.allowViewingSpawnPoint);
    case OptionsId::SingleScreenReplay: return Switch(common, s.singleScreenReplay);
    // The setter writes the flag itself before it calls CreateWindows, so the new value is in
    // place when the windows are made, whatever order the behaviour uses.
    case OptionsId::SpectatorWindow: {
        Settings* settings = &s;
        return Switch(common, s.spectatorWindow, [&fe, settings](bool on) {
            settings->spectatorWindow = on;
            fe.CreateWindows();
        });
    }
    // Steps of 120 divide the range evenly: 4320 / 120 = 36 steps.
    case OptionsId::MaxSpectatorRes: return Typed(fe, common, s.maxSpectatorRenderHeight, 0, 4320, 120);
    default: return Plain();
    }
}

// Only the PALETTE row gets a swatch. It is filled with paletteIndex directly as the colour, so it
// shows the entry that the row's number selects.
void HiddenMenu::DrawItemExtra(const Common&, Bitmap& bitmap, MenuItem& item, int x, int y, bool selected,
                               bool)
{
    if (item.id != OptionsId::Palette)
        return;
    bitmap.DrawBox(x + 44, y, selected ? kSelectedBoxColour : 0, 7, 30);
    bitmap.FillRect(x + 45, y + 1, 31, 5, paletteIndex);
}

// The front end gets plain pointers to members of this object, so the object has to stay at one
// address; that is why copying is deleted. The main menu becomes the current one.
ProgramMenus::ProgramMenus(FrontEnd& frontEnd)
    : settings(frontEnd),
      player(frontEnd),
      hidden(frontEnd),
      frontEnd(frontEnd)
{
    frontEnd.mainMenu = &main;
    frontEnd.settingsMenu = &settings;
    frontEnd.playerMenu = &player;
    frontEnd.hiddenMenu = &hidden;
    frontEnd.currentMenu = &main;
}

// Clears a pointer only if it still points at a menu of this object. If a second ProgramMenus has
// registered with the same front end in the meantime, its pointers survive the destruction of the
// first.
ProgramMenus::~ProgramMenus()
{
    if (frontEnd.mainMenu == &main)
        frontEnd.mainMenu = nullptr;
    if (frontEnd.settingsMenu == &settings)
        frontEnd.settingsMenu = nullptr;
    if (frontEnd.playerMenu == &player)
        frontEnd.playerMenu = nullptr;
    if (frontEnd.hiddenMenu == &hidden)
        frontEnd.hiddenMenu = nullptr;
    // The current menu can be any of the four, so it is compared with each; otherwise the front
    // end would keep a pointer to a destroyed menu.
    Menu* menus[] = {&main, &settings, &player, &hidden};
    for (Menu* m : menus)
        if (frontEnd.currentMenu == m)
            frontEnd.currentMenu = nullptr;
}

// Dereferences the front end's four menu pointers without a check, so a ProgramMenus must exist
// for it first. The order of each table is the order in which the rows are added, independent of
// the id numbers.
void BuildMenus(FrontEnd& frontEnd)
{
    MainMenu& main = *frontEnd.mainMenu;
    struct Row {
        int id;
        const char* text;
        uint8_t colour;
    };
    const Row mainRows[] = {
        {MainMenuId::Resume, "", 10},
        {MainMenuId::NewGame, "", 10},
        {MainMenuId::HostLan, "HOST LAN GAME", 48},
        {MainMenuId::JoinLan, "JOIN LAN GAME", 48},
        {MainMenuId::HostOnline, "HOST ONLINE", 48},
        {MainMenuId::JoinOnline, "JOIN ONLINE", 48},
        {MainMenuId::Options, "OPTIONS (F2)", 48},
        {MainMenuId::Replays, "REPLAYS (F3)", 48},
        {MainMenuId::Tc, "TC", 48},
        {MainMenuId::Quit, "QUIT TO OS", 6},
        {-1, "", 0},
        {MainMenuId::LeftPlayer, "LEFT PLAYER (F5)", 48},
        {MainMenuId::RightPlayer, "RIGHT PLAYER (F6)", 48},
        {MainMenuId::NetworkPlayer, "NETWORK PLAYER (F9)", 48},
        {MainMenuId::MatchSetup, "MATCH SETUP (F7)", 48},
    };
    for (const Row& r : mainRows) {
        // The row's colour is passed for both colour arguments, unlike in the other menus, where
        // kInactiveColour is the second one.
        MenuItem item(r.colour, r.colour, r.text, r.id);
        // The row with id -1 is an empty spacer between the game entries and the player entries;
        // it must not be selectable, as no action belongs to it.
        if (r.id < 0)
            item.selectable = false;
        main.AddItem(item);
    }

    struct Named {
        int id;
        const char* text;
    };
    const Named setupRows[] = {
        {SetupId::GameMode, "GAME MODE"},
        {SetupId::TimeToLose, "TIME TO LOSE"},
        {SetupId::TimeToWin, "TIME TO WIN"},
        {SetupId::ZoneTimeout, "ZONE TIMEOUT"},
        {SetupId::FlagsToWin, "FLAGS TO WIN"},
        {SetupId::Lives, "LIVES"},
        {SetupId::Level, "LEVEL"},
        {SetupId::MapWidth, "MAP WIDTH"},
        {SetupId::MapHeight, "MAP HEIGHT"},
        {SetupId::LoadingTimes, "LOADING TIMES"},
        {SetupId::WeaponOptions, "WEAPON OPTIONS"},
        {SetupId::MaxBonuses, "MAX BONUSES"},
        {SetupId::NamesOnBonuses, "NAMES ON BONUSES"},
        {SetupId::Map, "MAP"},
        {SetupId::Blood, "AMOUNT OF BLOOD"},
        {SetupId::LoadChange, "LOAD+CHANGE"},
        {SetupId::Regenerate, "REGENERATE LEVEL"},
        {SetupId::SaveSetupAs, "SAVE SETUP AS..."},
        {SetupId::LoadSetup, "LOAD SETUP"},
    };
    for (const Named& r : setupRows)
        frontEnd.settingsMenu->AddItem(MenuItem(kItemColour, kInactiveColour, r.text, r.id));
    frontEnd.settingsMenu->valueOffsetX = 100;

    Menu& player = *frontEnd.playerMenu;
    const Named profileRows[] = {
        {PlayerId::ProfileLoaded, "PROFILE LOADED"},
        {PlayerId::SaveProfile, "SAVE PROFILE"},
        {PlayerId::SaveProfileAs, "SAVE PROFILE AS..."},
        {PlayerId::LoadProfile, "LOAD PROFILE"},
    };
    for (const Named& r : profileRows)
        player.AddItem(MenuItem(kProfileColour, kInactiveColour, r.text, r.id));
    // The literal ids 6 to 12 are FirstControl plus the index of the control, so their order has
    // to match the worm's control arrays. FIRE, for example, is 10 - 6 = index 4.
    const Named playerRows[] = {
        {PlayerId::Name, "NAME"},
        {PlayerId::Health, "HEALTH"},
        {PlayerId::Red, "Red"},
        {PlayerId::Green, "Green"},
        {PlayerId::Blue, "Blue"},
        {PlayerId::Input, "INPUT"},
        {6, "AIM UP"},
        {7, "AIM DOWN"},
        {8, "MOVE LEFT"},
        {9, "MOVE RIGHT"},
        {10, "FIRE"},
        {11, "CHANGE"},
        {12, "JUMP"},
        {PlayerId::Dig, "DIG"},
    };
    for (const Named& r : playerRows)
        player.AddItem(MenuItem(kItemColour, kInactiveColour, r.text, r.id));
    // The label counts from 1 and the id from FirstWeapon: k = 0 gives WEAPON 1 with id 14, k = 4
    // gives WEAPON 5 with id 18.
    for (int k = 0; k < 5; ++k)
        player.AddItem(MenuItem(kItemColour, kInactiveColour, "WEAPON " + std::to_string(k + 1),
                                PlayerId::FirstWeapon + k));
    player.AddItem(MenuItem(kItemColour, kInactiveColour, "CONTROLLER", PlayerId::Controller));
    player.valueOffsetX = 95;

    const Named optionRows[] = {
        {OptionsId::Fullscreen, "FULLSCREEN (F11)"},
        {OptionsId::ModernColors, "MODERN COLORS (F10)"},
        {OptionsId::DoubleSize, "DOUBLE SIZE"},
        {OptionsId::PowerlevelPalettes, "POWERLEVEL PALETTES"},
        {OptionsId::Shadows, "SHADOWS"},
        {OptionsId::RecordReplays, "AUTO-RECORD REPLAYS"},
        {OptionsId::AiFrames, "AI FRAMES"},
        {OptionsId::AiMutations, "AI MUTATIONS"},
        {OptionsId::AiParallels, "AI PARALLELS"},
        {OptionsId::AiTraces, "AI TRACES"},
        {OptionsId::Palette, "PALETTE"},
        {OptionsId::BotWeapons, "BOT WEAPONS"},
        {OptionsId::SeeSpawnPoint, "SEE SPAWN POINT"},
        {OptionsId::SingleScreenReplay, "SINGLE SCREEN REPLAY"},
        {OptionsId::SpectatorWindow, "SPECTATOR WINDOW"},
        {OptionsId::MaxSpectatorRes, "MAX SPECTATOR RES (H)"},
    };
    for (const Named& r : optionRows)
        frontEnd.hiddenMenu->AddItem(MenuItem(kItemColour, kInactiveColour, r.text, r.id));
    frontEnd.hiddenMenu->valueOffsetX = 120;
}
