/*
 * Runs the weapon availability menu in a FrontEnd and checks its rows, keys, leaving rule and
 * drawing. MakeTc supplies weapons whose display order is the reverse of their index order, so
 * mixing up a row position with a weapon index shows up as a wrong name or value. A key press goes
 * into the front end, Update acts on it, and the effect is read from Settings::weapTable, which is
 * indexed by weapon, and from the menu items, which follow the display order.
 */
#include "ui/WeaponMenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "platform/InputKeys.h"
#include "render/Bitmap.h"
#include "render/ScreenSurface.h"
#include "tc/Common.h"
#include "ui/MainMenu.h"
#include "ui/ModalBox.h"

namespace {

enum : int { kEscape = 41, kRight = 79, kLeft = 80, kDown = 81 };

// A TC of `count` weapons named "W00".. in reverse order of their index, so the weapon order
// (by name) differs from the index order.
std::shared_ptr<Common> MakeTc(int count)
{
    auto common = std::make_shared<Common>();
    common->font.assign(250, FontGlyph{});
    for (FontGlyph& g : common->font) {
        g.width = 4;
        g.data[0] = 8;
    }
    for (int i = 0; i < 256; ++i)
        common->classicPalette[i] = {static_cast<uint8_t>(i), 1, 2, 0};
    common->texts[TextKey::NoWeaps] = "NO WEAPONS";
    common->texts[TextKey::Weapon] = "Weapon";
    common->texts[TextKey::Availability] = "Availability";
    common->weapons.resize(static_cast<size_t>(count));
    // With three weapons, index 0 is named W02 and index 2 is W00. The order is then filled from
    // the highest index down, so position 0 is W00.
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "W%02d", count - 1 - i);
        common->weapons[static_cast<size_t>(i)].name = name;
        common->weapons[static_cast<size_t>(i)].index = i;
    }
    for (int i = count - 1; i >= 0; --i)
        common->weaponOrder.push_back(i);
    return common;
}

struct WeaponMenuFixture : ::testing::Test {
    FrontEnd fe;
    ScreenSurface screen;
    Bitmap background;
    WeaponMenuState* state = nullptr;

    void Open(int weapons)
    {
        fe.common = MakeTc(weapons);
        fe.settings = std::make_shared<Settings>();
        screen.Resize(320, 200);
        screen.palette = fe.common->classicPalette;
        screen.UpdatePalette();
        fe.screen320 = &screen;
        background.Allocate(320, 200);
        // The background takes the screen's colours after UpdatePalette and before Clear, because
        // Clear writes index 99 as a colour.
        background.colours = screen.bitmap.colours;
        background.Clear(99);
        fe.menuBackground = &background;
        // The raw pointer is taken before the move; fe's stack owns the state from then on.
        auto s = std::make_unique<WeaponMenuState>();
        state = s.get();
        fe.PushState(std::move(s));
    }

    void Press(int scancode) { fe.SetKey(static_cast<uint32_t>(ScancodeToKey(scancode)), true); }
    // The weapTable entry of the weapon at position `pos` of the weapon order.
    int& Entry(int pos)
    {
        return fe.settings->weapTable[static_cast<size_t>(fe.common->weaponOrder[static_cast<size_t>(pos)])];
    }
};

TEST_F(WeaponMenuFixture, ListsTheWeaponOrderWithEachAvailability)
{
    fe.common = MakeTc(3);
    fe.settings = std::make_shared<Settings>();
    // The table is filled before the push because the rows get their values then; this is why the
    // test does not use Open.
    fe.settings->weapTable[0] = 2;  // W02, last in the order
    fe.settings->weapTable[1] = 1;  // W01
    auto s = std::make_unique<WeaponMenuState>();
    WeaponMenuState& st = *s;
    fe.PushState(std::move(s));
    ASSERT_EQ(st.menu->Count(), 3);
    std::vector<std::string> rows;
    for (const MenuItem& item : st.menu->items)
        rows.push_back(item.text + "=" + item.value);
    EXPECT_EQ(rows, (std::vector<std::string>{"W00=Menu", "W01=Bonus", "W02=Banned"}));
    // W02 is weapon index 0 yet carries id 2, so the id is the row position.
    EXPECT_EQ(st.menu->items[2].id, 2);
    EXPECT_EQ(st.menu->selection, 0);
}

