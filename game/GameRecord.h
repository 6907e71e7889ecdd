#pragma once
// The binary form of a whole Game at match start (replay files, network sync) and of Settings and
// WormSettings (replay blobs). Written through cereal's portable binary archive, so the bytes
// begin with its endianness flag and follow its framing: 64-bit size tags, shared-pointer ids
// (the high bit marks a first appearance), the Settings class version 3.
//
// Reading takes the whole record as bytes and checks everything before it allocates or indexes:
// sizes against the bytes left, the level 1..4096 each way with every layer empty or exactly
// width x height, worm and view counts, every index the simulation or drawing uses, pointer ids
// (known, of the right type, never null) and string lengths. A record that fails raises
// io::ArchiveCheckError and leaves the target untouched. A bad random-state text raises
// std::runtime_error("input stream corrupted").
//
// For other engineers:
//  - io::ArchiveCheckError is defined here (game sits below control and net, which catch it).
//  - `replayVersion` is the per-thread record version (9 normally); the replay reader sets it to
//    the file's version while it reads the Game blob. Versions below 8 carry no true-colour
//    layers, below 9 no ramps.
//  - Worm fields are read and written here directly; nothing is needed from Worm or Viewport.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

class Game;
struct Settings;
struct WormSettings;

namespace io {
// Replay or record data that fails a check.
class ArchiveCheckError : public std::runtime_error {
public:
    explicit ArchiveCheckError(const std::string& text) : std::runtime_error(text) {}
};
}  // namespace io

inline constexpr int kGameRecordVersion = 9;
extern thread_local int replayVersion;

// Limits a record must keep.
inline constexpr uint64_t kMaxRecordWorms = 16;
inline constexpr uint64_t kMaxRecordViews = 8;
inline constexpr uint64_t kMaxRecordString = 4096;
inline constexpr uint64_t kMaxRecordRamps = 255;
inline constexpr uint64_t kMaxRecordRampColors = 4096;

// The Game record of the current replayVersion.
std::vector<uint8_t> SaveGameRecord(const Game& game);
// Reads a Game record into a Game made for the TC in use (its Common must be the one the record
// was written with): settings, counters, generator, worms, player views (spectator views are
// dropped) and level. Bytes after the record are ignored; returns their count.
uint64_t LoadGameRecord(std::span<const uint8_t> record, Game& game);

// One Settings object (with its three worm slots) / one WormSettings object.
std::vector<uint8_t> SaveSettingsRecord(const Settings& settings);
// Existing worm-slot records of `settings` are filled in place, so worms sharing them see the
// new values.
void LoadSettingsRecord(std::span<const uint8_t> record, Settings& settings);
std::vector<uint8_t> SaveWormSettingsRecord(const WormSettings& worm);
void LoadWormSettingsRecord(std::span<const uint8_t> record, WormSettings& worm);
