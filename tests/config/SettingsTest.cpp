/*
 * Checks that settings survive a trip through TOML and through cereal's binary form, that bad
 * values in either are brought back into range, and that the hash reacts to match fields and not
 * to display ones. Round-trip tests take the record from Changed(), send it through one form and
 * compare with ExpectSame, which relies on the two Tie overloads to list the fields. Table tests
 * parse a snippet over defaults with FromText and compare with a default record. The SettingsFiles
 * tests go through real files in a TempDir and capture standard output, because warnings are part
 * of what they check.
 */
#include "config/Settings.h"
#include "config/SettingsBinary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <cereal/archives/portable_binary.hpp>
#include <toml++/toml.h>

#include "config/TomlArchive.h"

namespace {

// Lists the fields two worm records must share to count as equal. The hash and profileNode are
// left out, since they are not part of the written record. A field missing here is not compared by
// ExpectSame, so a new one has to be added. The tuple holds references, so the record must outlive
// it.
auto Tie(const WormSettings& w)
{
    return std::tie(w.controlsEx, w.gamepadControls, w.inputDevice, w.gamepadName, w.gamepadSerial, w.health,
                    w.controller, w.controls, w.weapons, w.name, w.rgb, w.randomName, w.color);
}

// The worms are left out because they are pointers: comparing them here would compare addresses,
// and two equal records would differ. ExpectSame compares what they point to. The 36 fields here
// and the version key make up the 37 keys counted in the TOML round-trip test.
auto Tie(const Settings& s)
{
    return std::tie(s.recordReplays, s.loadPowerlevelPalette, s.aiFrames, s.aiMutations, s.aiTraces,
                    s.aiParallels, s.zoneTimeout, s.selectBotWeapons, s.allowViewingSpawnPoint, s.tc,
                    s.fullscreen, s.singleScreenReplay, s.spectatorWindow, s.bloodParticleMax, s.modernColors,
                    s.maxSpectatorRenderHeight, s.weapTable, s.maxBonuses, s.blood, s.timeToLose,
                    s.flagsToWin, s.gameMode, s.shadow, s.loadChange, s.namesOnBonuses, s.regenerateLevel,
                    s.lives, s.loadingTime, s.randomLevel, s.levelFile, s.map, s.screenSync, s.bonusTimeout,
                    s.inputDelay, s.randomMapWidth, s.randomMapHeight);
}

void ExpectSame(const Settings& a, const Settings& b)
{
    EXPECT_EQ(Tie(a), Tie(b));
    for (int i = 0; i < kSettingsWormSlots; ++i) {
        // Guards the dereferences below. A fatal assertion returns from this helper only, so the
        // calling test carries on after it.
        ASSERT_TRUE(a.worms[i] && b.worms[i]) << i;
        EXPECT_EQ(Tie(*a.worms[i]), Tie(*b.worms[i])) << "worm " << i;
    }
}

// Every field away from its default, still within range.
Settings Changed()
{
    // Values differ from the defaults so that a key the writer or reader drops comes back as the
    // default and fails the comparison. They must also stay in range, or loading would reset them
    // and the round trip would fail for the wrong reason.
    Settings s;
    s.recordReplays = false;
    s.loadPowerlevelPalette = false;
    s.aiFrames = 77;
    s.aiMutations = 5;
    s.aiTraces = true;
    s.aiParallels = 9;
    s.zoneTimeout = 120;
    s.selectBotWeapons = 2;
    s.allowViewingSpawnPoint = true;
    s.tc = "other tc";
    s.fullscreen = true;
    s.singleScreenReplay = true;
    s.spectatorWindow = true;
    s.bloodParticleMax = 1234;
    s.modernColors = true;
    s.maxSpectatorRenderHeight = 720;
    // Cycles through 0, 1 and 2, the accepted entries. The zeros also matter: a table without one
    // is reset as a whole on load.
    for (int i = 0; i < kWeapTableSize; ++i)
        s.weapTable[i] = i % 3;
    s.maxBonuses = 11;
    s.blood = 250;
    s.timeToLose = 90;
    s.flagsToWin = 3;
    s.gameMode = 2;
    s.shadow = false;
    s.loadChange = false;
    s.namesOnBonuses = true;
    s.regenerateLevel = true;
    s.lives = 42;
    s.loadingTime = 350;
    s.randomLevel = false;
    s.levelFile = "Levels/caves.lev";
    s.map = false;
    s.screenSync = false;
    s.bonusTimeout = 500;
    s.inputDelay = 3;
    s.randomMapWidth = 1024;
    s.randomMapHeight = 768;
    for (int i = 0; i < kSettingsWormSlots; ++i) {
        WormSettings& w = *s.worms[i];
        for (int k = 0; k < 8; ++k) {
            // Each slot and index gets its own number, so a swapped slot or a shifted array shows
            // up: slot 1, key 0 is 2000 + 10 + 0 = 2010.
            w.controlsEx[k] = 2000u + i * 10 + k;  // codes above the keyboard table are allowed
            // Covers both accepted bands: odd k gives 101 to 107, even k gives 0 to 8. Values from
            // 26 to 99 would be reset on load.
            w.gamepadControls[k] = (k % 2) ? 100u + k : static_cast<uint32_t>(k + i);
        }
        w.inputDevice = 1;
        // The quotes inside the name make the TOML writer escape them, and the reader has to undo
        // that.
        w.gamepadName = "Pad \"" + std::to_string(i) + "\"";
        w.gamepadSerial = "SN" + std::to_string(i);
        w.health = 150 + i;
        w.controller = 2 - i % 2;
        for (int k = 0; k < 7; ++k)
            w.controls[k] = 100u + i + k;
        // 40 is the highest weapon number a load accepts; numbering starts at 1.
        w.weapons = {{40, 2, 3, 4, static_cast<uint32_t>(5 + i)}};
        // The non-ASCII letter checks that UTF-8 text passes through unchanged.
        w.name = "Wörm " + std::to_string(i);
        // 255, 1 and 129 are not multiples of 4, so they would not survive being stored with 6
        // bits per component.
        w.rgb = {{255, 1, 128 + i}};
        w.randomName = false;
        w.color = 60 + i;
    }
    return s;
}

// Keys absent from the text keep their defaults, because the record is built before reading. The
// text must be valid TOML, as ReadSettingsToml throws on a syntax error.
Settings FromText(const std::string& text)
{
    Settings s;
    ReadSettingsToml(s, text);
    return s;
}

struct TempDir {
    std::filesystem::path path;
    TempDir()
    {
        // Named after the run's seed and the current test, so a TempDir can be built only while a
        // test is running; outside one, current_test_info() is null.
        path = std::filesystem::temp_directory_path() /
               ("tovak_config_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted earlier run may have left under the same name, so that stale
        // files cannot satisfy a check.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    FsNode Node() const { return NodeFromNativePath(path.string()); }
    void Write(const std::string& rel, const std::string& text) const
    {
        std::filesystem::create_directories((path / rel).parent_path());
        // Binary mode keeps the bytes as given, and an existing file is replaced. The temporary
        // stream closes at the end of the statement, so the file is complete when Write returns.
        std::ofstream(path / rel, std::ios::binary) << text;
    }
    std::string Read(const std::string& rel) const
    {
        // A file that cannot be opened reads as an empty string, the same as an empty file, so
        // callers compare with text that is not empty.
        std::ifstream in(path / rel, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

// Captures what LogWarning prints on standard output.
std::string CaptureStdout(const std::function<void()>& f)
{
    ::testing::internal::CaptureStdout();
    // Googletest allows one standard output capture at a time, so f must not start another.
    f();
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(Settings, DefaultsPerSlot)
{
    Settings s;
    // Slot 1's default keys. The same seven codes are expected in controls and controlsEx; the
    // eighth entry of controlsEx has no counterpart in controls and starts at 0.
    const uint32_t p2[7] = {160, 168, 163, 165, 117, 144, 54};
    EXPECT_EQ(s.worms[0]->color, 32);
    EXPECT_EQ(s.worms[1]->color, 41);
    EXPECT_EQ(s.worms[1]->rgb, (std::array<int, 3>{{60, 172, 60}}));
    EXPECT_EQ(s.worms[2]->rgb, (std::array<int, 3>{{104, 104, 252}}));
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(s.worms[1]->controls[k], p2[k]);
        EXPECT_EQ(s.worms[1]->controlsEx[k], p2[k]);
    }
    EXPECT_EQ(s.worms[1]->controlsEx[7], 0u);
    EXPECT_EQ(s.worms[0]->gamepadControls, (std::array<uint32_t, 8>{{11, 12, 13, 14, 110, 10, 0, 9}}));
    // A record made on its own has colour 0 and blue 248, where slot 2 has 252, so the slot values
    // are set by Settings and not by WormSettings.
    WormSettings plain;
    EXPECT_EQ(plain.rgb, (std::array<int, 3>{{104, 104, 248}}));
    EXPECT_EQ(plain.color, 0);
}

TEST(Settings, TomlRoundTripKeepsEveryField)
{
    Settings s = Changed();
    std::string text = WriteSettingsToml(s);
    // Reading starts from defaults, so a key that was never written shows up here as a default
    // value.
    ExpectSame(FromText(text), s);

    // The file layout: version 6, rgbDepth 8, integers as integers, the three player tables.
    toml::table t = toml::parse(text);
    EXPECT_EQ(t["settings"]["version"].value<int64_t>(), 6);
    EXPECT_EQ(t["settings"]["weapTable"].as_array()->size(), 40u);
    EXPECT_EQ(t["settings"].as_table()->size(), 37u);  // version, modernColors, 34 scalars, weapTable
    for (const char* table : {"player1", "player2", "network_player"}) {
        EXPECT_EQ(t[table]["rgbDepth"].value<int64_t>(), 8) << table;
        // The 13 fields listed in Tie for a worm, plus rgbDepth.
        EXPECT_EQ(t[table].as_table()->size(), 14u) << table;
    }
    // Shows that player2 holds slot 1, whose first code in Changed() is 2010.
    EXPECT_EQ(t["player2"]["controlsEx"][0].value<int64_t>(), 2010);
    EXPECT_FALSE(t.contains("profile"));
}

TEST(Settings, WormTomlRoundTripAtTopLevel)
{
    Settings s = Changed();
    // A single worm is written with its keys at the top level and no player table around them, the
    // layout that profile files use.
    std::string text = WriteWormSettingsToml(*s.worms[1]);
    toml::table t = toml::parse(text);
    EXPECT_TRUE(t.contains("name"));
    EXPECT_FALSE(t.contains("player2"));
    WormSettings back;
    ReadWormSettingsToml(back, text);
    EXPECT_EQ(Tie(back), Tie(*s.worms[1]));
}

TEST(Settings, LenientLoadTable)
{
    // Each case edits a default record into the expected one and the whole record is compared, so
    // a case also proves that a bad key disturbs no other field.
    struct Case {
        const char* name;
        const char* text;
        std::function<void(Settings&)> expect;  // applied to defaults to get the expected record
    };
    // In the wide integer case, 4294967396 is 2^32 + 100: the low 32 bits are kept, giving 100,
    // which is in range for aiFrames. A value of the wrong type is skipped and leaves the default.
    const Case cases[] = {
        {"only lives", "[settings]\nlives = 5\n", [](Settings& s) { s.lives = 5; }},
        {"empty text", "", [](Settings&) {}},
        {"wrong type", "[settings]\nlives = 'five'\nmap = 0\ntc = 3\n", [](Settings&) {}},
        {"wider than 32 bits", "[settings]\naiFrames = 4294967396\n", [](Settings& s) { s.aiFrames = 100; }},
        {"short weapTable", "[settings]\nweapTable = [2, 1]\n",
         [](Settings& s) {
             // A short array fills the entries it has; the other 38 keep their defaults.
             s.weapTable[0] = 2;
             s.weapTable[1] = 1;
         }},
        {"version ignored", "[settings]\nversion = 99\nmodernColors = true\n",
         [](Settings& s) { s.modernColors = true; }},
        {"6-bit rgb without rgbDepth", "[player2]\nrgb = [26, 26, 63]\n",
         [](Settings& s) {
             // With no rgbDepth key the components count as 6-bit and are multiplied by 4: 26
             // becomes 104 and 63 becomes 252.
             s.worms[1]->rgb = {{104, 104, 252}};
         }},
        {"6-bit rgb masks high bits", "[player1]\nrgbDepth = 6\nrgb = [65, 0, 255]\n",
         [](Settings& s) {
             // Only the low six bits count before scaling: 65 & 63 is 1, giving 4, and 255 & 63 is
             // 63, giving 252.
             s.worms[0]->rgb = {{4, 0, 252}};
         }},
        {"8-bit rgb", "[player2]\nrgbDepth = 8\nrgb = [26, 26, 63]\n",
         [](Settings& s) {
             // The same numbers as in the 6-bit case, but rgbDepth 8 takes them as they are.
             s.worms[1]->rgb = {{26, 26, 63}};
         }},
        {"8-bit rgb clamped", "[player2]\nrgbDepth = 8\nrgb = [300, -4, 7]\n",
         [](Settings& s) {
             // Colour components are clamped to 0 and 255, unlike the fields in the next test,
             // which return to their defaults.
             s.worms[1]->rgb = {{255, 0, 7}};
         }},
        {"player table not a table", "player1 = 3\n", [](Settings&) {}},
        {"short controls", "[network_player]\ncontrols = [5]\nname = 'Net'\n",
         [](Settings& s) {
             // Slot 2 is read from network_player. One key is given, so the other six stay at
             // their defaults.
             s.worms[2]->controls[0] = 5;
             s.worms[2]->name = "Net";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings expected;
        c.expect(expected);
        ExpectSame(FromText(c.text), expected);
    }
}

TEST(Settings, OutOfRangeValuesFallBackToDefaults)
{
    using Field = std::function<int64_t(const Settings&)>;
    // Shared by the two weapon cases, 0 and 41, which lie on either side of the valid 1 to 40.
    // Field widens to int64_t so that signed and unsigned fields fit one table.
    const Field p1Weapon0 = [](const Settings& s) { return s.worms[0]->weapons[0]; };
    struct Case {
        const char* text;
        Field field;  // must come out at its default
    };
    // Many rows sit one step outside a limit, such as 351 for aiFrames or 4097 for randomMapWidth.
    // In the gamepad rows the leading zeros are valid and only move the bad value to a later
    // index.
    const Case cases[] = {
        {"[settings]\naiFrames = 0", [](const Settings& s) { return s.aiFrames; }},
        {"[settings]\naiFrames = 351", [](const Settings& s) { return s.aiFrames; }},
        {"[settings]\naiMutations = 21", [](const Settings& s) { return s.aiMutations; }},
        {"[settings]\naiParallels = 0", [](const Settings& s) { return s.aiParallels; }},
        {"[settings]\naiParallels = 17", [](const Settings& s) { return s.aiParallels; }},
        {"[settings]\nzoneTimeout = 9", [](const Settings& s) { return s.zoneTimeout; }},
        {"[settings]\nselectBotWeapons = 3", [](const Settings& s) { return s.selectBotWeapons; }},
        {"[settings]\nbloodParticleMax = -1", [](const Settings& s) { return s.bloodParticleMax; }},
        {"[settings]\nbloodParticleMax = 100001", [](const Settings& s) { return s.bloodParticleMax; }},
        {"[settings]\nmaxSpectatorRenderHeight = 4321",
         [](const Settings& s) { return s.maxSpectatorRenderHeight; }},
        {"[settings]\nmaxBonuses = 100", [](const Settings& s) { return s.maxBonuses; }},
        {"[settings]\nblood = -5", [](const Settings& s) { return s.blood; }},
        {"[settings]\ntimeToLose = 59", [](const Settings& s) { return s.timeToLose; }},
        {"[settings]\ntimeToLose = 3601", [](const Settings& s) { return s.timeToLose; }},
        {"[settings]\nflagsToWin = 0", [](const Settings& s) { return s.flagsToWin; }},
        {"[settings]\ngameMode = 4", [](const Settings& s) { return s.gameMode; }},
        {"[settings]\ngameMode = -1", [](const Settings& s) { return s.gameMode; }},
        {"[settings]\nlives = 0", [](const Settings& s) { return s.lives; }},
        {"[settings]\nlives = 1000", [](const Settings& s) { return s.lives; }},
        {"[settings]\nloadingTime = 10000", [](const Settings& s) { return s.loadingTime; }},
        {"[settings]\nrandomMapWidth = 0", [](const Settings& s) { return s.randomMapWidth; }},
        {"[settings]\nrandomMapWidth = 4097", [](const Settings& s) { return s.randomMapWidth; }},
        {"[settings]\nrandomMapHeight = -3", [](const Settings& s) { return s.randomMapHeight; }},
        {"[settings]\nweapTable = [3]", [](const Settings& s) { return s.weapTable[0]; }},
        {"[settings]\nweapTable = [0, -1]", [](const Settings& s) { return s.weapTable[1]; }},
        {"[player1]\nhealth = 0", [](const Settings& s) { return s.worms[0]->health; }},
        {"[player1]\nhealth = 10001", [](const Settings& s) { return s.worms[0]->health; }},
        {"[player1]\ncontroller = 3", [](const Settings& s) { return s.worms[0]->controller; }},
        {"[player1]\ninputDevice = 2", [](const Settings& s) { return s.worms[0]->inputDevice; }},
        {"[player2]\ncolor = 256", [](const Settings& s) { return s.worms[1]->color; }},
        {"[player2]\ncolor = -1", [](const Settings& s) { return s.worms[1]->color; }},
        {"[player1]\nweapons = [0]", p1Weapon0},
        {"[player1]\nweapons = [41]", p1Weapon0},
        {"[player2]\ncontrols = [177]", [](const Settings& s) { return s.worms[1]->controls[0]; }},
        {"[player1]\ngamepadControls = [26]",
         [](const Settings& s) { return s.worms[0]->gamepadControls[0]; }},
        {"[player1]\ngamepadControls = [0, 99]",
         [](const Settings& s) { return s.worms[0]->gamepadControls[1]; }},
        {"[player1]\ngamepadControls = [0, 0, 112]",
         [](const Settings& s) { return s.worms[0]->gamepadControls[2]; }},
    };
    // Comparing with a fresh record keeps the default values themselves out of the table, so
    // changing a default needs no edit here.
    const Settings defaults;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.field(FromText(c.text)), c.field(defaults));
    }
    // A table offering no weapon in the weapon menu is reset to all offered.
    for (int banned : {1, 2}) {
        Settings s;
        s.weapTable.fill(banned);
        // One 0 in the last entry is enough to keep the table, so the first call must leave the
        // other 39 entries alone.
        s.weapTable[39] = 0;
        SanitizeSettings(s);
        EXPECT_EQ(s.weapTable[0], banned);
        // Removes the last weapon on offer. Every entry is now valid by itself, so this reset
        // depends on looking at the table as a whole.
        s.weapTable[39] = banned;
        SanitizeSettings(s);
        for (int w : s.weapTable)
            EXPECT_EQ(w, 0);
    }
    // In-range edges stay.
    Settings edge =
        FromText("[settings]\nrandomMapWidth = 4096\nlives = 1\nweapTable = [2, 0]\n"
                 "[player1]\nhealth = 1\ncontrols = [176]\ngamepadControls = [25, 111]\nweapons = [40]\n");
    // These are the neighbours of rejected values above: 4096 against 4097, lives 1 against 0, key
    // 176 against 177, pad codes 25 and 111 against 26 and 112, weapon 40 against 41.
    EXPECT_EQ(edge.randomMapWidth, 4096);
    EXPECT_EQ(edge.lives, 1);
    EXPECT_EQ(edge.weapTable[0], 2);
    EXPECT_EQ(edge.worms[0]->health, 1);
    EXPECT_EQ(edge.worms[0]->controls[0], 176u);
    EXPECT_EQ(edge.worms[0]->gamepadControls[0], 25u);
    EXPECT_EQ(edge.worms[0]->gamepadControls[1], 111u);
    EXPECT_EQ(edge.worms[0]->weapons[0], 40u);
}

TEST(Settings, BinaryRoundTripAndSanitizedLoad)
{
    Settings s = Changed();
    std::stringstream buf;
    {
        // The archive has its own scope so that it is destroyed, and its output complete, before
        // the buffer is read.
        cereal::PortableBinaryOutputArchive ar(buf);
        // Saved through a shared_ptr because it is loaded through one: cereal writes an id ahead
        // of the object, so both ends must use the same kind of pointer.
        auto ptr = std::make_shared<Settings>(s);
        ar(ptr);
    }
    std::shared_ptr<Settings> back;
    {
        cereal::PortableBinaryInputArchive ar(buf);
        ar(back);
    }
    ASSERT_TRUE(back);
    // The loaded record has the default false while Changed() sets true, so the comparison would
    // fail without this copy.
    back->modernColors = s.modernColors;  // not part of the binary form
    ExpectSame(*back, s);
    EXPECT_FALSE(Settings().modernColors);

    // Two slots pointing at one record stay shared.
    s.worms[2] = s.worms[0];
    std::stringstream shared;
    {
        cereal::PortableBinaryOutputArchive ar(shared);
        ar(std::make_shared<Settings>(s));
    }
    {
        cereal::PortableBinaryInputArchive ar(shared);
        ar(back);
    }
    // Compares the pointers, not the records. Cereal writes a shared object once and refers to it
    // by id afterwards, so both slots must load to one address.
    EXPECT_EQ(back->worms[0], back->worms[2]);

    // Values from a replay or a peer are brought into range.
    Settings bad;
    // Three kinds of bad value: a number below its range, a weapon above 40, and a table whose
    // entries are each valid but offer nothing.
    bad.lives = -7;
    bad.worms[1]->weapons[0] = 99;
    bad.weapTable.fill(2);
    std::stringstream badBuf;
    {
        cereal::PortableBinaryOutputArchive ar(badBuf);
        ar(std::make_shared<Settings>(bad));
    }
    {
        cereal::PortableBinaryInputArchive ar(badBuf);
        ar(back);
    }
    // Comes back as 15 and not as 1, the nearest valid value: out-of-range numbers are replaced,
    // not clamped.
    EXPECT_EQ(back->lives, 15);
    EXPECT_EQ(back->worms[1]->weapons[0], 1u);
    EXPECT_EQ(back->weapTable[0], 0);
}

TEST(Settings, HashFollowsMatchFieldsOnly)
{
    Settings s;
    uint64_t base = HashSettings(s);
    // HashSettings also stores its result in the record, so it changes the object it is given.
    EXPECT_EQ(s.hash, base);
    // The record now carries a stored hash, and an equal second result shows that this field is
    // not fed back into the hash.
    EXPECT_EQ(HashSettings(s), base);

    // None of these may move the hash. The last one shows that a worm's name does not count
    // towards the settings hash.
    const std::function<void(Settings&)> unhashed[] = {
        [](Settings& x) { x.fullscreen = true; },          [](Settings& x) { x.modernColors = true; },
        [](Settings& x) { x.randomMapWidth = 800; },       [](Settings& x) { x.bloodParticleMax = 5; },
        [](Settings& x) { x.worms[0]->name = "changed"; },
    };
    for (const auto& change : unhashed) {
        // A fresh record for each change, so that a difference can come only from the change under
        // test.
        Settings c;
        change(c);
        EXPECT_EQ(HashSettings(c), base);
    }
    // Each value must differ from its default or the check means nothing. Both ends of weapTable
    // are changed, to catch a hash that stops short of the last entry.
    const std::function<void(Settings&)> hashed[] = {
        [](Settings& x) { x.lives = 16; },       [](Settings& x) { x.weapTable[39] = 1; },
        [](Settings& x) { x.weapTable[0] = 2; }, [](Settings& x) { x.inputDelay = 2; },
        [](Settings& x) { x.tc = "x"; },
    };
    for (const auto& change : hashed) {
        Settings c;
        change(c);
        EXPECT_NE(HashSettings(c), base);
    }

    WormSettings w;
    uint64_t wh = HashWormSettings(w);
    EXPECT_EQ(w.hash, wh);
    // Worm records have a hash of their own, and health counts towards it.
    w.health = 99;
    EXPECT_NE(HashWormSettings(w), wh);
}

TEST(SettingsFiles, LoadAndSaveThroughNodes)
{
    TempDir dir;
    // Neither the folder nor the file exists yet; a node can name a path before anything is there.
    FsNode file = dir.Node().GetChild("Setups").GetChild("mine.cfg");
    Settings s = Changed();
    Settings::Save(s, file);  // creates the folder
    Settings back;
    EXPECT_TRUE(Settings::Load(back, file));
    ExpectSame(back, s);

    dir.Write("Setups/broken.cfg", "[settings\nlives = 3\n");
    // One record goes through both failed loads, a syntax error and a missing file, and must still
    // equal the defaults afterwards.
    Settings broken;
    std::string out = CaptureStdout([&] {
        EXPECT_FALSE(Settings::Load(broken, dir.Node().GetChild("Setups").GetChild("broken.cfg")));
        EXPECT_FALSE(Settings::Load(broken, dir.Node().GetChild("Setups").GetChild("missing.cfg")));
    });
    EXPECT_EQ(out, "");  // failures are silent
    ExpectSame(broken, Settings());
    // The parser itself throws on such text; Settings::Load turns that into a false return.
    EXPECT_THROW(ReadSettingsToml(broken, "[settings\n"), cereal::TomlParseError);
}

TEST(SettingsFiles, StartupKeepsABrokenFileAsBad)
{
    TempDir data, user;
    // A syntax error, which fails the whole file. A value of the wrong type would only be skipped
    // and the load would succeed.
    const std::string broken = "[settings]\nlives = = 3\n";
    user.Write("Setups/tovak.cfg", broken);
    // Takes the first backup name, so the damaged file has to go to another one.
    user.Write("Setups/tovak.cfg.bad", "older");
    FsNode readRoot(JoinNodes(user.Node().GetImp(), data.Node().GetImp()));
    // Starts away from the defaults, so the comparison below proves that a failed start resets the
    // record and does not just leave it alone.
    Settings s = Changed();
    bool loaded = true;
    std::string out = CaptureStdout([&] { loaded = LoadStartupSettings(s, readRoot, user.Node()); });
    EXPECT_FALSE(loaded);
    ExpectSame(s, Settings());
    // An older kept copy is never overwritten: the new one takes the next free name.
    EXPECT_EQ(user.Read("Setups/tovak.cfg.bad"), "older");
    EXPECT_EQ(user.Read("Setups/tovak.cfg.bad.1"), broken);
    EXPECT_NE(out.find("WARNING: "), std::string::npos);
    // The warning has to name the copy that was really made, with its number, so that the user can
    // find it.
    EXPECT_NE(out.find("tovak.cfg.bad.1"), std::string::npos) << out;
    EXPECT_NE(out.find("TOML parse error: "), std::string::npos);
    // The defaults were written and load again.
    Settings again = Changed();
    // True this time, because the failed load above left a valid file in place of the damaged one.
    EXPECT_TRUE(LoadStartupSettings(again, readRoot, user.Node()));
    ExpectSame(again, Settings());

    // A second damaged file at a later start is kept beside both.
    const std::string second = "lives = [\n";
    user.Write("Setups/tovak.cfg", second);
    // Captured only to keep the expected warning out of the test output.
    CaptureStdout([&] { EXPECT_FALSE(LoadStartupSettings(s, readRoot, user.Node())); });
    EXPECT_EQ(user.Read("Setups/tovak.cfg.bad"), "older");
    EXPECT_EQ(user.Read("Setups/tovak.cfg.bad.1"), broken);
    // Numbers go on upwards: .bad and .bad.1 are taken, so this copy becomes .bad.2.
    EXPECT_EQ(user.Read("Setups/tovak.cfg.bad.2"), second);
}

TEST(SettingsFiles, StartupWithoutFileWritesDefaultsQuietly)
{
    TempDir data, user;
    data.Write("Setups/tovak.cfg", "[settings]\nlives = 7\n");
    FsNode readRoot(JoinNodes(user.Node().GetImp(), data.Node().GetImp()));
    Settings s;
    EXPECT_TRUE(LoadStartupSettings(s, readRoot, user.Node()));  // the data copy
    EXPECT_EQ(s.lives, 7);

    TempDir empty;
    std::string out =
        CaptureStdout([&] { EXPECT_FALSE(LoadStartupSettings(s, empty.Node(), empty.Node())); });
    // A missing file is not a damaged one: the call still returns false and writes defaults, but
    // gives no warning and keeps no .bad copy.
    EXPECT_EQ(out, "");
    EXPECT_FALSE(std::filesystem::exists(empty.path / "Setups" / "tovak.cfg.bad"));
    Settings written;
    EXPECT_TRUE(Settings::Load(written, empty.Node().GetChild("Setups").GetChild("tovak.cfg")));
    // Differs from the defaults just written, so reading 8 back proves that SaveStartupSettings
    // replaced the existing file.
    s.lives = 8;
    SaveStartupSettings(s, empty.Node());
    EXPECT_TRUE(Settings::Load(written, empty.Node().GetChild("Setups").GetChild("tovak.cfg")));
    EXPECT_EQ(written.lives, 8);
}

TEST(SettingsFiles, ProfilesKeepTheSlotColourAndReportErrors)
{
    TempDir dir;
    FsNode profiles = dir.Node().GetChild("Profiles");
    Settings s;
    WormSettings& p1 = *s.worms[0];
    p1.name = "Digger";
    p1.health = 300;
    // The Profiles folder does not exist yet, so saving has to create it. Saving also records the
    // node in profileNode.
    p1.SaveProfile(profiles.GetChild("digger.toml"));
    EXPECT_EQ(p1.profileNode.GetPath(), profiles.GetChild("digger.toml").GetPath());

    WormSettings& p2 = *s.worms[1];
    p2.LoadProfile(profiles.GetChild("digger.toml"));
    EXPECT_EQ(p2.name, "Digger");
    EXPECT_EQ(p2.health, 300);
    // The profile was saved from slot 0, whose colour is 32, so 41 shows that the stored colour
    // was not taken over.
    EXPECT_EQ(p2.color, 41);  // the slot's colour stays
    EXPECT_EQ(p2.controls, p1.controls);
    EXPECT_FALSE(p2.profileNode.IsEmpty());

    WormSettings fresh;
    std::string out = CaptureStdout([&] { fresh.LoadProfile(profiles.GetChild("none.toml")); });
    // rfind with position 0 matches only at the start, so this tests the beginning of the message
    // and leaves the path after it open.
    EXPECT_EQ(out.rfind("WARNING: Error loading profile: Could not read ", 0), 0u) << out;
    // profileNode is set only by a load that succeeds; a failed one leaves it empty.
    EXPECT_TRUE(fresh.profileNode.IsEmpty());

    // A damaged profile changes nothing, not even where SAVE PROFILE writes.
    dir.Write("Profiles/bad.toml", "name = \n");
    // Differs from the name in digger.toml, so a reload of the earlier profile would be noticed
    // too.
    p2.name = "Kept";
    std::string error;
    // The optional error argument receives the reason without the warning prefix, while the full
    // warning is still printed.
    out = CaptureStdout([&] { EXPECT_FALSE(p2.LoadProfile(profiles.GetChild("bad.toml"), &error)); });
    EXPECT_EQ(out.rfind("WARNING: Error loading profile: TOML parse error: ", 0), 0u) << out;
    EXPECT_EQ(error.rfind("TOML parse error: ", 0), 0u) << error;
    EXPECT_EQ(p2.name, "Kept");
    EXPECT_EQ(p2.profileNode.GetPath(), profiles.GetChild("digger.toml").GetPath());

    // An ordinary file stands where the folder would be needed, so saving below it must fail.
    // SaveProfile reports that as a warning and does not throw.
    dir.Write("blocker", "a file where a folder should be");
    out = CaptureStdout([&] { fresh.SaveProfile(dir.Node().GetChild("blocker").GetChild("x.toml")); });
    EXPECT_EQ(out.rfind("WARNING: Error saving profile: ", 0), 0u) << out;
}
