#pragma once
// Finds the host's public address: STUN Binding requests sent from the game port to a public
// STUN server, on a thread of its own; the screen polls `done` and then reads the results.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

constexpr std::uint16_t kStunPort = 19302;
constexpr std::uint32_t kStunMagicCookie = 0x2112A442;
constexpr std::size_t kStunHeaderSize = 20;

struct StunResult {
    std::string address;  // empty when nothing was learned
    std::uint16_t port = 0;
};

using StunRequest = std::array<std::uint8_t, kStunHeaderSize>;

// The STUN servers: the build's TOVAK_STUN_SERVER / TOVAK_STUN_SERVER6 definitions (empty when
// the build names none: nothing is queried), overridden by environment variables of the same
// names when set and not empty. The first also serves as the ICE agent's STUN server.
std::string DefaultStunServer();
std::string DefaultStunServerIpv6();

// A Binding request with a fresh transaction id from the system's random device.
StunRequest MakeStunBindingRequest();
// The mapped address of a Binding success response to `request`; empty for anything else.
StunResult ParseStunResponse(const std::uint8_t* bytes, std::size_t length, const StunRequest& request);
// Asks one server (two tries, 2000 ms each) from `localPort` (0: any port). Replies from any
// other address than the server's are ignored. The sockets are IPv4: an IPv6 server gives an
// empty result at once. When the local port cannot be bound the query
// goes out from another port and the result's port is 0 (the mapping of a port not ours).
StunResult QueryStunServer(const std::string& server, std::uint16_t serverPort, std::uint16_t localPort);

class StunClient {
public:
    StunClient() = default;
    ~StunClient();
    StunClient(const StunClient&) = delete;
    StunClient& operator=(const StunClient&) = delete;

    // The servers queried; set before Start.
    std::string ipv4Server = DefaultStunServer();
    std::string ipv6Server = DefaultStunServerIpv6();
    std::uint16_t serverPort = kStunPort;

    // Only the first call starts the probe thread.
    void Start(std::uint16_t localPort);
    // IPv4 then IPv6 result, copied under the lock. Look at `done` first.
    std::pair<StunResult, StunResult> GetResults();

    std::atomic<bool> done{false};
    std::atomic<bool> started{false};

private:
    void Run();

    std::thread thread;
    std::mutex mutex;
    StunResult ipv4;
    StunResult ipv6;
    std::uint16_t localPort = 0;
};
