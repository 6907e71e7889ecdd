#pragma once
// The program's four menus: the main menu, the match setup, one player's settings and the
// options, with their items and which behaviour each item gets.
#include <memory>

#include "ui/Menu.h"

class FrontEnd;
struct WormSettings;

// Item ids of the main menu.
namespace MainMenuId {
enum : int {
    Resume = 0,
    NewGame = 1,
    MatchSetup = 2,
    LeftPlayer = 3,
    RightPlayer = 4,
    Options = 5,
    Quit = 6,
    Replays = 7,
    Tc = 9,
    HostLan = 10,
    JoinLan = 11,
    NetworkPlayer = 12,
    HostOnline = 13,
    JoinOnline = 14,
};
}

// Item ids of the match setup menu.
namespace SetupId {
enum : int {
    GameMode = 0,
    Lives = 1,
    TimeToLose = 2,
    TimeToWin = 3,
    ZoneTimeout = 4,
    FlagsToWin = 5,
    LoadingTimes = 6,
    MaxBonuses = 7,
    NamesOnBonuses = 8,
    Map = 9,
    Blood = 10,
    Level = 11,
    MapWidth = 12,
    MapHeight = 13,
    Regenerate = 14,
    WeaponOptions = 15,
    LoadSetup = 16,
    SaveSetupAs = 17,
    LoadChange = 18,
};
}

// Item ids of the player menu.
namespace PlayerId {
enum : int {
    Name = 0,
    Health = 1,
    Red = 2,
    Green = 3,
    Blue = 4,
    Input = 5,
    FirstControl = 6,
    Dig = 13,
    FirstWeapon = 14,
    Controller = 19,
    SaveProfile = 20,
    SaveProfileAs = 21,
    LoadProfile = 22,
    ProfileLoaded = 23,
};
}

// Item ids of the options menu.
namespace OptionsId {
enum : int {
    RecordReplays = 0,
    PowerlevelPalettes = 1,
    DoubleSize = 2,
    Fullscreen = 3,
    AiFrames = 4,
    AiMutations = 5,
    Palette = 6,
    Shadows = 7,
    BotWeapons = 9,
    AiTraces = 10,
    AiParallels = 11,
    SeeSpawnPoint = 12,
    SingleScreenReplay = 13,
    SpectatorWindow = 14,
    ModernColors = 15,
    MaxSpectatorRes = 16,
};
}

class MainMenu : public Menu {
public:
    MainMenu();
};

class SettingsMenu : public Menu {
public:
    explicit SettingsMenu(FrontEnd& frontEnd);
    std::unique_ptr<ItemBehavior> GetItemBehavior(const Common& common, MenuItem& item) override;
    // Shows the items that the game mode and the level choice use.
    void OnUpdate() override;

private:
    FrontEnd& frontEnd;
};

class PlayerMenu : public Menu {
public:
    explicit PlayerMenu(FrontEnd& frontEnd);
    void DrawItemExtra(const Common& common, Bitmap& bitmap, MenuItem& item, int x, int y, bool selected,
                       bool disabled) override;
    std::unique_ptr<ItemBehavior> GetItemBehavior(const Common& common, MenuItem& item) override;

    std::shared_ptr<WormSettings> worm;  // the worm being edited

private:
    FrontEnd& frontEnd;
};

class HiddenMenu : public Menu {
public:
    explicit HiddenMenu(FrontEnd& frontEnd);
    void DrawItemExtra(const Common& common, Bitmap& bitmap, MenuItem& item, int x, int y, bool selected,
                       bool disabled) override;
    std::unique_ptr<ItemBehavior> GetItemBehavior(const Common& common, MenuItem& item) override;

    int paletteIndex = 0;  // the palette entry the PALETTE item shows

private:
    FrontEnd& frontEnd;
};

// Owns the four menus and points the front end's menu members at them for its lifetime.
class ProgramMenus {
public:
    explicit ProgramMenus(FrontEnd& frontEnd);
    ~ProgramMenus();
    ProgramMenus(const ProgramMenus&) = delete;
    ProgramMenus& operator=(const ProgramMenus&) = delete;

    MainMenu main;
    SettingsMenu settings;
    PlayerMenu player;
    HiddenMenu hidden;

private:
    FrontEnd& frontEnd;
};

// Adds the items of the four menus of the front end (which must be set) and their value
// column offsets. Values are filled later by Menu::UpdateItems.
void BuildMenus(FrontEnd& frontEnd);
