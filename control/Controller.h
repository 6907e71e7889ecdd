#pragma once

class Game;
class Level;
class ScreenSurface;

// The state of every controller.
enum ControllerState : int {
    ControllerStateNone = 0,
    ControllerStateWeaponSelection = 1,
    ControllerStatePlaying = 2,
    ControllerStateGameOver = 3,
};

// The one object through which the front end drives a match: it owns the Game, takes the keys,
// runs one application tick (14 ms) of simulation and draws into the screen surfaces.
class Controller {
public:
    virtual ~Controller() = default;

    // True only for the replay controller.
    virtual bool IsReplay() = 0;
    // One key press or release, as a game key code.
    virtual void OnKey(int key, bool pressed) = 0;
    // The match screen is left for a menu.
    virtual void Unfocus() = 0;
    // The match screen is entered (also the first time).
    virtual void Focus() = 0;
    // One application tick; false when the controller is finished.
    virtual bool Process() = 0;
    // Draws into a screen surface: the 320x200 main one, or the 640x400 spectator one.
    virtual void Draw(ScreenSurface& surface, bool spectator) = 0;
    // A match is under way (weapon selection or play).
    virtual bool IsRunning() = 0;
    // The match has come to its end (not merely left for the menu): the statistics follow.
    virtual bool MatchOver() { return !IsRunning(); }
    // The match can no longer be resumed from the menu.
    virtual void Deactivate() = 0;
    // The weapon selection is showing.
    virtual bool InWeaponSelection() = 0;
    // The level of the current Game; may be null.
    virtual Level* CurrentLevel() = 0;
    // The live Game.
    virtual Game* CurrentGame() = 0;
    // The Game whose statistics the statistics screen reads.
    virtual Game* StatsGame() = 0;
    // Exchanges the current level with the given one.
    virtual void SwapLevel(Level& level) = 0;
};
