#pragma once
// Text through the TC's code page 437 bitmap font. Texts are UTF-8; a NUL is a line break.
#include <cstdint>
#include <string>
#include <string_view>

class Bitmap;
struct Common;

class Font {
public:
    static constexpr int kGlyphCount = 250;  // character codes 2 .. 251
    static constexpr int kLineHeight = 8;

    explicit Font(const Common& common) : common_(&common) {}

    void DrawChar(Bitmap& bitmap, int glyphIndex, int x, int y, int colour, int scale = 1) const;
    // The text's bytes may hold NULs (line breaks); the view gives its length.
    void DrawText(Bitmap& bitmap, std::string_view text, int x, int y, int colour, int scale = 1) const;
    // Colour 0 one pixel right and down, then the text in its colour.
    void DrawTextShadowed(Bitmap& bitmap, std::string_view text, int x, int y, int colour) const;
    // Width of the widest line at scale 1; height (optional) = 8 * number of lines.
    int MeasureText(std::string_view text, int* height = nullptr) const;
    int TextWidth(std::string_view text) const { return MeasureText(text); }
    void DrawTextCentered(Bitmap& bitmap, std::string_view text, int x, int y, int colour,
                          int scale = 1) const;
    // A box of colour 0 as wide as the text, then the text at (x + 2, y + 1).
    void DrawLabel(Bitmap& bitmap, std::string_view text, int x, int y, int colour) const;
    // Advance of a character code at scale 1 (0 for codes without a glyph).
    int CharWidth(int code) const;

private:
    const Common* common_;
};

// Decodes the character at position and advances it; U+FFFD for malformed input.
uint32_t Utf8Decode(const char* data, size_t length, size_t& position);
// Code page 437 code of a code point, or -1.
int CodePointToCp437(uint32_t codePoint);
// One font character for a text-entry box: a one-byte text as it is, å ä ö Å Ä Ö, else '?'.
uint8_t Utf8ToFontChar(const char* text);
// Removes the last whole UTF-8 character (a lead byte with its continuation bytes).
void Utf8PopBack(std::string& text);

// Time texts in static buffers, valid until the next call (FormatTimeMs and FormatFrameTime
// share one buffer).
const char* FormatMinutesSeconds(int seconds);
const char* FormatTimeMs(int milliseconds, bool withHundreds, bool withMinutes);
const char* FormatFrameTime(int frames);
