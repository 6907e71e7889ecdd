/*
 * Paints the weapon selection in one of two layouts, picked by the spectator flag. Either way a
 * still background is built once, its pixels are kept in the WeaponSelection, and each call copies
 * them back before drawing the menus of the views that are not ready. That copy also wipes the
 * menus of the previous call. The background is rebuilt only when its drawn flag is cleared or its
 * pixel count differs from the bitmap's, so a changed name or level does not show by itself.
 */
#include "ui/WeaponSelectionDraw.h"

#include <algorithm>
#include <string>

#include "config/Settings.h"
#include "fs/FileSystem.h"
#include "game/Game.h"
#include "game/WeaponSelection.h"
#include "game/Worm.h"
#include "render/Bitmap.h"
#include "render/Font.h"
#include "render/ScreenSurface.h"
#include "render/ViewportDraw.h"
#include "tc/Common.h"
#include "ui/Menu.h"

namespace {

constexpr int kTextColour = 50;
constexpr int kSpectatorColour = 7;
constexpr int kMiniatureW = 252;
constexpr int kMiniatureH = 175;

std::string LevelText(const Game& game)
{
    const Common& common = *game.common;
    const std::string& file = game.level.levelFile;
    // A level that is not random but has no file name also gets the random text.
    if (!game.level.randomLevel && !file.empty())
        return common.T(TextKey::LevelIs1) + GetLeafNameWithoutExtension(file) + common.T(TextKey::LevelIs2);
    return common.T(TextKey::LevelRandom);
}

std::string WormName(const Worm* worm)
{
    return worm && worm->settings ? worm->settings->name : std::string();
}

int WormColour(const Worm* worm) { return worm && worm->settings ? worm->settings->color : 0; }

void DrawMenu(const Common& common, Bitmap& bitmap, const WeaponMenu& model, int x)
{
    // This Menu is a throwaway copy of the model, so drawing leaves the selection's own state
    // alone. Colours are cut to their low 8 bits.
    Menu menu(model.x, model.y);
    for (const WeaponMenuItem& item : model.items)
        menu.AddItem(
            MenuItem(static_cast<uint8_t>(item.color), static_cast<uint8_t>(item.disabledColor), item.text));
    menu.selection = model.selection;
    menu.Draw(common, bitmap, false, x);
}

void Save(const Bitmap& bitmap, std::vector<std::uint32_t>& into) { into = bitmap.pixels; }

bool Restore(Bitmap& bitmap, const std::vector<std::uint32_t>& from)
{
    // Copying a larger buffer would write past the bitmap's pixels, and a smaller one would leave
    // old pixels behind.
    if (from.size() != bitmap.pixels.size())
        return false;
    std::copy(from.begin(), from.end(), bitmap.pixels.begin());
    return true;
}

void DrawMain(WeaponSelection& sel, ScreenSurface& surface)
{
    Game& game = sel.game;
    const Common& common = *game.common;
    Bitmap& bitmap = surface.bitmap;
    Font font(common);
    if (!sel.backgroundDrawn || sel.background.size() != bitmap.pixels.size()) {
        DrawGame(game, surface, 1, false, false);
        // Drawn before Save so that the text becomes part of the kept picture.
        font.DrawText(bitmap, LevelText(game), 0, 162, kTextColour);
        Save(bitmap, sel.background);
        sel.backgroundDrawn = true;
    }
    Restore(bitmap, sel.background);
    // Without focus only the background shows, with no label, names or menus.
    if (!sel.focused)
        return;
    font.DrawLabel(bitmap, common.T(TextKey::SelWeap), 114, 2, kTextColour);
    for (std::size_t v = 0; v < sel.menus.size(); ++v) {
        const WeaponMenu& menu = sel.menus[v];
        const Worm* worm = sel.WormOfView(v);
        std::string name = WormName(worm);
        int width = font.TextWidth(name);
        // Taking off half the width centres the name on menu.x + 31: a name 40 wide starts at
        // menu.x + 11.
        bitmap.DrawBox(menu.x + 29 - width / 2, menu.y - 11, 0, 7, width);
        font.DrawText(bitmap, name, menu.x + 31 - width / 2, menu.y - 10, WormColour(worm) + 1);
        // A ready player's menu disappears but the name stays. The ready list needs an entry for
        // each menu.
        if (!sel.ready[v])
            DrawMenu(common, bitmap, menu, -1);
    }
}

void DrawSpectatorBackground(WeaponSelection& sel, Bitmap& bitmap)
{
    Game& game = sel.game;
    const Common& common = *game.common;
    Font font(common);
    const int cx = bitmap.width / 2;
    const int r = bitmap.height / 4;
    bitmap.Clear(0);

    std::string names = WormName(sel.WormOfView(0)) + " vs " + WormName(sel.WormOfView(1));
    font.DrawTextCentered(bitmap, names, cx, r, kSpectatorColour, 2);
    int h = font.TextWidth(names);
    // h sets how far the two colour squares sit from the centre. Its minimum of 24 keeps them
    // apart under short names: with cx 320 they cover 295 to 310 and 327 to 342.
    if (2 * h < 47)
        h = 24;
    const int colours[2] = {WormColour(sel.WormOfView(0)), WormColour(sel.WormOfView(1))};
    bitmap.FillRect(cx - h - 1, r + 22, 16, 16, kSpectatorColour);
    bitmap.FillRect(cx - h, r + 23, 14, 14, colours[0]);
    bitmap.FillRect(cx + h - 17, r + 22, 16, 16, kSpectatorColour);
    bitmap.FillRect(cx + h - 16, r + 23, 14, 14, colours[1]);
    font.DrawTextCentered(bitmap, "WEAPON SELECTION", cx, r + 48, kSpectatorColour, 2);

    // The level miniature in its frame, scaled down by a whole factor.
    const Level& level = game.level;
    int fx = cx - kMiniatureW / 2;
    int fy = r + 72;
    bitmap.FillRect(fx - 1, fy - 1, kMiniatureW + 2, kMiniatureH + 2, kSpectatorColour);
    bitmap.FillRect(fx, fy, kMiniatureW, kMiniatureH, 0);
    if (level.width > 0 && level.height > 0) {
        // Rounded up so that the whole level fits: a width of 504 gives 755 / 252 = 2, while 505
        // gives 3.
        int stepX = std::max(1, (level.width + kMiniatureW - 1) / kMiniatureW);
        int stepY = std::max(1, (level.height + kMiniatureH - 1) / kMiniatureH);
        // One step for both axes keeps the level's proportions; the tighter axis decides.
        int step = std::max(stepX, stepY);
        bitmap.SetClip(fx, fy, fx + kMiniatureW, fy + kMiniatureH);
        DrawLevelPreview(bitmap, level, fx, fy, step, step);
        // The level text that follows lies below the frame and would be clipped away otherwise.
        bitmap.ResetClip();
    }
    font.DrawTextCentered(bitmap, LevelText(game), cx, bitmap.height - 32, kSpectatorColour, 2);
}

void DrawSpectator(WeaponSelection& sel, ScreenSurface& surface)
{
    Bitmap& bitmap = surface.bitmap;
    if (!sel.spectatorBackgroundDrawn || sel.spectatorBackground.size() != bitmap.pixels.size()) {
        DrawSpectatorBackground(sel, bitmap);
        Save(bitmap, sel.spectatorBackground);
        sel.spectatorBackgroundDrawn = true;
    }
    Restore(bitmap, sel.spectatorBackground);
    if (!sel.focused)
        return;
    const Common& common = *sel.game.common;
    const int xs[2] = {10, 560};
    // There are only two columns in xs, so further menus are not drawn.
    for (std::size_t v = 0; v < sel.menus.size() && v < 2; ++v) {
        if (!sel.ready[v])
            DrawMenu(common, bitmap, sel.menus[v], xs[v]);
    }
}

}  // namespace

void DrawWeaponSelection(WeaponSelection& selection, ScreenSurface& surface, bool spectator)
{
    if (spectator)
        DrawSpectator(selection, surface);
    else
        DrawMain(selection, surface);
}
