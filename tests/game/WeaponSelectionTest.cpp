/*
 * Checks the weapon menu that runs before a match: which stored choices it keeps or redraws, how
 * keys and pads move through it, and when it reports that both players are done. Tests prepare a
 * Match, call Start to build the Game, and then construct a WeaponSelection, which already checks
 * and redraws choices while being constructed, so settings must be in place before that. Input
 * goes in as control bits or through a pad object and takes effect in the next Process call.
 * Stored choices are 1-based positions in the weapon order, not weapon ids; here the id is 40 -
 * choice.
 */
#include "game/WeaponSelection.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <set>

#include "config/Settings.h"
#include "game/Game.h"
#include "game/SoundPlayer.h"
#include "game/Viewport.h"
#include "game/Worm.h"
#include "tc/Common.h"
#include "tests/game/RecordingSoundPlayer.h"

namespace {

// A TC of 40 weapons named W00..W39; the name order is the reverse of the ids so that
// choices and ids differ.
std::shared_ptr<Common> FortyWeapons()
{
    auto c = std::make_shared<Common>();
    for (int i = 0; i < 40; ++i) {
        WeaponType w;
        w.index = i;
        // Id 0 becomes W49 and id 39 becomes W10. Counting from 10 keeps two digits in each name,
        // so text order and number order agree.
        w.name = "W" + std::to_string(10 + (39 - i));
        c->weapons.push_back(w);
    }
    // Sorted by name: entry 0 holds id 39 and entry 39 holds id 0, so choice 1 is id 39 and choice
    // 40 is id 0.
    for (int i = 39; i >= 0; --i)
        c->weaponOrder.push_back(i);
    c->texts[TextKey::Randomize] = "RANDOMIZE";
    c->texts[TextKey::Done] = "DONE";
    c->namedSounds[NamedSound::MenuMoveUp] = 1;
    c->namedSounds[NamedSound::MenuMoveDown] = 2;
    c->namedSounds[NamedSound::MenuSelect] = 3;
    return c;
}

struct Match {
    std::shared_ptr<Common> common = FortyWeapons();
    std::shared_ptr<Settings> settings = std::make_shared<Settings>();
    std::shared_ptr<RecordingSoundPlayer> sound = std::make_shared<RecordingSoundPlayer>();
    // Null until Start, so W and Press must not be used before it.
    std::unique_ptr<Game> game;

    // Worm settings as given; the Game is built by Start.
    std::shared_ptr<WormSettings> ws[2] = {std::make_shared<WormSettings>(),
                                           std::make_shared<WormSettings>()};

