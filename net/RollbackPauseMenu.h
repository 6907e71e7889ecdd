#pragma once
// The menu of a paused network match, and the boxes drawn over a paused or waiting match.
#include <functional>

class ControllerHost;
class Font;
class ScreenSurface;

struct RollbackPauseMenu {
    struct Item {
        const char* text;
        int id;
    };
    static constexpr int kNone = -2;  // nothing chosen this tick
    static constexpr int kResume = 0;
    static constexpr int kDisconnect = 1;
    static constexpr int kEndMatch = 2;
    static constexpr int kItemCount = 3;
    static constexpr int kColor = 7;
    static constexpr int kDisabledColor = 6;
    static constexpr Item kItems[kItemCount] = {
        {"RESUME", kResume}, {"END MATCH", kEndMatch}, {"DISCONNECT", kDisconnect}};
    int selection = 0;

    void MoveSelection(int direction);
    int SelectedId() const { return selection >= 0 && selection < kItemCount ? kItems[selection].id : -1; }
    // On pausing: the first item, no presses pending.
    void Open();
    // A worm control (up, down or fire) pressed while the menu is open.
    void NoteControl(int control);
    // Moves the selection by the arrow keys and the noted controls, playing `moveSound` (with the
    // named sound) for each move; the id of the item confirmed this tick, or kNone.
    int TakeChoice(ControllerHost& host, const std::function<void(int namedSound)>& moveSound);

    enum class Overlay { PausedHere, PausedByPeer, WaitingForPeer };
    void Draw(ScreenSurface& surface, const Font& font, Overlay overlay) const;

private:
    bool pressUp = false, pressDown = false, pressConfirm = false;
};
