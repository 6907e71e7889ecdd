// The application object's four menus.
#include "app/FrontEnd.h"

#include "config/Settings.h"
#include "tc/Common.h"
#include "ui/Menu.h"
#include "ui/ProgramMenus.h"

// Builds, drops and switches the menus, bringing their items up to date from the common data
// before they are used. The menu holder is created before BuildMenus runs, and a refresh does
// nothing while the menu or the common data is missing.
void AppFrontEnd::RefreshMenu(Menu* menu)
{
    if (menu && common)
        menu->UpdateItems(*common);
}

void AppFrontEnd::MakeMenus()
{
    menus = std::make_shared<ProgramMenus>(*this);
    BuildMenus(*this);
}

void AppFrontEnd::DestroyMenus() { menus.reset(); }

void AppFrontEnd::RefreshHiddenMenu() { RefreshMenu(hiddenMenu); }

WormSettings* AppFrontEnd::PlayerMenuWorm() const { return playerMenu ? playerMenu->worm.get() : nullptr; }

bool AppFrontEnd::PlayerMenuIsCurrent() const { return playerMenu && currentMenu == playerMenu; }

void AppFrontEnd::ShowHiddenMenu()
{
    // When the hidden menu is already current, its selection is kept.
    if (!hiddenMenu || currentMenu == hiddenMenu)
        return;
    currentMenu = hiddenMenu;
    RefreshMenu(hiddenMenu);
    hiddenMenu->SelectFirst();
}

void AppFrontEnd::ShowPlayerMenu(int index)
{
    if (!playerMenu || !settings || index < 0 || index >= kSettingsWormSlots)
        return;
    // The menu shares the worm with the settings, so its edits land there directly. It is set
    // before the refresh, which would otherwise run with the previous worm.
    playerMenu->worm = settings->worms[static_cast<std::size_t>(index)];
    RefreshMenu(playerMenu);
    playerMenu->SelectFirst();
    currentMenu = playerMenu;
}
