/*
 * Runs the main menu screen, from preparing its two pictures to fading out with a chosen result.
 * Enter composes backgrounds from what the screens and the current level show, and Draw repaints
 * from them each time. Update turns key, player-control and gamepad presses into menu moves,
 * nested screens or a result id. Text boxes and selectors are pushed over this state and answer
 * through callbacks, which edit settings directly or leave a pending action for a later Update.
 * Once a result is set the state stops taking input, counts the fade down and ends, after which
 * ReadMainMenuState can report the result.
 */
#include "ui/MainMenu.h"

#include "config/Settings.h"
#include "control/Controller.h"
#include "game/Level.h"
#include "game/Rand.h"
#include "io/Strings.h"
#include "platform/InputKeys.h"
#include "render/Bitmap.h"
#include "render/Font.h"
#include "render/ScreenSurface.h"
#include "tc/Common.h"
#include "ui/ItemBehavior.h"
#include "ui/ModalBox.h"
#include "ui/ProgramMenus.h"
#include "ui/MenuKeys.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace menukeys;

namespace {

// A press of a gamepad button (or the stick direction that stands in for a D-pad button) on
// any open pad; consumed.
bool PadPressed(FrontEnd& fe, int button)
{
    // The axis is negative for buttons without a stick equivalent, which is why it is tested
    // before each use as an index.
    int axis = DpadStickDirection(button);
    for (GamepadState& pad : fe.gamepads) {
        if (pad.buttonPressed[button]) {
            // Only the latch that matched is cleared. A press waiting on another pad stays for a
            // later call.
            pad.buttonPressed[button] = false;
            return true;
        }
        if (axis >= 0 && pad.axisPressed[axis]) {
            pad.axisPressed[axis] = false;
            return true;
        }
    }
    return false;
}

bool PadHeld(const FrontEnd& fe, int button)
{
    int axis = DpadStickDirection(button);
    for (const GamepadState& pad : fe.gamepads)
        if (pad.buttonHeld[button] || (axis >= 0 && pad.axisHeld[axis]))
            return true;
    return false;
}

void ReleasePad(FrontEnd& fe, int button)
{
    int axis = DpadStickDirection(button);
    for (GamepadState& pad : fe.gamepads) {
        // Both held and pressed are cleared, on each pad: a remaining held flag would make Update
        // call LeftRight again in the next frame.
        pad.buttonHeld[button] = pad.buttonPressed[button] = false;
        if (axis >= 0)
            pad.axisHeld[axis] = pad.axisPressed[axis] = false;
    }
}

// Rounds up for non-negative a and positive b: CeilDiv(504, 252) is 2 and CeilDiv(505, 252) is 3.
int CeilDiv(int a, int b) { return (a + b - 1) / b; }

}  // namespace

// ---- names and edit distance

int EditDistanceIgnoreCase(const std::string& a, const std::string& b)
{
    // tolower needs a value in the unsigned char range; a plain char may be negative for bytes
    // above 127.
    auto low = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
    // Levenshtein distance held in one row: row[j] is the cost of turning the part of a read so
    // far into the first j characters of b. The starting row is the cost from an empty text, j
    // insertions.
    std::vector<int> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = static_cast<int>(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            // The old row[j] is saved before it is overwritten, since the next column needs it as
            // its diagonal. For "ab" against "b" the last cell goes 1, 1, 1: a substitution in the
            // first round, then a match of the two b's on top of the deletion of "a".
            int up = row[j];
            int cost = low(a[i - 1]) == low(b[j - 1]) ? 0 : 1;
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + cost});
            diagonal = up;
        }
    }
    return row[b.size()];
}

int WeaponPositionByName(const Common& common, const std::string& typed)
{
    int best = 0;
    // Infinity lets the first usable name win whatever its score; 0 is returned only if no weapon
    // has a usable name.
    double bestScore = std::numeric_limits<double>::infinity();
    for (size_t pos = 0; pos < common.weaponOrder.size(); ++pos) {
        int index = common.weaponOrder[pos];
        if (index < 0 || static_cast<size_t>(index) >= common.weapons.size())
            continue;
        const std::string& name = common.weapons[static_cast<size_t>(index)].name;
        if (name.empty())
            continue;  // no finite score
        // Dividing by the length keeps short names from winning just by being short. For a typed
        // "baz", "BAZOOKA" scores 4 / 7, about 0.57, and "MINE" 4 / 4 = 1, so the former is taken.
        double score =
            static_cast<double>(EditDistanceIgnoreCase(name, typed)) / static_cast<double>(name.size());
        // Strictly less, so the earlier weapon in the order keeps a tie. The stored position is
        // 1-based, as in the weapon settings.
        if (score < bestScore) {
            bestScore = score;
            best = static_cast<int>(pos) + 1;
        }
    }
    return best;
}

// ---- TC randomisation

