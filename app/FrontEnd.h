#pragma once
// The single application object: windows, screens, menus, settings, input, the active
// controller and the stack of screens, with the 14 ms frame loop.
// Screens see it through FrontEnd (ui/AppState.h); start-up constructs an AppFrontEnd.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "control/ControllerHost.h"
#include "game/Rand.h"
#include "render/Bitmap.h"
#include "render/ScreenSurface.h"
#include "ui/AppState.h"

namespace platform {
struct Window;
struct Renderer;
struct Texture;
struct Surface;
}  // namespace platform

class Level;
class ProgramMenus;

// Frame pacing: the running deadline advances by exactly one frame from the previous deadline.
// After an overrun frames run without waiting until the deadline is ahead of the clock again;
// a deadline more than kMaxFrameLag behind the clock is reset to now.
constexpr std::uint64_t kFrameMs = 14;
constexpr std::uint64_t kMaxFrameLag = 1000;

struct FrameClock {
    std::function<std::uint64_t()> ticks;      // milliseconds
    std::function<void(std::uint32_t)> delay;  // milliseconds
    static FrameClock System();                // the platform clock
};

// Waits until lastDeadline + 14 and returns the new deadline.
std::uint64_t PaceFrame(std::uint64_t lastDeadline, const FrameClock& clock);

// A LAN join text split into address and port ("[v6]:port", "host:port", bare v6, host).
// A port outside 1..65535 or without digits leaves the default.
struct JoinAddress {
    std::string address;
    std::uint16_t port = 0;
};
JoinAddress ParseJoinText(const std::string& text, std::uint16_t defaultPort);

// Presentation helpers.
struct ScaleFit {
    int scale = 0;
    int x = 0;
    int y = 0;
};
// Largest whole scale that fits src into dst, and the centred position.
ScaleFit IntegerScaleFit(int dstW, int dstH, int srcW, int srcH);
// Copies w x h ARGB pixels (srcPitch in pixels) into dst (dstPitch in bytes), each pixel as a
// scale x scale block, darkened by fade (0..32; 32 and above copies unchanged).
void CopyScaledFaded(const std::uint32_t* src, int w, int h, int srcPitch, std::uint32_t* dst, int dstPitch,
                     int scale, int fade);
// Render size of the spectator window for a height limit (0 or less: none).
void SpectatorRenderSize(int windowW, int windowH, int maxHeight, int& outW, int& outH);

// A screen's picture as one window gets it: a texture of the screen's own size, which the
// renderer scales by a whole factor.
struct FramePicture {
    platform::Texture* texture = nullptr;
    int width = 0;
    int height = 0;
};

// Uploads the screen's pixels (its requested size, at most its bitmap) into `frame`, darkened
// by the screen's fade level (through `faded`, a buffer of the picture's size); the texture is
// made anew when the size changed. False when there is nothing to show.
bool UploadFramePicture(platform::Renderer* renderer, FramePicture& frame, const ScreenSurface& screen,
                        std::vector<std::uint32_t>& faded);

class AppFrontEnd;

// Called at the start of every frame of the loop, before events are polled: a script that
// drives the whole program (scripted input, a clock of its own). Empty normally.
std::function<void(AppFrontEnd&)>& FrontEndFrameScript();

// The screens and controllers the loop creates. The defaults (DefaultFrontEndHooks) make the
// program's own; tests put in their own.
struct FrontEndHooks {
    std::function<std::unique_ptr<AppState>(AppFrontEnd&)> makeMainMenu;
    // The main menu's chosen item id (-1 none) and whether it is fading out.
    std::function<void(AppState& mainMenu, int& id, bool& leaving)> readMainMenu;
    std::function<std::unique_ptr<AppState>(AppFrontEnd&)> makeGamePlay;
    std::function<std::shared_ptr<Controller>(AppFrontEnd&)> makeLocalController;
    std::function<std::unique_ptr<Level>(AppFrontEnd&)> makeLevel;  // set up from the settings
    std::function<std::unique_ptr<AppState>(AppFrontEnd&, bool host, const std::string& address,
                                            std::uint16_t port)>
        makeLanConnect;
    std::function<std::unique_ptr<AppState>(AppFrontEnd&, bool host, const std::string& roomCode)>
        makeOnlineConnect;
    std::function<void(AppFrontEnd&)> endNetSession;
};
FrontEndHooks DefaultFrontEndHooks();

// What controllers see of the front end: key latches by SDL scancode and the pending notice.
// Also the program's sound player, palettes and drawing of the match, and the gamepads of the
// weapon selection.
class FrontEndControllerHost : public ControllerHost {
public:
    explicit FrontEndControllerHost(FrontEnd& frontEnd);
    ~FrontEndControllerHost() override;
    bool KeyPressed(int scancode) override;
    void ClearKeyPressed(int scancode) override;
    bool KeyHeld(int scancode) override;
    void SetPendingMessage(const std::string& text) override;
    void ShowMatchNotice(const std::string& text) override;
    std::shared_ptr<SoundPlayer> ProgramSoundPlayer() override;
    void PreparePalettes(Game& game) override;
    void DrawGame(Game& game, ScreenSurface& surface, int state, bool spectator, bool replay) override;
    void DrawWeaponSelection(WeaponSelection& selection, ScreenSurface& surface, bool spectator) override;
    void SetFade(ScreenSurface& surface, int fade) override;
    std::shared_ptr<Viewport> MakeSpectatorViewport(const ViewRect& rect) override;
    WeaponSelectionPads* WeaponSelectionGamepads() override;
    std::shared_ptr<WormAI> CreateAi(int controller, Worm& worm, const Settings& settings) override;
    void RunAi(WormAI& ai, Game& game, Worm& worm) override;
    std::unique_ptr<ReplayRecorder> StartReplayRecording(const std::string& fileName, Game& game) override;

private:
    FrontEnd& fe;
    std::unique_ptr<WeaponSelectionPads> pads;
};

