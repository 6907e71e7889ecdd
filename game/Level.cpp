/*
 * Keeps a level as parallel arrays of colour and material, and fills, generates and repaints them.
 * LoadFromSettings reads a file or runs the random generator, then applies shadows if the settings
 * ask for them. Single pixels are painted through Painter, which updates the material and the
 * change records along with the colour; steps that replace whole arrays take a new content serial
 * instead. ApplyDirtEffect and CorrectShadows let a kernel find the pixels to change and pass its
 * masks to Level::Paint. The generator's draws happen in a fixed order, so a reordered draw gives
 * a different level from the same seed.
 */
#include "game/Level.h"
#include "game/Kernels.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "config/Settings.h"
#include "game/Rand.h"
#include "io/Stream.h"
#include "tc/Common.h"

namespace {

// Epochs are unique within the process, also across threads, and start at 1, which leaves 0 to
// mean that dirty tracking is off.
uint64_t NewDirtyEpoch()
{
    static std::atomic<uint64_t> next{1};
    return next++;
}

uint64_t NewContentSerial()
{
    static std::atomic<uint64_t> next{1};
    return next++;
}

// Must be a power of two, because Painter wraps its index with size - 1: change number 65536 lands
// in slot 0 again.
constexpr size_t kChangeRingSize = size_t(1) << 16;

// Scales a 32-bit draw to 0..b-1 without a division: a = 0x80000000 with b = 11 gives 5.
uint32_t MulHi(uint32_t a, uint32_t b) { return static_cast<uint32_t>((uint64_t(a) * b) >> 32); }

// Returns null unless the set holds 16x16 sprites and the pixels of this one are all there. The
// drawing functions take null as nothing to draw.
const uint8_t* LargeSprite(const Common& common, int index)
{
    const SpriteSet& set = common.largeSprites;
    if (index < 0 || index >= set.count || set.width != 16 || set.height != 16 ||
        set.pixels.size() < static_cast<size_t>(index + 1) * 256)
        return nullptr;
    return set.Sprite(index);
}

// 16x16 sprite where each non-zero pixel u over colour v becomes (v + u) >> 1 for v in
// 177..179, else u.
void BlendSprite16(const Common& common, Level& level, const uint8_t* sprite, int x, int y)
{
    if (!sprite)
        return;
    for (int sy = 0; sy < 16; ++sy) {
        for (int sx = 0; sx < 16; ++sx) {
            int lx = x + sx, ly = y + sy;
            uint8_t u = sprite[sy * 16 + sx];
            if (!u || !level.Inside(lx, ly))
                continue;
            // Reads the level as painted so far, so overlapping stamps mix: 100 over 178 gives
            // 139, while 100 over 15 gives plain 100.
            uint8_t v = level.Pixel(lx, ly);
            uint8_t c = (v >= 177 && v <= 179) ? static_cast<uint8_t>((v + u) >> 1) : u;
            level.SetPixel(lx, ly, c, common);
        }
    }
}

// The rectangle excludes x2 and y2 and is clipped to the level, so whatever lies outside counts as
// free of rock.
bool AnyRock(const Level& level, int x1, int y1, int x2, int y2)
{
    for (int y = std::max(y1, 0); y < std::min(level.height, y2); ++y)
        for (int x = std::max(x1, 0); x < std::min(level.width, x2); ++x)
            if (level.Mat(x, y) & MaterialRock)
                return true;
    return false;
}

// Returns the number of bytes read, which may be less than n; callers compare the two to notice a
// short file.
uint64_t ReadFully(io::Reader& reader, void* buffer, uint64_t n) { return reader.TryRead(buffer, n); }

}  // namespace

Level::Level(const Common& common) : outsideMaterial(common.materials[0]), contentSerial(NewContentSerial())
{}

Level::Level(const Level& other) : outsideMaterial(other.outsideMaterial) { *this = other; }

