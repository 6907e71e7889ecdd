/*
 * Provides the save and load functions cereal finds for both records, each pair built on one
 * shared field template so that reading and writing follow the same order. Binary archives ignore
 * the names given to make_nvp, so the sequence of calls and the field types are the format itself.
 * Reordering, inserting or retyping a field makes existing data unreadable or shifts the values
 * after it.
 */
#pragma once
// Binary form of Settings and WormSettings for cereal's binary archives (replays, network).
// Settings carries class version 3; WormSettings has no version. modernColors and the hashes
// are not stored. Loads bring the values into range afterwards.
#include <cstdint>

#include <cereal/cereal.hpp>
#include <cereal/types/memory.hpp>
#include <cereal/types/string.hpp>

#include "config/Settings.h"

// cereal stores this number in the archive and hands it to the Settings save and load, so changing
// it changes the bytes written.
CEREAL_CLASS_VERSION(Settings, 3);

// W is deduced as const when saving. Arrays are stored element by element without a count, so
// their sizes (5, 7, 8 and 8) are part of the format.
template <class Archive, class W> void SerializeWormSettingsFields(Archive& ar, W& w)
{
    using cereal::make_nvp;
    ar(make_nvp("health", w.health), make_nvp("controller", w.controller));
    ar(make_nvp("name", w.name));
    ar(make_nvp("randomName", w.randomName));
    ar(make_nvp("color", w.color));
    ar(make_nvp("rgb0", w.rgb[0]), make_nvp("rgb1", w.rgb[1]), make_nvp("rgb2", w.rgb[2]));
    ar(make_nvp("inputDevice", w.inputDevice));
    ar(make_nvp("gamepadName", w.gamepadName), make_nvp("gamepadSerial", w.gamepadSerial));
    for (auto& v : w.weapons)
        ar(make_nvp("weapon", v));
    for (auto& v : w.controls)
        ar(make_nvp("control", v));
    for (auto& v : w.controlsEx)
        ar(make_nvp("controlEx", v));
    for (auto& v : w.gamepadControls)
        ar(make_nvp("gpControl", v));
}

template <class Archive> void save(Archive& ar, const WormSettings& w) { SerializeWormSettingsFields(ar, w); }

template <class Archive> void load(Archive& ar, WormSettings& w)
{
    w.SetDefaultGamepadControls();
    SerializeWormSettingsFields(ar, w);
    // Runs without a slot, so a control code of 200 becomes 0 here. When the worm belongs to a
    // Settings, the later pass with slot defaults finds 0 in range and keeps it.
    SanitizeWormSettings(w);
}

template <class Archive, class S> void SerializeSettingsFields(Archive& ar, S& s)
{
    using cereal::make_nvp;
    ar(make_nvp("recordReplays", s.recordReplays), make_nvp("loadPowerlevelPalette", s.loadPowerlevelPalette),
       make_nvp("aiFrames", s.aiFrames), make_nvp("aiMutations", s.aiMutations),
       make_nvp("aiTraces", s.aiTraces), make_nvp("aiParallels", s.aiParallels),
       make_nvp("zoneTimeout", s.zoneTimeout), make_nvp("selectBotWeapons", s.selectBotWeapons),
       make_nvp("allowViewingSpawnPoint", s.allowViewingSpawnPoint));
    ar(make_nvp("tc", s.tc));
    ar(make_nvp("fullscreen", s.fullscreen), make_nvp("singleScreenReplay", s.singleScreenReplay),
       make_nvp("spectatorWindow", s.spectatorWindow), make_nvp("bloodParticleMax", s.bloodParticleMax));
    ar(make_nvp("maxBonuses", s.maxBonuses), make_nvp("blood", s.blood), make_nvp("timeToLose", s.timeToLose),
       make_nvp("flagsToWin", s.flagsToWin), make_nvp("gameMode", s.gameMode));
    ar(make_nvp("shadow", s.shadow), make_nvp("loadChange", s.loadChange),
       make_nvp("namesOnBonuses", s.namesOnBonuses), make_nvp("regenerateLevel", s.regenerateLevel),
       make_nvp("lives", s.lives), make_nvp("loadingTime", s.loadingTime),
       make_nvp("randomLevel", s.randomLevel));
    ar(make_nvp("levelFile", s.levelFile));
    ar(make_nvp("map", s.map), make_nvp("screenSync", s.screenSync));
    ar(make_nvp("bonusTimeout", s.bonusTimeout), make_nvp("inputDelay", s.inputDelay),
       make_nvp("randomMapWidth", s.randomMapWidth), make_nvp("randomMapHeight", s.randomMapHeight));
    ar(make_nvp("maxSpectatorRenderHeight", s.maxSpectatorRenderHeight));
    for (auto& v : s.weapTable)
        ar(make_nvp("weap", v));
    // cereal's shared_ptr support records null pointers as such and writes a record shared by two
    // slots only once, restoring the sharing on load.
    ar(make_nvp("worm0", s.worms[0]), make_nvp("worm1", s.worms[1]), make_nvp("worm2", s.worms[2]));
}

template <class Archive> void save(Archive& ar, const Settings& s, std::uint32_t /*version*/)
{
    SerializeSettingsFields(ar, s);
}

// modernColors and hash keep whatever the target held before. A worm stored as null is replaced by
// its slot's default record in SanitizeSettings.
template <class Archive> void load(Archive& ar, Settings& s, std::uint32_t /*version*/)
{
    SerializeSettingsFields(ar, s);
    SanitizeSettings(s);
}
