/*
 * Lets menu tests run without loading TC files or playing sound. MakeMenuTestCommon fills a Common
 * with just the data these menus show or step by, and the MenuFrontEnd constructor connects it,
 * the screens and default settings to the front end before building the menus. The global sound
 * player is replaced while a MenuFrontEnd lives, so instances that overlap must be destroyed in
 * reverse order.
 */
#pragma once
// A bare front end with the program's four menus, settings, two screens and a small TC made in
// code: distinct palette colours, a font whose glyphs fill their cell, and three weapons.
#include <memory>
#include <vector>

#include "config/Settings.h"
#include "game/SoundPlayer.h"
#include "render/Bitmap.h"
#include "render/ScreenSurface.h"
#include "tc/Common.h"
#include "tests/game/RecordingSoundPlayer.h"
#include "ui/AppState.h"
#include "ui/ProgramMenus.h"

inline std::shared_ptr<Common> MakeMenuTestCommon()
{
    auto common = std::make_shared<Common>();
    Common& c = *common;
    for (int i = 0; i < 256; ++i) {
        // Red equals the index, so a sampled pixel identifies its colour, and blue tells the
        // classic palette (0x10) from the modern one (0x20).
        c.classicPalette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 0x10, 0};
        c.modernPalette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 0x20, 0};
    }
    c.font.assign(250, FontGlyph{});
    for (FontGlyph& g : c.font) {
        g.width = 5;
        for (uint8_t& d : g.data)
            d = 8;
    }
    const char* modes[4] = {"KILL'EM ALL", "GAME OF TAG", "HOLDAZONE", "SCALES OF JUSTICE"};
    for (int i = 0; i < 4; ++i)
        c.gameModeNames[i] = modes[i];
    c.onOffNames[0] = "OFF";
    c.onOffNames[1] = "ON";
    c.controllerNames[0] = "Human";
    c.controllerNames[1] = "CPU";
    c.controllerNames[2] = "AI";
    c.texts[TextKey::Random2] = "RANDOM";
    c.texts[TextKey::RegenLevel] = "REGENERATE LEVEL";
    c.texts[TextKey::ReloadLevel] = "RELOAD LEVEL";
    c.texts[TextKey::Copyright2] = "CREDITS";
    c.texts[TextKey::LevelRandom] = "RANDOM LEVEL";
    c.texts[TextKey::LevelIs1] = "LEVEL \"";
    c.texts[TextKey::LevelIs2] = "\"";
    c.constants[Constant::BloodLimit] = 500;
    // The blood step expected by the settings test is this value.
    c.constants[Constant::BloodStepUp] = 50;
    c.namedSounds[NamedSound::MenuMoveUp] = 1;
    c.namedSounds[NamedSound::MenuMoveDown] = 2;
    c.namedSounds[NamedSound::MenuSelect] = 3;
    for (const char* name : {"BAZOOKA", "MINIGUN", "LASER"}) {
        WeaponType w;
        w.name = name;
        // Taken before the push, so it equals the weapon's position: BAZOOKA 0, MINIGUN 1, LASER
        // 2.
        w.index = static_cast<int>(c.weapons.size());
        c.weapons.push_back(w);
    }
    // Holds weapon indices, giving BAZOOKA, LASER, MINIGUN.
    c.weaponOrder = {0, 2, 1};  // by name
    return common;
}

struct MenuFrontEnd : FrontEnd {
    ScreenSurface small, big;
    Bitmap background, spectatorBackground;
    std::shared_ptr<Common> tc = MakeMenuTestCommon();
    ProgramMenus menus{*this};
    RecordingSoundPlayer sounds;
    // Member initialisers run before the constructor body, so this captures the player in place
    // before it is replaced.
    SoundPlayer* previousSounds = GetGlobalSoundPlayer();

    MenuFrontEnd()
    {
        small.Resize(320, 200);
        big.Resize(640, 400);
        small.LoadPalettes(*tc);
        big.LoadPalettes(*tc);
        small.fade = big.fade = 32;
        small.UpdatePalette();
        big.UpdatePalette();
        screen320 = &small;
        screen640 = &big;
        currentScreen = &small;
        menuBackground = &background;
        spectatorMenuBackground = &spectatorBackground;
        common = tc;
        settings = std::make_shared<Settings>();
        BuildMenus(*this);
        SetGlobalSoundPlayer(&sounds);
    }
    // The recorder is a member and dies with this object, so the global pointer must stop
    // referring to it here.
    ~MenuFrontEnd() override { SetGlobalSoundPlayer(previousSounds); }

    void ShowPlayerMenu(int index) override
    {
        // Set before UpdateItems, because which profile items are visible depends on the worm.
        menus.player.worm = settings->worms[static_cast<size_t>(index)];
        menus.player.UpdateItems(*common);
        menus.player.SelectFirst();
        currentMenu = &menus.player;
    }
    void ShowHiddenMenu() override
    {
        currentMenu = &menus.hidden;
        menus.hidden.UpdateItems(*common);
        menus.hidden.SelectFirst();
    }
    void SaveSettings(const FsNode& node) override
    {
        settingsNode = node;
        Settings::Save(*settings, node);
    }
};
