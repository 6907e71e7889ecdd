#pragma once
// Match and program settings, per-player worm settings, their TOML files and hashes.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fs/FileSystem.h"

struct WormSettings {
    WormSettings();

    // Key codes that play maps to the worm's controls: up, down, left, right, fire, change, jump, dig.
    std::array<uint32_t, 8> controlsEx{};
    std::array<uint32_t, 8> gamepadControls{};
    int inputDevice = 0;  // 0 keyboard, 1 gamepad
    std::string gamepadName;
    std::string gamepadSerial;
    int health = 100;
    int controller = 0;  // 0 human, 1 CPU, 2 AI
    // Keyboard key codes: up, down, left, right, fire, change, jump.
    std::array<uint32_t, 7> controls{};
    std::array<uint32_t, 5> weapons{{1, 1, 1, 1, 1}};  // 1-based positions in the TC's weapon order
    std::string name;
    std::array<int, 3> rgb{{104, 104, 248}};
    bool randomName = true;
    int color = 0;  // palette index of the worm's colour ramp
    // The profile file last loaded from or saved to; empty when none. Not stored in any file.
    FsNode profileNode;
    uint64_t hash = 0;

    void SetDefaultGamepadControls();

    // Loads the profile's keys into this record, keeping `color`. A profile that does not load
    // changes nothing (nor the profile node): false, the failure logged and in `error`.
    bool LoadProfile(const FsNode& node, std::string* error = nullptr);
    // Saves this record as a profile; failures are logged.
    void SaveProfile(const FsNode& node);
};

constexpr int kSettingsWormSlots = 3;
constexpr int kWeapTableSize = 40;
constexpr int kSettingsFileVersion = 6;

struct Settings {
    Settings();

    bool recordReplays = true;
    bool loadPowerlevelPalette = true;
    int aiFrames = 140;
    int aiMutations = 2;
    bool aiTraces = false;
    int aiParallels = 3;
    int zoneTimeout = 30;
    int selectBotWeapons = 1;  // 0 random, 1 pick, 2 keep
    bool allowViewingSpawnPoint = false;
    std::string tc = "quarndell";
    bool fullscreen = false;
    bool singleScreenReplay = false;
    bool spectatorWindow = false;
    int bloodParticleMax = 700;
    bool modernColors = false;
    int maxSpectatorRenderHeight = 1080;
    // Per weapon index: 0 offered in the weapon menu, 1 only as a bonus, 2 banned.
    std::array<int, kWeapTableSize> weapTable{};
    int maxBonuses = 4;
    int blood = 100;
    int timeToLose = 600;
    int flagsToWin = 20;
    int gameMode = 0;
    bool shadow = true;
    bool loadChange = true;
    bool namesOnBonuses = false;
    bool regenerateLevel = false;
    int lives = 15;
    int loadingTime = 100;
    bool randomLevel = true;
    std::string levelFile;
    bool map = true;
    bool screenSync = true;
    int bonusTimeout = 0;
    int inputDelay = 1;
    int randomMapWidth = 504;
    int randomMapHeight = 350;
    // Player 1, player 2, network player.
    std::array<std::shared_ptr<WormSettings>, kSettingsWormSlots> worms;
    uint64_t hash = 0;

    // Reads the node's TOML text into `target`; false on any failure, with its reason in
    // `error` when given. Values of a wrong type are left out, listed in `wrongValues`.
    static bool Load(Settings& target, const FsNode& node, std::string* error = nullptr,
                     std::vector<std::string>* wrongValues = nullptr);
    // Writes the settings to the node; throws std::runtime_error on failure.
    static void Save(const Settings& settings, const FsNode& node);
};

// What start-up found in its settings file.
struct StartupSettingsReport {
    std::string path;                      // the file as found
    std::string error;                     // why it did not load; empty when it loaded
    std::vector<std::string> wrongValues;  // "key = value" of values left out for their type
    std::string keptAs;                    // where the original was copied; empty when not
    std::string keepError;                 // why it could not be copied
};

// Start-up: reads "Setups"/"tovak.cfg" under the read root into `target` (reset to defaults
// first). When that fails, `target` is reset to defaults and saved at once to the same place
// under the write root. A file that exists but does not load, or holds values of a wrong type,
// is first copied beside as "tovak.cfg.bad" (or the next free "tovak.cfg.bad.N"), and a warning
// names it and the problem. Returns whether the file loaded. Errors from saving the defaults
// propagate.
bool LoadStartupSettings(Settings& target, const FsNode& readRoot, const FsNode& writeRoot,
                         StartupSettingsReport* report = nullptr);
// Saves to "Setups"/"tovak.cfg" under the write root.
void SaveStartupSettings(const Settings& settings, const FsNode& writeRoot);

// Text forms. ReadSettingsToml throws cereal::TomlParseError on invalid TOML; values of a wrong
// type keep the field and are listed in `wrongValues` ("key = value").
void ReadSettingsToml(Settings& settings, const std::string& text,
                      std::vector<std::string>* wrongValues = nullptr);
std::string WriteSettingsToml(const Settings& settings);
void ReadWormSettingsToml(WormSettings& worm, const std::string& text);
std::string WriteWormSettingsToml(const WormSettings& worm);

// Brings leniently loaded values into range; out-of-range values take their defaults.
// Applied by every load (TOML and binary); callers that fill fields by hand may call it too.
void SanitizeWormSettings(WormSettings& worm, int slot = -1);  // slot -1: plain defaults
void SanitizeSettings(Settings& settings);
// Brings `blood` into 0..bloodLimit, the TC's BloodLimit. Called wherever settings meet a TC:
// start-up, a loaded setup, a TC change, a replay's settings and a network match's start.
void ClampBlood(Settings& settings, int bloodLimit);

// XXH3-64 of the TOML text of the match-shaping fields / of the worm's keys; stored and returned.
uint64_t& HashSettings(Settings& settings);
uint64_t& HashWormSettings(WormSettings& worm);
