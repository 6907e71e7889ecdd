/*
 * Runs the application around a stack of screens: Run starts a session and calls RunFrame until it
 * returns false. Each frame feeds events to the top screen, updates it, replaces or removes it as
 * it asks, then draws, presents and waits. When the stack runs empty, the choice read from the
 * main menu decides what is pushed next, and without a usable choice the menu comes back. The
 * controller is kept apart from the screens, so a match can be resumed from the menu.
 */
#include "app/FrontEnd.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "config/Settings.h"
#include "control/Controller.h"
#include "game/Game.h"
#include "game/Level.h"
#include "game/SoundPlayer.h"
#include "io/Strings.h"
#include "platform/Gamepad.h"
#include "platform/Video.h"
#include "render/SpectatorDraw.h"
#include "tc/Common.h"
#include "tc/Palette.h"
#include "ui/ModalBox.h"

#ifndef TOVAK_BUILD_ID
#define TOVAK_BUILD_ID "dev"
#endif

FrameClock FrameClock::System()
{
    FrameClock c;
    c.ticks = [] { return platform::GetTicks(); };
    c.delay = [](std::uint32_t ms) { platform::Delay(ms); };
    return c;
}

// Returns the ideal deadline, not the actual time, so a frame that ends slightly late shortens the
// next wait and the average rate holds. Only a lag above kMaxFrameLag moves the schedule to the
// present.
std::uint64_t PaceFrame(std::uint64_t lastDeadline, const FrameClock& clock)
{
    std::uint64_t deadline = lastDeadline + kFrameMs;
    std::uint64_t now = clock.ticks();
    if (now > deadline + kMaxFrameLag)
        return now;  // after a long stall start afresh
    while (now < deadline) {
        clock.delay(static_cast<std::uint32_t>(deadline - now));
        now = clock.ticks();
    }
    return deadline;
}

// Splits typed text into address and port: "host:5000" gives host and 5000, while "host:70000" and
// "host:" keep the default port. A bracketed address ends at the last ']'; without one the text is
// kept whole.
JoinAddress ParseJoinText(const std::string& text, std::uint16_t defaultPort)
{
    JoinAddress out;
    out.port = defaultPort;
    std::string portText;
    bool hasPort = false;
    if (!text.empty() && text[0] == '[') {
        std::size_t close = text.rfind(']');
        if (close == std::string::npos) {
            out.address = text;
        } else {
            out.address = text.substr(1, close - 1);
            if (close + 1 < text.size() && text[close + 1] == ':') {
                portText = text.substr(close + 2);
                hasPort = true;
            }
        }
    } else {
        // Exactly one colon separates a port. Text with two or more is taken whole, as an IPv6
        // address without brackets is full of colons.
        std::size_t first = text.find(':');
        if (first != std::string::npos && text.find(':', first + 1) == std::string::npos) {
            out.address = text.substr(0, first);
            portText = text.substr(first + 1);
            hasPort = true;
        } else {
            out.address = text;
        }
    }
    if (hasPort) {
        const char* begin = portText.c_str();
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it, so an old value could reject a good
        // port.
        errno = 0;
        long value = std::strtol(begin, &end, 10);
        if (end != begin && errno != ERANGE && value >= 1 && value <= 65535)
            out.port = static_cast<std::uint16_t>(value);
    }
    return out;
}

AppFrontEnd::AppFrontEnd(FrontEndHooks h) : hooks(std::move(h)), buildId(TOVAK_BUILD_ID)
{
    screen320 = &screen320Surface;
    screen640 = &screen640Surface;
    currentScreen = screen320;
    menuBackground = &menuBackgroundBitmap;
    spectatorMenuBackground = &spectatorMenuBackgroundBitmap;
    soundPlayer = std::make_shared<NullSoundPlayer>();
    windowWidth = doubleSize ? 640 : 320;
    windowHeight = doubleSize ? 400 : 200;
    MakeMenus();
    InstallSpectatorDrawing();
    platform::SetGamepadHints();  // before the platform is started, where start-up allows
    // A host that is already installed stays; the destructor likewise removes only its own.
    if (!GetControllerHost())
        SetControllerHost(&controllerHost);
}

AppFrontEnd::~AppFrontEnd()
{
    // Screens and controllers may still reach the host while they go.
    stack.clear();
    pendingState.reset();
    netSession.reset();
    controller.reset();
    if (GetControllerHost() == &controllerHost)
        SetControllerHost(nullptr);
    CloseAllGamepads();
    if (platform::VideoInitialised())
        DestroyWindows();
    DestroyMenus();
}

