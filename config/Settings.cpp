/*
 * Turns settings and worm records into TOML text and back, brings values into range, and hashes
 * the text form. The field templates take archive and record as type parameters, so one list of
 * names serves reading and writing, with const records on the writing side. Reading fills a record
 * in place and sanitizes it last, which also replaces missing worm records. The hashes are taken
 * over written text, so a change to a field list or to how a value is written can change them.
 */
#include "config/Settings.h"

#include <algorithm>
#include <climits>
#include <sstream>

#include <xxhash.h>

#include "config/SettingsToml.h"

using cereal::make_nvp;

namespace {

const char* const kWormTables[kSettingsWormSlots] = {"player1", "player2", "network_player"};

// Starting values that differ by player slot; the network slot repeats those of player 1. The rgb
// components use the 0..255 scale.
struct SlotDefaults {
    std::array<uint32_t, 7> controls;
    std::array<int, 3> rgb;
    int color;
};

const SlotDefaults kSlotDefaults[kSettingsWormSlots] = {
    {{{19, 33, 32, 34, 29, 42, 56}}, {{104, 104, 252}}, 32},
    {{{160, 168, 163, 165, 117, 144, 54}}, {{60, 172, 60}}, 41},
    {{{19, 33, 32, 34, 29, 42, 56}}, {{104, 104, 252}}, 32},
};

// controlsEx has eight entries but only seven defaults exist, so the last one, dig, keeps its
// value: 0 in a newly made record.
void ApplySlotDefaults(WormSettings& worm, int slot)
{
    const SlotDefaults& d = kSlotDefaults[slot];
    worm.controls = d.controls;
    for (int i = 0; i < 7; ++i)
        worm.controlsEx[i] = d.controls[i];
    worm.rgb = d.rgb;
    worm.color = d.color;
}

std::shared_ptr<WormSettings> MakeSlotWorm(int slot)
{
    auto worm = std::make_shared<WormSettings>();
    ApplySlotDefaults(*worm, slot);
    return worm;
}

// Fields shared by the full scalar set and the hashed subset.
template <class Archive, class S> void GameFields(Archive& ar, S& s)
{
    // Names listed here end up in the text HashSettings hashes, so adding one changes the hash of
    // otherwise equal settings. Fields that must not influence it belong in ScalarFields.
    ar(make_nvp("recordReplays", s.recordReplays), make_nvp("loadPowerlevelPalette", s.loadPowerlevelPalette),
       make_nvp("aiFrames", s.aiFrames), make_nvp("aiMutations", s.aiMutations),
       make_nvp("aiTraces", s.aiTraces), make_nvp("aiParallels", s.aiParallels),
       make_nvp("zoneTimeout", s.zoneTimeout), make_nvp("selectBotWeapons", s.selectBotWeapons),
       make_nvp("allowViewingSpawnPoint", s.allowViewingSpawnPoint), make_nvp("tc", s.tc),
       make_nvp("maxBonuses", s.maxBonuses), make_nvp("blood", s.blood), make_nvp("timeToLose", s.timeToLose),
       make_nvp("flagsToWin", s.flagsToWin), make_nvp("gameMode", s.gameMode), make_nvp("shadow", s.shadow),
       make_nvp("loadChange", s.loadChange), make_nvp("namesOnBonuses", s.namesOnBonuses),
       make_nvp("regenerateLevel", s.regenerateLevel), make_nvp("lives", s.lives),
       make_nvp("loadingTime", s.loadingTime), make_nvp("randomLevel", s.randomLevel),
       make_nvp("levelFile", s.levelFile), make_nvp("map", s.map), make_nvp("screenSync", s.screenSync),
       make_nvp("bonusTimeout", s.bonusTimeout), make_nvp("inputDelay", s.inputDelay));
}

// Adds the fields that are saved but not hashed: two records that differ only in fullscreen get
// the same hash.
template <class Archive, class S> void ScalarFields(Archive& ar, S& s)
{
    GameFields(ar, s);
    ar(make_nvp("fullscreen", s.fullscreen), make_nvp("singleScreenReplay", s.singleScreenReplay),
       make_nvp("spectatorWindow", s.spectatorWindow), make_nvp("bloodParticleMax", s.bloodParticleMax),
       make_nvp("maxSpectatorRenderHeight", s.maxSpectatorRenderHeight),
       make_nvp("randomMapWidth", s.randomMapWidth), make_nvp("randomMapHeight", s.randomMapHeight));
}

// Elements are visited in order without names, and their number comes from the array type, not
// from the text. The two archives open a sequence differently, hence the compile-time choice;
// FinishNode closes both.
template <class Archive, class A> void FixedArray(Archive& ar, const char* name, A& values)
{
    ar.SetNextName(name);
    if constexpr (std::is_same_v<Archive, cereal::TomlOutputArchive>)
        ar.StartArray();
    else
        ar.StartNode();
    for (auto& v : values)
        ar(v);
    ar.FinishNode();
}

// Worm fields read and written alike (the colour and its depth are not).
template <class Archive, class W> void WormScalarFields(Archive& ar, W& worm)
{
    ar(make_nvp("name", worm.name), make_nvp("health", worm.health), make_nvp("controller", worm.controller),
       make_nvp("randomName", worm.randomName), make_nvp("color", worm.color),
       make_nvp("inputDevice", worm.inputDevice), make_nvp("gamepadName", worm.gamepadName),
       make_nvp("gamepadSerial", worm.gamepadSerial));
}

template <class Archive, class W> void WormControlFields(Archive& ar, W& worm)
{
    FixedArray(ar, "weapons", worm.weapons);
    FixedArray(ar, "controls", worm.controls);
    FixedArray(ar, "controlsEx", worm.controlsEx);
    FixedArray(ar, "gamepadControls", worm.gamepadControls);
}

// A depth below 8 marks six-bit components: the low six bits are kept and multiplied by 4, so 63
// gives 252 and 64 wraps to 0. From depth 8 on the value is only limited, so 300 gives 255 and -5
// gives 0.
int ClampRgb(int value, int depth)
{
    if (depth < 8)
        value = (value & 0x3F) << 2;
    if (value > 255)
        value = 255;
    if (value < 0)
        value = 0;
    return value;
}

// Both bounds are allowed values. A value outside them takes the fallback, not the nearer bound: a
// health of 20000 becomes the default 100, not 10000.
template <class T> void InRangeOr(T& value, T lo, T hi, T fallback)
{
    if (value < lo || value > hi)
        value = fallback;
}

bool ValidGamepadControl(uint32_t code)
{
    // Buttons 0..25; 100 + 2 * axis (+) or 101 + 2 * axis (-) for six axes.
    return code <= 25 || (code >= 100 && code <= 111);
}

uint64_t Hash(const std::string& text) { return XXH3_64bits(text.data(), text.size()); }

}  // namespace

