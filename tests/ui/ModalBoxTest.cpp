/*
 * Feeds synthetic key, text and gamepad events to the modal box states and checks what they report
 * and what they draw, without a window or real input. A test pushes a box on the fixture's front
 * end, hands events straight to OnEvent, then calls Update, whose false result means the box is
 * finished. Results come back through a callback that writes to locals of the test, so the stack
 * is cleared before those locals go. Drawing tests read pixels back as palette indices, which
 * works because the fixture's palette stores the index in the red channel.
 */
#include "ui/ModalBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Events.h"
#include "render/Bitmap.h"
#include "render/Font.h"
#include "render/ScreenSurface.h"
#include "tc/Common.h"

namespace {

// The text is UTF-8, so one event may carry several bytes for one character. snprintf cuts it to
// the event's buffer and always ends it with a zero.
platform::Event Text(const char* utf8)
{
    platform::Event e;
    e.type = platform::EventType::TextInput;
    std::snprintf(e.text, sizeof(e.text), "%s", utf8);
    return e;
}

platform::Event Key(int scancode, bool repeat = false)
{
    return platform::MakeKeyEvent(true, scancode, 0, repeat);
}

// The same number is stored as button and as axis, so one helper serves both kinds of event and
// the type decides which field counts.
platform::Event Pad(platform::EventType type, int buttonOrAxis, int value = 0)
{
    platform::Event e;
    e.type = type;
    e.button = buttonOrAxis;
    e.axis = buttonOrAxis;
    e.value = value;
    return e;
}

// A front end with a 320x200 screen whose palette tells every index apart, and a TC font of
// 4-wide glyphs with one ink pixel each.
struct BoxFixture : ::testing::Test {
    FrontEnd frontEnd;
    ScreenSurface screen;
    Bitmap background;

    BoxFixture()
    {
        auto common = std::make_shared<Common>();
        // With 4-wide glyphs a text of n characters measures 4 * n pixels, and its ink shows only
        // at the first pixel of each glyph. The positions expected below all follow from this.
        common->font.assign(250, FontGlyph{});
        for (FontGlyph& g : common->font) {
            g.width = 4;
            g.data[0] = 1;
        }
        for (int i = 0; i < 256; ++i)
            common->classicPalette[i] = {static_cast<uint8_t>(i), 1, 2, 0};
        frontEnd.common = common;
        screen.Resize(320, 200);
        screen.palette = common->classicPalette;
        screen.UpdatePalette();
        frontEnd.screen320 = &screen;
        background.Allocate(320, 200);
        // Taken after UpdatePalette, so that index 99 in the background gives the same pixel value
        // as index 99 on the screen and IndexAt can read it after a copy.
        background.colours = screen.bitmap.colours;
        background.Clear(99);
        frontEnd.menuBackground = &background;
    }

    // Returns the palette index from the red byte, or -1 for a pixel still zero, which means
    // nothing was drawn there. The two cannot be confused: index 0 has green 1 and blue 2, so its
    // pixel is not zero.
    int IndexAt(int x, int y) const
    {
        uint32_t p = screen.bitmap.At(x, y);
        return p == 0 ? -1 : static_cast<int>((p >> 16) & 0xFF);
    }

    // The reference is taken before ownership moves to the stack. It stays valid until the state
    // is popped or the stack is cleared.
    template <class State> State& Push(std::unique_ptr<State> state)
    {
        State& s = *state;
        frontEnd.PushState(std::move(state));
        return s;
    }
};

struct Result {
    // Counted rather than flagged, so that a callback made twice fails the test.
    int calls = 0;
    bool accepted = false;
    std::string text;
};

}  // namespace

