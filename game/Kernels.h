#pragma once
// The busiest loops over level pixels and generator words, each in two versions that give the
// same results: a plain one, the reference, and a wide one on SSE2 vectors (built unless
// TOVAK_SIMD is off). A kernel only finds what changes; its caller writes the changes.
#include <cstddef>
#include <cstdint>

namespace kernels {

// Words of one generator generation (the 32-bit Mersenne twister's state).
inline constexpr int kTwistWords = 624;
// Rows of a shadow correction that never read each other.
inline constexpr int kShadowRows = 3;

struct Set {
    // The dirt effect over `rows` rows of n <= 16 pixels. Row r: the shape's values at
    // shape + 16 r, the pixels' materials at materials + r * stride, and under pixel k the texture
    // picture's (16x16) pixel of row (ty + r) % 16, column (tx + k) % 16. Bit k of bits[r] set:
    // that pixel becomes out[16 r + k].
    void (*dirtEffect)(const uint8_t* shape, const uint8_t* materials, size_t stride, const uint8_t* picture,
                       int tx, int ty, int n, int rows, bool drawBack, uint16_t* bits, uint8_t* out);
    // The shadow correction over `rows` rows of n <= 64 pixels. Row r: its colours at
    // colours + r * stride, its materials at materials + r * stride and those three rows up and
    // three to the right. Bit k of bits[r] set: that pixel becomes out[64 r + k]. The rows three
    // up are read as they are, so a caller passes at most three rows before painting them.
    void (*shadows)(const uint8_t* colours, const uint8_t* materials, size_t stride, int n, int rows,
                    uint64_t* bits, uint8_t* out);
    // Bit k set where materials[k] is dirt, k < n <= 64; `readable` >= n bytes may be read.
    uint64_t (*dirtBits)(const uint8_t* materials, int n, int readable);
    // Bit k set where words[k] has every bit of `mask` clear, k < n <= 64.
    uint64_t (*clearBits)(const uint32_t* words, int n, uint32_t mask);
    // The next generation of the generator's words from the one before.
    void (*twist)(const uint32_t* old, uint32_t* next);
    // The outputs of a generation's words, and for each 64 of them their clearBits with `mask`
    // (bit k % 64 of clear[k / 64] for out[k]).
    void (*temper)(const uint32_t* words, uint32_t* out, uint32_t mask, uint64_t* clear);
};

const Set& Plain();
// The wide set; the plain one where it is not built.
const Set& Wide();
bool HasWide();
// The set the game uses: the wide one unless switched off (tests compare the two).
const Set& Active();
void UseWide(bool wide);

}  // namespace kernels
