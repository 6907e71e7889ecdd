#include "game/Rand.h"
#include "game/Kernels.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cstring>
#include <stdexcept>

void Rand::Seed(uint32_t seed)
{
    gen_ = 0;
    uint32_t* w = words_[0];
    w[0] = seed;
    for (uint32_t i = 1; i < kStateSize; ++i)
        w[i] = 1812433253u * (w[i - 1] ^ (w[i - 1] >> 30)) + i;
    for (uint32_t& v : words_[1])
        v = 0;
    for (uint32_t& v : out_)
        v = 0;
    for (uint64_t& v : small_)
        v = 0;
    index_ = kStateSize;
    last = 0;
}

uint32_t Rand::Recent(uint32_t k) const
{
    // As a ring of the most recent words: this generation's before index_, the one before's
    // from there on.
    const uint32_t j = (index_ + k) % kStateSize;
    return j < index_ ? words_[gen_][j] : words_[gen_ ^ 1][j];
}

void Rand::Regenerate()
{
    static_assert(kStateSize == kernels::kTwistWords);
    const kernels::Set& k = kernels::Active();
    k.twist(words_[gen_], words_[gen_ ^ 1]);
    k.temper(words_[gen_ ^ 1], out_, kSmallMask, small_);
    gen_ ^= 1;
    index_ = 0;
}

void Rand::Discard(uint64_t n)
{
    if (n == 0)
        return;
    for (;;) {
        if (index_ == kStateSize)
            Regenerate();
        const uint64_t step = std::min<uint64_t>(n, kStateSize - index_);
        index_ += uint32_t(step);
        n -= step;
        if (n == 0)
            break;
    }
    last = out_[index_ - 1];
}

std::string Rand::StateText() const
{
    std::string text;
    text.reserve(kStateSize * 11);
    char buf[16];
    for (uint32_t i = 0; i < kStateSize; ++i) {
        auto r = std::to_chars(buf, buf + sizeof buf, Recent(i));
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
        words_[gen_][i] = words[i];
    index_ = kStateSize;
}

bool Rand::operator==(const Rand& o) const
{
    if (last != o.last)
        return false;
    for (uint32_t i = 0; i < kStateSize; ++i)
        if (Recent(i) != o.Recent(i))
            return false;
    return true;
}

void RandAhead::NextGeneration()
{
    // Every draw of the generation in hand is made; the last of them is the stream's if the
    // stream has any there (draw 0 at place offset_, which wraps below zero once it started in
    // a generation before).
    if (int64_t(offset_) < int64_t(Rand::kStateSize))
        rand_.last = rand_.out_[Rand::kStateSize - 1];
    rand_.Regenerate();
    offset_ -= Rand::kStateSize;
    known_ = 0;
}

void RandAhead::FindClearBits(uint32_t chunk)
{
    const uint32_t first = chunk * 64, n = std::min<uint32_t>(64, Rand::kStateSize - first);
    clear_[chunk] = kernels::Active().clearBits(rand_.out_ + first, int(n), mask_);
    known_ |= 1u << chunk;
}

void RandAhead::Finish(uint64_t k)
{
    // k + offset_ wraps below zero for a k before the generation in hand.
    assert(k + offset_ < (uint64_t(1) << 63));
    while (k + offset_ > Rand::kStateSize && k + offset_ < (uint64_t(1) << 63))
        NextGeneration();
    if (k > 0 && k + offset_ - 1 < Rand::kStateSize) {
        rand_.index_ = uint32_t(k + offset_);
        rand_.last = rand_.out_[k + offset_ - 1];
    }
}

RandAhead::Hits RandAhead::Walk(uint64_t tests, uint32_t extra, uint32_t* lastExtra)
{
    Hits h;
    uint64_t t = 0;          // tests made
    uint64_t pos = offset_;  // the next draw's place in the generation in hand (draw pos - offset_)
    // The last hit's extra draws, when they are all in the generation in hand, are copied only
    // before it goes.
    uint64_t pending = Rand::kStateSize;
    auto copyPending = [&] {
        if (pending < Rand::kStateSize)
            for (uint32_t j = 0; j < extra; ++j)
                lastExtra[j] = rand_.out_[pending + j];
        pending = Rand::kStateSize;
    };
    for (;;) {
        if (t == tests)
            break;
        if (pos >= Rand::kStateSize) {
            copyPending();
            NextGeneration();
            pos -= Rand::kStateSize;
            continue;
        }
        // The tests left in this chunk of 64 draws (the last chunk of a generation is shorter,
        // its bits past the end clear).
        const uint64_t inChunk = 64 - pos % 64, left = tests - t;
        const uint64_t span = left < inChunk ? left : inChunk;
        uint64_t bits = HitBits(uint32_t(pos / 64)) >> (pos % 64);
        if (span < 64)
            bits &= (uint64_t(1) << span) - 1;
        if (!bits) {
            const uint64_t step = pos + span <= Rand::kStateSize ? span : Rand::kStateSize - pos;
            t += step;
            pos += step;
            continue;
        }
        const uint64_t skip = uint64_t(std::countr_zero(bits));
        t += skip + 1;
        pos += skip + 1;
        ++h.count;
        h.lastTest = t - 1;
        if (pos + extra <= Rand::kStateSize) {
            pending = pos;
            pos += extra;
        } else {
            pending = Rand::kStateSize;
            const uint64_t d = pos - offset_;
            for (uint32_t j = 0; j < extra; ++j)
                lastExtra[j] = At(d + j);
            pos = d + extra + offset_;
        }
    }
    copyPending();
    const uint64_t d = pos - offset_;
    Finish(d);
    h.draws = d;
    return h;
}
