#pragma once
// The game's key codes. Keyboard keys are codes 1..176 of a fixed table (stored in settings
// files, so the table is part of the file format); a scancode without an entry maps to 89.
// Gamepad controls of player p arrive as kGamepadKeyBase + 8 * p + control.
// Header-only and free of SDL, so lower layers may use the codes and names.

#include <array>
#include <cstdint>

constexpr int kKeyCount = 177;    // codes 0..176
constexpr int kUnlistedKey = 89;  // every scancode the table does not list
constexpr std::uint32_t kGamepadKeyBase = 1024;
constexpr int kGamepadControlCount = 8;  // up, down, left, right, fire, change, jump, dig
constexpr int kEscapeKey = 1;

struct KeyTableEntry {
    const char* name;  // UTF-8, empty when the code has no key
    int scancode;      // SDL scancode, 0 when none
};

namespace detail {
constexpr std::array<KeyTableEntry, kKeyCount> MakeKeyTable()
{
    std::array<KeyTableEntry, kKeyCount> t{};
    for (auto& e : t)
        e = {"", 0};
    auto set = [&t](int code, const char* name, int sc) { t[code] = {name, sc}; };
    set(1, "Esc", 41);
    set(2, "1", 30);
    set(3, "2", 31);
    set(4, "3", 32);
    set(5, "4", 33);
    set(6, "5", 34);
    set(7, "6", 35);
    set(8, "7", 36);
    set(9, "8", 37);
    set(10, "9", 38);
    set(11, "0", 39);
    set(12, "+", 45);
    set(13, "`", 46);
    set(14, "Backspace", 42);
    set(15, "Tab", 43);
    set(16, "Q", 20);
    set(17, "W", 26);
    set(18, "E", 8);
    set(19, "R", 21);
    set(20, "T", 23);
    set(21, "Y", 28);
    set(22, "U", 24);
    set(23, "I", 12);
    set(24, "O", 18);
    set(25, "P", 19);
    set(26, "\xC3\x85", 47);  // Å
    set(27, "^", 48);
    set(28, "Enter", 40);
    set(29, "Left Crtl", 224);
    set(30, "A", 4);
    set(31, "S", 22);
    set(32, "D", 7);
    set(33, "F", 9);
    set(34, "G", 10);
    set(35, "H", 11);
    set(36, "J", 13);
    set(37, "K", 14);
    set(38, "L", 15);
    set(39, "\xC3\x96", 51);  // Ö
    set(40, "\xC3\x84", 52);  // Ä
    set(41, "\xC2\xBD", 53);  // ½
    set(42, "Left Shift", 225);
    set(43, "'", 49);
    set(44, "Z", 29);
    set(45, "X", 27);
    set(46, "C", 6);
    set(47, "V", 25);
    set(48, "B", 5);
    set(49, "N", 17);
    set(50, "M", 16);
    set(51, ",", 54);
    set(52, ".", 55);
    set(53, "-", 56);
    set(54, "Right Shift", 229);
    set(55, "* (Pad)", 85);
    set(56, "Left Alt", 226);
    set(57, "", 44);  // space bar
    set(58, "Caps Lock", 57);
    set(59, "F1", 58);
    set(60, "F2", 59);
    set(61, "F3", 60);
    set(62, "F4", 61);
    set(63, "F5", 62);
    set(64, "F6", 63);
    set(65, "F7", 64);
    set(66, "F8", 65);
    set(67, "F9", 66);
    set(68, "F10", 67);
    set(69, "Num Lock", 83);
    set(70, "Scroll Lock", 71);
    set(71, "7 (Pad)", 95);
    set(72, "8 (Pad)", 96);
    set(73, "9 (Pad)", 97);
    set(74, "- (Pad)", 86);
    set(75, "4 (Pad)", 92);
    set(76, "5 (Pad)", 93);
    set(77, "6 (Pad)", 94);
    set(78, "+ (Pad)", 87);
    set(79, "1 (Pad)", 89);
    set(80, "2 (Pad)", 90);
    set(81, "3 (Pad)", 91);
    set(82, "0 (Pad)", 98);
    set(83, ", (Pad)", 99);
    set(86, "<", 100);
    set(87, "F11", 68);
    set(88, "F12", 69);
    set(116, "Enter (Pad)", 88);
    set(117, "Right Ctrl", 228);
    set(130, "Print Screen", 70);
    set(141, "/ (Pad)", 84);
    set(143, "Print Screen", 70);
    set(144, "Right Alt", 230);
    set(159, "Home", 74);
    set(160, "Up", 82);
    set(161, "Page Up", 75);
    set(163, "Left", 80);
    set(165, "Right", 79);
    set(167, "End", 77);
    set(168, "Down", 81);
    set(169, "Page Down", 78);
    set(170, "Insert", 73);
    set(171, "Delete", 76);
    return t;
}

constexpr int kScancodeLimit = 512;  // SDL scancodes are below this

// Scancode -> key code; visiting codes in order lets a later code replace an earlier one
// (scancode 70 maps to 143). 0 marks an unmapped scancode.
constexpr std::array<std::uint8_t, kScancodeLimit> MakeKeyMap()
{
    std::array<std::uint8_t, kScancodeLimit> m{};
    constexpr auto table = MakeKeyTable();
    for (int code = 0; code < kKeyCount; ++code) {
        int sc = table[code].scancode;
        if (sc > 0 && sc < kScancodeLimit)
            m[sc] = static_cast<std::uint8_t>(code);
    }
    return m;
}
}  // namespace detail

inline constexpr std::array<KeyTableEntry, kKeyCount> kKeyTable = detail::MakeKeyTable();

// The map is a compile-time table; this stays as the start-up call that readies it.
inline void BuildKeyMap() {}

// Game key code of an SDL scancode; 89 for a scancode the table does not list.
inline int ScancodeToKey(int scancode)
{
    static constexpr auto map = detail::MakeKeyMap();
    if (scancode <= 0 || scancode >= detail::kScancodeLimit)
        return kUnlistedKey;
    int code = map[static_cast<std::size_t>(scancode)];
    return code == 0 ? kUnlistedKey : code;
}

// Display name of a keyboard key code ("" for codes without a key or out of range).
inline const char* KeyName(std::uint32_t code)
{
    return code < static_cast<std::uint32_t>(kKeyCount) ? kKeyTable[code].name : "";
}

// Game key code of control c (0..7) of gamepad player p (0 or 1).
constexpr std::uint32_t GamepadKey(int player, int control)
{
    return kGamepadKeyBase + 8u * static_cast<std::uint32_t>(player) + static_cast<std::uint32_t>(control);
}
