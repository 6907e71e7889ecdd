// The replay file format: what the writer puts into the stream, and how the reader takes good,
// damaged and hostile files.
#include "control/ReplayFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "config/Settings.h"
#include "fs/FileSystem.h"
#include "game/Worm.h"
#include "io/Strings.h"
#include "tests/control/ReplayTestSupport.h"
#include "tests/game/GameTestCommon.h"
#include "tests/io/TempDir.h"

namespace {

using namespace replaytest;

// Reads the four bytes from `at`, highest first: 00 00 01 02 gives 258. The caller makes sure that
// at + 3 is inside the buffer.
uint32_t BigEndian(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Counterpart of BigEndian, appending the bytes at shifts 24, 16, 8 and 0: 1000 becomes 00 00 03
// E8.
void PutU32(Bytes& b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(uint8_t(v >> s));
}

// A match set up as the local controller does: the header is taken before StartGame.
struct Recording {
    std::shared_ptr<Common> common = gametest::MakeTestCommon();
    std::shared_ptr<Settings> settings = std::make_shared<Settings>();
    std::unique_ptr<Game> game;
    // The writer keeps a pointer to this vector and still writes while it is destroyed. Members
    // are destroyed in reverse order, so `file` must stay declared before `writer`.
    Bytes file;
    std::unique_ptr<ReplayWriter> writer;
    std::vector<uint32_t> checksums;  // after each recorded frame

    explicit Recording(int worms = 2, int width = 504, int height = 350)
    {
        settings->randomMapWidth = width;
        settings->randomMapHeight = height;
        // The spawn rectangles follow the map size, since tests may ask for a smaller level than
        // the default one.
        common->constants[Constant::WormSpawnRectW] = width;
        common->constants[Constant::WormSpawnRectH] = height;
        common->constants[Constant::BonusSpawnRectW] = width;
        common->constants[Constant::BonusSpawnRectH] = height;
        settings->bloodParticleMax = 300;
        settings->lives = 99;
        game = std::make_unique<Game>(common, settings, std::make_shared<NullSoundPlayer>(), false, 4919u);
        game->level.GenerateRandom(*common, *settings, game->rand);
        for (int i = 0; i < worms; ++i) {
            // The first two worms share their slots with `settings`; further worms get settings of
            // their own, which a settings record does not carry. The four-worm test relies on this
            // to get a worm record.
            auto ws = i < 2 ? settings->worms[size_t(i)] : std::make_shared<WormSettings>();
            ws->weapons = {1, 2, 3, 4, 5};
            auto worm = std::make_shared<Worm>(ws, i);
            game->AddWorm(worm);
            worm->InitWeapons(*game);
            if (i < 2)
                game->AddViewport(std::make_shared<Viewport>(
                    i == 0 ? ViewRect{0, 0, 158, 158} : ViewRect{160, 0, 318, 158}, i));
        }
        game->ResetWorms();
        writer = std::make_unique<ReplayWriter>(std::make_unique<VectorWriter>(&file));
        writer->WriteHeader(*game);
        game->StartGame();
    }

    // Can be called again to go on with the same match. `checksums` gains one entry per frame, in
    // the order in which Playback::PlayAll returns them.
    void Run(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            // Taken from the game and not from `i`, so that a second call continues the control
            // script where the first one stopped.
            int f = game->frameCount;
            for (size_t w = 0; w < game->worms.size(); ++w)
                game->worms[w]->controlStates = gametest::ScriptedControls(f, int(w));
            // The record must be written between setting the controls and simulating: it stores
            // the input of the coming frame, and any checksum in it describes the state before
            // that frame.
            writer->WriteFrame();
            game->ProcessFrame();
            checksums.push_back(game->ComputeChecksum());
        }
    }

    // Ends the recording. Destroying the writer puts out the end byte and whatever the compressor
    // still holds, so `file` is complete only after the reset. The writer is null from then on and
    // Run must not follow.
    Bytes Finish()
    {
        writer.reset();
        return file;
    }
};

// A played-back Game: the reader's header Game, started as the replay controller starts it.
struct Playback {
    ReplayReader reader;
    std::unique_ptr<Game> game;

    Playback(const Bytes& file, std::shared_ptr<Common> common)
        : reader(std::make_unique<OwnedMemReader>(file))
    {
        game = reader.ReadHeader(std::move(common), std::make_shared<NullSoundPlayer>());
        // ReadFrame applies records and controls to reader.game, so the pointer has to be set
        // before the first call.
        reader.game = game.get();
        game->StartGame();
    }

