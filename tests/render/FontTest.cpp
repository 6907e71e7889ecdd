/*
 * Tests text from bytes to pixels: UTF-8 decoding, mapping to code page 437, time formatting, and
 * measuring and drawing with a font made in memory. The FontFixture tests change glyph widths or
 * ink in common.font, build a Font from it, draw into a small zero-filled bitmap and compare the
 * touched pixels. Throughout, the glyph of character code n sits at index n - 2.
 */
#include <gtest/gtest.h>

#include <string>

#include "DrawTestUtil.h"
#include "render/Font.h"
#include "tc/Common.h"

namespace {

// Every glyph is 5 wide with ink in its top-left cell only; glyph g of interest can be given a
// full 7x8 block of ink.
struct FontFixture : ::testing::Test {
    Common common;
    FontFixture()
    {
        common.font.assign(250, FontGlyph{});
        for (FontGlyph& g : common.font) {
            g.width = 5;
            g.data[0] = 8;
        }
    }
    // Takes a glyph index, not a character code: 'W' is passed as 'W' - 2. The ink is 7 cells wide
    // while the advance stays at the glyph's width, 5 unless a test changes it.
    void SolidGlyph(int glyph)
    {
        for (uint8_t& v : common.font[glyph].data)
            v = 8;
    }
    Font font() const { return Font(common); }
};

TEST(Utf8DecodeTest, Table)
{
    struct Case {
        const char* name;
        std::string bytes;
        size_t start;
        uint32_t expected;
        size_t end;
    };
    // An overlong sequence is consumed whole, while a broken one gives up only its first byte: E2
    // 82 followed by 'A' ends at 1. Past the end the position does not move. The split literals
    // keep 'A' from being read as part of the hex escape.
    const Case cases[] = {
        {"ascii", "A", 0, 'A', 1},
        {"two bytes", "\xC3\xA5", 0, 0xE5, 2},
        {"three bytes", "\xE2\x82\xAC", 0, 0x20AC, 3},
        {"four bytes", "\xF0\x9F\x98\x80", 0, 0x1F600, 4},
        {"overlong two", "\xC1\x81", 0, 0xFFFD, 2},
        {"overlong three", "\xE0\x81\x81", 0, 0xFFFD, 3},
        {"overlong four", "\xF0\x81\x81\x81", 0, 0xFFFD, 4},
        {"stray continuation",
         "\x85"
         "A",
         0, 0xFFFD, 1},
        {"invalid lead", "\xFF", 0, 0xFFFD, 1},
        {"lone lead at end", "A\xC3", 1, 0xFFFD, 2},
        {"missing continuation",
         "\xE2\x82"
         "A",
         0, 0xFFFD, 1},
        {"past the end", "A", 1, 0xFFFD, 1},
        {"surrogate kept", "\xED\xA0\x80", 0, 0xD800, 3},
        {"nul", std::string(1, '\0'), 0, 0, 1},
    };
    for (const Case& c : cases) {
        size_t pos = c.start;
        EXPECT_EQ(Utf8Decode(c.bytes.data(), c.bytes.size(), pos), c.expected) << c.name;
        EXPECT_EQ(pos, c.end) << c.name;
    }
}

TEST(Utf8DecodeTest, CodePageMapping)
{
    struct Case {
        uint32_t cp;
        int code;
    };
    // ASCII passes through unchanged, but 0x80 does not: from there on a code point needs a
    // counterpart in the code page, or the result is -1.
    const Case cases[] = {{0, 0},      {'x', 'x'},    {0x7F, 0x7F}, {0xC7, 128},  {0xE5, 0x86}, {0xE9, 130},
                          {0xA0, 255}, {0x2591, 176}, {0xB7, 250},  {0x20AC, -1}, {0xFFFD, -1}, {0x80, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(CodePointToCp437(c.cp), c.code) << std::hex << c.cp;
}

TEST(Utf8DecodeTest, TypedLettersAndBackspace)
{
    struct Case {
        const char* text;
        int expected;
    };
    // Narrower than CodePointToCp437: é has code 130 there but gives '?' here, as does text of two
    // characters.
    const Case cases[] = {{"x", 'x'},         {"\xC3\xA5", 0x86}, {"\xC3\xA4", 0x84},
                          {"\xC3\xB6", 0x94}, {"\xC3\x85", 0x8F}, {"\xC3\x84", 0x8E},
                          {"\xC3\x96", 0x99}, {"\xC3\xA9", '?'},  {"ab", '?'}};
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToFontChar(c.text), c.expected) << c.text;

    // Characters of 1, 2, 3 and 4 bytes, so the length goes 10, 6, 3, 1, 0; popping the empty
    // string leaves it empty.
    std::string s = "a\xC3\xA5\xE2\x82\xAC\xF0\x9F\x98\x80";
    Utf8PopBack(s);
    EXPECT_EQ(s, "a\xC3\xA5\xE2\x82\xAC");
    Utf8PopBack(s);
    EXPECT_EQ(s, "a\xC3\xA5");
    Utf8PopBack(s);
    EXPECT_EQ(s, "a");
    Utf8PopBack(s);
    EXPECT_EQ(s, "");
    Utf8PopBack(s);
    EXPECT_EQ(s, "");
    // Bytes the decoder reads one by one go one by one.
    std::string stray = "ab\x80\x80\x80\x80";
    Utf8PopBack(stray);
    EXPECT_EQ(stray, "ab\x80\x80\x80");
    std::string lone = "a\xC3";
    Utf8PopBack(lone);
    EXPECT_EQ(lone, "a");
}

TEST(TimeTextTest, Formats)
{
    // Hundredths are cut, not rounded: 83456 ms is 1 minute and 23.456 s, shown as 23.45. Minutes
    // appear if nonzero or if the last flag asks for them; the middle flag pads them to three
    // digits, which 101 minutes take anyway.
    EXPECT_STREQ(FormatTimeMs(83456, false, false), "01:23.45");
    EXPECT_STREQ(FormatTimeMs(9870, false, false), "09.87");
    EXPECT_STREQ(FormatTimeMs(9870, false, true), "00:09.87");
    EXPECT_STREQ(FormatTimeMs(9870, true, true), "000:09.87");
    EXPECT_STREQ(FormatTimeMs(6000000 + 61000, false, false), "101:01.00");
    EXPECT_STREQ(FormatTimeMs(0, false, false), "00.00");
    // One frame counts as 14 ms: 70 frames are 980 ms and 4286 are 60004 ms.
    EXPECT_STREQ(FormatFrameTime(70), "00.98");
    EXPECT_STREQ(FormatFrameTime(4286), "01:00.00");
    EXPECT_STREQ(FormatMinutesSeconds(0), "00:00");
    EXPECT_STREQ(FormatMinutesSeconds(75), "01:15");
    EXPECT_STREQ(FormatMinutesSeconds(5999), "99:59");
    EXPECT_STREQ(FormatMinutesSeconds(-3), "00:00");
    // Separate buffers: a minutes text survives a call of the other two.
    const char* m = FormatMinutesSeconds(61);
    FormatFrameTime(1);
    EXPECT_STREQ(m, "01:01");
}

TEST_F(FontFixture, MeasuresTheWidestLineAndCountsLines)
{
    common.font['A' - 2].width = 3;
    common.font['B' - 2].width = 4;
    common.font['C' - 2].width = 6;
    // The zero byte starts a new line, so the view needs an explicit length. The lines are 3 and 4
    // + 6 = 10 wide, and two lines of 8 make the height 16.
    const char text[] = {'A', '\0', 'B', 'C'};
    int height = 0;
    EXPECT_EQ(font().MeasureText(std::string_view(text, 4), &height), 10);
    EXPECT_EQ(height, 16);
    EXPECT_EQ(font().TextWidth("A"), 3);
    // Characters without a glyph (codes 0, 1, 252..255 and unmapped code points) add nothing.
    EXPECT_EQ(font().TextWidth("A\xE2\x82\xAC\x01\xC2\xA0"), 3);
    EXPECT_EQ(font().MeasureText("", &height), 0);
    EXPECT_EQ(height, 8);
}

TEST_F(FontFixture, DrawsDecodedCharactersAndSkipsUnmappedOnes)
{
    // å is code 0x86: glyph 0x84. Give it full ink so it stands out.
    SolidGlyph(0x86 - 2);
    Bitmap b = TestBitmap(40, 20);
    font().DrawText(b,
                    "\xC3\xA5\xE2\x82\xAC"
                    "a",
                    1, 2, 9);
    // å covers 7x8 at (1, 2); the euro sign is skipped without advance; 'a' starts at 1 + 5.
    for (int y = 2; y < 10; ++y)
        for (int x = 1; x < 8; ++x)
            EXPECT_EQ(IndexAt(b, x, y), 9) << x << "," << y;
    EXPECT_EQ(IndexAt(b, 8, 2), -1);
    // 'a' draws its single ink cell at (6, 2), inside å's block: nothing new beyond it.
    EXPECT_EQ(DrawnPoints(b).size(), 56u);

    Bitmap lone = TestBitmap(20, 10);
    font().DrawText(lone, "a\xC3", 0, 0, 3);
    EXPECT_EQ(DrawnPoints(lone), (PointSet{{0, 0}}));
}

TEST_F(FontFixture, NulBreaksTheLineAtTheStartX)
{
    Bitmap b = TestBitmap(40, 40);
    const char text[] = {'a', 'b', '\0', 'c'};
    // At scale 2 an ink cell is 2 x 2 pixels, 'b' starts at 3 + 5 * 2 = 13, and the second line at
    // 1 + 8 * 2 = 17.
    font().DrawText(b, std::string_view(text, 4), 3, 1, 5, 2);
    EXPECT_EQ(DrawnPoints(b), (PointSet{{3, 1},
                                        {4, 1},
                                        {3, 2},
                                        {4, 2},
                                        {13, 1},
                                        {14, 1},
                                        {13, 2},
                                        {14, 2},
                                        {3, 17},
                                        {4, 17},
                                        {3, 18},
                                        {4, 18}}));
}

TEST_F(FontFixture, ScaledTextIsCutAtTheClipEdges)
{
    SolidGlyph('W' - 2);
    struct Case {
        const char* name;
        int x, y;
    };
    // The glyph measures 14 x 16 at scale 2 and the clip keeps 2..19. The odd starts -5 and -9 put
    // the clip edge inside a scaled cell: the one at x = 1..2 must show its right half only.
    const Case cases[] = {{"right edge", 14, 4},
                          {"left edge", -5, 4},
                          {"top edge", 4, -9},
                          {"bottom edge", 4, 16},
                          {"all outside", 30, 4}};
    for (const Case& c : cases) {
        Bitmap b = TestBitmap(30, 30);
        b.SetClip(2, 2, 20, 20);
        font().DrawText(b, "W", c.x, c.y, 4, 2);
        PointSet expected;
        for (int y = c.y; y < c.y + 16; ++y)
            for (int x = c.x; x < c.x + 14; ++x)
                if (x >= 2 && x < 20 && y >= 2 && y < 20)
                    expected.insert({x, y});
        EXPECT_EQ(DrawnPoints(b), expected) << c.name;
    }
}

TEST_F(FontFixture, ShadowedCenteredAndLabel)
{
    SolidGlyph('I' - 2);
    common.font['I' - 2].width = 7;
    Bitmap b = TestBitmap(20, 12);
    // The text covers x 2..8 and y 2..9, the shadow the same block one pixel right and down. (8,
    // 9) belongs to both, so the text has to be drawn over the shadow.
    font().DrawTextShadowed(b, "I", 2, 2, 50);
    EXPECT_EQ(IndexAt(b, 2, 2), 50);
    EXPECT_EQ(IndexAt(b, 8, 9), 50);
    EXPECT_EQ(IndexAt(b, 9, 10), 0);  // shadow shows right and below
    EXPECT_EQ(IndexAt(b, 9, 2), -1);

    Bitmap c = TestBitmap(30, 10);
    font().DrawTextCentered(c, "I", 10, 0, 6, 2);  // x = 10 - 2 * 7 / 2 = 3
    EXPECT_EQ(IndexAt(c, 3, 0), 6);
    EXPECT_EQ(IndexAt(c, 2, 0), -1);

    common.font['a' - 2].width = 4;
    Bitmap l = TestBitmap(20, 10);
    font().DrawLabel(l, "a", 1, 1, 12);
    // Box of colour 0: x 1..7 over rows 2..6, rows 1 and 7 from x 2..6; text ink at (3, 2).
    EXPECT_EQ(IndexAt(l, 1, 2), 0);
    EXPECT_EQ(IndexAt(l, 1, 1), -1);
    EXPECT_EQ(IndexAt(l, 7, 6), 0);
    EXPECT_EQ(IndexAt(l, 6, 7), 0);
    EXPECT_EQ(IndexAt(l, 3, 2), 12);
}

TEST_F(FontFixture, GlyphIndexOutsideTheFontDrawsNothing)
{
    Bitmap b = TestBitmap(10, 10);
    // -1 and 250 are the first values on either side of the valid 0..249.
    for (int g : {-1, 250, 1000})
        font().DrawChar(b, g, 0, 0, 1);
    common.font.resize(10);  // a short font must not be read past its end
    // 'z' asks for glyph 120 when only ten are left.
    font().DrawText(b, "z", 0, 0, 1);
    EXPECT_TRUE(DrawnPoints(b).empty());
}

}  // namespace
