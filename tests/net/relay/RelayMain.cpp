// An impairment relay for trying network play by hand: two game processes on one machine, the
// client joining the relay's port instead of the host's.
//   net_relay LISTEN_PORT TARGET_PORT [LOSS% MIN_MS MAX_MS DUPLICATE% BURST_EVERY_MS BURST_MIN_MS BURST_MAX_MS]
// Runs until interrupted; prints what it did every five seconds.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/net/relay/LossyRelay.h"

namespace {

// A signal handler may write this type, and volatile makes the loop in main read it afresh on each
// pass.
volatile std::sig_atomic_t stop = 0;

uint64_t NowMs()
{
    // The steady clock does not jump when the system time is changed, which would otherwise
    // release queued datagrams early or hold them back.
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

void Print(const char* what, const LossyRelay::Counts& c)
{
    std::printf(
        "%s: %llu datagrams, %llu bytes, %llu dropped (%llu bursts), %llu duplicated, %llu reordered\n", what,
        (unsigned long long)c.received, (unsigned long long)c.bytes, (unsigned long long)c.dropped,
        (unsigned long long)c.bursts, (unsigned long long)c.duplicated, (unsigned long long)c.reordered);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s LISTEN_PORT TARGET_PORT [LOSS%% MIN_MS MAX_MS DUPLICATE%% BURST_EVERY_MS "
                     "BURST_MIN_MS BURST_MAX_MS]\n",
                     argv[0]);
        return 2;
    }
    // Arguments left off the end take the fallback, while text that is not a number becomes 0
    // through atoi.
    auto arg = [&](int i, int fallback) { return i < argc ? std::atoi(argv[i]) : fallback; };
    LossyRelay::Impairment im;
    im.lossPercent = arg(3, 10);
    im.minDelayMs = arg(4, 50);
    im.maxDelayMs = arg(5, 150);
    im.duplicatePercent = arg(6, 5);
    im.burstEveryMs = arg(7, 6000);
    im.burstMinMs = arg(8, 100);
    im.burstMaxMs = arg(9, 400);
    // Both directions get the same settings, so the default delay of 50 to 150 ms each way adds
    // 100 to 300 ms to a round trip. The clock as seed gives each run its own pattern of losses.
    LossyRelay relay(uint16_t(arg(2, 0)), im, im, uint32_t(NowMs()));
    if (!relay.Open(uint16_t(arg(1, 0)))) {
        std::fprintf(stderr, "cannot open the relay's sockets\n");
        return 1;
    }
    // The handlers only set the flag, so the loop finishes its pass and the final totals are still
    // printed.
    std::signal(SIGINT, [](int) { stop = 1; });
    std::signal(SIGTERM, [](int) { stop = 1; });
    std::printf("relaying 127.0.0.1:%u -> 127.0.0.1:%d\n", relay.Port(), arg(2, 0));
    std::fflush(stdout);
    uint64_t report = NowMs() + 5000;
    while (!stop) {
        relay.Pump(NowMs());
        if (NowMs() >= report) {
            // Stepping from the planned time, not from now, keeps a late report from shifting the
            // later ones.
            report += 5000;
            Print("to host", relay.toTargetCounts);
            Print("to client", relay.fromTargetCounts);
            std::fflush(stdout);
        }
        // Keeps the loop from spinning on a full core, at the price of datagrams leaving a
        // millisecond or so after they are due.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Print("to host", relay.toTargetCounts);
    Print("to client", relay.fromTargetCounts);
    return 0;
}
