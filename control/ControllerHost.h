#pragma once

#include <memory>
#include <string>

class Game;
class ReplayRecorder;
class ScreenSurface;
class SoundPlayer;
class Viewport;
class WeaponSelection;
class WeaponSelectionPads;
class Worm;
class WormAI;
struct Settings;
struct ViewRect;

// What the controllers need from the layers above them, without depending on them: keys,
// the pending message, the program's sound player, drawing, the spectator view, bots and replay
// recording. The front end installs its implementation with SetControllerHost. Every operation
// has a neutral default, so an implementation overrides only what it has.
class ControllerHost {
public:
    virtual ~ControllerHost() = default;

    // The press latch of a key given by SDL scancode (set on key down, kept until cleared).
    virtual bool KeyPressed(int scancode);
    virtual void ClearKeyPressed(int scancode);
    // The key is held down now.
    virtual bool KeyHeld(int scancode);
    // A text for the next game play screen to show in an information box.
    virtual void SetPendingMessage(const std::string& text);
    // A short text shown over the running match for a few seconds; the match goes on.
    virtual void ShowMatchNotice(const std::string& text);

    // The program's sound player; null means the current global one.
    virtual std::shared_ptr<SoundPlayer> ProgramSoundPlayer();

    // Palettes of both screen surfaces from the Game.
    virtual void PreparePalettes(Game& game);
    // The match into a surface (state is the controller's state).
    virtual void DrawGame(Game& game, ScreenSurface& surface, int state, bool spectator, bool replay);
    virtual void DrawWeaponSelection(WeaponSelection& selection, ScreenSurface& surface, bool spectator);
    // The surface's brightness level (0 dark, 32 and above full).
    virtual void SetFade(ScreenSurface& surface, int fade);
    // The zoomed view of the spectator window over `rect`; null when there is none.
    virtual std::shared_ptr<Viewport> MakeSpectatorViewport(const ViewRect& rect);
    // Gamepads for the weapon selection; null when none.
    virtual WeaponSelectionPads* WeaponSelectionGamepads();

    // A bot for a WormSettings controller value (1 simple, 2 planner); null for a human.
    virtual std::shared_ptr<WormAI> CreateAi(int controller, Worm& worm, const Settings& settings);
    // One decision of the worm's bot for the coming frame.
    virtual void RunAi(WormAI& ai, Game& game, Worm& worm);

    // Opens the replay file `fileName` in the replays folder of the write root and writes its
    // header from the Game. Throws std::runtime_error when that fails; null when replays are
    // not recorded at all.
    virtual std::unique_ptr<ReplayRecorder> StartReplayRecording(const std::string& fileName, Game& game);
};

// Main thread only. Null means none installed: a host with every default is used.
ControllerHost* GetControllerHost();
void SetControllerHost(ControllerHost* host);
// The installed host, or the default one. Never null.
ControllerHost& CurrentControllerHost();
// The player a match uses: `given`, else the host's program player, else the current global
// one (not owned: it outlives every match).
std::shared_ptr<SoundPlayer> MatchSoundPlayer(std::shared_ptr<SoundPlayer> given);
// One frame of a live match through the current host: the weapon selection while the
// controller's `state` is in it (and there is one), else the game; then the fade.
void DrawMatchFrame(Game& game, WeaponSelection* weaponSelection, int state, ScreenSurface& surface,
                    bool spectator, int fade);
