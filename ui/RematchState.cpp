/*
 * Runs the screen between two network matches, where both sides see the result, mark themselves
 * ready or leave, and the host can choose the next level. Update polls the session first and
 * follows its state: a new match leads to GamePlayState, a lost peer to a message box, and
 * otherwise the menu input is handled. The level is chosen in a LevelSelectorState pushed on top;
 * the next Update here compares the settings with the known values and passes a change to the
 * session.
 */
#include "ui/RematchState.h"

#include "config/Settings.h"
#include "control/Controller.h"
#include "fs/FileSystem.h"
#include "game/Game.h"
#include "game/Worm.h"
#include "net/NetSession.h"
#include "render/Bitmap.h"
#include "render/Font.h"
#include "render/ScreenSurface.h"
#include "tc/Common.h"
#include "ui/FileSelector.h"
#include "ui/GamePlayState.h"
#include "ui/ItemBehavior.h"
#include "ui/ModalBox.h"
#include "ui/MenuKeys.h"

using namespace menukeys;

namespace {

constexpr int kItemColor = 48;
constexpr int kInactiveColor = 7;
constexpr int kTitleColor = 50;
constexpr int kTextColor = 7;
constexpr int kReadyColor = 63;
constexpr int kNotReadyColor = 18;

// Gives an empty name for a missing worm or one without settings, so the score line can be built
// from an incomplete game.
std::string WormName(const Game& game, std::size_t i)
{
    if (i >= game.worms.size() || !game.worms[i] || !game.worms[i]->settings)
        return std::string();
    return game.worms[i]->settings->name;
}

// A missing worm counts as 0 kills.
int WormKills(const Game& game, std::size_t i)
{
    return i < game.worms.size() && game.worms[i] ? game.worms[i]->kills : 0;
}

}  // namespace

RematchState::RematchState(Game& finished) : game(&finished)
{
    // The text is built once, for example "A  5 - 3  B" for 5 and 3 kills, so drawing does not
    // have to read the finished game.
    scoreLine = WormName(finished, 0) + "  " + std::to_string(WormKills(finished, 0)) + " - " +
                std::to_string(WormKills(finished, 1)) + "  " + WormName(finished, 1);
}

void RematchState::Enter()
{
    FrontEnd& fe = *frontEnd;
    if (fe.screen320) {
        fe.screen320->Clear();
        if (fe.common)
            fe.screen320->LoadPalettes(*fe.common);
    }
    fe.ClearInput();
    // Remembers the level in force now, so that a later choice can be recognised as a change.
    if (fe.settings) {
        knownRandomLevel = fe.settings->randomLevel;
        knownLevelFile = fe.settings->levelFile;
    }
    menu = Menu(120, 90);
    menu.centred = true;
    menu.valueOffsetX = 80;
    MenuItem level(kItemColor, kInactiveColor, "LEVEL", kLevelId);
    level.hasValue = true;
    // Only the host, role 0, can choose the level; the other side just sees its name.
    level.selectable = fe.netSession && fe.netSession->role == 0;
    menu.AddItem(level);
    menu.AddItem(MenuItem(kItemColor, kInactiveColor, "READY", kReadyId));
    menu.AddItem(MenuItem(kItemColor, kInactiveColor, "DISCONNECT", kDisconnectId));
    menu.SelectById(kReadyId);
    RefreshMenu();
}

// Brings level name and ready row in line with the settings and the session. A random level, or an
// empty file name, shows as "RANDOM". The ready row names the action that Enter would take, so it
// reads CANCEL while this side is ready.
void RematchState::RefreshMenu()
{
    FrontEnd& fe = *frontEnd;
    if (!fe.netSession || !fe.settings)
        return;
    const Settings& s = *fe.settings;
    if (MenuItem* level = menu.FindItem(kLevelId)) {
        std::string name = s.randomLevel || s.levelFile.empty() ? std::string("RANDOM")
                                                                : GetLeafNameWithoutExtension(s.levelFile);
        level->value = "\"" + name + "\"";
    }
    if (MenuItem* ready = menu.FindItem(kReadyId)) {
        bool isReady = fe.netSession->localReady != 0;
        ready->text = isReady ? "CANCEL" : "READY UP";
        ready->color = static_cast<uint8_t>(isReady ? kNotReadyColor : kReadyColor);
    }
}

// Ends the session and clears both screens. It returns false so that Update can pass the result
// straight on; Update's session reference is no longer valid after this call.
bool RematchState::Disconnect()
{
    FrontEnd& fe = *frontEnd;
    if (fe.netSession)
        fe.netSession->Disconnect();
    fe.netSession.reset();
    if (fe.screen320)
        fe.screen320->Clear();
    if (fe.screen640)
        fe.screen640->Clear();
    return false;
}