    // Frames until the end byte; the checksum after each.
    std::vector<uint32_t> PlayAll()
    {
        std::vector<uint32_t> out;
        // Mirrors Recording::Run: ReadFrame supplies the controls, then the frame is simulated,
        // then hashed. The result can therefore be compared element by element with the recorded
        // checksums.
        while (reader.ReadFrame()) {
            game->ProcessFrame();
            out.push_back(game->ComputeChecksum());
        }
        return out;
    }
};

// Takes a recording of a single frame apart byte by byte: magic (4), version (1), blob length (4),
// blob, one control byte per worm, checksum (4), end byte.
TEST(ReplayFile, OneFrameLayout)
{
    Recording r;
    for (size_t w = 0; w < 2; ++w)
        r.game->worms[w]->controlStates = gametest::ScriptedControls(0, int(w));
    // Computed after the controls are set and before WriteFrame, the moment at which the writer
    // hashes the state. Either side of that the value could differ.
    const uint32_t checksum = r.game->ComputeChecksum();
    r.writer->WriteFrame();
    Bytes plain = Decompress(r.Finish());
    ASSERT_GE(plain.size(), 9u);
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + 4), "TRPF");
    EXPECT_EQ(plain[4], 9);
    uint32_t length = BigEndian(plain, 5);
    ASSERT_EQ(plain.size(), 9u + length + 2 + 4 + 1) << "blob, two XOR bytes, checksum, end byte";
    EXPECT_EQ(plain[9], 1) << "portable binary archives begin with the endianness flag";
    size_t at = 9 + length;
    // Controls are stored XORed with those of the frame before, here zero, so the byte equals the
    // controls themselves. Seven bits are kept, because bytes from 0x80 up mark records.
    for (size_t w = 0; w < 2; ++w)
        EXPECT_EQ(plain[at + w], gametest::ScriptedControls(0, int(w)) & 0x7F) << "previous controls were 0";
    EXPECT_EQ(BigEndian(plain, at + 2), checksum);
    EXPECT_EQ(plain.back(), 0x83);
}

TEST(ReplayFile, ChecksumOnlyEvery1050Frames)
{
    Recording r;
    // 1051 frames are numbered 0 to 1050, the shortest run that reaches the second checksum. After
    // the blob come 2102 control bytes, 8 checksum bytes and the end byte, 2111 in all.
    r.Run(1051);
    Bytes plain = Decompress(r.Finish());
    uint32_t length = BigEndian(plain, 5);
    // Two bytes a frame, a checksum after frames 0 and 1050, the end byte.
    EXPECT_EQ(plain.size(), 9u + length + 1051 * 2 + 2 * 4 + 1);
}

TEST(ReplayFile, RoundTripMatchesEveryFrame)
{
    Recording r;
    // Long enough to pass the stored checksums of frames 0, 1050 and 2100, which the reader
    // compares by itself while PlayAll collects the state of each frame.
    r.Run(2200);
    Bytes file = r.Finish();
    Playback p(file, r.common);
    EXPECT_EQ(p.PlayAll(), r.checksums);
}

TEST(ReplayFile, SettingsChangedDuringPauseAddsOneSettingsRecord)
{
    Recording r;
    r.Run(5);
    // RememberSettings and DetectSettingsChanges bracket a pause: the first notes the state before
    // it, the second compares, and a difference makes the next written frame start with a record.
    r.writer->RememberSettings();
    r.settings->worms[0]->name = "Renamed";  // worm records are not hashed into the settings
    r.writer->DetectSettingsChanges();
    r.Run(1);
    r.writer->RememberSettings();
    r.settings->loadingTime = 50;
    r.writer->DetectSettingsChanges();
    r.Run(2);
    Bytes plain = Decompress(r.Finish());
    // Frame 0 with its checksum, frames 1..5 plain: frame 5 has no record for the new name.
    size_t at = 9 + BigEndian(plain, 5) + 6 + 5 * 2;
    ASSERT_LT(at + 5, plain.size());
    ASSERT_EQ(plain[at], 0x81) << "frame 6 starts with the settings record";
    // A settings record is the marker, a four-byte length and the blob, so the blob starts five
    // bytes after the marker.
    const uint32_t length = BigEndian(plain, at + 1);
    ASSERT_LE(at + 5 + length, plain.size());
    Bytes blob(plain.begin() + long(at) + 5, plain.begin() + long(at + 5 + length));
    Settings loaded;
    LoadSettingsRecord(blob, loaded);
    EXPECT_EQ(loaded.loadingTime, 50);
    ASSERT_TRUE(loaded.worms[0]);
    EXPECT_EQ(loaded.worms[0]->name, "Renamed") << "the blob carries the worm slots";
    // Steps over marker and length (5), the blob and the two control bytes of frame 6, to the
    // start of frame 7.
    at += 5 + length + 2;
    EXPECT_EQ(plain.size(), at + 2 + 1) << "frame 7 has no settings record, then the end byte";

    Recording again;  // the same match played back picks the change up in frame 6
    again.Run(5);
    again.writer->RememberSettings();
    again.settings->loadingTime = 50;
    again.writer->DetectSettingsChanges();
    // Plays well past the change, so that a playback which missed the new loading time has frames
    // in which to drift from the recording.
    again.Run(40);
    const auto expected = again.checksums;
    Playback p(again.Finish(), again.common);
    // The change sits in the stream and not in the header, so equal checksums here mean that it
    // was applied at the right frame.
    EXPECT_EQ(p.PlayAll(), expected);
    EXPECT_EQ(p.game->settings->loadingTime, 50);
}

