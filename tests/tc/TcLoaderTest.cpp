/*
 * Loads TCs end to end and checks both what arrives in a Common and what is refused. The input is
 * either the bundled folder, read in place, from memory, from a zip or through joined layers, or a
 * Fixture with a few details changed. LoadError turns a refusal into its message, where an empty
 * string means that the load succeeded; LoadLogged returns the printed warnings of a load that
 * goes on despite a fault. The tests of TGA, WAV, glyphs and derived sprites call those steps
 * directly on hand-built data.
 */
#include <gtest/gtest.h>

#include <cereal/cereal.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "TcFixture.h"
#include "config/TomlArchive.h"
#include "io/Stream.h"
#include "tc/Common.h"
#include "tc/TcAssets.h"
#include "tests/io/TempDir.h"

using namespace tctest;

namespace {

// Loads into a throwaway Common and returns the message of the refusal. Only std::runtime_error is
// caught, so an exception of another kind escapes and fails the test.
std::string LoadError(const FsNode& root)
{
    Common c;
    try {
        LoadTc(c, root);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

MemoryFs ReadFolder(const std::filesystem::path& dir)
{
    MemoryFs fs;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file())
            continue;
        FILE* f = std::fopen(e.path().c_str(), "rb");
        std::vector<uint8_t> bytes(static_cast<size_t>(e.file_size()));
        if (f) {
            const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
            bytes.resize(got);
            std::fclose(f);
        }
        // Keys are relative paths with forward slashes on every platform, the same form the
        // Fixture uses, such as "weapons/w0.cfg".
        fs.files[std::filesystem::relative(e.path(), dir).generic_string()] = bytes;
    }
    return fs;
}

// Loads with standard output captured and returns what was logged.
std::string LoadLogged(Common& c, const FsNode& root)
{
    testing::internal::CaptureStdout();
    try {
        LoadTc(c, root);
    } catch (...) {
        // The capture has to be ended before rethrowing: GoogleTest allows one at a time, and the
        // next CaptureStdout would abort.
        testing::internal::GetCapturedStdout();
        throw;
    }
    return testing::internal::GetCapturedStdout();
}

const std::string kBundled = std::string(TOVAK_DATA_DIR) + "/TC/quarndell";

}  // namespace

// The bundled TC loads completely and holds what the simulation and drawing rely on.
TEST(BundledTc, LoadsFromItsFolderWithEverythingInPlace)
{
    Common c;
    EXPECT_EQ(LoadLogged(c, NodeFromNativePath(kBundled)), "") << "no warnings for the bundled TC";

    ASSERT_EQ(c.weapons.size(), 40u);
    EXPECT_GE(c.nobjects.size(), 8u);
    EXPECT_GE(c.sobjects.size(), 8u);
    ASSERT_GE(c.sounds.size(), 21u);
    for (const Sound& s : c.sounds) {
        EXPECT_FALSE(s.samples.empty()) << s.name;
        EXPECT_EQ(s.playback.size(), 2 * s.samples.size()) << s.name;
    }
    // An index of -1 means that no sound was found, so this asks that every named sound resolves.
    for (int i = 0; i < NamedSound::Count; ++i)
        EXPECT_GE(c.namedSounds[i], 0) << kNamedSoundKeys[i];
    for (const WeaponType& w : c.weapons) {
        EXPECT_FALSE(w.name.empty()) << w.id;
        EXPECT_GE(w.launchSound, 0) << w.id;
    }
    // The comparison is strict, so it also requires all weapon names to be different.
    for (size_t i = 1; i < c.weaponOrder.size(); ++i)
        EXPECT_LT(c.weapons[c.weaponOrder[i - 1]].name, c.weapons[c.weaponOrder[i]].name);

    // Palettes: the classic one keeps its 6-bit origin, the modern one is full range.
    bool modernUsesLowBits = false;
    for (int i = 0; i < 256; ++i) {
        // Classic channels are 6-bit values shifted left by two, so their low two bits are zero.
        // For the modern palette one entry with a low bit set is enough, as single entries may
        // have none.
        const PaletteEntry& e = c.classicPalette[i];
        EXPECT_EQ((e.r | e.g | e.b) & 3, 0) << i;
        modernUsesLowBits |= ((c.modernPalette[i].r | c.modernPalette[i].g | c.modernPalette[i].b) & 3) != 0;
    }
    EXPECT_TRUE(modernUsesLowBits);

    // Materials the level and worms rely on.
    EXPECT_EQ(c.materials[1] & MaterialDirt, MaterialDirt);
    EXPECT_EQ(c.materials[2] & MaterialDirt2, MaterialDirt2);
    for (int i = 12; i <= 18; ++i)
        EXPECT_EQ(c.materials[i], MaterialDirt) << i;
    for (int i = 160; i <= 163; ++i)
        EXPECT_EQ(c.materials[i], MaterialBackground | MaterialSeeShadow) << i;
    for (int i = 164; i <= 167; ++i)
        EXPECT_EQ(c.materials[i], MaterialBackground) << i;
    // The first and last slots of the two worm ramps, 30 to 34 and 39 to 43.
    for (int i : {30, 34, 39, 43})
        EXPECT_EQ(c.materials[i] & MaterialWorm, MaterialWorm) << i;
    EXPECT_NE(c.materials[0] & MaterialRock, 0) << "outside the level is solid";

    // Derived sprites exist, with worm 1 in its own colours.
    bool worm0 = false, worm1 = false;
    for (int i = 0; i < c.wormSprites.spriteSize; ++i) {
        // Sprite 21 is worm 0 and sprite 63 is worm 1, both facing right in frame 0. Worm 1 must
        // have been recoloured completely, so no pixel of the first ramp may remain.
        worm0 |= c.wormSprites.Sprite(21)[i] >= 30 && c.wormSprites.Sprite(21)[i] <= 34;
        worm1 |= c.wormSprites.Sprite(63)[i] >= 39 && c.wormSprites.Sprite(63)[i] <= 43;
        EXPECT_FALSE(c.wormSprites.Sprite(63)[i] >= 30 && c.wormSprites.Sprite(63)[i] <= 34);
    }
    EXPECT_TRUE(worm0);
    EXPECT_TRUE(worm1);

    // Font: printable ASCII, the scroll arrows (glyphs 22 and 23) and the menu's accented letters.
    for (int code = 33; code < 127; ++code)
        EXPECT_GT(c.font[code - 2].width, 0) << code;
    // Glyphs are indexed by code - 2, so the arrows with codes 24 and 25 are glyphs 22 and 23.
    for (int code : {24, 25, 0x84, 0x86, 0x8E, 0x8F, 0x94, 0x99})
        EXPECT_GT(c.font[code - 2].width, 0) << code;
    // A glyph without a width marker gets width 0, so the blank space glyph needs a marker to take
    // up room in a line.
    EXPECT_GT(c.font[' ' - 2].width, 0);
}

