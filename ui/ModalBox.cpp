/*
 * Runs three small input screens and holds the text helpers they draw and edit with. To close,
 * OnEvent only sets a flag; the next Update sees it, clears the front end's input, runs the
 * callback if there is one and returns false to leave. Drawing goes through WithScreen, which
 * supplies the surface, the TC data and a font. Typed text passes through the filter as one-byte
 * font characters and is stored as UTF-8, while message text is broken into lines by WrapText at
 * draw time.
 */
#include "ui/ModalBox.h"

#include <algorithm>

#include "platform/InputKeys.h"
#include "render/Bitmap.h"
#include "render/Font.h"
#include "render/ScreenSurface.h"
#include "tc/Common.h"
#include "ui/ItemBehavior.h"

namespace {

constexpr int kTextColour = 50;

// Draws into the 320x200 screen with the current TC font; nothing without either.
template <class F> void WithScreen(FrontEnd* frontEnd, F&& draw)
{
    // These checks also cover `draw`, which may use `frontEnd` again without testing it.
    if (!frontEnd || !frontEnd->screen320 || !frontEnd->common)
        return;
    // The font is a temporary that lives until `draw` returns, so the callback must not keep a
    // reference to it.
    draw(*frontEnd->screen320, *frontEnd->common, Font(*frontEnd->common));
}

void Finish(FrontEnd* frontEnd)
{
    if (frontEnd)
        frontEnd->ClearInput();
}

}  // namespace

uint8_t DigitsOnlyFilter(uint8_t c) { return c >= '0' && c <= '9' ? c : 0; }

// Works on single font bytes, before the conversion to UTF-8: 'c' becomes 'C' and 0x84 becomes
// 0x8E. Bytes without a capital here pass through unchanged.
uint8_t UpperCaseFilter(uint8_t c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<uint8_t>(c - 'a' + 'A');
    switch (c) {
    case 0x86: return 0x8F;  // å
    case 0x84: return 0x8E;  // ä
    case 0x94: return 0x99;  // ö
    default: return c;
    }
}

int Utf8Length(const std::string& text)
{
    int n = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        // Decoding moves `pos` past the character it reads, so a two-byte "å" adds 1 to the count,
        // not 2.
        Utf8Decode(text.data(), text.size(), pos);
        ++n;
    }
    return n;
}

// ASCII and the six letters below have a UTF-8 form here. Any other font character is stored as
// "?", which still counts towards the length limit.
std::string FontCharToUtf8(uint8_t c)
{
    if (c < 0x80)
        return std::string(1, static_cast<char>(c));
    switch (c) {
    case 0x86: return "\xC3\xA5";  // å
    case 0x84: return "\xC3\xA4";  // ä
    case 0x94: return "\xC3\xB6";  // ö
    case 0x8F: return "\xC3\x85";  // Å
    case 0x8E: return "\xC3\x84";  // Ä
    case 0x99: return "\xC3\x96";  // Ö
    default: return "?";
    }
}