TEST(ReplayFile, TwoWormRecordingNeverUsesShortcutOrWormRecords)
{
    Recording r;
    // Hold the same controls: no change between frames, still two bytes a frame.
    for (int i = 0; i < 20; ++i) {
        for (auto& w : r.game->worms)
            w->controlStates = 1u << Worm::Left;
        r.writer->WriteFrame();
        r.game->ProcessFrame();
    }
    Bytes plain = Decompress(r.Finish());
    uint32_t length = BigEndian(plain, 5);
    // Twenty frames take 40 control bytes, although nothing changes after the first; with one
    // checksum and the end byte that makes 45 after the blob.
    EXPECT_EQ(plain.size(), 9u + length + 20 * 2 + 4 + 1);
    // Leaves out the six bytes of frame 0 and the end byte. Checksum bytes can have any value, so
    // a 0x80 among them would be counted as a shortcut by mistake.
    Bytes frames(plain.begin() + 9 + length + 6, plain.end() - 1);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), 0x80), 0);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), 0x82), 0);
}

TEST(ReplayFile, FourWormsUseShortcutAndWormRecordsAndPlayBack)
{
    Recording r(4);
    // The offsets below need at least one worm's controls to change in frames 1 and 2, or those
    // frames would be stored as shortcuts as well.
    r.Run(3);
    for (int i = 0; i < 3; ++i) {  // unchanged controls: the 0x80 shortcut
        r.writer->WriteFrame();
        r.game->ProcessFrame();
        // This loop bypasses Run, which would set new controls, so it has to add the checksums
        // itself to keep them in step with playback.
        r.checksums.push_back(r.game->ComputeChecksum());
    }
    r.writer->RememberSettings();
    // Worm 3 has settings outside the shared slots, so the new name travels in a worm record and
    // not in a settings record.
    r.game->worms[3]->settings->name = "Fourth";
    r.writer->DetectSettingsChanges();
    r.Run(2);
    Bytes file = r.Finish();
    Bytes plain = Decompress(file);
    Bytes frames(plain.begin() + 9 + long(BigEndian(plain, 5)), plain.end());
    // Frames 0..2 have four XOR bytes (frame 0 with its checksum), frames 3..5 the shortcut.
    const size_t shortcut = 4 + 4 + 2 * 4;
    // The frames start with 16 bytes: 8 for frame 0 and 4 each for frames 1 and 2. Bytes 16 to 18
    // are the shortcuts, byte 19 is the worm record's marker, and its index follows at 20.
    ASSERT_GT(frames.size(), shortcut + 3);
    EXPECT_EQ(Bytes(frames.begin() + long(shortcut), frames.begin() + long(shortcut) + 3), Bytes(3, 0x80));
    ASSERT_EQ(frames[shortcut + 3], 0x82) << "then the renamed worm's record";
    EXPECT_EQ(BigEndian(frames, shortcut + 4), 3u);

    Playback p(file, r.common);
    // The header was taken before the renaming, so the new name can come only from the record in
    // frame 6.
    EXPECT_NE(p.game->worms[3]->settings->name, "Fourth");
    EXPECT_EQ(p.PlayAll(), r.checksums);
    EXPECT_EQ(p.game->worms[3]->settings->name, "Fourth");
}

