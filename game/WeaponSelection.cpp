/*
 * Runs the weapon choice before a match, with one menu and one ready flag per view. The
 * constructor fills the slots from each worm's settings or by random draws, Process turns control
 * bits and gamepad input into menu moves, and Finish has the worms build their weapons from the
 * settings. What lasts is the choice number in the settings: a 1-based position in weaponOrder,
 * which WeaponIdOf turns into a weapon index, while the menu text only mirrors it. The draws share
 * the Game's Rand, so their number and order affect later random results.
 */
#include "game/WeaponSelection.h"

#include <algorithm>

#include "config/Settings.h"
#include "game/Game.h"
#include "game/SoundPlayer.h"
#include "game/Viewport.h"
#include "game/Worm.h"
#include "tc/Common.h"

namespace {

// Bound on redraws, so a table without selectable weapons cannot hang the selection.
constexpr int kMaxDraws = 10000;

constexpr uint32_t Bit(int control) { return 1u << control; }

// Tests and clears one control bit.
bool TakeBit(Worm& w, int control)
{
    if (!(w.controlStates & Bit(control)))
        return false;
    // Clearing the bit makes a press count once; it acts again only when the bit is set anew.
    w.controlStates &= ~Bit(control);
    return true;
}

}  // namespace

void WeaponMenu::MoveSelection(int direction)
{
    int n = static_cast<int>(items.size());
    if (n == 0 || direction == 0)
        return;
    // With seven items, up from 0 goes to 6 and down from 6 goes to 0.
    if (direction < 0)
        selection = selection > 0 ? selection - 1 : n - 1;
    else
        selection = selection < n - 1 ? selection + 1 : 0;
}

WeaponSelection::WeaponSelection(Game& g) : game(g)
{
    const Settings& settings = *game.settings;
    const Common& common = *game.common;
    // Counted before any slot is filled, because DrawUntilUsable reads the count to decide whether
    // repeats can be avoided.
    for (int entry : settings.weapTable)
        enabledWeapons += entry == 0 ? 1 : 0;

    std::size_t views = game.viewports.size();
    ready.assign(views, false);
    menus.resize(views);
    for (std::size_t v = 0; v < views; ++v) {
        const Viewport& view = *game.viewports[v];
        WeaponMenu& menu = menus[v];
        menu.items.push_back({57, 57, common.T(TextKey::Randomize)});
        for (int k = 0; k < kSlots; ++k)
            menu.items.push_back({48, 48, std::string()});
        menu.items.push_back({10, 10, common.T(TextKey::Done)});
        // Offsets from the view's centre: a view spanning x 0 to 158 gives 79 - 31 = 48.
        menu.x = (view.rect.x1 + view.rect.x2) / 2 - 31;
        menu.y = (view.rect.y1 + view.rect.y2) / 2 - 51;
        menu.selection = 0;

        Worm* worm = WormOfView(v);
        if (!worm || !worm->settings)
            continue;
        WormSettings& ws = *worm->settings;
        // For a worm with a non-zero controller, selectBotWeapons 0 redraws all five slots, 1
        // sends its view through the menu, and other values keep the stored choices that are
        // usable. Except with 1, the view is ready at once.
        bool randomizeAll = ws.controller != 0 && settings.selectBotWeapons == 0;
        std::vector<bool> taken(kChoices + 1, false);
        for (int k = 0; k < kSlots; ++k) {
            int choice = static_cast<int>(ws.weapons[static_cast<std::size_t>(k)]);
            bool drawn = false;
            if (choice == 0 || randomizeAll) {
                choice = DrawChoice();
                drawn = true;
            }
            // Stored choices may repeat each other; only a drawn one is held against `taken`. A
            // stored choice that is not selectable gets redrawn and counts as drawn from then on.
            choice = DrawUntilUsable(choice, drawn, taken);
            if (choice >= 1 && choice <= kChoices)
                taken[static_cast<std::size_t>(choice)] = true;
            SetSlot(v, k, choice);
        }
        worm->currentWeapon = 0;
        ready[v] = ws.controller != 0 && settings.selectBotWeapons != 1;
    }
}

