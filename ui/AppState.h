#pragma once
// Screens (AppState) and the application object's view that screens use (FrontEnd).
//
// The application object itself lives in app/ (AppFrontEnd, app/FrontEnd.h), which links ui;
// so screens in ui/ and net/ see it through this class: plain members the Parts share, the
// stack operations (inline), and virtual operations that the application implements.
// The defaults of the virtual operations do nothing, so tests can use a bare FrontEnd.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fs/FileSystem.h"
#include "platform/Events.h"
#include "platform/InputState.h"

class AppState;
class Bitmap;
class Controller;
class HiddenMenu;
class MainMenu;
class Menu;
class NetSession;
class PlayerMenu;
class ScreenSurface;
class SettingsMenu;
class SoundPlayer;
struct Common;
struct Settings;

constexpr std::uint16_t kFrontEndDefaultLanPort = 19532;  // the LAN port unless the command line gives one
constexpr int kMaxTypedScancodes = 32;
constexpr int kMatchNoticeFrames = 280;  // four seconds of frames

class FrontEnd : public InputState {
public:
    FrontEnd() = default;
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;
    virtual ~FrontEnd() = default;

    // The two screens and the one the main window shows (owned by the application object).
    ScreenSurface* screen320 = nullptr;
    ScreenSurface* screen640 = nullptr;
    ScreenSurface* currentScreen = nullptr;
    // Copies of the two screens taken when the main menu screen is entered.
    Bitmap* menuBackground = nullptr;
    Bitmap* spectatorMenuBackground = nullptr;

    // Where settings, setups, profiles, replays, "TC" and "Resources" are read, and written.
    FsNode readRoot;
    FsNode writeRoot;
    FsNode settingsNode;  // where the settings were last loaded from or saved to

    std::uint16_t lanPort = kFrontEndDefaultLanPort;

    // The four menus (owned by the application object) and the one the main menu shows.
    MainMenu* mainMenu = nullptr;
    SettingsMenu* settingsMenu = nullptr;
    PlayerMenu* playerMenu = nullptr;
    HiddenMenu* hiddenMenu = nullptr;
    Menu* currentMenu = nullptr;

    std::shared_ptr<Settings> settings;
    std::shared_ptr<Common> common;
    std::shared_ptr<SoundPlayer> soundPlayer;
    std::shared_ptr<Controller> controller;  // the active controller
    std::shared_ptr<NetSession> netSession;  // null when none

    bool running = true;
    bool spectatorFullscreen = false;
    bool doubleSize = true;
    int menuPaletteCounter = 0;
    int windowWidth = 640;
    int windowHeight = 400;

    std::string joinText;        // typed LAN address (host[:port]) or room code
    int pendingMenuAction = -1;  // main-menu action queued by another screen, -1 none
    std::string pendingNotice;   // shown in an information box by the next game play / LAN screen
    std::string matchNotice;     // shown over the running match while matchNoticeFrames > 0
    int matchNoticeFrames = 0;
    std::string lastReplayPath;
    // Shown one box after another over the main menu when it is next put up (start-up's
    // findings, a match that could not start).
    std::vector<std::string> menuNotices;
    bool tcChosen = false;  // a TC was picked in the TC selector

    // Scancodes of this frame's key-down events, in order (at most 32).
    int typedScancodes[kMaxTypedScancodes] = {};
    int typedScancodeCount = 0;

    std::vector<std::unique_ptr<AppState>> stack;  // back() is the top
    std::unique_ptr<AppState> pendingState;        // replaces the top at the next frame
    bool tcChanged = false;

    // Stack operations.
    void PushState(std::unique_ptr<AppState> state);     // Enter, then on top; Enter may throw
    void ReplaceState(std::unique_ptr<AppState> state);  // queued; replaces an older queued one
    AppState* Top() const { return stack.empty() ? nullptr : stack.back().get(); }

    void AddTypedScancode(int scancode)
    {
        if (typedScancodeCount < kMaxTypedScancodes)
            typedScancodes[typedScancodeCount++] = scancode;
    }

    // Events and input (controller may be null: menus pass none).
    virtual void ProcessEvent(const platform::Event& event, Controller* controller)
    {
        (void)event;
        (void)controller;
    }
    virtual void PumpEvents(Controller* controller) { (void)controller; }
    virtual void ReleasePlayerKeys(int control) { (void)control; }
    virtual bool ControlHeld(int control)
    {
        (void)control;
        return false;
    }
    virtual bool ControlPressed(int control)
    {
        (void)control;
        return false;
    }
    virtual int FindPlayerGamepad(int player) const
    {
        (void)player;
        return -1;
    }

    // Settings and menus.
    // A setup that does not load changes nothing: false, with the reason in `error`.
    virtual bool LoadSettings(const FsNode& node, std::string* error = nullptr)
    {
        (void)node;
        (void)error;
        return false;
    }
    virtual void SaveSettings(const FsNode& node) { (void)node; }
    virtual void SetModernColors(bool on) { (void)on; }
    virtual void ShowHiddenMenu() {}
    virtual void ShowPlayerMenu(int index) { (void)index; }

    // Windows and presentation.
    virtual void CreateWindows() {}
    virtual void RecreateWindowTextures(std::uint32_t windowId) { (void)windowId; }
    virtual void SetFullscreen(bool on) { (void)on; }
    virtual void SetDoubleSize(bool on) { (void)on; }
    virtual void Flip() {}
    virtual bool IsSpectatorActive() const { return false; }
    // The 640x400 screen is seen this frame: the main window shows it (the single view) or the
    // spectator window is open.
    virtual bool SpectatorScreenShown() const { return currentScreen && currentScreen == screen640; }
    virtual void UpdateSpectatorScreenSize(bool full) { (void)full; }
    // Restarts frame pacing from now (a screen that worked outside the loop).
    virtual void ResetFrameClock() {}
};

// One screen of the application.
// True when any of the presses is; each is evaluated, so every press asked for is taken.
template <typename... Presses> bool AnyPressed(Presses... pressed) { return (false || ... || bool(pressed)); }

class AppState {
public:
    FrontEnd* frontEnd = nullptr;  // set by FrontEnd::PushState

    virtual ~AppState() = default;
    virtual void Enter() {}
    virtual void Exit() {}
    // Most screens pass events on to the front end without a controller.
    virtual void OnEvent(const platform::Event& event)
    {
        if (frontEnd)
            frontEnd->ProcessEvent(event, nullptr);
    }
    virtual bool Update() = 0;  // false: the screen is finished
    virtual void Draw() = 0;
    virtual bool ShowsStateBelow() const { return false; }
    virtual bool UsesMenuPalette() const { return false; }
};

inline void FrontEnd::PushState(std::unique_ptr<AppState> state)
{
    if (!state)
        return;
    state->frontEnd = this;
    state->Enter();  // on a throw the state is deleted with the unique_ptr
    stack.push_back(std::move(state));
}

inline void FrontEnd::ReplaceState(std::unique_ptr<AppState> state) { pendingState = std::move(state); }