void RandomizeTc(Common& c, uint32_t shuffleSeed)
{
    // The attribute values come from this constant seed; shuffleSeed affects only the order of the
    // nobjects. With equal table sizes, weapons therefore get the same values on each call.
    // Because all draws share one sequence, adding, removing or reordering a line below changes
    // the values that follow it.
    Rand rand(14);
    auto X = [&]() { return rand(); };
    // A negative n, such as small - 13 with too few sprites, is raised to 0 first; cast to
    // unsigned it would become a huge bound.
    auto U = [&](int n) { return static_cast<int>(rand.Next(static_cast<uint32_t>(std::max(n, 0)))); };
    auto coin = [&]() { return (X() >> 31) == 0; };
    auto top = [&]() { return static_cast<int>(X() >> 31); };
    const int specials = static_cast<int>(c.sobjects.size());
    const int sounds = static_cast<int>(c.sounds.size());
    const int others = static_cast<int>(c.nobjects.size());
    const int small = c.smallSprites.count;
    const int large = c.largeSprites.count;

    std::vector<int> order(static_cast<size_t>(others));
    for (int i = 0; i < others; ++i)
        order[static_cast<size_t>(i)] = i;
    // The nobjects are visited in this shuffled order, which decides both which of them gets which
    // draws and which may splinter into which.
    std::mt19937 shuffler(shuffleSeed);
    std::shuffle(order.begin(), order.end(), shuffler);

    for (WeaponType& w : c.weapons) {
        w.addSpeed = U(30) - 5;
        w.affectByExplosions = coin();
        w.affectByWorm = U(3) == 0;
        w.ammo = U(20) + 1;
        w.bloodOnHit = U(50);
        w.blowAway = U(10);
        w.bounce = U(90);
        w.collideWithObjects = U(10) == 0;
        w.colorBullets = U(250) + 3;
        w.createOnExp = U(specials);
        w.delay = U(70);
        w.detectDistance = U(20);
        w.dirtEffect = U(9);
        w.distribution = U(5000) - 2500;
        w.explGround = coin();
        w.exploSound = U(sounds);
        w.fireCone = U(10);
        w.gravity = U(2000) - 1000;
        w.hitDamage = U(20);
        w.laserSight = U(5) == 0;
        w.launchSound = U(sounds);
        w.leaveShellDelay = U(30);
        w.leaveShells = 1;
        // The result is dropped on purpose of the sequence: the draw still moves the generator on,
        // and without it the fields below would get other values.
        X();
        w.loadingTime = U(210);
        w.loopAnim = U(10) == 0;
        w.loopSound = false;
        // The second draw is made only if the top bit of the first is clear, so the number of
        // draws per weapon varies with the values drawn.
        w.multSpeed = (X() >> 31) ? 100 : 99 + U(5);
        w.objTrailDelay = U(70) + 10;
        // Below 2^30 is a quarter of the 32-bit range, so about one weapon in four gets a trail;
        // -1 stands for none.
        w.objTrailType = X() < (1u << 30) ? U(specials) : -1;
        w.parts = (X() >> 31) ? 1 : U(10);
        w.partTrailDelay = U(70) + 10;
        w.partTrailObj = X() < (1u << 30) ? U(others) : -1;
        w.partTrailType = top();
        w.playReloadSound = coin();
        w.recoil = U(20);
        w.shadow = coin();
        w.shotType = U(5);
        w.speed = U(200);
        w.splinterAmount = U(5) == 0 ? U(10) : 0;
        w.splinterColour = static_cast<int>(X() >> 24);
        w.splinterScatter = top();
        w.splinterType = U(others);
        w.startFrame = U(small - 13);
        w.numFrames = U(5);
        w.timeToExplo = U(200) + 50;
        w.timeToExploV = U(50) + 10;
        w.wormCollide = U(3) != 0;
        w.wormExplode = U(3) != 0;
    }

    for (int i = 0; i < others; ++i) {
        NObjectType& o = c.nobjects[static_cast<size_t>(order[static_cast<size_t>(i)])];
        o.affectByExplosions = U(5) == 0;
        o.bloodOnHit = U(5);
        o.bloodTrail = U(10) == 0;
        o.bloodTrailDelay = U(20) + 3;
        o.blowAway = U(10);
        o.bounce = U(90);
        o.colorBullets = U(250) + 3;
        o.createOnExp = U(3) == 0 ? U(specials) : -1;
        o.detectDistance = U(20);
        o.dirtEffect = U(9);
        o.distribution = U(5000) - 2500;
        o.drawOnMap = U(20) == 0;
        o.explGround = (X() >> 30) != 0;
        o.gravity = U(2000) - 1000;
        o.hitDamage = U(10);
        o.leaveObj = U(5) == 0 ? U(specials) : -1;
        o.leaveObjDelay = U(80) + 10;
        o.startFrame = U(small - 13);
        o.numFrames = U(5);
        o.speed = U(150);
        // The first object in the shuffled order gets no splinters, and for it the short circuit
        // also skips the U(5) draw.
        if (i > 0 && U(5) == 0) {
            o.splinterAmount = U(10);
            o.splinterColour = static_cast<int>(X() >> 24);
        } else {
            o.splinterAmount = 0;
            o.splinterColour = static_cast<int>(X() >> 24);
        }
        // An object splinters only into one placed earlier in the order, so chains of splinters
        // cannot run in a circle and must end. With order {2, 0, 1}, object 2 has no splinters, 0
        // can yield only 2, and 1 can yield 2 or 0.
        o.splinterType = i > 0 ? order[static_cast<size_t>(U(i))] : 0;
        o.timeToExplo = U(210) + 50;
        o.timeToExploV = U(30);
        o.wormDestroy = U(3) == 0;
        o.wormExplode = coin();
    }

    for (SObjectType& s : c.sobjects) {
        // The + 1 keeps the delay from being 0.
        s.animDelay = U(10) + 1;
        s.blowAway = (X() >> 31) ? 0 : U(10000);
        s.damage = U(30);
        s.detectRange = U(20);
        s.dirtEffect = U(9);
        s.flash = U(5);
        s.startFrame = U(large - 7);
        s.numFrames = U(7);
        s.startSound = U(sounds);
        s.shake = U(10);
        s.shadow = top() != 0;
        s.numSounds = 1;
    }
}