TEST(ReplayFile, ReaderTakesShortcutAndWormRecordsForTwoWorms)
{
    Recording r;
    r.Run(3);
    Bytes plain = Decompress(r.Finish());
    // Takes the end byte off, so that a hand-made frame 3 can follow frame 2.
    plain.pop_back();
    // Frame 3: a worm record and the shortcut, though the writer uses neither for two worms;
    // then the end byte. Both worms keep what they had in frame 2.
    WormSettings renamed = *r.settings->worms[1];
    renamed.name = "Second";
    const Bytes record = SaveWormSettingsRecord(renamed);
    // A worm record is the marker, the worm's index, the blob's length and the blob. It precedes
    // the controls of its frame.
    plain.push_back(0x82);
    PutU32(plain, 1);
    PutU32(plain, uint32_t(record.size()));
    plain.insert(plain.end(), record.begin(), record.end());
    // One byte stands for the controls of all worms, whatever their number.
    plain.push_back(0x80);
    plain.push_back(0x83);
    Playback p(Compress(plain), r.common);
    // Frame 3 can be read only after the three recorded frames, since its shortcut refers to the
    // controls of frame 2.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(p.reader.ReadFrame());
        p.game->ProcessFrame();
    }
    int changes = 0;
    ASSERT_TRUE(p.reader.ReadFrame([&changes](Game&) { ++changes; }));
    EXPECT_EQ(changes, 1) << "palettes are rebuilt after a settings record";
    EXPECT_EQ(p.game->worms[1]->settings->name, "Second");
    // Checked before ProcessFrame, while both fields still describe the step from frame 2 to frame
    // 3.
    for (auto& w : p.game->worms)
        EXPECT_EQ(w->controlStates, w->prevControlStates);
    EXPECT_FALSE(p.reader.ReadFrame());
}

// ---------------------------------------------------------------- damaged and hostile files

Bytes HeaderOnly(const Recording& r, int version = 9)
{
    Bytes plain = {'T', 'R', 'P', 'F', uint8_t(version)};
    // SaveGameRecord takes its format from this global, so it is switched around the call and put
    // back at once. Left at an old value, it would change the format of records saved later.
    replayVersion = version;
    Bytes record = SaveGameRecord(*r.game);
    replayVersion = kGameRecordVersion;
    // The result stops after the blob; a caller that needs records or an end byte appends them.
    PutU32(plain, uint32_t(record.size()));
    plain.insert(plain.end(), record.begin(), record.end());
    return plain;
}

struct BadFile {
    const char* name;
    // Gets the intact decompressed bytes and works on a copy, so one case cannot affect the next.
    std::function<Bytes(const Recording&, const Bytes& plain)> make;  // compressed file
    bool inHeader;     // fails in ReadHeader (else in the first ReadFrame)
    const char* kind;  // "eof", "stream", "check"
    // Null where the kind of error matters but its wording does not.
    const char* text;
};

