#pragma once
// What one menu item shows and how it reacts to Enter and Left/Right. A menu makes a fresh
// behaviour for one call; behaviours hold references to the edited values, never copies.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "fs/FileSystem.h"

class FrontEnd;
class Menu;
struct Common;
struct MenuItem;
struct Settings;
struct WormSettings;

class ItemBehavior {
public:
    virtual ~ItemBehavior();
    // Left (-1) or Right (+1). True lets a held key repeat; false makes the screen release it.
    virtual bool OnChange(Menu& menu, MenuItem& item, int direction);
    // A main-menu result id, -1 for none (then the screen acts on the item's id).
    virtual int OnEnter(Menu& menu, MenuItem& item);
    // Writes the item's value text from the setting.
    virtual void OnUpdate(Menu& menu, MenuItem& item);
};

// Menu sounds through the current SoundPlayer: the TC's named sound of the slot, unless muted
// or the TC has none.
void PlayMenuSound(const Common& common, int namedSound);
// MenuMoveUp for a positive direction, MenuMoveDown otherwise.
void PlayMenuChangeSound(const Common& common, int direction);

// A press of a key by scancode, a keyboard player's control or a gamepad button (D-pad buttons
// also by the stick), each -1 for none; every latch asked about is consumed.
bool MenuInputPressed(FrontEnd& frontEnd, int scancode, int control, int padButton);

// Key names: the key table for 0..176, "" for 177..511, "J<n>_<m>" from 512 on.
std::string KeyCodeName(uint32_t code);
// Gamepad binding names: buttons, "Btn<n>", stick and trigger directions ("LX+", "A7-").
std::string GamepadControlName(uint32_t code);

class BooleanSwitchBehavior : public ItemBehavior {
public:
    using Setter = std::function<void(bool)>;
    // Without a setter the new value is stored into `value`.
    BooleanSwitchBehavior(const Common& common, bool& value, Setter setter = {});
    bool OnChange(Menu& menu, MenuItem& item, int direction) override;
    int OnEnter(Menu& menu, MenuItem& item) override;
    void OnUpdate(Menu& menu, MenuItem& item) override;

private:
    void Set(bool on);
    const Common& common;
    bool& value;
    Setter setter;
};

// Enumerations that wrap at both ends; a change refreshes every item of the menu.
class EnumBehavior : public ItemBehavior {
public:
    EnumBehavior(const Common& common, int min, int max, bool locked);
    bool OnChange(Menu& menu, MenuItem& item, int direction) override;
    int OnEnter(Menu& menu, MenuItem& item) override;

protected:
    virtual int Get() const = 0;
    virtual void Store(int v) = 0;
    void Step(Menu& menu, int direction);

    const Common& common;
    int min, max;
    bool locked;
};

class ArrayEnumBehavior : public EnumBehavior {
public:
    ArrayEnumBehavior(const Common& common, int& value, int min, int max, std::span<const std::string> names,
                      bool locked = false);
    void OnUpdate(Menu& menu, MenuItem& item) override;

protected:
    int Get() const override { return value; }
    void Store(int v) override { value = v; }

private:
    int& value;
    std::span<const std::string> names;
};

// A 1-based position in the TC's weapon order.
class WeaponEnumBehavior : public EnumBehavior {
public:
    WeaponEnumBehavior(const Common& common, uint32_t& value);
    void OnUpdate(Menu& menu, MenuItem& item) override;

protected:
    int Get() const override { return static_cast<int>(value); }
    void Store(int v) override { value = static_cast<uint32_t>(v); }

private:
    uint32_t& value;
};

class IntegerBehavior : public ItemBehavior {
public:
    // The value is shown and typed divided by `scale`; a held key steps every `repeatDivisor`
    // frames of the front end's menu palette counter.
    IntegerBehavior(FrontEnd& frontEnd, const Common& common, int& value, int min, int max, int step = 1,
                    int repeatDivisor = 5, int scale = 1, bool percent = false, bool typing = false);
    bool OnChange(Menu& menu, MenuItem& item, int direction) override;
    int OnEnter(Menu& menu, MenuItem& item) override;
    void OnUpdate(Menu& menu, MenuItem& item) override;