// ---- save-as box

bool IsReservedFileName(const MainMenuScreens& screens, const FsNode& writeRoot, const std::string& folder,
                        const std::string& file)
{
    // This name is refused in any letter case and without asking the hook; an empty isStockFile
    // leaves it as the only reserved one.
    if (EqualsIgnoreCase(folder, "Setups") && EqualsIgnoreCase(file, "tovak.cfg"))
        return true;
    return screens.isStockFile && screens.isStockFile(writeRoot, folder, file);
}

std::unique_ptr<AppState> MakeSaveAsState(const std::string& folder, const std::string& extension,
                                          const std::string& initialName, int x, int y,
                                          std::function<void(const std::string&)> onName,
                                          MainMenuScreens screens)
{
    auto box = std::make_unique<InputStringState>(initialName, 30, x, y);
    // The raw pointer is sound because the callback is stored in the box it points to. The front
    // end is read through it when the box answers, not here, as the box has only just been made.
    InputStringState* self = box.get();
    box->onResult = [self, folder, extension, x, y, onName, screens](bool accepted, const std::string& text) {
        // Cancel and an empty name both report "", so the caller's handler still runs and can
        // refresh its menu without saving.
        if (!accepted || text.empty()) {
            onName("");
            return;
        }
        // The checks look at the complete file name, extension included, since that is what will
        // be written.
        std::string file = text + extension;
        FrontEnd* fe = self->frontEnd;
        std::string refusal;
        if (!IsValidPathComponent(file))
            refusal = "NAME '" + file + "' IS NOT ALLOWED";
        else if (fe && IsReservedFileName(screens, fe->writeRoot, folder, file))
            refusal = "NAME '" + file + "' IS RESERVED";
        if (refusal.empty()) {
            onName(text);
            return;
        }
        if (!fe)
            return;
        // The refusal replaces the name box, and closing it opens a new one holding the refused
        // text for editing. The inner callback keeps its own copies and the front end pointer, not
        // self, because the first box is gone by then.
        fe->ReplaceState(std::make_unique<InfoBoxState>(
            refusal, 160, 100, true, [fe, folder, extension, text, x, y, onName, screens]() {
                fe->ReplaceState(MakeSaveAsState(folder, extension, text, x, y, onName, screens));
            }));
    };
    return box;
}

bool LoadSetupKeepingCurrent(FrontEnd& fe, const FsNode& node)
{
    // Loads into a separate object, so a file that fails to load leaves the current settings and
    // their file name as they were.
    auto loaded = std::make_shared<Settings>();
    if (!Settings::Load(*loaded, node)) {
        fe.PushState(std::make_unique<InfoBoxState>("COULD NOT LOAD '" + GetLeafName(node.GetPath()) + "'",
                                                    160, 100, true));
        return false;
    }
    // Clamped against the current TC before the settings are put in place, so the menu does not
    // show a value above its limit.
    if (fe.common)
        ClampBlood(*loaded, fe.common->C(Constant::BloodLimit));
    fe.settings = std::move(loaded);
    // Set before UpdateItems, because the item naming the settings file reads this node.
    fe.settingsNode = node;
    if (fe.common && fe.settingsMenu)
        fe.settingsMenu->UpdateItems(*fe.common);
    return true;
}

// ---- the screen

MainMenuState::MainMenuState(MainMenuScreens screens) : screens(std::move(screens)) {}

