/*
 * Runs a scrolling list menu: it keeps the items, the selection and the window of rows on screen,
 * finds items by typed text, passes actions to item behaviours and draws the result. Two ways of
 * counting meet here: `selection` is an index into all items, while `topIndex` and `bottomIndex`
 * count visible items only, so code that compares them converts first. A search for a usable item
 * that finds none gives Count(), which the scrolling code ignores. Changes to the top row or the
 * visible count must be followed by UpdateBottom, because position lookups and scrolling read
 * `bottomIndex`.
 */
#include "ui/Menu.h"

#include <algorithm>
#include <cctype>

#include "platform/Video.h"
#include "render/Bitmap.h"
#include "render/Font.h"
#include "ui/ItemBehavior.h"

namespace {

constexpr int kTabScancode = 43;

bool FoldEqual(char a, char b)
{
    // The casts matter because toupper is undefined for negative values, which a plain char can
    // hold for non-ASCII letters.
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

bool Matches(const std::string& label, const std::string& candidate, bool substringMode)
{
    // The prefix test below reads candidate.size() characters of the label, so a shorter label has
    // to be turned away first.
    if (label.size() < candidate.size())
        return false;
    if (!substringMode)
        return std::equal(candidate.begin(), candidate.end(), label.begin(), FoldEqual);
    if (label.empty())
        return false;
    return std::search(label.begin(), label.end(), candidate.begin(), candidate.end(), FoldEqual) !=
           label.end();
}

}  // namespace

// Maps keyboard positions as on a US layout, without Shift: 4 gives 'a', 29 gives 'z', 30 gives
// '1'. Unmapped positions give 0. Letters come out in lower case only, which is enough because the
// search ignores case.
int DefaultKeyFromScancode(int scancode)
{
    if (scancode >= 4 && scancode <= 29)
        return 'a' + (scancode - 4);
    if (scancode >= 30 && scancode <= 38)
        return '1' + (scancode - 30);
    switch (scancode) {
    case 39: return '0';
    case 40: return '\r';
    case 41: return 27;
    case 42: return 8;
    case 43: return '\t';
    case 44: return ' ';
    case 45: return '-';
    case 46: return '=';
    case 47: return '[';
    case 48: return ']';
    case 49: return '\\';
    case 51: return ';';
    case 52: return '\'';
    case 53: return '`';
    case 54: return ',';
    case 55: return '.';
    case 56: return '/';
    case 76: return 127;
    default: return 0;
    }
}

void MenuItem::Draw(const Common& common, Bitmap& bitmap, int x, int y, bool selected, bool disabled,
                    bool centred, int valueOffsetX) const
{
    Font font(common);
    int w = font.TextWidth(text);
    int vw = font.TextWidth(value);
    if (centred)
        x -= w / 2;
    // Uses x after the centring shift, so the value moves with its label. The value is centred on
    // its column: with x 100, offset 50 and width 20 it starts at 140.
    int vx = valueOffsetX + x - vw / 2;
    if (selected) {
        bitmap.DrawBox(x, y, 0, 7, w);
        if (hasValue)
            bitmap.DrawBox(vx, y, 0, 7, vw);
    } else {
        font.DrawText(bitmap, text, x + 3, y + 2, 0);
        if (hasValue)
            font.DrawText(bitmap, value, vx + 3, y + 2, 0);
    }
    // Disabled wins over selected, so a selected row in a disabled menu keeps its box but takes
    // the disabled colour.
    int c = disabled ? disabledColor : (selected ? 168 : color);
    font.DrawText(bitmap, text, x + 2, y + 1, c);
    if (hasValue)
        font.DrawText(bitmap, value, vx + 2, y + 1, c);
}

Menu::Menu(int x, int y, int visibleLines)
    : x(x),
      y(y),
      visibleLines(visibleLines),
      ticks(platform::GetTicks),
      keyFromScancode(DefaultKeyFromScancode)
{}

Menu::~Menu() = default;

void Menu::DrawItemExtra(const Common&, Bitmap&, MenuItem&, int, int, bool, bool) {}

std::unique_ptr<ItemBehavior> Menu::GetItemBehavior(const Common&, MenuItem&)
{
    return std::make_unique<ItemBehavior>();
}

void Menu::OnUpdate() {}

int Menu::AddItem(const MenuItem& item)
{
    items.push_back(item);
    // `visibleCount` has to agree with the items' visible flags. Change the flag of an added item
    // through SetItemVisible, or the scroll limits go wrong.
    if (item.visible)
        ++visibleCount;
    UpdateBottom();
    return Count() - 1;
}

MenuItem* Menu::FindItem(int id)
{
    int i = IndexOfId(id);
    return i < 0 ? nullptr : &items[i];
}

int Menu::IndexOfId(int id) const
{
    for (int i = 0; i < Count(); ++i)
        if (items[i].id == id)
            return i;
    return -1;
}

int Menu::IndexOfItem(const MenuItem& item) const
{
    // Compares addresses, so a copy of an item is not found even if its contents are equal.
    for (int i = 0; i < Count(); ++i)
        if (&items[i] == &item)
            return i;
    return -1;
}

// Counts the visible items before `index`. With items shown, hidden, shown, index 2 gives 1, and
// ItemIndexOfVisible(1) leads back to 2. A hidden item gives the row of the next visible one.
int Menu::VisibleIndexOf(int index) const
{
    int n = 0;
    for (int i = 0; i < index && i < Count(); ++i)
        if (items[i].visible)
            ++n;
    return n;
}

int Menu::ItemIndexOfVisible(int n) const
{
    if (n < 0)
        return Count();
    // The count drops only on visible items, because && skips the decrement for hidden ones.
    for (int i = 0; i < Count(); ++i)
        if (items[i].visible && n-- == 0)
            return i;
    return Count();
}

bool Menu::ItemPosition(int index, int& outX, int& outY) const
{
    int v = VisibleIndexOf(index);
    // `bottomIndex` is one past the last row shown. On false the outputs are left untouched.
    if (v < topIndex || v >= bottomIndex)
        return false;
    outX = x;
    outY = (v - topIndex) * lineHeight + y;
    return true;
}

int Menu::FirstUsableFrom(int index) const
{
    for (int i = std::max(index, 0); i < Count(); ++i)
        if (Usable(i))
            return i;
    return Count();
}

void Menu::UpdateBottom() { bottomIndex = std::min(visibleCount, topIndex + visibleLines); }

int Menu::ClampTop(int n) const
{
    int maxTop = visibleCount - visibleLines;
    // A list shorter than the window would give a negative limit, and std::clamp is undefined when
    // its upper bound is below its lower one.
    if (maxTop < 0)
        maxTop = 0;
    return std::clamp(n, 0, maxTop);
}

void Menu::SetTop(int n)
{
    topIndex = ClampTop(n);
    UpdateBottom();
}

void Menu::SelectIndex(int index)
{
    if (items.empty()) {
        selection = 0;
        return;
    }
    // Looks only towards the end and does not wrap, so with nothing usable from `index` on, the
    // selection becomes Count().
    selection = FirstUsableFrom(std::clamp(index, 0, Count() - 1));
    ScrollToSelection(selection);
}

void Menu::MoveSelection(int direction)
{
    if (direction == 0)
        return;
    // Searches from the selection to the list's end in the given direction, then wraps to the
    // other side. If no other item is usable, the selection stays.
    int found = -1;
    if (direction < 0) {
        for (int i = std::min(selection, Count()) - 1; i >= 0 && found < 0; --i)
            if (Usable(i))
                found = i;
        for (int i = Count() - 1; i > selection && found < 0; --i)
            if (Usable(i))
                found = i;
    } else {
        for (int i = std::max(selection + 1, 0); i < Count() && found < 0; ++i)
            if (Usable(i))
                found = i;
        for (int i = 0; i < selection && i < Count() && found < 0; ++i)
            if (Usable(i))
                found = i;
    }
    if (found < 0)
        return;
    selection = found;
    ScrollToSelection(selection);
}

void Menu::PageMove(int direction)
{
    // Window and selection move by the same half page, which keeps the selection on its screen row
    // away from the ends. With 8 lines, top 0 and selected row 3, paging down gives top 4 and row
    // 7.
    int step = direction * (visibleLines / 2);
    SetTop(topIndex + step);
    if (visibleCount == 0) {
        selection = Count();
        return;
    }
    int target = std::clamp(VisibleIndexOf(selection) + step, 0, visibleCount - 1);
    selection = FirstUsableFrom(ItemIndexOfVisible(target));
    ScrollToSelection(selection);
}

void Menu::ScrollToSelection(int index)
{
    if (index < 0 || index >= Count() || !items[index].visible)
        return;
    int v = VisibleIndexOf(index);
    if (v < topIndex)
        topIndex = ClampTop(v);
    else if (v >= bottomIndex)
        topIndex = ClampTop(v - visibleLines + 1);
    UpdateBottom();
}

void Menu::SetItemVisible(int id, bool visible)
{
    int index = IndexOfId(id);
    if (index < 0)
        return;
    // Remembered as an item index before the flag changes, so the same item stays at the top.
    // Hiding an item above it, with top 3, makes the top 2 and the rows do not jump.
    int firstShown = ItemIndexOfVisible(topIndex);
    MenuItem& item = items[index];
    if (item.visible != visible) {
        item.visible = visible;
        visibleCount += visible ? 1 : -1;
    }
    topIndex = ClampTop(VisibleIndexOf(firstShown));
    UpdateBottom();
    ScrollToSelection(selection);
}

bool Menu::SearchFrom(const std::string& candidate, bool tab, bool substringMode)
{
    int n = Count();
    // Typing starts at the selected item, so a longer text can keep matching it. Tab starts one
    // further on to reach the next match; the modulo wraps past the end.
    for (int i = tab ? 1 : 0; i < n; ++i) {
        int index = (selection + i) % n;
        if (!items[index].visible || !Matches(items[index].text, candidate, substringMode))
            continue;
        // A match may be visible but not usable; the selection then goes to the next usable item
        // after it.
        selection = FirstUsableFrom(index);
        ScrollToSelection(selection);
        searchText = candidate;
        return true;
    }
    return false;
}

void Menu::TypeToSearch(std::span<const int> scancodes, bool substringMode)
{
    if (items.empty())
        return;
    for (int scancode : scancodes) {
        bool tab = scancode == kTabScancode;
        int key = keyFromScancode ? keyFromScancode(scancode) : 0;
        if (!tab && (key < 32 || key > 127))
            continue;
        uint64_t now = ticks ? ticks() : 0;
        // A pause starts a new search text, but Tab is exempt so it can still step through matches
        // of the old text.
        if (!tab && now - lastSearchTicks > kSearchTimeoutMs)
            searchText.clear();
        bool wasEmpty = searchText.empty();
        std::string added = tab ? std::string() : std::string(1, static_cast<char>(key));
        lastSearchTicks = now;
        if (SearchFrom(searchText + added, tab, substringMode))
            continue;
        // If the extended text matches nothing, the new key is tried alone: after "ab", a failing
        // "c" searches for "c". With no earlier text that would repeat the same search, so it is
        // skipped.
        searchText.clear();
        if (wasEmpty)
            continue;
        if (!SearchFrom(added, tab, substringMode))
            searchText.clear();
    }
}

void Menu::UpdateItems(const Common& common)
{
    for (int i = 0; i < Count(); ++i) {
        // The behaviour object is dropped after this pass, so anything that must last belongs in
        // the item or the menu.
        std::unique_ptr<ItemBehavior> behavior = GetItemBehavior(common, items[i]);
        behavior->OnUpdate(*this, items[i]);
    }
    OnUpdate();
}

int Menu::EnterSelected(const Common& common)
{
    if (!HasSelection())
        return 0;
    std::unique_ptr<ItemBehavior> behavior = GetItemBehavior(common, items[selection]);
    return behavior->OnEnter(*this, items[selection]);
}

bool Menu::ChangeSelected(const Common& common, int direction)
{
    if (!HasSelection())
        return false;
    std::unique_ptr<ItemBehavior> behavior = GetItemBehavior(common, items[selection]);
    return behavior->OnChange(*this, items[selection], direction);
}

int Menu::SelectedId() const { return HasSelection() ? items[selection].id : -1; }

void Menu::Draw(const Common& common, Bitmap& bitmap, bool disabled, int drawX, bool showSelection)
{
    if (drawX < 0)
        drawX = x;
    int cy = y;
    int drawn = 0;
    for (int i = ItemIndexOfVisible(topIndex); i < Count() && drawn < visibleLines; ++i) {
        MenuItem& item = items[i];
        if (!item.visible)
            continue;
        bool selected = i == selection && (!disabled || showSelection);
        item.Draw(common, bitmap, drawX, cy, selected, disabled, centred, valueOffsetX);
        // Runs after the item is drawn, so extras land on top of its text.
        DrawItemExtra(common, bitmap, item, drawX, cy, selected, disabled);
        cy += lineHeight;
        ++drawn;
    }
    if (visibleCount <= visibleLines)
        return;
    Font font(common);
    int h = visibleLines * lineHeight;
    font.DrawChar(bitmap, 22, drawX - 6, y + 2, 0);
    font.DrawChar(bitmap, 22, drawX - 7, y + 1, 50);
    font.DrawChar(bitmap, 23, drawX - 6, y + h - 6, 0);
    font.DrawChar(bitmap, 23, drawX - 7, y + h - 7, 50);
    // The 16 pixels left out make room for the arrows. With 10 lines of height 8 and 20 visible
    // items, the track is 64 and the bar 32; at top 10 it starts 32 down and ends exactly at the
    // track's end.
    int track = h - 16;
    int length = std::max(0, std::min(track, track * visibleLines / visibleCount));
    int top = y + track * topIndex / visibleCount;
    bitmap.FillRect(drawX - 7, top + 9, 7, length, 0);
    bitmap.FillRect(drawX - 8, top + 8, 7, length, 7);
}
