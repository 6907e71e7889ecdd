#pragma once
// Inputs of the network targets: a sequence of messages, each a 3-byte little-endian length and
// that many bytes, so that one input can carry a whole exchange.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace fuzz {

inline void ForEachMessage(const uint8_t* data, size_t size,
                           const std::function<void(const uint8_t*, size_t)>& fn)
{
    size_t at = 0;
    while (size - at >= 3) {
        size_t n = size_t(data[at]) | size_t(data[at + 1]) << 8 | size_t(data[at + 2]) << 16;
        at += 3;
        if (n > size - at)
            n = size - at;
        fn(data + at, n);
        at += n;
    }
}

inline void AppendMessage(std::vector<uint8_t>& out, const std::vector<uint8_t>& message)
{
    const size_t n = message.size();
    out.push_back(uint8_t(n));
    out.push_back(uint8_t(n >> 8));
    out.push_back(uint8_t(n >> 16));
    out.insert(out.end(), message.begin(), message.end());
}

}  // namespace fuzz
