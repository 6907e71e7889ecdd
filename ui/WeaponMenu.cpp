/*
 * Edits the availability of each weapon in the settings. Enter builds one menu item per entry of
 * the weapon order, and GetItemBehavior ties an item to its place in the settings table. Update
 * handles movement, value changes and type-to-search, and refuses to close while no weapon is
 * available. Draw paints the list over the main menu, and InstallWeaponMenu is how the main menu
 * gets to open the screen.
 */
#include "ui/WeaponMenu.h"

#include <algorithm>
#include <span>

#include "config/Settings.h"
#include "platform/InputKeys.h"
#include "render/Bitmap.h"
#include "render/Font.h"
#include "render/ScreenSurface.h"
#include "tc/Common.h"
#include "ui/ItemBehavior.h"
#include "ui/MainMenu.h"
#include "ui/ModalBox.h"
#include "ui/ProgramMenus.h"

namespace {

enum : int {
    kScanEscape = 41,
    kScanPageUp = 75,
    kScanPageDown = 78,
    kScanRight = 79,
    kScanLeft = 80,
    kScanDown = 81,
    kScanUp = 82
};
enum : int { kControlUp = 0, kControlDown = 1, kControlLeft = 2, kControlRight = 3, kControlJump = 6 };
enum : int { kPadA = 0, kPadB = 1, kPadUp = 11, kPadDown = 12, kPadLeft = 13, kPadRight = 14 };

constexpr int kWeaponColour = 48;
constexpr int kDisabledColour = 7;
constexpr int kHeaderColour = 50;

void DrawHeader(const Font& font, Bitmap& screen, const std::string& text, int x)
{
    // The box is sized from the measured text, so headings of any length get a matching backdrop.
    screen.DrawBox(x, 20, 0, 7, font.MeasureText(text));
    font.DrawText(screen, text, x + 2, 21, kHeaderColour);
}

}  // namespace

WeaponMenuState::WeaponMenu::WeaponMenu(FrontEnd& frontEnd) : Menu(179, 28, 14), frontEnd(frontEnd)
{
    valueOffsetX = 89;
}

std::unique_ptr<ItemBehavior> WeaponMenuState::WeaponMenu::GetItemBehavior(const Common& common,
                                                                           MenuItem& item)
{
    // The id is a position in the weapon order, not a weapon index: if the order starts with
    // weapon 5, item 0 edits table entry 5.
    int position = item.id;
    if (position >= 0 && static_cast<size_t>(position) < common.weaponOrder.size() && frontEnd.settings) {
        int weapon = common.weaponOrder[static_cast<size_t>(position)];
        auto& table = frontEnd.settings->weapTable;
        // The table has room for the first 40 weapons only.
        if (weapon >= 0 && static_cast<size_t>(weapon) < table.size())
            return std::make_unique<ArrayEnumBehavior>(common, table[static_cast<size_t>(weapon)], 0, 2,
                                                       std::span<const std::string>(common.weaponStateNames));
    }
    return Menu::GetItemBehavior(common, item);
}

void WeaponMenuState::Enter()
{
    FrontEnd& fe = *frontEnd;
    const Common& common = *fe.common;
    // A new menu on every entry, so neither items nor selection carry over from an earlier visit.
    menu = std::make_unique<WeaponMenu>(fe);
    for (size_t i = 0; i < common.weaponOrder.size(); ++i) {
        int weapon = common.weaponOrder[i];
        // A weapon index outside the list gives a nameless item.
        std::string name = weapon >= 0 && static_cast<size_t>(weapon) < common.weapons.size()
                               ? common.weapons[static_cast<size_t>(weapon)].name
                               : std::string();
        menu->AddItem(MenuItem(kWeaponColour, kDisabledColour, name, static_cast<int>(i)));
    }
    // Selecting and updating come after the loop because both work on the items added there.
    menu->SelectFirst();
    menu->UpdateItems(common);
    leaving = false;
}

bool WeaponMenuState::Update()
{
    // After a successful close, further updates keep returning false and handle no input until
    // Enter resets the flag.
    if (leaving)
        return false;
    FrontEnd& fe = *frontEnd;
    const Common& common = *fe.common;

    if (MenuInputPressed(fe, kScanUp, kControlUp, kPadUp)) {
        PlayMenuSound(common, NamedSound::MenuMoveDown);
        menu->MoveSelection(-1);
    }
    if (MenuInputPressed(fe, kScanDown, kControlDown, kPadDown)) {
        PlayMenuSound(common, NamedSound::MenuMoveUp);
        menu->MoveSelection(+1);
    }
    if (MenuInputPressed(fe, kScanLeft, kControlLeft, kPadLeft))
        menu->ChangeSelected(common, -1);
    if (MenuInputPressed(fe, kScanRight, kControlRight, kPadRight))
        menu->ChangeSelected(common, +1);
    if (fe.ScancodePressed(kScanPageUp)) {
        PlayMenuSound(common, NamedSound::MenuMoveDown);
        menu->PageMove(-1);
    }
    if (fe.ScancodePressed(kScanPageDown)) {
        PlayMenuSound(common, NamedSound::MenuMoveUp);
        menu->PageMove(+1);
    }
    menu->TypeToSearch(
        std::span<const int>(fe.typedScancodes,
                             static_cast<size_t>(std::clamp(fe.typedScancodeCount, 0, kMaxTypedScancodes))),
        false);

    bool leave = fe.ScancodePressed(kScanEscape);
    // The earlier result stands last in each condition, so every device is queried even when
    // Escape was already pressed. No scancode is passed here, as Escape has its own check above.
    leave = MenuInputPressed(fe, -1, kControlJump, kPadB) || leave;
    leave = fe.GamepadButtonPressed(kPadA) || leave;
    if (leave) {
        const auto& table = fe.settings->weapTable;
        // State 0 is the one that counts as available. With only 1s and 2s in the table, the
        // message box opens and the menu stays.
        if (std::find(table.begin(), table.end(), 0) != table.end()) {
            leaving = true;
            return false;
        }
        // The box is pushed on top and this update returns true, so the player comes back to the
        // list to enable a weapon.
        fe.PushState(std::make_unique<InfoBoxState>(common.T(TextKey::NoWeaps), 223, 68, false));
    }
    return true;
}

void WeaponMenuState::Draw()
{
    FrontEnd& fe = *frontEnd;
    const Common& common = *fe.common;
    Font font(common);
    Bitmap& screen = fe.screen320->bitmap;
    // A background that was never filled has no width and is not copied.
    if (fe.menuBackground && fe.menuBackground->width > 0)
        screen.CopyFrom(*fe.menuBackground);
    screen.ResetClip();
    // Painted before the headings and the list, so that both end up on top of the main menu.
    if (fe.mainMenu)
        static_cast<Menu*>(fe.mainMenu)->Draw(common, screen, true, -1, true);
    DrawHeader(font, screen, common.T(TextKey::Weapon), 179);
    DrawHeader(font, screen, common.T(TextKey::Availability), 249);
    menu->Draw(common, screen, false);
}

void InstallWeaponMenu(MainMenuScreens& screens)
{
    // Each opening gets a fresh state. The lambda captures nothing, so it can be stored for as
    // long as the screens exist.
    screens.weaponMenu = [](FrontEnd&) -> std::unique_ptr<AppState> {
        return std::make_unique<WeaponMenuState>();
    };
}
