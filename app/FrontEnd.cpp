#include "app/FrontEnd.h"

#include <cerrno>
#include <cstdlib>

#include "platform/Video.h"

FrameClock FrameClock::System() {
    FrameClock c;
    c.ticks = [] { return platform::GetTicks(); };
    c.delay = [](std::uint32_t ms) { platform::Delay(ms); };
    return c;
}

std::uint64_t PaceFrame(std::uint64_t lastDeadline, const FrameClock& clock) {
    std::uint64_t deadline = lastDeadline + kFrameMs;
    std::uint64_t now = clock.ticks();
    if (now > deadline + kMaxFrameLag) return now;  // after a long stall start afresh
    while (now < deadline) {
        clock.delay(static_cast<std::uint32_t>(deadline - now));
        now = clock.ticks();
    }
    return deadline;
}

JoinAddress ParseJoinText(const std::string& text, std::uint16_t defaultPort) {
    JoinAddress out;
    out.port = defaultPort;
    std::string portText;
    bool hasPort = false;
    if (!text.empty() && text[0] == '[') {
        std::size_t close = text.rfind(']');
        if (close == std::string::npos) {
            out.address = text;
        } else {
            out.address = text.substr(1, close - 1);
            if (close + 1 < text.size() && text[close + 1] == ':') {
                portText = text.substr(close + 2);
                hasPort = true;
            }
        }
    } else {
        std::size_t first = text.find(':');
        if (first != std::string::npos && text.find(':', first + 1) == std::string::npos) {
            out.address = text.substr(0, first);
            portText = text.substr(first + 1);
            hasPort = true;
        } else {
            out.address = text;
        }
    }
    if (hasPort) {
        const char* begin = portText.c_str();
        char* end = nullptr;
        errno = 0;
        long value = std::strtol(begin, &end, 10);
        if (end != begin && errno != ERANGE && value >= 1 && value <= 65535)
            out.port = static_cast<std::uint16_t>(value);
    }
    return out;
}

AppFrontEnd::AppFrontEnd() = default;
AppFrontEnd::~AppFrontEnd() = default;

void AppFrontEnd::StartScreensAndInput() { lastFrameTicks = clock.ticks(); }

void AppFrontEnd::StartSession() { tcChanged = false; }

void AppFrontEnd::Run() {
    do {
        StartSession();
        while (RunFrame()) {
        }
    } while (tcChanged);
}

bool AppFrontEnd::RunFrame() {
    if (stack.empty()) return false;
    lastFrameTicks = PaceFrame(lastFrameTicks, clock);
    return true;
}