Worm* WeaponSelection::WormOfView(std::size_t v) const
{
    if (v >= game.viewports.size() || !game.viewports[v])
        return nullptr;
    int idx = game.viewports[v]->wormIdx;
    if (idx < 0 || static_cast<std::size_t>(idx) >= game.worms.size())
        return nullptr;
    return game.worms[static_cast<std::size_t>(idx)].get();
}

int WeaponSelection::ChoiceCount() const
{
    return std::min<int>(kChoices, static_cast<int>(game.common->weaponOrder.size()));
}

int WeaponSelection::WeaponIdOf(int choice) const
{
    // -1 covers both a choice outside the order table and an order entry that points at no weapon,
    // so callers need a single test.
    if (choice < 1 || choice > ChoiceCount())
        return -1;
    int id = game.common->weaponOrder[static_cast<std::size_t>(choice - 1)];
    if (id < 0 || static_cast<std::size_t>(id) >= game.common->weapons.size())
        return -1;
    return id;
}

bool WeaponSelection::Selectable(int choice) const
{
    int id = WeaponIdOf(choice);
    // weapTable is indexed by weapon id, not by choice.
    if (id < 0 || id >= kChoices)
        return false;
    return game.settings->weapTable[static_cast<std::size_t>(id)] == 0;
}

// Draws from all 40 choices even when there are fewer weapons; DrawUntilUsable rejects the surplus
// through Selectable.
int WeaponSelection::DrawChoice() { return static_cast<int>(game.rand.Next(kChoices)) + 1; }

int WeaponSelection::DrawUntilUsable(int choice, bool drawn, const std::vector<bool>& taken)
{
    auto usable = [&](int c) {
        if (!Selectable(c))
            return false;
        // Five slots can only differ when at least five weapons are enabled, so repeats are
        // allowed below that. Selectable has already limited c to 1..40, which keeps the index
        // inside `taken`.
        return !(drawn && enabledWeapons > 4 && taken[static_cast<std::size_t>(c)]);
    };
    for (int tries = 0; !usable(choice) && tries < kMaxDraws; ++tries) {
        choice = DrawChoice();
        drawn = true;
    }
    // The loop also ends when the draws run out, so the result is tested again. The fallback below
    // ignores `taken` and may repeat a weapon.
    if (usable(choice))
        return choice;
    // Nothing usable came up: the first selectable choice, else choice 1.
    for (int c = 1; c <= ChoiceCount(); ++c) {
        if (Selectable(c))
            return c;
    }
    return 1;
}

void WeaponSelection::SetSlot(std::size_t v, int slot, int choice)
{
    // Keeps the settings' choice, the worm's weapon type and the menu text in step. Ammo stays 0
    // here; InitWeapons fills it from the type.
    choice = std::clamp(choice, 1, kChoices);
    Worm* worm = WormOfView(v);
    if (worm && worm->settings)
        worm->settings->weapons[static_cast<std::size_t>(slot)] = static_cast<uint32_t>(choice);
    int id = WeaponIdOf(choice);
    const WeaponType* type = id >= 0 ? &game.common->weapons[static_cast<std::size_t>(id)] : nullptr;
    if (worm) {
        WormWeapon& w = worm->weapons[slot];
        w.type = type;
        w.ammo = 0;
    }
    menus[v].items[static_cast<std::size_t>(WeaponMenu::kFirstWeapon + slot)].text =
        type ? type->name : std::string();
}

void WeaponSelection::Step(std::size_t v, int slot, int direction)
{
    Worm* worm = WormOfView(v);
    int count = ChoiceCount();
    if (!worm || !worm->settings || count == 0)
        return;
    int choice = static_cast<int>(worm->settings->weapons[static_cast<std::size_t>(slot)]);
    // An out-of-range choice counts as 1 before the move, so a step to the right tries 2 first.
    if (choice < 1 || choice > count)
        choice = 1;
    // Passes over unselectable weapons. After `count` steps the choice is back where it began, so
    // a table with nothing selectable neither hangs the loop nor changes the slot.
    for (int i = 0; i < count; ++i) {
        choice += direction;
        if (choice < 1)
            choice = count;
        else if (choice > count)
            choice = 1;
        if (Selectable(choice))
            break;
    }
    SetSlot(v, slot, choice);
}