TEST(BundledTc, FolderZipAndMemoryCopiesLoadTheSame)
{
    Common fromFolder;
    LoadTc(fromFolder, NodeFromNativePath(kBundled));

    // The same bytes feed the memory root and the zip, so a difference in the result can only come
    // from how the files were reached.
    const MemoryFs files = ReadFolder(kBundled);
    Common fromMemory;
    LoadTc(fromMemory, MakeMemoryFsRoot(files));
    EXPECT_TRUE(fromFolder == fromMemory);

    // The process id in the name keeps test runs that overlap from using the same folder.
    const auto dir = std::filesystem::temp_directory_path() / ("tovak-tc-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string zipPath = (dir / "quarndell.zip").string();
    ASSERT_TRUE(WriteZip(zipPath, files));
    Common fromZip;
    // The zip beside its would-be folder is reached through the parent folder's child.
    LoadTc(fromZip, NodeFromNativePath(dir.string()).GetChild("quarndell"));
    EXPECT_TRUE(fromFolder == fromZip);
    std::filesystem::remove_all(dir);
}

// The committed data is exactly what the generator makes (README aside).
TEST(BundledTc, IsWhatItsGeneratorWrites)
{
    // The generator is a Python script; without an interpreter the test is skipped, not failed.
    if (std::system("python3 --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no python3";
    const auto out = std::filesystem::temp_directory_path() / ("tovak-tcgen-" + std::to_string(::getpid()));
    const std::string cmd =
        "python3 " + std::string(TOVAK_SOURCE_DIR) + "/tools/make_tc.py " + out.string() + " > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    MemoryFs committed = ReadFolder(kBundled);
    // The README is written by hand and would otherwise upset the comparison of file counts.
    committed.files.erase("README.md");
    const MemoryFs generated = ReadFolder(out);
    std::filesystem::remove_all(out);
    // Equal counts, together with every generated path being found below, also rule out extra
    // committed files.
    EXPECT_EQ(committed.files.size(), generated.files.size());
    for (const auto& [path, bytes] : generated.files) {
        auto it = committed.files.find(path);
        ASSERT_NE(it, committed.files.end()) << path << " is not committed";
        EXPECT_TRUE(it->second == bytes) << path << " differs: run tools/make_tc.py";
    }
}

TEST(TcLoader, FixtureLoadsAndResolvesDefaults)
{
    Fixture f;
    Common c;
    EXPECT_EQ(LoadLogged(c, f.Root()), "");
    EXPECT_EQ(c.weapons.size(), 40u);
    EXPECT_EQ(c.smallSprites.Sprite(0)[0], 5);
    EXPECT_EQ(c.largeSprites.Sprite(16)[2], 31);
    EXPECT_EQ(c.textSprites.pixels[3], 9);
    // Classic palette from small.tga's map, low bits cleared; modern = classic scaled up.
    EXPECT_EQ(c.classicPalette[101], (PaletteEntry{100, 152, 4, 0}));
    // Entry 101 of the sheet's map is (101, 154, 7). Clearing the low two bits gives (100, 152,
    // 4), and scaling adds the top two bits of each channel: 100 + 1, 152 + 2 and 4 + 0.
    EXPECT_EQ(c.modernPalette[101], (PaletteEntry{101, 154, 4, 0}));
    // Font glyph of 'A' from the sheet.
    EXPECT_EQ(c.font['A' - 2].width, 4);
    // The sheet marks ink with 50; the decoded glyph stores 8 for it.
    EXPECT_EQ(c.font['A' - 2].data[1], 8);
    // WAV samples are stored as byte - 128.
    EXPECT_EQ(c.sounds[0].samples, (std::vector<int8_t>{0, 10, -10}));
    // No sound carries a default name, so every named sound is silently -1.
    for (int i = 0; i < NamedSound::Count; ++i)
        EXPECT_EQ(c.namedSounds[i], -1);
    // The loop flag is a boolean key that defaults to off.
    EXPECT_FALSE(c.weapons[0].loopSound);
}

TEST(TcLoader, ModernPaletteFileIsReadWhenPresent)
{
    Fixture f;
    std::vector<uint8_t> pal(768);
    for (int i = 0; i < 768; ++i)
        pal[i] = static_cast<uint8_t>(i * 7);
    f.fs.files["sprites/modern.pal"] = pal;
    Common c;
    LoadTc(c, f.Root());
    // Entry 1 holds bytes 3, 4 and 5, which are 3 * 7, 4 * 7 and 5 * 7. They arrive unscaled, so
    // the file is read with full 8-bit channels.
    EXPECT_EQ(c.modernPalette[1], (PaletteEntry{21, 28, 35, 0}));

    // A palette needs 768 bytes. A file that is present but short ends the load; there is no
    // return to the palette derived from the classic one.
    f.fs.files["sprites/modern.pal"].resize(700);
    Common truncated;
    EXPECT_THROW(LoadTc(truncated, f.Root()), io::EndOfStream);
}

TEST(TcLoader, NameResolution)
{
    Fixture f;
    // The object trail delay of 0 passes because the trail type is empty, whereas the particle
    // trail names an object and so needs a delay above 0.
    f.Append("weapons/w0.cfg",
             "launchSound = \"s3\"\nexploSound = \"nope\"\ncreateOnExp = \"o2\"\n"
             "splinterType = \"nope\"\nobjTrailType = \"\"\nobjTrailDelay = 0\npartTrailObj = \"n5\"\n"
             "partTrailDelay = 1\nloopSound = true\n");
    f.Append("nobjects/n1.cfg", "leaveObj = \"nope\"\ncreateOnExp = \"\"\nsplinterType = \"n7\"\n");
    f.Append("sobjects/o1.cfg", "startSound = \"s20\"\n");
    f.Cfg("[sounds] MenuSelect", "\"nope\"");
    f.Cfg("[sounds] Bump", "\"s4\"");
    f.Cfg("[sounds] Begin", "\"\"");
    // Setting the key replaces the whole list, so the 21 existing names are repeated and "begin"
    // becomes index 21.
    f.Cfg(
        "[types] sounds",
        "[\"s0\", \"s1\", \"s2\", \"s3\", \"s4\", \"s5\", \"s6\", \"s7\", \"s8\", \"s9\", \"s10\", \"s11\", "
        "\"s12\", \"s13\", \"s14\", \"s15\", \"s16\", \"s17\", \"s18\", \"s19\", \"s20\", \"begin\"]");
    f.fs.files["sounds/begin.wav"] = Wav({128}, 1);
    Common c;
    // The log must match exactly: of all the unknown names set above, the one in [sounds] is the
    // only one that warns. Those in type files resolve silently.
    EXPECT_EQ(LoadLogged(c, f.Root()), "WARNING: [sounds] MenuSelect references unknown sound \"nope\"\n");

    const WeaponType& w = c.weapons[0];
    EXPECT_EQ(w.launchSound, 3);
    EXPECT_EQ(w.exploSound, -1);  // unknown sound
    EXPECT_EQ(w.createOnExp, 2);
    EXPECT_EQ(w.splinterType, 0);   // unknown object type: the first one
    EXPECT_EQ(w.objTrailType, -1);  // empty
    EXPECT_EQ(w.partTrailObj, 5);
    EXPECT_TRUE(w.loopSound);
    EXPECT_EQ(c.weapons[1].launchSound, -1);  // key missing
    EXPECT_EQ(c.nobjects[1].leaveObj, 0);
    EXPECT_EQ(c.nobjects[1].createOnExp, -1);
    EXPECT_EQ(c.nobjects[1].splinterType, 7);
    EXPECT_EQ(c.sobjects[1].startSound, 20);
    EXPECT_EQ(c.namedSounds[NamedSound::MenuSelect], -1);
    EXPECT_EQ(c.namedSounds[NamedSound::Bump], 4);
    EXPECT_EQ(c.namedSounds[NamedSound::Begin], 21);  // empty key takes the default name
}

TEST(TcLoader, ShortConstantArraysLeaveTheRestZero)
{
    Fixture f;
    f.Cfg("[constants] bonuses", "[{ timer = 7, timerV = 3, frame = 2, sobj = \"o4\" }]");
    f.Cfg("[constants] textures", "[{ mframe = 5, sframe = 6, rframe = 2, ndrawback = true }]");
    f.Cfg("[constants] colorAnim", "[{ from = 10, to = 20 }, { from = 30, to = 40 }]");
    f.Cfg("[constants] materials", "[1, 2, 260]");
    f.Cfg("[constants] aiparams", "{ fire = { on = 5, off = 6 } }");
    f.Cfg("[constants] WormGravity", "4294967297");  // cut to its low 32 bits
    f.Cfg("[hacks] AirJump", "true");
    f.Cfg("[texts] Kills", "\"Kills: \"");
    Common c;
    LoadTc(c, f.Root());
    EXPECT_EQ(c.bonusTimer[0][0], 7);
    EXPECT_EQ(c.bonusTimer[0][1], 3);
    EXPECT_EQ(c.bonusFrames[0], 2);
    EXPECT_EQ(c.bonusSObjects[0], 4);
    EXPECT_EQ(c.bonusTimer[1][0], 0);
    // A bonus that the array leaves out has object 0, unlike a missing sound key in a weapon,
    // which gives -1.
    EXPECT_EQ(c.bonusSObjects[1], 0);
    // The initialiser begins with ndrawback, followed by mframe, sframe and rframe.
    EXPECT_EQ(c.textures[0], (Texture{true, 5, 6, 2}));
    EXPECT_EQ(c.textures[8], Texture{});
    EXPECT_EQ(c.colorAnim[1], (ColorAnim{30, 40}));
    EXPECT_EQ(c.colorAnim[2], ColorAnim{});
    EXPECT_EQ(c.materials[2], 4);  // low byte of 260
    EXPECT_EQ(c.materials[3], 0);
    // The fire pair lands in slot 4 of both arrays; slots that the table does not mention stay 0.
    EXPECT_EQ(c.aiparams.on[4], 5);
    EXPECT_EQ(c.aiparams.off[4], 6);
    EXPECT_EQ(c.aiparams.on[0], 0);
    EXPECT_EQ(c.constants[Constant::WormGravity], 1);
    EXPECT_TRUE(c.hacks[Hack::AirJump]);
    EXPECT_EQ(c.texts[TextKey::Kills], "Kills: ");
}

TEST(TcLoader, MissingFilesAndBadSyntax)
{
    {
        Fixture f;
        f.fs.files.erase("tc.cfg");
        EXPECT_EQ(LoadError(f.Root()), "Could not read tc.cfg");
    }
    {
        Fixture f;
        f.fs.files.erase("weapons/w7.cfg");
        EXPECT_EQ(LoadError(f.Root()), "Could not read weapons/w7.cfg");
    }
    {
        Fixture f;
        f.fs.files.erase("sprites/large.tga");
        EXPECT_EQ(LoadError(f.Root()), "Could not read sprites/large.tga");
    }
    {
        Fixture f;
        f.SetFile("sobjects/o3.cfg", "animDelay = [");  // not TOML
        // Only the start is compared, because the text after it comes from the TOML parser.
        EXPECT_EQ(LoadError(f.Root()).rfind("sobjects/o3.cfg: TOML parse error: ", 0), 0u)
            << LoadError(f.Root());
    }
    {
        // A missing sound only silences its slot.
        Fixture f;
        f.fs.files.erase("sounds/s5.wav");
        Common c;
        EXPECT_EQ(LoadLogged(c, f.Root()), "WARNING: Sound file missing, slot will be silent: s5.wav\n");
        // The slot stays in the list with no samples, so the indices of the sounds after it do not
        // shift.
        EXPECT_TRUE(c.sounds[5].samples.empty());
        EXPECT_TRUE(c.sounds[5].playback.empty());
    }
}

TEST(TcLoader, TypeNamesMustBeFileNames)
{
    // Type names become parts of file paths, so separators, parent steps and drive colons are
    // refused. The C++ literal with four backslashes puts two into the TOML text, which TOML reads
    // as one. The bad name takes the place of "n7", so the list keeps its required 8 entries and
    // the count rule is not what fires.
    for (const char* bad : {"../evil", "a/b", "a\\\\b", "c:x"}) {
        Fixture f;
        f.Cfg("[types] nobjects",
              std::string("[\"n0\", \"n1\", \"n2\", \"n3\", \"n4\", \"n5\", \"n6\", \"") + bad + "\"]");
        const std::string err = LoadError(f.Root());
        EXPECT_NE(err.find("[types] nobjects"), std::string::npos) << bad << ": " << err;
    }
}

// Each validation rule refuses a TC with one error that names the file and the key.
TEST(TcValidation, RefusesWithFileAndKey)
{
    // One rule each: change spoils a fresh Fixture, and the resulting message has to contain both
    // file and key.
    struct Case {
        const char* what;
        std::function<void(Fixture&)> change;
        const char* file;
        const char* key;
    };
    // Twenty names, one fewer than the 21 sounds a TC needs.
    const std::string sounds20 =
        "[\"s0\", \"s1\", \"s2\", \"s3\", \"s4\", \"s5\", \"s6\", \"s7\", \"s8\", \"s9\", \"s10\", \"s11\", "
        "\"s12\", \"s13\", \"s14\", \"s15\", \"s16\", \"s17\", \"s18\", \"s19\"]";
    // Picture limits follow from the sheets: small sprites are 0 to 129 and large ones 0 to 109. A
    // type with numFrames n uses n + 1 pictures, so startFrame 125 with 5 ends at 130, one too
    // far, and an sobject's 105 with 5 ends at 110. Steered shots use 17 pictures, so 114 ends at
    // 130. Texture pictures 108 with rframe 3 reach 110. A sound range of 3 from s19 would need
    // index 21, while the last sound is 20.
    const Case cases[] = {
        {"39 weapons",
         [](Fixture& f) {
             // Builds the names w0 to w38, one short of the forty weapons a TC needs.
             std::string list;
             for (int i = 0; i < 39; ++i)
                 list += (i ? ", \"w" : "\"w") + std::to_string(i) + "\"";
             f.Cfg("[types] weapons", "[" + list + "]");
         },
         "tc.cfg", "[types] weapons"},
        {"7 nobjects",
         [](Fixture& f) {
             f.Cfg("[types] nobjects", "[\"n0\", \"n1\", \"n2\", \"n3\", \"n4\", \"n5\", \"n6\"]");
         },
         "tc.cfg", "[types] nobjects"},
        {"7 sobjects",
         [](Fixture& f) {
             f.Cfg("[types] sobjects", "[\"o0\", \"o1\", \"o2\", \"o3\", \"o4\", \"o5\", \"o6\"]");
         },
         "tc.cfg", "[types] sobjects"},
        {"20 sounds", [&](Fixture& f) { f.Cfg("[types] sounds", sounds20); }, "tc.cfg", "[types] sounds"},
        {"divisor 0", [](Fixture& f) { f.Cfg("[constants] NRForceDivY", "0"); }, "tc.cfg", "NRForceDivY"},
        {"divisor 0", [](Fixture& f) { f.Cfg("[constants] SplinterCracklerVelDiv", "0"); }, "tc.cfg",
         "SplinterCracklerVelDiv"},
        {"blood colours",
         [](Fixture& f) {
             // Two colours from 255 would be 255 and 256, and the palette ends at 255.
             f.Cfg("[constants] FirstBloodColour", "255");
             f.Cfg("[constants] NumBloodColours", "2");
         },
         "tc.cfg", "NumBloodColours"},
        {"rope colour", [](Fixture& f) { f.Cfg("[constants] NRColourEnd", "256"); }, "tc.cfg", "NRColourEnd"},
        {"bonus frame",
         [](Fixture& f) {
             // The first bonus is valid and the second has the fault, so the check has to go
             // beyond the first element.
             f.Cfg("[constants] bonuses", "[{ frame = 0, sobj = \"o0\" }, { frame = 130, sobj = \"o1\" }]");
         },
         "tc.cfg", "bonuses frame"},
        {"texture mask", [](Fixture& f) { f.Cfg("[constants] textures", "[{ mframe = 110 }]"); }, "tc.cfg",
         "textures mframe"},
        {"texture pictures",
         [](Fixture& f) { f.Cfg("[constants] textures", "[{ sframe = 108, rframe = 3 }]"); }, "tc.cfg",
         "textures sframe"},
        {"colour range", [](Fixture& f) { f.Cfg("[constants] colorAnim", "[{ from = 168, to = 256 }]"); },
         "tc.cfg", "colorAnim to"},
        {"weapon dirt", [](Fixture& f) { f.Append("weapons/w3.cfg", "dirtEffect = 9\n"); }, "weapons/w3.cfg",
         "dirtEffect"},
        {"nobject dirt", [](Fixture& f) { f.Append("nobjects/n2.cfg", "dirtEffect = -2\n"); },
         "nobjects/n2.cfg", "dirtEffect"},
        {"sobject dirt", [](Fixture& f) { f.Append("sobjects/o5.cfg", "dirtEffect = 9\n"); },
         "sobjects/o5.cfg", "dirtEffect"},
        {"weapon frames", [](Fixture& f) { f.Append("weapons/w1.cfg", "startFrame = 125\nnumFrames = 5\n"); },
         "weapons/w1.cfg", "startFrame"},
        {"frames by angle",
         [](Fixture& f) { f.Append("weapons/w1.cfg", "startFrame = 120\nshotType = 1\n"); }, "weapons/w1.cfg",
         "startFrame"},
        {"steered frames", [](Fixture& f) { f.Append("weapons/w1.cfg", "startFrame = 114\nshotType = 2\n"); },
         "weapons/w1.cfg", "startFrame"},
        {"negative frames", [](Fixture& f) { f.Append("weapons/w1.cfg", "numFrames = -1\n"); },
         "weapons/w1.cfg", "numFrames"},
        {"nobject frames",
         [](Fixture& f) { f.Append("nobjects/n4.cfg", "startFrame = 129\nnumFrames = 1\n"); },
         "nobjects/n4.cfg", "startFrame"},
        {"sobject frames",
         [](Fixture& f) { f.Append("sobjects/o2.cfg", "startFrame = 105\nnumFrames = 5\n"); },
         "sobjects/o2.cfg", "startFrame"},
        {"bullet colour", [](Fixture& f) { f.Append("weapons/w9.cfg", "colorBullets = 256\n"); },
         "weapons/w9.cfg", "colorBullets"},
        {"splinter colour", [](Fixture& f) { f.Append("weapons/w9.cfg", "splinterColour = -1\n"); },
         "weapons/w9.cfg", "splinterColour"},
        {"nobject colour", [](Fixture& f) { f.Append("nobjects/n0.cfg", "colorBullets = 300\n"); },
         "nobjects/n0.cfg", "colorBullets"},
        {"colour animation", [](Fixture& f) { f.Append("nobjects/n3.cfg", "numFrames = 256\n"); },
         "nobjects/n3.cfg", "numFrames"},
        {"steered animation",
         [](Fixture& f) { f.Append("weapons/w5.cfg", "shotType = 3\nstartFrame = 0\nnumFrames = 128\n"); },
         "weapons/w5.cfg", "numFrames"},
        {"steered colour",
         [](Fixture& f) { f.Append("weapons/w5.cfg", "shotType = 2\ncolorBullets = 128\n"); },
         "weapons/w5.cfg", "colorBullets"},
        {"splinters without type", [](Fixture& f) { f.Append("weapons/w6.cfg", "splinterAmount = 3\n"); },
         "weapons/w6.cfg", "splinterType"},
        {"nobject splinters",
         [](Fixture& f) { f.Append("nobjects/n6.cfg", "splinterAmount = 3\nsplinterType = \"\"\n"); },
         "nobjects/n6.cfg", "splinterType"},
        {"bonus explosion", [](Fixture& f) { f.Cfg("[constants] bonuses", "[{ sobj = \"\" }]"); }, "tc.cfg",
         "bonuses sobj"},
        {"ammo 0", [](Fixture& f) { f.Append("weapons/w39.cfg", "ammo = 0\n"); }, "weapons/w39.cfg", "ammo"},
        {"object trail", [](Fixture& f) { f.Append("weapons/w4.cfg", "objTrailType = \"o1\"\n"); },
         "weapons/w4.cfg", "objTrailDelay"},
        {"particle trail", [](Fixture& f) { f.Append("weapons/w4.cfg", "partTrailObj = \"n1\"\n"); },
         "weapons/w4.cfg", "partTrailDelay"},
        {"animation delay", [](Fixture& f) { f.SetFile("sobjects/o6.cfg", "dirtEffect = -1\n"); },
         "sobjects/o6.cfg", "animDelay"},
        {"sound range",
         [](Fixture& f) { f.Append("sobjects/o6.cfg", "startSound = \"s19\"\nnumSounds = 3\n"); },
         "sobjects/o6.cfg", "numSounds"},
    };
    for (const Case& c : cases) {
        // Every case starts from a new Fixture, so faults do not add up and hide one another.
        Fixture f;
        c.change(f);
        const std::string err = LoadError(f.Root());
        // An empty message, meaning that the load succeeded, fails here too, since neither name
        // can be found in it.
        EXPECT_NE(err.find(c.file), std::string::npos) << c.what << ": " << err;
        EXPECT_NE(err.find(c.key), std::string::npos) << c.what << ": " << err;
    }
}

TEST(TcValidation, AcceptsTheEdgesOfEachRange)
{
    // The counterparts of the refusals above, each placed on the last accepted value. All of them
    // share one Fixture, so a single rule that is too strict fails the whole load.
    Fixture f;
    f.Append("weapons/w1.cfg", "startFrame = 117\nshotType = 3\n");                   // 13 frames end at 129
    f.Append("weapons/w2.cfg", "startFrame = 113\nshotType = 2\nnumFrames = 127\n");  // 17 frames end at 129
    f.Append("weapons/w3.cfg", "dirtEffect = 8\ncolorBullets = 255\n");
    f.Append("nobjects/n1.cfg", "startFrame = 0\nnumFrames = 255\n");  // no sprite at 0
    // The splinter type names no object, but an unknown name resolves to the first type and only
    // an empty one to none. The rule that splinters need a type is therefore met.
    f.Append("weapons/w4.cfg",
             "shotType = 3\ncolorBullets = 127\nsplinterAmount = 2\nsplinterType = \"zz\"\n");
    // Picture 109 is the last large sprite, and three sounds from s18 end at s20, the last one.
    f.Append("sobjects/o1.cfg", "startFrame = 109\nstartSound = \"s18\"\nnumSounds = 3\n");
    // Two colours from 254 are 254 and 255, the end of the palette.
    f.Cfg("[constants] FirstBloodColour", "254");
    f.Cfg("[constants] NumBloodColours", "2");
    // Three pictures from 107 end at 109, the last large sprite.
    f.Cfg("[constants] textures", "[{ sframe = 107, rframe = 3 }]");
    EXPECT_EQ(LoadError(f.Root()), "");
}

// Counts that make objects for one shot, blow-up, hit or death: each is bounded by the pool it
// fills, so a TC cannot make a frame loop for seconds. Refused with the file and the key.
TEST(TcValidation, RefusesCountsBeyondThePools)
{
    struct Case {
        const char* what;
        std::function<void(Fixture&)> change;
        const char* file;
        const char* key;
    };
    // The highest accepted count for parts, splinters and blood drops is 600, so 601 is the first
    // refused value. Blood is scaled by the limit as a percentage: 121 * 500 / 100 = 605 is
    // refused, while 120 gives exactly 600. The blood limit itself may run from 0 to 500. The
    // values in the millions check that a count far outside the range is refused in the same way
    // as one just past it.
    const Case cases[] = {
        {"parts", [](Fixture& f) { f.Append("weapons/w2.cfg", "parts = 50000000\n"); }, "weapons/w2.cfg",
         "parts"},
        {"parts 601", [](Fixture& f) { f.Append("weapons/w2.cfg", "parts = 601\n"); }, "weapons/w2.cfg",
         "parts"},
        {"negative parts", [](Fixture& f) { f.Append("weapons/w2.cfg", "parts = -1\n"); }, "weapons/w2.cfg",
         "parts"},
        {"weapon splinters",
         [](Fixture& f) { f.Append("weapons/w7.cfg", "splinterAmount = 50000000\nsplinterType = \"n1\"\n"); },
         "weapons/w7.cfg", "splinterAmount"},
        {"nobject splinters",
         [](Fixture& f) { f.Append("nobjects/n3.cfg", "splinterAmount = 601\nsplinterType = \"n1\"\n"); },
         "nobjects/n3.cfg", "splinterAmount"},
        {"weapon blood", [](Fixture& f) { f.Append("weapons/w8.cfg", "bloodOnHit = 601\n"); },
         "weapons/w8.cfg", "bloodOnHit"},
        {"weapon blood at the limit",
         [](Fixture& f) {
             f.Cfg("[constants] BloodLimit", "500");
             f.Append("weapons/w8.cfg", "bloodOnHit = 121\n");  // 605 drops at blood 500
         },
         "weapons/w8.cfg", "bloodOnHit"},
        {"negative blood", [](Fixture& f) { f.Append("weapons/w8.cfg", "bloodOnHit = -5\n"); },
         "weapons/w8.cfg", "bloodOnHit"},
        {"nobject blood",
         [](Fixture& f) {
             // A limit of 100 leaves the count unscaled, so 601 drops exceed the 600 by
             // themselves.
             f.Cfg("[constants] BloodLimit", "100");
             f.Append("nobjects/n5.cfg", "bloodOnHit = 601\n");
         },
         "nobjects/n5.cfg", "bloodOnHit"},
        {"blood limit", [](Fixture& f) { f.Cfg("[constants] BloodLimit", "1414482000"); }, "tc.cfg",
         "[constants] BloodLimit"},
        {"blood limit 501", [](Fixture& f) { f.Cfg("[constants] BloodLimit", "501"); }, "tc.cfg",
         "[constants] BloodLimit"},
        {"negative blood limit", [](Fixture& f) { f.Cfg("[constants] BloodLimit", "-1"); }, "tc.cfg",
         "[constants] BloodLimit"},
        {"explosion range", [](Fixture& f) { f.Append("sobjects/o3.cfg", "detectRange = 4096\n"); },
         "sobjects/o3.cfg", "detectRange"},
        {"negative range", [](Fixture& f) { f.Append("sobjects/o3.cfg", "detectRange = -1\n"); },
         "sobjects/o3.cfg", "detectRange"},
    };
    for (const Case& c : cases) {
        Fixture f;
        c.change(f);
        const std::string err = LoadError(f.Root());
        EXPECT_NE(err.find(c.file), std::string::npos) << c.what << ": " << err;
        // Searching for "key " plus the name ties the match to the key that is blamed, not to a
        // mention elsewhere in the message.
        EXPECT_NE(err.find(std::string("key ") + c.key), std::string::npos) << c.what << ": " << err;
    }
}

// Counts that multiply within one frame: the steps of a shot, each with its trail and its hits,
// then its blow-up. A full pool of the costliest shot must not stall a frame.
TEST(TcValidation, RefusesShotsThatWouldStallAFrame)
{
    // In the Fixture these two weapons have the same keys and differ only in name and place in the
    // list, so the texts of both groups start from equal ground.
    const char* crossing = "weapons/w28.cfg";  // the type-4 shot that crosses the level each frame
    const char* stepping = "weapons/w3.cfg";   // a type-4 shot of 8 steps a frame
    struct Case {
        const char* what;
        const char* file;
        std::string text;
        const char* key;
    };
    // The crossing shot is refused even with a trail every 70 frames, because it takes so many
    // steps within one frame. The stepping shot fails only with larger loads. In its last case the
    // counts of parts, splinters and blood are each within their own limits; it is the explosion
    // trail on top of them that gets named.
    const Case cases[] = {
        {"crossing shot with an explosion trail", crossing,
         "shotType = 4\nobjTrailType = \"o1\"\nobjTrailDelay = 1\n", "objTrailType"},
        {"crossing shot with a trail every 70 frames", crossing,
         "shotType = 4\nobjTrailType = \"o1\"\nobjTrailDelay = 70\n", "objTrailType"},
        {"crossing shot with a particle trail", crossing,
         "shotType = 4\npartTrailObj = \"n1\"\npartTrailDelay = 1\n", "partTrailObj"},
        {"crossing shot that stays after hits", crossing,
         "shotType = 4\nhitDamage = 1\nwormCollide = false\n", "wormCollide"},
        {"crossing shot that pushes objects", crossing, "shotType = 4\ncollideWithObjects = true\n",
         "collideWithObjects"},
        {"crossing shot with a large blow-up", crossing, "shotType = 4\ncreateOnExp = \"o2\"\n",
         "createOnExp"},
        {"crossing shot with many splinters", crossing,
         "shotType = 4\nsplinterAmount = 400\nsplinterType = \"n1\"\n", "splinterAmount"},
        {"stepping shot with a large explosion trail", stepping,
         "shotType = 4\nobjTrailType = \"o2\"\nobjTrailDelay = 1\n", "objTrailType"},
        {"stepping shot that bleeds worms on every step", stepping,
         "shotType = 4\nbloodOnHit = 120\nwormCollide = false\n", "wormCollide"},
        {"stepping shot at the largest counts", stepping,
         "shotType = 4\nparts = 600\nsplinterAmount = 600\nsplinterType = \"n1\"\nbloodOnHit = "
         "120\nwormCollide = true\n"
         "createOnExp = \"o2\"\nobjTrailType = \"o3\"\nobjTrailDelay = 1\n",
         "objTrailType"},
    };
    for (const Case& c : cases) {
        Fixture f;
        // At this limit blood counts are multiplied by five, so a bloodOnHit of 120 stands for 600
        // drops per hit.
        f.Cfg("[constants] BloodLimit", "500");
        // Makes o2 the large explosion and o3 a smaller one, while o1 keeps the Fixture's bare
        // values. The cases refer to them by these sizes.
        f.Append("sobjects/o2.cfg", "detectRange = 64\ndamage = 10\ndirtEffect = 0\n");
        f.Append("sobjects/o3.cfg", "detectRange = 40\ndamage = 10\ndirtEffect = 0\n");
        f.Append(c.file, c.text);
        const std::string err = LoadError(f.Root());
        // The start of the message is matched up to the colon after the key, so another key that
        // happens to be mentioned does not count.
        EXPECT_NE(err.find(std::string("Invalid TC file ") + c.file + ", key " + c.key + ":"),
                  std::string::npos)
            << c.what << ": " << err;
    }
}

// The same shots within the frame cost: the crossing shot alone, a stepping shot with a trail of
// a middling explosion, and one that pushes the objects it passes.
TEST(TcValidation, AcceptsShotsWithinTheFrameCost)
{
    Fixture f;
    f.Cfg("[constants] BloodLimit", "500");
    // A range of 20 instead of the 40 used in the refusals: with it, a trail at every step is
    // accepted even beside 600 parts.
    f.Append("sobjects/o3.cfg", "detectRange = 20\ndamage = 10\ndirtEffect = 0\n");
    // With wormCollide on, the shot is used up by a hit. The refused variant turned it off, so one
    // shot could hit again at further steps.
    f.Append("weapons/w28.cfg", "shotType = 4\nwormCollide = true\nbloodOnHit = 40\nhitDamage = 5\n");
    f.Append("weapons/w3.cfg", "shotType = 4\nobjTrailType = \"o3\"\nobjTrailDelay = 1\nparts = 600\n");
    f.Append("weapons/w5.cfg", "shotType = 4\ncollideWithObjects = true\n");
    EXPECT_EQ(LoadError(f.Root()), "");
}

// The bundled TC's level-crossing weapon made to linger and leave a large explosion at every
// step stalled matches for seconds a frame: it is refused by name.
TEST(TcValidation, RefusesTheBundledTcWithATrailOnItsLevelCrossingShot)
{
    // Works on a copy in memory, so the edits below never reach the bundled files.
    MemoryFs fs = ReadFolder(kBundled);
    auto& lance = fs.files["weapons/photonlance.cfg"];
    ASSERT_FALSE(lance.empty());
    const std::string changes = "parts = 600\nbounce = 100\nexplGround = false\nwormCollide = false\n"
                                "objTrailType = \"blasthuge\"\nobjTrailDelay = 1\n";
    std::string text(lance.begin(), lance.end());
    for (const char* key :
         {"parts", "bounce", "explGround", "wormCollide", "objTrailType", "objTrailDelay"}) {
        // TOML forbids a key to be set twice, so the old lines are removed before the new ones are
        // added. The leading newline in the search makes sure that the key starts its line and is
        // not the tail of a longer one. The erase stops before the line's own newline and leaves
        // an empty line behind.
        const size_t at = text.find(std::string("\n") + key + " = ");
        ASSERT_NE(at, std::string::npos) << key;
        text.erase(at + 1, text.find('\n', at + 1) - at);
    }
    text += changes;
    lance.assign(text.begin(), text.end());
    const std::string err = LoadError(MakeMemoryFsRoot(fs));
    EXPECT_NE(err.find("Invalid TC file weapons/photonlance.cfg, key objTrailType:"), std::string::npos)
        << err;
}

TEST(TcValidation, AcceptsTheLargestCounts)
{
    Fixture f;
    f.Cfg("[constants] BloodLimit", std::to_string(kTcMaxBloodLimit));
    // With the highest blood limit, 120 drops per hit become 600, the same bound as for parts and
    // splinters.
    f.Append("weapons/w2.cfg",
             "parts = 600\nsplinterAmount = 600\nsplinterType = \"n1\"\nbloodOnHit = 120\n");
    f.Append("nobjects/n3.cfg", "splinterAmount = 600\nsplinterType = \"n1\"\nbloodOnHit = 120\n");
    f.Append("sobjects/o3.cfg", "detectRange = 64\n");
    EXPECT_EQ(LoadError(f.Root()), "");
}

TEST(TcAssets, BadSheetsLeaveSpritesEmpty)
{
    Fixture f;
    std::vector<uint8_t>& small = f.fs.files["sprites/small.tga"];
    // Byte 12 is the low byte of the width in the TGA header.
    small[12] = 8;  // width 8 instead of 7
    Common c;
    const std::string log = LoadLogged(c, f.Root());
    EXPECT_NE(log.find("small.tga"), std::string::npos) << log;
    EXPECT_EQ(c.smallSprites.Sprite(0)[0], 0);
    // The classic palette comes from this sheet's colour map and the modern one from the classic,
    // so refusing the sheet leaves both empty.
    EXPECT_EQ(c.classicPalette, Palette{});
    EXPECT_EQ(c.modernPalette, Palette{});
    EXPECT_EQ(c.largeSprites.Sprite(16)[2], 31) << "other sheets still load";
}

TEST(TcAssets, TgaHeaderRules)
{
    struct Case {
        const char* what;
        int offset;
        uint8_t value;
    };
    // Each case patches a single header byte. Byte 6 is the high byte of the map length 256, so 0
    // there makes the length 0. Descriptor 0x20 announces that the top row comes first, an order
    // the reader does not accept.
    const Case cases[] = {
        {"no colour map", 1, 0},    {"true colour", 2, 2},    {"first map entry", 3, 1}, {"map length", 6, 0},
        {"entry size", 7, 32},      {"x origin", 8, 1},       {"y origin", 10, 1},       {"height", 14, 4},
        {"bits per pixel", 16, 16}, {"descriptor", 17, 0x20},
    };
    const std::vector<uint8_t> rows = {1, 2, 3, 4, 5, 6};
    for (const Case& c : cases) {
        std::vector<uint8_t> tga = Tga(2, 3, rows);
        tga[c.offset] = c.value;
        io::MemReader r(tga.data(), static_cast<int64_t>(tga.size()));
        // The filler shows that a refused header leaves the output untouched: nothing is written
        // before all header fields have been checked.
        uint8_t out[6] = {9, 9, 9, 9, 9, 9};
        testing::internal::CaptureStdout();
        EXPECT_FALSE(ReadTga(r, 2, 3, out, nullptr, "x.tga")) << c.what;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(out[0], 9) << c.what;
    }
    // A good one with an ID field: rows come back top first.
    std::vector<uint8_t> tga = Tga(2, 3, rows, 5);
    // The five ID bytes lie between header and colour map. If they were not skipped, map and
    // pixels would both be shifted by five.
    io::MemReader r(tga.data(), static_cast<int64_t>(tga.size()));
    uint8_t out[6] = {};
    uint8_t map[768] = {};
    ASSERT_TRUE(ReadTga(r, 2, 3, out, map, "x.tga"));
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), rows);
    EXPECT_EQ(map[3 * 10 + 2], 10);  // R of entry 10
    // Cut short inside the pixels.
    tga.resize(tga.size() - 1);
    io::MemReader shortReader(tga.data(), static_cast<int64_t>(tga.size()));
    // Wrong header values return false with a message, but data that ends early throws, so callers
    // have two kinds of failure to expect.
    EXPECT_THROW(ReadTga(shortReader, 2, 3, out, nullptr, "x.tga"), io::EndOfStream);
    // Cut short inside the header.
    io::MemReader header(tga.data(), 10);
    EXPECT_THROW(ReadTga(header, 2, 3, out, nullptr, "x.tga"), io::EndOfStream);
}

TEST(TcAssets, WavHeaderRules)
{
    struct Case {
        const char* what;
        int offset;
        uint8_t value;
    };
    // The offsets follow the 44-byte header. The rate 22050 is 0x5622, so 0x44 in its low byte
    // makes it 22084; the same patch at 28 spoils the byte rate alone.
    const Case cases[] = {
        {"RIFF tag", 0, 'X'},   {"WAVE tag", 8, 'X'}, {"fmt tag", 12, 'X'},  {"fmt size", 16, 18},
        {"not PCM", 20, 3},     {"stereo", 22, 2},    {"rate", 24, 0x44},    {"byte rate", 28, 0x44},
        {"block align", 32, 2}, {"16-bit", 34, 16},   {"data tag", 36, 'X'},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> wav = Wav({1, 2, 3}, 3);
        wav[c.offset] = c.value;
        io::MemReader r(wav.data(), static_cast<int64_t>(wav.size()));
        // The 7 has to survive: a refused file must not clear or change the caller's samples.
        std::vector<int8_t> samples{7};
        testing::internal::CaptureStdout();
        EXPECT_FALSE(ReadWav(r, samples, "x.wav")) << c.what;
        EXPECT_NE(testing::internal::GetCapturedStdout().find("x.wav"), std::string::npos) << c.what;
        EXPECT_EQ(samples, std::vector<int8_t>{7}) << c.what;
    }
    {
        std::vector<uint8_t> wav = Wav({}, 0);
        // One byte short of the 44-byte header. Unlike the TGA reader, this one returns false and
        // does not throw.
        wav.resize(43);
        io::MemReader r(wav.data(), static_cast<int64_t>(wav.size()));
        std::vector<int8_t> samples;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(ReadWav(r, samples, "short.wav"));
        testing::internal::GetCapturedStdout();
    }
    {
        // A count far beyond the data keeps what is there.
        std::vector<uint8_t> wav = Wav({0, 255, 128}, 0xFFFFFFF0u);
        io::MemReader r(wav.data(), static_cast<int64_t>(wav.size()));
        std::vector<int8_t> samples;
        testing::internal::CaptureStdout();
        // The announced size is over four billion bytes while three are there. The reader keeps
        // those three and reports success, but still prints a message that names the file. They
        // become 0 - 128, 255 - 128 and 128 - 128.
        EXPECT_TRUE(ReadWav(r, samples, "long.wav"));
        EXPECT_NE(testing::internal::GetCapturedStdout().find("long.wav"), std::string::npos);
        EXPECT_EQ(samples, (std::vector<int8_t>{-128, 127, 0}));
    }
}

TEST(TcAssets, GlyphWidthMarkers)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, uint8_t>> cells;  // row * 7 + column, value
        int width;
        std::vector<int> ink;
    };
    // A cell of 50 is ink, 0 is blank and any other value is a width marker. A marker ends its
    // row, so ink to its right is dropped, and the last row with a marker sets the width of the
    // glyph. In the third case row 0 marks 3 and row 5 marks 5, so the width is 5; row 6 has no
    // marker, and its ink at cell 42 stays.
    const Case cases[] = {
        {"no marker", {{0, 50}, {6, 50}}, 0, {0, 6}},
        {"marker ends the row", {{0, 50}, {2, 1}, {3, 50}}, 2, {0}},
        {"last marked row decides", {{3, 1}, {7 * 5 + 5, 1}, {7 * 6, 50}}, 5, {42}},
        {"any other value marks", {{7 + 4, 10}}, 4, {}},
        {"marker at column 0", {{3, 1}, {7 * 7, 200}, {7 * 7 + 1, 50}}, 0, {}},
    };
    for (const Case& c : cases) {
        uint8_t rows[56] = {};
        for (auto [i, v] : c.cells)
            rows[i] = v;
        FontGlyph g;
        // A stale width shows that decoding also resets it when no row has a marker.
        g.width = 99;
        DecodeGlyph(rows, g);
        EXPECT_EQ(g.width, c.width) << c.what;
        for (int i = 0; i < 56; ++i) {
            const bool ink = std::find(c.ink.begin(), c.ink.end(), i) != c.ink.end();
            EXPECT_EQ(g.data[i], ink ? 8 : 0) << c.what << " cell " << i;
        }
    }
}