void AppFrontEnd::StartScreensAndInput()
{
    platform::HideCursor();
    platform::StopTextInput();
    lastFrameTicks = clock.ticks();
    screen320->Resize(320, 200);
    screen640->Resize(640, 400);
    platform::SetGamepadHints();
    platform::EnableGamepadEvents();
    for (int id : platform::ConnectedGamepadIds())
        OpenGamepadById(id);
}

void AppFrontEnd::ResetFrameClock() { lastFrameTicks = clock.ticks(); }

void AppFrontEnd::DrawControllerScreens()
{
    screen320->Clear();
    if (controller)
        controller->Draw(*screen320, false);
    screen640->Clear();
    screen640->spectatorActive = IsSpectatorActive();
    screen640->levelPicture = nullptr;
    if (controller)
        controller->Draw(*screen640, true);
}

void AppFrontEnd::StartSession()
{
    // Cleared first, or Run would start sessions without end after one change.
    tcChanged = false;
    if (hooks.makeLocalController)
        controller = hooks.makeLocalController(*this);
    if (controller && hooks.makeLevel) {
        std::unique_ptr<Level> level = hooks.makeLevel(*this);
        if (level)
            controller->SwapLevel(*level);
        else if (Level* none = controller->CurrentLevel(); none && common)
            none->origpal = common->classicPalette;  // no level yet: the menus keep the TC's colours
    }
    if (controller) {
        if (Game* game = controller->CurrentGame()) {
            game->PreparePalettes(*screen320);
            game->PreparePalettes(*screen640);
        }
    }
    DrawControllerScreens();
    PushMainMenu();
}

void AppFrontEnd::PushMainMenu()
{
    if (!hooks.makeMainMenu)
        return;
    std::unique_ptr<AppState> menu = hooks.makeMainMenu(*this);
    AppState* raw = menu.get();
    PushState(std::move(menu));
    // The stack owns the menu; this plain pointer lets RunFrame recognise it and must be cleared
    // when the menu is removed.
    mainMenuState = raw;
    std::vector<std::string> notices = std::move(menuNotices);
    menuNotices.clear();
    // Pushed in reverse so that the first notice ends on top: with A and B, B is pushed first and
    // A is read first.
    for (auto it = notices.rbegin(); it != notices.rend(); ++it)
        PushState(std::make_unique<InfoBoxState>(*it, 160, 100, true));
}

void AppFrontEnd::Run()
{
    // tcChanged is set by the menu choice that ends the frame loop for a TC change. Quitting
    // leaves it false, so the outer loop ends too.
    do {
        StartSession();
        while (RunFrame()) {}
    } while (tcChanged);
    controller.reset();
}

std::function<void(AppFrontEnd&)>& FrontEndFrameScript()
{
    static std::function<void(AppFrontEnd&)> script;
    return script;
}

