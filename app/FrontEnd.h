#pragma once
// The single application object: windows, screens, menus, settings, input, the active
// controller and the stack of screens, with the 14 ms frame loop.
// Screens see it through FrontEnd (ui/AppState.h); start-up constructs an AppFrontEnd.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/AppState.h"

// Frame pacing: the running deadline advances by exactly one frame from the previous deadline.
// After an overrun frames run without waiting until the deadline is ahead of the clock again;
// a deadline more than kMaxFrameLag behind the clock is reset to now.
constexpr std::uint64_t kFrameMs = 14;
constexpr std::uint64_t kMaxFrameLag = 1000;

struct FrameClock {
    std::function<std::uint64_t()> ticks;        // milliseconds
    std::function<void(std::uint32_t)> delay;    // milliseconds
    static FrameClock System();                  // the platform clock
};

// Waits until lastDeadline + 14 and returns the new deadline.
std::uint64_t PaceFrame(std::uint64_t lastDeadline, const FrameClock& clock);

// A LAN join text split into address and port ("[v6]:port", "host:port", bare v6, host).
struct JoinAddress {
    std::string address;
    std::uint16_t port = 0;
};
JoinAddress ParseJoinText(const std::string& text, std::uint16_t defaultPort);

class AppFrontEnd : public FrontEnd {
public:
    AppFrontEnd();
    ~AppFrontEnd() override;

    // Screen and input start-up: cursor hidden, frame clock started, screens sized, gamepad
    // events on, every connected gamepad opened. Called once after SDL is up.
    void StartScreensAndInput();

    void StartSession();
    void Run();
    bool RunFrame();

    FrameClock clock = FrameClock::System();
    std::uint64_t lastFrameTicks = 0;  // deadline of the previous frame
};
