/*
 * Stores a match as a deflated stream and reads it back: magic, version byte and a length-prefixed
 * Game blob, then for each frame optional settings records, the control changes and, at a fixed
 * interval, a checksum. WriteHeader has to come before WriteFrame, and on the other side
 * ReadHeader builds the Game that the caller must hand to the reader's game pointer before
 * ReadFrame. Controls are stored as differences from the previous ones, so both sides must step
 * the same Game in the same order. ReadFrame mirrors WriteFrame byte for byte; a change to one
 * needs the matching change in the other.
 */
#include "control/ReplayFile.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "config/Settings.h"
#include "fs/FileSystem.h"
#include "game/Game.h"
#include "game/SoundPlayer.h"
#include "game/Worm.h"
#include "io/Strings.h"
#include "tc/Common.h"

namespace {

// Most significant byte first: 258 becomes 0, 0, 1, 2, and GetU32From shifts the bytes back
// together in that order.
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void AppendBlob(std::vector<uint8_t>& out, const std::vector<uint8_t>& record)
{
    // The length prefix has 32 bits; a longer record would have its size cut by the cast below and
    // no longer match its data.
    if (record.size() > UINT32_MAX)
        throw io::StreamError("record too large");
    PutU32(out, uint32_t(record.size()));
    out.insert(out.end(), record.begin(), record.end());
}

void WriteBlob(io::Writer& writer, const std::vector<uint8_t>& record)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(record.size() + 4);
    AppendBlob(bytes, record);
    writer.Write(bytes.data(), bytes.size());
}

uint32_t GetU32From(io::Reader& reader)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | uint32_t(reader.Get());
    return v;
}

