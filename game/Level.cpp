#include "game/Level.h"
#include "game/Simd.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "config/Settings.h"
#include "game/Rand.h"
#include "io/Stream.h"
#include "tc/Common.h"

namespace {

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

constexpr size_t kChangeRingSize = size_t(1) << 16;

uint32_t MulHi(uint32_t a, uint32_t b) { return static_cast<uint32_t>((uint64_t(a) * b) >> 32); }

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
            uint8_t v = level.Pixel(lx, ly);
            uint8_t c = (v >= 177 && v <= 179) ? static_cast<uint8_t>((v + u) >> 1) : u;
            level.SetPixel(lx, ly, c, common);
        }
    }
}

bool AnyRock(const Level& level, int x1, int y1, int x2, int y2)
{
    for (int y = std::max(y1, 0); y < std::min(level.height, y2); ++y)
        for (int x = std::max(x1, 0); x < std::min(level.width, x2); ++x)
            if (level.Mat(x, y) & MaterialRock)
                return true;
    return false;
}

uint64_t ReadFully(io::Reader& reader, void* buffer, uint64_t n) { return reader.TryRead(buffer, n); }

}  // namespace

Level::Level(const Common& common) : outsideMaterial(common.materials[0]), contentSerial(NewContentSerial()) {}

Level::Level(const Level& other) : outsideMaterial(other.outsideMaterial) { *this = other; }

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
        dirtyEpoch = other.dirtyTracking ? NewDirtyEpoch() : 0;
        NoteBulkChange();
    }
    return *this;
}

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

void Level::MarkDirty(int32_t index)
{
    if (!dirtyTracking || index < 0 || size_t(index) >= data.size())
        return;
    uint32_t& word = dirtyMask[size_t(index) >> 5];
    uint32_t bit = 1u << (index & 31);
    if (!(word & bit)) {
        word |= bit;
        dirtyList.push_back(index);
    }
}

void Level::StartDirtyTracking()
{
    if (dirtyTracking)
        return;
    dirtyTracking = true;
    dirtyMask.assign((data.size() + 31) / 32, 0);
    dirtyList.clear();
    dirtyEpoch = NewDirtyEpoch();
}

void Level::StartChangeLog()
{
    if (changeRing.empty())
        changeRing.assign(kChangeRingSize, 0);
}

void Level::NoteBulkChange() { contentSerial = NewContentSerial(); }

void Level::SetPixel(int32_t x, int32_t y, uint8_t colour, const Common& common)
{
    if (!Inside(x, y))
        return;
    int32_t index = x + y * width;
    data[size_t(index)] = colour;
    materials[size_t(index)] = common.materials[colour];
    if (!displayValid.empty())
        displayValid[size_t(index)] = 0;
    NoteWritten(index);
}

void Level::UpdateMaterials(const Common& common)
{
    materials.resize(data.size());
    NoteBulkChange();
    for (size_t i = 0; i < data.size(); ++i)
        materials[i] = common.materials[data[i]];
}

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