    // Builds the Game from whatever the settings hold now. The default seed is fixed, so a test
    // that passes none still gets the same random picks on each run.
    void Start(uint32_t seed = 77)
    {
        game = std::make_unique<Game>(common, settings, sound, false, seed);
        for (int i = 0; i < 2; ++i) {
            auto w = std::make_shared<Worm>();
            // The worm shares this object with ws, so choices written by the selection can be read
            // back through ws.
            w->settings = ws[i];
            w->index = i;
            game->AddWorm(w);
        }
        game->AddViewport(std::make_shared<Viewport>(ViewRect{0, 0, 158, 158}, 0));
        game->AddViewport(std::make_shared<Viewport>(ViewRect{160, 0, 318, 158}, 1));
    }
    Worm& W(int i) { return *game->worms[static_cast<std::size_t>(i)]; }
    // Adds one bit and leaves the others alone; pressing a control twice before a Process still
    // counts as one press.
    void Press(int worm, int control) { W(worm).controlStates |= 1u << control; }
    // Only weapon ids in `allowed` are selectable.
    void Allow(std::set<int> allowed)
    {
        // The whole table is written: 0 makes a weapon selectable and 2 does not, whatever was
        // there before.
        for (int i = 0; i < 40; ++i)
            settings->weapTable[static_cast<std::size_t>(i)] = allowed.count(i) ? 0 : 2;
    }
};

TEST(WeaponSelection, MenusAndStoredChoices)
{
    Match m;
    m.ws[0]->weapons = {1, 2, 3, 4, 40};
    m.ws[1]->weapons = {5, 5, 5, 5, 5};  // the same weapon in every slot stays: stored, selectable
    m.Start();
    WeaponSelection sel(*m.game);
    ASSERT_EQ(sel.menus.size(), 2u);
    const WeaponMenu& menu = sel.menus[1];
    // Placed relative to the middle of the viewport: 239 - 31 = 208 across and 79 - 51 = 28 down.
    EXPECT_EQ(menu.x, (160 + 318) / 2 - 31);
    EXPECT_EQ(menu.y, 158 / 2 - 51);
    // Randomize, five weapon rows and Done, so slot k is shown in row k + 1.
    ASSERT_EQ(menu.items.size(), 7u);
    EXPECT_EQ(menu.items[0].text, "RANDOMIZE");
    EXPECT_EQ(menu.items[0].color, 57);
    EXPECT_EQ(menu.items[6].text, "DONE");
    EXPECT_EQ(menu.items[6].color, 10);
    EXPECT_EQ(menu.items[1].color, 48);
    EXPECT_EQ(menu.selection, 0);
    // Choice c is order entry c - 1, weapon id 40 - c.
    EXPECT_EQ(m.W(0).weapons[4].type, &m.common->weapons[0]);
    EXPECT_EQ(sel.menus[0].items[5].text, m.common->weapons[0].name);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(m.ws[1]->weapons[static_cast<std::size_t>(k)], 5u);
        EXPECT_EQ(m.W(1).weapons[k].type, &m.common->weapons[35]);
    }
    EXPECT_EQ(sel.enabledWeapons, 40);
    EXPECT_FALSE(sel.ready[0]);
    EXPECT_FALSE(sel.ready[1]);
}

// Five slots cannot hold five different weapons when only four are allowed, so a repeat is certain
// there; from five on, one player's picks have to differ. Exactly five is the tightest case, since
// each weapon must then be used once.
TEST(WeaponSelection, RandomPicksRepeatOnlyWithFourOrFewerWeapons)
{
    struct Case {
        std::set<int> allowed;
        bool mayRepeat;
    };
    const Case cases[] = {
        {{3, 9, 20, 31}, true},
        {{3, 9, 20, 31, 38}, false},
        {{0, 1, 2, 3, 4, 5, 6, 7}, false},
    };
    for (const Case& c : cases) {
        bool sawRepeat = false;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            Match m;
            m.Allow(c.allowed);
            // Zero is no valid choice, which turns every slot into a random pick.
            m.ws[0]->weapons = {0, 0, 0, 0, 0};
            m.ws[1]->weapons = {0, 0, 0, 0, 0};
            m.Start(seed);
            WeaponSelection sel(*m.game);
            for (int w = 0; w < 2; ++w) {
                std::set<int> ids;
                for (int k = 0; k < 5; ++k) {
                    ASSERT_NE(m.W(w).weapons[k].type, nullptr);
                    int id = m.W(w).weapons[k].type->index;
                    EXPECT_TRUE(c.allowed.count(id)) << id;
                    ids.insert(id);
                }
                if (ids.size() < 5)
                    sawRepeat = true;
            }
        }
        EXPECT_EQ(sawRepeat, c.mayRepeat) << c.allowed.size() << " weapons";
    }
}

TEST(WeaponSelection, PicksDependOnlyOnTheSeed)
{
    // Runs a whole selection from scratch and returns ten choices plus the generator's last
    // output, so two runs also have to agree on where the random stream stands.
    auto picks = [](uint32_t seed) {
        Match m;
        m.ws[0]->weapons = {0, 0, 0, 0, 0};
        m.ws[1]->weapons = {0, 3, 0, 3, 0};
        m.Start(seed);
        WeaponSelection sel(*m.game);
        std::vector<uint32_t> out(m.ws[0]->weapons.begin(), m.ws[0]->weapons.end());
        out.insert(out.end(), m.ws[1]->weapons.begin(), m.ws[1]->weapons.end());
        out.push_back(m.game->rand.last);
        return out;
    };
    EXPECT_EQ(picks(1234), picks(1234));
    EXPECT_NE(picks(1234), picks(4321));
    std::vector<uint32_t> p = picks(1234);
    // Entries 5 to 9 belong to the second player, so 6 and 8 are the stored 3s, which survive
    // between redrawn neighbours.
    EXPECT_EQ(p[6], 3u);
    EXPECT_EQ(p[8], 3u);
}