// The change ring and its count are not copied: the target keeps its own, whose entries describe
// its former contents. The new content serial marks that break.
Level& Level::operator=(const Level& other)
{
    if (this != &other) {
        data = other.data;
        materials = other.materials;
        displayData = other.displayData;
        displayValid = other.displayValid;
        argbRamps = other.argbRamps;
        animData = other.animData;
        dirtyMask = other.dirtyMask;
        dirtyTracking = other.dirtyTracking;
        dirtyList = other.dirtyList;
        randomLevel = other.randomLevel;
        levelFile = other.levelFile;
        randomMapWidth = other.randomMapWidth;
        randomMapHeight = other.randomMapHeight;
        width = other.width;
        height = other.height;
        origpal = other.origpal;
        ownPalette = other.ownPalette;
        outsideMaterial = other.outsideMaterial;
        // The dirty list is copied as it is, but under a new epoch, so the copy's tracking can be
        // told apart from the source's.
        dirtyEpoch = other.dirtyTracking ? NewDirtyEpoch() : 0;
        NoteBulkChange();
    }
    return *this;
}

// Negative sizes become 0. Materials are set to 0 and not looked up for colour 0, so the caller
// has to paint every pixel or call UpdateMaterials afterwards. The true-colour layers and dirty
// tracking are dropped; a change ring stays in place.
void Level::Resize(int32_t w, int32_t h)
{
    width = std::max(w, 0);
    height = std::max(h, 0);
    size_t n = size_t(width) * size_t(height);
    data.assign(n, 0);
    materials.assign(n, 0);
    displayData.clear();
    displayValid.clear();
    argbRamps.clear();
    animData.clear();
    dirtyMask.clear();
    dirtyList.clear();
    dirtyTracking = false;
    dirtyEpoch = 0;
    NoteBulkChange();
}

// A second call keeps the list and epoch already running.
void Level::StartDirtyTracking()
{
    if (dirtyTracking)
        return;
    dirtyTracking = true;
    // One bit per pixel, rounded up to whole words: 33 pixels take two.
    dirtyMask.assign((data.size() + 31) / 32, 0);
    dirtyList.clear();
    dirtyEpoch = NewDirtyEpoch();
}

// Once the ring exists, Painter logs each pixel it writes; a repeated call does not clear it.
void Level::StartChangeLog()
{
    if (changeRing.empty())
        changeRing.assign(kChangeRingSize, 0);
}

// For changes that are not logged pixel by pixel: whoever remembers the old serial can tell that
// the ring alone does not explain the new contents.
void Level::NoteBulkChange() { contentSerial = NewContentSerial(); }

namespace {

// The one place a pixel is written: its colour and material, its shown flag, the dirty list and
// the change ring. Takes the level's arrays once for a run of pixels.
class Painter {
public:
    // Holds raw pointers into the level's arrays, so these must not be resized while a Painter
    // lives. Without a ring the mask wraps to a huge value, but it is then never used.
    Painter(Level& level, const uint8_t* materialOf)
        : level_(level),
          materialOf_(materialOf),
          shown_(level.displayValid.empty() ? nullptr : level.displayValid.data()),
          dirty_(level.dirtyTracking),
          ring_(level.changeRing.empty() ? nullptr : level.changeRing.data()),
          ringMask_(level.changeRing.size() - 1),
          changes_(level.changeCount)
    {}
    // The count goes back to the level only here. Two Painters alive on one level would overwrite
    // each other's count.
    ~Painter() { level_.changeCount = changes_; }

    // The index is not checked; callers clip first. Material follows colour at once, so a later
    // Mat call in the same pass already sees the new one.
    __attribute__((always_inline)) void operator()(size_t index, uint8_t colour)
    {
        level_.data[index] = colour;
        level_.materials[index] = materialOf_[colour];
        if (shown_)
            shown_[index] = 0;
        if (dirty_)
            level_.MarkDirty(int32_t(index));
        if (ring_)
            ring_[size_t(changes_++) & ringMask_] = int32_t(index);
    }

private:
    Level& level_;
    const uint8_t* const materialOf_;
    uint8_t* const shown_;
    const bool dirty_;
    int32_t* const ring_;
    const size_t ringMask_;
    uint64_t changes_;
};

}  // namespace