bool Level::Load(const Common& common, const Settings& settings, io::Reader& reader)
{
    uint8_t head[8];
    uint64_t got = ReadFully(reader, head, 8);
    int32_t w = kDefaultLevelWidth, h = kDefaultLevelHeight;
    uint64_t preread = got;
    if (got == 8 && std::memcmp(head, "QDLEVEL2", 8) == 0) {
        uint8_t size[5];
        if (ReadFully(reader, size, 5) != 5)
            return false;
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
        for (size_t i = 0; i < n; ++i)
            displayData[i] = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 |
                             uint32_t(bytes[4 * i + 2]) << 16 | uint32_t(bytes[4 * i + 3]) << 24;
        if (ReadFully(reader, displayValid.data(), n) != n)
            throw io::EndOfStream();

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
        uint32_t g = rand(), h = rand(), o = rand();
        int32_t u = x - 8, t = y - 8;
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
            t += int32_t(MulHi(v, 15)) - (run + 1) * E - 7;
            u += int32_t(MulHi(G, 7)) - (run + 1) * F - 3;
        }
    }

    const uint64_t triesPerRock = uint64_t(W) * H;
    static const int kRockShapes[3][4] = {{98, 60, 61, 62}, {63, 75, 85, 86}, {89, 90, 97, 96}};

    uint32_t rocks = rand.Next(15) + 5;
    for (uint32_t i = 0; i < rocks; ++i) {
        for (uint64_t tries = triesPerRock; tries > 0; --tries) {
            int32_t x = int32_t(rand.Next(W));
            uint32_t r = rand();
            int32_t y = r >= (1u << 30) ? int32_t(rand.Next(H)) - 16 : int32_t(H) - int32_t(rand.Next(20)) - 1;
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
            int32_t y = MulHi(r, 5) != 0 ? int32_t(rand.Next(H)) - 8 : int32_t(H) - int32_t(rand.Next(13)) - 1;
            if (AnyRock(*this, x - 8, y, x + 8, y + 16))
                continue;
            DrawSprite16OnLevel(common, *this, LargeSprite(common, 3 + int(rand.Next(6))), x - 8, y);
            break;
        }
    }
}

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
    for (int32_t y = 1; y < H; ++y)
        for (int32_t x = 1; x < W; ++x)
            SetPixel(x, y, uint8_t(((rand() >> 29) + Pixel(x, y - 1) + Pixel(x - 1, y) + 12) / 3), common);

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

void Level::ApplyShadows(const Common& common)
{
    for (int32_t x = 0; x + 3 < width; ++x) {
        for (int32_t y = 3; y < height; ++y) {
            uint8_t upper = Mat(x + 3, y - 3);
            if ((Mat(x, y) & MaterialSeeShadow) && (upper & MaterialSolidMask))
                SetPixel(x, y, uint8_t(Pixel(x, y) + 4), common);
            uint8_t c = Pixel(x, y);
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
                if (blockedRows[size_t(x)] > 0) {
                    freeRows[size_t(x)] = 0;
                    blockedRows[size_t(x)] = 0;
                }
                ++freeRows[size_t(x)];
            } else {
                if (freeRows[size_t(x)] >= h && blockedRows[size_t(x)] <= 8 && solid > w / 4) {
                    ++candidates;
                    uint32_t r = rand();
                    if (((candidates * r) >> 32) == 0) {
                        outX = x;
                        outY = y - h;
                    }
                }
                ++blockedRows[size_t(x)];
            }
            if (!open(x, y))
                --solid;
        }
    }
    return candidates > 0;
}