bool RematchState::Update()
{
    FrontEnd& fe = *frontEnd;
    if (!fe.netSession)
        return false;
    NetSession& session = *fe.netSession;
    session.Poll();

    if (session.state == NetSessionState::InGame) {
        // The controller is replaced only if the session hands one over; otherwise the front end
        // keeps the one it has.
        std::unique_ptr<NetMatchController> next = session.TakeController();
        if (next)
            fe.controller = std::shared_ptr<Controller>(std::move(next));
        fe.ReplaceState(std::make_unique<GamePlayState>());
        return true;
    }
    if (session.state == NetSessionState::PeerDisconnected || session.state == NetSessionState::Failed) {
        // The text is copied before the reset because failureText belongs to the session being
        // destroyed.
        std::string text = session.failureText.empty() ? "PEER DISCONNECTED" : session.failureText;
        fe.netSession.reset();
        fe.ReplaceState(std::make_unique<InfoBoxState>(std::move(text), 160, 100, true));
        return true;
    }

    bool host = session.role == 0;
    // Set when the level chooser was pushed, so this runs once after it. Picking a file when the
    // level was random before sends SetNextLevel with false and the path; leaving the chooser
    // without a change sends nothing.
    if (levelChooserOpen) {
        levelChooserOpen = false;
        if (fe.settings) {
            const Settings& s = *fe.settings;
            if ((s.randomLevel != knownRandomLevel || s.levelFile != knownLevelFile) && host)
                session.SetNextLevel(s.randomLevel, s.levelFile);
            knownRandomLevel = s.randomLevel;
            knownLevelFile = s.levelFile;
        }
    }

    const Common* common = fe.common.get();
    auto sound = [&](int named) {
        if (common)
            PlayMenuSound(*common, named);
    };
    if (AnyPressed(fe.ScancodePressed(kScanUp), fe.ControlPressed(kControlUp),
                   fe.GamepadButtonPressed(kPadUp))) {
        sound(NamedSound::MenuMoveDown);
        menu.MoveSelection(-1);
    }
    if (AnyPressed(fe.ScancodePressed(kScanDown), fe.ControlPressed(kControlDown),
                   fe.GamepadButtonPressed(kPadDown))) {
        sound(NamedSound::MenuMoveUp);
        menu.MoveSelection(+1);
    }
    if (AnyPressed(fe.ScancodePressed(kScanEscape), fe.ControlPressed(kControlJump),
                   fe.GamepadButtonPressed(kPadB)))
        return Disconnect();
    // Handled after the movement keys, so a move and a confirm in the same update act on the newly
    // selected row. Escape is tested earlier and wins over both.
    if (AnyPressed(fe.ScancodePressed(kScanEnter), fe.ScancodePressed(kScanKeypadEnter),
                   fe.ControlPressed(kControlFire), fe.GamepadButtonPressed(kPadA))) {
        switch (menu.SelectedId()) {
        case kLevelId:
            sound(NamedSound::MenuSelect);
            levelChooserOpen = true;
            fe.PushState(std::make_unique<LevelSelectorState>());
            break;
        case kReadyId:
            sound(NamedSound::MenuSelect);
            session.ToggleReady();
            break;
        case kDisconnectId: sound(NamedSound::MenuSelect); return Disconnect();
        default: break;
        }
    }
    RefreshMenu();
    return true;
}

void RematchState::Draw()
{
    FrontEnd& fe = *frontEnd;
    if (!fe.screen320 || !fe.common)
        return;
    const Common& common = *fe.common;
    Bitmap& bitmap = fe.screen320->bitmap;
    Font font(common);
    bitmap.Clear(0);
    font.DrawTextCentered(bitmap, "REMATCH", 160, 40, kTitleColor);
    font.DrawTextCentered(bitmap, scoreLine, 160, 54, kTextColor);
    if (fe.netSession) {
        const NetSession& session = *fe.netSession;
        // The session knows only local and remote, so the role decides which is which: for role 0
        // the host's flag is the local one, for the client it is the remote one.
        bool hostReady = session.role == 0 ? session.localReady : session.remoteReady;
        bool clientReady = session.role == 0 ? session.remoteReady : session.localReady;
        const struct {
            const char* label;
            bool ready;
            int y;
        } lines[2] = {{"HOST", hostReady, 68}, {"CLIENT", clientReady, 78}};
        for (const auto& line : lines) {
            int w = font.TextWidth(line.label);
            font.DrawTextCentered(bitmap, line.label, 150, line.y, kTextColor);
            // The mark starts 4 pixels right of the label, which is centred on 150. A label 20
            // pixels wide ends at 160, and its mark starts at 154 + 10 = 164.
            font.DrawText(bitmap, line.ready ? "READY" : "X", 154 + w / 2, line.y,
                          line.ready ? kReadyColor : kNotReadyColor);
        }
    }
    menu.Draw(common, bitmap, false);
}

// Builds the state from the game alone; the front end argument is not used. The state keeps a
// pointer to the game and does not own it.
std::unique_ptr<AppState> MakeRematchState(FrontEnd&, Game& game)
{
    return std::make_unique<RematchState>(game);
}
