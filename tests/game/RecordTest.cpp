/*
 * Checks the binary records of matches, settings and worm settings by saving, loading into a fresh
 * object and comparing bytes, fields or later behaviour. EmptyGame supplies the target for a match
 * record and shares the TC with the source, so weapon pointers can be compared directly. For
 * damaged input, Layout finds field offsets inside a good record, and each case patches a copy
 * that must be refused with the game unchanged. VersionScope switches the global record version
 * that saving and loading both follow.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include <cereal/archives/portable_binary.hpp>
#include <cereal/types/string.hpp>

#include "GameTestCommon.h"
#include "GameTestDigest.h"
#include "game/GameRecord.h"

using namespace gametest;

namespace {

using Bytes = std::vector<uint8_t>;

// The destructor also runs when a failed ASSERT leaves the test early. It sets the current
// version, not the value found before, so scopes must not be nested.
struct VersionScope {
    explicit VersionScope(int v) { replayVersion = v; }
    ~VersionScope() { replayVersion = kGameRecordVersion; }
};

// A Game for the same TC, as the replay reader makes one before loading a record into it.
std::unique_ptr<Game> EmptyGame(const std::shared_ptr<Common>& common)
{
    // Settings are fresh and the seed is a fixed 99, so the state the tests set up in the source
    // match has to arrive through the record.
    return std::make_unique<Game>(common, std::make_shared<Settings>(), std::make_shared<NullSoundPlayer>(),
                                  false, 99);
}

// Overwrites bytes in place in the machine's own byte order, without changing the record's length.
// The whole field must lie inside the buffer.
void Put32(Bytes& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
void Put64(Bytes& b, size_t at, uint64_t v) { std::memcpy(&b[at], &v, 8); }

// Offsets of the fields the hostile cases patch, found from the layout of a two-worm record
// whose worms share the settings' worm records.
struct Layout {
    size_t tcSize = 33;  // after the endian byte, the ids, the version and the first 24 bytes
    size_t wormCount, worm0, worm1, viewCount, view0, level, displaySize;
    // Size of one worm in the record, 239 bytes. The 20 are five 4-byte weapon indexes starting at
    // offset 215, and the last 4 are the settings pointer id at offset 235.
    static constexpr size_t kWormEntry = 211 + 4 + 20 + 4;

    Layout(const Bytes& record, const Game& game)
    {
        // The generator text has a variable length, so later offsets can't be constants. It is
        // searched for in the record, which works only if the game hasn't drawn since the record
        // was saved.
        std::string text = game.rand.StateText();
        auto it = std::search(record.begin(), record.end(), text.begin(), text.end());
        EXPECT_NE(it, record.end());
        wormCount = size_t(it - record.begin()) + text.size() + 4;
        // Skips the 8-byte worm count. The views below have an 8-byte count too, then 52 bytes
        // each.
        worm0 = wormCount + 8;
        worm1 = worm0 + kWormEntry;
        viewCount = worm1 + kWormEntry;
        view0 = viewCount + 8;
        level = view0 + 2 * 52;
        // The level starts with two 4-byte sizes and an 8-byte data count, 16 bytes in all,
        // followed by one byte per pixel.
        displaySize = level + 16 + size_t(game.level.width) * size_t(game.level.height) + 768;
    }
};

}  // namespace

// Byte equality of a second save covers the fields that are written; the checks after it cover
// what bytes can't show, such as shared pointers, pointers into the TC and rebuilt materials.
TEST(RecordTest, SaveLoadSaveGivesTheSameBytesAndTheSameMatch)
{
    TestMatch m(2024);
    // A record is taken at match start; give the state some life first.
    m.game->frameCount = 77;
    m.game->screenFlash = 3;
    m.game->lastKilledIdx = 1;
    m.game->tagChanged = true;
    m.game->rand();
    m.game->worms[0]->ninjarope.attachedWorm = 1;
    // An empty weapon slot must come back as null rather than as some weapon of the TC.
    m.game->worms[1]->weapons[2].type = nullptr;
    m.game->viewports[1]->shake = 12345;
    m.settings->lives = 7;
    m.settings->worms[1]->name = "Second";

    const Bytes record = m.game->SaveState();
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record[0], 1);  // cereal's endianness flag

    auto loaded = EmptyGame(m.common);
    loaded->LoadState(record);
    EXPECT_EQ(loaded->SaveState(), record);
    EXPECT_EQ(loaded->settings->lives, 7);
    EXPECT_EQ(loaded->worms[0]->ninjarope.attachedWorm, 1);
    EXPECT_EQ(loaded->worms[1]->weapons[2].type, nullptr);
    // Compares addresses: the loaded weapon must point into the TC's own list, not at a copy.
    EXPECT_EQ(loaded->worms[0]->weapons[0].type, &m.common->weapons[0]);
    // Shared records stay shared.
    EXPECT_EQ(loaded->worms[1]->settings, loaded->settings->worms[1]);
    EXPECT_EQ(loaded->worms[1]->settings->name, "Second");
    EXPECT_EQ(loaded->viewports.size(), 2u);
    EXPECT_EQ(loaded->viewports[1]->shake, 12345);
    EXPECT_TRUE(loaded->rand == m.game->rand);
    // Materials follow from the pixel colours and the TC, so they must agree after loading.
    for (size_t i = 0; i < loaded->level.data.size(); ++i)
        ASSERT_EQ(loaded->level.materials[i], m.common->materials[loaded->level.data[i]]);
}

// Runs the original and the loaded match side by side on the same scripted input. State that was
// lost in the record would make them drift apart, even if no field comparison covers it.
TEST(RecordTest, LoadedMatchStepsLikeTheOriginal)
{
    TestMatch m(2025);
    const Bytes record = m.game->SaveState();
    auto loaded = EmptyGame(m.common);
    loaded->LoadState(record);
    loaded->StartGame();  // as playback does: particle list, statistics
    for (int f = 0; f < 600; ++f) {
        m.SetControls(f);
        for (size_t i = 0; i < loaded->worms.size(); ++i)
            loaded->worms[i]->controlStates = ScriptedControls(f, int(i));
        m.game->ProcessFrame();
        loaded->ProcessFrame();
        // A checksum at intervals narrows a divergence down to 50 frames; the digest after the
        // loop compares the end state.
        if (f % 50 == 0) {
            ASSERT_EQ(loaded->ComputeChecksum(), m.game->ComputeChecksum()) << f;
        }
    }
    EXPECT_EQ(StateDigest(*loaded), StateDigest(*m.game));
}

// Version 7 carries neither group, 8 adds the display layers and 9 also the ramps and animation
// data. Older versions must drop the newer fields, not fail on them.
TEST(RecordTest, VersionGatesTheTrueColourLayersAndRamps)
{
    TestMatch m(3);
    Level& level = m.game->level;
    const size_t n = level.data.size();
    level.displayData.assign(n, 0xff102030u);
    level.displayValid.assign(n, 1);
    level.argbRamps = {ArgbRamp{{1, 2, 3}, 9}};
    level.animData.assign(n, 1);

    struct Case {
        int version;
        bool layers, ramps;
    };
    for (const Case c : {Case{7, false, false}, Case{8, true, false}, Case{9, true, true}}) {
        SCOPED_TRACE(c.version);
        // Stays in force for the whole loop body: the save, the load and the second save have to
        // use the same version.
        VersionScope scope(c.version);
        const Bytes record = m.game->SaveState();
        auto loaded = EmptyGame(m.common);
        loaded->LoadState(record);
        EXPECT_EQ(loaded->level.displayData.size(), c.layers ? n : 0u);
        EXPECT_EQ(loaded->level.displayValid.size(), c.layers ? n : 0u);
        EXPECT_EQ(loaded->level.argbRamps.size(), c.ramps ? 1u : 0u);
        EXPECT_EQ(loaded->level.animData.size(), c.ramps ? n : 0u);
        EXPECT_EQ(loaded->SaveState(), record);
        if (c.ramps) {
            EXPECT_EQ(loaded->level.argbRamps[0], level.argbRamps[0]);
        }
    }
}

// With two worms the valid targets are 0 and 1. -1 already means none, 2 is the first index past
// the list and 1000 is far outside; the load succeeds and corrects the value instead of refusing
// the record.
TEST(RecordTest, RopeTargetOutsideTheWormListBecomesNone)
{
    TestMatch m(4);
    for (int target : {-1, 2, 1000}) {
        m.game->worms[0]->ninjarope.attachedWorm = target;
        auto loaded = EmptyGame(m.common);
        loaded->LoadState(m.game->SaveState());
        EXPECT_EQ(loaded->worms[0]->ninjarope.attachedWorm, -1) << target;
    }
}

// Each case breaks one thing in a copy of a good record. LoadState must throw ArchiveCheckError
// and leave the running game alone, so all checks have to happen before the first change to it.
TEST(RecordTest, HostileRecordsAreRefusedWithoutTouchingTheGame)
{
    TestMatch m(5);
    const Bytes good = m.game->SaveState();
    const Layout at(good, *m.game);
    // The offsets name the fields the cases mean to break.
    auto get32 = [&](size_t off) {
        uint32_t v;
        std::memcpy(&v, &good[off], 4);
        return v;
    };
    const Worm& w0 = *m.game->worms[0];
    const Worm& w1 = *m.game->worms[1];
    // If the record layout changes, these checks fail first. Without them a patch could hit a
    // different field and the case would still pass for the wrong reason.
    ASSERT_EQ(get32(at.worm0 + 32), uint32_t(w0.aimingAngle));
    ASSERT_EQ(get32(at.worm0 + 69), uint32_t(w0.currentFrame));
    ASSERT_EQ(get32(at.worm0 + 107), uint32_t(w0.lastKilledByIdx));
    ASSERT_EQ(get32(at.worm1 + 103), uint32_t(w1.currentWeapon));
    ASSERT_EQ(get32(at.worm1 + 119), 1u);
    ASSERT_EQ(get32(at.worm0 + 123), uint32_t(w0.direction));
    ASSERT_EQ(get32(at.worm0 + 215), uint32_t(w0.weapons[0].type->index));
    ASSERT_EQ(get32(at.worm1 + 219), uint32_t(w1.weapons[1].type->index));
    // Id 1 is the settings object and id 2 its first worm record. The case that puts 1 here thus
    // names an object that exists but has the wrong type.
    ASSERT_EQ(get32(at.worm0 + 235), 2u);  // a reference to the settings' first worm record
    ASSERT_EQ(get32(at.view0 + 28), 0u);
    ASSERT_EQ(get32(at.view0 + 44), 158u);
    ASSERT_EQ(get32(at.level), uint32_t(m.game->level.width));
    ASSERT_EQ(get32(at.level + 8), uint32_t(m.game->level.data.size()));
    ASSERT_EQ(get32(at.displaySize), 0u);
    ASSERT_EQ(get32(at.tcSize), m.settings->tc.size());

    // The name appears in the failure message; the patch edits its own copy of the good record.
    struct Case {
        const char* name;
        std::function<void(Bytes&)> patch;
    };
    // Many values are the first one past a limit: weapon slot 5 of 0..4, worm 2 of two, angle 128,
    // width 4097. The 2^40 counts must be refused before memory is requested for them.
    const Case cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }},
        {"endianness flag 7", [](Bytes& b) { b[0] = 7; }},
        {"settings pointer id 0", [](Bytes& b) { Put32(b, 1, 0); }},
        {"string of 2^40 bytes", [&](Bytes& b) { Put64(b, at.tcSize, uint64_t(1) << 40); }},
        {"2^40 worms", [&](Bytes& b) { Put64(b, at.wormCount, uint64_t(1) << 40); }},
        {"zero worms", [&](Bytes& b) { Put64(b, at.wormCount, 0); }},
        {"worm settings pointer id 0", [&](Bytes& b) { Put32(b, at.worm0 + 235, 0); }},
        {"unknown pointer id", [&](Bytes& b) { Put32(b, at.worm0 + 235, 77); }},
        {"pointer to the settings used as worm settings", [&](Bytes& b) { Put32(b, at.worm0 + 235, 1); }},
        {"weapon index 99", [&](Bytes& b) { Put32(b, at.worm0 + 215, 99); }},
        {"weapon index -2", [&](Bytes& b) { Put32(b, at.worm1 + 219, uint32_t(-2)); }},
        {"aiming angle 128", [&](Bytes& b) { Put32(b, at.worm0 + 32, 128u << 16); }},
        {"worm frame 21", [&](Bytes& b) { Put32(b, at.worm0 + 69, 21); }},
        {"current weapon 5", [&](Bytes& b) { Put32(b, at.worm1 + 103, 5); }},
        {"killer index 2", [&](Bytes& b) { Put32(b, at.worm0 + 107, 2); }},
        {"worm index 2", [&](Bytes& b) { Put32(b, at.worm1 + 119, 2); }},
        {"direction 2", [&](Bytes& b) { Put32(b, at.worm0 + 123, 2); }},
        {"flag byte 2", [&](Bytes& b) { b[at.worm0 + 40] = 2; }},
        {"2^40 views", [&](Bytes& b) { Put64(b, at.viewCount, uint64_t(1) << 40); }},
        {"view of worm 2", [&](Bytes& b) { Put32(b, at.view0 + 28, 2); }},
        {"view rectangle past the screen", [&](Bytes& b) { Put32(b, at.view0 + 44, 5000); }},
        {"level width 0", [&](Bytes& b) { Put32(b, at.level, 0); }},
        {"level width 4097", [&](Bytes& b) { Put32(b, at.level, 4097); }},
        {"width not matching the data",
         [&](Bytes& b) { Put32(b, at.level, uint32_t(m.game->level.width + 1)); }},
        {"level data of 2^40 bytes", [&](Bytes& b) { Put64(b, at.level + 8, uint64_t(1) << 40); }},
        {"true-colour layer of 5 pixels", [&](Bytes& b) { Put64(b, at.displaySize, 5); }},
    };

    const uint64_t before = StateDigest(*m.game);
    // Any other exception, such as a failed allocation, is reported as a failure: being refused by
    // accident doesn't count.
    auto expectRefused = [&](const Bytes& bytes, const std::string& name) {
        try {
            m.game->LoadState(bytes);
            ADD_FAILURE() << "accepted: " << name;
        } catch (const io::ArchiveCheckError&) {
        } catch (const std::exception& e) {
            ADD_FAILURE() << name << ": " << typeid(e).name() << " " << e.what();
        }
    };
    for (const Case& c : cases) {
        Bytes bytes = good;
        c.patch(bytes);
        expectRefused(bytes, c.name);
    }
    // Cuts at 0, 10, 20 and so on, always short of the full length, so reading ends inside many
    // different fields.
    for (size_t cut = 0; cut < good.size(); cut += 10)
        expectRefused(Bytes(good.begin(), good.begin() + long(cut)), "cut at " + std::to_string(cut));
    EXPECT_EQ(StateDigest(*m.game), before);

    // A damaged generator text is the generator's own error.
    Bytes bytes = good;
    // Replacing one character keeps the text's length, so the rest of the record still lines up
    // and the generator's own parser has to find the damage.
    std::string text = m.game->rand.StateText();
    auto it = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    *(it + 3) = 'x';
    try {
        m.game->LoadState(bytes);
        ADD_FAILURE() << "accepted a bad generator text";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "input stream corrupted");
    }
    EXPECT_EQ(StateDigest(*m.game), before);
}

// Loading fills the target's existing worm records instead of replacing them, so pointers held
// elsewhere stay valid. Fields missing from the record keep the value the target had.
TEST(RecordTest, SettingsRecordRoundTripsAndFillsSharedWormRecords)
{
    Settings s;
    s.lives = 3;
    s.levelFile = "caves";
    s.weapTable[39] = 2;
    s.worms[0]->name = "Alpha";
    s.worms[2] = s.worms[0];  // the network slot shares player 1's record
    const Bytes record = SaveSettingsRecord(s);
    // Byte 0 is the endianness flag, so byte 1 is the low byte of the version.
    EXPECT_EQ(record[1], 3);  // the class version comes first

    Settings target;
    target.modernColors = true;
    // Keeps the pointer from before the load, to show below that the same object was filled.
    auto slot1 = target.worms[1];
    LoadSettingsRecord(record, target);
    EXPECT_EQ(target.lives, 3);
    EXPECT_EQ(target.levelFile, "caves");
    EXPECT_EQ(target.weapTable[39], 2);
    EXPECT_TRUE(target.modernColors);   // not in the record
    EXPECT_EQ(target.worms[1], slot1);  // filled in place
    EXPECT_EQ(target.worms[0]->name, "Alpha");
    EXPECT_EQ(target.worms[2]->name, "Alpha");

    Bytes cut(record.begin(), record.end() - 3);
    EXPECT_THROW(LoadSettingsRecord(cut, target), io::ArchiveCheckError);
}

// Reads the record with cereal itself, so a mistake shared by our writer and reader can't hide.
TEST(RecordTest, WormSettingsRecordUsesCerealFraming)
{
    WormSettings w;
    w.health = 150;
    w.controller = 2;
    w.name = "Pink";
    w.rgb = {1, 2, 3};
    w.controlsEx[7] = 99;
    const Bytes record = SaveWormSettingsRecord(w);

    // cereal's own portable reader sees the same values in the same order.
    std::istringstream in(std::string(record.begin(), record.end()));
    // cereal's reader takes the leading endianness byte on its own, so the fields listed below
    // start with health.
    cereal::PortableBinaryInputArchive ar(in);
    int32_t health = 0, controller = 0, color = 0, rgb[3] = {};
    std::string name;
    bool randomName = false;
    ar(health, controller, name, randomName, color, rgb[0], rgb[1], rgb[2]);
    EXPECT_EQ(health, 150);
    EXPECT_EQ(controller, 2);
    EXPECT_EQ(name, "Pink");
    EXPECT_EQ(rgb[2], 3);

    WormSettings back;
    LoadWormSettingsRecord(record, back);
    EXPECT_EQ(back.name, "Pink");
    EXPECT_EQ(back.health, 150);
    EXPECT_EQ(back.controlsEx[7], 99u);
    EXPECT_EQ(SaveWormSettingsRecord(back), record);

    // Colours outside 0..255 are refused.
    Bytes bad = record;
    // The offset is the flag (1), health and controller (8), the name's length (8), the name and
    // randomName (1): 22 for "Pink", where `color` starts. 256 is the first value out of range.
    Put32(bad, 1 + 8 + 4 + 4 + name.size() + 1, 256);
    EXPECT_THROW(LoadWormSettingsRecord(bad, back), io::ArchiveCheckError);
}