#if defined(TOVAK_WIDE_SIMD)
namespace {

// ApplyDirtEffect's rows sy1..sy2-1, columns sx1..sx2-1, two rows at a time, reading all
// sixteen bytes of each row at x (the caller checks that they are inside the level's arrays);
// `picture` may be null.
TOVAK_TARGET_WIDE void DirtEffectWide(const uint8_t* materialOf, Level& level, const uint8_t* shape,
                                      const uint8_t* picture, bool drawBack, int x, int y, int sx1, int sx2,
                                      int sy1, int sy2)
{
    const size_t width = size_t(level.width);
    const bool noting = level.dirtyTracking || !level.changeRing.empty();
    uint8_t* const data = level.data.data();
    uint8_t* const materials = level.materials.data();
    uint8_t* const shown = level.displayValid.empty() ? nullptr : level.displayValid.data();
    const __m256i zero = _mm256_setzero_si256(), ones = _mm256_set1_epi8(-1);
    const __m256i turn = _mm256_and_si256(
        _mm256_add_epi8(_mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9,
                                         10, 11, 12, 13, 14, 15),
                        _mm256_set1_epi8(char(x % 16))),
        _mm256_set1_epi8(15));
    // The materials of colours 1 and 2, which the shape paints as they are.
    const __m256i mat1 = _mm256_set1_epi8(char(materialOf[1])), mat2 = _mm256_set1_epi8(char(materialOf[2]));
    const __m256i column = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6,
                                            7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m256i inside = _mm256_and_si256(_mm256_cmpgt_epi8(column, _mm256_set1_epi8(char(sx1 - 1))),
                                            _mm256_cmpgt_epi8(_mm256_set1_epi8(char(sx2)), column));
#define TOVAK_LOAD16(p) _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))
#define TOVAK_PAIR(a, b) _mm256_inserti128_si256(_mm256_castsi128_si256(TOVAK_LOAD16(a)), TOVAK_LOAD16(b), 1)
#define TOVAK_IS(v) _mm256_cmpeq_epi8(m, _mm256_set1_epi8(char(v)))
#define TOVAK_HAS(bits) _mm256_xor_si256(_mm256_cmpeq_epi8(_mm256_and_si256(mat, _mm256_set1_epi8(char(bits))), zero), ones)
    // Rows sy and sy + 1 (or sy alone, paired with itself and its copy left out): which pixels
    // are painted and with what, by the kind of effect, then the writes.
#define TOVAK_ROWS(...)                                                                                         \
    for (int sy = sy1; sy < sy2; sy += 2) {                                                                       \
        const bool pair = sy + 1 < sy2;                                                                           \
        const int ly = y + sy, ly2 = pair ? ly + 1 : ly;                                                          \
        const size_t ia = size_t(ly) * width + size_t(ptrdiff_t(x)), ib = pair ? ia + width : ia;                 \
        const __m256i m = TOVAK_PAIR(shape + sy * 16, shape + (pair ? sy + 1 : sy) * 16);                         \
        const __m256i mat = TOVAK_PAIR(materials + ia, materials + ib);                                           \
        /* Picture rows turned by x % 16: lane j takes byte (x + j) % 16. */                                      \
        const __m256i tex =                                                                                       \
            picture ? _mm256_shuffle_epi8(TOVAK_PAIR(picture + (ly % 16) * 16, picture + (ly2 % 16) * 16), turn) \
                    : zero;                                                                                       \
        __m256i painted, colour, known, knownMat; /* known: lanes whose new material is knownMat's */            \
        __VA_ARGS__;                                                                                              \
        painted = _mm256_and_si256(painted, inside);                                                              \
        uint32_t bits = uint32_t(_mm256_movemask_epi8(painted));                                                  \
        if (!pair)                                                                                                \
            bits &= 0xffffu;                                                                                      \
        if (!bits)                                                                                                \
            continue;                                                                                             \
        const __m256i after =                                                                                     \
            _mm256_or_si256(_mm256_and_si256(painted, colour), _mm256_andnot_si256(painted, TOVAK_PAIR(data + ia, data + ib))); \
        _mm_storeu_si128(reinterpret_cast<__m128i*>(data + ia), _mm256_castsi256_si128(after));                   \
        if (pair)                                                                                                 \
            _mm_storeu_si128(reinterpret_cast<__m128i*>(data + ib), _mm256_extracti128_si256(after, 1));          \
        if (shown) {                                                                                              \
            const __m256i kept = _mm256_andnot_si256(painted, TOVAK_PAIR(shown + ia, shown + ib));                \
            _mm_storeu_si128(reinterpret_cast<__m128i*>(shown + ia), _mm256_castsi256_si128(kept));               \
            if (pair)                                                                                             \
                _mm_storeu_si128(reinterpret_cast<__m128i*>(shown + ib), _mm256_extracti128_si256(kept, 1));      \
        }                                                                                                         \
        const __m256i setMat = _mm256_and_si256(painted, known);                                                  \
        const __m256i mats = _mm256_or_si256(_mm256_and_si256(setMat, knownMat), _mm256_andnot_si256(setMat, mat)); \
        _mm_storeu_si128(reinterpret_cast<__m128i*>(materials + ia), _mm256_castsi256_si128(mats));               \
        if (pair)                                                                                                 \
            _mm_storeu_si128(reinterpret_cast<__m128i*>(materials + ib), _mm256_extracti128_si256(mats, 1));      \
        /* The rest are looked up. Bits 0..15 are the first row, 16..31 the second. */                            \
        const uint32_t look = bits & ~uint32_t(_mm256_movemask_epi8(setMat));                                     \
        for (uint32_t k = look & 0xffffu; k; k &= k - 1) {                                                        \
            const size_t index = ia + size_t(std::countr_zero(k));                                                \
            materials[index] = materialOf[data[index]];                                                           \
        }                                                                                                         \
        for (uint32_t k = look >> 16; k; k &= k - 1) {                                                            \
            const size_t index = ib + size_t(std::countr_zero(k));                                                \
            materials[index] = materialOf[data[index]];                                                           \
        }                                                                                                         \
        if (noting) {                                                                                             \
            for (uint32_t k = bits & 0xffffu; k; k &= k - 1)                                                      \
                level.NoteWritten(int32_t(ia + size_t(std::countr_zero(k))));                                     \
            for (uint32_t k = bits >> 16; k; k &= k - 1)                                                          \
                level.NoteWritten(int32_t(ib + size_t(std::countr_zero(k))));                                     \
        }                                                                                                         \
    }
    if (drawBack) {
        // 2 on second dirt, else 1, where the shape is 1; the texture where it is 6.
        TOVAK_ROWS({
            const __m256i one = TOVAK_IS(1), second = TOVAK_HAS(MaterialDirt2);
            painted = _mm256_and_si256(_mm256_or_si256(one, TOVAK_IS(6)), TOVAK_HAS(MaterialDirtMask));
            const __m256i plain = _mm256_sub_epi8(_mm256_set1_epi8(1), second);
            colour = _mm256_or_si256(_mm256_and_si256(one, plain), _mm256_andnot_si256(one, tex));
            known = one;
            knownMat = _mm256_or_si256(_mm256_and_si256(second, mat2), _mm256_andnot_si256(second, mat1));
        })
    } else {
        // On background: the shape's 1 and 2 as they are, the texture where it is 6 or 10.
        TOVAK_ROWS({
            const __m256i two = TOVAK_IS(2), low = _mm256_or_si256(TOVAK_IS(1), two);
            painted = _mm256_and_si256(_mm256_or_si256(low, _mm256_or_si256(TOVAK_IS(6), TOVAK_IS(10))),
                                       TOVAK_HAS(MaterialBackground));
            colour = _mm256_or_si256(_mm256_and_si256(low, m), _mm256_andnot_si256(low, tex));
            known = low;
            knownMat = _mm256_or_si256(_mm256_and_si256(two, mat2), _mm256_andnot_si256(two, mat1));
        })
    }
#undef TOVAK_ROWS
#undef TOVAK_HAS
#undef TOVAK_IS
#undef TOVAK_PAIR
#undef TOVAK_LOAD16
}

}  // namespace
#endif

