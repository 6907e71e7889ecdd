#pragma once
// Small screens put above others: an information box, a one-line text entry and a key or
// gamepad capture. Each reports through its callback once and then leaves the stack.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ui/AppState.h"

class Font;

// The text with line breaks (NUL) where a line would be wider than `maxWidth`: after a space
// or a '/', or inside a word that is wider on its own. Its own NUL and '\n' breaks stay.
std::string WrapText(const Font& font, std::string_view text, int maxWidth);

// The widest line of an information box: the text is wrapped to it.
constexpr int kInfoBoxTextWidth = 300;

// Shows a message until a new key or gamepad button press (held keys and auto-repeat do not
// close it).
class InfoBoxState : public AppState {
public:
    InfoBoxState(std::string text, int x, int y, bool resetPalette = false,
                 std::function<void()> onClose = {});

    void OnEvent(const platform::Event& event) override;
    bool Update() override;
    void Draw() override;
    bool UsesMenuPalette() const override { return true; }

    std::string text;
    int x, y;  // centre of the box
    bool resetPalette;
    bool closed = false;
    std::function<void()> onClose;
};

// One line of text entry. Characters are font characters (code page 437, as typed through
// Utf8ToFontChar); the text is kept as valid UTF-8 and its length is counted in characters.
class InputStringState : public AppState {
public:
    // Maps a font character to the one to append; 0 drops it.
    using Filter = std::function<uint8_t(uint8_t)>;
    using Result = std::function<void(bool accepted, const std::string& text)>;

    InputStringState(std::string initialText, int maxLength, int x, int y, Filter filter = {},
                     std::string prefix = {}, bool centred = false, Result onResult = {});

    void Enter() override;
    void OnEvent(const platform::Event& event) override;
    bool Update() override;
    void Draw() override;
    bool ShowsStateBelow() const override { return true; }
    bool UsesMenuPalette() const override { return true; }

    std::string text;
    int maxLength;
    int x, y;
    Filter filter;
    std::string prefix;
    bool centred;
    Result onResult;
    bool done = false;
    bool accepted = false;
};

// Filters for InputStringState.
uint8_t DigitsOnlyFilter(uint8_t c);
// a..z and the font's å ä ö become capitals; everything else stays.
uint8_t UpperCaseFilter(uint8_t c);
// Number of UTF-8 characters in a text.
int Utf8Length(const std::string& text);
// The UTF-8 form of a font character (code page 437).
std::string FontCharToUtf8(uint8_t c);

// Captures one key (any key, or only keys of the keyboard table) or gamepad control.
// Escape arrives as key code 1, which callers take as cancel.
class WaitForKeyState : public AppState {
public:
    using Callback = std::function<void(uint32_t code, bool fromGamepad)>;
    WaitForKeyState(bool anyKey, Callback onKey);

    void OnEvent(const platform::Event& event) override;
    bool Update() override;
    void Draw() override;
    bool UsesMenuPalette() const override { return true; }

    bool anyKey;
    Callback onKey;
    uint32_t code = 0;
    bool fromGamepad = false;
    bool done = false;
};