void ReadMainMenuState(AppState& state, int& id, bool& leaving)
{
    // For a state of another type both outputs keep the caller's values, so the caller must
    // initialise them.
    if (auto* menu = dynamic_cast<MainMenuState*>(&state)) {
        id = menu->result;
        leaving = menu->leaving;
    }
}

void MainMenuState::Enter()
{
    // Needs the common data, settings, both screens and the main and settings menus to exist; they
    // are used unchecked.
    FrontEnd& fe = *frontEnd;
    const Common& common = *fe.common;
    Settings& settings = *fe.settings;

    fe.UpdateSpectatorScreenSize(true);
    fe.screen320->fade = 0;
    fe.screen640->fade = 0;
    fe.ResetFrameClock();
    fe.PumpEvents(nullptr);

    Bitmap& screen = fe.screen320->bitmap;
    // Drawn straight onto whatever the screen last showed. The result is copied to menuBackground
    // below, so text and bar become part of the backdrop and Draw need not repeat them.
    screen.FillRect(0, 151, 160, 7, 0);
    Font(common).DrawText(screen, common.T(TextKey::Copyright2), 2, 152, 19);

    MainMenu& main = *fe.mainMenu;
    bool underWay = fe.controller && fe.controller->IsRunning();
    if (MenuItem* resume = main.FindItem(MainMenuId::Resume))
        resume->text = "RESUME GAME (F1)";
    main.SetItemVisible(MainMenuId::Resume, underWay);
    if (MenuItem* newGame = main.FindItem(MainMenuId::NewGame))
        newGame->text = underWay ? "NEW GAME" : "NEW GAME (F1)";
    // Must agree with the "(F1)" labels above: the key resumes a running match and otherwise
    // starts a new one.
    f1Id = underWay ? MainMenuId::Resume : MainMenuId::NewGame;
    if (MenuItem* tc = main.FindItem(MainMenuId::Tc))
        tc->text = "TC (" + settings.tc + ")";

    main.SelectFirst();
    fe.settingsMenu->SelectFirst();
    fe.settingsMenu->UpdateItems(common);
    fe.currentMenu = &main;

    if (fe.menuBackground)
        fe.menuBackground->CopyFrom(screen);
    fe.screen640->Clear();
    if (Level* level = fe.controller ? fe.controller->CurrentLevel() : nullptr) {
        Bitmap& big = fe.screen640->bitmap;
        // The step is how many level pixels one preview pixel stands for, rounded up so that the
        // preview fits 252 by 175. A level 504 wide gives 2, one 505 wide gives 3. At least 1, so
        // a small level is not enlarged and a step of 0 cannot occur.
        int stepX = std::max(1, CeilDiv(level->width, 252));
        int stepY = std::max(1, CeilDiv(level->height, 175));
        DrawLevelPreview(big, *level, big.width / 2 - 126, big.height - 208, stepX, stepY);
    }
    // Taken after the preview is drawn, since DrawTitleBlock restores the large screen from this
    // copy before each repaint.
    if (fe.spectatorMenuBackground)
        fe.spectatorMenuBackground->CopyFrom(fe.screen640->bitmap);

    fe.menuPaletteCounter = 0;
    result = -1;
    leaving = false;
}

bool MainMenuState::Update()
{
    FrontEnd& fe = *frontEnd;
    // While leaving, input is ignored. From 32 the fade falls by one per call, so 32 calls return
    // true and the next one returns false, ending the state at full black.
    if (leaving) {
        if (fe.screen320->fade < 1)
            return false;
        --fe.screen320->fade;
        fe.screen640->fade = fe.screen320->fade;
        return true;
    }
    const Common& common = *fe.common;

    // Set by an answered text box or by the host entry. It is cleared on reading so that the
    // action is taken once.
    if (fe.pendingMenuAction >= 0) {
        result = fe.pendingMenuAction;
        fe.pendingMenuAction = -1;
    }
    // A quit that arrived while events were pumped outside the loop's own poll.
    if (!fe.running)
        result = MainMenuId::Quit;

    // The three queries are arguments, so all of them run and consume their latches. Joined with
    // ||, a key press would leave a simultaneous pad press to act one frame later.
    if (AnyPressed(fe.ScancodePressed(kScanEscape), fe.ControlPressed(kControlJump), PadPressed(fe, kPadB)))
        Back();

    if (AnyPressed(fe.ScancodePressed(kScanUp), fe.ControlPressed(kControlUp), PadPressed(fe, kPadUp))) {
        PlayMenuSound(common, NamedSound::MenuMoveDown);
        fe.currentMenu->MoveSelection(-1);
    }
    if (AnyPressed(fe.ScancodePressed(kScanDown), fe.ControlPressed(kControlDown),
                   PadPressed(fe, kPadDown))) {
        PlayMenuSound(common, NamedSound::MenuMoveUp);
        fe.currentMenu->MoveSelection(+1);
    }

    if (AnyPressed(fe.ScancodePressed(kScanEnter), fe.ScancodePressed(kScanKeypadEnter),
                   fe.ControlPressed(kControlFire), PadPressed(fe, kPadA)))
        EnterPressed(common);

    FunctionKeys();

    const Common& current = *fe.common;  // F8 may have replaced it
    // Asks for held keys, not presses, so a value keeps changing while the key is down. LeftRight
    // releases the key when the item wants one step per press.
    if (fe.ScancodeHeld(kScanLeft) || fe.ControlHeld(kControlLeft) || PadHeld(fe, kPadLeft))
        LeftRight(current, -1);
    if (fe.ScancodeHeld(kScanRight) || fe.ControlHeld(kControlRight) || PadHeld(fe, kPadRight))
        LeftRight(current, +1);

    if (fe.ScancodePressed(kScanPageUp)) {
        PlayMenuSound(current, NamedSound::MenuMoveDown);
        fe.currentMenu->PageMove(-1);
    }
    if (fe.ScancodePressed(kScanPageDown)) {
        PlayMenuSound(current, NamedSound::MenuMoveUp);
        fe.currentMenu->PageMove(+1);
    }

    // The result may come from a pending action, a quit, Enter or F1. From the next call on only
    // the fade runs, with both screens starting it at the same level.
    if (result >= 0) {
        leaving = true;
        fe.screen320->fade = 32;
        fe.screen640->fade = 32;
    }
    return true;
}