// The damage is mostly done to the decompressed bytes, which are then packed again. The
// decompressor thus accepts the file and the error has to come from the code that reads the
// replay.
TEST(ReplayFile, DamagedFilesFailWithTheirError)
{
    Recording r;
    r.Run(3);
    const Bytes plain = Decompress(r.Finish());
    // Offset of frame 0: two control bytes, then its checksum.
    const size_t frames = 9 + BigEndian(plain, 5);

    const BadFile cases[] = {
        {"wrong magic",
         [](const Recording&, const Bytes& p) {
             Bytes b = p;
             b[0] = 'X';
             return Compress(b);
         },
         true, "check", "File does not appear to be a replay"},
        {"version 10",
         [](const Recording&, const Bytes& p) {
             Bytes b = p;
             b[4] = 10;
             return Compress(b);
         },
         true, "check", "Replay version is too recent"},
        {"version 255",
         [](const Recording&, const Bytes& p) {
             Bytes b = p;
             b[4] = 255;
             return Compress(b);
         },
         true, "check", "Replay version is too recent"},
        // A version the data was not written for: its Game record does not read whole.
        {"version 0 on a version 9 file",
         [](const Recording&, const Bytes& p) {
             Bytes b = p;
             b[4] = 0;
             return Compress(b);
         },
         true, "check", "Replay version 0 does not match its data"},
        {"version 6 on a version 9 file",
         [](const Recording&, const Bytes& p) {
             Bytes b = p;
             b[4] = 6;
             return Compress(b);
         },
         true, "check", "Replay version 6 does not match its data"},
        {"version 8 on a version 9 file",
         [](const Recording&, const Bytes& p) {
             Bytes b = p;
             b[4] = 8;
             return Compress(b);
         },
         true, "check", "Replay version 8 does not match its data"},
        {"empty stream", [](const Recording&, const Bytes&) { return Compress({}); }, true, "eof",
         "end of stream"},
        {"two bytes",
         [](const Recording&, const Bytes&) {
             return Compress({'T', 'R'});
         },
         true, "eof", "end of stream"},
        {"blob length beyond the data",
         [](const Recording&, const Bytes& p) {
             Bytes b(p.begin(), p.begin() + 5);
             // Announces 16777200 bytes where 100 follow. The number has to stay within
             // kMaxReplayGameBytes, or the answer would be "Replay is too large" and not the end
             // of the stream.
             PutU32(b, 0x00FFFFF0u);
             b.insert(b.end(), 100, 0);
             return Compress(b);
         },
         true, "eof", "end of stream"},
        {"garbage blob",
         [](const Recording&, const Bytes& p) {
             Bytes b(p.begin(), p.begin() + 5);
             // The length is right this time, so the blob is read whole and the failure comes from
             // decoding it.
             PutU32(b, 64);
             b.insert(b.end(), 64, 0xEE);
             return Compress(b);
         },
         true, "check", nullptr},
        {"not compressed", [](const Recording&, const Bytes& p) { return p; }, true, "stream",
         "mz_inflate failed"},
        // As a writer that died after its first flush leaves it: no frame, no end byte.
        {"cut after the Game blob",
         [frames](const Recording&, const Bytes& p) {
             return Compress(Bytes(p.begin(), p.begin() + long(frames)));
         },
         false, "none", nullptr},
        {"header byte 84",
         [frames](const Recording&, const Bytes& p) {
             Bytes b(p.begin(), p.begin() + long(frames));
             // The first value past the known markers 0x80 to 0x83.
             b.push_back(0x84);
             return Compress(b);
         },
         false, "check", "Unexpected header byte"},
        {"header byte FF",
         [frames](const Recording&, const Bytes& p) {
             Bytes b(p.begin(), p.begin() + long(frames));
             b.push_back(0xFF);
             return Compress(b);
         },
         false, "check", "Unexpected header byte"},
        {"wrong checksum",
         [frames](const Recording&, const Bytes& p) {
             Bytes b = p;
             // Skips the two control bytes and changes the first checksum byte of frame 0. XOR
             // with a nonzero value is sure to alter it.
             b[frames + 2] ^= 0x5A;
             return Compress(b);
         },
         false, "check", "Replay has desynced"},
        {"cut inside the checksum",
         [frames](const Recording&, const Bytes& p) {
             // Keeps both control bytes and half of the checksum. Unlike a cut between frames, a
             // cut inside one is an error.
             return Compress(Bytes(p.begin(), p.begin() + long(frames) + 4));
         },
         false, "eof", "end of stream"},
        {"worm record for a missing worm",
         [frames](const Recording&, const Bytes& p) {
             Bytes b(p.begin(), p.begin() + long(frames));
             b.push_back(0x82);
             // The match has worms 0 and 1, so 2 is the first index out of range. Nothing follows
             // it, which means the index must be checked before the record's length is read.
             PutU32(b, 2);
             return Compress(b);
         },
         false, "check", "Worm index out of range"},
        {"settings blob cut short",
         [frames](const Recording&, const Bytes& p) {
             Bytes b(p.begin(), p.begin() + long(frames));
             b.push_back(0x81);
             PutU32(b, 1000);
             b.insert(b.end(), 10, 0);
             return Compress(b);
         },
         false, "eof", "end of stream"},
        {"compressed stream cut in half",
         [](const Recording&, const Bytes& p) {
             Bytes c = Compress(p);
             // The Game blob fills most of the file, so half of the stream ends inside it and
             // ReadHeader fails.
             c.resize(c.size() / 2);
             return c;
         },
         true, "eof", nullptr},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = c.make(r, plain);
        std::string kind, text;
        // Stays true until ReadHeader has returned, so an exception from the reader's constructor,
        // which decompresses the file, also counts as a header failure.
        bool header = true;
        try {
            ReplayReader reader(std::make_unique<OwnedMemReader>(file));
            auto g = reader.ReadHeader(r.common, std::make_shared<NullSoundPlayer>());
            header = false;
            reader.game = g.get();
            for (int i = 0; i < 10 && reader.ReadFrame(); ++i)
                g->ProcessFrame();
            kind = "none";
        } catch (const io::EndOfStream& e) {
            kind = "eof";
            text = e.what();
        } catch (const io::StreamError& e) {
            kind = "stream";
            text = e.what();
        } catch (const io::ArchiveCheckError& e) {
            kind = "check";
            text = e.what();
        } catch (const std::exception& e) {
            // No case expects this kind, so an exception of a foreign type fails the comparison
            // below and shows its text.
            kind = "other";
            text = e.what();
        }
        EXPECT_EQ(kind, c.kind) << text;
        if (c.text) {
            EXPECT_EQ(text, c.text);
        }
        EXPECT_EQ(header, c.inHeader);
        EXPECT_EQ(replayVersion, kGameRecordVersion) << "restored after a failed load";
    }
}