// The member initializer leaves gamepadControls all 0, which ValidGamepadControl accepts as a
// button. Without this call all eight controls would share that button and sanitizing would not
// notice.
WormSettings::WormSettings() { SetDefaultGamepadControls(); }

// 110 is 100 + 2 * 5, the positive direction of axis 5; the others are buttons.
void WormSettings::SetDefaultGamepadControls() { gamepadControls = {{11, 12, 13, 14, 110, 10, 0, 9}}; }

Settings::Settings()
{
    for (int i = 0; i < kSettingsWormSlots; ++i)
        worms[i] = MakeSlotWorm(i);
}

void LoadSettingsFields(cereal::TomlInputArchive& ar, Settings& settings) { ScalarFields(ar, settings); }

void SaveSettingsFields(cereal::TomlOutputArchive& ar, const Settings& settings)
{
    ScalarFields(ar, settings);
}

void SaveGameSettingsFields(cereal::TomlOutputArchive& ar, const Settings& settings)
{
    GameFields(ar, settings);
    FixedArray(ar, "weapTable", settings.weapTable);
}

void LoadWormSettingsFields(cereal::TomlInputArchive& ar, WormSettings& worm)
{
    WormScalarFields(ar, worm);
    // Text without an rgbDepth key is taken as six-bit colour.
    int depth = 6;
    ar(make_nvp("rgbDepth", depth));
    // Only components present in the file are converted; the others keep their value as it is.
    constexpr int64_t kUnset = INT64_MIN;
    // The marker lies outside the 32-bit range, so no ordinary component equals it. Skipping unset
    // entries matters because worm.rgb is already on the 0..255 scale: converting a kept 104 at
    // depth 6 would turn it into 160.
    std::array<int64_t, 3> rgb{{kUnset, kUnset, kUnset}};
    FixedArray(ar, "rgb", rgb);
    // The casts keep the low 32 bits, so 4294967301 reaches ClampRgb as 5.
    for (int i = 0; i < 3; ++i)
        if (rgb[i] != kUnset)
            worm.rgb[i] =
                ClampRgb(static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(rgb[i]))), depth);
    WormControlFields(ar, worm);
}