void ApplyDirtEffect(const Common& common, Rand& rand, Level& level, int texture, int x, int y)
{
    constexpr int kNoOverlap = 16;  // narrowest level whose rows' sixteen bytes never overlap
    if (texture < 0 || texture >= 9)
        return;
    const Texture& t = common.textures[texture];
    const uint8_t* picture = LargeSprite(common, t.sFrame + int(rand.Next(uint32_t(t.rFrame))));
    const uint8_t* shape = LargeSprite(common, t.mFrame);
    if (!shape)
        return;
    const int sx1 = std::max(0, -x), sx2 = std::min(16, level.width - x);
    const int sy1 = std::max(0, -y), sy2 = std::min(16, level.height - 1 - y);
    const size_t width = size_t(level.width);
    uint8_t* const data = level.data.data();
    uint8_t* const materials = level.materials.data();
    uint8_t* const shown = level.displayValid.empty() ? nullptr : level.displayValid.data();
    const uint8_t* const materialOf = common.materials;
    auto set = [&](size_t index, uint8_t colour) {
        data[index] = colour;
        materials[index] = materialOf[colour];
        if (shown)
            shown[index] = 0;
        level.NoteWritten(int32_t(index));
    };
    const bool drawBack = t.nDrawBack;
    const bool noting = level.dirtyTracking || !level.changeRing.empty();
#if defined(TOVAK_WIDE_SIMD)
    // Whole rows of sixteen bytes at x, the columns outside the level left out, where those
    // bytes are inside the arrays and the bytes of two rows do not overlap.
    if (sy1 < sy2 && sx1 < sx2 && level.width >= kNoOverlap && simd::Wide() &&
        int64_t(y + sy1) * int64_t(width) + x >= 0 &&
        int64_t(y + sy2 - 1) * int64_t(width) + x + 16 <= int64_t(level.data.size())) {
        DirtEffectWide(materialOf, level, shape, picture, drawBack, x, y, sx1, sx2, sy1, sy2);
        return;
    }
#endif
#if defined(__SSE2__)
    // Each picture row twice over, so that a row turned by x % 16 is one load.
    uint8_t textureRows[16 * 32];
    if (picture)
        for (int r = 0; r < 16; ++r) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(picture + r * 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(textureRows + r * 32), v);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(textureRows + r * 32 + 16), v);
        }