// Positions outside the level are ignored. The temporary Painter ends with the statement, so the
// change count is up to date on return.
void Level::SetPixel(int32_t x, int32_t y, uint8_t colour, const Common& common)
{
    if (Inside(x, y))
        Painter(*this, common.materials)(size_t(x) + size_t(y) * size_t(width), colour);
}

// Bit k paints pixel first + k with colours[k]. Nothing is clipped, so the set bits must stay
// within the row that `first` lies in.
void Level::Paint(size_t first, uint64_t bits, const uint8_t* colours, const uint8_t* materialOf)
{
    Painter paint(*this, materialOf);
    // b &= b - 1 drops the lowest set bit, so pixels are painted left to right: binary 10100
    // paints pixel 2, then 4.
    for (uint64_t b = bits; b; b &= b - 1) {
        const int k = std::countr_zero(b);
        paint(first + size_t(k), colours[k]);
    }
}

// Needed after `data` has been written directly, as Load does, because that bypasses Painter.
void Level::UpdateMaterials(const Common& common)
{
    materials.resize(data.size());
    NoteBulkChange();
    for (size_t i = 0; i < data.size(); ++i)
        materials[i] = common.materials[data[i]];
}

// Returns false only if a named file fails and `error` is given. With a null `error`, a failed
// file is replaced by a random level and the result is true.
bool Level::LoadFromSettings(const Common& common, const Settings& settings, Rand& rand, std::string* error)
{
    bool loaded = false;
    std::string why;
    if (!settings.randomLevel) {
        std::string name = settings.levelFile;
        if (name.find('.') == std::string::npos)
            name += ".LEV";
        errno = 0;
        if (FILE* file = std::fopen(name.c_str(), "rb")) {
            io::FileReader reader(file, true);
            try {
                loaded = Load(common, settings, reader);
                if (!loaded)
                    why = "it is not a level (bad header or size)";
            } catch (const io::EndOfStream&) {
                why = "the file ends early";
            } catch (const std::runtime_error& e) {
                why = e.what();
            }
        } else {
            why = std::strerror(errno);
        }
        // The level may hold partly read contents at this point, since Load fills it in place; the
        // settings remembered further down keep their former values.
        if (!loaded && error) {
            *error = "Could not load the level " + name + ": " + why;
            return false;
        }
    }
    if (!loaded)
        GenerateRandom(common, settings, rand);
    randomLevel = settings.randomLevel;
    levelFile = settings.levelFile;
    randomMapWidth = settings.randomMapWidth;
    randomMapHeight = settings.randomMapHeight;
    if (settings.shadow)
        ApplyShadows(common);
    return true;
}

