/*
 * Turns palette indices into 32-bit pixels for rectangles, sprites, lines, graphs and heatmaps,
 * and shrinks finished pictures with a box filter. Most indices pass through Colour, which reads a
 * table the bitmap does not own. Shapes are cut to the clip rectangle before any write, because
 * Row and At check nothing; the clearing routines ignore the clip. Allocate and CopyFrom reset the
 * clip to the whole bitmap, so SetClip has to come after them.
 */
#include "render/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void Bitmap::Allocate(int w, int h)
{
    // Negative sizes become 0, since cast to size_t they would ask for a huge array. A size of -5
    // x 10 gives an empty bitmap with an empty clip.
    w = std::max(w, 0);
    h = std::max(h, 0);
    width = w;
    height = h;
    pitch = w;
    // assign also zeroes pixels kept from an earlier size, which resize would leave as they were.
    pixels.assign(static_cast<size_t>(w) * h, 0);
    ResetClip();
}

void Bitmap::SetClip(int x1, int y1, int x2, int y2)
{
    // The second corner is clamped from the first one on, so 0 <= clipX1 <= clipX2 <= width holds
    // and std::clamp never gets reversed bounds. On a bitmap 320 wide, x1 = 400 and x2 = 100 both
    // become 320, an empty clip.
    clipX1 = std::clamp(x1, 0, width);
    clipY1 = std::clamp(y1, 0, height);
    clipX2 = std::clamp(x2, clipX1, width);
    clipY2 = std::clamp(y2, clipY1, height);
}

uint32_t Bitmap::Colour(int index) const
{
    if (!colours)
        return 0;
    return colours[std::clamp(index, 0, 255)];
}

void Bitmap::CopyFrom(const Bitmap& other)
{
    // std::copy below does not grow the vector, so the array must take the other's length first.
    if (width != other.width || height != other.height || pitch != other.pitch ||
        pixels.size() != other.pixels.size())
        pixels.resize(other.pixels.size());
    width = other.width;
    height = other.height;
    pitch = other.pitch;
    std::copy(other.pixels.begin(), other.pixels.end(), pixels.begin());
    // Only the pointer is copied: both bitmaps now read one table, which must outlive them.
    colours = other.colours;
    modernMode = other.modernMode;
    animationPhase = other.animationPhase;
    ResetClip();
}

void Bitmap::CopyRect(const Bitmap& source, int x, int y, int w, int h)
{
    // The same coordinates address source and target, so the rectangle is cut to this clip and to
    // the source's size; the source's own clip plays no part. x = -5 with w = 20 copies columns 0
    // to 14.
    int x1 = std::max({x, clipX1, 0});
    int y1 = std::max({y, clipY1, 0});
    int x2 = std::min({x + w, clipX2, source.width});
    int y2 = std::min({y + h, clipY2, source.height});
    if (x1 >= x2 || y1 >= y2)
        return;
    for (int row = y1; row < y2; ++row)
        std::memcpy(Row(row) + x1, source.Row(row) + x1, static_cast<size_t>(x2 - x1) * 4);
}

void Bitmap::Clear(int colour) { std::fill(pixels.begin(), pixels.end(), Colour(colour)); }

void Bitmap::ClearToZero() { std::fill(pixels.begin(), pixels.end(), 0u); }

void Bitmap::ClearRows(int first, int count)
{
    // The 64-bit sum keeps a very large count from overflowing. first = -3 with count = 5 clears
    // rows 0 and 1.
    long long end = std::min(static_cast<long long>(first) + count, static_cast<long long>(height));
    for (long long y = std::max(first, 0); y < end; ++y)
        std::fill(Row(static_cast<int>(y)), Row(static_cast<int>(y)) + width, 0u);
}

void Bitmap::FillRect(int x, int y, int w, int h, int colour)
{
    int x1 = std::max(x, clipX1);
    int y1 = std::max(y, clipY1);
    // Added in 64 bits so that x + w beyond INT_MAX cannot wrap negative and lose the fill. A zero
    // or negative w or h ends in the empty test below, which DrawGraph relies on for short graphs.
    int x2 = static_cast<int>(std::min(static_cast<long long>(x) + w, static_cast<long long>(clipX2)));
    int y2 = static_cast<int>(std::min(static_cast<long long>(y) + h, static_cast<long long>(clipY2)));
    if (x1 >= x2 || y1 >= y2)
        return;
    uint32_t c = Colour(colour);
    for (int row = y1; row < y2; ++row)
        std::fill(Row(row) + x1, Row(row) + x2, c);
}

