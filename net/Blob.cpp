/*
 * Turns a level with its random state, or a folder's files, into one byte block and back. Packing
 * writes a flat payload with NetWriter and hands it to WrapBlob; loading runs UnwrapBlob first and
 * then reads the payload by offsets or with NetReader, so writer and reader must agree on field
 * order and widths. The level loader checks sizes before it touches the game. The tree functions
 * share one walk and one sort order, so a hash and a packed blob both see the files in path order.
 */
#include "net/Blob.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string_view>

#include "game/Game.h"
#include "game/Level.h"
#include "game/Rand.h"
#include "net/NetMessages.h"
#include "net/NetSessionController.h"
#include "tc/Common.h"

namespace {

constexpr uint32_t kFnvBasis = 0x811C9DC5u;
constexpr uint32_t kFnvPrime = 16777619u;
constexpr size_t kMaxRamps = 255;  // the ramp count travels in one byte
constexpr uint32_t kMaxRampColors = 4096;

// Takes the running hash and returns the new one, so calls chain: hashing a path and then its
// contents equals one call over both joined. A run starts from kFnvBasis.
uint32_t Fnv1a(uint32_t hash, const uint8_t* data, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= kFnvPrime;
    }
    return hash;
}

// Orders by the path's bytes, which makes the hash and the packed blob independent of the order in
// which a file system lists its folders.
void SortEntries(std::vector<TreeEntry>& entries)
{
    std::sort(entries.begin(), entries.end(),
              [](const TreeEntry& a, const TreeEntry& b) { return a.path < b.path; });
}

// Every "/"-separated part of the path is one valid path component.
bool IsSafeTreePath(const std::string& path)
{
    if (path.empty())
        return false;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        // "gfx/a.png" is checked as "gfx" and then "a.png". A leading, doubled or trailing slash
        // produces an empty part, which goes through the same check.
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!IsValidPathComponent(part))
            return false;
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

}  // namespace

std::vector<uint8_t> WrapBlob(const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> blob;
    // compressBound gives the worst-case size, so compress cannot run out of output room; the
    // unused tail is cut off once the real size is known.
    uLongf bound = compressBound(uLong(payload.size()));
    blob.resize(kBlobEnvelopeSize + bound);
    uLongf compressedSize = bound;
    const int rc =
        compress(blob.data() + kBlobEnvelopeSize, &compressedSize, payload.data(), uLong(payload.size()));
    const uint32_t length = uint32_t(payload.size());
    if (rc == Z_OK) {
        blob.resize(kBlobEnvelopeSize + compressedSize);
        blob[0] = 1;
    } else {
        blob.resize(kBlobEnvelopeSize);
        blob[0] = 0;
        blob.insert(blob.end(), payload.begin(), payload.end());
    }
    // Low byte first: a payload of 0x00012345 bytes puts 45 23 01 00 into bytes 1 to 4, after the
    // flag.
    for (int i = 0; i < 4; ++i)
        blob[1 + i] = uint8_t(length >> (8 * i));
    return blob;
}

bool UnwrapBlob(const uint8_t* blob, size_t size, uint32_t limit, bool rawExact,
                std::vector<uint8_t>& payload)
{
    payload.clear();
    if (!blob || size < kBlobEnvelopeSize)
        return false;
    // The stated length is checked against the limit before anything is allocated, and it caps the
    // inflated size further down.
    const uint32_t length = NetGetU32(blob + 1);
    if (length > limit)
        return false;
    const uint8_t* body = blob + kBlobEnvelopeSize;
    const size_t bodySize = size - kBlobEnvelopeSize;
    if (blob[0] == 0) {
        if (rawExact) {
            if (bodySize < length)
                return false;
            payload.assign(body, body + length);
        } else {
            payload.assign(body, body + bodySize);
        }
        return true;
    }
    // Inflate with an output buffer that grows as data comes out, never past the stated length,
    // so a short stream claiming a huge payload costs nothing.
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return false;
    zs.next_in = const_cast<Bytef*>(body);
    // zlib counts its input in a uInt, so the size is clamped before the cast instead of wrapping
    // round.
    zs.avail_in = uInt(std::min<size_t>(bodySize, 0xFFFFFFFFu));
    // The first guess is four times the compressed size, at least 64 KiB, but no more than the
    // stated length. With a 1000-byte body and a stated 1000000, the buffer can grow through
    // 65536, 131072, 262144 and 524288 to 1000000.
    size_t capacity = std::min<size_t>(length, std::max<size_t>(bodySize * 4, 65536));
    payload.resize(capacity);
    size_t produced = 0;
    bool ok = false;
    while (true) {
        // Set afresh on each pass, because the resize at the end of the loop may have moved the
        // buffer.
        zs.next_out = payload.data() + produced;
        zs.avail_out = uInt(capacity - produced);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        produced = capacity - zs.avail_out;
        if (rc == Z_STREAM_END) {
            ok = true;
            break;
        }
        // Z_BUF_ERROR only means that no progress was possible; the two checks below tell whether
        // input or output room ran out.
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            break;
        if (zs.avail_out != 0)  // input used up without the end of the stream
            break;
        if (capacity >= length)  // more output than the stated length
            break;
        capacity = std::min<size_t>(length, capacity * 2);
        payload.resize(capacity);
    }
    inflateEnd(&zs);
    if (!ok) {
        payload.clear();
        return false;
    }
    // The stated length is an upper bound here: a stream that ends earlier is accepted and the
    // payload trimmed to what came out.
    payload.resize(produced);
    return true;
}

