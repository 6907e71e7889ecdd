// The impairment relay's loss bursts last their span of time whatever the traffic: a datagram
// every millisecond or one every 40 ms loses the same stretch of time, not the same count.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/net/relay/LossyRelay.h"

namespace {

struct Socket {
    ENetSocket s = ENET_SOCKET_NULL;
    ENetAddress address{};
    Socket()
    {
        enet_initialize();
        s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        enet_address_set_host_ip(&address, "127.0.0.1");
        enet_socket_bind(s, &address);
        enet_socket_get_address(s, &address);
        enet_socket_set_option(s, ENET_SOCKOPT_NONBLOCK, 1);
    }
    ~Socket()
    {
        enet_socket_destroy(s);
        enet_deinitialize();
    }
    void SendTo(uint16_t port, uint32_t value)
    {
        ENetAddress to{};
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = port;
        ENetBuffer b{&value, sizeof value};
        enet_socket_send(s, &to, &b, 1);
    }
    // Every datagram waiting, as the values sent.
    std::vector<uint32_t> Drain()
    {
        std::vector<uint32_t> got;
        for (;;) {
            uint32_t value = 0;
            ENetBuffer b{&value, sizeof value};
            ENetAddress from{};
            if (enet_socket_receive(s, &from, &b, 1) != int(sizeof value))
                return got;
            got.push_back(value);
        }
    }
};

// Sends one datagram through the relay at the relay's time `now` and returns what reached the
// target. Waits (in real time) until the relay has read it and, when it passed it on, until it
// arrived: the loopback may take its time on a busy machine.
std::vector<uint32_t> Through(Socket& client, LossyRelay& relay, Socket& target, uint32_t value, uint64_t now)
{
    const uint64_t before = relay.toTargetCounts.received;
    const uint64_t delivered = relay.toTargetCounts.delivered;
    client.SendTo(relay.Port(), value);
    std::vector<uint32_t> got;
    for (int i = 0; i < 20000; ++i) {
        relay.Pump(now);
        for (uint32_t v : target.Drain())
            got.push_back(v);
        if (relay.toTargetCounts.received > before &&
            got.size() >= relay.toTargetCounts.delivered - delivered)
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return got;
}

TEST(LossyRelayBursts, ABurstLastsItsTimeWhateverTheTraffic)
{
    constexpr int kEveryMs = 1000, kMinMs = 100, kMaxMs = 400;
    for (int gapMs : {1, 7, 40}) {
        SCOPED_TRACE("a datagram every " + std::to_string(gapMs) + " ms");
        Socket target, client;
        LossyRelay::Impairment im;
        im.burstEveryMs = kEveryMs;
        im.burstMinMs = kMinMs;
        im.burstMaxMs = kMaxMs;
        LossyRelay relay(target.address.port, im, im, 3);
        ASSERT_TRUE(relay.Open());
        // Time is the test's own: each datagram is sent, then the relay pumped at its time.
        std::vector<bool> arrived;
        uint64_t now = 1000;
        const int count = 10 * kEveryMs / gapMs;
        for (int i = 0; i < count; ++i, now += uint64_t(gapMs)) {
            arrived.resize(size_t(i) + 1, false);
            for (uint32_t v : Through(client, relay, target, uint32_t(i), now))
                arrived.at(v) = true;
        }
        // Every run of lost datagrams is one burst: it lasts at most kMaxMs and, when datagrams
        // came often enough to see it, at least kMinMs less one gap.
        int runs = 0;
        for (int i = 0; i < count;) {
            if (arrived[size_t(i)]) {
                ++i;
                continue;
            }
            int end = i;
            while (end + 1 < count && !arrived[size_t(end) + 1])
                ++end;
            const int lostMs = (end - i + 1) * gapMs;
            EXPECT_LE(lostMs, kMaxMs + gapMs) << "from datagram " << i;
            EXPECT_GE(lostMs, kMinMs - gapMs) << "from datagram " << i;
            ++runs;
            i = end + 1;
        }
        EXPECT_EQ(runs, 9);
        EXPECT_EQ(relay.toTargetCounts.bursts, 9u);
        EXPECT_EQ(relay.toTargetCounts.dropped + relay.toTargetCounts.delivered, uint64_t(count));
    }
}

TEST(LossyRelayBursts, ACutDropsEverythingUntilItsEnd)
{
    Socket target, client;
    LossyRelay relay(target.address.port, {}, {}, 3);
    ASSERT_TRUE(relay.Open());
    relay.CutUntil(500);
    std::vector<uint32_t> got;
    for (uint32_t t = 0; t < 1000; t += 50) {
        for (uint32_t v : Through(client, relay, target, t, t))
            got.push_back(v);
    }
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), 500u);
    EXPECT_EQ(got.size(), 10u);
}

}  // namespace
