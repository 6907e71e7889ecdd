// libFuzzer entry for the signaling server's datagrams: a client handles every datagram of the
// input in turn (no socket is opened). The seeds are the
// server's side of a room's life in the datagram layout the client reads.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "fuzz/net/NetFuzzSupport.h"
#include "net/SignalingClient.h"

namespace {

// The room code goes in with neither a length nor a terminator, so whoever reads the datagram has
// to know how long it is. The tail's layout depends on the type.
std::vector<uint8_t> Datagram(uint8_t type, const std::string& code, const std::vector<uint8_t>& tail)
{
    std::vector<uint8_t> v{type};
    v.insert(v.end(), code.begin(), code.end());
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (fuzz::WantSeeds()) {
        const std::string code = "ABC123";
        std::vector<uint8_t> room;
        fuzz::AppendMessage(room, Datagram(SignalingClient::kRoomCreated, code, {}));
        fuzz::AppendMessage(room, Datagram(SignalingClient::kPeerJoined, code, {}));
        // The tail is a family byte 4, two port bytes and four address bytes. Both port bytes are
        // 0x4c, so the port is 19532 in either byte order, the one the candidate text below names.
        fuzz::AppendMessage(room,
                            Datagram(SignalingClient::kPeerAddress, code, {4, 0x4c, 0x4c, 192, 0, 2, 7}));
        // Same layout with family 6: three bytes here and sixteen of address make a 19-byte tail.
        std::vector<uint8_t> v6{6, 0x4c, 0x4c};
        for (int i = 0; i < 16; ++i)
            v6.push_back(uint8_t(i));
        fuzz::AppendMessage(room, Datagram(SignalingClient::kPeerAddress, code, v6));
        fuzz::AppendMessage(room,
                            Datagram(SignalingClient::kMessage85, code, {0, 9, 1, 2, 3, 4, 5, 6, 7, 8}));
        // Each string has a one-byte length in front: 4 for "ufrg", 3 for "pwd".
        fuzz::AppendMessage(room, Datagram(SignalingClient::kPeerCredentials, code,
                                           {4, 'u', 'f', 'r', 'g', 3, 'p', 'w', 'd'}));
        const std::string cand = "candidate:1 1 UDP 2130706431 192.0.2.7 19532 typ host";
        // This length is two bytes, high byte first, unlike the little-endian length AppendMessage
        // writes. The 53 characters here give 0, 53.
        std::vector<uint8_t> c{uint8_t(cand.size() >> 8), uint8_t(cand.size())};
        c.insert(c.end(), cand.begin(), cand.end());
        fuzz::AppendMessage(room, Datagram(SignalingClient::kPeerCandidate, code, c));
        fuzz::AppendMessage(room, Datagram(SignalingClient::kPeerEndOfCandidates, code, {}));
        fuzz::AppendMessage(room, Datagram(SignalingClient::kRoomExpired, code, {}));
        fuzz::WriteSeed("room.bin", room);
        // Built without Datagram because this message has no room code: the text follows the type
        // and one more byte.
        std::vector<uint8_t> error;
        fuzz::AppendMessage(error, {SignalingClient::kError, 0, 'n', 'o', ' ', 'r', 'o', 'o', 'm'});
        fuzz::WriteSeed("error.bin", error);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::InputTimer timer;
    // A new client for each input, so no room state carries over and a failing input reproduces
    // alone.
    SignalingClient client;
    // Totals the text handed to the callbacks. Messages do not overlap, so text taken once from
    // its own datagram cannot add up to more than the input.
    size_t seen = 0;
    client.onPeerCandidate = [&](const std::string& c) { seen += c.size(); };
    client.onPeerCredentials = [&](const std::string& u, const std::string& p) {
        seen += u.size() + p.size();
    };
    client.onError = [&](const std::string& text) { seen += text.size(); };
    fuzz::ForEachMessage(data, size, [&](const uint8_t* m, size_t n) { client.HandleServerDatagram(m, n); });
    if (seen > size)
        __builtin_trap();
    return 0;
}
