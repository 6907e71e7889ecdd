/*
 * Runs the pause menu's selection and draws the overlays shown while a match is held up. Presses
 * come from two sources: worm controls latched by NoteControl between calls, and keys that
 * TakeChoice reads from the host. TakeChoice merges both, moves the selection and returns an
 * item's id on a confirm; Draw only reads the selection.
 */
#include "net/RollbackPauseMenu.h"

#include <string_view>
#include <utility>

#include "control/ControllerHost.h"
#include "game/Worm.h"
#include "render/Bitmap.h"
#include "render/Font.h"
#include "render/ScreenSurface.h"
#include "tc/Common.h"

namespace {

constexpr int kScancodeUp = 82;
constexpr int kScancodeDown = 81;
constexpr int kScancodeReturn = 40;
constexpr int kScancodeKeypadEnter = 88;
constexpr int kTitleColour = 50;
constexpr int kSelectedColour = 168;
constexpr int kTitleAbove = 20;  // the title's distance above the centre
constexpr int kItemsAbove = 4;   // the first item's

}  // namespace

void RollbackPauseMenu::MoveSelection(int direction)
{
    // The selection wraps at both ends: up from item 0 goes to kItemCount - 1, and down from there
    // to 0. A direction of 0 changes nothing.
    if (direction < 0)
        selection = selection > 0 ? selection - 1 : kItemCount - 1;
    else if (direction > 0)
        selection = selection < kItemCount - 1 ? selection + 1 : 0;
}

void RollbackPauseMenu::Open()
{
    selection = 0;
    // Drops presses latched before the menu opened, which would otherwise move or confirm on the
    // first TakeChoice.
    pressUp = pressDown = pressConfirm = false;
}

void RollbackPauseMenu::NoteControl(int control)
{
    // Or-ed with the old value, so a press stays latched when other controls follow it before the
    // next TakeChoice.
    pressUp = pressUp || control == Worm::Up;
    pressDown = pressDown || control == Worm::Down;
    pressConfirm = pressConfirm || control == Worm::FireKey;
}

int RollbackPauseMenu::TakeChoice(ControllerHost& host, const std::function<void(int namedSound)>& moveSound)
{
    auto take = [&](int scancode) {
        bool pressed = host.KeyPressed(scancode);
        // Clearing the key makes one press count once, not again on the next call.
        if (pressed)
            host.ClearKeyPressed(scancode);
        return pressed;
    };
    bool up = take(kScancodeUp) || std::exchange(pressUp, false);
    bool down = take(kScancodeDown) || std::exchange(pressDown, false);
    if (up) {
        moveSound(NamedSound::MenuMoveDown);
        MoveSelection(-1);
    }
    if (down) {
        moveSound(NamedSound::MenuMoveUp);
        MoveSelection(+1);
    }
    bool confirm = take(kScancodeReturn);
    // The take stands left of the || so that it runs even when confirm is already true; otherwise
    // a second confirm key pressed in the same tick would stay set and confirm again later. The
    // exchange below is ordered the same way.
    confirm = take(kScancodeKeypadEnter) || confirm;
    confirm = std::exchange(pressConfirm, false) || confirm;
    // Moves were applied above, so a move and a confirm in the same call choose the newly selected
    // item.
    return confirm ? SelectedId() : kNone;
}

void RollbackPauseMenu::Draw(ScreenSurface& surface, const Font& font, Overlay overlay) const
{
    Bitmap& bitmap = surface.bitmap;
    // The plain source palette, as the menus have it.
    surface.palette = surface.SourcePalette();
    surface.UpdatePalette();
    int cx = surface.Width() / 2;
    int cy = surface.Height() / 2;
    switch (overlay) {
    case Overlay::PausedHere: {
        font.DrawTextCentered(bitmap, "GAME PAUSED", cx, cy - kTitleAbove, kTitleColour);
        // On a surface 200 pixels high the centre is 100, which puts the title at 80 and the first
        // item at 96.
        int y = cy - kItemsAbove;
        for (int i = 0; i < kItemCount; ++i) {
            const std::string_view text = kItems[i].text;
            bool selected = i == selection;
            int w = font.TextWidth(text);
            int x = cx - w / 2;
            // The selected item gets a box behind it, the others a shadow in colour 0 one pixel
            // right of and below the text; either must be drawn before the text that covers it.
            if (selected)
                bitmap.DrawBox(x, y, 0, Font::kLineHeight - 1, w);
            else
                font.DrawText(bitmap, text, x + 3, y + 2, 0);
            font.DrawText(bitmap, text, x + 2, y + 1, selected ? kSelectedColour : kColor);
            y += Font::kLineHeight;
        }
        break;
    }
    case Overlay::PausedByPeer:
        font.DrawTextCentered(bitmap, "PAUSED BY PEER", cx, cy - kTitleAbove, kTitleColour);
        font.DrawTextCentered(bitmap, "PRESS ESC TO DISCONNECT", cx, cy - kItemsAbove, kDisabledColor);
        break;
    case Overlay::WaitingForPeer:
        font.DrawTextCentered(bitmap, "WAITING FOR THE OTHER PLAYER", cx, cy - kTitleAbove, kTitleColour);
        break;
    }
}
