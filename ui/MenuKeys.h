#pragma once

// The keys, player controls and gamepad buttons that the screens read.
namespace menukeys {

// Scancodes.
enum : int {
    kScanEnter = 40,
    kScanEscape = 41,
    kScanF1 = 58,
    kScanF2 = 59,
    kScanF3 = 60,
    kScanF5 = 62,
    kScanF6 = 63,
    kScanF7 = 64,
    kScanF8 = 65,
    kScanF9 = 66,
    kScanPageUp = 75,
    kScanPageDown = 78,
    kScanRight = 79,
    kScanLeft = 80,
    kScanDown = 81,
    kScanUp = 82,
    kScanKeypadEnter = 88,
};
// Player controls.
enum : int {
    kControlUp = 0,
    kControlDown = 1,
    kControlLeft = 2,
    kControlRight = 3,
    kControlFire = 4,
    kControlJump = 6
};
// Gamepad buttons: A (south), B (east) and the pad's directions.
enum : int { kPadA = 0, kPadB = 1, kPadUp = 11, kPadDown = 12, kPadLeft = 13, kPadRight = 14 };

}  // namespace menukeys