// Returns false for a bad size and throws io::EndOfStream when pixels or true-colour layers are
// cut short. A file without the QDLEVEL2 header has the default size, and its first eight bytes
// are already pixels.
bool Level::Load(const Common& common, const Settings& settings, io::Reader& reader)
{
    uint8_t head[8];
    uint64_t got = ReadFully(reader, head, 8);
    int32_t w = kDefaultLevelWidth, h = kDefaultLevelHeight;
    // Header bytes that count as pixels: all that were read when there is no header, none after a
    // header.
    uint64_t preread = got;
    if (got == 8 && std::memcmp(head, "QDLEVEL2", 8) == 0) {
        uint8_t size[5];
        if (ReadFully(reader, size, 5) != 5)
            return false;
        // Low byte first: F8 01 is 504. The byte before the width is not used.
        w = size[1] | (size[2] << 8);
        h = size[3] | (size[4] << 8);
        if (w < 1 || w > kMaxLevelSide || h < 1 || h > kMaxLevelSide)
            return false;
        preread = 0;
    }

    Resize(w, h);
    const size_t n = data.size();
    std::memcpy(data.data(), head, preread);
    if (ReadFully(reader, data.data() + preread, n - preread) != n - preread)
        throw io::EndOfStream();

    bool paletteRead = false;
    uint8_t tag[10];
    uint64_t tagGot = 0;
    if (settings.loadPowerlevelPalette) {
        // Ten bytes are needed to recognise the palette tag. If it is absent, the same bytes are
        // tried as the eight-byte MODERNLV tag, and up to two surplus bytes are carried into the
        // layer below.
        tagGot = ReadFully(reader, tag, 10);
        if (tagGot == 10 && std::memcmp(tag, "POWERLEVEL", 10) == 0) {
            origpal.Read6Bit(reader);
            ownPalette = true;
            paletteRead = true;
            tagGot = ReadFully(reader, tag, 8);
        } else if (tagGot < 8) {
            tagGot = 0;
        }
    } else {
        tagGot = ReadFully(reader, tag, 8);
    }

    if (tagGot >= 8 && std::memcmp(tag, "MODERNLV", 8) == 0) {
        displayData.assign(n, 0);
        displayValid.assign(n, 0);
        // Bytes read past the tag already belong to displayData.
        std::vector<uint8_t> bytes(n * 4);
        size_t carried = static_cast<size_t>(tagGot - 8);
        std::memcpy(bytes.data(), tag + 8, carried);
        if (ReadFully(reader, bytes.data() + carried, bytes.size() - carried) != bytes.size() - carried)
            throw io::EndOfStream();
        // Assembled byte by byte, so the result does not depend on the machine's byte order.
        for (size_t i = 0; i < n; ++i)
            displayData[i] = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 |
                             uint32_t(bytes[4 * i + 2]) << 16 | uint32_t(bytes[4 * i + 3]) << 24;
        if (ReadFully(reader, displayValid.data(), n) != n)
            throw io::EndOfStream();

        // The ramps are optional: a missing, cut or invalid section leaves the level without them
        // and does not fail the load.
        uint8_t rampCount = 0;
        if (ReadFully(reader, &rampCount, 1) == 1 && rampCount > 0) {
            std::vector<ArgbRamp> ramps;
            bool ok = true;
            for (int r = 0; r < rampCount && ok; ++r) {
                uint8_t head3[3];
                if (ReadFully(reader, head3, 3) != 3) {
                    ok = false;
                    break;
                }
                int count = head3[1] | (head3[2] << 8);
                if (count < 1 || count > kMaxLevelSide) {
                    ok = false;
                    break;
                }
                std::vector<uint8_t> raw(size_t(count) * 4);
                if (ReadFully(reader, raw.data(), raw.size()) != raw.size()) {
                    ok = false;
                    break;
                }
                ArgbRamp ramp;
                ramp.rampParam = head3[0];
                ramp.colors.resize(size_t(count));
                for (int i = 0; i < count; ++i)
                    ramp.colors[size_t(i)] = uint32_t(raw[4 * i]) | uint32_t(raw[4 * i + 1]) << 8 |
                                             uint32_t(raw[4 * i + 2]) << 16 | uint32_t(raw[4 * i + 3]) << 24;
                ramps.push_back(std::move(ramp));
            }
            if (ok) {
                // Ramps and animation bytes are taken over together or not at all, and no byte may
                // exceed the ramp count, so the two layers always fit each other.
                std::vector<uint8_t> anim(n);
                if (ReadFully(reader, anim.data(), n) == n &&
                    std::all_of(anim.begin(), anim.end(), [&](uint8_t a) { return a <= rampCount; })) {
                    argbRamps = std::move(ramps);
                    animData = std::move(anim);
                }
            }
        }
    }

    UpdateMaterials(common);
    if (!paletteRead) {
        origpal = common.classicPalette;
        ownPalette = false;
    }
    return true;
}