TEST(FinishTc, WeaponOrderSortsBytewiseWithPrefixesFirst)
{
    Common c;
    const char* names[] = {"Bazooka", "Baz", "", "axe", "Zed", "Baz"};
    for (const char* n : names) {
        WeaponType w;
        w.name = n;
        c.weapons.push_back(w);
    }
    // FinishTc derives the worm and fire cone sprites from the large ones, so these have to be
    // allocated first, even when only the order is of interest.
    c.largeSprites.Allocate(16, 16, 110);
    FinishTc(c);
    // Bytewise order puts the empty name first, "Baz" before "Bazooka", and capital letters before
    // small ones, so "Zed" precedes "axe". The two weapons named "Baz" keep their original order,
    // 1 before 5.
    EXPECT_EQ(c.weaponOrder, (std::vector<int>{2, 1, 5, 0, 4, 3}));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(c.weapons[i].index, i);
}

TEST(FinishTc, DerivedWormAndFireConeSprites)
{
    Common c;
    c.largeSprites.Allocate(16, 16, 110);
    c.nobjects.resize(3);
    c.sobjects.resize(2);
    // Worm frames begin at large sprite 16. The marks sit where mirroring, dropping a column and
    // recolouring can each be told apart, with 29 and 35 just outside the ramp of 30 to 34.
    uint8_t* src = c.largeSprites.Sprite(16 + 4);  // worm frame 4
    src[0 * 16 + 0] = 30;
    src[2 * 16 + 14] = 34;
    src[3 * 16 + 15] = 7;  // column 15 is dropped by mirroring
    src[4 * 16 + 3] = 29;  // not a worm colour
    src[5 * 16 + 6] = 35;
    // Fire cone frames begin at large sprite 9, so this is frame 6, at column 2 of row 1.
    c.largeSprites.Sprite(9 + 6)[1 * 16 + 2] = 117;
    FinishTc(c);

    // Worm sprites come in blocks of 21 frames: worm 0 facing left from 0 and right from 21, then
    // worm 1 facing left from 42 and right from 63.
    auto at = [&](int sprite, int x, int y) { return c.wormSprites.Sprite(sprite)[y * 16 + x]; };
    // Worm 0 facing right: the source as it is.
    EXPECT_EQ(at(21 + 4, 0, 0), 30);
    EXPECT_EQ(at(21 + 4, 15, 3), 7);
    // Worm 0 facing left: mirrored about column 7, column 15 clear.
    EXPECT_EQ(at(4, 14, 0), 30);
    // Mirroring maps column x to 14 - x, so the mark at column 14 arrives at 0.
    EXPECT_EQ(at(4, 0, 2), 34);
    EXPECT_EQ(at(4, 11, 4), 29);
    EXPECT_EQ(at(4, 8, 5), 35);
    // Column 15 has no partner under 14 - x, so in mirrored sprites it is blank in every row.
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(at(4, 15, y), 0);
    // Worm 1: colours 30..34 become 39..43, others stay.
    EXPECT_EQ(at(63 + 4, 0, 0), 39);
    // Recolouring adds 9, taking 34 to 43; the neighbours 29 and 35 are left as they are.
    EXPECT_EQ(at(63 + 4, 14, 2), 43);
    EXPECT_EQ(at(63 + 4, 3, 4), 29);
    EXPECT_EQ(at(63 + 4, 6, 5), 35);
    EXPECT_EQ(at(42 + 4, 14, 0), 39);
    EXPECT_EQ(at(42 + 4, 0, 2), 43);
    // Fire cones: right from the source, left mirrored.
    EXPECT_EQ(c.fireConeSprites.Sprite(7 + 6)[1 * 16 + 2], 117);
    // The left-facing cones fill the first seven sprites and are mirrored in the same way: column
    // 2 moves to 14 - 2 = 12.
    EXPECT_EQ(c.fireConeSprites.Sprite(6)[1 * 16 + 12], 117);
    EXPECT_EQ(c.nobjects[2].index, 2);
    EXPECT_EQ(c.sobjects[1].index, 1);
}

