#pragma once
// The key sets of the settings file, setups and worm profiles, through the TOML archives.
#include "config/Settings.h"
#include "config/TomlArchive.h"

// The 34 scalar keys of table "settings" (all but modernColors and weapTable).
void LoadSettingsFields(cereal::TomlInputArchive& ar, Settings& settings);
void SaveSettingsFields(cereal::TomlOutputArchive& ar, const Settings& settings);
// Only the fields that shape a match (the hashed subset, weapTable included).
void SaveGameSettingsFields(cereal::TomlOutputArchive& ar, const Settings& settings);
// The keys of a player table or profile; rgb without rgbDepth 8 is read as 6-bit.
void LoadWormSettingsFields(cereal::TomlInputArchive& ar, WormSettings& worm);
void SaveWormSettingsFields(cereal::TomlOutputArchive& ar, const WormSettings& worm);