// Order matters: dirt covers the whole level first, then the walks alter it, then large and small
// rocks go on top, tested against rock already there.
void Level::GenerateRandom(const Common& common, const Settings& settings, Rand& rand)
{
    origpal = common.classicPalette;
    ownPalette = false;
    Resize(std::clamp(settings.randomMapWidth, 1, kMaxLevelSide),
           std::clamp(settings.randomMapHeight, 1, kMaxLevelSide));
    const uint32_t W = uint32_t(width), H = uint32_t(height);

    GenerateDirtPattern(common, rand);

    // Dirt walks.
    uint32_t walks = rand.Next(50) + 5;
    for (uint32_t i = 0; i < walks; ++i) {
        int32_t x = int32_t(rand.Next(W));
        int32_t y = int32_t(rand.Next(H));
        // Separate variables fix the order of the draws; C++ leaves the order of operands within
        // one expression open.
        uint32_t g = rand(), h = rand(), o = rand();
        int32_t u = x - 8, t = y - 8;
        // The walk's stride: F is -5..5 across and E is -2..2 down, kept for all of its steps.
        int32_t F = int32_t(MulHi(g, 11)) - 5;
        int32_t E = int32_t(MulHi(h, 5)) - 2;
        int32_t steps = int32_t(MulHi(o, 12));
        for (int32_t s = 0; s < steps; ++s) {
            int32_t run = int32_t(rand.Next(5));
            for (int32_t k = 0; k < run; ++k) {
                u += F;
                t += E;
                ApplyDirtEffect(common, rand, *this, 1, u, t);
            }
            uint32_t G = rand();
            uint32_t v = rand();
            // Goes back one stride more than the run went forward, plus a random shift of -7..7
            // down and -3..3 across. With F = 4 and run = 3, u moves 12 forward and 16 back, so -4
            // before the shift.
            t += int32_t(MulHi(v, 15)) - (run + 1) * E - 7;
            u += int32_t(MulHi(G, 7)) - (run + 1) * F - 3;
        }
    }

    // Limits the search, so a level too full of rock still finishes; a rock that finds no place is
    // left out.
    const uint64_t triesPerRock = uint64_t(W) * H;
    static const int kRockShapes[3][4] = {{98, 60, 61, 62}, {63, 75, 85, 86}, {89, 90, 97, 96}};

    uint32_t rocks = rand.Next(15) + 5;
    for (uint32_t i = 0; i < rocks; ++i) {
        for (uint64_t tries = triesPerRock; tries > 0; --tries) {
            int32_t x = int32_t(rand.Next(W));
            uint32_t r = rand();
            // Three draws in four put y anywhere in -16..H-17; the rest put it within the bottom
            // 20 rows.
            int32_t y =
                r >= (1u << 30) ? int32_t(rand.Next(H)) - 16 : int32_t(H) - int32_t(rand.Next(20)) - 1;
            // The tested area is 33x33, one column and one row more than the four sprites cover. A
            // hit costs one try and draws a new position.
            if (AnyRock(*this, x - 16, y, x + 17, y + 33))
                continue;
            const int* shape = kRockShapes[rand.Next(3)];
            DrawSprite16OnLevel(common, *this, LargeSprite(common, shape[0]), x - 16, y);
            DrawSprite16OnLevel(common, *this, LargeSprite(common, shape[1]), x, y);
            DrawSprite16OnLevel(common, *this, LargeSprite(common, shape[2]), x - 16, y + 16);
            DrawSprite16OnLevel(common, *this, LargeSprite(common, shape[3]), x, y + 16);
            break;
        }
    }

    uint32_t smallRocks = rand.Next(25) + 5;
    for (uint32_t i = 0; i < smallRocks; ++i) {
        for (uint64_t tries = triesPerRock; tries > 0; --tries) {
            int32_t x = int32_t(rand.Next(W));
            uint32_t r = rand();
            // Four draws in five put y in -8..H-9, the rest in the bottom 13 rows.
            int32_t y =
                MulHi(r, 5) != 0 ? int32_t(rand.Next(H)) - 8 : int32_t(H) - int32_t(rand.Next(13)) - 1;
            if (AnyRock(*this, x - 8, y, x + 8, y + 16))
                continue;
            DrawSprite16OnLevel(common, *this, LargeSprite(common, 3 + int(rand.Next(6))), x - 8, y);
            break;
        }
    }
}