// Bytes changed anywhere in a small replay, before and after compression: every outcome is a
// clean failure or a playback, never a crash or a foreign exception.
TEST(ReplayFile, MutatedFilesNeverCrash)
{
    // A small level makes a small Game blob, so a fair share of the random changes lands in the
    // frames.
    Recording r(2, 80, 60);
    r.Run(60);
    const Bytes file = r.Finish();
    const Bytes plain = Decompress(file);
    uint32_t seed = 12345;
    // Scales the top 24 bits of the seed to 0..n-1: 0x800000 with n = 3 gives 0x1800000 >> 24 = 1.
    // The product needs 64 bits. The seed is fixed, so a failing round comes back on the next run.
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return uint32_t((uint64_t(seed >> 8) * n) >> 24);
    };
    int failures = 0, played = 0;
    for (int i = 0; i < 400; ++i) {
        // Rounds 3, 7, 11 and so on damage the compressed file itself; the others damage the
        // contents, which are packed again and so reach the record parser.
        const bool packed = i % 4 == 3;
        Bytes b = packed ? file : plain;
        // Changes one to three bytes. A new value may equal the old one, so a round can also leave
        // the file as it was.
        for (uint32_t k = 0, n = 1 + next(3); k < n; ++k)
            b[next(uint32_t(b.size()))] = uint8_t(next(256));
        if (!packed)
            b = Compress(b);
        try {
            ReplayReader reader(std::make_unique<OwnedMemReader>(b));
            auto g = reader.ReadHeader(r.common, std::make_shared<NullSoundPlayer>());
            reader.game = g.get();
            g->StartGame();
            // The limit ends the round even if damaged data keeps yielding frames.
            for (int f = 0; f < 100 && reader.ReadFrame(); ++f)
                g->ProcessFrame();
            ++played;
        } catch (const std::runtime_error&) {
            ++failures;
        }
        EXPECT_EQ(replayVersion, kGameRecordVersion);
    }
    // Both outcomes have to occur, or the changes would have exercised just one of the two paths.
    EXPECT_GT(failures, 0);
    EXPECT_GT(played, 0) << "changes to control bytes still play";
}

// A replay header ("TRPF", version 9, a Game blob of `blob` bytes) and `rest` zero bytes.
Bytes ReplayOfZeros(uint32_t blob, size_t rest)
{
    Bytes b = {'T', 'R', 'P', 'F', 9};
    PutU32(b, blob);
    // `rest` covers the blob as well as the frames after it: ReplayOfZeros(100, 200000) has 200009
    // bytes, of which 199900 count as frames.
    b.insert(b.end(), rest, 0);
    return b;
}

