/*
 * Connects menu items to the settings they edit, turning a setting into value text and key presses
 * into a new value. The change and enter handlers write through references into the caller's
 * settings and then rewrite the shown text, either for the one item or for the whole menu when
 * other items may depend on it. OnChange's return value decides whether a held key goes on
 * repeating, and OnEnter's -1 says that no main-menu result was chosen. Helpers for sounds, key
 * names and input latches are shared with the menu screens.
 */
#include "ui/ItemBehavior.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "config/Settings.h"
#include "game/SoundPlayer.h"
#include "io/Strings.h"
#include "platform/InputKeys.h"
#include "render/Font.h"
#include "tc/Common.h"
#include "ui/AppState.h"
#include "ui/Menu.h"
#include "ui/ModalBox.h"

namespace {

// Value modulo a positive range, also for negative values.
int Wrap(int value, int range)
{
    // The remainder takes the sign of the dividend in C++, so -1 % 5 is -1 and has to be lifted to
    // 4. A range of 0 would divide by zero; callers rule that out first.
    int m = value % range;
    return m < 0 ? m + range : m;
}

std::string LeafWithoutExtension(const std::string& path) { return RemoveExtension(GetLeafName(path)); }

// The first `count` characters of a UTF-8 text.
std::string Utf8Prefix(const std::string& text, int count)
{
    // Utf8Decode moves pos past one whole character per call, so the cut cannot fall inside a
    // multi-byte sequence. A text shorter than count comes back whole.
    size_t pos = 0;
    for (int i = 0; i < count && pos < text.size(); ++i)
        Utf8Decode(text.data(), text.size(), pos);
    return text.substr(0, pos);
}

void SetValue(MenuItem& item, std::string text)
{
    item.value = std::move(text);
    item.hasValue = true;
}

std::string IntegerText(int value, int scale, bool percent)
{
    // The division drops the remainder: 250 at scale 100 shows "2". A scale of 0 counts as 1.
    std::string text = std::to_string(value / (scale == 0 ? 1 : scale));
    if (percent)
        text += "%";
    return text;
}

// Leading decimal digits of a typed text; 0 when none. Saturates instead of overflowing.
long long LeadingNumber(const std::string& text)
{
    long long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        // The cap lies above the int range, so a very long number still ends up at the upper limit
        // when IntegerBehavior::OnEnter clamps it, and n * 10 stays far inside 64 bits. "12a3"
        // gives 12.
        n = std::min<long long>(n * 10 + (c - '0'), 1000000000000LL);
    }
    return n;
}

int DigitCount(int n)
{
    // Meant for non-negative numbers: 0 gives 1 and 250 gives 3.
    int digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

// The position in these tables is the binding code itself (buttons) or the axis number (axes), so
// reordering entries would rename stored bindings.
const char* const kGamepadButtonNames[15] = {"A",  "B",  "X",  "Y",  "Back", "Guide", "Start", "LS",
                                             "RS", "LB", "RB", "Up", "Down", "Left",  "Right"};
const char* const kGamepadAxisNames[6] = {"LX", "LY", "RX", "RY", "LT", "RT"};

}  // namespace

ItemBehavior::~ItemBehavior() = default;
bool ItemBehavior::OnChange(Menu&, MenuItem&, int) { return true; }
int ItemBehavior::OnEnter(Menu&, MenuItem&) { return -1; }
void ItemBehavior::OnUpdate(Menu&, MenuItem&) {}

bool MenuInputPressed(FrontEnd& frontEnd, int scancode, int control, int padButton)
{
    // Each later query stands to the left of ||, so it runs even when any is already true.
    // Swapping the operands would leave that latch set, and the same press would count again
    // later.
    bool any = scancode >= 0 && frontEnd.ScancodePressed(scancode);
    if (control >= 0)
        any = frontEnd.ControlPressed(control) || any;
    if (padButton >= 0)
        any = frontEnd.GamepadDirectionPressed(padButton) || any;
    return any;
}