// Fills the level with colours 12..18, each pixel a mean of its neighbours and a random part, then
// stamps sprites over it. The left column and top row come first because the inner pixels read
// above and to the left.
void Level::GenerateDirtPattern(const Common& common, Rand& rand)
{
    const int32_t W = width, H = height;
    if (W < 1 || H < 1)
        return;
    SetPixel(0, 0, uint8_t(rand.Next(7) + 12), common);
    for (int32_t y = 1; y < H; ++y)
        SetPixel(0, y, uint8_t((rand.Next(7) + 12 + Pixel(0, y - 1)) >> 1), common);
    for (int32_t x = 1; x < W; ++x)
        SetPixel(x, 0, uint8_t((Pixel(x - 1, 0) + rand.Next(7) + 12) >> 1), common);
    // The draw adds 0..7: with 15 above, 15 to the left and a draw of 3, (3 + 15 + 15 + 12) / 3 is
    // 15. The extremes give 12 and 18, so the range holds.
    for (int32_t y = 1; y < H; ++y)
        for (int32_t x = 1; x < W; ++x)
            SetPixel(x, y, uint8_t(((rand() >> 29) + Pixel(x, y - 1) + Pixel(x - 1, y) + 12) / 3), common);

    // Up to 99 blended stamps from sprites 69..72; the later loop adds up to 14 unblended ones
    // from 56..59.
    uint32_t stamps = MulHi(rand(), 100);
    for (uint32_t i = 0; i < stamps; ++i) {
        int32_t x = int32_t(rand.Next(uint32_t(W)));
        int32_t y = int32_t(rand.Next(uint32_t(H)));
        uint32_t r = rand();
        BlendSprite16(common, *this, LargeSprite(common, 69 + int(r >> 30)), x - 8, y - 8);
    }
    uint32_t plain = rand.Next(15);
    for (uint32_t i = 0; i < plain; ++i) {
        int32_t x = int32_t(rand.Next(uint32_t(W)));
        int32_t y = int32_t(rand.Next(uint32_t(H)));
        uint32_t r = rand();
        DrawSprite16OnLevel(common, *this, LargeSprite(common, 56 + int(r >> 30)), x - 8, y - 8);
    }
}

// Columns run left to right and the caster is read three columns to the right, so its material is
// still the one from before this pass. The top three rows and last three columns have no caster
// inside the level and are skipped.
void Level::ApplyShadows(const Common& common)
{
    for (int32_t x = 0; x + 3 < width; ++x) {
        for (int32_t y = 3; y < height; ++y) {
            uint8_t upper = Mat(x + 3, y - 3);
            if ((Mat(x, y) & MaterialSeeShadow) && (upper & MaterialSolidMask))
                SetPixel(x, y, uint8_t(Pixel(x, y) + 4), common);
            // Read again, since the step above may have changed the pixel.
            uint8_t c = Pixel(x, y);
            // Darkens dirt colours beneath rock by 2 but not below 12: 17 becomes 15, 13 becomes
            // 12.
            if (c >= 12 && c <= 18 && (upper & MaterialRock))
                SetPixel(x, y, uint8_t(std::max(c - 2, 12)), common);
        }
    }
    if (height > 0) {
        for (int32_t x = 0; x < width; ++x)
            if (Mat(x, height - 1) & MaterialBackground)
                SetPixel(x, height - 1, 13, common);
    }
}