bool AppFrontEnd::RunFrame()
{
    if (stack.empty())
        return false;
    if (auto& script = FrontEndFrameScript())
        script(*this);

    typedScancodeCount = 0;
    platform::Event event;
    while (platform::PollEvent(event)) {
        if (event.type == platform::EventType::Quit)
            return false;
        if (event.type == platform::EventType::WindowClose) {
            if (!CloseWindowOf(event.windowId))
                return false;
            continue;
        }
        if (event.type == platform::EventType::KeyDown && event.scancode == platform::ScancodeF4 &&
            (event.mod & platform::KeyModAlt) != 0)
            return false;
        // The top screen is looked up for each event, because handling one may push or remove
        // screens.
        if (AppState* top = Top())
            top->OnEvent(event);
    }
    if (stack.empty())
        return false;

    int menuId = -1;
    bool menuLeaving = false;
    // Read before the update, which may remove and destroy the menu; the id is needed once the
    // stack is empty.
    if (mainMenuState && hooks.readMainMenu)
        hooks.readMainMenu(*mainMenuState, menuId, menuLeaving);

    // Update the top screen. The screen that answered is the one popped or replaced, even when
    // it pushed another screen during its update (a box's callback may do that).
    AppState* updated = Top();
    bool keep = false;
    try {
        keep = updated->Update();
    } catch (const std::runtime_error& e) {
        // A file the user chose that does not open (a replay gone from its folder, say): the
        // screen gives way to a box with the error, and the menus come back after it.
        LogWarning(e.what());
        pendingState = std::make_unique<InfoBoxState>(e.what(), 160, 100, true);
    }
    // Finds the updated screen by identity, as it may no longer be on top, and returns the place
    // it held, or the stack's size if it is already gone.
    auto removeUpdated = [this, updated]() -> std::size_t {
        for (std::size_t i = stack.size(); i-- > 0;) {
            if (stack[i].get() != updated)
                continue;
            updated->Exit();
            if (updated == mainMenuState)
                mainMenuState = nullptr;
            stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(i));
            return i;
        }
        return stack.size();
    };
    if (pendingState) {
        // Moved out first, so a screen queued by Exit or Enter waits for the next frame instead of
        // being lost.
        std::unique_ptr<AppState> next = std::move(pendingState);
        std::size_t at = removeUpdated();
        next->frontEnd = this;
        next->Enter();
        // The new screen takes the old one's place, beneath anything pushed meanwhile: in menu,
        // box, list with the box replaced, it goes in at 1 and the list stays on top.
        stack.insert(stack.begin() + static_cast<std::ptrdiff_t>(std::min(at, stack.size())),
                     std::move(next));
    } else if (!keep) {
        removeUpdated();
    }
    // The screen has seen this frame's presses: released ones are done, and a screen that
    // takes over starts without any.
    bool takenOver = stack.empty() || Top() != updated;
    DropReleasedLatches();
    if (takenOver)
        ClearPressLatches();
    // Nothing is left to draw, so the menu's choice, or -1 after any other screen, settles what
    // follows.
    if (stack.empty())
        return DispatchMainMenu(menuId);

    AppState* top = Top();
    bool menuPalette = top->UsesMenuPalette();
    if (menuPalette)
        UpdateMenuPalettes(menuLeaving);

    DrawStack();
    // UpdateMenuPalettes counts its own frames; this keeps the counter moving on the others.
    if (!menuPalette)
        ++menuPaletteCounter;

    PresentWindows();
    lastFrameTicks = PaceFrame(lastFrameTicks, clock);
    return true;
}

// Fades in by one step a frame up to 32, then rebuilds each palette from its source. Starting from
// the source keeps the rotation and worm colours from piling up on last frame's result.
void AppFrontEnd::UpdateMenuPalettes(bool leaving)
{
    ScreenSurface* screens[2] = {screen320, screen640};
    for (ScreenSurface* s : screens)
        if (s->fade < 32 && !leaving)
            ++s->fade;
    ++menuPaletteCounter;
    WormSettings* edited = PlayerMenuWorm();
    bool networkWorm = settings && PlayerMenuIsCurrent() && edited && edited == settings->worms[2].get();
    for (ScreenSurface* s : screens) {
        const Palette& source = s->SourcePalette();
        s->palette = source;
        RotatePaletteRange(s->palette, source, 168, 174, menuPaletteCounter);
        if (settings) {
            s->palette.SetAllWormColors(*settings, s->modern);
            // Comes after SetAllWormColors so that the edited worm's colours win in slot 0.
            if (networkWorm)
                s->palette.SetWormColors(0, *edited, s->modern);
        }
        s->UpdatePalette();
    }
}

// Needs a non-empty stack, which RunFrame ensures, since size() - 1 would wrap around. Walks down
// past screens that show what lies below, then draws upwards, so a box over a menu is painted
// last.
void AppFrontEnd::DrawStack()
{
    screen640->spectatorActive = IsSpectatorActive();
    screen640->levelPicture = nullptr;
    std::size_t lowest = stack.size() - 1;
    while (lowest > 0 && stack[lowest]->ShowsStateBelow())
        --lowest;
    for (std::size_t i = lowest; i < stack.size(); ++i)
        stack[i]->Draw();
}

