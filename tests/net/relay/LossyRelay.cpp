/*
 * Datagrams are read from two non-blocking loopback sockets, given their fate on arrival and held
 * in a queue ordered by due time until they are sent. Pump drives it all: Receive drains each
 * socket and passes accepted datagrams to Take, which settles loss, copies and due times, and Pump
 * then sends what is due through the opposite socket. Pump returns at once until Open has made
 * both sockets. Time comes only from the caller's nowMs, so Pump and CutUntil must share one
 * clock.
 */
#include "tests/net/relay/LossyRelay.h"

#include <enet/enet.h>

#include <algorithm>

namespace {

constexpr size_t kMaxDatagram = 65536;

int OpenSocket(uint16_t port)
{
    ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (s == ENET_SOCKET_NULL)
        return -1;
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = port;
    if (enet_socket_bind(s, &address) < 0) {
        enet_socket_destroy(s);
        return -1;
    }
    // Receive reads until the socket has nothing left, so a blocking socket would hang Pump on the
    // last read.
    enet_socket_set_option(s, ENET_SOCKOPT_NONBLOCK, 1);
    enet_socket_set_option(s, ENET_SOCKOPT_RCVBUF, 1 << 20);
    enet_socket_set_option(s, ENET_SOCKOPT_SNDBUF, 1 << 20);
    return int(s);
}

}  // namespace

LossyRelay::LossyRelay(uint16_t targetPort_, Impairment toTarget, Impairment fromTarget, uint32_t seed)
    : targetPort(targetPort_),
      rng(seed)
{
    enet_initialize();
    directions[0].impairment = toTarget;
    directions[0].counts = &toTargetCounts;
    directions[1].impairment = fromTarget;
    directions[1].counts = &fromTargetCounts;
}

LossyRelay::~LossyRelay()
{
    if (front >= 0)
        enet_socket_destroy(ENetSocket(front));
    if (back >= 0)
        enet_socket_destroy(ENetSocket(back));
    enet_deinitialize();
}

bool LossyRelay::Open(uint16_t wanted)
{
    front = OpenSocket(wanted);
    // The target sees the client under this system-chosen port, and its answers come back here.
    back = OpenSocket(0);
    if (front < 0 || back < 0)
        return false;
    // With wanted 0 the system picks the port, so the real number has to be read back from the
    // socket.
    ENetAddress bound{};
    if (enet_socket_get_address(ENetSocket(front), &bound) < 0)
        return false;
    port = bound.port;
    return true;
}

void LossyRelay::Take(Direction& d, bool toTarget, const uint8_t* data, size_t size, uint64_t nowMs)
{
    Counts& c = *d.counts;
    ++c.received;
    c.bytes += size;
    const Impairment& im = d.impairment;
    if (im.burstEveryMs > 0) {
        if (d.nextBurstAt == 0)
            d.nextBurstAt = nowMs + uint64_t(im.burstEveryMs);
        // Bursts that fell into a quiet spell have passed unseen.
        while (nowMs >= d.nextBurstAt) {
            const int span = std::max(0, im.burstMaxMs - im.burstMinMs);
            const int length = im.burstMinMs + (span > 0 ? int(rng() % uint32_t(span + 1)) : 0);
            // With burstEveryMs 6000 and a first datagram at 1000, the first burst starts at 7000.
            // If its length comes out as 300, a datagram at 7200 is dropped and one at 7300
            // passes, because burstUntil is exclusive.
            d.burstUntil = d.nextBurstAt + uint64_t(std::max(0, length));
            d.nextBurstAt += uint64_t(im.burstEveryMs);
            ++c.bursts;
        }
    }
    if (nowMs < d.burstUntil || nowMs < cutUntil) {
        ++c.dropped;
        return;
    }
    // Percent gives 0 to 99, so a setting of 0 drops nothing and 100 drops everything.
    if (Percent() < im.lossPercent) {
        ++c.dropped;
        return;
    }
    const int copies = Percent() < im.duplicatePercent ? 2 : 1;
    if (copies == 2)
        ++c.duplicated;
    for (int i = 0; i < copies; ++i) {
        const int span = std::max(0, im.maxDelayMs - im.minDelayMs);
        const uint64_t delay = uint64_t(im.minDelayMs + (span > 0 ? int(rng() % uint32_t(span + 1)) : 0));
        uint64_t due = nowMs + delay;
        // If the last due time was 150, a datagram arriving at 100 with a delay of 20 waits until
        // 150, not 120. Equal due times then leave by order number.
        if (im.keepOrder)
            due = std::max(due, d.lastDue);
        d.lastDue = due;
        // Each copy rolls its own delay and takes its own order number, so a copy that overtakes
        // its twin counts as reordered.
        queue.push(Datagram{due, ++order, toTarget, std::vector<uint8_t>(data, data + size)});
    }
}

void LossyRelay::Receive(int socket, bool toTarget, uint64_t nowMs)
{
    // Both sockets share this buffer, which works because Take copies the bytes into the queue
    // before the next read.
    static thread_local std::vector<uint8_t> buffer(kMaxDatagram);
    for (;;) {
        ENetAddress from{};
        ENetBuffer b;
        b.data = buffer.data();
        b.dataLength = buffer.size();
        const int n = enet_socket_receive(ENetSocket(socket), &from, &b, 1);
        if (n <= 0)
            return;
        if (toTarget) {
            // The first sender is the client; anyone else is ignored.
            if (!haveClient) {
                haveClient = true;
                clientHost = from.host;
                clientPort = from.port;
            } else if (from.host != clientHost || from.port != clientPort) {
                continue;
            }
        } else if (from.port != targetPort) {
            continue;
        }
        Take(directions[toTarget ? 0 : 1], toTarget, buffer.data(), size_t(n), nowMs);
    }
}

void LossyRelay::Pump(uint64_t nowMs)
{
    if (front < 0 || back < 0)
        return;
    Receive(front, true, nowMs);
    Receive(back, false, nowMs);
    while (!queue.empty() && queue.top().due <= nowMs) {
        // The copy must outlive the send, since b.data points into its bytes and pop destroys the
        // queued original.
        Datagram d = queue.top();
        queue.pop();
        Direction& dir = directions[d.toTarget ? 0 : 1];
        ENetAddress to{};
        if (d.toTarget) {
            enet_address_set_host(&to, "127.0.0.1");
            to.port = targetPort;
        } else {
            to.host = clientHost;
            to.port = clientPort;
        }
        ENetBuffer b;
        b.data = d.bytes.data();
        b.dataLength = d.bytes.size();
        enet_socket_send(ENetSocket(d.toTarget ? back : front), &to, &b, 1);
        ++dir.counts->delivered;
        // Compared with the highest order sent so far: sending 1, 3, 2 counts one reordering, for
        // the 2.
        if (dir.anyDelivered && d.order < dir.lastDeliveredOrder)
            ++dir.counts->reordered;
        dir.lastDeliveredOrder = std::max(dir.lastDeliveredOrder, d.order);
        dir.anyDelivered = true;
    }
}