// Finds a w x h area of background or dirt resting on solid ground, in one pass from the top. For
// each left edge x it counts the free rows stacked so far and the blocked rows since. If nothing
// fits it returns false and leaves outX and outY alone. It makes one draw per candidate, so the
// level's shape decides how far the generator advances.
bool Level::FindFreeArea(Rand& rand, int32_t w, int32_t h, int32_t& outX, int32_t& outY) const
{
    if (w < 1 || w > width || height < 1)
        return false;
    const int32_t positions = width - w + 1;
    std::vector<int32_t> freeRows(size_t(positions), 0), blockedRows(size_t(positions), 0);
    uint64_t candidates = 0;
    auto open = [&](int32_t x, int32_t y) {
        uint8_t m = Mat(x, y);
        return (m & (MaterialBackground | MaterialDirtMask)) != 0;
    };
    for (int32_t y = 0; y < height; ++y) {
        // `run` is the length of the open stretch ending at xe, and `solid` the number of blocked
        // pixels in the current window of w.
        int32_t run = 0, solid = 0;
        for (int32_t xe = 0; xe < width; ++xe) {
            if (open(xe, y)) {
                ++run;
            } else {
                run = 0;
                ++solid;
            }
            if (xe < w - 1)
                continue;
            int32_t x = xe - w + 1;
            if (run >= w) {
                // A free row after blocked ones starts a new stack. Until then the old count is
                // kept, so the blocked rows just below can still serve as ground.
                if (blockedRows[size_t(x)] > 0) {
                    freeRows[size_t(x)] = 0;
                    blockedRows[size_t(x)] = 0;
                }
                ++freeRows[size_t(x)];
            } else {
                // Ground needs more than a quarter of the window solid: with w = 16, at least 5
                // pixels. The first nine blocked rows under a stack may qualify.
                if (freeRows[size_t(x)] >= h && blockedRows[size_t(x)] <= 8 && solid > w / 4) {
                    ++candidates;
                    uint32_t r = rand();
                    // Candidate number c replaces the choice with chance 1/c, so the first is
                    // always taken and all end up equally likely without being stored. The product
                    // needs 64 bits.
                    if (((candidates * r) >> 32) == 0) {
                        outX = x;
                        // The area ends just above row y: with h = 4 and ground at row 20 it
                        // covers rows 16..19.
                        outY = y - h;
                    }
                }
                ++blockedRows[size_t(x)];
            }
            // Takes the window's leftmost pixel out of the count before the window moves on.
            if (!open(x, y))
                --solid;
        }
    }
    return candidates > 0;
}

// Stamps a 16x16 shape with its top left corner at (x, y), clipped to the level. An unknown
// texture or missing shape paints nothing.
void ApplyDirtEffect(const Common& common, Rand& rand, Level& level, int texture, int x, int y)
{
    if (texture < 0 || texture >= 9)
        return;
    const Texture& t = common.textures[texture];
    // The frame is drawn before the shape and the clipping are checked, so the generator advances
    // even when nothing gets painted.
    const uint8_t* picture = LargeSprite(common, t.sFrame + int(rand.Next(uint32_t(t.rFrame))));
    const uint8_t* shape = LargeSprite(common, t.mFrame);
    if (!shape)
        return;
    const int sx1 = std::max(0, -x), sx2 = std::min(16, level.width - x);
    // The level's bottom row is left out. Across, x = -5 starts at shape column 5.
    const int sy1 = std::max(0, -y), sy2 = std::min(16, level.height - 1 - y);
    if (sx1 >= sx2 || sy1 >= sy2)
        return;
    // Each pixel is read and written once, so all the pixels to paint can be found first.
    static const uint8_t kNoPicture[256] = {};
    const int rows = sy2 - sy1;
    const size_t first = size_t(y + sy1) * size_t(level.width) + size_t(x + sx1);
    uint16_t bits[16];
    uint8_t colours[16 * 16];
    // The texture is placed by level position, not by stamp position, so overlapping stamps
    // continue the same pattern. A missing picture counts as colour 0.
    kernels::Active().dirtEffect(shape + sy1 * 16 + sx1, level.materials.data() + first, size_t(level.width),
                                 picture ? picture : kNoPicture, x + sx1, y + sy1, sx2 - sx1, rows,
                                 t.nDrawBack, bits, colours);
    for (int r = 0; r < rows; ++r)
        if (bits[r])
            level.Paint(first + size_t(r) * size_t(level.width), bits[r], colours + 16 * r, common.materials);
}