void Bitmap::FillBar(int x, int y, int w, int colour) { FillRect(x, y, w, 2, colour); }

void Bitmap::FillBlock(int x, int y, int w, int h, int colour) { FillRect(x, y, w, h, colour); }

void Bitmap::DrawBox(int x, int y, int colour, int h, int w)
{
    // Three fills make a box w + 3 wide and h high without its four corner pixels. With w = 10 and
    // h = 7, rows 1 to 5 are 13 pixels wide and rows 0 and 6 are 11. Note that h comes before w in
    // the parameters.
    FillRect(x, y + 1, w + 3, h - 2, colour);
    FillRect(x + 1, y, w + 1, 1, colour);
    FillRect(x + 1, y + h - 1, w + 1, 1, colour);
}

namespace {

// Calls put(dst, src, row, column) for every pixel of the w x h block of 8-bit pixels (rows
// `pitch` apart) at (x, y) that lies inside the clip rectangle; row and column count from the
// first visible pixel.
template <class Put>
void ForClippedBlock(Bitmap& b, const uint8_t* pixels, int pitch, int x, int y, int w, int h, Put put)
{
    // The visible part in block coordinates: a block at x = -3 with clipX1 = 0 starts at its
    // column 3.
    const int sx = std::max(0, b.clipX1 - x), sy = std::max(0, b.clipY1 - y);
    const int ex = std::min(w, b.clipX2 - x), ey = std::min(h, b.clipY2 - y);
    if (sx >= ex || sy >= ey)
        return;
    for (int r = sy; r < ey; ++r) {
        const uint8_t* src = pixels + static_cast<size_t>(r) * pitch;
        uint32_t* dst = b.Row(y + r) + x;
        for (int c = sx; c < ex; ++c)
            put(dst[c], src[c], r - sy, c - sx);
    }
}

}  // namespace

void Bitmap::DrawSprite(const Sprite& sprite, int x, int y)
{
    if (!sprite.pixels)
        return;
    // A source byte cannot leave 0..255, so the table is read without the clamping in Colour.
    ForClippedBlock(*this, sprite.pixels, sprite.pitch, x, y, sprite.width, sprite.height,
                    [&](uint32_t& dst, uint8_t src, int, int) {
                        if (src)
                            dst = colours ? colours[src] : 0;
                    });
}

void Bitmap::DrawFireCone(int shade, const uint8_t* sprite16, int x, int y)
{
    if (!sprite16)
        return;
    // Only indices above the threshold are drawn, lowered by the shift. In shades 0 to 2 the
    // lowest drawn index lands on 112: 117 - 5, 115 - 3 and 113 - 1. Any other shade draws each
    // nonzero index unchanged.
    int threshold, shift;
    switch (shade) {
    case 0:
        threshold = 116;
        shift = 5;
        break;
    case 1:
        threshold = 114;
        shift = 3;
        break;
    case 2:
        threshold = 112;
        shift = 1;
        break;
    default:
        threshold = 0;
        shift = 0;
        break;
    }
    ForClippedBlock(*this, sprite16, 16, x, y, 16, 16, [&](uint32_t& dst, uint8_t src, int, int) {
        if (src > threshold)
            dst = Colour(src - shift);
    });
}

void Bitmap::DrawSpriteDithered(const Sprite& sprite, int x, int y, int phase)
{
    if (!sprite.pixels)
        return;
    ForClippedBlock(*this, sprite.pixels, sprite.pitch, x, y, sprite.width, sprite.height,
                    [&](uint32_t& dst, uint8_t src, int row, int column) {
                        // A checkerboard whose two halves are chosen by the lowest bit of phase.
                        // It is anchored at the first visible pixel, so cutting one more column
                        // off the left swaps the halves.
                        if (((phase ^ row ^ column) & 1) && src)
                            dst = Colour(src);
                    });
}

