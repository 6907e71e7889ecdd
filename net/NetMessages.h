#pragma once
// Wire constants of the network protocol and little-endian packing helpers.
#include <cstddef>
#include <cstdint>
#include <vector>

enum NetMessageType : uint8_t {
    NetMsgInput = 1,
    NetMsgHello = 2,
    NetMsgChecksum = 3,
    NetMsgPlayerInfo = 4,
    NetMsgMatchSettings = 5,
    NetMsgMapData = 6,
    NetMsgPause = 7,
    NetMsgResume = 8,
    NetMsgReady = 9,
    NetMsgLevelChoice = 10,
    NetMsgEndMatch = 11,
    NetMsgTcInfo = 12,
    NetMsgTcRequest = 13,
    NetMsgTcData = 14,
    NetMsgInputBatch = 15,
    NetMsgDisconnect = 16,
};

// 9: input batches carry an acknowledgement, player info the worm's health.
inline constexpr uint8_t kNetProtocolVersion = 9;
inline constexpr uint16_t kDefaultLanPort = 19532;
// Received packets above this size are dropped unread.
inline constexpr size_t kMaxNetPacketSize = 0xA00000;
inline constexpr int kMaxInputBatchCount = 64;

// Exact lengths of the fixed-size messages, type byte included.
inline constexpr size_t kInputMessageSize = 6;
inline constexpr size_t kHelloMessageSize = 10;
inline constexpr size_t kChecksumMessageSize = 10;
inline constexpr size_t kPlayerInfoMessageSize = 65;
inline constexpr size_t kMatchSettingsMessageSize = 205;
inline constexpr size_t kReadyMessageSize = 2;
inline constexpr size_t kTcRequestMessageSize = 2;
inline constexpr size_t kInputBatchHeaderSize = 8;
// After the inputs: the sender's last confirmed frame of the receiver's inputs, then the
// receiver's latest current frame that the sender has heard of (i32 each, -1 none).
inline constexpr size_t kInputBatchTrailerSize = 8;

// Appends little-endian values to a byte buffer.
struct NetWriter {
    std::vector<uint8_t>& out;

    void U8(uint8_t v) { out.push_back(v); }
    void U16(uint16_t v)
    {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void Bytes(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        out.insert(out.end(), p, p + size);
    }
};

// Little-endian reads at a known-valid position.
inline uint16_t NetGetU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t NetGetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int32_t NetGetI32(const uint8_t* p) { return static_cast<int32_t>(NetGetU32(p)); }

// Reads little-endian values from a byte range; every read checks the bounds first and a
// failed read leaves the cursor where it was.
struct NetReader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;

    size_t Remaining() const { return size - pos; }
    bool Has(size_t n) const { return n <= size - pos; }
    bool U8(uint8_t& v)
    {
        if (!Has(1))
            return false;
        v = data[pos++];
        return true;
    }
    bool U16(uint16_t& v)
    {
        if (!Has(2))
            return false;
        v = NetGetU16(data + pos);
        pos += 2;
        return true;
    }
    bool U32(uint32_t& v)
    {
        if (!Has(4))
            return false;
        v = NetGetU32(data + pos);
        pos += 4;
        return true;
    }
    // A pointer to the next n bytes, which are skipped; null when fewer remain.
    const uint8_t* Take(size_t n)
    {
        if (!Has(n))
            return nullptr;
        const uint8_t* p = data + pos;
        pos += n;
        return p;
    }
};
