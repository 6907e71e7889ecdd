#pragma once
// A vertical list of items with a scrolling window, a selection and type-to-search.
// What an item does on Enter and Left/Right, and the value it shows, is decided by an
// ItemBehavior that the menu makes for one call and deletes at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class Bitmap;
class ItemBehavior;
struct Common;

struct MenuItem {
    MenuItem(uint8_t color, uint8_t disabledColor, std::string text, int id = -1)
        : color(color),
          disabledColor(disabledColor),
          text(std::move(text)),
          id(id)
    {}

    uint8_t color;
    uint8_t disabledColor;  // when the whole menu is drawn inactive
    std::string text;
    bool hasValue = false;  // draw `value` in the value column
    std::string value;
    bool visible = true;
    bool selectable = true;
    int id;

    void Draw(const Common& common, Bitmap& bitmap, int x, int y, bool selected, bool disabled, bool centred,
              int valueOffsetX) const;
};

// The key character of an SDL scancode without modifiers (US layout), 0 for none.
int DefaultKeyFromScancode(int scancode);

class Menu {
public:
    Menu(int x, int y, int visibleLines = 15);
    virtual ~Menu();

    virtual void DrawItemExtra(const Common& common, Bitmap& bitmap, MenuItem& item, int x, int y,
                               bool selected, bool disabled);
    // A plain ItemBehavior by default.
    virtual std::unique_ptr<ItemBehavior> GetItemBehavior(const Common& common, MenuItem& item);
    // Menu-wide refresh after the items' values were rewritten.
    virtual void OnUpdate();

    int AddItem(const MenuItem& item);
    MenuItem* FindItem(int id);
    int IndexOfId(int id) const;
    // Index of `item` in `items`, -1 when it is not one of them.
    int IndexOfItem(const MenuItem& item) const;
    int Count() const { return static_cast<int>(items.size()); }
    // Number of visible items before `index`.
    int VisibleIndexOf(int index) const;
    // Index of the n-th visible item, or the item count when there are fewer.
    int ItemIndexOfVisible(int n) const;
    // Screen position of an item; false when it is outside the shown lines.
    bool ItemPosition(int index, int& outX, int& outY) const;

    void SelectIndex(int index);
    void SelectFirst() { SelectIndex(0); }
    void SelectById(int id) { SelectIndex(IndexOfId(id)); }
    void MoveSelection(int direction);
    void PageMove(int direction);
    void SetTop(int n);
    void ScrollToSelection(int index);
    void SetItemVisible(int id, bool visible);
    // The frame's key-down scancodes in order; substring or prefix matching of labels.
    void TypeToSearch(std::span<const int> scancodes, bool substringMode);

    void UpdateItems(const Common& common);
    // Behaviour calls on the selected item: 0 / false when nothing is selected.
    int EnterSelected(const Common& common);
    bool ChangeSelected(const Common& common, int direction);
    int SelectedId() const;
    bool HasSelection() const { return selection >= 0 && selection < Count(); }

    // `x` < 0: the menu's own x.
    void Draw(const Common& common, Bitmap& bitmap, bool disabled, int x = -1, bool showSelection = false);

    std::string searchText;
    uint64_t lastSearchTicks = 0;
    std::vector<MenuItem> items;
    int lineHeight = 8;
    int valueOffsetX = 0;  // from an item's x to the centre of the value column
    int x, y;
    int visibleLines;
    int topIndex = 0;
    int bottomIndex = 0;  // one past the last shown visible-index
    int visibleCount = 0;
    bool centred = false;
    int selection = 0;  // may equal the item count: nothing selected

    // Clock (milliseconds) and key lookup of type-to-search; replaceable for tests.
    std::function<uint64_t()> ticks;
    std::function<int(int scancode)> keyFromScancode;

    static constexpr uint64_t kSearchTimeoutMs = 1500;

private:
    bool Usable(int index) const { return items[index].visible && items[index].selectable; }
    int FirstUsableFrom(int index) const;
    void UpdateBottom();
    int ClampTop(int n) const;
    bool SearchFrom(const std::string& candidate, bool tab, bool substringMode);
};