TEST_F(WeaponMenuFixture, LeftAndRightStepTheSelectedWeaponOncePerPressAndWrap)
{
    Open(3);
    Press(kDown);
    ASSERT_TRUE(state->Update());
    Press(kRight);
    ASSERT_TRUE(state->Update());
    ASSERT_TRUE(state->Update());  // held, not pressed again: no second step
    EXPECT_EQ(Entry(1), 1);
    EXPECT_EQ(state->menu->items[1].value, "Bonus");
    Press(kLeft);
    ASSERT_TRUE(state->Update());
    // The first Left brings the entry from 1 back to 0, and this one wraps it to the other end.
    Press(kLeft);
    ASSERT_TRUE(state->Update());
    EXPECT_EQ(Entry(1), 2);  // 0 wraps to 2
    EXPECT_EQ(Entry(0), 0);
    EXPECT_EQ(Entry(2), 0);
}

TEST_F(WeaponMenuFixture, LeavingNeedsOneOfTheFortyEntriesOffered)
{
    struct Case {
        int weapons;
        bool leaves;
    };
    // All 40 entries count, not only those of the TC's weapons.
    for (Case c : {Case{40, false}, Case{2, true}}) {
        Open(c.weapons);
        for (int i = 0; i < c.weapons; ++i)
            fe.settings->weapTable[static_cast<size_t>(i)] = 2;
        Press(kEscape);
        EXPECT_EQ(state->Update(), !c.leaves) << c.weapons;
        EXPECT_EQ(state->leaving, c.leaves) << c.weapons;
        // A refusal puts the box on top of the menu while Update returns true, so the menu stays
        // underneath.
        auto* box = dynamic_cast<InfoBoxState*>(fe.Top());
        if (c.leaves) {
            EXPECT_EQ(box, nullptr);
            // Once leaving, the state keeps returning false, even without a new key press.
            EXPECT_FALSE(state->Update());
        } else {
            ASSERT_NE(box, nullptr) << c.weapons;
            EXPECT_EQ(box->text, "NO WEAPONS");
            EXPECT_EQ(box->x, 223);
            EXPECT_EQ(box->y, 68);
        }
        fe.stack.clear();
    }
}

TEST_F(WeaponMenuFixture, TypingTheFirstLettersJumpsToTheWeapon)
{
    Open(12);  // W00 .. W11
    auto selected = [&]() { return state->menu->items[static_cast<size_t>(state->menu->selection)].text; };
    fe.AddTypedScancode(26);  // w
    fe.AddTypedScancode(30);  // 1
    ASSERT_TRUE(state->Update());
    EXPECT_EQ(selected(), "W10");
    // Emptied by hand so that the next Update reads only the new key. The letters typed earlier
    // are remembered by the menu: "W1" grows to "W11" instead of starting over at "1".
    fe.typedScancodeCount = 0;
    fe.AddTypedScancode(30);  // 1: "W11"
    ASSERT_TRUE(state->Update());
    EXPECT_EQ(selected(), "W11");
}

TEST_F(WeaponMenuFixture, WeaponsPastTheTableShowNothingAndDoNotChange)
{
    Open(45);
    // Position 0 is weapon index 44, which has no table entry.
    EXPECT_EQ(state->menu->items[0].value, "");
    // The selected row is index 44, past the 40 entries, so the step must not write anywhere in
    // the table.
    Press(kRight);
    EXPECT_TRUE(state->Update());
    for (int v : fe.settings->weapTable)
        EXPECT_EQ(v, 0);
    // Position 5 is index 44 - 5 = 39, the last one with an entry.
    EXPECT_EQ(state->menu->items[5].value, "Menu");  // index 39
}

TEST_F(WeaponMenuFixture, DrawsBothHeadersOverTheBackground)
{
    Open(3);
    state->Draw();
    auto index = [&](int x, int y) { return static_cast<int>((screen.bitmap.At(x, y) >> 16) & 0xFF); };
    EXPECT_EQ(index(180, 20), 0);   // "Weapon" box
    // Glyphs have ink only in their first cell, so one pixel right of and below the box corner is
    // the single spot to look for the letter.
    EXPECT_EQ(index(181, 21), 50);  // its first glyph's ink
    EXPECT_EQ(index(250, 20), 0);   // "Availability" box
    EXPECT_EQ(index(251, 21), 50);
    EXPECT_EQ(index(100, 120), 99);  // untouched background
}

}  // namespace