class AppFrontEnd : public FrontEnd {
public:
    explicit AppFrontEnd(FrontEndHooks hooks = DefaultFrontEndHooks());
    ~AppFrontEnd() override;

    // Screen and input start-up: cursor hidden, frame clock started, screens sized, gamepad
    // events on, every connected gamepad opened. Called once after SDL is up.
    void StartScreensAndInput();

    void StartSession();
    void Run();
    bool RunFrame();

    // FrontEnd operations.
    void ProcessEvent(const platform::Event& event, Controller* controller) override;
    void PumpEvents(Controller* controller) override;
    void ReleasePlayerKeys(int control) override;
    bool ControlHeld(int control) override;
    bool ControlPressed(int control) override;
    int FindPlayerGamepad(int player) const override;
    bool LoadSettings(const FsNode& node, std::string* error = nullptr) override;
    void SaveSettings(const FsNode& node) override;
    void SetModernColors(bool on) override;
    void ShowHiddenMenu() override;
    void ShowPlayerMenu(int index) override;
    void CreateWindows() override;
    void RecreateWindowTextures(std::uint32_t windowId) override;
    void SetFullscreen(bool on) override;
    void SetDoubleSize(bool on) override;
    void Flip() override;
    bool IsSpectatorActive() const override;
    bool SpectatorScreenShown() const override;
    void UpdateSpectatorScreenSize(bool full) override;
    void ResetFrameClock() override;

    // Presentation of one screen in one window: the screen's picture is uploaded at its own
    // size and scaled by the renderer into the logical-size `canvas` (the window's texture),
    // centred, with black bars. A window of the canvas's size (or without a canvas) gets the
    // picture directly.
    void PresentSurface(platform::Renderer* renderer, platform::Texture* canvas, FramePicture& frame,
                        ScreenSurface& screen);
    void PresentSpectator(ScreenSurface& screen);

    // Gamepads.
    void OpenGamepadById(int instanceId);
    void CloseAllGamepads();
    int GamepadSlotById(int instanceId) const;

    FrontEndHooks hooks;
    std::shared_ptr<ProgramMenus> menus;  // the four menus, built at construction
    FrontEndControllerHost controllerHost{*this};
    FrameClock clock = FrameClock::System();

    Rand rand{4919};
    ScreenSurface screen320Surface;
    ScreenSurface screen640Surface;
    Bitmap menuBackgroundBitmap;
    Bitmap spectatorMenuBackgroundBitmap;

    std::uint64_t lastFrameTicks = 0;   // deadline of the previous frame
    AppState* mainMenuState = nullptr;  // the main menu screen while it is on the stack

    platform::Window* mainWindow = nullptr;
    platform::Window* spectatorWindowHandle = nullptr;
    platform::Renderer* mainRenderer = nullptr;
    platform::Renderer* spectatorRenderer = nullptr;
    platform::Texture* mainTexture = nullptr;       // the main window's logical-size canvas
    platform::Texture* spectatorTexture = nullptr;  // the spectator window's overlay layer
    platform::Texture* spectatorCanvas = nullptr;   // the spectator window's logical-size canvas
    FramePicture mainFrame;
    FramePicture spectatorFrame;
    std::vector<std::uint32_t> fadedPixels;
    platform::Texture* levelTexture = nullptr;
    int levelTextureWidth = 0;
    int levelTextureHeight = 0;
    bool spectatorPartialUpload = false;

    std::string buildId;       // shown in the window titles
    bool mainIconSet = false;  // the windows' icons were found and decoded
    bool spectatorIconSet = false;

    // Sets a window's icon from "Resources" in the read root; false when it is missing or
    // not an image.
    bool SetIcon(platform::Window* window, const char* file);

private:
    bool DispatchMainMenu(int id);
    // The main menu screen, with the boxes of `menuNotices` over it.
    void PushMainMenu();
    void UpdateMenuPalettes(bool leaving);
    void DrawStack();
    void PresentWindows();
    void DispatchGamepadControl(int slot, std::uint32_t code, bool down, Controller* controller);
    void ToggleFullscreenOf(std::uint32_t windowId);
    // A close request for one window: the spectator window closes, as its menu switch turned
    // off does; the main window's ends the program (false). Other windows are ignored.
    bool CloseWindowOf(std::uint32_t windowId);
    void DestroyWindows();

    void DrawControllerScreens();
    void RefreshMenu(Menu* menu);
    void RefreshHiddenMenu();
    void MakeMenus();
    void DestroyMenus();
    WormSettings* PlayerMenuWorm() const;
    bool PlayerMenuIsCurrent() const;
};