TEST(WeaponSelection, OutOfRangeAndUnselectableChoicesAreRedrawn)
{
    Match m;
    m.Allow({10, 11, 12, 13, 14, 15});
    // Ids 10 to 15 are choices 30 down to 25. 1000 and 41 lie past the last choice and 1 is id 39,
    // which is switched off, so these three slots are redrawn.
    m.ws[0]->weapons = {1000, 1, 30, 29, 41};  // 30 is id 10 (allowed); 29 is id 11
    m.Start();
    WeaponSelection sel(*m.game);
    for (int k = 0; k < 5; ++k) {
        uint32_t c = m.ws[0]->weapons[static_cast<std::size_t>(k)];
        EXPECT_GE(c, 1u);
        EXPECT_LE(c, 40u);
        EXPECT_TRUE(sel.Selectable(static_cast<int>(c)));
    }
    EXPECT_EQ(m.ws[0]->weapons[2], 30u);
    EXPECT_EQ(m.ws[0]->weapons[3], 29u);
}

TEST(WeaponSelection, NoSelectableWeaponDoesNotHang)
{
    Match m;
    // With nothing selectable, a search for a selectable weapon can find no match, so drawing and
    // stepping both need another way to end. A mistake here shows up as a test that does not
    // return.
    m.Allow({});
    m.ws[0]->weapons = {0, 0, 0, 0, 0};
    m.Start();
    WeaponSelection sel(*m.game);
    for (uint32_t c : m.ws[0]->weapons) {
        EXPECT_GE(c, 1u);
        EXPECT_LE(c, 40u);
    }
    m.W(0).controlStates = 0;
    sel.menus[0].selection = 1;
    m.Press(0, Worm::Left);
    sel.Process();
    sel.menus[0].selection = 0;
    m.Press(0, Worm::FireKey);
    sel.Process();  // randomize
}

TEST(WeaponSelection, LeftAndRightStepAndWrapOverSelectableWeapons)
{
    struct Case {
        int start;
        int control;
        int expected;
        int sound;
    };
    // Selectable choices: 1 (id 39), 2 (id 38), 20 (id 20), 40 (id 0).
    const Case cases[] = {
        {1, Worm::Left, 40, 1},   // first wraps to the last selectable
        {40, Worm::Right, 1, 2},  // last wraps to the first
        {2, Worm::Right, 20, 2},  // skips the unselectable ones
        {20, Worm::Left, 2, 1},
    };
    for (const Case& c : cases) {
        Match m;
        m.Allow({39, 38, 20, 0});
        // The other slots repeat choice 1, which stored choices may do, so slot 0 is the one that
        // matters.
        m.ws[0]->weapons = {static_cast<uint32_t>(c.start), 1, 1, 1, 1};
        m.Start();
        WeaponSelection sel(*m.game);
        sel.menus[0].selection = 1;
        m.sound->played.clear();
        m.Press(0, c.control);
        sel.Process();
        EXPECT_EQ(m.ws[0]->weapons[0], static_cast<uint32_t>(c.expected)) << c.start;
        // Stepping updates the worm's slot at once, unlike Randomize, which leaves that to Finish.
        EXPECT_EQ(m.W(0).weapons[0].type->index, 40 - c.expected);
        EXPECT_EQ(sel.menus[0].items[1].text, m.W(0).weapons[0].type->name);
        EXPECT_EQ(m.sound->played, std::vector<int>{c.sound});
        EXPECT_EQ(m.W(0).controlStates, 0u);  // the bit is consumed
    }
}

