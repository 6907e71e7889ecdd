#include "ui/Menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/Bitmap.h"
#include "tc/Common.h"
#include "ui/ItemBehavior.h"

namespace {

// Items from a pattern: 'o' visible and selectable, 'u' visible but not selectable, 'h' hidden.
Menu MakeMenu(const std::string& pattern, int lines = 15)
{
    Menu menu(50, 20, lines);
    for (size_t i = 0; i < pattern.size(); ++i) {
        MenuItem item(48, 7, "ITEM " + std::to_string(i), static_cast<int>(i));
        item.visible = pattern[i] != 'h';
        item.selectable = pattern[i] != 'u';
        menu.AddItem(item);
    }
    return menu;
}

Menu MakeLabelled(const std::vector<std::string>& labels)
{
    Menu menu(50, 20);
    for (size_t i = 0; i < labels.size(); ++i)
        menu.AddItem(MenuItem(48, 7, labels[i], static_cast<int>(i)));
    return menu;
}

// Scancodes of the default key lookup: a..z are 4..29.
int Key(char c) { return 4 + (c - 'a'); }
constexpr int kTab = 43;

// Every glyph 4 wide with one ink pixel at its top left, so texts leave countable marks.
struct TestCommon {
    Common common;
    TestCommon()
    {
        common.font.assign(250, FontGlyph{});
        for (FontGlyph& g : common.font) {
            g.width = 4;
            g.data[0] = 1;
        }
    }
};

const uint32_t* Colours()
{
    static uint32_t colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = 0xFF000000u | static_cast<uint32_t>(i) << 8 | 1u;
    return colours;
}

// Palette index of a pixel; -1 when untouched.
int IndexAt(const Bitmap& b, int x, int y)
{
    uint32_t p = b.At(x, y);
    return p == 0 ? -1 : static_cast<int>((p >> 8) & 0xFF);
}

Bitmap Screen()
{
    Bitmap b(320, 200);
    b.colours = Colours();
    return b;
}

}  // namespace

TEST(Menu, MoveSelectionWrapsAndSkips)
{
    struct Case {
        const char* pattern;
        int start;
        int direction;
        int expected;
    };
    const Case cases[] = {
        {"oooo", 0, -1, 3},                      // wraps from the first to the last
        {"oooo", 3, 1, 0},                       // and from the last to the first
        {"oooo", 1, 1, 2},  {"ohuo", 0, 1, 3},   // skips hidden and unselectable items
        {"ohuo", 3, -1, 0}, {"uoou", 1, -1, 2},  // wrapping also skips unselectable ends
        {"uoou", 2, 1, 1},  {"huoh", 2, 1, 2},   // a single selectable item stays
        {"huoh", 2, -1, 2}, {"oooo", 2, 0, 2},   // no direction, no move
        {"oooo", 1, 5, 2},                       // only the sign counts
        {"oooo", 4, 1, 0},                       // nothing selected: down takes the first
        {"oooo", 4, -1, 3},                      //              up takes the last
        {"hhuu", 4, 1, 4},                       // nothing selectable: nothing changes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " from " + std::to_string(c.start));
        Menu menu = MakeMenu(c.pattern);
        menu.selection = c.start;
        menu.MoveSelection(c.direction);
        EXPECT_EQ(menu.selection, c.expected);
    }
}