// Level blob.

std::vector<uint8_t> PackLevelBlob(const Level& level, const Rand& rand)
{
    const std::string stateText = rand.StateText();
    const size_t n = level.data.size();
    const bool trueColour = !level.displayData.empty();
    const size_t rampCount = std::min(level.argbRamps.size(), kMaxRamps);
    const bool ramps = trueColour && rampCount > 0;

    std::vector<uint8_t> payload;
    // 12 is two 16-bit sides plus two 32-bit fields. A true-colour cell takes up to 7 bytes: pixel
    // 1, colour 4, valid flag 1, ramp map 1. 770 is the 768-byte palette, the true-colour flag and
    // the ramp count. The ramps' own colours are not counted, so the vector may still grow.
    payload.reserve(12 + stateText.size() + n * (trueColour ? 7 : 1) + 770);
    NetWriter w{payload};
    w.U16(uint16_t(level.width));
    w.U16(uint16_t(level.height));
    w.U32(uint32_t(stateText.size()));
    w.Bytes(stateText.data(), stateText.size());
    w.U32(rand.last);
    w.Bytes(level.data.data(), n);
    for (const PaletteEntry& e : level.origpal.entries) {
        w.U8(e.r);
        w.U8(e.g);
        w.U8(e.b);
    }
    if (trueColour) {
        w.U8(1);
        // Both display arrays are written as exactly n cells, padded with zero when shorter,
        // because the loader finds the following sections by offsets computed from n.
        for (size_t i = 0; i < n; ++i)
            w.U32(i < level.displayData.size() ? level.displayData[i] : 0);
        for (size_t i = 0; i < n; ++i)
            w.U8(i < level.displayValid.size() ? level.displayValid[i] : 0);
    } else {
        w.U8(0);
    }
    // The count byte is written even without ramps. The per-cell ramp map follows only when the
    // count is not zero.
    w.U8(ramps ? uint8_t(rampCount) : 0);
    if (ramps) {
        for (size_t r = 0; r < rampCount; ++r) {
            const ArgbRamp& ramp = level.argbRamps[r];
            w.U8(ramp.rampParam);
            w.U16(uint16_t(ramp.colors.size()));
            for (uint32_t c : ramp.colors)
                w.U32(c);
        }
        for (size_t i = 0; i < n; ++i)
            w.U8(i < level.animData.size() ? level.animData[i] : 0);
    }
    return WrapBlob(payload);
}