void MainMenuState::Back()
{
    FrontEnd& fe = *frontEnd;
    // Back leads from any side menu to the main one. On the main menu it only moves the selection
    // to Quit; leaving still takes Enter.
    if (fe.currentMenu == fe.mainMenu)
        fe.mainMenu->SelectById(MainMenuId::Quit);
    else
        fe.currentMenu = fe.mainMenu;
}

void MainMenuState::Push(const MainMenuScreens::Factory& factory)
{
    // An empty factory, or one that returns null, leaves the menu as it is.
    if (!factory)
        return;
    if (auto state = factory(*frontEnd))
        frontEnd->PushState(std::move(state));
}

void MainMenuState::EnterPressed(const Common& common)
{
    FrontEnd& fe = *frontEnd;
    Menu* current = fe.currentMenu;
    // -1 when nothing is selected; the handlers below then find no matching case for it.
    int id = current->HasSelection() ? current->SelectedId() : -1;
    if (current == fe.mainMenu)
        EnterOnMain(common, id);
    else if (current == fe.settingsMenu)
        EnterOnSetup(common, id);
    else if (current == fe.playerMenu)
        EnterOnPlayer(common, id);
    else if (current->HasSelection())
        TakeResult(current->EnterSelected(common));
}

void MainMenuState::TakeResult(int id)
{
    // A negative id means no choice and must not wipe out a result set earlier in the same Update.
    if (id >= 0)
        result = id;
}

void MainMenuState::EnterOnMain(const Common& common, int id)
{
    FrontEnd& fe = *frontEnd;
    PlayMenuSound(common, NamedSound::MenuSelect);
    switch (id) {
    case MainMenuId::MatchSetup: fe.currentMenu = fe.settingsMenu; break;
    case MainMenuId::LeftPlayer:
    // The subtraction yields the player index, 0 for left and 1 for right, so these two ids must
    // stay adjacent. The network player is index 2.
    case MainMenuId::RightPlayer: fe.ShowPlayerMenu(id - MainMenuId::LeftPlayer); break;
    case MainMenuId::NetworkPlayer: fe.ShowPlayerMenu(2); break;
    case MainMenuId::Options: fe.ShowHiddenMenu(); break;
    case MainMenuId::Replays: Push(screens.replaySelector); break;
    case MainMenuId::Tc: Push(screens.tcSelector); break;
    case MainMenuId::JoinLan: {
        PlayMenuSound(common, NamedSound::MenuSelect);
        FrontEnd* f = &fe;
        fe.PushState(std::make_unique<InputStringState>("", 40, 10, 80, InputStringState::Filter(),
                                                        "ADDRESS: ", false,
                                                        [f](bool accepted, const std::string& text) {
                                                            // The text is stored along with the action id, and
                                                            // the next Update of this state turns that id into
                                                            // its result. Cancelling, or confirming an empty
                                                            // text, just returns to the menu.
                                                            if (accepted && !text.empty()) {
                                                                f->joinText = text;
                                                                f->pendingMenuAction = MainMenuId::JoinLan;
                                                            }
                                                        }));
        break;
    }
    case MainMenuId::HostOnline:
        PlayMenuSound(common, NamedSound::MenuSelect);
        fe.pendingMenuAction = MainMenuId::HostOnline;
        break;
    case MainMenuId::JoinOnline: {
        PlayMenuSound(common, NamedSound::MenuSelect);
        FrontEnd* f = &fe;
        fe.PushState(std::make_unique<InputStringState>("", 6, 10, 80, UpperCaseFilter, "ROOM CODE: ", false,
                                                        [f](bool accepted, const std::string& text) {
                                                            // The box limits the code to six characters; this
                                                            // refuses shorter ones, counting characters rather
                                                            // than bytes.
                                                            if (accepted && Utf8Length(text) == 6) {
                                                                f->joinText = text;
                                                                f->pendingMenuAction = MainMenuId::JoinOnline;
                                                            }
                                                        }));
        break;
    }
    default:
        // Any other id ends the menu and becomes its result. No selection is excluded first, as -1
        // is no result.
        if (id < 0)
            break;
        fe.currentMenu = fe.mainMenu;
        result = id;
        break;
    }
}