TEST(WeaponSelection, UpDownWrapAndDoneMakesReady)
{
    Match m;
    m.Start();
    WeaponSelection sel(*m.game);
    m.Press(0, Worm::Up);
    EXPECT_FALSE(sel.Process());
    EXPECT_EQ(sel.menus[0].selection, 6);  // wrapped from Randomize to Done
    EXPECT_EQ(m.sound->played, std::vector<int>{2});
    m.Press(0, Worm::Down);
    sel.Process();
    EXPECT_EQ(sel.menus[0].selection, 0);
    m.Press(0, Worm::Up);
    sel.Process();
    m.Press(0, Worm::FireKey);
    EXPECT_FALSE(sel.Process());  // the other player is not ready yet
    EXPECT_TRUE(sel.ready[0]);
    EXPECT_EQ(m.sound->played.back(), 3);
    // A ready view takes no more input.
    m.Press(0, Worm::Down);
    sel.Process();
    EXPECT_EQ(sel.menus[0].selection, 6);
    sel.menus[1].selection = 6;
    m.Press(1, Worm::FireKey);
    EXPECT_TRUE(sel.Process());
}

TEST(WeaponSelection, MutedPlayerPlaysNoMenuSounds)
{
    Match m;
    m.Start();
    WeaponSelection sel(*m.game);
    m.sound->SetMuted(true);
    m.Press(0, Worm::Down);
    sel.Process();
    EXPECT_TRUE(m.sound->played.empty());
    EXPECT_EQ(sel.menus[0].selection, 1);
}

TEST(WeaponSelection, RandomizeRedrawsTheChoicesOnly)
{
    Match m;
    // Five equal stored choices are kept at construction, so five different ones afterwards can
    // only come from the redraw.
    m.ws[0]->weapons = {1, 1, 1, 1, 1};
    m.Start(5);
    WeaponSelection sel(*m.game);
    const WeaponType* before = m.W(0).weapons[0].type;
    m.Press(0, Worm::FireKey);
    sel.Process();
    std::set<uint32_t> choices(m.ws[0]->weapons.begin(), m.ws[0]->weapons.end());
    EXPECT_EQ(choices.size(), 5u);
    EXPECT_EQ(m.W(0).weapons[0].type, before);  // slots are filled by Finish
    for (int k = 0; k < 5; ++k) {
        int id = sel.WeaponIdOf(static_cast<int>(m.ws[0]->weapons[static_cast<std::size_t>(k)]));
        EXPECT_EQ(sel.menus[0].items[static_cast<std::size_t>(k + 1)].text,
                  m.common->weapons[static_cast<std::size_t>(id)].name);
    }
}

// A controller of 0 is a human, and 1 or 2 is a bot. Bots are ready from the start unless
// selectBotWeapons is 1, in which case they wait for input like a human.
TEST(WeaponSelection, BotsAreReadyUnlessPickedByHand)
{
    struct Case {
        int controller0, controller1, selectBotWeapons;
        bool ready0, ready1, doneAtOnce;
    };
    const Case cases[] = {
        {1, 2, 0, true, true, true},
        {1, 1, 2, true, true, true},
        {1, 2, 1, false, false, false},
        {0, 1, 0, false, true, false},
    };
    for (const Case& c : cases) {
        Match m;
        m.ws[0]->controller = c.controller0;
        m.ws[1]->controller = c.controller1;
        m.settings->selectBotWeapons = c.selectBotWeapons;
        m.Start();
        WeaponSelection sel(*m.game);
        EXPECT_EQ(sel.ready[0], c.ready0);
        EXPECT_EQ(sel.ready[1], c.ready1);
        // No key has been pressed, so true means that both players were ready on construction.
        EXPECT_EQ(sel.Process(), c.doneAtOnce);
    }
}

// The value 2 keeps a bot's stored choices and 0 replaces them. The fixed seed makes the
// inequality give the same result on each run.
TEST(WeaponSelection, BotsWithRandomWeaponsIgnoreStoredChoices)
{
    auto first = [](int selectBotWeapons) {
        Match m;
        m.ws[0]->controller = 1;
        m.ws[0]->weapons = {7, 8, 9, 10, 11};
        m.settings->selectBotWeapons = selectBotWeapons;
        m.Start(99);
        WeaponSelection sel(*m.game);
        return std::vector<uint32_t>(m.ws[0]->weapons.begin(), m.ws[0]->weapons.end());
    };
    EXPECT_EQ(first(2), (std::vector<uint32_t>{7, 8, 9, 10, 11}));
    EXPECT_NE(first(0), (std::vector<uint32_t>{7, 8, 9, 10, 11}));
}