void PlayMenuSound(const Common& common, int namedSound)
{
    SoundPlayer& player = CurrentSoundPlayer();
    // The slot is checked before it indexes namedSounds.
    if (player.IsMuted() || namedSound < 0 || namedSound >= NamedSound::Count)
        return;
    int index = common.namedSounds[namedSound];
    if (index >= 0)
        player.Play(index, nullptr, false);
}

void PlayMenuChangeSound(const Common& common, int direction)
{
    PlayMenuSound(common, direction > 0 ? NamedSound::MenuMoveUp : NamedSound::MenuMoveDown);
}

std::string KeyCodeName(uint32_t code)
{
    if (code < static_cast<uint32_t>(kKeyCount))
        return KeyName(code);
    if (code < 512)
        return std::string();
    // 512 is a multiple of 32, so code % 32 equals (code - 512) % 32. Code 600 gives 88 / 32 = 2
    // and 600 % 32 = 24, hence "J2_24".
    return "J" + std::to_string((code - 512) / 32) + "_" + std::to_string(code % 32);
}

std::string GamepadControlName(uint32_t code)
{
    if (code < 15)
        return kGamepadButtonNames[code];
    if (code < 100)
        return "Btn" + std::to_string(code);
    // From 100 on, codes come in pairs per axis, even for plus and odd for minus. 100 is "LX+";
    // 115 is axis 7, beyond the named six, and odd, so "A7-".
    uint32_t axis = (code - 100) / 2;
    std::string name = axis < 6 ? std::string(kGamepadAxisNames[axis]) : "A" + std::to_string(axis);
    return name + (code % 2 == 0 ? "+" : "-");
}

// Boolean switch.

BooleanSwitchBehavior::BooleanSwitchBehavior(const Common& common, bool& value, Setter setter)
    : common(common),
      value(value),
      setter(std::move(setter))
{}

void BooleanSwitchBehavior::Set(bool on)
{
    // The setter takes the place of the store. OnUpdate reads value again afterwards, so the item
    // shows a change only if the setter has altered the referenced bool.
    if (setter)
        setter(on);
    else
        value = on;
}

bool BooleanSwitchBehavior::OnChange(Menu& menu, MenuItem& item, int direction)
{
    PlayMenuChangeSound(common, direction);
    Set(!value);
    OnUpdate(menu, item);
    // False makes the screen release the key, so one press toggles once instead of flickering
    // while it is held.
    return false;
}

int BooleanSwitchBehavior::OnEnter(Menu& menu, MenuItem& item)
{
    PlayMenuSound(common, NamedSound::MenuSelect);
    Set(!value);
    OnUpdate(menu, item);
    return -1;
}

void BooleanSwitchBehavior::OnUpdate(Menu&, MenuItem& item)
{
    SetValue(item, common.onOffNames[value ? 1 : 0]);
}

// Enumerations.

EnumBehavior::EnumBehavior(const Common& common, int min, int max, bool locked)
    : common(common),
      min(min),
      max(max),
      locked(locked)
{}

void EnumBehavior::Step(Menu& menu, int direction)
{
    // The range is empty when max is below min, as for a TC with no weapons (min 1, max 0);
    // returning here keeps Wrap from dividing by zero.
    int range = max - min + 1;
    if (range <= 0)
        return;
    int old = Get();
    // Works on the offset from min: with 1..40 and old 40, a step right gives Wrap(40, 40) = 0, so
    // 1. A stored value outside the range is also brought back into it.
    int next = min + Wrap((old - min) + direction, range);
    if (next == old)
        return;
    Store(next);
    menu.UpdateItems(common);
}

bool EnumBehavior::OnChange(Menu& menu, MenuItem&, int direction)
{
    // The lock covers Left and Right; Enter still steps forward.
    if (locked)
        return false;
    PlayMenuChangeSound(common, direction);
    Step(menu, direction);
    return false;
}

int EnumBehavior::OnEnter(Menu& menu, MenuItem&)
{
    PlayMenuSound(common, NamedSound::MenuSelect);
    Step(menu, 1);
    return -1;
}