// Each check that returns false comes before the first write to the level. The true-colour tail is
// optional: when it is absent or too short the level loads as a palette level, and a bad ramp
// section drops only the ramps.
bool LoadLevelFromData(Game& game, const uint8_t* blob, size_t size)
{
    if (!blob || size < kBlobEnvelopeSize)
        return false;
    const uint32_t stated = NetGetU32(blob + 1);
    if (stated > kMaxLevelPayload) {
        std::fprintf(stderr, "LoadLevelFromData: uncompressed size %u exceeds %u limit\n", stated,
                     kMaxLevelPayload);
        return false;
    }
    std::vector<uint8_t> payload;
    if (!UnwrapBlob(blob, size, kMaxLevelPayload, false, payload))
        return false;

    NetReader r{payload.data(), payload.size()};
    uint16_t width = 0, height = 0;
    uint32_t textSize = 0;
    if (!r.U16(width) || !r.U16(height) || !r.U32(textSize))
        return false;
    if (width < 1 || width > kMaxLevelSide || height < 1 || height > kMaxLevelSide ||
        textSize > kMaxRandStateText)
        return false;
    const size_t n = size_t(width) * height;
    // 8 covers the two sides and the text length; the 4 bytes after the text are the generator's
    // last value. With a 100-byte text and a 504 x 350 level, n is 176400 and the payload needs at
    // least 108 + 4 + 176400 + 768 = 177280 bytes.
    const size_t textEnd = 8 + size_t(textSize);
    if (payload.size() < textEnd + 4 || payload.size() < textEnd + 4 + n + 768)
        return false;
    const std::string_view stateText(reinterpret_cast<const char*>(payload.data() + 8), textSize);
    const uint32_t last = NetGetU32(payload.data() + textEnd);
    const uint8_t* pixels = payload.data() + textEnd + 4;
    const uint8_t* palette = pixels + n;
    const Common& common = *game.common;
    Level& level = game.level;

    level.Resize(width, height);
    std::copy(pixels, pixels + n, level.data.begin());
    level.UpdateMaterials(common);

    // Becomes true as soon as one of the 256 colours differs from the classic palette.
    bool own = false;
    for (int i = 0; i < 256; ++i) {
        PaletteEntry& e = level.origpal.entries[i];
        e.r = palette[3 * i];
        e.g = palette[3 * i + 1];
        e.b = palette[3 * i + 2];
        const PaletteEntry& c = common.classicPalette.entries[i];
        if (e.r != c.r || e.g != c.g || e.b != c.b)
            own = true;
    }
    level.ownPalette = own;

    // The flag byte follows the palette. A true-colour section needs 5 bytes per cell after it: 4
    // for the colour and 1 for the valid flag.
    const size_t flagAt = textEnd + 4 + n + 768;
    const bool trueColour =
        payload.size() > flagAt && payload[flagAt] == 1 && payload.size() >= flagAt + 1 + 5 * n;
    // Cleared up front so that the previous level's ramps do not survive when this blob has none
    // or its ramp section is refused.
    level.argbRamps.clear();
    level.animData.clear();
    if (trueColour) {
        const uint8_t* colours = payload.data() + flagAt + 1;
        level.displayData.resize(n);
        for (size_t i = 0; i < n; ++i)
            level.displayData[i] = NetGetU32(colours + 4 * i);
        const uint8_t* valid = colours + 4 * n;
        level.displayValid.assign(valid, valid + n);

        const size_t rampAt = flagAt + 1 + 5 * n;
        if (payload.size() > rampAt && payload[rampAt] != 0) {
            const unsigned rampCount = payload[rampAt];
            NetReader rr{payload.data(), payload.size(), rampAt + 1};
            // Ramps are gathered in a local list and moved into the level only after every ramp
            // and the whole map have passed, so the level gets both or neither.
            std::vector<ArgbRamp> ramps;
            bool good = true;
            for (unsigned k = 0; k < rampCount && good; ++k) {
                ArgbRamp ramp;
                uint16_t count = 0;
                const uint8_t* colors = nullptr;
                good = rr.U8(ramp.rampParam) && rr.U16(count) && count >= 1 && count <= kMaxRampColors &&
                       (colors = rr.Take(size_t(count) * 4)) != nullptr;
                if (!good)
                    break;
                ramp.colors.resize(count);
                for (uint16_t c = 0; c < count; ++c)
                    ramp.colors[c] = NetGetU32(colors + 4 * c);
                ramps.push_back(std::move(ramp));
            }
            const uint8_t* anim = good ? rr.Take(n) : nullptr;
            // The map may hold 0 up to and including the ramp count: with 3 ramps, a cell value of
            // 3 passes and a 4 discards the ramp section.
            if (anim && std::all_of(anim, anim + n, [&](uint8_t v) { return v <= rampCount; })) {
                level.argbRamps = std::move(ramps);
                level.animData.assign(anim, anim + n);
            }
        }
    } else {
        level.displayData.clear();
        level.displayValid.clear();
    }

    // Comes last because it can throw. By then the level has already been replaced, while
    // rand.last is still the old value.
    game.rand.LoadState(stateText);  // throws "input stream corrupted"
    game.rand.last = last;
    return true;
}

bool LoadLevelFromData(NetMatchController& controller, const std::vector<uint8_t>& blob)
{
    Game* game = controller.CurrentGame();
    if (!game || !LoadLevelFromData(*game, blob.data(), blob.size()))
        return false;
    // Set only after a full load; when the random state throws, the flag keeps its earlier value.
    controller.levelReady = true;
    return true;
}

