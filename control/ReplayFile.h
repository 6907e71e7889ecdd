#pragma once
// Replay files (".trp" in "Replays"): one zlib stream holding
//   "TRPF", version byte 9, Game blob, one record per frame, end byte 0x83.
// A blob is a 4-byte big-endian length and that many bytes of a binary record (GameRecord.h).
// A frame record is: optional 0x81 + Settings blob; optional 0x82 + 4-byte worm index +
// WormSettings blob (any number); then 0x80 (no control changed) or one XOR byte per worm
// (previous ^ current controls, bits 0..6); then, when the frame counter is a multiple of 1050,
// the 4-byte big-endian Game checksum taken before the frame is simulated.
//
// A replay file is outside input: the reader bounds the decompressed size, every blob length
// against the bytes left and every worm index against the Game, and raises
//   io::EndOfStream   for data that ends inside a record,
//   io::StreamError   for damaged compressed data,
//   io::ArchiveCheckError for everything that fails a check.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "control/ReplayRecorder.h"
#include "game/GameRecord.h"
#include "io/Compress.h"
#include "io/Stream.h"

class FsNode;
class Game;
class SoundPlayer;
class Worm;
struct Common;
struct Settings;
struct WormSettings;

inline constexpr char kReplayMagic[4] = {'T', 'R', 'P', 'F'};
inline constexpr int kReplayVersion = 9;
inline constexpr int kReplayChecksumInterval = 1050;
inline constexpr uint8_t kReplayNoChange = 0x80;
inline constexpr uint8_t kReplaySettings = 0x81;
inline constexpr uint8_t kReplayWormSettings = 0x82;
inline constexpr uint8_t kReplayEnd = 0x83;
// Largest decompressed replay read: room for the Game of a 4096x4096 level with every layer
// and hours of frames.
inline constexpr uint64_t kMaxReplayBytes = 256ull << 20;
// Largest Game blob: a 4096x4096 level with every layer and all ramps, and room for the rest.
inline constexpr uint64_t kMaxReplayGameBytes =
    4096ull * 4096ull * 7ull + kMaxRecordRamps * (kMaxRecordRampColors * 4 + 17) + (1ull << 20);
// Most frame records read after the Game blob: some 60 hours of a two-player match.
inline constexpr uint64_t kMaxReplayFrameBytes = 32ull << 20;

// Blobs. Reading raises io::EndOfStream when the data ends inside the blob and
// io::ArchiveCheckError for a record that fails its checks.
void WriteGameBlob(io::Writer& writer, const Game& game);
void WriteSettingsBlob(io::Writer& writer, const Settings& settings);
void WriteWormSettingsBlob(io::Writer& writer, const WormSettings& worm);
void ReadGameBlob(io::Reader& reader, Game& game);
void ReadSettingsBlob(io::Reader& reader, Settings& settings);
void ReadWormSettingsBlob(io::Reader& reader, WormSettings& worm);

// Records a match. WriteHeader once before the match starts, then WriteFrame once per frame
// after the worms' controls are set and before Game::ProcessFrame. The end byte and the end of
// the compressed stream are written by Close or the destructor; the file is complete only then.
// After a failed write every later call raises again and the destructor drops the file quietly.
class ReplayWriter final : public ReplayRecorder {
public:
    explicit ReplayWriter(std::unique_ptr<io::Writer> file);
    ~ReplayWriter() override;
    ReplayWriter(const ReplayWriter&) = delete;
    ReplayWriter& operator=(const ReplayWriter&) = delete;

    void WriteHeader(Game& game);
    void WriteFrame() override;
    void RememberSettings() override;
    void DetectSettingsChanges() override;
    // The end byte, the end of the stream and the file's close; raises on failure.
    void Close();

    // Every this many frames (about 5 s of play) what is recorded goes out to the file, so a
    // program that dies leaves a replay that plays up to there.
    static constexpr int kFlushEveryFrames = 350;

    bool Failed() const { return failed; }

private:
    struct WormEntry {
        uint64_t hash = 0;
        bool changed = true;
    };
    class Latch;
    void Send(const std::vector<uint8_t>& bytes);
    void CheckUsable() const;
    void FlushStream();

    Game* game = nullptr;
    std::unique_ptr<io::DeflateWriter> writer;
    Latch* latch = nullptr;  // between `writer` and the file, owned by `writer`
    bool settingsChanged = true;
    uint64_t settingsHash = 0;
    // Looked up through the Game's worm list, never dereferenced from here.
    std::map<const Worm*, WormEntry> wormHashes;
    std::vector<uint8_t> frame;  // the record being assembled
    bool failed = false;
    bool closed = false;
    int framesSinceFlush = 0;
};

// Plays a replay file. The constructor decompresses the whole file into memory and closes it;
// more than `maxBytes` decompressed, a Game blob over kMaxReplayGameBytes or more than
// kMaxReplayFrameBytes after it raises io::ArchiveCheckError "Replay is too large". A stream
// that is no replay of a version this reader reads is kept only up to its header.
class ReplayReader {
public:
    explicit ReplayReader(std::unique_ptr<io::Reader> file, uint64_t maxBytes = kMaxReplayBytes);
    ReplayReader(const ReplayReader&) = delete;
    ReplayReader& operator=(const ReplayReader&) = delete;

    // The starting Game, the global sound owner, over `common` and `soundPlayer`. Raises
    // io::ArchiveCheckError "File does not appear to be a replay" / "Replay version is too
    // recent", and the errors of the Game blob. The caller then sets `game`.
    std::unique_ptr<Game> ReadHeader(std::shared_ptr<Common> common,
                                     std::shared_ptr<SoundPlayer> soundPlayer);

    // Called with the Game after a frame's records changed its settings (to rebuild palettes).
    using SettingsChangedFn = std::function<void(Game&)>;
    // Sets the worms' controls of the next frame and checks the checksum; false at the end byte.
    bool ReadFrame(const SettingsChangedFn& onSettingsChanged = {});

    uint64_t Tell() const { return reader.Tell(); }
    void Seek(uint64_t position) { reader.Seek(position); }
    uint64_t Size() const { return data.size(); }

    Game* game = nullptr;
    int version = kReplayVersion;

private:
    std::span<const uint8_t> TakeBlob();
    uint32_t GetU32();
    void ConvertOldColors(WormSettings& worm) const;

    std::vector<uint8_t> data;
    io::MemReader reader;
};

// Opens "Replays"/`fileName` under `writeRoot` and writes the header from `game`. Raises
// std::runtime_error ("Could not write " + path, "Invalid name: ...", stream errors). Null when
// there is no write root. The file appears complete when the recorder is destroyed.
std::unique_ptr<ReplayRecorder> MakeReplayRecorder(const FsNode& writeRoot, const std::string& fileName,
                                                   Game& game);