// The span does not own the names, so the array behind it has to outlive the behaviour.
ArrayEnumBehavior::ArrayEnumBehavior(const Common& common, int& value, int min, int max,
                                     std::span<const std::string> names, bool locked)
    : EnumBehavior(common, min, max, locked),
      value(value),
      names(names)
{}

void ArrayEnumBehavior::OnUpdate(Menu&, MenuItem& item)
{
    // A value with no name shows as empty text. The sign is tested before the cast, which would
    // turn a negative into a huge index.
    bool known = value >= 0 && static_cast<size_t>(value) < names.size();
    SetValue(item, known ? names[value] : std::string());
}

WeaponEnumBehavior::WeaponEnumBehavior(const Common& common, uint32_t& value)
    : EnumBehavior(common, 1, static_cast<int>(common.weaponOrder.size()), false),
      value(value)
{}

void WeaponEnumBehavior::OnUpdate(Menu&, MenuItem& item)
{
    std::string name;
    // The setting is 1-based, so 0 and positions past the end show no name. The order entry is
    // checked as well before it indexes the weapons.
    if (value >= 1 && value <= common.weaponOrder.size()) {
        int index = common.weaponOrder[value - 1];
        if (index >= 0 && static_cast<size_t>(index) < common.weapons.size())
            name = common.weapons[index].name;
    }
    SetValue(item, name);
}

// Integers.

IntegerBehavior::IntegerBehavior(FrontEnd& frontEnd, const Common& common, int& value, int min, int max,
                                 int step, int repeatDivisor, int scale, bool percent, bool typing)
    : frontEnd(frontEnd),
      common(common),
      value(value),
      min(min),
      max(max),
      step(step),
      repeatDivisor(repeatDivisor < 1 ? 1 : repeatDivisor),
      scale(scale < 1 ? 1 : scale),
      percent(percent),
      typing(typing)
{
    // Limits from a TC may be inverted; the range is then the single value `min`.
    if (this->max < this->min)
        this->max = this->min;
}

bool IntegerBehavior::OnChange(Menu& menu, MenuItem& item, int direction)
{
    // OnChange is called while the key is held; this thins the calls out. With a divisor of 5 the
    // value moves when the counter is 0, 5, 10 and so on. The constructor keeps the divisor at 1
    // or more, so the remainder is defined.
    if (frontEnd.menuPaletteCounter % repeatDivisor != 0)
        return true;
    if (direction == 0 || (direction < 0 && value <= min) || (direction > 0 && value >= max))
        return true;
    // The sum is made in 64 bits so that a large step near the int limits cannot overflow before
    // clamping. With 0..100, step 10 and value 95, a step right gives 105, stored as 100.
    long long next = static_cast<long long>(value) + static_cast<long long>(direction) * step;
    int clamped = static_cast<int>(std::clamp<long long>(next, min, max));
    if (clamped != value) {
        value = clamped;
        OnUpdate(menu, item);
    }
    return true;
}

std::string IntegerBehavior::ValueText() const { return IntegerText(value, scale, percent); }

void IntegerBehavior::OnUpdate(Menu&, MenuItem& item) { SetValue(item, ValueText()); }

int IntegerBehavior::OnEnter(Menu& menu, MenuItem& item)
{
    PlayMenuSound(common, NamedSound::MenuSelect);
    int index = menu.IndexOfItem(item);
    int ix = 0, iy = 0;
    if (!typing || index < 0 || !menu.ItemPosition(index, ix, iy))
        return -1;
    // Typing happens in shown units: max 10000 at scale 100 allows up to 100, thus three
    // characters.
    int maxTyped = max / scale;
    int maxLength = maxTyped > 0 ? DigitCount(maxTyped) : 1;
    // The behaviour exists only for this call while the box answers later, so the callback takes
    // copies and pointers instead of this. The setting and the menu must outlive the box.
    int* target = &value;
    Menu* owner = &menu;
    int lo = min, hi = max, sc = scale;
    bool pc = percent;
    auto onResult = [target, owner, index, lo, hi, sc, pc](bool accepted, const std::string& text) {
        if (accepted && !text.empty()) {
            // Clamped in shown units, then scaled back: with 0..10000 at scale 100, a typed 250
            // becomes 100 and is stored as 10000.
            long long n = std::clamp<long long>(LeadingNumber(text), lo / sc, hi / sc);
            *target = static_cast<int>(n * sc);
        }
        // The text is rewritten after a cancel too. The index is checked again because the item
        // count may have changed while the box was open.
        if (index < owner->Count())
            SetValue(owner->items[index], IntegerText(*target, sc, pc));
    };
    frontEnd.PushState(std::make_unique<InputStringState>(std::to_string(value / scale), maxLength,
                                                          ix + menu.valueOffsetX + 2, iy, DigitsOnlyFilter,
                                                          std::string(), false, onResult));
    return -1;
}