void Bitmap::DrawSpriteScaled(const Sprite& sprite, int x, int y, float scale)
{
    // Written as !(scale > 0) so that NaN is rejected too.
    if (!sprite.pixels || !(scale > 0.0f) || sprite.width <= 0 || sprite.height <= 0)
        return;
    long ow = std::max(1L, std::lround(sprite.width * scale));
    long oh = std::max(1L, std::lround(sprite.height * scale));
    float inv = 1.0f / scale;
    for (long i = 0; i < oh; ++i) {
        int ty = y + static_cast<int>(i);
        if (ty < clipY1 || ty >= clipY2)
            continue;
        // Nearest source row: at scale 0.5 target rows 0, 1, 2 read source rows 0, 2, 4. The cap
        // stops float rounding from reaching past the last row.
        int sr = std::min(static_cast<int>(static_cast<float>(i) * inv), sprite.height - 1);
        const uint8_t* src = sprite.pixels + static_cast<size_t>(sr) * sprite.pitch;
        for (long j = 0; j < ow; ++j) {
            int tx = x + static_cast<int>(j);
            if (tx < clipX1 || tx >= clipX2)
                continue;
            int sc = std::min(static_cast<int>(static_cast<float>(j) * inv), sprite.width - 1);
            if (src[sc])
                At(tx, ty) = Colour(src[sc]);
        }
    }
}

void Bitmap::DrawLine(int x1, int y1, int x2, int y2, int colour)
{
    uint32_t c = Colour(colour);
    // WalkLine leaves out the start point, so a line of zero length draws nothing.
    WalkLine(x1, y1, x2, y2, [&](int x, int y) {
        if (InClip(x, y))
            At(x, y) = c;
    });
}

// Pattern 0 draws points 0 and 1 and skips 2 and 3; pattern 1 draws 0 and 3 and skips 1 and 2.
// Raising the pattern by one moves the dashes one point back.
bool ProgressFrameSkips(int pattern, int k)
{
    // Dashes of two drawn and two skipped points that move along with the pattern value.
    return ((k + pattern) & 3) >= 2;
}

void Bitmap::DrawProgressFrame(int x, int y, int colourA, int colourB, int value, int max, int w, int h,
                               int pattern)
{
    if (w <= 0 || h <= 0)
        return;
    // With w and h above 1 the walk visits 2h + 2w - 4 points, two fewer than total, so the frame
    // is full slightly before value reaches max.
    long long total = 2LL * h + 2LL * w - 2;
    long long progress = max > 0 ? total * value / max : 0;
    uint32_t ca = Colour(colourA), cb = Colour(colourB);
    int k = 0;
    auto point = [&](int px, int py) {
        if (!ProgressFrameSkips(pattern, k) && InClip(px, py))
            At(px, py) = k < progress ? cb : ca;
        // Counted for skipped and clipped points too, so dashes and progress keep their places
        // when part of the frame is off the clip.
        ++k;
    };
    // The walk runs down the left edge, right along the bottom, up the right edge and back along
    // the top. Each later loop starts past the corner already visited, and the size tests keep a
    // frame one pixel thick from being walked twice.
    for (int i = 0; i < h; ++i)
        point(x, y + i);
    for (int i = 1; i < w; ++i)
        point(x + i, y + h - 1);
    if (w > 1)
        for (int i = h - 2; i >= 0; --i)
            point(x + w - 1, y + i);
    if (h > 1)
        for (int i = w - 2; i >= 1; --i)
            point(x + i, y);
}