// Adds piece after piece to `line` and ends the line when the next one would not fit. If only "ab"
// fits, "ab cd" is split into "ab " and "cd"; the second piece overflows, the first line loses its
// trailing space, and the result is "ab", NUL, "cd".
std::string WrapText(const Font& font, std::string_view text, int maxWidth)
{
    // Trailing spaces are not measured, so a word that just fits is not pushed to the next line by
    // the space after it.
    auto width = [&](std::string_view t) {
        while (!t.empty() && t.back() == ' ')
            t.remove_suffix(1);
        return font.MeasureText(t);
    };
    std::string out;
    std::string line;
    auto endLine = [&] {
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        if (!out.empty())
            out += '\0';
        out += line;
        line.clear();
    };
    size_t pos = 0;
    // The pass at `pos == text.size()` writes out the last line; stopping one earlier would lose
    // it. It also means that text ending in a line break gets an empty last line.
    while (pos <= text.size()) {
        if (pos == text.size() || text[pos] == '\0' || text[pos] == '\n') {
            endLine();
            ++pos;
            continue;
        }
        // A piece ends after a space or a '/', or before a line break.
        size_t end = pos;
        while (end < text.size() && text[end] != '\0' && text[end] != '\n' && text[end] != ' ' &&
               text[end] != '/')
            ++end;
        if (end < text.size() && (text[end] == ' ' || text[end] == '/'))
            ++end;
        std::string piece(text.substr(pos, end - pos));
        pos = end;
        if (width(line + piece) <= maxWidth) {
            line += piece;
            continue;
        }
        if (!line.empty())
            endLine();
        // A piece wider than a line is cut at characters (never inside a UTF-8 sequence).
        while (width(piece) > maxWidth) {
            // At least one byte is taken, so every round shortens the piece and the outer loop
            // ends even if `maxWidth` is narrower than one character.
            size_t cut = 1;
            // Tries ever longer beginnings and keeps the longest that fits. If four letters fit,
            // "abcdef" gives the line "abcd" and leaves "ef" in `piece`.
            for (size_t next = 1; next <= piece.size(); ++next) {
                if (next < piece.size() && (static_cast<unsigned char>(piece[next]) & 0xC0) == 0x80)
                    continue;
                if (width(std::string_view(piece).substr(0, next)) > maxWidth)
                    break;
                cut = next;
            }
            line = piece.substr(0, cut);
            endLine();
            piece.erase(0, cut);
        }
        // The remainder starts a new line that is still open, so following pieces can join it.
        line = piece;
    }
    return out;
}

// Information box.

InfoBoxState::InfoBoxState(std::string text, int x, int y, bool resetPalette, std::function<void()> onClose)
    : text(std::move(text)),
      x(x),
      y(y),
      resetPalette(resetPalette),
      onClose(std::move(onClose))
{}

void InfoBoxState::OnEvent(const platform::Event& event)
{
    AppState::OnEvent(event);
    // Only a new press closes: auto-repeat of a key held since before the box opened does not.
    if ((event.type == platform::EventType::KeyDown && !event.repeat) ||
        event.type == platform::EventType::GamepadButtonDown)
        closed = true;
}

bool InfoBoxState::Update()
{
    if (!closed)
        return true;
    // Input is cleared before the callback runs, so anything the callback starts comes after the
    // clearing.
    Finish(frontEnd);
    if (resetPalette && frontEnd && frontEnd->screen320)
        frontEnd->screen320->Clear();
    if (onClose)
        onClose();
    return false;
}

void InfoBoxState::Draw()
{
    WithScreen(frontEnd, [&](ScreenSurface& screen, const Common& common, const Font& font) {
        if (resetPalette) {
            screen.palette = common.classicPalette;
            screen.UpdatePalette();
            screen.Clear();
        }
        // Wrapping comes before measuring, because the box size and the centring depend on the
        // final line breaks.
        std::string shown = WrapText(font, text, kInfoBoxTextWidth);
        int h = 0;
        int w = font.MeasureText(shown, &h);
        // `x` and `y` are the centre: with x = 160 and a text 100 wide, the text starts at 110 and
        // the box at 108.
        int cx = x - w / 2, cy = y - h / 2;
        screen.bitmap.DrawBox(cx - 2, cy - 2, 0, h + 1, w + 1);
        font.DrawText(screen.bitmap, shown, cx, cy, 6);
    });
}

// Text entry.

InputStringState::InputStringState(std::string initialText, int maxLength, int x, int y, Filter filter,
                                   std::string prefix, bool centred, Result onResult)
    : text(std::move(initialText)),
      maxLength(maxLength),
      x(x),
      y(y),
      filter(std::move(filter)),
      prefix(std::move(prefix)),
      centred(centred),
      onResult(std::move(onResult))
{}

// Text input stays on from here until Update sees `done` and stops it.
void InputStringState::Enter() { platform::StartTextInput(); }

