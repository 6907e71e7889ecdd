#pragma once
// The busiest loops over level pixels and generator words, each in two versions that give the
// same results: a plain one, the reference, and a wide one on SSE2 vectors (built unless
// TOVAK_SIMD is off). A kernel only finds what changes; its caller writes the changes.
#include <cstdint>

namespace kernels {

// Words of one generator generation (the 32-bit Mersenne twister's state).
inline constexpr int kTwistWords = 624;

struct Set {
    // The dirt effect over n <= 16 pixels of a row: the shape's values, the pixels' materials and
    // the texture picture's pixels under them. Bit k set: pixel k becomes out[k].
    uint32_t (*dirtEffect)(const uint8_t* shape, const uint8_t* materials, const uint8_t* texture, int n,
                           bool drawBack, uint8_t* out);
    // The shadow correction over n <= 64 pixels of a row: their colours, their materials and the
    // materials three rows up and three to the right. Bit k set: pixel k becomes out[k].
    uint64_t (*shadows)(const uint8_t* colours, const uint8_t* materials, const uint8_t* upper, int n,
                        uint8_t* out);
    // Bit k set where materials[k] is dirt, k < n <= 64; `readable` >= n bytes may be read.
    uint64_t (*dirtBits)(const uint8_t* materials, int n, int readable);
    // Bit k set where words[k] has every bit of `mask` clear, k < n <= 64.
    uint64_t (*clearBits)(const uint32_t* words, int n, uint32_t mask);
    // The next generation of the generator's words from the one before.
    void (*twist)(const uint32_t* old, uint32_t* next);
    // The outputs of a generation's words.
    void (*temper)(const uint32_t* words, uint32_t* out);
};

const Set& Plain();
// The wide set; the plain one where it is not built.
const Set& Wide();
bool HasWide();
// The set the game uses: the wide one unless switched off (tests compare the two).
const Set& Active();
void UseWide(bool wide);

}  // namespace kernels
