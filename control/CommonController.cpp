/*
 * Turns the number keys into a playback speed, and the speed into a frame count for the tick.
 */
#include "control/CommonController.h"

#include "control/ControllerHost.h"

namespace {
constexpr int kScancode1 = 30;  // "1" .. "9" are 30 .. 38, "0" is 39
constexpr int kScancodeLeftCtrl = 224;
constexpr int kScancodeRightCtrl = 228;
}  // namespace

bool CommonController::Process()
{
    ControllerHost& host = CurrentControllerHost();
    int found = -1;
    for (int i = 0; i < 10; ++i) {
        int scancode = kScancode1 + i;
        bool pressed = host.KeyPressed(scancode);
        // Cleared at once, so that one press counts once.
        host.ClearKeyPressed(scancode);
        if (pressed) {
            found = i;
            break;
        }
    }
    if (found >= 0) {
        // Key "4" is index 3 and gives 1 << 3 = 8.
        speed = static_cast<std::uint16_t>(found < 9 ? 1u << found : 512u);
        slowMotion = host.KeyHeld(kScancodeLeftCtrl) || host.KeyHeld(kScancodeRightCtrl);
    }
    ticks += 1;
    return true;
}

int CommonController::FramesThisTick() const
{
    if (!slowMotion)
        return speed;
    // Slow motion at speed 4 gives a frame on ticks 4, 8, 12; the zero test prevents a division by
    // zero.
    return speed == 0 || ticks % speed == 0 ? 1 : 0;
}
