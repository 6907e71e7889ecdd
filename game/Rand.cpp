#include "game/Rand.h"

#include <charconv>
#include <stdexcept>

void Rand::Seed(uint32_t seed)
{
    state[0] = seed;
    for (uint32_t i = 1; i < kStateSize; ++i)
        state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + i;
    pos = 0;
    last = 0;
}

std::string Rand::StateText() const
{
    std::string text;
    text.reserve(kStateSize * 11);
    char buf[16];
    for (uint32_t i = 0; i < kStateSize; ++i) {
        uint32_t word = state[(pos + i) % kStateSize];
        auto r = std::to_chars(buf, buf + sizeof buf, word);
        if (i)
            text += ' ';
        text.append(buf, r.ptr);
    }
    return text;
}

void Rand::LoadState(std::string_view text)
{
    uint32_t words[kStateSize];
    const char* p = text.data();
    const char* end = p + text.size();
    for (int i = 0; i < kStateSize; ++i) {
        if (i) {
            if (p == end || *p != ' ')
                throw std::runtime_error("input stream corrupted");
            ++p;
        }
        if (p == end || *p < '0' || *p > '9')
            throw std::runtime_error("input stream corrupted");
        auto r = std::from_chars(p, end, words[i]);
        if (r.ec != std::errc())
            throw std::runtime_error("input stream corrupted");
        p = r.ptr;
    }
    if (p != end)
        throw std::runtime_error("input stream corrupted");
    for (int i = 0; i < kStateSize; ++i)
        state[i] = words[i];
    pos = 0;
}

bool Rand::operator==(const Rand& o) const
{
    if (last != o.last)
        return false;
    for (uint32_t i = 0; i < kStateSize; ++i)
        if (state[(pos + i) % kStateSize] != o.state[(o.pos + i) % kStateSize])
            return false;
    return true;
}
