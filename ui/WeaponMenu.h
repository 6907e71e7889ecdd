#pragma once
// The weapon availability screen: every weapon of the TC with "Menu", "Bonus" or "Banned",
// editing the settings' availability table.
#include <memory>

#include "ui/AppState.h"
#include "ui/Menu.h"

struct MainMenuScreens;

class WeaponMenuState : public AppState {
public:
    // One item per position of the TC's weapon order (the item id); its value is the weapon's
    // entry of Settings::weapTable.
    class WeaponMenu : public Menu {
    public:
        explicit WeaponMenu(FrontEnd& frontEnd);
        std::unique_ptr<ItemBehavior> GetItemBehavior(const Common& common, MenuItem& item) override;

    private:
        FrontEnd& frontEnd;
    };

    void Enter() override;
    bool Update() override;
    void Draw() override;
    bool UsesMenuPalette() const override { return true; }

    std::unique_ptr<WeaponMenu> menu;
    bool leaving = false;
};

// Puts the weapon menu into the main menu's screen factories.
void InstallWeaponMenu(MainMenuScreens& screens);
