#pragma once
// The destructible map of a match: palette colours with a material per pixel, the palette,
// optional true-colour layers, and the change tracking that snapshots use.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tc/Palette.h"

struct Common;
struct Settings;
struct Rand;
namespace io {
class Reader;
}

struct ArgbRamp {
    std::vector<uint32_t> colors;
    uint8_t rampParam = 0;
    bool operator==(const ArgbRamp&) const = default;
};

// Largest width or height a level may have.
inline constexpr int kMaxLevelSide = 4096;
inline constexpr int kDefaultLevelWidth = 504;
inline constexpr int kDefaultLevelHeight = 350;

class Level {
public:
    std::vector<uint8_t> data;          // colour per pixel, x + y * width
    std::vector<uint8_t> materials;     // Common::materials[data[i]]
    std::vector<uint32_t> displayData;  // empty or width * height ARGB
    std::vector<uint8_t> displayValid;  // empty or width * height; non-zero shows displayData
    std::vector<ArgbRamp> argbRamps;
    std::vector<uint8_t> animData;    // empty or width * height, each 0..argbRamps.size()
    std::vector<uint32_t> dirtyMask;  // one bit per pixel while tracking
    bool dirtyTracking = false;
    std::vector<int32_t> dirtyList;  // pixels changed since tracking started, each once
    bool randomLevel = true;
    std::string levelFile;
    int32_t randomMapWidth = kDefaultLevelWidth;
    int32_t randomMapHeight = kDefaultLevelHeight;
    int32_t width = 0;
    int32_t height = 0;
    Palette origpal;
    bool ownPalette = false;
    uint8_t outsideMaterial = 0;  // material reported outside the level
    // Changes whenever tracking is switched on (and for every copy of a tracked level), so a
    // snapshot can tell whether the dirty list it relies on is the one it was saved against.
    uint64_t dirtyEpoch = 0;
    // For observers that keep their own view of the pixels (the bots' path grids): once
    // started, every pixel Paint writes goes into a ring, repeats included, and
    // changeCount counts them. contentSerial changes whenever the pixels may change any other
    // way (resize, load, assignment, restore), and then an observer starts over. Neither the
    // ring nor its counters are copied with the level.
    std::vector<int32_t> changeRing;  // empty while off; a power-of-two size
    uint64_t changeCount = 0;
    uint64_t contentSerial = 0;

    explicit Level(const Common& common);
    Level(const Level& other);
    Level& operator=(const Level& other);

    // New size: data and materials of width * height, every other layer emptied, tracking off.
    void Resize(int32_t width, int32_t height);

    bool Inside(int32_t x, int32_t y) const
    {
        return static_cast<uint32_t>(x) < static_cast<uint32_t>(width) &&
               static_cast<uint32_t>(y) < static_cast<uint32_t>(height);
    }
    uint8_t Pixel(int32_t x, int32_t y) const { return data[size_t(x) + size_t(y) * size_t(width)]; }
    uint8_t Mat(int32_t x, int32_t y) const { return materials[size_t(x) + size_t(y) * size_t(width)]; }
    // Material at (x, y), outsideMaterial outside the level.
    uint8_t MatClamped(int32_t x, int32_t y) const { return Inside(x, y) ? Mat(x, y) : outsideMaterial; }
    // Material at a linear index, outsideMaterial when the index is outside the pixels.
    uint8_t MatIndex(int64_t index) const
    {
        return index >= 0 && static_cast<uint64_t>(index) < materials.size() ? materials[size_t(index)]
                                                                             : outsideMaterial;
    }

    // Colour, material, displayValid (0) and dirty bookkeeping of one pixel; nothing outside.
    void SetPixel(int32_t x, int32_t y, uint8_t colour, const Common& common);
    void SetPixelAt(int32_t x, int32_t y, uint8_t colour, const Common& common)
    {
        SetPixel(x, y, colour, common);
    }
    // The one way pixels are painted: pixel first + k, for each bit k of `bits`, becomes colours[k]
    // with its material from materialOf, its displayValid entry 0, and the dirty list and the
    // change ring told.
    void Paint(size_t first, uint64_t bits, const uint8_t* colours, const uint8_t* materialOf);
    // Adds a pixel to the dirty list, once, while tracking is on.
    void MarkDirty(int32_t index)
    {
        if (!dirtyTracking || index < 0 || size_t(index) >= data.size())
            return;
        uint32_t& word = dirtyMask[size_t(index) >> 5];
        const uint32_t bit = 1u << (index & 31);
        if (!(word & bit)) {
            word |= bit;
            dirtyList.push_back(index);
        }
    }
    // Switches tracking on (empty list, cleared mask, new epoch); nothing when already on.
    void StartDirtyTracking();
    // Switches the change ring on; nothing when already on.
    void StartChangeLog();
    // A new contentSerial: pixels changed without the ring seeing them.
    void NoteBulkChange();
    // Every material from its colour.
    void UpdateMaterials(const Common& common);

    // The level the settings ask for: a file, or a random one when that is off or fails.
    // With `error`, a file that fails is not replaced: false, the level untouched and the
    // reason (naming the file) in `error`.
    bool LoadFromSettings(const Common& common, const Settings& settings, Rand& rand,
                          std::string* error = nullptr);
    // Reads a ".LEV" file. False for a malformed header or size; io::EndOfStream for a
    // truncated body, palette or true-colour layer.
    bool Load(const Common& common, const Settings& settings, io::Reader& reader);
    void GenerateRandom(const Common& common, const Settings& settings, Rand& rand);
    void GenerateDirtPattern(const Common& common, Rand& rand);
    void ApplyShadows(const Common& common);
    // A w x h place whose columns are open and that rests on ground, uniformly among all
    // candidates. False (x, y untouched) when there is none.
    bool FindFreeArea(Rand& rand, int32_t w, int32_t h, int32_t& x, int32_t& y) const;
};

// Painting into the level; all keep materials, displayValid and the dirty list up to date.
void ApplyDirtEffect(const Common& common, Rand& rand, Level& level, int texture, int x, int y);
// Non-zero pixels of a w x h sprite; written as k + 3 where the level has none of bits 0, 1, 3.
void DrawSpriteOnLevel(const Common& common, Level& level, const uint8_t* sprite, int x, int y,
                       int spriteWidth, int spriteHeight);
// Non-zero pixels of a 16x16 sprite, written as they are.
void DrawSprite16OnLevel(const Common& common, Level& level, const uint8_t* sprite, int x, int y);

struct LevelRect {
    int x1, y1, x2, y2;  // x2, y2 exclusive
};
// Shadow correction over rect, which is first clipped (and written back clipped).
void CorrectShadows(const Common& common, Level& level, LevelRect& rect);
