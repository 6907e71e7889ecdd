#pragma once
// Integer trigonometry and lengths shared by the whole simulation.
#include <cstdint>

// 128 directions: entry k holds (x, y) in 16.16 fixed point, x = -sin, y = cos of k*2pi/128,
// so 0 points down, 32 left, 64 up and 96 right. Filled by InitSineTable (also at static
// initialisation, so it is ready before main).
extern int32_t sineTable[128][2];

// Computes the table with integers only; the same in every build. Safe to call again.
void InitSineTable();

// Integer square root of a*a + b*b, the sum taken in wrapping unsigned 32-bit arithmetic.
uint32_t VectorLength(int32_t a, int32_t b);

// Largest r with r*r <= s.
uint32_t IntSqrt(uint32_t s);

// sin(theta) by a Taylor series in 2^62 fixed point, for theta in 0..pi/2 (also 2^62 fixed
// point), with 64-bit integers only.
int64_t SineSeries(int64_t theta);
// round(65536 * sin(k * pi / 64)) for k in 0..32.
int32_t QuarterSine(int k);