void MainMenuState::EnterOnSetup(const Common& common, int id)
{
    FrontEnd& fe = *frontEnd;
    SettingsMenu& menu = *fe.settingsMenu;
    switch (id) {
    case SetupId::Level:
        PlayMenuSound(common, NamedSound::MenuSelect);
        Push(screens.levelSelector);
        break;
    case SetupId::WeaponOptions:
        PlayMenuSound(common, NamedSound::MenuSelect);
        Push(screens.weaponMenu);
        break;
    case SetupId::LoadSetup:
        PlayMenuSound(common, NamedSound::MenuSelect);
        Push(screens.optionsSelector);
        break;
    case SetupId::SaveSetupAs: {
        PlayMenuSound(common, NamedSound::MenuSelect);
        int x = 0, y = 0;
        // The name box is placed at the item's value column, so without a position on screen no
        // box is opened.
        if (!menu.ItemPosition(menu.selection, x, y))
            break;
        std::string initial = RemoveExtension(GetLeafName(fe.settingsNode.GetPath()));
        // The callback holds this, so this state must stay alive below the box until it answers.
        fe.PushState(MakeSaveAsState(
            "Setups", ".cfg", initial, x + menu.valueOffsetX + 2, y,
            [this](const std::string& name) { SaveSetup(name); }, screens));
        break;
    }
    default: menu.EnterSelected(common); break;
    }
}

void MainMenuState::EnterOnPlayer(const Common& common, int id)
{
    FrontEnd& fe = *frontEnd;
    PlayerMenu& menu = *fe.playerMenu;
    // A shared copy: the callbacks below go on editing this worm even if the menu is given another
    // one before they run.
    std::shared_ptr<WormSettings> worm = menu.worm;
    int x = 0, y = 0;
    // x and y, and so valueX, mean something only when this is true; the boxes placed beside an
    // item check it.
    bool onScreen = menu.HasSelection() && menu.ItemPosition(menu.selection, x, y);
    int valueX = x + menu.valueOffsetX + 2;
    FrontEnd* f = &fe;
    PlayerMenu* m = &menu;
    // Without a worm the ids below have nothing to edit, so only the item's own behaviour is run.
    if (!worm) {
        if (menu.HasSelection())
            TakeResult(menu.EnterSelected(common));
        return;
    }
    if (id == PlayerId::LoadProfile) {
        PlayMenuSound(common, NamedSound::MenuSelect);
        if (screens.profileSelector)
            if (auto state = screens.profileSelector(fe, worm))
                fe.PushState(std::move(state));
    } else if (id == PlayerId::SaveProfileAs) {
        PlayMenuSound(common, NamedSound::MenuSelect);
        if (onScreen)
            fe.PushState(MakeSaveAsState(
                "Profiles", ".toml", "", valueX, y, [this](const std::string& name) { SaveProfile(name); },
                screens));
    } else if (id == PlayerId::Name) {
        PlayMenuSound(common, NamedSound::MenuSelect);
        if (onScreen)
            fe.PushState(std::make_unique<InputStringState>(
                worm->name, 20, valueX, y, InputStringState::Filter(), "", false,
                [f, m, worm](bool accepted, const std::string& text) {
                    if (accepted)
                        worm->name = text;
                    worm->randomName = false;
                    if (f->common) {
                        PlayMenuSound(*f->common, NamedSound::MenuSelect);
                        m->UpdateItems(*f->common);
                    }
                }));
    } else if (id >= PlayerId::FirstControl && id <= PlayerId::Dig) {
        PlayMenuSound(common, NamedSound::MenuSelect);
        // Maps the control items to 0-based indexes, which requires their ids to be consecutive
        // and in the order of the control arrays.
        size_t k = static_cast<size_t>(id - PlayerId::FirstControl);
        fe.PushState(
            std::make_unique<WaitForKeyState>(true, [f, m, worm, k](uint32_t code, bool fromGamepad) {
                if (code == 1)
                    return;
                if (fromGamepad)
                    worm->gamepadControls[k] = code;
                else {
                    // The extended table takes any code, the plain one only key-table codes for
                    // the first seven controls. Code 600 ("J2_24") therefore changes controlsEx
                    // alone and leaves the older binding in controls.
                    worm->controlsEx[k] = code;
                    if (code < 177 && k < 7)
                        worm->controls[k] = code;
                }
                if (f->common)
                    m->UpdateItems(*f->common);
            }));
    } else if (id >= PlayerId::FirstWeapon && id < PlayerId::FirstWeapon + 5) {
        PlayMenuSound(common, NamedSound::MenuSelect);
        size_t slot = static_cast<size_t>(id - PlayerId::FirstWeapon);
        if (onScreen)
            fe.PushState(std::make_unique<InputStringState>(
                "", 10, valueX, y, InputStringState::Filter(), "", false,
                [f, m, worm, slot](bool accepted, const std::string& text) {
                    if (!accepted || text.empty() || !f->common)
                        return;
                    // The typed text need not be exact, as the closest name wins. 0 means that no
                    // weapon could be matched, and the slot then keeps its weapon.
                    int pos = WeaponPositionByName(*f->common, text);
                    if (pos > 0)
                        worm->weapons[slot] = static_cast<uint32_t>(pos);
                    m->UpdateItems(*f->common);
                }));
    } else if (menu.HasSelection())
        TakeResult(menu.EnterSelected(common));
}