void SaveWormSettingsFields(cereal::TomlOutputArchive& ar, const WormSettings& worm)
{
    WormScalarFields(ar, worm);
    // Marks the components as full range, so reading them back leaves 104 at 104 instead of
    // scaling it as six-bit colour.
    ar(make_nvp("rgbDepth", 8));
    FixedArray(ar, "rgb", worm.rgb);
    WormControlFields(ar, worm);
}

// Works on top of what the record already holds; a caller that wants defaults for absent keys has
// to pass a freshly constructed Settings.
void ReadSettingsToml(Settings& settings, const std::string& text, std::vector<std::string>* wrongValues)
{
    cereal::TomlInputArchive ar(text);
    ar.SetNextName("settings");
    ar.StartNode();
    ar(make_nvp("modernColors", settings.modernColors));
    LoadSettingsFields(ar, settings);
    FixedArray(ar, "weapTable", settings.weapTable);
    ar.FinishNode();
    for (int i = 0; i < kSettingsWormSlots; ++i) {
        // The loader below dereferences the pointer, so an empty slot gets a default record first.
        if (!settings.worms[i])
            settings.worms[i] = MakeSlotWorm(i);
        ar.SetNextName(kWormTables[i]);
        ar.StartNode();
        LoadWormSettingsFields(ar, *settings.worms[i]);
        ar.FinishNode();
    }
    SanitizeSettings(settings);
    if (wrongValues)
        *wrongValues = ar.WrongValues();
}

std::string WriteSettingsToml(const Settings& settings)
{
    // The inner scope destroys the archive before the text is taken, so output it completes on
    // destruction is included.
    std::ostringstream out;
    {
        cereal::TomlOutputArchive ar(out);
        ar.SetNextName("settings");
        ar.StartNode();
        ar(make_nvp("version", kSettingsFileVersion), make_nvp("modernColors", settings.modernColors));
        SaveSettingsFields(ar, settings);
        FixedArray(ar, "weapTable", settings.weapTable);
        ar.FinishNode();
        for (int i = 0; i < kSettingsWormSlots; ++i) {
            // An empty slot writes no table.
            if (!settings.worms[i])
                continue;
            ar.SetNextName(kWormTables[i]);
            ar.StartNode();
            SaveWormSettingsFields(ar, *settings.worms[i]);
            ar.FinishNode();
        }
    }
    return out.str();
}

// A profile has its keys at the top level, without a surrounding table. No slot is known here, so
// bad values fall back to the plain defaults.
void ReadWormSettingsToml(WormSettings& worm, const std::string& text)
{
    cereal::TomlInputArchive ar(text);
    LoadWormSettingsFields(ar, worm);
    SanitizeWormSettings(worm);
}

std::string WriteWormSettingsToml(const WormSettings& worm)
{
    std::ostringstream out;
    {
        cereal::TomlOutputArchive ar(out);
        SaveWormSettingsFields(ar, worm);
    }
    return out.str();
}