    // The value text (and "%" with the percent flag).
    virtual std::string ValueText() const;

protected:
    FrontEnd& frontEnd;
    const Common& common;
    int& value;
    int min, max, step, repeatDivisor, scale;
    bool percent, typing;
};

// Seconds shown as minutes and seconds, or with the frames flag a frame count as a time.
class TimeBehavior : public IntegerBehavior {
public:
    TimeBehavior(FrontEnd& frontEnd, const Common& common, int& value, int min, int max, int step,
                 bool frames = false, int repeatDivisor = 5);
    std::string ValueText() const override;

private:
    bool frames;
};

// Keyboard or one of the connected gamepads, remembered by name and serial.
class InputDeviceBehavior : public ItemBehavior {
public:
    InputDeviceBehavior(FrontEnd& frontEnd, const Common& common, WormSettings& worm);
    bool OnChange(Menu& menu, MenuItem& item, int direction) override;
    int OnEnter(Menu& menu, MenuItem& item) override;
    void OnUpdate(Menu& menu, MenuItem& item) override;

private:
    void Step(Menu& menu, int direction);
    int CurrentPosition() const;
    FrontEnd& frontEnd;
    const Common& common;
    WormSettings& worm;
};

class KeyBehavior : public ItemBehavior {
public:
    KeyBehavior(const Common& common, uint32_t& key, uint32_t& keyEx, uint32_t& gamepadControl,
                const int& inputDevice, bool useExtended);
    void OnUpdate(Menu& menu, MenuItem& item) override;

private:
    const Common& common;
    uint32_t& key;
    uint32_t& keyEx;
    uint32_t& gamepadControl;
    const int& inputDevice;
    bool useExtended;
};

class WormNameBehavior : public ItemBehavior {
public:
    WormNameBehavior(const Common& common, WormSettings& worm);
    void OnUpdate(Menu& menu, MenuItem& item) override;

private:
    const Common& common;
    WormSettings& worm;
};

// The level choice; also relabels the menu's item 14 (regenerate or reload level).
class LevelSelectBehavior : public ItemBehavior {
public:
    static constexpr int kRegenerateItemId = 14;
    LevelSelectBehavior(const Common& common, Settings& settings);
    void OnUpdate(Menu& menu, MenuItem& item) override;

private:
    const Common& common;
    Settings& settings;
};

// Shows the name of the settings file last loaded or saved.
class OptionsSaveBehavior : public ItemBehavior {
public:
    OptionsSaveBehavior(const Common& common, const FsNode& settingsNode);
    void OnUpdate(Menu& menu, MenuItem& item) override;

private:
    const Common& common;
    const FsNode& settingsNode;
};

class OptionsSelectBehavior : public ItemBehavior {
public:
    explicit OptionsSelectBehavior(const Common&) {}
};

class WeaponOptionsBehavior : public ItemBehavior {
public:
    explicit WeaponOptionsBehavior(const Common&) {}
};

class ProfileLoadBehavior : public ItemBehavior {
public:
    explicit ProfileLoadBehavior(const Common&) {}
};

// Without the save-as flag: saves to the remembered profile's file name in "Profiles" under
// the write root, and is shown only while the worm remembers a profile.
class ProfileSaveBehavior : public ItemBehavior {
public:
    ProfileSaveBehavior(FrontEnd& frontEnd, const Common& common, WormSettings& worm, bool saveAs);
    int OnEnter(Menu& menu, MenuItem& item) override;
    void OnUpdate(Menu& menu, MenuItem& item) override;

private:
    FrontEnd& frontEnd;
    const Common& common;
    WormSettings& worm;
    bool saveAs;
};

class ProfileLoadedBehavior : public ItemBehavior {
public:
    ProfileLoadedBehavior(const Common& common, WormSettings& worm);
    void OnUpdate(Menu& menu, MenuItem& item) override;

private:
    const Common& common;
    WormSettings& worm;
};
