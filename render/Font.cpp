/*
 * Turns UTF-8 text into glyphs of a bitmap font, measures it, and formats times as text.
 * Utf8Decode yields a code point, CodePointToCp437 maps it to a character code, and the glyph at
 * code - 2 is drawn. MeasureText follows the same steps as DrawText, and centring and labels
 * depend on the two agreeing. A Font keeps only a pointer to its Common, which must outlive it.
 */
#include "render/Font.h"

#include <algorithm>

#include "render/Bitmap.h"
#include "tc/Common.h"

namespace {

// Entry i belongs to character code 128 + i, so the order of the entries is the mapping itself.
constexpr uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Not in the table above, so malformed input maps to -1 and is neither drawn nor given any width.
constexpr uint32_t kReplacement = 0xFFFD;

struct FontGlyphRef {
    const uint8_t* pixels = nullptr;  // 8 rows of 7
    int width = 0;
};

FontGlyphRef GlyphOf(const Common& common, int index)
{
    // An index without a glyph gives null pixels, which CharWidth turns into width 0 and DrawChar
    // into no drawing.
    if (index < 0 || static_cast<size_t>(index) >= common.font.size())
        return {};
    const FontGlyph& g = common.font[index];
    return {g.data, g.width};
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

uint32_t Utf8Decode(const char* data, size_t length, size_t& position)
{
    // The one path that does not advance position. All others move it by at least one byte, which
    // is what ends the callers' loops.
    if (position >= length)
        return kReplacement;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    unsigned char b0 = p[position];
    if (b0 < 0x80) {
        ++position;
        return b0;
    }
    int extra;
    // minimum is the smallest value that needs this many bytes. The pair C0 80 decodes to 0, below
    // 0x80, and is returned as U+FFFD, so it cannot act as a line break.
    uint32_t value, minimum;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        value = b0 & 0x1F;
        minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        value = b0 & 0x0F;
        minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        value = b0 & 0x07;
        minimum = 0x10000;
    } else {
        ++position;
        return kReplacement;
    }
    // A sequence cut off by the end of the text uses up only its lead byte; the bytes left over
    // are decoded one by one.
    if (length - position <= static_cast<size_t>(extra)) {
        ++position;
        return kReplacement;
    }
    for (int i = 1; i <= extra; ++i) {
        unsigned char b = p[position + i];
        if (!IsContinuation(b)) {
            // Only the lead byte is skipped, so a valid character behind it survives: C3 41 gives
            // U+FFFD and then 'A'.
            ++position;
            return kReplacement;
        }
        // Each continuation byte adds six bits: C3 A5 starts with 3 and becomes 3 * 64 + 0x25 =
        // 0xE5.
        value = value << 6 | (b & 0x3F);
    }
    position += extra + 1;
    return value < minimum ? kReplacement : value;
}

int CodePointToCp437(uint32_t codePoint)
{
    // Codes below 128 map to themselves, including 0, which the text routines test for before
    // calling, and 1, which has no glyph.
    if (codePoint < 128)
        return static_cast<int>(codePoint);
    for (int i = 0; i < 128; ++i)
        if (kCp437High[i] == codePoint)
            return 128 + i;
    return -1;
}

uint8_t Utf8ToFontChar(const char* text)
{
    // text[1] is read only once text[0] is known to be nonzero, which stays within an empty
    // string. Null and empty text both give 0.
    if (!text || text[0] == 0 || text[1] == 0)
        return text ? static_cast<uint8_t>(text[0]) : 0;
    auto b0 = static_cast<unsigned char>(text[0]), b1 = static_cast<unsigned char>(text[1]);
    // The accepted letters all share the lead byte C3, so the second byte alone tells them apart.
    // Bytes after the second are not looked at.
    if (b0 == 0xC3) {
        switch (b1) {
        case 0xA5: return 0x86;
        case 0xA4: return 0x84;
        case 0xB6: return 0x94;
        case 0x85: return 0x8F;
        case 0x84: return 0x8E;
        case 0x96: return 0x99;
        default: break;
        }
    }
    return '?';
}

void Utf8PopBack(std::string& text)
{
    if (text.empty())
        return;
    // The last character as the decoder sees it: a lead byte with all its continuation bytes,
    // else one byte.
    size_t i = text.size() - 1;
    // Steps back over at most three continuation bytes, the most a lead byte can have.
    while (i > 0 && text.size() - i < 4 && IsContinuation(static_cast<unsigned char>(text[i])))
        --i;
    size_t pos = i;
    Utf8Decode(text.data(), text.size(), pos);
    // If the decoded character ends exactly at the end of the text it is removed whole, else only
    // the last byte goes. 'a' C3 A5 loses two bytes; 'a' A5 loses one, as decoding from 'a' stops
    // short of the end.
    text.erase(pos == text.size() ? i : text.size() - 1);
}

int Font::CharWidth(int code) const
{
    FontGlyphRef g = GlyphOf(*common_, code - 2);
    return g.pixels ? g.width : 0;
}

void Font::DrawChar(Bitmap& bitmap, int glyphIndex, int x, int y, int colour, int scale) const
{
    // The scale test also protects the divisions below from zero.
    if (glyphIndex < 0 || glyphIndex >= kGlyphCount || scale <= 0)
        return;
    FontGlyphRef g = GlyphOf(*common_, glyphIndex);
    if (!g.pixels)
        return;
    // Cells that can reach the clip rectangle.
    int c0 = std::max(0, (bitmap.clipX1 - x) / scale);
    // Division rounds down here for positive distances, so a partly visible cell is kept: 5 pixels
    // at scale 2 start at cell 2, which covers pixels 4 and 5.
    int r0 = std::max(0, (bitmap.clipY1 - y) / scale);
    int c1 = 7, r1 = 8;
    if (c0 >= c1 || r0 >= r1)
        return;
    uint32_t c = bitmap.Colour(colour);
    for (int r = r0; r < r1; ++r) {
        int py = y + r * scale;
        if (py >= bitmap.clipY2)
            break;
        for (int col = c0; col < c1; ++col) {
            if (!g.pixels[r * 7 + col])
                continue;
            int px = x + col * scale;
            if (px >= bitmap.clipX2)
                break;
            if (scale == 1) {
                if (bitmap.InClip(px, py))
                    bitmap.At(px, py) = c;
            } else {
                // FillRect cuts a block that crosses the clip edge, and takes the palette index,
                // not the colour looked up above.
                bitmap.FillRect(px, py, scale, scale, colour);
            }
        }
    }
}

void Font::DrawText(Bitmap& bitmap, std::string_view text, int x, int y, int colour, int scale) const
{
    int cx = x;
    size_t pos = 0;
    while (pos < text.size()) {
        uint32_t cp = Utf8Decode(text.data(), text.size(), pos);
        if (cp == 0) {
            cx = x;
            y += kLineHeight * scale;
            continue;
        }
        int code = CodePointToCp437(cp);
        // Codes without a glyph are dropped without moving the pen. A newline byte is code 10 and
        // so draws a glyph; only NUL breaks a line.
        if (code < 2 || code > 251)
            continue;
        DrawChar(bitmap, code - 2, cx, y, colour, scale);
        cx += scale * CharWidth(code);
    }
}

void Font::DrawTextShadowed(Bitmap& bitmap, std::string_view text, int x, int y, int colour) const
{
    // The shadow has to come first so that the text covers it.
    DrawText(bitmap, text, x + 1, y + 1, 0);
    DrawText(bitmap, text, x, y, colour);
}

int Font::MeasureText(std::string_view text, int* height) const
{
    int widest = 0, line = 0, h = kLineHeight;
    size_t pos = 0;
    while (pos < text.size()) {
        uint32_t cp = Utf8Decode(text.data(), text.size(), pos);
        if (cp == 0) {
            widest = std::max(widest, line);
            line = 0;
            h += kLineHeight;
            continue;
        }
        int code = CodePointToCp437(cp);
        if (code >= 2 && code <= 251)
            line += CharWidth(code);
    }
    if (height)
        *height = h;
    // The last line has no NUL after it, so it is compared here. Empty text measures 0 wide and 8
    // high, and a trailing NUL adds a line.
    return std::max(widest, line);
}

void Font::DrawTextCentered(Bitmap& bitmap, std::string_view text, int x, int y, int colour, int scale) const
{
    // Scaled before halving, which loses less: width 5 at scale 3 moves left by 7, not 6. Lines
    // share one left edge, set by the widest.
    DrawText(bitmap, text, x - scale * TextWidth(text) / 2, y, colour, scale);
}

void Font::DrawLabel(Bitmap& bitmap, std::string_view text, int x, int y, int colour) const
{
    bitmap.DrawBox(x, y, 0, 7, TextWidth(text));
    DrawText(bitmap, text, x + 2, y + 1, colour);
}

namespace {
char minutesBuffer[8];
char timeBuffer[16];

// Correct only for 0 to 9, so the formatters limit their input first.
char Digit(int v) { return static_cast<char>('0' + v); }
}  // namespace

const char* FormatMinutesSeconds(int seconds)
{
    // 5999 seconds is 99:59, the most that two minute digits can show; 125 gives 02:05.
    int s = std::clamp(seconds, 0, 5999);
    minutesBuffer[0] = Digit(s / 600);
    minutesBuffer[1] = Digit((s % 600) / 60);
    minutesBuffer[2] = ':';
    minutesBuffer[3] = Digit((s % 60) / 10);
    minutesBuffer[4] = Digit(s % 10);
    minutesBuffer[5] = 0;
    return minutesBuffer;
}

const char* FormatTimeMs(int milliseconds, bool withHundreds, bool withMinutes)
{
    // The upper limit keeps the hundreds of minutes to one digit.
    int ms = std::clamp(milliseconds, 0, 59999999);
    char* p = timeBuffer;
    if (ms > 5999999 || withHundreds) {
        *p++ = Digit(ms / 6000000);
        ms %= 6000000;
    }
    // Minutes appear from 60000 ms on or when asked for: with both flags false, 83456 gives
    // 01:23.45 and 5200 gives 05.20. Hundredths are cut off, not rounded.
    if (ms > 59999 || withMinutes) {
        *p++ = Digit(ms / 600000);
        *p++ = Digit((ms % 600000) / 60000);
        *p++ = ':';
        ms %= 60000;
    }
    *p++ = Digit(ms / 10000);
    *p++ = Digit((ms % 10000) / 1000);
    *p++ = '.';
    int rest = ms % 1000;
    *p++ = Digit(rest / 100);
    *p++ = Digit((rest % 100) / 10);
    *p = 0;
    return timeBuffer;
}

const char* FormatFrameTime(int frames)
{
    // A frame counts as 14 ms, so 100 frames give 01.40. The product is 64-bit and limited before
    // it is narrowed to int.
    long long ms = static_cast<long long>(frames) * 14;
    return FormatTimeMs(static_cast<int>(std::clamp(ms, 0LL, 59999999LL)), false, false);
}