// The blob's bytes, taken as they arrive so that a length the data does not back allocates
// nothing beyond what was read.
std::vector<uint8_t> ReadBlob(io::Reader& reader)
{
    uint32_t length = GetU32From(reader);
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    while (bytes.size() < length) {
        // TryRead may deliver less than asked, so the loop goes by what arrived. A 5000-byte blob
        // asks for 4096 bytes and then, if all came, for 904.
        uint64_t want = std::min<uint64_t>(sizeof chunk, length - bytes.size());
        uint64_t got = reader.TryRead(chunk, want);
        if (got == 0)
            throw io::EndOfStream();
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

// Sets the thread's record version for the duration of a Game load.
class VersionScope {
public:
    explicit VersionScope(int v) { replayVersion = v; }
    // Puts back the default and not the value found on entry, so these scopes must not be nested.
    // It also runs when a load throws.
    ~VersionScope() { replayVersion = kGameRecordVersion; }
    VersionScope(const VersionScope&) = delete;
    VersionScope& operator=(const VersionScope&) = delete;
};

}  // namespace

// Writes that have failed once keep failing, and the finishing writes of a broken file are
// dropped instead of being reported a second time.
class ReplayWriter::Latch final : public io::Writer {
public:
    explicit Latch(std::unique_ptr<io::Writer> inner) : inner(std::move(inner)) {}

    void Write(const void* buffer, uint64_t n) override
    {
        Guard([&] { inner->Write(buffer, n); });
    }
    void Put(uint8_t byte) override
    {
        Guard([&] { inner->Put(byte); });
    }
    void Flush() override
    {
        // A flush on a broken file returns without an error, whether or not quiet is set.
        if (!broken)
            inner->Flush();
    }
    void Close() override
    {
        Guard([&] { inner->Close(); });
    }

    bool broken = false;
    bool quiet = false;  // once broken and given up: everything is a no-op

private:
    // The first failure passes on its own exception and sets broken. Later calls no longer reach
    // the inner writer: they throw "write failed", or do nothing once quiet is set.
    template <class F> void Guard(F&& f)
    {
        if (broken) {
            if (quiet)
                return;
            throw io::StreamError("write failed");
        }
        try {
            f();
        } catch (...) {
            broken = true;
            throw;
        }
    }

    std::unique_ptr<io::Writer> inner;
};

// ---------------------------------------------------------------- blobs

void WriteGameBlob(io::Writer& writer, const Game& game) { WriteBlob(writer, SaveGameRecord(game)); }

void WriteSettingsBlob(io::Writer& writer, const Settings& settings)
{
    WriteBlob(writer, SaveSettingsRecord(settings));
}

void WriteWormSettingsBlob(io::Writer& writer, const WormSettings& worm)
{
    WriteBlob(writer, SaveWormSettingsRecord(worm));
}

// The blob is taken from the stream whole before it is parsed, so the reader stands behind it even
// if the loader uses fewer bytes.
void ReadGameBlob(io::Reader& reader, Game& game) { LoadGameRecord(ReadBlob(reader), game); }

void ReadSettingsBlob(io::Reader& reader, Settings& settings)
{
    LoadSettingsRecord(ReadBlob(reader), settings);
}

void ReadWormSettingsBlob(io::Reader& reader, WormSettings& worm)
{
    LoadWormSettingsRecord(ReadBlob(reader), worm);
}

// ---------------------------------------------------------------- writer

ReplayWriter::ReplayWriter(std::unique_ptr<io::Writer> file)
{
    auto inner = std::make_unique<Latch>(std::move(file));
    // Ownership moves into the deflate writer on the next line. The raw pointer stays valid as
    // long as writer does, which is why the destructor uses it before resetting writer.
    latch = inner.get();
    writer = std::make_unique<io::DeflateWriter>(std::move(inner));
}

ReplayWriter::~ReplayWriter()
{
    if (!failed && !closed) {
        try {
            Close();
        } catch (const std::exception& e) {
            LogWarning(std::string("Error finishing replay: ") + e.what());
        }
    }
    // Whatever is left of a broken file is dropped without further reports.
    latch->broken = latch->quiet = true;
    writer.reset();
}

void ReplayWriter::CheckUsable() const
{
    // Tested first, so a recording that broke while being closed reports the failed write and not
    // the finish.
    if (failed)
        throw io::StreamError("write failed");
    if (closed)
        throw io::StreamError("write after finish");
}

void ReplayWriter::Send(const std::vector<uint8_t>& bytes)
{
    CheckUsable();
    try {
        writer->Write(bytes.data(), bytes.size());
    } catch (...) {
        // Part of the bytes may already be in the stream, so no later record could be placed
        // correctly; the flag stays set for good.
        failed = true;
        throw;
    }
}

void ReplayWriter::WriteHeader(Game& g)
{
    std::vector<uint8_t> bytes(std::begin(kReplayMagic), std::end(kReplayMagic));
    bytes.push_back(uint8_t(kReplayVersion));
    std::vector<uint8_t> record;
    {
        VersionScope scope(kReplayVersion);
        record = SaveGameRecord(g);
    }
    AppendBlob(bytes, record);
    Send(bytes);

    // The header has just stored the present settings, so their hashes become the baseline for
    // DetectSettingsChanges.
    settingsChanged = false;
    for (const auto& worm : g.worms) {
        WormEntry& entry = wormHashes[worm.get()];
        entry.changed = false;
        entry.hash = worm->settings ? HashWormSettings(*worm->settings) : 0;
    }
    settingsHash = HashSettings(*g.settings);
    // Not owned: WriteFrame and the settings checks read through this pointer, so the Game must
    // outlive their use.
    game = &g;
}

void ReplayWriter::WriteFrame()
{
    CheckUsable();
    if (!game)
        throw io::StreamError("replay header not written");
    Game& g = *game;
    // The frame is built completely before it is sent, so an exception while building it leaves
    // the stream at a frame boundary.
    frame.clear();
    if (settingsChanged) {
        frame.push_back(kReplaySettings);
        AppendBlob(frame, SaveSettingsRecord(*g.settings));
        settingsChanged = false;
    }
    // From four worms on, a frame without control changes takes one marker byte instead of one
    // byte per worm. ReadFrame tells the forms apart by the first byte, not by the worm count.
    if (g.worms.size() > 3) {
        bool anyChanged = false;
        for (size_t i = 0; i < g.worms.size(); ++i) {
            const Worm& w = *g.worms[i];
            // A worm that was not there when the header was written starts as changed, so its
            // settings, if it has them, go out ahead of its first controls.
            auto [it, added] = wormHashes.try_emplace(&w);
            if (added)
                it->second = WormEntry{0, true};
            if (it->second.changed && w.settings) {
                frame.push_back(kReplayWormSettings);
                PutU32(frame, uint32_t(i));
                AppendBlob(frame, SaveWormSettingsRecord(*w.settings));
            }
            it->second.changed = false;
            if (((w.controlStates ^ w.prevControlStates) & 0x7Fu) != 0)
                anyChanged = true;
        }
        if (!anyChanged)
            frame.push_back(kReplayNoChange);
        else
            for (const auto& w : g.worms)
                frame.push_back(uint8_t((w->prevControlStates ^ w->controlStates) & 0x7Fu));
    } else {
        // The mask keeps bit 7 clear. The first worm's byte also serves as the frame's header
        // byte, and ReadFrame rejects one with that bit set unless it is a known marker.
        for (const auto& w : g.worms)
            frame.push_back(uint8_t((w->prevControlStates ^ w->controlStates) & 0x7Fu));
    }
    // Computed with this frame's controls and settings in place but before the frame is simulated;
    // ReadFrame compares at the same point.
    if (g.frameCount % kReplayChecksumInterval == 0)
        PutU32(frame, g.ComputeChecksum());
    Send(frame);
    // Flushing after a complete frame means that a file cut off later ends, as far as it was
    // flushed, between two frames, which ReadFrame accepts as an ending.
    if (++framesSinceFlush >= kFlushEveryFrames)
        FlushStream();
}

void ReplayWriter::FlushStream()
{
    framesSinceFlush = 0;
    try {
        writer->SyncFlush();
    } catch (...) {
        failed = true;
        throw;
    }
}

// Makes the present settings the new baseline without marking anything changed. Flags already
// raised stay, so a pending record is still written.
void ReplayWriter::RememberSettings()
{
    if (!game)
        return;
    for (const auto& worm : game->worms) {
        auto it = wormHashes.find(worm.get());
        if (it != wormHashes.end() && worm->settings)
            it->second.hash = HashWormSettings(*worm->settings);
    }
    settingsHash = HashSettings(*game->settings);
}

// Raises flags but leaves the hashes alone: until RememberSettings is called, another check flags
// the same edit again, even after WriteFrame has stored it.
void ReplayWriter::DetectSettingsChanges()
{
    if (!game)
        return;
    for (const auto& worm : game->worms) {
        auto it = wormHashes.find(worm.get());
        if (it != wormHashes.end() && worm->settings && HashWormSettings(*worm->settings) != it->second.hash)
            it->second.changed = true;
    }
    if (HashSettings(*game->settings) != settingsHash)
        settingsChanged = true;
}

void ReplayWriter::Close()
{
    CheckUsable();
    Send({kReplayEnd});
    // Set before the stream is closed, so the destructor does not try a second finish if closing
    // throws.
    closed = true;
    try {
        writer->Close();
    } catch (...) {
        failed = true;
        throw;
    }
}

// ---------------------------------------------------------------- reader

namespace {

// Everything `file` holds, at most `limit` bytes (more raises "Replay is too large").
std::vector<uint8_t> ReadPacked(io::Reader& file, uint64_t limit)
{
    std::vector<uint8_t> packed;
    uint8_t chunk[65536];
    while (uint64_t got = file.TryRead(chunk, sizeof chunk)) {
        // Checked before the chunk is appended, so the buffer never holds more than limit bytes.
        if (packed.size() + got > limit)
            throw io::ArchiveCheckError("Replay is too large");
        packed.insert(packed.end(), chunk, chunk + got);
    }
    return packed;
}

uint64_t ReadUpTo(io::Reader& reader, uint8_t* out, uint64_t n)
{
    // A short read does not end the loop; a result below n means the stream gave nothing more.
    uint64_t done = 0;
    while (done < n) {
        uint64_t got = reader.TryRead(out + done, n - done);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// Bytes kept while the stream is measured: a file up to this size is inflated once.
constexpr uint64_t kKeptWhileMeasuring = 16ull << 20;

// How many bytes of the stream to read, and those bytes when there are at most
// kKeptWhileMeasuring of them (else `kept` is left empty). A stream that is not a replay this
// reader reads stops after its header (ReadHeader says why); a replay may hold its Game blob and
// at most kMaxReplayFrameBytes of frames.
uint64_t InflatedSize(const std::vector<uint8_t>& packed, uint64_t maxBytes, std::vector<uint8_t>& kept)
{
    io::InflateReader inflater(std::make_unique<io::MemReader>(packed.data(), int64_t(packed.size())));
    // 4 magic bytes, the version byte and the 4-byte length of the Game blob.
    uint8_t head[9];
    uint64_t size = ReadUpTo(inflater, head, sizeof head);
    kept.assign(head, head + size);
    if (size < sizeof head || std::memcmp(head, kReplayMagic, 4) != 0 || head[4] > kReplayVersion)
        return size;
    uint64_t blob = uint64_t(head[5]) << 24 | uint64_t(head[6]) << 16 | uint64_t(head[7]) << 8 | head[8];
    // The claimed length is tested before the blob is inflated, so an oversized claim costs no
    // more than reading the header.
    if (blob > kMaxReplayGameBytes)
        throw io::ArchiveCheckError("Replay is too large");
    uint64_t limit = std::min(maxBytes, sizeof head + blob + kMaxReplayFrameBytes);
    std::vector<uint8_t> chunk(65536);
    while (uint64_t got = inflater.TryRead(chunk.data(), chunk.size())) {
        size += got;
        if (size > limit)
            throw io::ArchiveCheckError("Replay is too large");
        // Swapping with an empty vector gives the memory back, which clear() need not do. As size
        // only grows, nothing is kept after that, and InflateAll sees the mismatch between the two
        // sizes.
        if (size <= kKeptWhileMeasuring)
            kept.insert(kept.end(), chunk.data(), chunk.data() + got);
        else
            std::vector<uint8_t>().swap(kept);
    }
    return size;
}

// The decompressed file. A large one is measured first without keeping it, so that a file past
// the limit stops there and allocates nothing for it.
std::vector<uint8_t> InflateAll(std::unique_ptr<io::Reader> file, uint64_t maxBytes)
{
    // Deflate output is never much larger than its input.
    std::vector<uint8_t> packed = ReadPacked(*file, maxBytes + maxBytes / 256 + 65536);
    file.reset();
    std::vector<uint8_t> data;
    uint64_t size = InflatedSize(packed, maxBytes, data);
    // Equal sizes mean that the first pass kept all it measured, so no second pass is needed. This
    // includes a stream given up after its header.
    if (data.size() == size)
        return data;
    data.resize(size);
    io::InflateReader inflater(std::make_unique<io::MemReader>(packed.data(), int64_t(packed.size())));
    if (ReadUpTo(inflater, data.data(), size) != size)
        throw io::StreamError("mz_inflate failed");
    return data;
}

}  // namespace

// Members are initialised in declaration order, so data must be declared before reader, which is
// built from its pointer. The buffer must not be resized afterwards, as the spans from TakeBlob
// point into it too.
ReplayReader::ReplayReader(std::unique_ptr<io::Reader> file, uint64_t maxBytes)
    : data(InflateAll(std::move(file), maxBytes)),
      reader(data.data(), int64_t(data.size()))
{}

uint32_t ReplayReader::GetU32() { return GetU32From(reader); }

std::span<const uint8_t> ReplayReader::TakeBlob()
{
    uint64_t length = GetU32();
    uint64_t at = reader.Tell();
    // Compared with the bytes left: in 100 bytes of data with the cursor at 90, a length of 10
    // passes and 11 raises the error.
    if (length > data.size() - at) {
        reader.Seek(data.size());
        throw io::EndOfStream();
    }
    // The cursor moves past the blob before it is parsed, so the next record is found however much
    // of this one the loader uses.
    reader.Seek(at + length);
    return std::span<const uint8_t>(data.data() + at, size_t(length));
}

// Widens 6-bit colour values to 8 bits: 63 becomes 252. A second pass would spoil the result,
// turning 252 into 240, so callers convert each object once per load.
void ReplayReader::ConvertOldColors(WormSettings& worm) const
{
    for (int& c : worm.rgb)
        c = (c & 0x3F) << 2;
}

std::unique_ptr<Game> ReplayReader::ReadHeader(std::shared_ptr<Common> common,
                                               std::shared_ptr<SoundPlayer> soundPlayer)
{
    char magic[4];
    for (char& c : magic)
        c = char(reader.Get());
    if (std::memcmp(magic, kReplayMagic, 4) != 0)
        throw io::ArchiveCheckError("File does not appear to be a replay");
    version = reader.Get();
    if (version > kReplayVersion)
        throw io::ArchiveCheckError("Replay version is too recent");

    auto settings = std::make_shared<Settings>();
    auto g = std::make_unique<Game>(common, settings, std::move(soundPlayer), true, kGameSeed);
    {
        VersionScope scope(version);
        // A record written for another version reads as a different, shorter one.
        if (LoadGameRecord(TakeBlob(), *g) != 0)
            throw io::ArchiveCheckError("Replay version " + std::to_string(version) +
                                        " does not match its data");
    }
    // ReadFrame repeats this for each settings record, because loading one overwrites the clamped
    // value.
    ClampBlood(*g->settings, common->C(Constant::BloodLimit));

    if (version < 7) {
        for (PaletteEntry& e : g->level.origpal.entries) {
            e.r = uint8_t(e.r << 2);
            e.g = uint8_t(e.g << 2);
            e.b = uint8_t(e.b << 2);
        }
        // A worm and the game's settings may share one object; the set keeps it from being
        // converted twice.
        std::set<const WormSettings*> done;
        auto convert = [&](const std::shared_ptr<WormSettings>& w) {
            if (w && done.insert(w.get()).second)
                ConvertOldColors(*w);
        };
        for (const auto& w : g->settings->worms)
            convert(w);
        for (const auto& worm : g->worms)
            convert(worm->settings);
    }

    // Compared after the old palette was widened above; before that step its values would be on a
    // different scale from the classic palette.
    bool own = false;
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& a = g->level.origpal[i];
        const PaletteEntry& b = common->classicPalette[i];
        if (a.r != b.r || a.g != b.g || a.b != b.b)
            own = true;
    }
    g->level.ownPalette = own;
    return g;
}

bool ReplayReader::ReadFrame(const SettingsChangedFn& onSettingsChanged)
{
    if (!game)
        throw io::ArchiveCheckError("Replay has no game");
    Game& g = *game;
    // A recording whose writer died ends after its last flush, between two frames and without
    // the end byte: it plays up to there.
    if (reader.Tell() >= uint64_t(reader.Size()))
        return false;
    bool settingsChanged = false;
    // Settings records may precede the controls in any number; each loops back for another header
    // byte. A no-change marker or a set of control bytes completes the frame.
    for (;;) {
        int header = reader.Get();
        if (header == kReplayNoChange)
            break;
        if (header == kReplaySettings) {
            LoadSettingsRecord(TakeBlob(), *g.settings);
            ClampBlood(*g.settings, g.common->C(Constant::BloodLimit));
            // The record just loaded holds colours in the old scale again, so they need converting
            // each time one arrives.
            if (version < 7) {
                std::set<const WormSettings*> done;
                for (const auto& w : g.settings->worms)
                    if (w && done.insert(w.get()).second)
                        ConvertOldColors(*w);
            }
            settingsChanged = true;
            continue;
        }
        if (header == kReplayWormSettings) {
            uint32_t index = GetU32();
            if (index >= g.worms.size())
                throw io::ArchiveCheckError("Worm index out of range");
            std::span<const uint8_t> blob = TakeBlob();
            Worm& w = *g.worms[index];
            if (!w.settings)
                w.settings = std::make_shared<WormSettings>();
            LoadWormSettingsRecord(blob, *w.settings);
            if (version < 7)
                ConvertOldColors(*w.settings);
            settingsChanged = true;
            continue;
        }
        if (header == kReplayEnd)
            return false;
        if (header & 0x80)
            throw io::ArchiveCheckError("Unexpected header byte");
        // The header byte already read is the first worm's control byte, so just the remaining
        // worms need another read.
        for (size_t i = 0; i < g.worms.size(); ++i) {
            Worm& w = *g.worms[i];
            uint32_t byte = i == 0 ? uint32_t(header) : uint32_t(reader.Get());
            // Undoes the writer's XOR: going from 5 to 6 was stored as 3, and 3 ^ 5 gives 6 again.
            // This relies on prevControlStates being the same as when it was recorded.
            w.controlStates = (byte ^ w.prevControlStates) & 0x7Fu;
        }
        break;
    }
    // Called once after all records of the frame, so the callback sees the final settings.
    if (settingsChanged && onSettingsChanged)
        onSettingsChanged(g);
    if (g.frameCount % kReplayChecksumInterval == 0) {
        uint32_t stored = GetU32();
        if (stored != g.ComputeChecksum())
            throw io::ArchiveCheckError("Replay has desynced");
    }
    return true;
}

// ---------------------------------------------------------------- front end

std::unique_ptr<ReplayRecorder> MakeReplayRecorder(const FsNode& writeRoot, const std::string& fileName,
                                                   Game& game)
{
    if (writeRoot.IsEmpty())
        return nullptr;  // nowhere to write: no recording
    CheckPathComponent(fileName);
    FsNode node = writeRoot.GetChild("Replays").GetChild(fileName);
    // Into the file itself: a recording cut off by a crash keeps what was flushed.
    auto writer = std::make_unique<ReplayWriter>(node.ToDirectWriter());
    // Stores the Game as it stands now, so playback starts from exactly this state and frames must
    // be recorded from here on.
    writer->WriteHeader(game);
    return writer;
}