TEST(CommonModel, ConstructorDefaults)
{
    Common c;
    EXPECT_EQ(c.gameModeNames[3], "Scales of Justice");
    EXPECT_EQ(c.controllerNames[2], "AI");
    EXPECT_EQ(c.weaponStateNames[2], "Banned");
    EXPECT_EQ(c.font.size(), 250u);
    for (int s : c.namedSounds)
        EXPECT_EQ(s, -1);
    EXPECT_TRUE(c.weapons.empty());

    SpriteSet s;
    s.Allocate(3, 2, 4);
    // One sprite of 3 by 2 has 6 pixels, and four of them make 24.
    EXPECT_EQ(s.spriteSize, 6);
    EXPECT_EQ(s.pixels.size(), 24u);
}

TEST(CommonModel, MixerCopyInterpolatesAndDoublesTheRate)
{
    Sound s;
    s.samples = {10, -20, 4};
    ConvertSamplesForMixer(s);
    // Samples are multiplied by 30 and a midpoint follows each: (300 - 600) / 2 = -150 and (-600 +
    // 120) / 2 = -240. The last sample has no successor and is repeated.
    EXPECT_EQ(s.playback, (std::vector<int16_t>{300, -150, -600, -240, 120, 120}));
    Sound silent;
    silent.playback = {1, 2};
    ConvertSamplesForMixer(silent);
    // Without source samples an existing playback is left alone, so playback filled by hand
    // survives the conversion.
    EXPECT_EQ(silent.playback, (std::vector<int16_t>{1, 2}));
}