void DrawSpriteOnLevel(const Common& common, Level& level, const uint8_t* sprite, int x, int y,
                       int spriteWidth, int spriteHeight)
{
    if (!sprite)
        return;
    for (int sy = 0; sy < spriteHeight; ++sy) {
        for (int sx = 0; sx < spriteWidth; ++sx) {
            int lx = x + sx, ly = y + sy;
            uint8_t k = sprite[sy * spriteWidth + sx];
            if (!k || !level.Inside(lx, ly))
                continue;
            uint8_t mat = level.Mat(lx, ly);
            // Over dirt or background the sprite keeps its colour; over other material it is
            // shifted by 3, so 20 becomes 23.
            uint8_t c = (mat & (MaterialDirt | MaterialDirt2 | MaterialBackground)) ? k : uint8_t(k + 3);
            level.SetPixel(lx, ly, c, common);
        }
    }
}

// Unlike DrawSpriteOnLevel, ignores the material beneath; colour 0 is still transparent.
void DrawSprite16OnLevel(const Common& common, Level& level, const uint8_t* sprite, int x, int y)
{
    if (!sprite)
        return;
    for (int sy = 0; sy < 16; ++sy) {
        for (int sx = 0; sx < 16; ++sx) {
            int lx = x + sx, ly = y + sy;
            uint8_t k = sprite[sy * 16 + sx];
            if (k && level.Inside(lx, ly))
                level.SetPixel(lx, ly, k, common);
        }
    }
}

// Clips `rect` in place, so the caller gets back the area really covered. The margins of three
// rows at the top and three columns at the right keep the kernel's look at the caster inside the
// level.
void CorrectShadows(const Common& common, Level& level, LevelRect& rect)
{
    rect.x1 = std::max(rect.x1, 0);
    rect.y1 = std::max(rect.y1, 3);
    rect.x2 = std::min(rect.x2, level.width - 3);
    rect.y2 = std::min(rect.y2, level.height);
    // Rows top to bottom. A pixel reads its own colour and material and the material three rows
    // up, and writes only itself, so three rows at a time are independent of each other; they
    // are painted before the next three. Rects wider than 64 go row by row, so that every row is
    // painted left to right before the next.
    const kernels::Set& kernel = kernels::Active();
    const size_t width = size_t(level.width);
    const int batch = rect.x2 - rect.x1 <= 64 ? kernels::kShadowRows : 1;
    for (int y = rect.y1; y < rect.y2; y += batch) {
        // The last batch may be shorter: rows 10..16 go as 3, 3 and 1.
        const int rows = std::min(batch, rect.y2 - y);
        for (int x = rect.x1; x < rect.x2; x += 64) {
            const size_t first = size_t(y) * width + size_t(x);
            uint64_t bits[kernels::kShadowRows];
            uint8_t colours[64 * kernels::kShadowRows];
            kernel.shadows(level.data.data() + first, level.materials.data() + first, width,
                           std::min(64, rect.x2 - x), rows, bits, colours);
            for (int r = 0; r < rows; ++r)
                if (bits[r])
                    level.Paint(first + size_t(r) * width, bits[r], colours + 64 * r, common.materials);
        }
    }
}