void MainMenuState::FunctionKeys()
{
    FrontEnd& fe = *frontEnd;
    MainMenu& main = *fe.mainMenu;
    if (fe.ScancodePressed(kScanF1)) {
        fe.currentMenu = &main;
        main.SelectById(f1Id);
        // Acts like Enter on that item: Update sees the result in the same call and starts the
        // fade.
        result = f1Id;
    }
    if (fe.ScancodePressed(kScanF2)) {
        main.SelectById(MainMenuId::Options);
        fe.ShowHiddenMenu();
    }
    if (fe.ScancodePressed(kScanF3)) {
        fe.currentMenu = &main;
        main.SelectById(MainMenuId::Replays);
        Push(screens.replaySelector);
    }
    if (fe.ScancodePressed(kScanF5)) {
        main.SelectById(MainMenuId::LeftPlayer);
        fe.ShowPlayerMenu(0);
    }
    if (fe.ScancodePressed(kScanF6)) {
        main.SelectById(MainMenuId::RightPlayer);
        fe.ShowPlayerMenu(1);
    }
    if (fe.ScancodePressed(kScanF7)) {
        main.SelectById(MainMenuId::MatchSetup);
        fe.currentMenu = fe.settingsMenu;
    }
    if (fe.ScancodePressed(kScanF9)) {
        main.SelectById(MainMenuId::NetworkPlayer);
        fe.ShowPlayerMenu(2);
    }
    // Tested last because it can replace the Common that Update's earlier reference points to;
    // Update fetches it anew after this method.
    if (fe.ScancodePressed(kScanF8))
        RandomizeCurrentTc();
}

void MainMenuState::RandomizeCurrentTc()
{
    FrontEnd& fe = *frontEnd;
    // A network peer holds the same TC; changing ours would desynchronise the match.
    if (fe.netSession || !fe.common)
        return;
    // A running match shares the current Common: the new values go into a copy of it.
    auto randomized = std::make_shared<Common>(*fe.common);
    // The random seed alters only the nobject order. Fields that RandomizeTc does not write, such
    // as weapon names, carry over from the copied TC.
    RandomizeTc(*randomized, std::random_device{}());
    // The copy is checked before it is put in place, so a refused result leaves the current TC in
    // use.
    try {
        ValidateTc(*randomized);
    } catch (const std::exception& e) {
        LogWarning(std::string("TC randomisation refused: ") + e.what());
        return;
    }
    fe.common = std::move(randomized);
}

void MainMenuState::LeftRight(const Common& common, int direction)
{
    FrontEnd& fe = *frontEnd;
    // True means that the item accepts repeats, as integers do; the key then stays held and comes
    // here again next frame.
    if (fe.currentMenu->ChangeSelected(common, direction))
        return;
    // Both directions are released on keyboard, player controls and pads, because Update accepts
    // any of these as held and a single one left over would repeat the change.
    fe.ConsumeKey(static_cast<uint32_t>(ScancodeToKey(kScanLeft)));
    fe.ConsumeKey(static_cast<uint32_t>(ScancodeToKey(kScanRight)));
    fe.ReleasePlayerKeys(kControlLeft);
    fe.ReleasePlayerKeys(kControlRight);
    ReleasePad(fe, kPadLeft);
    ReleasePad(fe, kPadRight);
}