void Bitmap::DrawGraph(std::span<const double> values, int height, int x, int y, int colourUp, int colourDown,
                       bool centred)
{
    int base = centred ? y + height / 2 : y + height;
    uint32_t up = Colour(colourUp), down = Colour(colourDown);
    int n = static_cast<int>(values.size());
    for (int i = 0; i < n; ++i) {
        int col = x + i;
        if (col < clipX1 || col >= clipX2)
            continue;
        double v = values[i];
        double g = std::floor(v + 0.5);
        // Limited before the cast, as converting a double outside the int range is undefined.
        g = std::clamp(g, -1e6, 1e6);
        int top = base - static_cast<int>(g);
        // Both ends are included, so a zero value still marks the base row; value 3 over base 50
        // fills rows 47 to 50. Only the clip cuts a bar, not height.
        int a = std::min(base, top), b = std::max(base, top);
        uint32_t c = v >= 0 ? up : down;
        for (int row = std::max(a, clipY1); row <= b && row < clipY2; ++row)
            At(col, row) = c;
    }
    // The frame goes over the bars, with its corners left open.
    FillRect(x + 1, y, n - 2, 1, 7);
    FillRect(x + 1, y + height - 1, n - 2, 1, 7);
    FillRect(x, y + 1, 1, height - 2, 7);
    FillRect(x + n - 1, y + 1, 1, height - 2, 7);
}

void Bitmap::DrawHeatmap(int x, int y, int cellsW, int cellsH, std::span<const int> cells)
{
    if (cellsW <= 0 || cellsH <= 0 || cells.size() < static_cast<size_t>(cellsW) * cellsH)
        return;
    std::vector<int> sorted;
    sorted.reserve(cells.size());
    for (int v : cells)
        if (v != 0)
            sorted.push_back(v);
    std::sort(sorted.begin(), sorted.end());
    long long nonZero = static_cast<long long>(sorted.size());
    for (int r = 0; r < cellsH; ++r) {
        int py = y + r;
        if (py < clipY1 || py >= clipY2)
            continue;
        for (int c = 0; c < cellsW; ++c) {
            int px = x + c;
            if (px < clipX1 || px >= clipX2)
                continue;
            int v = cells[static_cast<size_t>(r) * cellsW + c];
            int colour = 0;
            if (v != 0) {
                // The rank is the number of strictly smaller nonzero values, so equal values share
                // a colour. For 5, 5, 9, 20 the ranks 0, 0, 2, 3 give indices 104, 104, 112, 116.
                // The rank stays below nonZero, so 119 is the highest; zero cells use index 0.
                long long smaller = std::lower_bound(sorted.begin(), sorted.end(), v) - sorted.begin();
                colour = 104 + static_cast<int>(16 * smaller / nonZero);
            }
            At(px, py) = Colour(colour);
        }
    }
}

void DownscaleBoxFilter(const uint32_t* source, int w, int h, int pitch, uint32_t* target, int tw, int th,
                        int targetPitch)
{
    if (!source || !target || w <= 0 || h <= 0 || tw <= 0 || th <= 0)
        return;
    for (int i = 0; i < th; ++i) {
        // Neighbouring boxes share their bounds, leaving no gap or overlap: 5 rows into 2 gives
        // rows 0 to 1 and 2 to 4.
        int y0 = static_cast<int>(static_cast<long long>(h) * i / th);
        int y1 = static_cast<int>(static_cast<long long>(h) * (i + 1) / th);
        uint32_t* out = target + static_cast<size_t>(i) * targetPitch;
        for (int j = 0; j < tw; ++j) {
            int x0 = static_cast<int>(static_cast<long long>(w) * j / tw);
            int x1 = static_cast<int>(static_cast<long long>(w) * (j + 1) / tw);
            // When enlarging, a box can be empty; the nearest pixel is taken, which also keeps n
            // below from being 0.
            if (x0 >= x1 || y0 >= y1) {
                int cx = std::min(x0, w - 1), cy = std::min(y0, h - 1);
                out[j] = source[static_cast<size_t>(cy) * pitch + cx] | 0xFF000000u;
                continue;
            }
            uint64_t r = 0, g = 0, b = 0;
            for (int sy = y0; sy < y1; ++sy) {
                const uint32_t* row = source + static_cast<size_t>(sy) * pitch;
                for (int sx = x0; sx < x1; ++sx) {
                    uint32_t p = row[sx];
                    r += (p >> 16) & 0xFF;
                    g += (p >> 8) & 0xFF;
                    b += p & 0xFF;
                }
            }
            uint64_t n = static_cast<uint64_t>(x1 - x0) * (y1 - y0);
            out[j] = 0xFF000000u | static_cast<uint32_t>((r / n) << 16) |
                     static_cast<uint32_t>((g / n) << 8) | static_cast<uint32_t>(b / n);
        }
    }
}