TEST(Menu, SelectIndexTakesNextUsableOrNone)
{
    struct Case {
        const char* pattern;
        int index;
        int expected;
    };
    const Case cases[] = {
        {"ouho", 1, 3}, {"ouho", -5, 0}, {"ouho", 99, 3}, {"oouu", 2, 4}, {"hhhh", 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        Menu menu = MakeMenu(c.pattern);
        menu.SelectIndex(c.index);
        EXPECT_EQ(menu.selection, c.expected);
    }
    Menu menu = MakeMenu("ouo");
    menu.SelectById(77);  // unknown id: the first selectable item
    EXPECT_EQ(menu.selection, 0);
    menu.SelectById(2);
    EXPECT_EQ(menu.SelectedId(), 2);
}

TEST(Menu, NothingSelectableMeansNoSelection)
{
    TestCommon tc;
    for (const char* pattern : {"hhh", "uuu", "huh"}) {
        SCOPED_TRACE(pattern);
        Menu menu = MakeMenu(pattern);
        menu.SelectFirst();
        EXPECT_EQ(menu.selection, 3);
        EXPECT_EQ(menu.SelectedId(), -1);
        EXPECT_EQ(menu.EnterSelected(tc.common), 0);
        EXPECT_FALSE(menu.ChangeSelected(tc.common, 1));
        Bitmap b = Screen();
        menu.Draw(tc.common, b, false);
        for (int yy = 0; yy < 200; ++yy)
            for (int xx = 0; xx < 320; ++xx)
                ASSERT_NE(IndexAt(b, xx, yy), 168);  // nothing highlighted
    }
}

TEST(Menu, EmptyMenuIsValid)
{
    TestCommon tc;
    Menu menu(10, 10);
    menu.ticks = [] { return uint64_t(5000); };
    menu.SelectFirst();
    menu.MoveSelection(1);
    menu.MoveSelection(-1);
    menu.PageMove(1);
    menu.PageMove(-1);
    const int keys[] = {Key('a'), kTab};
    menu.TypeToSearch(keys, true);
    menu.TypeToSearch(keys, false);
    menu.SetTop(3);
    menu.ScrollToSelection(0);
    menu.SetItemVisible(0, false);
    EXPECT_EQ(menu.selection, 0);
    EXPECT_EQ(menu.topIndex, 0);
    EXPECT_EQ(menu.bottomIndex, 0);
    EXPECT_EQ(menu.SelectedId(), -1);
    EXPECT_EQ(menu.EnterSelected(tc.common), 0);
    EXPECT_FALSE(menu.ChangeSelected(tc.common, -1));
    Bitmap b = Screen();
    menu.Draw(tc.common, b, false);
    menu.UpdateItems(tc.common);
}

TEST(Menu, PageMovesOverHiddenItems)
{
    // 30 items, every third one hidden: 20 visible.
    std::string pattern;
    for (int i = 0; i < 30; ++i)
        pattern += i % 3 == 2 ? 'h' : 'o';
    Menu menu = MakeMenu(pattern);
    ASSERT_EQ(menu.visibleCount, 20);
    menu.SelectFirst();

    menu.PageMove(1);             // 7 lines down: visible-index 7 is item 10
    EXPECT_EQ(menu.topIndex, 5);  // 7 clamped to 20 - 15
    EXPECT_EQ(menu.bottomIndex, 20);
    EXPECT_EQ(menu.selection, 10);
    menu.PageMove(1);
    EXPECT_EQ(menu.selection, 21);  // visible-index 14
    menu.PageMove(1);
    EXPECT_EQ(menu.selection, 28);  // clamped to the last visible item
    menu.PageMove(-1);
    EXPECT_EQ(menu.topIndex, 0);
    EXPECT_EQ(menu.selection, 18);  // visible-index 12
    menu.PageMove(-1);
    menu.PageMove(-1);
    EXPECT_EQ(menu.selection, 0);

    // A target that is not selectable moves on to the next selectable item.
    Menu gaps = MakeMenu("ooooooouo");
    gaps.SelectFirst();
    gaps.PageMove(1);
    EXPECT_EQ(gaps.selection, 8);
}

TEST(Menu, ScrollingKeepsTheSelectionInView)
{
    Menu menu = MakeMenu(std::string(40, 'o'));
    menu.SelectIndex(20);
    EXPECT_EQ(menu.topIndex, 6);
    EXPECT_EQ(menu.bottomIndex, 21);
    int x = 0, y = 0;
    EXPECT_TRUE(menu.ItemPosition(20, x, y));
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 20 + 14 * 8);
    EXPECT_FALSE(menu.ItemPosition(5, x, y));
    EXPECT_FALSE(menu.ItemPosition(21, x, y));
    menu.SelectIndex(2);
    EXPECT_EQ(menu.topIndex, 2);
    menu.SetTop(100);
    EXPECT_EQ(menu.topIndex, 25);
    menu.selection = 0;
    menu.MoveSelection(-1);  // wraps to 39, which is on screen
    EXPECT_EQ(menu.selection, 39);
    EXPECT_EQ(menu.topIndex, 25);
}