// TC tree blob.

void CollectTreeEntries(const FsNode& directory, const std::string& prefix, std::vector<TreeEntry>& out)
{
    std::vector<DirEntry> children;
    try {
        // A folder that cannot be listed adds nothing, and the walk goes on with its siblings.
        children = directory.List();
    } catch (const std::exception&) {
        return;
    }
    for (const DirEntry& child : children) {
        // An empty prefix marks the root: "gfx" stays "gfx", and a file below it becomes
        // "gfx/a.png".
        const std::string path = prefix.empty() ? child.name : prefix + "/" + child.name;
        try {
            FsNode node = directory.GetChild(child.name);
            if (child.isDir) {
                CollectTreeEntries(node, path, out);
                continue;
            }
            std::unique_ptr<io::Reader> reader = node.TryToReader();
            if (!reader)
                continue;
            TreeEntry entry;
            entry.path = path;
            uint8_t block[4096];
            while (uint64_t got = reader->TryRead(block, sizeof block))
                entry.contents.insert(entry.contents.end(), block, block + got);
            // Added only after the last block was read, so a file whose reading throws halfway is
            // left out whole.
            out.push_back(std::move(entry));
        } catch (const std::exception&) {
            // Unreadable files are left out.
        }
    }
}

// Uses the same walk and order as PackDirectoryTree. A tree without readable files hashes to the
// start value kFnvBasis.
uint32_t HashDirectoryTree(const FsNode& directory)
{
    std::vector<TreeEntry> entries;
    CollectTreeEntries(directory, "", entries);
    SortEntries(entries);
    uint32_t hash = kFnvBasis;
    for (const TreeEntry& e : entries) {
        hash = Fnv1a(hash, reinterpret_cast<const uint8_t*>(e.path.data()), e.path.size());
        hash = Fnv1a(hash, e.contents.data(), e.contents.size());
    }
    return hash;
}

std::vector<uint8_t> PackTreeEntries(std::vector<TreeEntry> entries)
{
    SortEntries(entries);
    // Path and content sizes travel in 16 and 32 bits. Entries that do not fit are removed before
    // the count is written, so the count matches what follows.
    std::erase_if(entries, [](const TreeEntry& e) {
        return e.path.size() > 0xFFFF || e.contents.size() > 0xFFFFFFFFu;
    });
    // 4 bytes for the entry count, then 6 per entry for its two size fields.
    size_t total = 4;
    for (const TreeEntry& e : entries)
        total += 6 + e.path.size() + e.contents.size();
    std::vector<uint8_t> payload;
    payload.reserve(total);
    NetWriter w{payload};
    w.U32(uint32_t(entries.size()));
    for (const TreeEntry& e : entries) {
        w.U16(uint16_t(e.path.size()));
        w.Bytes(e.path.data(), e.path.size());
        w.U32(uint32_t(e.contents.size()));
        w.Bytes(e.contents.data(), e.contents.size());
    }
    return WrapBlob(payload);
}

std::vector<uint8_t> PackDirectoryTree(const FsNode& directory)
{
    std::vector<TreeEntry> entries;
    CollectTreeEntries(directory, "", entries);
    return PackTreeEntries(std::move(entries));
}

std::vector<TreeEntry> UnpackDirectoryTree(const uint8_t* blob, size_t size)
{
    std::vector<TreeEntry> entries;
    std::vector<uint8_t> payload;
    if (!UnwrapBlob(blob, size, kMaxTreePayload, true, payload))
        return entries;
    NetReader r{payload.data(), payload.size()};
    uint32_t count = 0;
    if (!r.U32(count) || count == 0)
        return entries;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t pathSize = 0;
        uint32_t contentSize = 0;
        const uint8_t* path = nullptr;
        const uint8_t* contents = nullptr;
        // The first field that cannot be read in full ends the loop, so a count larger than the
        // data does no harm to the entries already read.
        if (!r.U16(pathSize) || !(path = r.Take(pathSize)) || !r.U32(contentSize) ||
            !(contents = r.Take(contentSize)))
            break;
        TreeEntry entry;
        entry.path.assign(reinterpret_cast<const char*>(path), pathSize);
        // The contents were already consumed by Take, so skipping a refused path leaves the reader
        // at the start of the next entry.
        if (!IsSafeTreePath(entry.path))
            continue;
        entry.contents.assign(contents, contents + contentSize);
        entries.push_back(std::move(entry));
    }
    return entries;
}