// Called with an empty stack. True keeps the frame loop running, false ends it. Leaving the switch
// without a pushed screen, like an id of -1, leads to the tail, which ends the network session and
// brings the main menu back.
bool AppFrontEnd::DispatchMainMenu(int id)
{
    auto pushGamePlay = [this]() -> bool {
        if (!hooks.makeGamePlay)
            return false;
        PushState(hooks.makeGamePlay(*this));
        return true;
    };
    auto endSession = [this]() {
        if (hooks.endNetSession)
            hooks.endNetSession(*this);
        else
            netSession.reset();
    };
    bool pushed = false;
    if (id >= 0) {
        mainMenuState = nullptr;
        switch (id) {
        case 0:
            // Resuming a replay switches to the 640x400 surface; the tail switches back to the
            // small one.
            if (controller && controller->IsReplay()) {
                screen640->Resize(640, 400);
                currentScreen = screen640;
            }
            pushed = pushGamePlay();
            break;
        case 1: {
            endSession();
            std::shared_ptr<Controller> next =
                hooks.makeLocalController ? hooks.makeLocalController(*this) : nullptr;
            if (next) {
                Level* old = controller ? controller->CurrentLevel() : nullptr;
                // The level is reused only when regeneration is off and its kind, file and size
                // still match the settings, so a changed map width alone makes a new one.
                bool keepLevel = old && old->width > 0 && settings && !settings->regenerateLevel &&
                                 old->randomLevel == settings->randomLevel &&
                                 old->levelFile == settings->levelFile &&
                                 old->randomMapWidth == settings->randomMapWidth &&
                                 old->randomMapHeight == settings->randomMapHeight;
                if (keepLevel) {
                    // old points into the current controller, so the level is taken over before
                    // that controller is let go below.
                    next->SwapLevel(*old);
                } else if (hooks.makeLevel) {
                    std::unique_ptr<Level> level = hooks.makeLevel(*this);
                    // No level (the chosen file did not load, see menuNotices): no match.
                    if (!level)
                        break;
                    next->SwapLevel(*level);
                }
                controller = std::move(next);
            }
            pushed = pushGamePlay();
            break;
        }
        case 6: return false;
        case 8:
            if (settings && settings->singleScreenReplay) {
                screen640->Resize(640, 400);
                currentScreen = screen640;
            }
            pushed = pushGamePlay();
            break;
        case 9:
            // Ends the frame loop while telling Run to start another session; the controller is
            // dropped so that it does not carry over.
            tcChanged = true;
            controller.reset();
            return false;
        case 10:
            if (hooks.makeLanConnect) {
                PushState(hooks.makeLanConnect(*this, true, std::string(), lanPort));
                pushed = true;
            }
            break;
        case 11: {
            std::string text = std::move(joinText);
            joinText.clear();
            JoinAddress target = ParseJoinText(text, lanPort);
            if (hooks.makeLanConnect) {
                PushState(hooks.makeLanConnect(*this, false, target.address, target.port));
                pushed = true;
            }
            break;
        }
        case 13:
            if (hooks.makeOnlineConnect) {
                PushState(hooks.makeOnlineConnect(*this, true, std::string()));
                pushed = true;
            }
            break;
        case 14: {
            std::string code = std::move(joinText);
            joinText.clear();
            if (hooks.makeOnlineConnect) {
                PushState(hooks.makeOnlineConnect(*this, false, code));
                pushed = true;
            }
            break;
        }
        default: pushed = pushGamePlay(); break;
        }
        if (pushed && !stack.empty())
            return true;
        // A screen this build does not have: back to the menu below.
    }

    endSession();
    currentScreen = screen320;
    if (controller)
        controller->Unfocus();
    ClearInput();
    if (spectatorWindowHandle && settings && settings->spectatorWindow)
        RecreateWindowTextures(platform::GetWindowId(spectatorWindowHandle));
    DrawControllerScreens();
    if (!hooks.makeMainMenu)
        return false;
    PushMainMenu();
    return true;
}

// Loads into a fresh object, so a failure leaves the current settings and node as they were. The
// blood clamp needs the TC's limit and is skipped while no TC is loaded.
bool AppFrontEnd::LoadSettings(const FsNode& node, std::string* error)
{
    auto loaded = std::make_shared<Settings>();
    if (!Settings::Load(*loaded, node, error))
        return false;
    settingsNode = node;
    settings = std::move(loaded);
    if (common)
        ClampBlood(*settings, common->C(Constant::BloodLimit));
    return true;
}

// The node is remembered even when there are no settings to write.
void AppFrontEnd::SaveSettings(const FsNode& node)
{
    settingsNode = node;
    if (settings)
        Settings::Save(*settings, node);
}

// Both surfaces and the settings change together, so drawing and the saved choice agree; the menu
// is refreshed last, once the new value is in place.
void AppFrontEnd::SetModernColors(bool on)
{
    screen320->modern = on;
    screen640->modern = on;
    if (settings)
        settings->modernColors = on;
    RefreshMenu(currentMenu);
}