void InputStringState::OnEvent(const platform::Event& event)
{
    AppState::OnEvent(event);
    // Several events can arrive before the next Update; once Enter or Escape is seen, later ones
    // must not change the text or the result.
    if (done)
        return;
    if (event.type == platform::EventType::KeyDown) {
        switch (event.scancode) {
        case platform::ScancodeReturn:
        case platform::ScancodeKeypadEnter:
            done = true;
            accepted = true;
            break;
        case platform::ScancodeEscape: done = true; break;
        case platform::ScancodeBackspace: Utf8PopBack(text); break;
        default: break;
        }
    } else if (event.type == platform::EventType::TextInput) {
        uint8_t c = Utf8ToFontChar(event.text);
        // The limit is tested before the filter and counts characters, so accented letters take
        // one place each despite their two bytes.
        if (c == 0 || Utf8Length(text) >= maxLength)
            return;
        // The filter may replace the character or return 0, in which case nothing is appended.
        if (filter)
            c = filter(c);
        if (c != 0)
            text += FontCharToUtf8(c);
    }
}

bool InputStringState::Update()
{
    if (!done)
        return true;
    platform::StopTextInput();
    if (frontEnd && frontEnd->common)
        PlayMenuSound(*frontEnd->common, NamedSound::MenuSelect);
    Finish(frontEnd);
    // The callback also runs after Escape, with `accepted` false and the text as edited so far, so
    // it has to test the flag before using the text.
    if (onResult)
        onResult(accepted, text);
    return false;
}

void InputStringState::Draw()
{
    WithScreen(frontEnd, [&](ScreenSurface& screen, const Common&, const Font& font) {
        std::string shown = prefix + text + "_";
        int w = font.TextWidth(shown);
        // The width includes the prefix and the cursor, so a centred line shifts as it grows. With
        // x = 160 and w = 40 the text starts at 140.
        int o = centred ? w / 2 : 0;
        // The background is restored from 10 pixels left of the text before the box is drawn,
        // since the line changes its width while it is edited.
        if (frontEnd->menuBackground)
            screen.bitmap.CopyRect(*frontEnd->menuBackground, x - o - 10, y, w + 10, 8);
        screen.bitmap.DrawBox(x - o - 2, y, 0, 7, w);
        font.DrawText(screen.bitmap, shown, x - o, y + 1, kTextColour);
    });
}

// Key capture.

WaitForKeyState::WaitForKeyState(bool anyKey, Callback onKey) : anyKey(anyKey), onKey(std::move(onKey)) {}

void WaitForKeyState::OnEvent(const platform::Event& event)
{
    AppState::OnEvent(event);
    if (done)
        return;
    switch (event.type) {
    case platform::EventType::KeyDown: {
        int c = ScancodeToKey(event.scancode);
        // Without `anyKey`, a key outside the keyboard table is ignored and the screen goes on
        // waiting.
        if (anyKey || c < kKeyCount) {
            code = static_cast<uint32_t>(c);
            done = true;
        }
        break;
    }
    case platform::EventType::GamepadAxis:
        // The axis must pass the threshold in either direction, so a stick resting near its centre
        // is not captured.
        if (event.value > kGamepadAxisThreshold || event.value < -kGamepadAxisThreshold) {
            // Each axis has two codes, the even offset for positive and the odd one for negative:
            // axis 2 gives base + 4 or base + 5.
            code = static_cast<uint32_t>(kGamepadAxisCodeBase + 2 * event.axis + (event.value < 0 ? 1 : 0));
            fromGamepad = true;
            done = true;
        }
        break;
    case platform::EventType::GamepadButtonDown:
        code = static_cast<uint32_t>(event.button);
        // Button numbers overlap with key codes, so this flag is what tells button 1 from key code
        // 1.
        fromGamepad = true;
        done = true;
        break;
    default: break;
    }
}

bool WaitForKeyState::Update()
{
    if (!done)
        return true;
    Finish(frontEnd);
    if (onKey)
        onKey(code, fromGamepad);
    return false;
}

void WaitForKeyState::Draw()
{
    WithScreen(frontEnd, [&](ScreenSurface& screen, const Common&, const Font& font) {
        const std::string text = "PRESS A KEY";
        int h = 0;
        int w = font.MeasureText(text, &h);
        screen.bitmap.DrawBox(158 - w / 2, 98 - h / 2, 0, h + 1, w + 1);
        font.DrawText(screen.bitmap, text, 160 - w / 2, 100 - h / 2, kTextColour);
    });
}