// The limits are enforced in the reader's constructor, so ReadHeader is not needed here. The first
// case has exactly as many bytes as its limit, which shows that the limit itself still fits. The
// oversized blob has just 10 bytes behind its header, so it must be refused by its announced
// length.
TEST(ReplayFile, DecompressionStopsAtTheLimit)
{
    struct Case {
        const char* name;
        Bytes plain;
        uint64_t maxBytes;
        bool fits;
    } const cases[] = {
        {"within the limit", ReplayOfZeros(100, 200000), 200009, true},
        {"past the limit", ReplayOfZeros(100, 200000), 100000, false},
        {"large enough to be measured before it is kept", ReplayOfZeros(100, 20u << 20), kMaxReplayBytes,
         true},
        {"a Game blob larger than any level makes", ReplayOfZeros(uint32_t(kMaxReplayGameBytes + 1), 10),
         kMaxReplayBytes, false},
        {"more frames than any match makes", ReplayOfZeros(100, 100 + kMaxReplayFrameBytes + 1),
         kMaxReplayBytes, false},
        // Not a replay: nothing past the header is kept, so ReadHeader says what it is.
        {"another magic", Bytes(200000, 0), 100000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = Compress(c.plain);
        try {
            ReplayReader reader(std::make_unique<OwnedMemReader>(file), c.maxBytes);
            // Reached when the constructor did not throw. Together with the check in the handler,
            // this makes a case fail whichever way it goes wrong.
            EXPECT_TRUE(c.fits);
            // For data with another magic just the nine header bytes remain, however much was
            // packed.
            EXPECT_EQ(reader.Size(), c.plain[0] == 'T' ? c.plain.size() : 9u);
        } catch (const io::ArchiveCheckError& e) {
            EXPECT_FALSE(c.fits);
            EXPECT_STREQ(e.what(), "Replay is too large");
        }
    }
}

TEST(ReplayFile, EveryVersionUpToNineIsRead)
{
    Recording r;
    for (int version = 0; version <= 9; ++version) {
        SCOPED_TRACE(version);
        // The record is really written in the old format, unlike the damaged files above, where
        // only the version byte is changed.
        Bytes plain = HeaderOnly(r, version);
        plain.push_back(0x83);
        ReplayReader reader(std::make_unique<OwnedMemReader>(Compress(plain)));
        std::unique_ptr<Game> g;
        ASSERT_NO_THROW(g = reader.ReadHeader(r.common, std::make_shared<NullSoundPlayer>()));
        EXPECT_EQ(reader.version, version);
        EXPECT_EQ(replayVersion, kGameRecordVersion);
        // The level's bytes have to survive in each version, which a shifted field in the record
        // would spoil.
        EXPECT_EQ(g->level.data, r.game->level.data);
        EXPECT_EQ(g->worms.size(), 2u);
    }
}

// Files of version 6 hold six-bit colours, which the reader turns into eight-bit ones by shifting
// them left by two. The test covers the level's palette, the worms' colours and a settings record
// that comes later in the stream.
TEST(ReplayFile, VersionSixColoursBecomeEightBit)
{
    Recording r;
    for (int i = 0; i < 256; ++i)
        r.game->level.origpal[i] = {uint8_t(i & 63), uint8_t((i + 1) & 63), uint8_t(63), 0};
    r.settings->worms[0]->rgb = {10, 63, 200};  // 200 keeps only its low six bits
    r.settings->worms[1]->rgb = {1, 2, 3};
    // Precondition for the "converted once" check: settings and worm reach the same object, so
    // converting through both would shift it twice.
    ASSERT_EQ(r.game->worms[0]->settings, r.settings->worms[0]) << "the worm shares the slot";
    // Must come after the colours are set, since the record is a snapshot of them.
    Bytes plain = HeaderOnly(r, 6);
    plain.push_back(0x81);
    auto settingsRecord = SaveSettingsRecord(*r.settings);
    PutU32(plain, uint32_t(settingsRecord.size()));
    plain.insert(plain.end(), settingsRecord.begin(), settingsRecord.end());

    ReplayReader reader(std::make_unique<OwnedMemReader>(Compress(plain)));
    auto g = reader.ReadHeader(r.common, std::make_shared<NullSoundPlayer>());
    // Entry 5 was stored as 5, 6 and 63, which become 20, 24 and 252.
    EXPECT_EQ(g->level.origpal[5].r, 5 * 4);
    EXPECT_EQ(g->level.origpal[5].g, 6 * 4);
    EXPECT_EQ(g->level.origpal[5].b, 252);
    EXPECT_TRUE(g->level.ownPalette);
    // 200 & 63 is 8, and 8 << 2 is 32. A second conversion would turn the first component from 40
    // into 160.
    const std::array<int, 3> first{40, 252, (200 & 63) << 2};
    EXPECT_EQ(g->settings->worms[0]->rgb, first);
    EXPECT_EQ(g->worms[0]->settings->rgb, first) << "converted once";
    EXPECT_EQ(g->worms[1]->settings->rgb, (std::array<int, 3>{4, 8, 12}));

    // A settings record of an old file is converted too.
    reader.game = g.get();
    // The settings record is applied before the controls are read, so its effect can be checked
    // although the frame fails.
    EXPECT_THROW(reader.ReadFrame(), io::EndOfStream);  // no controls follow
    // These values were already there from the header, but a record loaded without conversion
    // would have put 1, 2, 3 in their place.
    EXPECT_EQ(g->settings->worms[1]->rgb, (std::array<int, 3>{4, 8, 12}));
}

// The file has no flag of its own for this: the reader compares the loaded palette with the
// classic one from Common.
TEST(ReplayFile, OwnPaletteFlagFollowsTheClassicPalette)
{
    Recording r;
    r.game->level.origpal = r.common->classicPalette;
    Bytes plain = HeaderOnly(r);
    ReplayReader same(std::make_unique<OwnedMemReader>(Compress(plain)));
    EXPECT_FALSE(same.ReadHeader(r.common, std::make_shared<NullSoundPlayer>())->level.ownPalette);
    // A change to a single component of one entry is enough to make the palette the level's own.
    r.game->level.origpal[200].g ^= 4;
    ReplayReader other(std::make_unique<OwnedMemReader>(Compress(HeaderOnly(r))));
    EXPECT_TRUE(other.ReadHeader(r.common, std::make_shared<NullSoundPlayer>())->level.ownPalette);
}

// ---------------------------------------------------------------- writing errors and files

// A settings change made during a pause: each one puts an incompressible text into the next
// frame, so the compressor's output soon reaches the file.
void ChangeLevelFileText(Settings& s, uint32_t& seed)
{
    // The seed is passed on between calls, so each text differs from the last. A repeated one
    // would neither count as a settings change nor resist compression.
    s.levelFile.assign(3000, ' ');
    for (char& c : s.levelFile) {
        seed = seed * 1664525u + 1013904223u;
        // Gives printable characters from '!' (33) up to 'z' (33 + 89 = 122).
        c = char('!' + (seed >> 24) % 90);
    }
}

TEST(ReplayFile, WriteErrorKeepsFailingAndIsReportedOnce)
{
    testing::internal::CaptureStdout();
    bool threw = false, failed = false, again = false;
    {
        Recording r;
        r.writer = std::make_unique<ReplayWriter>(std::make_unique<FailingWriter>(0));
        r.writer->WriteHeader(*r.game);  // held by the compressor
        uint32_t seed = 1;
        // How much the compressor holds back is not known here, so the loop runs until the first
        // error, with 200 rounds as the upper bound.
        for (int i = 0; i < 200 && !threw; ++i) {
            r.writer->RememberSettings();
            ChangeLevelFileText(*r.settings, seed);
            r.writer->DetectSettingsChanges();
            try {
                r.Run(1);
            } catch (const io::StreamError&) {
                threw = true;
            }
        }
        // Read before the extra WriteFrame, so that it reflects the first failure alone.
        failed = r.writer->Failed();
        try {
            r.writer->WriteFrame();
        } catch (const io::StreamError&) {
            again = true;
        }
        // Destroyed while output is still captured: after a failure that was already thrown to the
        // owner, the destructor must not print a warning as well.
        r.writer.reset();
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(threw) << "the compressor's output reaches the file";
    EXPECT_TRUE(failed);
    EXPECT_TRUE(again) << "a failed writer keeps failing";
    EXPECT_EQ(out, "") << "the owner reports the failure, not the writer";
}

TEST(ReplayFile, FailureWhileFinishingIsAWarning)
{
    testing::internal::CaptureStdout();
    {
        Recording r;
        r.writer = std::make_unique<ReplayWriter>(std::make_unique<FailingWriter>(10));
        r.writer->WriteHeader(*r.game);
        // Two frames are too little to make the compressor write, so no error shows yet; an
        // exception here would fail the test.
        r.Run(2);
        // The end of the stream is written during destruction, where the caller gets no exception,
        // so the error comes out as a warning on stdout.
        r.writer.reset();  // the first bytes reach the file only now
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "WARNING: Error finishing replay: write failed\n");
}

TEST(ReplayFile, RecorderWritesIntoTheReplaysFolder)
{
    TempDir dir;
    FsNode root = NodeFromNativePath(dir.Path());
    Recording r;
    {
        // Lives in a block of its own: the recorder has to be destroyed before the file is opened
        // below, or the end of the replay would still be missing.
        auto recorder = MakeReplayRecorder(root, "2026-01-02 03.04.05 ab-cd.trp", *r.game);
        ASSERT_TRUE(recorder);
        for (int i = 0; i < 10; ++i) {
            recorder->WriteFrame();
            r.game->ProcessFrame();
        }
    }
    std::ifstream in(dir / "Replays/2026-01-02 03.04.05 ab-cd.trp", std::ios::binary);
    ASSERT_TRUE(in);
    Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reads what really lies on disk, so the path, the compression and the ending are tested
    // together.
    ReplayReader reader(std::make_unique<OwnedMemReader>(file));
    auto g = reader.ReadHeader(r.common, std::make_shared<NullSoundPlayer>());
    reader.game = g.get();
    g->StartGame();
    int frames = 0;
    while (reader.ReadFrame()) {
        g->ProcessFrame();
        ++frames;
    }
    EXPECT_EQ(frames, 10);

    // Names that contain a slash, mean the parent folder or are empty are refused with an
    // exception.
    for (const char* bad : {"../escape.trp", "a/b.trp", "..", ""})
        EXPECT_THROW(MakeReplayRecorder(root, bad, *r.game), std::runtime_error) << bad;
    // From the Replays folder, "../escape.trp" would land directly in the temporary directory, so
    // that is where to look for it.
    EXPECT_FALSE(std::filesystem::exists(dir / "escape.trp"));
    // Without a place to write, the result is a null recorder and no exception, so a caller has to
    // check the pointer.
    EXPECT_EQ(MakeReplayRecorder(FsNode(), "x.trp", *r.game), nullptr) << "no write root";
}

}  // namespace