TEST_F(BoxFixture, InputStringAcceptsCancelsAndFilters)
{
    struct Case {
        const char* name;
        const char* initial;
        int maxLength;
        InputStringState::Filter filter;
        std::vector<platform::Event> events;
        bool accepted;
        const char* text;
    };
    // In the full box case "abc" has 3 of 3 characters: d is refused, backspace leaves "ab", z
    // fits and q is refused again. In the length case the initial text is 2 characters but 4
    // bytes, so with a limit of 3 one more character must still fit. The three bytes of the
    // character outside the supported set turn into a single question mark.
    const Case cases[] = {
        {"typed and accepted", "", 10, {}, {Text("a"), Text("B"), Key(platform::ScancodeReturn)}, true, "aB"},
        {"keypad enter accepts", "x", 10, {}, {Key(platform::ScancodeKeypadEnter)}, true, "x"},
        {"escape reports the text as typed",
         "",
         10,
         {},
         {Text("k"), Key(platform::ScancodeEscape)},
         false,
         "k"},
        {"full box ignores characters, still edits",
         "abc",
         3,
         {},
         {Text("d"), Key(platform::ScancodeBackspace), Text("z"), Text("q"), Key(platform::ScancodeReturn)},
         true,
         "abz"},
        {"digits only",
         "",
         5,
         DigitsOnlyFilter,
         {Text("4"), Text("x"), Text("2"), Key(platform::ScancodeReturn)},
         true,
         "42"},
        {"upper case on whole characters",
         "",
         8,
         UpperCaseFilter,
         {Text("a"), Text("\xC3\xB6"), Text("7"), Text("\xC3\xA5"), Key(platform::ScancodeReturn)},
         true,
         "A\xC3\x96"
         "7\xC3\x85"},
        {"backspace removes a whole character",
         "a\xC3\xA4",
         8,
         {},
         {Key(platform::ScancodeBackspace), Key(platform::ScancodeReturn)},
         true,
         "a"},
        {"length counts characters",
         "\xC3\xA5\xC3\xA5",
         3,
         {},
         {Text("\xC3\xA4"), Text("b"), Key(platform::ScancodeReturn)},
         true,
         "\xC3\xA5\xC3\xA5\xC3\xA4"},
        {"other characters become ?",
         "",
         5,
         {},
         {Text("\xE2\x82\xAC"), Key(platform::ScancodeReturn)},
         true,
         "?"},
        {"backspace on empty text",
         "",
         5,
         {},
         {Key(platform::ScancodeBackspace), Key(platform::ScancodeReturn)},
         true,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r;
        auto& box =
            Push(std::make_unique<InputStringState>(c.initial, c.maxLength, 100, 50, c.filter, "", false,
                                                    [&r](bool accepted, const std::string& text) {
                                                        ++r.calls;
                                                        r.accepted = accepted;
                                                        r.text = text;
                                                    }));
        for (const platform::Event& e : c.events) {
            // Checked before each event, the last one included, so no earlier event may finish the
            // box.
            EXPECT_EQ(r.calls, 0);
            box.OnEvent(e);
        }
        box.OnEvent(Text("z"));  // after the end nothing changes
        EXPECT_FALSE(box.Update());
        EXPECT_EQ(r.calls, 1);
        EXPECT_EQ(r.accepted, c.accepted);
        EXPECT_EQ(r.text, c.text);
        // Destroys the box together with its callback, which refers to r, before r goes out of
        // scope at the end of this round.
        frontEnd.stack.clear();
    }
}

TEST_F(BoxFixture, InputStringDrawsOverTheBackgroundStrip)
{
    auto& box = Push(std::make_unique<InputStringState>("AB", 5, 100, 50, nullptr, ">", false, nullptr));
    EXPECT_TRUE(box.Update());
    EXPECT_TRUE(box.ShowsStateBelow());
    box.Draw();
    // ">AB_" is 16 wide: background restored from x - 10 to x + 16, 8 rows.
    EXPECT_EQ(IndexAt(90, 50), 99);
    // The last restored pixel: 100 + 16 - 1 across and 50 + 8 - 1 down. One column further right
    // is still untouched.
    EXPECT_EQ(IndexAt(115, 57), 99);
    EXPECT_EQ(IndexAt(116, 57), -1);
    EXPECT_EQ(IndexAt(89, 50), -1);
    EXPECT_EQ(IndexAt(99, 52), 0);    // the box
    EXPECT_EQ(IndexAt(100, 51), 50);  // the text
    // The cursor is the fourth glyph, after the prompt and two letters: 100 + 3 * 4 = 112.
    EXPECT_EQ(IndexAt(112, 51), 50);  // the cursor glyph
}

TEST_F(BoxFixture, KeyCaptureTable)
{
    struct Case {
        const char* name;
        platform::Event event;
        bool done;
        uint32_t code;
        bool fromGamepad;
    };
    // A stick counts only beyond 10000 in either direction, so 10000 is ignored and 10001 is
    // taken. The expected axis codes fit 100 + 2 * axis, plus 1 for the negative side: axis 1
    // pushed gives 102, axis 2 pulled gives 105.
    const Case cases[] = {
        {"X gives 45", Key(27), true, 45, false},
        {"escape gives 1", Key(platform::ScancodeEscape), true, 1, false},
        {"unlisted key gives 89", Key(258), true, 89, false},
        {"button", Pad(platform::EventType::GamepadButtonDown, 3), true, 3, true},
        {"stick halfway is not captured", Pad(platform::EventType::GamepadAxis, 1, 10000), false, 0, false},
        {"stick negative halfway", Pad(platform::EventType::GamepadAxis, 1, -10000), false, 0, false},
        {"stick pushed", Pad(platform::EventType::GamepadAxis, 1, 10001), true, 102, true},
        {"stick pulled", Pad(platform::EventType::GamepadAxis, 2, -10001), true, 105, true},
        {"right trigger", Pad(platform::EventType::GamepadAxis, 5, 32767), true, 110, true},
        {"button up is ignored", Pad(platform::EventType::GamepadButtonUp, 3), false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        // The zero start values are also what the cases without a capture expect, since their
        // callback must not run.
        uint32_t got = 0;
        bool pad = false;
        auto& box = Push(std::make_unique<WaitForKeyState>(true, [&](uint32_t code, bool fromGamepad) {
            ++calls;
            got = code;
            pad = fromGamepad;
        }));
        box.OnEvent(c.event);
        EXPECT_EQ(box.Update(), !c.done);
        EXPECT_EQ(calls, c.done ? 1 : 0);
        EXPECT_EQ(got, c.code);
        EXPECT_EQ(pad, c.fromGamepad);
        frontEnd.stack.clear();
    }
    // The first capture wins.
    uint32_t got = 0;
    auto& box = Push(std::make_unique<WaitForKeyState>(false, [&](uint32_t code, bool) { got = code; }));
    // Both presses arrive before a single Update, so the box has to keep the first code and not
    // overwrite it with the second.
    box.OnEvent(Key(27));
    box.OnEvent(Key(4));
    box.Update();
    EXPECT_EQ(got, 45u);
}

TEST_F(BoxFixture, InfoBoxClosesOnlyOnANewPress)
{
    int closed = 0;
    frontEnd.keyState[45] = true;  // X held when the box opens
    auto& box = Push(std::make_unique<InfoBoxState>("HELLO", 160, 100, false, [&] { ++closed; }));
    // None of the next four events may close the box: a repeat, a key release, a button release
    // and a stick movement are not new presses.
    box.OnEvent(Key(27, true));  // auto-repeat of the held key
    box.OnEvent(platform::MakeKeyEvent(false, 27));
    box.OnEvent(Pad(platform::EventType::GamepadButtonUp, 0));
    box.OnEvent(Pad(platform::EventType::GamepadAxis, 0, 30000));
    EXPECT_TRUE(box.Update());
    EXPECT_EQ(closed, 0);
    box.OnEvent(Key(27));
    EXPECT_FALSE(box.Update());
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(frontEnd.keyState[45]);  // input is cleared on the way out
    frontEnd.stack.clear();

    auto& padBox = Push(std::make_unique<InfoBoxState>("X", 10, 10));
    padBox.OnEvent(Pad(platform::EventType::GamepadButtonDown, 1));
    EXPECT_FALSE(padBox.Update());  // no callback needed
}

TEST_F(BoxFixture, InfoBoxDrawsCentredText)
{
    // The length is passed because the zero byte inside separates the two lines, and a plain
    // literal would end there.
    auto& box = Push(std::make_unique<InfoBoxState>(std::string("AB\0CD", 5), 160, 100, true));
    // Fills the screen with another index first, so that a 0 in the corner proves that Draw
    // cleared it.
    screen.bitmap.Clear(77);
    box.Draw();
    // Reset palette: the screen is cleared first. Two lines of 8 wide: w 8, h 16.
    EXPECT_EQ(IndexAt(5, 5), 0);
    EXPECT_EQ(IndexAt(156, 92), 6);   // (cx, cy) = (156, 92)
    EXPECT_EQ(IndexAt(156, 100), 6);  // second line
    EXPECT_EQ(IndexAt(157, 92), 0);   // inside the box
    EXPECT_EQ(IndexAt(154, 91), 0);   // left edge of the box at cx - 2
    EXPECT_FALSE(box.ShowsStateBelow());
}

// Long messages (paths, say) are broken into lines that fit; glyphs here are 4 wide.
TEST_F(BoxFixture, LongTextsAreWrappedToTheWidth)
{
    Font font(*frontEnd.common);
    struct Case {
        std::string text;
        int width;
        std::string wrapped;
    } const cases[] = {
        {"short text", 100, "short text"},
        {"one two three", 28, std::string("one two\0three", 13)},   // at a space, dropped
        {"/a/bb/cc/dd", 24, std::string("/a/bb/\0cc/dd", 12)},      // after a '/', kept
        {"abcdefghij", 16, std::string("abcd\0efgh\0ij", 12)},      // a word wider than a line
        {std::string("ab\0cd", 5), 100, std::string("ab\0cd", 5)},  // its own breaks stay
        {"ab\ncd", 100, std::string("ab\0cd", 5)},
    };
    // The widths are in pixels: 28 holds 7 glyphs, exactly "one two", and 24 holds 6, exactly
    // "/a/bb/". Breaks are zero bytes, which is why the expected strings carry their lengths, and
    // a newline in the input becomes one too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WrapText(font, c.text, c.width), c.wrapped);
    }
    // The box draws the wrapped text: a line of 100 characters takes two lines at most 300 wide.
    auto& box = Push(
        std::make_unique<InfoBoxState>(std::string(50, 'a') + " " + std::string(49, 'b'), 160, 100, true));
    box.Draw();
    // 50 glyphs are 200 wide and two lines are 16 high, so centring on (160, 100) puts the first
    // ink at (60, 92).
    EXPECT_EQ(IndexAt(160 - 200 / 2, 100 - 16 / 2), 6) << "first line, 50 glyphs";
    EXPECT_EQ(IndexAt(160 - 200 / 2, 100), 6) << "second line";
}
