// The program's own screens and controllers for the loop.
#include "app/FrontEnd.h"

#include "app/Startup.h"
#include "config/Settings.h"
#include "control/LocalController.h"
#include "control/ReplayController.h"
#include "game/Level.h"
#include "io/Strings.h"
#include "net/NetSession.h"
#include "tc/Common.h"
#include "ui/FileSelector.h"
#include "ui/GamePlayState.h"
#include "ui/MainMenu.h"
#include "ui/NetConnectState.h"
#include "ui/OnlineConnectState.h"
#include "ui/WeaponMenu.h"

namespace {

// Does nothing without a session, so it can be called again after the first end.
void EndSession(FrontEnd& fe)
{
    if (!fe.netSession)
        return;
    // Disconnect needs the live object, so it comes before the reset that drops this pointer.
    fe.netSession->Disconnect();
    fe.netSession.reset();
}

}  // namespace

FrontEndHooks DefaultFrontEndHooks()
{
    FrontEndHooks h;
    h.makeLevel = [](AppFrontEnd& fe) -> std::unique_ptr<Level> {
        // Without a TC or settings there is nothing to build a level from, and the null result
        // tells the caller so.
        if (!fe.common || !fe.settings)
            return nullptr;
        auto level = std::make_unique<Level>(*fe.common);
        std::string error;
        if (!level->LoadFromSettings(*fe.common, *fe.settings, fe.rand, &error)) {
            // Never a match on a level the player did not choose.
            LogWarning(error);
            // The failure is also queued for the menu, since the null returned next carries no
            // reason.
            fe.menuNotices.push_back(error);
            return nullptr;
        }
        return level;
    };
    h.makeLocalController = [](AppFrontEnd& fe) -> std::shared_ptr<Controller> {
        if (!fe.common || !fe.settings)
            return nullptr;
        return std::make_shared<LocalController>(fe.settings, fe.common);
    };
    h.makeGamePlay = [](AppFrontEnd&) -> std::unique_ptr<AppState> {
        return std::make_unique<GamePlayState>();
    };
    h.makeMainMenu = [](AppFrontEnd& fe) -> std::unique_ptr<AppState> {
        MainMenuScreens screens;
        // The lambda holds `fe` by reference, so the front end must outlive the menu screens. It
        // reads fe.settings when it is called, so settings replaced in the meantime are the ones
        // used.
        ReplayControllerFactory makeReplay = [&fe](std::unique_ptr<io::Reader> file,
                                                   std::shared_ptr<Common> common) {
            return MakeReplayController(std::move(file), std::move(common), fe.settings);
        };
        InstallFileSelectors(screens, makeReplay);
        InstallWeaponMenu(screens);
        screens.isStockFile = [](const FsNode& writeRoot, const std::string& folder,
                                 const std::string& file) { return IsStockFile(writeRoot, folder, file); };
        return std::make_unique<MainMenuState>(std::move(screens));
    };
    h.readMainMenu = [](AppState& state, int& id, bool& leaving) {
        // The cast is unchecked: this hook must only get a state built as MainMenuState, so
        // replace makeMainMenu and readMainMenu together.
        auto& menu = static_cast<MainMenuState&>(state);
        id = menu.result;
        leaving = menu.leaving;
    };
    h.makeLanConnect = [](AppFrontEnd&, bool host, const std::string& address,
                          std::uint16_t port) -> std::unique_ptr<AppState> {
        // The hosting side is passed as 0 and the joining side as 1, here and in
        // makeOnlineConnect.
        return std::make_unique<NetConnectState>(host ? 0 : 1, address, port);
    };
    h.makeOnlineConnect = [](AppFrontEnd&, bool host,
                             const std::string& roomCode) -> std::unique_ptr<AppState> {
        return std::make_unique<OnlineConnectState>(host ? 0 : 1, roomCode);
    };
    h.endNetSession = [](AppFrontEnd& fe) { EndSession(fe); };
    return h;
}