void WeaponSelection::Randomize(std::size_t v)
{
    Worm* worm = WormOfView(v);
    if (!worm || !worm->settings)
        return;
    // Starts empty, so the old picks do not limit the new ones. Only the settings and the menu
    // text change below; the worm's own weapons follow from the settings in InitWeapons.
    std::vector<bool> taken(kChoices + 1, false);
    WeaponMenu& menu = menus[v];
    for (int k = 0; k < kSlots; ++k) {
        int choice = DrawUntilUsable(DrawChoice(), true, taken);
        taken[static_cast<std::size_t>(choice)] = true;
        worm->settings->weapons[static_cast<std::size_t>(k)] = static_cast<uint32_t>(choice);
        int id = WeaponIdOf(choice);
        menu.items[static_cast<std::size_t>(WeaponMenu::kFirstWeapon + k)].text =
            id >= 0 ? game.common->weapons[static_cast<std::size_t>(id)].name : std::string();
    }
}

void WeaponSelection::PlayMenuSound(int namedSound)
{
    SoundPlayer* player = game.soundPlayer.get();
    if (!player || player->IsMuted())
        return;
    int index = game.common->namedSounds[namedSound];
    if (index >= 0)
        player->Play(index, nullptr, false);
}

bool WeaponSelection::Process(WeaponSelectionPads* pads)
{
    for (std::size_t v = 0; v < menus.size(); ++v) {
        if (ready[v])
            continue;
        Worm* worm = WormOfView(v);
        if (!worm)
            continue;
        WeaponSelectionPads* pad =
            (pads && worm->settings && worm->settings->inputDevice != 0) ? pads : nullptr;
        int player = worm->index;
        WeaponMenu& menu = menus[v];

        // Handled before up and down, so left and right change the slot selected when the tick
        // began. On Randomize and Done their bits stay set.
        if (menu.selection >= WeaponMenu::kFirstWeapon &&
            menu.selection < WeaponMenu::kFirstWeapon + kSlots) {
            int slot = menu.selection - WeaponMenu::kFirstWeapon;
            bool left = TakeBit(*worm, Worm::Left);
            if (pad && pad->StickLeftHeld(player))
                left = true;
            if (left) {
                PlayMenuSound(NamedSound::MenuMoveUp);
                Step(v, slot, -1);
            }
            bool right = TakeBit(*worm, Worm::Right);
            if (pad && pad->StickRightHeld(player))
                right = true;
            if (right) {
                PlayMenuSound(NamedSound::MenuMoveDown);
                Step(v, slot, +1);
            }
        }

        bool up = TakeBit(*worm, Worm::Up);
        // The pad is asked even when the bit was set, so its latch is used up in this tick and
        // cannot cause a second move in the next.
        if (pad && pad->TakeUpPress(player))
            up = true;
        if (up) {
            PlayMenuSound(NamedSound::MenuMoveDown);
            menu.MoveSelection(-1);
        }
        bool down = TakeBit(*worm, Worm::Down);
        if (pad && pad->TakeDownPress(player))
            down = true;
        if (down) {
            PlayMenuSound(NamedSound::MenuMoveUp);
            menu.MoveSelection(+1);
        }

        // Read after the moves, so fire acts on the row they led to. On a weapon row the press is
        // consumed without effect.
        bool fire = TakeBit(*worm, Worm::FireKey);
        if (pad && pad->TakeFirePress(player))
            fire = true;
        if (fire) {
            if (menu.selection == WeaponMenu::kDone) {
                PlayMenuSound(NamedSound::MenuSelect);
                ready[v] = true;
            } else if (menu.selection == WeaponMenu::kRandomize) {
                Randomize(v);
            }
        }
    }
    // With no views this is true at once.
    return std::all_of(ready.begin(), ready.end(), [](bool r) { return r; });
}

void WeaponSelection::Finish()
{
    for (const std::shared_ptr<Worm>& w : game.worms) {
        if (w)
            w->InitWeapons(game);
    }
    game.ClearControls();
}
