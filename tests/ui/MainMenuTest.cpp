/*
 * Checks the main menu's helpers: finding a weapon by a roughly typed name, refusing reserved file
 * names, randomizing a TC and loading a setup. The lookup and the randomizer work on small
 * hand-made Common objects, and the setup files live in memory, so no test here needs game data.
 * The randomizer test depends on the exact order of random draws, and the setup test on a failed
 * load leaving the current settings object in place.
 */
#include "ui/MainMenu.h"
#include "ProgramMenusTestFixture.h"

#include <gtest/gtest.h>

#include "game/Rand.h"
#include "ui/ModalBox.h"

TEST(MainMenuNames, EditDistanceAndWeaponByName)
{
    struct Distance {
        const char *a, *b;
        int expect;
    } const distances[] = {
        {"", "", 0},           {"abc", "", 3},      {"", "abc", 3},           {"kitten", "sitting", 3},
        {"LASER", "laser", 0}, {"flaw", "lawn", 2}, {"BAZOOKA", "bazoka", 1},
    };
    // The distance must not depend on which text comes first, so each pair is also tried swapped.
    for (const Distance& d : distances) {
        EXPECT_EQ(EditDistanceIgnoreCase(d.a, d.b), d.expect) << d.a << " / " << d.b;
        EXPECT_EQ(EditDistanceIgnoreCase(d.b, d.a), d.expect) << d.b << " / " << d.a;
    }

    auto common = MakeMenuTestCommon();  // order: BAZOOKA, LASER, MINIGUN
    // Positions are one-based. The score is the edit distance divided by the length of the
    // weapon's name, and the lowest wins: LASR is 1/5 away from LASER.
    struct Pick {
        const char* typed;
        int position;
    } const picks[] = {
        {"bazoka", 1},           {"LASR", 2}, {"mini gun", 3}, {"laser", 2},
        {"zzzzzzzzzzzzzzzz", 1},  // 15/7 beats 16/7 (MINIGUN) and 16/5 (LASER)
        {"MINIGUN", 3},
    };
    for (const Pick& p : picks)
        EXPECT_EQ(WeaponPositionByName(*common, p.typed), p.position) << p.typed;

    // Equal scores keep the earlier position.
    Common twins;
    for (const char* name : {"AB", "AC"}) {
        WeaponType w;
        w.name = name;
        twins.weapons.push_back(w);
    }
    // AC comes first in this order. Both names score 1/2 for A, so position 1 here means AC.
    twins.weaponOrder = {1, 0};
    EXPECT_EQ(WeaponPositionByName(twins, "A"), 1);
    Common none;
    // Real positions start at 1, so 0 stands for no weapon at all.
    EXPECT_EQ(WeaponPositionByName(none, "A"), 0);
}

TEST(MainMenuNames, ReservedFileNames)
{
    // isStockFile is left unset, which must be accepted: only the main settings file is reserved
    // then.
    MainMenuScreens noData;
    MainMenuScreens withData;
    withData.isStockFile = [](const FsNode&, const std::string& folder, const std::string& file) {
        return folder == "Setups" && file == "tournament.cfg";
    };
    struct Case {
        const char *folder, *file;
        bool reserved, reservedWithData;
    } const cases[] = {
        {"Setups", "tovak.cfg", true, true},
        {"Setups", "TOVAK.CFG", true, true},  // the main settings file ignores case
        {"setups", "Tovak.cfg", true, true},
        {"Profiles", "tovak.cfg", false, false},
        {"Setups", "tournament.cfg", false, true},
        {"Setups", "mine.cfg", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsReservedFileName(noData, FsNode(), c.folder, c.file), c.reserved)
            << c.folder << "/" << c.file;
        EXPECT_EQ(IsReservedFileName(withData, FsNode(), c.folder, c.file), c.reservedWithData)
            << c.folder << "/" << c.file;
    }
}

namespace {

Common RandomizableCommon()
{
    // Copies the common data, so each caller can randomize its own.
    Common c = *MakeMenuTestCommon();
    // The sizes here are the upper bounds that the range checks on the randomized values use.
    c.sounds.resize(12);
    c.smallSprites.Allocate(7, 7, 130);
    c.largeSprites.Allocate(16, 16, 110);
    c.sobjects.resize(4);
    c.nobjects.resize(6);
    for (size_t i = 0; i < c.nobjects.size(); ++i)
        c.nobjects[i].index = static_cast<int>(i);
    return c;
}

}  // namespace