TEST(Menu, ShowingAndHidingKeepsTheTopLine)
{
    Menu menu = MakeMenu(std::string(30, 'o'));
    menu.SetTop(10);
    menu.selection = 12;

    menu.SetItemVisible(10, false);  // the first shown item goes: the next one is on top
    EXPECT_EQ(menu.visibleCount, 29);
    EXPECT_EQ(menu.ItemIndexOfVisible(menu.topIndex), 11);
    EXPECT_EQ(menu.selection, 12);

    menu.SetItemVisible(3, false);  // an item above the window does not move it
    EXPECT_EQ(menu.ItemIndexOfVisible(menu.topIndex), 11);

    menu.SetItemVisible(12, false);  // the selection stays on a hidden item
    EXPECT_EQ(menu.selection, 12);
    EXPECT_EQ(menu.visibleCount, 27);

    menu.SetItemVisible(12, true);
    menu.SetItemVisible(12, true);  // no change counts once
    EXPECT_EQ(menu.visibleCount, 28);
    menu.SetItemVisible(999, false);
    EXPECT_EQ(menu.visibleCount, 28);

    // Near the end the window is clamped instead.
    Menu tail = MakeMenu(std::string(20, 'o'));
    tail.SetTop(5);
    tail.SetItemVisible(0, false);
    EXPECT_EQ(tail.topIndex, 4);
    EXPECT_EQ(tail.ItemIndexOfVisible(tail.topIndex), 5);
}