TimeBehavior::TimeBehavior(FrontEnd& frontEnd, const Common& common, int& value, int min, int max, int step,
                           bool frames, int repeatDivisor)
    : IntegerBehavior(frontEnd, common, value, min, max, step, repeatDivisor),
      frames(frames)
{}

std::string TimeBehavior::ValueText() const
{
    return frames ? FormatFrameTime(value) : FormatMinutesSeconds(value);
}

// Input device.

InputDeviceBehavior::InputDeviceBehavior(FrontEnd& frontEnd, const Common& common, WormSettings& worm)
    : frontEnd(frontEnd),
      common(common),
      worm(worm)
{}

int InputDeviceBehavior::CurrentPosition() const
{
    // -1 stands both for the keyboard and for a remembered gamepad that is not connected; callers
    // tell them apart by inputDevice.
    if (worm.inputDevice == 0)
        return -1;
    std::vector<ConnectedGamepad> pads = frontEnd.ListConnectedGamepads();
    int byName = -1;
    for (int i = 0; i < static_cast<int>(pads.size()); ++i) {
        if (pads[i].name != worm.gamepadName)
            continue;
        // A match of name and serial wins at once. Without a serial match the first pad of that
        // name is used, so a pad reporting another serial is still found.
        if (worm.gamepadSerial.empty() || pads[i].serial == worm.gamepadSerial)
            return i;
        if (byName < 0)
            byName = i;
    }
    return byName;
}

void InputDeviceBehavior::Step(Menu& menu, int direction)
{
    std::vector<ConnectedGamepad> pads = frontEnd.ListConnectedGamepads();
    int n = static_cast<int>(pads.size());
    // The choices form a ring with the keyboard at 0 and the pads at 1..n. With two pads and the
    // second current, a step right gives Wrap(1 + 1 + 1, 3) = 0, the keyboard. A missing gamepad
    // counts as place 0, so stepping right from it reaches the first pad.
    int next = Wrap(CurrentPosition() + 1 + direction, n + 1);
    if (next == 0) {
        worm.inputDevice = 0;
        worm.gamepadName.clear();
        worm.gamepadSerial.clear();
    } else {
        worm.inputDevice = 1;
        worm.gamepadName = pads[next - 1].name;
        worm.gamepadSerial = pads[next - 1].serial;
    }
    menu.UpdateItems(common);
}

bool InputDeviceBehavior::OnChange(Menu& menu, MenuItem&, int direction)
{
    PlayMenuChangeSound(common, direction);
    Step(menu, direction);
    return false;
}

int InputDeviceBehavior::OnEnter(Menu& menu, MenuItem&)
{
    PlayMenuSound(common, NamedSound::MenuSelect);
    Step(menu, 1);
    return -1;
}

void InputDeviceBehavior::OnUpdate(Menu&, MenuItem& item)
{
    if (worm.inputDevice == 0) {
        SetValue(item, "Keyboard");
        return;
    }
    // A chosen pad that is not connected keeps its remembered name on show, cut to 20 characters,
    // rather than falling back to the keyboard.
    int position = CurrentPosition();
    if (position >= 0)
        SetValue(item, frontEnd.ListConnectedGamepads()[position].label);
    else if (worm.gamepadName.empty())
        SetValue(item, "Gamepad (none)");
    else
        SetValue(item, Utf8Prefix(worm.gamepadName, 20));
}