TEST(MainMenuRandomizer, SameWeaponAndSpecialValuesEveryTime)
{
    Common a = RandomizableCommon(), b = RandomizableCommon(), c = RandomizableCommon();
    RandomizeTc(a, 1);
    // The same seed as a, so everything must match, while c takes another seed to show what does
    // not depend on it.
    RandomizeTc(b, 1);
    RandomizeTc(c, 999);
    EXPECT_EQ(a.weapons, b.weapons);
    EXPECT_EQ(a.sobjects, b.sobjects);
    EXPECT_EQ(a.nobjects, b.nobjects);
    EXPECT_EQ(a.weapons, c.weapons) << "the shuffle seed touches only the non-weapon objects";
    EXPECT_EQ(a.sobjects, c.sobjects);

    // The first draws, by hand: the first weapon starts the sequence of a generator seeded 14.
    Rand r(14);
    const WeaponType& w = a.weapons[0];
    // Next(30) gives 0 to 29, so the speed lies between -5 and 24.
    EXPECT_EQ(w.addSpeed, static_cast<int>(r.Next(30)) - 5);
    EXPECT_EQ(w.affectByExplosions, (r() >> 31) == 0);
    EXPECT_EQ(w.affectByWorm, r.Next(3) == 0);
    EXPECT_EQ(w.ammo, static_cast<int>(r.Next(20)) + 1);
    EXPECT_EQ(w.leaveShells, 1);
    EXPECT_FALSE(w.loopSound);

    // Value ranges that drawing and simulation rely on.
    for (const WeaponType& x : a.weapons) {
        EXPECT_GE(x.ammo, 1);
        EXPECT_LT(x.createOnExp, 4);
        EXPECT_LT(x.exploSound, 12);
        EXPECT_TRUE(x.multSpeed == 100 || (x.multSpeed >= 99 && x.multSpeed < 104));
        EXPECT_TRUE(x.objTrailType == -1 || (x.objTrailType >= 0 && x.objTrailType < 4));
        EXPECT_LT(x.splinterType, 6);
        // Leaves room for 13 more frames: the highest start is 116, and 116 + 13 = 129 is the last
        // sprite.
        EXPECT_LT(x.startFrame, 130 - 13);
        EXPECT_LE(x.splinterColour, 255);
    }
    for (const NObjectType& o : a.nobjects) {
        EXPECT_GE(o.splinterType, 0);
        EXPECT_LT(o.splinterType, 6);
        EXPECT_TRUE(o.leaveObj == -1 || o.leaveObj < 4);
    }
    for (const SObjectType& s : a.sobjects) {
        EXPECT_GE(s.animDelay, 1);
        EXPECT_EQ(s.numSounds, 1);
        EXPECT_LT(s.startSound, 12);
        EXPECT_LT(s.startFrame, 110 - 7);
    }
}

TEST(MainMenuSetups, AFailedLoadKeepsTheCurrentSettings)
{
    MenuFrontEnd fe;
    fe.settings->lives = 42;
    // Keeps the old object alive for comparing pointers: a failed load must not even swap in an
    // equal copy.
    std::shared_ptr<Settings> before = fe.settings;
    MemoryFs mem;
    auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    // The section header is never closed, so parsing fails, whereas missing.cfg fails because no
    // such file exists.
    mem.files["Setups/broken.cfg"] = bytes("[settings\nlives = ");
    mem.files["Setups/good.cfg"] = bytes("[settings]\nlives = 7\n");
    FsNode setups = MakeMemoryFsRoot(mem).GetChild("Setups");

    for (const char* name : {"broken.cfg", "missing.cfg"}) {
        EXPECT_FALSE(LoadSetupKeepingCurrent(fe, setups.GetChild(name))) << name;
        EXPECT_EQ(fe.settings, before);
        EXPECT_EQ(fe.settings->lives, 42);
        auto* box = dynamic_cast<InfoBoxState*>(fe.Top());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text, std::string("COULD NOT LOAD '") + name + "'");
        // Removes the message box, so the next round finds its own box on top.
        fe.stack.clear();
    }
    EXPECT_TRUE(LoadSetupKeepingCurrent(fe, setups.GetChild("good.cfg")));
    EXPECT_EQ(fe.settings->lives, 7);
    EXPECT_EQ(fe.settingsNode.GetPath(), "Setups/good.cfg");
    // The menu text must follow the loaded settings without a separate update by the caller.
    EXPECT_EQ(fe.settingsMenu->FindItem(SetupId::Lives)->value, "7");
}