#endif
    // Each pixel is read and written once, so a whole row's pixels to paint can be found first.
    for (int sy = sy1; sy < sy2; ++sy) {
        const int ly = y + sy;
        const uint8_t* const shapeRow = shape + sy * 16;
        const uint8_t* const pictureRow = picture ? picture + (ly % 16) * 16 : nullptr;
        const size_t row = size_t(ly) * width;
        auto paint = [&](int sx) {
            const uint8_t m = shapeRow[sx];
            const int lx = x + sx;
            const size_t index = row + size_t(lx);
            const uint8_t mat = materials[index];
            const uint8_t tex = pictureRow ? pictureRow[lx % 16] : 0;
            if (drawBack) {
                if (m == 1) {
                    if (mat & MaterialDirt2)
                        set(index, 2);
                    else if (mat & MaterialDirt)
                        set(index, 1);
                } else if (m == 6) {
                    if (mat & MaterialDirtMask)
                        set(index, tex);
                }
            } else if ((m == 1 || m == 2 || m == 6 || m == 10) && (mat & MaterialBackground)) {
                set(index, m == 1 || m == 2 ? m : tex);
            }
        };
#if defined(__SSE2__)
        if (sx1 == 0 && sx2 == 16) {
            // The row's sixteen pixels at once: which are painted and with what, then the
            // materials and bookkeeping of those.
            auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
            uint8_t* const colours = data + row + size_t(x);
            const __m128i m = load(shapeRow), mat = load(materials + row + size_t(x));
            const __m128i zero = _mm_setzero_si128();
            const __m128i tex = picture ? load(textureRows + (ly % 16) * 32 + x % 16) : zero;
            auto is = [&](char v) { return _mm_cmpeq_epi8(m, _mm_set1_epi8(v)); };
            auto has = [&](char bits) {
                return _mm_xor_si128(_mm_cmpeq_epi8(_mm_and_si128(mat, _mm_set1_epi8(bits)), zero), _mm_set1_epi8(-1));
            };
            __m128i painted, colour;
            if (drawBack) {
                const __m128i one = is(1), six = is(6), dirt = has(MaterialDirtMask);
                painted = _mm_and_si128(_mm_or_si128(one, six), dirt);
                // 2 on second dirt, else 1, where the shape is 1; the texture where it is 6
                const __m128i plain = _mm_sub_epi8(_mm_set1_epi8(1), has(MaterialDirt2));
                colour = _mm_or_si128(_mm_and_si128(one, plain), _mm_andnot_si128(one, tex));
            } else {
                const __m128i low = _mm_or_si128(is(1), is(2));
                painted = _mm_and_si128(_mm_or_si128(low, _mm_or_si128(is(6), is(10))), has(MaterialBackground));
                colour = _mm_or_si128(_mm_and_si128(low, m), _mm_andnot_si128(low, tex));
            }
            const unsigned bits = unsigned(_mm_movemask_epi8(painted));
            if (!bits)
                continue;
            const __m128i before = load(colours);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(colours),
                             _mm_or_si128(_mm_and_si128(painted, colour), _mm_andnot_si128(painted, before)));
            if (shown) {
                uint8_t* const s = shown + row + size_t(x);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(s), _mm_andnot_si128(painted, load(s)));
            }
            for (unsigned b = bits; b; b &= b - 1) {
                const size_t index = row + size_t(x) + size_t(std::countr_zero(b));
                materials[index] = materialOf[data[index]];
            }
            if (noting)
                for (unsigned b = bits; b; b &= b - 1)
                    level.NoteWritten(int32_t(row + size_t(x) + size_t(std::countr_zero(b))));
            continue;
        }
