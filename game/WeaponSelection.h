#pragma once

// The pre-match weapon choice: one menu per player view, driven by the worms' control bits
// (keys, gamepads, bots and network input all arrive that way). Random picks draw from the
// Game's Rand, so peers with the same state and inputs make the same picks. Drawing is done by
// the front end (ui/WeaponSelectionDraw.h) from the state kept here.

#include <cstdint>
#include <string>
#include <vector>

class Game;
class Worm;
struct WormSettings;

struct WeaponMenuItem {
    int color = 0;
    int disabledColor = 0;
    std::string text;
};

// The menu of one view: "Randomize", five weapon items and "Done", all selectable.
struct WeaponMenu {
    static constexpr int kRandomize = 0;
    static constexpr int kFirstWeapon = 1;
    static constexpr int kDone = 6;
    static constexpr int kItems = 7;

    std::vector<WeaponMenuItem> items;
    int x = 0;
    int y = 0;
    int selection = 0;

    // One step up (negative) or down (positive), wrapping at the ends.
    void MoveSelection(int direction);
};

// Gamepad access for the views whose player uses a gamepad, by worm index. Optional: without it
// only the control bits count.
class WeaponSelectionPads {
public:
    virtual ~WeaponSelectionPads() = default;
    virtual bool StickLeftHeld(int player) = 0;
    virtual bool StickRightHeld(int player) = 0;
    // Press latches, consumed when they answer true.
    virtual bool TakeUpPress(int player) = 0;
    virtual bool TakeDownPress(int player) = 0;
    virtual bool TakeFirePress(int player) = 0;
};

class WeaponSelection {
public:
    static constexpr int kSlots = 5;
    static constexpr int kChoices = 40;

    explicit WeaponSelection(Game& game);

    // One tick of input; true when every view is ready.
    bool Process(WeaponSelectionPads* pads = nullptr);
    void Focus() { focused = true; }
    void Unfocus() { focused = false; }
    // Weapons into the worms from the settings' choices, then the controls are cleared.
    void Finish();

    // The worm of view v (null when the view follows no worm of the Game).
    Worm* WormOfView(std::size_t v) const;
    // Weapon count that choices range over (the TC's weapons, at most 40).
    int ChoiceCount() const;
    // The weapon id of a choice 1..ChoiceCount(), or -1.
    int WeaponIdOf(int choice) const;
    // A choice is selectable when its weapon's weapTable entry is 0.
    bool Selectable(int choice) const;

    Game& game;
    int enabledWeapons = 0;
    std::vector<bool> ready;
    std::vector<WeaponMenu> menus;
    bool backgroundDrawn = false;
    bool spectatorBackgroundDrawn = false;
    bool focused = true;
    // Saved backgrounds of the main and the spectator surface (32-bit pixels, as drawn).
    std::vector<std::uint32_t> background;
    std::vector<std::uint32_t> spectatorBackground;

private:
    int DrawChoice();
    // Draws until a selectable choice comes (and, with more than four weapons, one not taken).
    int DrawUntilUsable(int choice, bool drawn, const std::vector<bool>& taken);
    void SetSlot(std::size_t v, int slot, int choice);
    void Step(std::size_t v, int slot, int direction);
    void Randomize(std::size_t v);
    void PlayMenuSound(int namedSound);
};