// Stick left is a level that stays true until the test changes it, while up and fire are single
// presses that std::exchange clears on reading. The player number is ignored, so it is up to the
// selection to leave keyboard players out.
class FakePads : public WeaponSelectionPads {
public:
    bool left = false, up = false, fire = false;
    bool StickLeftHeld(int) override { return left; }
    bool StickRightHeld(int) override { return false; }
    bool TakeUpPress(int) override { return std::exchange(up, false); }
    bool TakeDownPress(int) override { return false; }
    bool TakeFirePress(int) override { return std::exchange(fire, false); }
};

TEST(WeaponSelection, GamepadOnlyForGamepadPlayers)
{
    Match m;
    m.ws[1]->inputDevice = 1;
    m.ws[0]->weapons = {1, 1, 1, 1, 1};
    m.ws[1]->weapons = {1, 1, 1, 1, 1};
    m.Start();
    WeaponSelection sel(*m.game);
    sel.menus[0].selection = 1;
    sel.menus[1].selection = 1;
    FakePads pads;
    pads.left = true;
    sel.Process(&pads);
    EXPECT_EQ(m.ws[0]->weapons[0], 1u);   // keyboard player
    EXPECT_EQ(m.ws[1]->weapons[0], 40u);  // the stick held left steps every tick
    sel.Process(&pads);
    EXPECT_EQ(m.ws[1]->weapons[0], 39u);
    pads.left = false;
    pads.up = true;
    sel.Process(&pads);
    EXPECT_EQ(sel.menus[1].selection, 0);
}

}  // namespace

namespace {

TEST(WeaponSelection, FinishFillsTheSlotsAndClearsTheControls)
{
    Match m;
    m.Start();
    WeaponSelection sel(*m.game);
    m.Press(0, Worm::FireKey);  // randomize: the choices change, the slots only at Finish
    sel.Process();
    // Sets leftover bits by hand so that Finish has something to clear; otherwise keys held in the
    // menu would still be set when play starts.
    m.W(0).controlStates = 0x7F;
    m.W(1).controlStates = 0x10;
    sel.Finish();
    EXPECT_EQ(m.W(0).controlStates, 0u);
    EXPECT_EQ(m.W(1).controlStates, 0u);
    for (int k = 0; k < 5; ++k) {
        int id = sel.WeaponIdOf(static_cast<int>(m.ws[0]->weapons[static_cast<std::size_t>(k)]));
        ASSERT_GE(id, 0);
        EXPECT_EQ(m.W(0).weapons[k].type, &m.common->weapons[static_cast<std::size_t>(id)]);
    }
}

}  // namespace

namespace {

TEST(WeaponSelection, RandomPicksForASeed)
{
    // All forty weapons selectable: each empty choice is one draw (r * 40 >> 32) + 1 of the
    // Game's mt19937 stream, views in order; stored choices take no draw.
    Match m;
    m.ws[0]->weapons = {0, 0, 0, 0, 0};
    m.ws[1]->weapons = {0, 3, 0, 3, 0};
    m.Start(1234);
    WeaponSelection sel(*m.game);
    // The formula maps r = 0 to 1 and the largest r to 40. The choice 25 turns up for both
    // players, as picks have to differ only within one player.
    EXPECT_EQ(m.ws[0]->weapons, (std::array<uint32_t, 5>{8, 20, 25, 33, 18}));
    EXPECT_EQ(m.ws[1]->weapons, (std::array<uint32_t, 5>{25, 3, 32, 3, 31}));
    std::mt19937 reference(1234);
    // Five draws for the first player and three for the second make eight; skipping seven leaves
    // the eighth to compare.
    for (int i = 0; i < 7; ++i)
        reference();
    EXPECT_EQ(m.game->rand.last, reference());  // exactly eight draws
}

}  // namespace