// Keys.

KeyBehavior::KeyBehavior(const Common& common, uint32_t& key, uint32_t& keyEx, uint32_t& gamepadControl,
                         const int& inputDevice, bool useExtended)
    : common(common),
      key(key),
      keyEx(keyEx),
      gamepadControl(gamepadControl),
      inputDevice(inputDevice),
      useExtended(useExtended)
{}

void KeyBehavior::OnUpdate(Menu&, MenuItem& item)
{
    if (inputDevice != 0)
        SetValue(item, GamepadControlName(gamepadControl));
    else
        SetValue(item, KeyCodeName(useExtended ? keyEx : key));
}

WormNameBehavior::WormNameBehavior(const Common& common, WormSettings& worm) : common(common), worm(worm) {}

void WormNameBehavior::OnUpdate(Menu&, MenuItem& item) { SetValue(item, worm.name); }

// Level and setups.

LevelSelectBehavior::LevelSelectBehavior(const Common& common, Settings& settings)
    : common(common),
      settings(settings)
{}

void LevelSelectBehavior::OnUpdate(Menu& menu, MenuItem& item)
{
    // Null in a menu without that item; only the level text is then written.
    MenuItem* regenerate = menu.FindItem(kRegenerateItemId);
    if (settings.randomLevel) {
        SetValue(item, common.T(TextKey::Random2));
        if (regenerate)
            regenerate->text = common.T(TextKey::RegenLevel);
    } else {
        SetValue(item, "\"" + LeafWithoutExtension(settings.levelFile) + "\"");
        if (regenerate)
            regenerate->text = common.T(TextKey::ReloadLevel);
    }
}

OptionsSaveBehavior::OptionsSaveBehavior(const Common& common, const FsNode& settingsNode)
    : common(common),
      settingsNode(settingsNode)
{}

void OptionsSaveBehavior::OnUpdate(Menu&, MenuItem& item)
{
    SetValue(item, settingsNode.IsEmpty() ? std::string() : LeafWithoutExtension(settingsNode.GetPath()));
}

// Profiles.

ProfileSaveBehavior::ProfileSaveBehavior(FrontEnd& frontEnd, const Common& common, WormSettings& worm,
                                         bool saveAs)
    : frontEnd(frontEnd),
      common(common),
      worm(worm),
      saveAs(saveAs)
{}

int ProfileSaveBehavior::OnEnter(Menu& menu, MenuItem&)
{
    PlayMenuSound(common, NamedSound::MenuSelect);
    // The save-as variant writes nothing here: MainMenuState::EnterOnPlayer opens its name box by
    // item id.
    if (!saveAs && !worm.profileNode.IsEmpty()) {
        try {
            // Only the file name is taken from the remembered path, so a profile loaded from
            // elsewhere is still written below the write root.
            FsNode file =
                frontEnd.writeRoot.GetChild("Profiles").GetChild(GetLeafName(worm.profileNode.GetPath()));
            worm.SaveProfile(file);
        } catch (const std::runtime_error& e) {
            LogWarning(std::string("Error saving profile: ") + e.what());
        }
    }
    menu.UpdateItems(common);
    return -1;
}

void ProfileSaveBehavior::OnUpdate(Menu& menu, MenuItem& item)
{
    if (!saveAs)
        menu.SetItemVisible(item.id, !worm.profileNode.IsEmpty());
}

ProfileLoadedBehavior::ProfileLoadedBehavior(const Common& common, WormSettings& worm)
    : common(common),
      worm(worm)
{}

void ProfileLoadedBehavior::OnUpdate(Menu& menu, MenuItem& item)
{
    bool has = !worm.profileNode.IsEmpty();
    SetValue(item, has ? LeafWithoutExtension(worm.profileNode.GetPath()) : std::string());
    menu.SetItemVisible(item.id, has);
}