namespace {

// The bundled TC under a data folder, joined under an empty user folder as the program reads
// it: every message names the real file, in the layer where it was looked for or found.
TEST(TcLoader, MessagesNameTheRealPathInEveryLayer)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        const char* file;    // below the TC folder
        bool remove;         // else the file becomes broken TOML
        std::string expect;  // "%u" and "%d" stand for the user and the data TC folder
    };
    const Case cases[] = {
        {"tc.cfg missing", "tc.cfg", true, "Could not read %u/tc.cfg or %d/tc.cfg"},
        {"weapon missing", "weapons/bazooka.cfg", true,
         "Could not read %u/weapons/bazooka.cfg or %d/weapons/bazooka.cfg"},
        {"sprite missing", "sprites/large.tga", true,
         "Could not read %u/sprites/large.tga or %d/sprites/large.tga"},
        {"tc.cfg broken", "tc.cfg", false, "%d/tc.cfg: TOML parse error: "},
        {"weapon broken", "weapons/bazooka.cfg", false, "%d/weapons/bazooka.cfg: TOML parse error: "},
    };
    for (const Case& c : cases) {
        // The user folder stays empty, so every file is found in the data layer or in neither.
        TempDir user, data;
        data.MakeDir("TC/quarndell");
        fs::copy(fs::path(TOVAK_DATA_DIR) / "TC" / "quarndell", data / "TC/quarndell",
                 fs::copy_options::recursive);
        if (c.remove)
            fs::remove(data / ("TC/quarndell/" + std::string(c.file)));
        else
            data.Write("TC/quarndell/" + std::string(c.file), "name = [\n");
        // The user layer comes first in the join, which is also the order of the two paths in the
        // message about a missing file.
        FsNode root = FsNode(JoinNodes(NodeFromNativePath(user.Path()).GetImp(),
                                       NodeFromNativePath(data.Path()).GetImp()))
                          .GetChild("TC")
                          .GetChild("quarndell");
        std::string expect = c.expect;
        // Replaces each mark with the real folder until none is left. The search restarts from the
        // beginning each time, so it would not end if a path contained the mark itself.
        for (auto [mark, path] : {std::pair{"%u", user / "TC/quarndell"}, {"%d", data / "TC/quarndell"}})
            for (std::size_t at; (at = expect.find(mark)) != std::string::npos;)
                expect.replace(at, 2, path);
        std::string error = LoadError(root);
        // A missing file is looked for in both layers and the message is compared whole. A broken
        // one was found in the data layer, and only the start is compared, since the parser's own
        // text follows.
        if (c.remove)
            EXPECT_EQ(error, expect) << c.name;
        else
            EXPECT_EQ(error.rfind(expect, 0), 0u) << c.name << ": " << error;
    }
}

}  // namespace