#endif
        for (int sx = sx1; sx < sx2; ++sx)
            paint(sx);
    }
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
            uint8_t c = (mat & (MaterialDirt | MaterialDirt2 | MaterialBackground)) ? k : uint8_t(k + 3);
            level.SetPixel(lx, ly, c, common);
        }
    }
}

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

#if defined(TOVAK_WIDE_SIMD)
namespace {

// CorrectShadows over the clipped rect with 32 pixels at a time; false (nothing done) when the
// level is too narrow for a block of 32 around the rect.
TOVAK_TARGET_WIDE bool CorrectShadowsWide(const uint8_t* materialOf, Level& level, int x1, int x2, int y1, int y2)
{
    const int width = level.width;
    if (!(x2 - x1 >= 32 || x1 + 32 <= width || x2 >= 32))
        return false;
    const bool noting = level.dirtyTracking || !level.changeRing.empty();
    uint8_t* const data = level.data.data();
    uint8_t* const materials = level.materials.data();
    uint8_t* const shown = level.displayValid.empty() ? nullptr : level.displayValid.data();
    const __m256i zero = _mm256_setzero_si256(), ones = _mm256_set1_epi8(-1);
    const __m256i solidMask = _mm256_set1_epi8(MaterialSolidMask), seeMask = _mm256_set1_epi8(MaterialSeeShadow);
    const __m256i first = _mm256_set1_epi8(char(164)), span = _mm256_set1_epi8(3);
    const __m256i four = _mm256_set1_epi8(4), minusFour = _mm256_set1_epi8(-4);
    const __m256i lane = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                          22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    // The blocks of a row, the same for every row: a block of 32 from x; or, for the last
    // pixels, one ending at x2 over pixels done already, or one reaching past x2; those lanes
    // are left out.
    constexpr int kMaxBlocks = 8;
    int ats[kMaxBlocks];
    __m256i insides[kMaxBlocks];
    int blocks = 0;
    for (int x = x1; x < x2 && blocks < kMaxBlocks; ++blocks) {
        const int at = x + 32 <= x2 || (x == x1 && x1 + 32 <= width) ? x : x2 - 32;
        const int end = std::min(at + 32, x2);
        ats[blocks] = at;
        insides[blocks] = _mm256_and_si256(_mm256_cmpgt_epi8(lane, _mm256_set1_epi8(char(x - at - 1))),
                                           _mm256_cmpgt_epi8(_mm256_set1_epi8(char(end - at)), lane));
        x = end;
    }
    // Wider rects (not made by the game's own callers) go on with the narrow paths.
    const int rowEnd = blocks < kMaxBlocks ? x2 : ats[kMaxBlocks - 1] + 32;
    // One block: C, O, U and S point at its first pixel's colour, material, material three rows
    // up and shown flag (S null without them); INDEX is that pixel's index.
#define TOVAK_LOAD32(p) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))
#define TOVAK_SHADOW_BLOCK(C, O, U, S, INSIDE, INDEX)                                                              \
    do {                                                                                                           \
        const __m256i m = TOVAK_LOAD32(O), c = TOVAK_LOAD32(C);                                                    \
        const __m256i open = _mm256_cmpeq_epi8(_mm256_and_si256(TOVAK_LOAD32(U), solidMask), zero);               \
        const __m256i noSee = _mm256_cmpeq_epi8(_mm256_and_si256(m, seeMask), zero);                               \
        const __m256i t = _mm256_sub_epi8(c, first);                                                               \
        const __m256i darken = _mm256_and_si256(INSIDE, _mm256_andnot_si256(open, _mm256_xor_si256(noSee, ones))); \
        const __m256i lighten =                                                                                    \
            _mm256_and_si256(INSIDE, _mm256_and_si256(open, _mm256_cmpeq_epi8(_mm256_min_epu8(t, span), t)));     \
        const __m256i changed = _mm256_or_si256(darken, lighten);                                                  \
        const uint32_t bits = uint32_t(_mm256_movemask_epi8(changed));                                             \
        if (bits) {                                                                                                \
            const __m256i delta =                                                                                  \
                _mm256_or_si256(_mm256_and_si256(darken, four), _mm256_and_si256(lighten, minusFour));             \
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(C), _mm256_add_epi8(c, delta));                         \
            if (S)                                                                                                 \
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(S), _mm256_andnot_si256(changed, TOVAK_LOAD32(S))); \
            for (uint32_t b = bits; b; b &= b - 1) {                                                               \
                const int i = std::countr_zero(b);                                                                 \
                (O)[i] = materialOf[(C)[i]];                                                                       \
            }                                                                                                      \
            if (noting)                                                                                            \
                for (uint32_t b = bits; b; b &= b - 1)                                                             \
                    level.NoteWritten(int32_t((INDEX) + size_t(std::countr_zero(b))));                             \
        }                                                                                                          \
    } while (0)
    if (blocks == 1 && rowEnd == x2) {
        // The usual rect, at most 32 wide: one block a row.
        const int at = ats[0];
        const __m256i inside = insides[0];
        size_t index = size_t(y1) * size_t(width) + size_t(at);
        for (int y = y1; y < y2; ++y, index += size_t(width)) {
            uint8_t* const sh = shown ? shown + index : nullptr;
            TOVAK_SHADOW_BLOCK(data + index, materials + index, materials + index - 3 * size_t(width) + 3, sh,
                               inside, index);
        }
    } else {
        for (int y = y1; y < y2; ++y) {
            const size_t row = size_t(y) * size_t(width);
            uint8_t* const colours = data + row;
            uint8_t* const own = materials + row;
            const uint8_t* const upper = materials + row - 3 * size_t(width) + 3;
            for (int k = 0; k < blocks; ++k) {
                const size_t index = row + size_t(ats[k]);
                uint8_t* const sh = shown ? shown + index : nullptr;
                TOVAK_SHADOW_BLOCK(colours + ats[k], own + ats[k], upper + ats[k], sh, insides[k], index);
            }
            for (int x = rowEnd; x < x2; ++x) {
                const bool underSolid = (upper[x] & MaterialSolidMask) != 0;
                if (underSolid ? (own[x] & MaterialSeeShadow) != 0 : uint8_t(colours[x] - 164) < 4) {
                    const uint8_t c = uint8_t(underSolid ? colours[x] + 4 : colours[x] - 4);
                    colours[x] = c;
                    own[x] = materialOf[c];
                    if (shown)
                        shown[row + size_t(x)] = 0;
                    level.NoteWritten(int32_t(row + size_t(x)));
                }
            }
        }
    }