void MainMenuState::SaveSetup(const std::string& name)
{
    FrontEnd& fe = *frontEnd;
    if (!name.empty()) {
        try {
            // The extension must be the one given to MakeSaveAsState in EnterOnSetup, since the
            // name was checked with it. A failed write is logged and the menu goes on.
            fe.SaveSettings(fe.writeRoot.GetChild("Setups").GetChild(name + ".cfg"));
        } catch (const std::exception& e) {
            LogWarning(std::string("Error saving setup: ") + e.what());
        }
    }
    if (fe.common) {
        PlayMenuSound(*fe.common, NamedSound::MenuSelect);
        fe.settingsMenu->UpdateItems(*fe.common);
    }
}

void MainMenuState::SaveProfile(const std::string& name)
{
    FrontEnd& fe = *frontEnd;
    // Read when the box answers, so the profile saved is that of the worm the player menu holds at
    // that moment.
    std::shared_ptr<WormSettings> worm = fe.playerMenu->worm;
    if (!name.empty() && worm) {
        try {
            worm->SaveProfile(fe.writeRoot.GetChild("Profiles").GetChild(name + ".toml"));
        } catch (const std::exception& e) {
            LogWarning(std::string("Error saving profile: ") + e.what());
        }
    }
    // Runs after a cancel or a failed save as well, so the items match the worm's current profile
    // either way.
    if (fe.common) {
        PlayMenuSound(*fe.common, NamedSound::MenuSelect);
        fe.playerMenu->UpdateItems(*fe.common);
    }
}

void MainMenuState::Draw()
{
    FrontEnd& fe = *frontEnd;
    const Common& common = *fe.common;
    fe.UpdateSpectatorScreenSize(true);

    Bitmap& screen = fe.screen320->bitmap;
    // The stored backdrop wipes out the previous frame's menus; an empty one is not copied.
    if (fe.menuBackground && fe.menuBackground->width > 0)
        screen.CopyFrom(*fe.menuBackground);
    screen.ResetClip();
    bool onMain = fe.currentMenu == fe.mainMenu;
    fe.mainMenu->Draw(common, screen, !onMain, -1, true);

    DrawTitleBlock(common);

    // The right side previews the match setup while the main menu has the focus. The flag passed
    // to each Draw is opposite for the two menus, marking the one without focus.
    Menu* side = onMain ? static_cast<Menu*>(fe.settingsMenu) : fe.currentMenu;
    side->Draw(common, screen, onMain, -1, false);
}

void MainMenuState::DrawTitleBlock(const Common& common)
{
    FrontEnd& fe = *frontEnd;
    const Settings& settings = *fe.settings;
    Bitmap& b = fe.screen640->bitmap;
    Font font(common);
    int cx = b.width / 2;
    int r = b.height / 4;
    // Cleared first so that old text does not remain when there is no backdrop to copy.
    b.Clear(0);
    if (fe.spectatorMenuBackground && fe.spectatorMenuBackground->width > 0)
        b.CopyRect(*fe.spectatorMenuBackground, 0, 0, b.width, b.height);

    std::string levelLine = settings.levelFile.empty()
                                ? common.T(TextKey::LevelRandom)
                                : common.T(TextKey::LevelIs1) +
                                      RemoveExtension(GetLeafName(settings.levelFile)) +
                                      common.T(TextKey::LevelIs2);
    // Measured at single size but drawn at scale 2, hence the doubling before centring.
    int w = font.MeasureText(levelLine) * 2;
    font.DrawText(b, levelLine, cx - w / 2, r - 32, 7, 2);

    const WormSettings* p1 = settings.worms[0].get();
    const WormSettings* p2 = settings.worms[1].get();
    std::string names = (p1 ? p1->name : std::string()) + " vs " + (p2 ? p2->name : std::string());
    // At scale 2 the single-size width is just half the drawn width, so h is the distance from the
    // centre to either end of the names.
    int h = font.MeasureText(names);
    w = h * 2;
    font.DrawText(b, names, cx - w / 2, r, 7, 2);
    // Keeps the two colour boxes apart under short names. With h = 24 they cover cx - 25 to cx -
    // 10 and cx + 7 to cx + 22. w was computed before this, so the text stays centred on its true
    // width.
    if (2 * h < 47)
        h = 24;
    // A 16-pixel square with a 14-pixel one inside leaves a one-pixel frame around the worm's
    // colour. A missing worm gets colour 0.
    b.FillRect(cx - h - 1, r + 22, 16, 16, 7);
    b.FillRect(cx - h, r + 23, 14, 14, p1 ? p1->color : 0);
    b.FillRect(cx + h - 17, r + 22, 16, 16, 7);
    b.FillRect(cx + h - 16, r + 23, 14, 14, p2 ? p2->color : 0);

    bool underWay = fe.controller && fe.controller->IsRunning();
    font.DrawTextCentered(b, underWay ? "PAUSED" : "SETUP", cx, r + 48, 7, 2);
}