TEST(Menu, TypeToSearch)
{
    struct Step {
        std::vector<int> keys;
        uint64_t now;
        int expectedSelection;
        const char* expectedText;
    };
    struct Case {
        const char* name;
        bool substring;
        std::vector<Step> steps;
    };
    const std::vector<std::string> labels = {"apple", "Banana", "abacus", "cab", "BANDIT", "tab"};
    const Case cases[] = {
        {"prefix, letters within the timeout add up",
         false,
         {{{Key('b')}, 10000, 1, "b"}, {{Key('a'), Key('n'), Key('d')}, 11000, 4, "band"}}},
        {"prefix, a key after the timeout starts over",
         false,
         {{{Key('a'), Key('b')}, 10000, 2, "ab"}, {{Key('c')}, 11600, 3, "c"}}},
        {"prefix, exactly 1.5 s still adds",
         false,
         {{{Key('b')}, 10000, 1, "b"}, {{Key('a')}, 11500, 1, "ba"}}},
        {"substring finds inside labels", true, {{{Key('a'), Key('b')}, 10000, 2, "ab"}}},
        {"substring search starts at the selection", true, {{{Key('c')}, 10000, 2, "c"}}},
        {"tab finds the next match",
         true,
         {{{Key('a'), Key('b')}, 10000, 2, "ab"},
          {{kTab}, 10100, 3, "ab"},
          {{kTab}, 10200, 5, "ab"},
          {{kTab}, 10300, 2, "ab"}}},
        {"no match restarts with the key alone", false, {{{Key('b'), Key('a'), Key('t')}, 10000, 5, "t"}}},
        {"no match on an empty buffer drops the key", false, {{{Key('z')}, 10000, 0, ""}}},
        {"keys without a character are skipped", false, {{{40, 41, Key('c')}, 10000, 3, "c"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Menu menu = MakeLabelled(labels);
        uint64_t now = 0;
        menu.ticks = [&now] { return now; };
        menu.SelectFirst();
        for (const Step& s : c.steps) {
            now = s.now;
            menu.TypeToSearch(s.keys, c.substring);
            EXPECT_EQ(menu.selection, s.expectedSelection);
            EXPECT_EQ(menu.searchText, s.expectedText);
        }
    }
}

TEST(Menu, TypeToSearchMatchingAnUnselectableLabelSelectsTheNextItem)
{
    Menu menu = MakeLabelled({"one", "two", "three", "four"});
    menu.items[1].selectable = false;
    menu.items[3].visible = false;  // hidden labels never match
    menu.visibleCount = 3;
    menu.ticks = [] { return uint64_t(10000); };
    const int tw[] = {Key('t'), Key('w')};
    menu.TypeToSearch(tw, false);
    EXPECT_EQ(menu.selection, 2);
    EXPECT_EQ(menu.searchText, "tw");
    menu.searchText.clear();
    menu.SelectFirst();
    const int f[] = {Key('f')};
    menu.TypeToSearch(f, false);
    EXPECT_EQ(menu.selection, 0);
    EXPECT_EQ(menu.searchText, "");
}

TEST(Menu, DrawsItemsHighlightAndScrollBar)
{
    TestCommon tc;
    for (int count : {15, 20}) {
        SCOPED_TRACE(count);
        Menu menu = MakeMenu(std::string(count, 'o'));
        menu.SelectIndex(1);
        Bitmap b = Screen();
        menu.Draw(tc.common, b, false);
        // Item 0 unselected: shadow at (x + 3, y + 2) in 0, text at (x + 2, y + 1) in its colour.
        EXPECT_EQ(IndexAt(b, 53, 22), 0);
        EXPECT_EQ(IndexAt(b, 52, 21), 48);
        // Item 1 selected: a box of colour 0 and the text in 168.
        EXPECT_EQ(IndexAt(b, 52, 29), 168);
        EXPECT_EQ(IndexAt(b, 50, 30), 0);
        // The arrows and the thumb only when there are more items than lines.
        int arrow = IndexAt(b, 43, 21);
        int thumb = IndexAt(b, 42, 28);
        if (count == 15) {
            EXPECT_EQ(arrow, -1);
            EXPECT_EQ(thumb, -1);
        } else {
            EXPECT_EQ(arrow, 50);
            EXPECT_EQ(IndexAt(b, 43, 20 + 120 - 7), 50);
            EXPECT_EQ(thumb, 7);  // thumb at (x - 8, t + 8), t = y
            // Length 104 * 15 / 20 = 78.
            EXPECT_EQ(IndexAt(b, 42, 28 + 77), 7);
            EXPECT_NE(IndexAt(b, 42, 28 + 78), 7);
        }
        // Only 15 lines are drawn.
        EXPECT_EQ(IndexAt(b, 52, 21 + 15 * 8), -1);
    }

    // Inactive menus use the inactive colour and hide the selection unless asked.
    Menu menu = MakeMenu("oo");
    menu.SelectIndex(1);
    Bitmap b = Screen();
    menu.Draw(tc.common, b, true);
    EXPECT_EQ(IndexAt(b, 52, 29), 7);
    Bitmap shown = Screen();
    menu.Draw(tc.common, shown, true, 100, true);
    EXPECT_EQ(IndexAt(shown, 102, 29), 7);
    EXPECT_EQ(IndexAt(shown, 100, 30), 0);  // the selection box
}

TEST(Menu, ValueColumnIsCentredOnItsOffset)
{
    TestCommon tc;
    Menu menu = MakeLabelled({"AB"});
    menu.valueOffsetX = 100;
    menu.items[0].hasValue = true;
    menu.items[0].value = "XYZW";  // 16 wide: starts at 150 + 100 - 8
    menu.centred = true;           // label 8 wide: starts at 50 - 4
    menu.SelectIndex(1);           // nothing selected
    menu.selection = 1;
    Bitmap b = Screen();
    menu.Draw(tc.common, b, false);
    EXPECT_EQ(IndexAt(b, 46 + 2, 21), 48);
    EXPECT_EQ(IndexAt(b, 46 + 100 - 8 + 2, 21), 48);
    EXPECT_EQ(IndexAt(b, 46 + 100 - 8 + 3, 22), 0);
}