#undef TOVAK_SHADOW_BLOCK
#undef TOVAK_LOAD32
    return true;
}

}  // namespace
#endif

void CorrectShadows(const Common& common, Level& level, LevelRect& rect)
{
    rect.x1 = std::max(rect.x1, 0);
    rect.y1 = std::max(rect.y1, 3);
    rect.x2 = std::min(rect.x2, level.width - 3);
    rect.y2 = std::min(rect.y2, level.height);
    // Rows top to bottom. A pixel reads its own colour and material and the material three rows
    // up, and writes only itself, so the pixels of one row are independent of each other.
    const int x1 = rect.x1, x2 = rect.x2, y1 = rect.y1, y2 = rect.y2;
#if defined(TOVAK_WIDE_SIMD)
    if (simd::Wide() && CorrectShadowsWide(common.materials, level, x1, x2, y1, y2))
        return;
#endif
    const size_t width = size_t(level.width);
    uint8_t* const data = level.data.data();
    uint8_t* const materials = level.materials.data();
    uint8_t* const shown = level.displayValid.empty() ? nullptr : level.displayValid.data();
    const uint8_t* const materialOf = common.materials;
    auto change = [&](uint8_t* colours, uint8_t* own, int y, int x, bool darken) {
        const uint8_t c = uint8_t(darken ? colours[x] + 4 : colours[x] - 4);
        colours[x] = c;
        own[x] = materialOf[c];
        const size_t index = size_t(y) * width + size_t(x);
        if (shown)
            shown[index] = 0;
        level.NoteWritten(int32_t(index));
    };
    const bool noting = level.dirtyTracking || !level.changeRing.empty();
#if defined(__SSE2__)
    // Sixteen pixels at a time: which darken (+4) and which lighten (-4), then the materials and
    // bookkeeping of those. A row of 16 or more ends with the last 16 pixels, the ones done
    // already left out; a shorter one reads the pixels after it and leaves them out.
    const bool blocks = x2 - x1 >= 16 || x1 + 16 <= level.width;
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(-1);
    const __m128i solidMask = _mm_set1_epi8(MaterialSolidMask), seeMask = _mm_set1_epi8(MaterialSeeShadow);
    const __m128i first = _mm_set1_epi8(char(164)), span = _mm_set1_epi8(3);
    const __m128i four = _mm_set1_epi8(4), minusFour = _mm_set1_epi8(-4);
#endif
    for (int y = y1; y < y2; ++y) {
        uint8_t* const colours = data + size_t(y) * width;
        uint8_t* const own = materials + size_t(y) * width;
        const uint8_t* const upper = materials + size_t(y - 3) * width + 3;
        int x = x1;
#if defined(__SSE2__)
        auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
        auto block = [&](int at, unsigned lanes) __attribute__((always_inline)) {
            const __m128i m = load(own + at), c = load(colours + at);
            const __m128i open = _mm_cmpeq_epi8(_mm_and_si128(load(upper + at), solidMask), zero);
            const __m128i noSee = _mm_cmpeq_epi8(_mm_and_si128(m, seeMask), zero);
            const __m128i darken = _mm_andnot_si128(open, _mm_xor_si128(noSee, ones));
            const __m128i t = _mm_sub_epi8(c, first);
            const __m128i lighten = _mm_and_si128(open, _mm_cmpeq_epi8(_mm_min_epu8(t, span), t));
            const unsigned bits = unsigned(_mm_movemask_epi8(_mm_or_si128(darken, lighten))) & lanes;
            if (!bits)
                return;
            // The lanes as bytes, so that the lanes left out change by nothing.
            const __m128i bitOf = _mm_set_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
            const __m128i spread = _mm_unpacklo_epi64(_mm_set1_epi8(char(bits & 0xff)), _mm_set1_epi8(char(bits >> 8)));
            const __m128i laneBytes = _mm_cmpeq_epi8(_mm_and_si128(spread, bitOf), bitOf);
            const __m128i delta = _mm_or_si128(_mm_and_si128(darken, four), _mm_and_si128(lighten, minusFour));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(colours + at), _mm_add_epi8(c, _mm_and_si128(delta, laneBytes)));
            if (shown) {
                uint8_t* const sh = shown + size_t(y) * width + size_t(at);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(sh), _mm_andnot_si128(laneBytes, load(sh)));
            }
            for (unsigned b = bits; b; b &= b - 1) {
                const int k = at + std::countr_zero(b);
                own[k] = materialOf[colours[k]];
            }
            if (noting)
                for (unsigned b = bits; b; b &= b - 1)
                    level.NoteWritten(int32_t(size_t(y) * width + size_t(at + std::countr_zero(b))));
        };
        if (blocks) {
            for (; x + 16 <= x2; x += 16)
                block(x, 0xffffu);
            if (x < x2) {
                if (x2 - x1 >= 16)
                    block(x2 - 16, 0xffffu << (16 - (x2 - x)) & 0xffffu);
                else
                    block(x, (1u << (x2 - x)) - 1);
                x = x2;
            }
        }
#endif
        for (; x < x2; ++x) {
            const bool underSolid = (upper[x] & MaterialSolidMask) != 0;
            if (underSolid ? (own[x] & MaterialSeeShadow) != 0 : uint8_t(colours[x] - 164) < 4)
                change(colours, own, y, x, underSolid);
        }
    }
}
