#pragma once
// The main menu screen: the main menu with one side menu, the F-key shortcuts, the boxes it
// opens, and the spectator window's title block.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/AppState.h"

struct Common;
struct WormSettings;

// Screens the main menu opens that live elsewhere, and the stock-file test of start-up. An
// empty factory (or one that gives null) opens nothing.
struct MainMenuScreens {
    using Factory = std::function<std::unique_ptr<AppState>(FrontEnd&)>;
    Factory replaySelector;
    Factory tcSelector;
    Factory levelSelector;
    Factory optionsSelector;
    Factory weaponMenu;
    std::function<std::unique_ptr<AppState>(FrontEnd&, std::shared_ptr<WormSettings>)> profileSelector;
    // Whether a file saved under a folder of the write root would shadow one that ships with the
    // program. Without it only the main settings file counts.
    std::function<bool(const FsNode& writeRoot, const std::string& folder, const std::string& file)>
        isStockFile;
};

class MainMenuState : public AppState {
public:
    explicit MainMenuState(MainMenuScreens screens = {});

    void Enter() override;
    bool Update() override;
    void Draw() override;
    bool UsesMenuPalette() const override { return true; }

    bool leaving = false;  // a result was chosen and the fade-out runs
    int result = -1;       // the chosen main-menu item id
    int f1Id = 1;          // 0 resume while a match is under way, else 1 new game

    MainMenuScreens screens;

private:
    void Back();
    // A behaviour's answer becomes the result only when it names one.
    void TakeResult(int id);
    void EnterPressed(const Common& common);
    void EnterOnMain(const Common& common, int id);
    void EnterOnSetup(const Common& common, int id);
    void EnterOnPlayer(const Common& common, int id);
    void FunctionKeys();
    void LeftRight(const Common& common, int direction);
    void Push(const MainMenuScreens::Factory& factory);
    void SaveSetup(const std::string& name);
    void SaveProfile(const std::string& name);
    void RandomizeCurrentTc();
    void DrawTitleBlock(const Common& common);
};

// The save-as box: a text entry whose accepted name (+ extension) is checked for a valid file
// name and a stock file before `onName` gets it; a refused name shows a message and then the
// box again with the text kept. `onName("")` on cancel or an empty name.
std::unique_ptr<AppState> MakeSaveAsState(const std::string& folder, const std::string& extension,
                                          const std::string& initialName, int x, int y,
                                          std::function<void(const std::string&)> onName,
                                          MainMenuScreens screens = {});

// Whether saving `file` in `folder` is refused as reserved: the main settings file in "Setups"
// (ignoring case), or whatever `isStockFile` says.
bool IsReservedFileName(const MainMenuScreens& screens, const FsNode& writeRoot, const std::string& folder,
                        const std::string& file);

// The 1-based position in the TC's weapon order whose name is closest to `typed` (edit distance
// relative to the name's length, ignoring case); 0 when no weapon scores.
int WeaponPositionByName(const Common& common, const std::string& typed);
// Edit distance with unit costs, letters compared after tolower.
int EditDistanceIgnoreCase(const std::string& a, const std::string& b);

// Gives the weapon, non-weapon and special object types random values from a generator seeded
// with 14; `shuffleSeed` orders the non-weapon objects.
void RandomizeTc(Common& common, uint32_t shuffleSeed);

// Loads a saved setup as the current settings and refreshes the match setup menu. A setup that
// does not load leaves the current settings as they were and shows a message box; false then.
bool LoadSetupKeepingCurrent(FrontEnd& frontEnd, const FsNode& node);

// The FrontEnd hooks of the main menu screen: the chosen id and whether it is fading out.
void ReadMainMenuState(AppState& state, int& id, bool& leaving);
