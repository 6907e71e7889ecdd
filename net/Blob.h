#pragma once
// The two bulk transfers from host to client: the level blob (the level and the match's random
// state at the start) and the TC tree blob (every file of a TC folder). Both are an envelope of
// a compressed flag, the uncompressed payload length and the payload (zlib or raw).
// Malformed blobs never throw; the one exception is an unreadable random-state text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fs/FileSystem.h"

struct Common;
struct Rand;
class Game;
class Level;
class NetMatchController;

inline constexpr size_t kBlobEnvelopeSize = 5;
inline constexpr uint32_t kMaxLevelPayload = 0x10000000;
inline constexpr uint32_t kMaxTreePayload = 0x4000000;
inline constexpr uint32_t kMaxRandStateText = 0x10000;

struct TreeEntry {
    std::string path;  // names from the tree's root joined by "/"
    std::vector<uint8_t> contents;
    bool operator==(const TreeEntry&) const = default;
};

// Flag 1 and the zlib stream of the payload, or flag 0 and the raw payload when compressing
// fails; the length field is always the payload's.
std::vector<uint8_t> WrapBlob(const std::vector<uint8_t>& payload);
// The payload of an envelope: inflated (never past `limit` or the stated length, and growing
// only as data arrives) or, raw, the bytes after the envelope. `rawExact`: a raw payload must
// hold the stated length (exactly that many are taken); otherwise the bytes present are used.
// False when the envelope or the stream is bad.
bool UnwrapBlob(const uint8_t* blob, size_t size, uint32_t limit, bool rawExact,
                std::vector<uint8_t>& payload);

// Level blob.
std::vector<uint8_t> PackLevelBlob(const Level& level, const Rand& rand);
// Loads a level blob into the game's level and random generator. False when a check fails
// (fields set before the failing check stay). Throws std::runtime_error "input stream
// corrupted" for an unreadable random-state text.
bool LoadLevelFromData(Game& game, const uint8_t* blob, size_t size);
// As above into the controller's Game; marks its level ready on success.
bool LoadLevelFromData(NetMatchController& controller, const std::vector<uint8_t>& blob);

// TC tree blob.
// Appends every readable file below the node (paths prefixed by `prefix`).
void CollectTreeEntries(const FsNode& directory, const std::string& prefix, std::vector<TreeEntry>& out);
// FNV-1a 32 over the sorted entries' paths and contents.
uint32_t HashDirectoryTree(const FsNode& directory);
std::vector<uint8_t> PackDirectoryTree(const FsNode& directory);
std::vector<uint8_t> PackTreeEntries(std::vector<TreeEntry> entries);
// The entries of a TC tree blob (a truncated table keeps those before the cut); empty on any
// envelope failure. Entries whose path is not made of valid path components are left out.
std::vector<TreeEntry> UnpackDirectoryTree(const uint8_t* blob, size_t size);
inline std::vector<TreeEntry> UnpackDirectoryTree(const std::vector<uint8_t>& blob)
{
    return UnpackDirectoryTree(blob.data(), blob.size());
}