// The slot decides the fallbacks: a first control of 200 becomes 19 for slot 0 but 0 for slot -1,
// since a plain WormSettings has no key codes.
void SanitizeWormSettings(WormSettings& worm, int slot)
{
    WormSettings d;
    if (slot >= 0 && slot < kSettingsWormSlots)
        ApplySlotDefaults(d, slot);
    InRangeOr(worm.health, 1, 10000, d.health);
    InRangeOr(worm.controller, 0, 2, d.controller);
    InRangeOr(worm.inputDevice, 0, 1, d.inputDevice);
    InRangeOr(worm.color, 0, 255, d.color);
    for (int i = 0; i < 3; ++i)
        InRangeOr(worm.rgb[i], 0, 255, d.rgb[i]);
    // Weapon positions count from 1, so 0 is out of range too and becomes 1.
    for (int i = 0; i < 5; ++i)
        InRangeOr(worm.weapons[i], 1u, static_cast<uint32_t>(kWeapTableSize), d.weapons[i]);
    for (int i = 0; i < 7; ++i)
        InRangeOr(worm.controls[i], 0u, 176u, d.controls[i]);
    for (int i = 0; i < 8; ++i)
        if (!ValidGamepadControl(worm.gamepadControls[i]))
            worm.gamepadControls[i] = d.gamepadControls[i];
}

void SanitizeSettings(Settings& s)
{
    const Settings d;
    InRangeOr(s.aiFrames, 1, 350, d.aiFrames);
    InRangeOr(s.aiMutations, 1, 20, d.aiMutations);
    InRangeOr(s.aiParallels, 1, 16, d.aiParallels);
    InRangeOr(s.zoneTimeout, 10, 3600, d.zoneTimeout);
    InRangeOr(s.selectBotWeapons, 0, 2, d.selectBotWeapons);
    InRangeOr(s.bloodParticleMax, 0, 100000, d.bloodParticleMax);
    InRangeOr(s.maxSpectatorRenderHeight, 0, 4320, d.maxSpectatorRenderHeight);
    InRangeOr(s.maxBonuses, 0, 99, d.maxBonuses);
    // The upper limit of blood is the loaded TC's; only the lower one is known here.
    if (s.blood < 0)
        s.blood = d.blood;
    InRangeOr(s.timeToLose, 60, 3600, d.timeToLose);
    InRangeOr(s.flagsToWin, 1, 999, d.flagsToWin);
    InRangeOr(s.gameMode, 0, 3, d.gameMode);
    InRangeOr(s.lives, 1, 999, d.lives);
    InRangeOr(s.loadingTime, 0, 9999, d.loadingTime);
    InRangeOr(s.randomMapWidth, 1, 4096, d.randomMapWidth);
    InRangeOr(s.randomMapHeight, 1, 4096, d.randomMapHeight);
    // At least one weapon must stay on offer. A table holding only 1 and 2 is reset to all 0,
    // while an invalid entry such as 7 becomes 0 and so already counts as offered.
    bool offered = false;
    for (int& w : s.weapTable) {
        InRangeOr(w, 0, 2, 0);
        offered = offered || w == 0;
    }
    if (!offered)
        s.weapTable.fill(0);
    // After this loop no worm pointer is null.
    for (int i = 0; i < kSettingsWormSlots; ++i) {
        if (!s.worms[i])
            s.worms[i] = MakeSlotWorm(i);
        SanitizeWormSettings(*s.worms[i], i);
    }
}

// std::clamp needs its lower bound not above the upper one, so a negative limit is raised to 0
// first; blood then becomes 0.
void ClampBlood(Settings& settings, int bloodLimit)
{
    settings.blood = std::clamp(settings.blood, 0, std::max(bloodLimit, 0));
}

// Covers neither the worms nor modernColors. The stored hash does not follow later edits, so call
// this again after changing a field.
uint64_t& HashSettings(Settings& settings)
{
    std::ostringstream out;
    {
        cereal::TomlOutputArchive ar(out);
        SaveGameSettingsFields(ar, settings);
    }
    settings.hash = Hash(out.str());
    return settings.hash;
}

// Hashes the whole profile text, so the name and control bindings count as well as health and
// weapons.
uint64_t& HashWormSettings(WormSettings& worm)
{
    worm.hash = Hash(WriteWormSettingsToml(worm));
    return worm.hash;
}
